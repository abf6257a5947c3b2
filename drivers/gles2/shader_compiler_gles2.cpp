#include "drivers/gles2/shader_compiler_gles2.h"

#include "core/base/error_macros.h"
#include "core/string/print_string.h"

typedef ShaderLanguage SL;

// ---- tables ----

namespace {

typedef ShaderCompilerCommon::TablePair ShaderGLES2Pair;

const ShaderGLES2Pair GLES2_SPATIAL_USE_DEFINES[] = {
	{ "DEPTH_TEXTURE", "#define DEPTH_TEXTURE_USED\n" },
};

// Built-ins GLSL ES 1.00 lacks: the programs define each under its macro.
const ShaderGLES2Pair GLES2_FUNCTION_USE_DEFINES[] = {
	{ "sinh", "#define SINH_USED\n" },
	{ "cosh", "#define COSH_USED\n" },
	{ "tanh", "#define TANH_USED\n" },
	{ "asinh", "#define ASINH_USED\n" },
	{ "acosh", "#define ACOSH_USED\n" },
	{ "atanh", "#define ATANH_USED\n" },
	{ "determinant", "#define DETERMINANT_USED\n" },
	{ "transpose", "#define TRANSPOSE_USED\n" },
	{ "outerProduct", "#define OUTER_PRODUCT_USED\n" },
	{ "round", "#define ROUND_USED\n" },
	{ "roundEven", "#define ROUND_EVEN_USED\n" },
	{ "inverse", "#define INVERSE_USED\n" },
	{ "isinf", "#define IS_INF_USED\n" },
	{ "isnan", "#define IS_NAN_USED\n" },
	{ "trunc", "#define TRUNC_USED\n" },
};

// The dialect's sampling functions, by the sampler's type.
struct ShaderGLES2Sampling {
	SL::DataType sampler;
	const char *texture;
	const char *texture_lod; // nullptr: the dialect has none
};

const ShaderGLES2Sampling GLES2_SAMPLING[] = {
	{ SL::TYPE_SAMPLER2D, "texture2D", "texture2DLod" },
	{ SL::TYPE_SAMPLEREXT, "texture2D", nullptr },
	{ SL::TYPE_SAMPLERCUBE, "textureCube", "textureCubeLod" },
};

String gles2_sampling_name(SL::DataType p_sampler, bool p_lod) {
	for (const ShaderGLES2Sampling &s : GLES2_SAMPLING) {
		if (s.sampler == p_sampler) {
			const char *name = p_lod ? s.texture_lod : s.texture;
			return name ? name : "";
		}
	}
	return String();
}

// Integer remainder as functions, for the operands whose text may not be
// written more than once (see _dump_operator): a call evaluates each of its
// arguments once, an inout one included (read and written back once).
const char *const GLES2_REMAINDER_FUNCTIONS =
		"int int_remainder(int a, int b) { return b == 0 ? 0 : a - b * (a / b); }\n"
		"int int_remainder_assign(inout int a, int b) { a = b == 0 ? 0 : a - b * (a / b); return a; }\n";

// Whether a call of the shader's own function can write its arguments: one
// with an out or inout argument, or a name the shader does not define. A
// user function writes nothing else (uniforms are read-only and only the
// vertex function assigns varyings), so one without such arguments changes
// nothing.
bool gles2_user_call_writes(const SL::ShaderNode *p_shader, const StringName &p_name) {
	if (!p_shader) {
		return true;
	}
	for (int i = 0; i < p_shader->functions.size(); i++) {
		const SL::FunctionNode *f = p_shader->functions[i].function;
		if (p_shader->functions[i].name != p_name || !f) {
			continue;
		}
		for (int j = 0; j < f->arguments.size(); j++) {
			if (f->arguments[j].qualifier != SL::ARGUMENT_QUALIFIER_IN) {
				return true;
			}
		}
		return false;
	}
	return true;
}

// Whether evaluating the expression can change anything: an assignment, an
// increment or a decrement anywhere in it, a call of a user function that
// writes its out or inout arguments or of a built-in with an output argument.
// A tree deeper than the walk takes counts as changing.
bool gles2_changes_state(const SL::Node *p_node, const Set<StringName> &p_builtin_functions, const SL::ShaderNode *p_shader, int p_depth = 0) {
	if (!p_node) {
		return false;
	}
	if (p_depth > SL::MAX_NESTING * 8) {
		return true;
	}
	switch (p_node->type) {
		case SL::Node::TYPE_OPERATOR: {
			const SL::OperatorNode *op = static_cast<const SL::OperatorNode *>(p_node);
			switch (op->op) {
				case SL::OP_ASSIGN:
				case SL::OP_ASSIGN_ADD:
				case SL::OP_ASSIGN_SUB:
				case SL::OP_ASSIGN_MUL:
				case SL::OP_ASSIGN_DIV:
				case SL::OP_ASSIGN_MOD:
				case SL::OP_ASSIGN_SHIFT_LEFT:
				case SL::OP_ASSIGN_SHIFT_RIGHT:
				case SL::OP_ASSIGN_BIT_AND:
				case SL::OP_ASSIGN_BIT_OR:
				case SL::OP_ASSIGN_BIT_XOR:
				case SL::OP_INCREMENT:
				case SL::OP_DECREMENT:
				case SL::OP_POST_INCREMENT:
				case SL::OP_POST_DECREMENT:
					return true;
				case SL::OP_CALL: {
					if (op->arguments.size() < 1 || op->arguments[0]->type != SL::Node::TYPE_VARIABLE) {
						return true;
					}
					const StringName &name = static_cast<const SL::VariableNode *>(op->arguments[0])->name;
					if (!p_builtin_functions.has(name)) {
						if (gles2_user_call_writes(p_shader, name)) {
							return true;
						}
						break; // its arguments may still change something
					}
					for (int i = 0; SL::builtin_output_args[i].name; i++) {
						if (name == StringName(SL::builtin_output_args[i].name)) {
							return true;
						}
					}
				} break;
				default:
					break;
			}
			for (int i = 0; i < op->arguments.size(); i++) {
				if (gles2_changes_state(op->arguments[i], p_builtin_functions, p_shader, p_depth + 1)) {
					return true;
				}
			}
			return false;
		}
		case SL::Node::TYPE_MEMBER:
			return gles2_changes_state(static_cast<const SL::MemberNode *>(p_node)->owner, p_builtin_functions, p_shader, p_depth + 1);
		case SL::Node::TYPE_ARRAY: {
			const SL::ArrayNode *array = static_cast<const SL::ArrayNode *>(p_node);
			return gles2_changes_state(array->index_expression, p_builtin_functions, p_shader, p_depth + 1) || gles2_changes_state(array->member_call, p_builtin_functions, p_shader, p_depth + 1);
		}
		default:
			return false;
	}
}

} // namespace

ShaderCompilerGLES2::ShaderCompilerGLES2() {
	reference_once = true;
	spell_in_qualifier = true;
	unsigned_as_signed = true;

	DefaultIdentifierActions &canvas = mode_actions[RedoruRezize::SHADER_CANVAS_ITEM];
	fill_canvas_tables(canvas.builtin_texts, canvas.use_define_texts, canvas.mode_define_texts);
	fill_table(canvas.use_define_texts, GLES2_FUNCTION_USE_DEFINES);

	DefaultIdentifierActions &spatial = mode_actions[RedoruRezize::SHADER_SPATIAL];
	fill_spatial_renames(spatial.builtin_texts);
	fill_dialect_renames(DIALECT_GLES2, canvas.builtin_texts, spatial.builtin_texts);
	fill_spatial_usage_defines(spatial.use_define_texts);
	fill_table(spatial.use_define_texts, GLES2_SPATIAL_USE_DEFINES);
	fill_table(spatial.use_define_texts, GLES2_FUNCTION_USE_DEFINES);
	fill_spatial_mode_defines(spatial.mode_define_texts);
}

// ---- the root ----

String ShaderCompilerGLES2::_dump_root(const SL::ShaderNode *p_node, int, Context &r_ctx) {
	GeneratedCode &gen = *r_ctx.code;
	apply_render_modes(r_ctx.state);

	int textures = 0;
	int values = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		(SL::is_sampler_type(e->value().type) ? textures : values)++;
	}
	gen.texture_names.resize(textures);
	gen.texture_hints.resize(textures);
	gen.uniform_names.resize(textures + values);
	String vertex_globals;
	String fragment_globals;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		// No default precision in the vertex stage: highp, except for bool,
		// which takes none.
		const SL::DataPrecision precision = u.precision == SL::PRECISION_DEFAULT && u.type != SL::TYPE_BOOL ? SL::PRECISION_HIGHP : u.precision;
		const String declaration = "uniform " + _prestr(precision) + SL::get_datatype_name(u.type) + " " + _mkid(e->key()) + ";\n";
		if (SL::is_sampler_type(u.type)) {
			ERR_CONTINUE(u.texture_order < 0 || u.texture_order >= textures); // an order past the counted samplers would write past the name arrays
			gen.texture_names.write[u.texture_order] = e->key();
			gen.texture_hints.write[u.texture_order] = u.hint;
		} else {
			ERR_CONTINUE(u.order < 0 || u.order >= values); // an order past the counted values would write past the name array
			gen.uniform_names.write[u.order] = e->key();
		}
		vertex_globals += declaration;
		fragment_globals += declaration;
		if (r_ctx.uniforms) {
			r_ctx.uniforms->insert(e->key(), u);
		}
	}

	for (const Map<StringName, SL::ShaderNode::Varying>::Element *e = p_node->varyings.front(); e; e = e->next()) {
		const SL::ShaderNode::Varying &v = e->value();
		String declaration = "varying " + _prestr(v.precision) + SL::get_datatype_name(v.type) + " " + _mkid(e->key());
		if (v.array_size > 0) {
			declaration += "[" + itos(v.array_size) + "]";
		}
		declaration += ";\n";
		vertex_globals += declaration;
		fragment_globals += declaration;
	}

	for (int i = 0; i < p_node->constant_list.size(); i++) {
		const SL::ShaderNode::Constant &c = p_node->constant_list[i];
		const String declaration = "const " + _prestr(c.precision) + SL::get_datatype_name(c.type) + " " + _mkid(c.name) + "=" + _dump_node_code(c.initializer, 1, r_ctx, false) + ";\n";
		vertex_globals += declaration;
		fragment_globals += declaration;
	}

	const StageTexts texts = { &vertex_globals, &fragment_globals, &gen.vertex_code, &gen.fragment_code, &gen.light_code };
	dump_functions(r_ctx.state, 1, texts, [&](const SL::Node *p_body, int p_level) { return _dump_node_code(p_body, p_level, r_ctx, false); });
	if (r_ctx.remainder_functions_used) {
		// Before the functions that call them, in both stages.
		vertex_globals = GLES2_REMAINDER_FUNCTIONS + vertex_globals;
		fragment_globals = GLES2_REMAINDER_FUNCTIONS + fragment_globals;
	}
	gen.vertex_globals = vertex_globals;
	gen.fragment_globals = fragment_globals;
	return String();
}

// ---- statements and expressions ----

String ShaderCompilerGLES2::_dump_identifier(const StringName &p_name, Context &r_ctx, bool p_assigning) {
	record_use(p_name, r_ctx.state, p_assigning);
	return identifier_text(p_name, r_ctx.state);
}

String ShaderCompilerGLES2::_dump_call(const SL::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning) {
	QV_REPORTS_AS("_dump_node_code"); // the call and construction nodes of _dump_node_code
	const SL::OperatorNode *op_node = p_node;
	ERR_FAIL_COND_V(op_node->arguments.size() < 1, String()); // argument 0 is read next: an empty list would be read past its end
	ERR_FAIL_COND_V(op_node->arguments[0]->type != ShaderLanguage::Node::TYPE_VARIABLE, String());
	const Vector<SL::Node *> &args = p_node->arguments;
	const StringName &name = static_cast<const SL::VariableNode *>(args[0])->name;
	auto argument_type = [&](int p_index) { return p_index < args.size() && args[p_index] ? args[p_index]->get_datatype() : SL::TYPE_VOID; };

	String arguments;
	for (int i = 1; i < args.size(); i++) {
		arguments += (i > 1 ? ", " : "") + _dump_node_code(args[i], p_level, r_ctx, p_assigning);
	}

	String callee;
	if (p_node->op == SL::OP_CONSTRUCT) {
		callee = String(name);
	} else if (name == StringName("texture") || name == StringName("textureLod")) {
		callee = gles2_sampling_name(argument_type(1), name == StringName("textureLod"));
	} else if (name == StringName("mix")) {
		const SL::DataType selector = argument_type(3);
		if (selector >= SL::TYPE_BVEC2 && selector <= SL::TYPE_BVEC4) {
			callee = "select" + itos(selector - SL::TYPE_BVEC2 + 2);
		} else if (selector >= SL::TYPE_FLOAT && selector <= SL::TYPE_VEC4) {
			callee = "mix";
		} else {
			print_line("uhhhh invalid mix with type: " + itos(selector));
		}
	} else {
		const Map<StringName, String>::Element *rename = r_ctx.state.tables.renames->find(name);
		if (rename) {
			callee = rename->value();
		} else if (builtin_function_names.has(name)) {
			callee = String(name);
		} else {
			callee = _mkid(name);
		}
	}
	record_usage_define(name, r_ctx.state);
	return callee + "(" + arguments + ")";
}

String ShaderCompilerGLES2::_dump_operator(const SL::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_parenthesize) {
	QV_REPORTS_AS("_dump_node_code"); // the operator nodes of _dump_node_code
	const Vector<SL::Node *> &args = p_node->arguments;
	const String op = operator_text(p_node->op);
	auto arg = [&](int p_index, bool p_as_target) { return operand_text(args[p_index], _dump_node_code(args[p_index], p_level, r_ctx, p_as_target)); };
	switch (p_node->op) {
		case SL::OP_ASSIGN:
		case SL::OP_ASSIGN_ADD:
		case SL::OP_ASSIGN_SUB:
		case SL::OP_ASSIGN_MUL:
		case SL::OP_ASSIGN_DIV:
		case SL::OP_ASSIGN_SHIFT_LEFT:
		case SL::OP_ASSIGN_SHIFT_RIGHT:
		case SL::OP_ASSIGN_BIT_AND:
		case SL::OP_ASSIGN_BIT_OR:
		case SL::OP_ASSIGN_BIT_XOR: {
			ERR_FAIL_COND_V(args.size() < 2, String()); // fewer operands would be read past the list's end
			// The target bare: `x = y = 0.0` is parsed as an assignment to
			// `x = y`, and only written bare does GLSL read it as meant (both
			// set); parenthesised it would assign to a value.
			const String target = _dump_node_code(args[0], p_level, r_ctx, true);
			return target + " " + op + " " + arg(1, p_assigning);
		}
		case SL::OP_MOD:
		case SL::OP_ASSIGN_MOD: {
			// GLSL ES 1.00 has no integer remainder: it is written as
			// arithmetic, with a twice and b three times.
			ERR_FAIL_COND_V(args.size() < 2, String()); // fewer operands would be read past the list's end
			const String a = arg(0, p_assigning);
			const String b = arg(1, p_assigning);
			// An operand that changes something (i++, an assignment, a call
			// that writes an argument) would take effect two or three times
			// there, and the remainder come out wrong: such operands go
			// through a function, which evaluates each argument once.
			if (gles2_changes_state(args[0], builtin_function_names, r_ctx.state.shader) || gles2_changes_state(args[1], builtin_function_names, r_ctx.state.shader)) {
				r_ctx.remainder_functions_used = true;
				return String(p_node->op == SL::OP_MOD ? "int_remainder(" : "int_remainder_assign(") + a + ", " + b + ")";
			}
			if (p_node->op == SL::OP_MOD) {
				return "(" + b + " == 0 ? 0 : " + a + " - " + b + " * (" + a + " / " + b + "))";
			}
			return a + " = " + b + " == 0 ? 0 : " + a + " - " + b + " * (" + a + " / " + b + ")";
		}
		case SL::OP_BIT_INVERT:
		case SL::OP_NEGATE:
		case SL::OP_NOT:
		case SL::OP_DECREMENT:
		case SL::OP_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String()); // an empty list would be read past its end
			return op + arg(0, p_assigning);
		case SL::OP_POST_DECREMENT:
		case SL::OP_POST_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String()); // an empty list would be read past its end
			return arg(0, p_assigning) + op;
		case SL::OP_CALL:
		case SL::OP_CONSTRUCT:
			return _dump_call(p_node, p_level, r_ctx, p_assigning);
		case SL::OP_INDEX: {
			ERR_FAIL_COND_V(args.size() < 2, String()); // fewer operands would be read past the list's end
			const String owner = arg(0, p_assigning);
			return owner + "[" + arg(1, p_assigning) + "]";
		}
		case SL::OP_SELECT_IF: {
			ERR_FAIL_COND_V(args.size() < 3, String()); // fewer operands would be read past the list's end
			const String condition = arg(0, p_assigning);
			const String yes = arg(1, p_assigning);
			return "(" + condition + " ? " + yes + " : " + arg(2, p_assigning) + ")";
		}
		default: {
			ERR_FAIL_COND_V(args.size() < 2, String()); // fewer operands would be read past the list's end
			const String left = arg(0, p_assigning);
			const String text = left + " " + op + " " + arg(1, p_assigning);
			return p_parenthesize ? "(" + text + ")" : text;
		}
	}
}

String ShaderCompilerGLES2::_dump_flow(const SL::ControlFlowNode *p_node, int p_level, Context &r_ctx) {
	const Vector<SL::Node *> &ex = p_node->expressions;
	const Vector<SL::BlockNode *> &bl = p_node->blocks;
	auto expression = [&](int p_index) { return p_index < ex.size() && ex[p_index] ? _dump_node_code(ex[p_index], p_level, r_ctx, false) : String(); };
	auto block = [&](int p_index, int p_block_level) {
		const SL::BlockNode *b = p_index < bl.size() ? bl[p_index] : nullptr;
		// The parser keeps braces as a block inside the statement's own one:
		// written as the statement's block, so the braces appear once.
		if (b && !b->single_statement && b->statements.size() == 1 && b->statements.front()->get()->type == SL::Node::TYPE_BLOCK) {
			b = static_cast<const SL::BlockNode *>(b->statements.front()->get());
		}
		return b ? _dump_node_code(b, p_block_level, r_ctx, false) : String();
	};
	const String tab = _mktab(p_level);
	switch (p_node->flow_op) {
		case SL::FLOW_OP_IF: {
			String code = tab + "if (" + expression(0) + ")\n";
			code += block(0, p_level + 1);
			if (bl.size() == 2) {
				code += tab + "else\n" + block(1, p_level + 1);
			}
			return code;
		}
		case SL::FLOW_OP_WHILE: {
			const String condition = expression(0);
			return tab + "while (" + condition + ")\n" + block(0, p_level + 1);
		}
		case SL::FLOW_OP_DO: {
			const String code = tab + "do" + block(0, p_level + 1);
			return code + tab + "while (" + expression(0) + ");";
		}
		case SL::FLOW_OP_FOR: {
			// The body stands at the loop's own level.
			const String init = block(0, p_level);
			const String condition = expression(0);
			const String step = expression(1);
			return tab + "for (" + init + "; " + condition + "; " + step + ")\n" + block(1, p_level);
		}
		case SL::FLOW_OP_RETURN:
			return tab + "return" + (ex.size() ? " " + expression(0) : String()) + ";\n";
		case SL::FLOW_OP_BREAK:
			return "break;";
		case SL::FLOW_OP_CONTINUE:
			return "continue;";
		case SL::FLOW_OP_DISCARD:
			record_usage_flag("DISCARD", r_ctx.state);
			return "discard;";
		default:
			// No switch in the dialect.
			return String();
	}
}

String ShaderCompilerGLES2::_dump_declaration(const SL::Node *p_node, int p_level, Context &r_ctx, bool p_assigning) {
	if (p_node->type == SL::Node::TYPE_VARIABLE_DECLARATION) {
		const SL::VariableDeclarationNode *v = static_cast<const SL::VariableDeclarationNode *>(p_node);
		String code = String(v->is_const ? "const " : "") + _prestr(v->precision) + SL::get_datatype_name(v->datatype);
		for (int i = 0; i < v->declarations.size(); i++) {
			code += String(i ? "," : "") + " " + _mkid(v->declarations[i].name);
			if (v->declarations[i].initializer) {
				code += " = " + _dump_node_code(v->declarations[i].initializer, p_level, r_ctx, p_assigning);
			}
		}
		return code;
	}
	// Arrays: no initializers in the dialect.
	const SL::ArrayDeclarationNode *a = static_cast<const SL::ArrayDeclarationNode *>(p_node);
	String code = _prestr(a->precision) + SL::get_datatype_name(a->datatype);
	for (int i = 0; i < a->declarations.size(); i++) {
		code += String(i ? "," : "") + " " + _mkid(a->declarations[i].name) + "[" + itos(a->declarations[i].size) + "]";
	}
	return code;
}

String ShaderCompilerGLES2::_dump_node_code(const SL::Node *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_parenthesize) {
	return dump_node(*this, p_node, p_level, r_ctx, p_assigning, p_parenthesize);
}

// ---- compile ----

Error ShaderCompilerGLES2::compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	ERR_FAIL_COND_V(!p_actions, ERR_INVALID_PARAMETER); // without it the targets would be read through a null pointer
	const Error err = parse_source(p_mode, p_code, p_path);
	if (err != OK) {
		return err;
	}

	r_gen_code.defines.resize(0);
	r_gen_code.uniform_names.resize(0);
	r_gen_code.texture_names.resize(0);
	r_gen_code.texture_hints.resize(0);
	r_gen_code.vertex_code = String();
	r_gen_code.vertex_globals = String();
	r_gen_code.fragment_code = String();
	r_gen_code.fragment_globals = String();
	r_gen_code.light_code = String();
	r_gen_code.uses_fragment_time = false;
	r_gen_code.uses_vertex_time = false;
	begin_compile();

	const DefaultIdentifierActions &tables = mode_actions[p_mode];
	Context ctx = { &r_gen_code, CompileState(), p_actions->uniforms, 0, false };
	CompileState &state = ctx.state;
	state.tables = { &tables.builtin_texts, &tables.mode_define_texts, &tables.use_define_texts };
	state.mode_values = &p_actions->mode_int_targets;
	state.mode_flags = &p_actions->mode_bool_targets;
	state.usage_flags = &p_actions->use_flag_targets;
	state.write_flags = &p_actions->write_flag_targets;
	state.defines = &r_gen_code.defines;
	state.vertex_uses_time = &r_gen_code.uses_vertex_time;
	state.fragment_uses_time = &r_gen_code.uses_fragment_time;
	state.shader = parser.get_shader();
	_dump_node_code(parser.get_shader(), 1, ctx, false);
	return OK;
}
