/*
 * Turns a parsed shader tree into the GLSL pieces that the GLES3 shaders are built from. compile()
 * parses the source, points a Context at the tables of the shader mode and at the caller's output,
 * and walks the tree from its root. The root writes uniforms, varyings, constants and functions
 * into GeneratedCode, while operator, flow and declaration nodes return their text to the node
 * above, recursing through _dump_node_code(). Defines and usage flags are collected during the
 * same walk. The constructor fills the rename and define tables that the walk reads.
 */
#include "drivers/gles3/shader_compiler_gles3.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"
#include "servers/visual/shader_types.h"

#include <cstdio>

typedef ShaderLanguage SL;

namespace {

// Size and alignment are in bytes and kept apart because they differ for three-component vectors:
// a vec3 starts on a multiple of 16 but takes 12, so a float can follow it directly at offset 12.
struct ShaderCompilerTypeLayout {
	SL::DataType type;
	uint32_t size;
	uint32_t alignment;
};

// std140 sizes and alignments of the types a material block may hold;
// samplers only complete the table.
const ShaderCompilerTypeLayout SHADER_COMPILER_LAYOUTS[] = {
	{ SL::TYPE_VOID, 0, 0 },
	{ SL::TYPE_BOOL, 4, 4 },
	{ SL::TYPE_BVEC2, 8, 8 },
	{ SL::TYPE_BVEC3, 12, 16 },
	{ SL::TYPE_BVEC4, 16, 16 },
	{ SL::TYPE_INT, 4, 4 },
	{ SL::TYPE_IVEC2, 8, 8 },
	{ SL::TYPE_IVEC3, 12, 16 },
	{ SL::TYPE_IVEC4, 16, 16 },
	{ SL::TYPE_UINT, 4, 4 },
	{ SL::TYPE_UVEC2, 8, 8 },
	{ SL::TYPE_UVEC3, 12, 16 },
	{ SL::TYPE_UVEC4, 16, 16 },
	{ SL::TYPE_FLOAT, 4, 4 },
	{ SL::TYPE_VEC2, 8, 8 },
	{ SL::TYPE_VEC3, 12, 16 },
	{ SL::TYPE_VEC4, 16, 16 },
	{ SL::TYPE_MAT2, 32, 16 },
	{ SL::TYPE_MAT3, 48, 16 },
	{ SL::TYPE_MAT4, 64, 16 },
};

// Linear search by type. Null means the table has no row for it, which both callers report as an
// error.
const ShaderCompilerTypeLayout *shader_compiler_layout(SL::DataType p_type) {
	for (const ShaderCompilerTypeLayout &l : SHADER_COMPILER_LAYOUTS) {
		if (l.type == p_type) {
			return &l;
		}
	}
	return nullptr;
}

} // namespace

uint32_t ShaderCompilerGLES3::_get_datatype_size(SL::DataType p_type) {
	// Samplers have no row in the table, so they are answered before the lookup.
	if (SL::is_sampler_type(p_type)) {
		return 16;
	}
	const ShaderCompilerTypeLayout *l = shader_compiler_layout(p_type);
	if (!l) {
		// An unknown type is reported and counts as zero bytes, so the layout goes on without
		// reserving room for it.
		ERR_FAIL_V(0);
	}
	return l->size;
}

// Returns 0 for void and, after an error, for an unknown type. _dump_root() tests for that before
// it uses the alignment as a divisor.
uint32_t ShaderCompilerGLES3::_get_datatype_alignment(SL::DataType p_type) {
	if (SL::is_sampler_type(p_type)) {
		return 16;
	}
	const ShaderCompilerTypeLayout *l = shader_compiler_layout(p_type);
	if (!l) {
		ERR_FAIL_V(0);
	}
	return l->alignment;
}

// ---- tables ----

namespace {

typedef ShaderCompilerCommon::TablePair ShaderCompilerPair;

// Render modes added on top of those from fill_spatial_mode_defines(). Two of the culling modes
// lead to the same define.
const ShaderCompilerPair SPATIAL_MODE_DEFINES[] = {
	{ "ensure_correct_normals", "#define ENSURE_CORRECT_NORMALS\n" },
	{ "cull_front", "#define DO_SIDE_CHECK\n" },
	{ "cull_disabled", "#define DO_SIDE_CHECK\n" },
};

// Maps particle built-ins to the text written in their place. The text may be more than a name:
// VELOCITY becomes a swizzle, which leaves the fourth component of that variable alone.
const ShaderCompilerPair PARTICLES_RENAMES[] = {
	{ "COLOR", "out_color" },
	{ "VELOCITY", "out_velocity_active.xyz" },
	{ "MASS", "mass" },
	{ "ACTIVE", "shader_active" },
	{ "RESTART", "restart" },
	{ "CUSTOM", "out_custom" },
	{ "TRANSFORM", "xform" },
	{ "TIME", "time" },
	{ "LIFETIME", "lifetime" },
	{ "DELTA", "local_delta" },
	{ "NUMBER", "particle_number" },
	{ "INDEX", "index" },
	{ "EMISSION_TRANSFORM", "emission_transform" },
	{ "RANDOM_SEED", "random_seed" },
};

const ShaderCompilerPair PARTICLES_MODE_DEFINES[] = {
	{ "disable_force", "#define DISABLE_FORCE\n" },
	{ "disable_velocity", "#define DISABLE_VELOCITY\n" },
	{ "keep_data", "#define ENABLE_KEEP_DATA\n" },
};

} // namespace

// Fills one set of tables per shader mode; compile() later picks the set by its mode. Particles
// get renames and mode defines but no usage defines here.
ShaderCompilerGLES3::ShaderCompilerGLES3() {
	DefaultIdentifierActions &canvas = actions[RedoruRezize::SHADER_CANVAS_ITEM];
	fill_canvas_tables(canvas.builtin_texts, canvas.use_define_texts, canvas.mode_define_texts);

	DefaultIdentifierActions &spatial = actions[RedoruRezize::SHADER_SPATIAL];
	fill_spatial_renames(spatial.builtin_texts);
	// Takes the canvas and spatial tables together, so it stands after the calls that fill each of
	// them.
	fill_dialect_renames(DIALECT_GLES3, canvas.builtin_texts, spatial.builtin_texts);
	fill_spatial_usage_defines(spatial.use_define_texts);
	fill_spatial_mode_defines(spatial.mode_define_texts);
	fill_table(spatial.mode_define_texts, SPATIAL_MODE_DEFINES);

	DefaultIdentifierActions &particles = actions[RedoruRezize::SHADER_PARTICLES];
	fill_table(particles.builtin_texts, PARTICLES_RENAMES);
	fill_table(particles.mode_define_texts, PARTICLES_MODE_DEFINES);
}

// ---- translation ----

String ShaderCompilerGLES3::_dump_identifier(const StringName &p_name, Context &r_ctx, bool p_assigning) {
	// Recording comes with the assignment flag, so a write can be told from a read; the text
	// returned below does not depend on it.
	record_use(p_name, r_ctx.state, p_assigning);
	return identifier_text(p_name, r_ctx.state);
}

// Writes the whole program into the GeneratedCode of the context and returns an empty string.
// Declarations go into the globals before any function is dumped, because GLSL needs a name
// declared before its use.
String ShaderCompilerGLES3::_dump_root(const SL::ShaderNode *p_node, int p_level, Context &r_ctx) {
	GeneratedCode &gen = *r_ctx.code;

	apply_render_modes(r_ctx.state);

	// Uniforms: samplers into both stages' globals, the rest into one
	// std140 block laid out in declaration order.
	int textures = 0;
	// Both kinds are counted first so that the lists can be sized and filled by index. The map
	// iterates by key, not by declaration, so each uniform's own order number decides its place.
	int values = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		(SL::is_sampler_type(e->value().type) ? textures : values)++;
	}
	gen.texture_uniform_names.resize(textures);
	gen.texture_types.resize(textures);
	gen.texture_hints.resize(textures);
	Vector<String> member_text;
	Vector<uint32_t> member_size;
	Vector<uint32_t> member_alignment;
	member_text.resize(values);
	member_size.resize(values);
	member_alignment.resize(values);
	bool material_define = false;
	// An order outside the lists would write past them (corrupted memory);
	// the parser numbers every uniform inside them, so the checks below
	// only refuse a tree made otherwise.
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		const bool sampler = SL::is_sampler_type(u.type);
		// Only samplers get the uniform keyword; the other declarations become members of the
		// uniform block and must not carry it.
		const String declaration = String(sampler ? "uniform " : "") + _prestr(u.precision) + SL::get_datatype_name(u.type) + " " + _mkid(e->key()) + ";\n";
		if (sampler) {
			// Declared in both stages, whichever of them samples it.
			gen.vertex_globals += declaration;
			gen.fragment_globals += declaration;
			ERR_CONTINUE(u.texture_order < 0 || u.texture_order >= textures);
			gen.texture_uniform_names.write[u.texture_order] = _mkid(e->key());
			gen.texture_hints.write[u.texture_order] = u.hint;
			gen.texture_types.write[u.texture_order] = u.type;
		} else {
			// The first uniform that is not a sampler adds the define, once. A shader with
			// samplers only does not get it.
			if (!material_define) {
				add_define("#define USE_MATERIAL\n", r_ctx.state);
				material_define = true;
			}
			ERR_CONTINUE(u.order < 0 || u.order >= values);
			member_text.write[u.order] = declaration;
			member_size.write[u.order] = _get_datatype_size(u.type);
			member_alignment.write[u.order] = _get_datatype_alignment(u.type);
		}
		// The caller may leave this map null. Samplers and plain values both go into it.
		if (r_ctx.actions->uniforms) {
			r_ctx.actions->uniforms->insert(e->key(), u);
		}
	}
	// Each member moves up to its alignment and then takes its size. For float, vec3, float: the
	// first is at 0 and ends at 4, the vec3 moves up to 16 and ends at 28, and the last float fits
	// at 28 and ends at 32.
	uint32_t offset = 0;
	for (int i = 0; i < values; i++) {
		gen.uniform_block_code += member_text[i];
		// A type without alignment has no std140 place; it only takes its
		// (zero) size where it stands.
		const uint32_t alignment = member_alignment[i];
		if (alignment && offset % alignment) {
			offset += alignment - offset % alignment;
		}
		gen.uniform_offsets.push_back(offset);
		offset += member_size[i];
	}
	// Rounds up to a multiple of 16, so 28 becomes 32. Zero stays zero, which compile() reads as
	// having no block.
	gen.uniform_block_size = (offset + 15) / 16 * 16;

	for (const Map<StringName, SL::ShaderNode::Varying>::Element *e = p_node->varyings.front(); e; e = e->next()) {
		const SL::ShaderNode::Varying &v = e->value();
		// Only flat is spelled out; anything else gets GLSL's default, smooth interpolation. Both
		// stages receive the same qualifier.
		const String interp = v.interpolation == SL::INTERPOLATION_FLAT ? "flat " : "";
		String declaration = _prestr(v.precision) + SL::get_datatype_name(v.type) + " " + _mkid(e->key());
		if (v.array_size > 0) {
			declaration += "[" + itos(v.array_size) + "]";
		}
		declaration += ";\n";
		// One declaration serves both sides, out in the vertex stage and in in the fragment stage,
		// so name, type and array size always match.
		gen.vertex_globals += interp + "out " + declaration;
		gen.fragment_globals += interp + "in " + declaration;
	}

	// List order is kept, so an initializer can refer to a constant declared earlier. It is dumped
	// once and the text is shared by both stages.
	for (int i = 0; i < p_node->constant_list.size(); i++) {
		const SL::ShaderNode::Constant &c = p_node->constant_list[i];
		const String declaration = "const " + _prestr(c.precision) + SL::get_datatype_name(c.type) + " " + _mkid(c.name) + "=" + _dump_node_code(c.initializer, p_level, r_ctx, false) + ";\n";
		gen.vertex_globals += declaration;
		gen.fragment_globals += declaration;
	}

	const StageTexts texts = { &gen.vertex_globals, &gen.fragment_globals, &gen.vertex_code, &gen.fragment_code, &gen.light_code };
	// The callback hands each function body back to this compiler, with the same context, so uses
	// inside the functions are recorded too.
	dump_functions(r_ctx.state, p_level + 1, texts, [&](const SL::Node *p_body, int p_body_level) { return _dump_node_code(p_body, p_body_level, r_ctx, false); });
	return String();
}

// Writes one operator with its operands. p_assigning tells the nodes below that they are being
// written to, and p_use_scope puts parentheses around a plain binary expression.
String ShaderCompilerGLES3::_dump_operator(const SL::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope) {
	QV_REPORTS_AS("_dump_node_code"); // the operator nodes of _dump_node_code
	const Vector<SL::Node *> &args = p_node->arguments;
	const String op = operator_text(p_node->op);
	auto operand = [&](int p_index, bool p_as_target) { return operand_text(args[p_index], _dump_node_code(args[p_index], p_level, r_ctx, p_as_target)); };
	// Each operator's operand count is checked before its operands are
	// read: a node with fewer would be read past its list (a crash). The
	// parser never builds one; a tree made any other way is refused.
	switch (p_node->op) {
		case SL::OP_ASSIGN:
		case SL::OP_ASSIGN_ADD:
		case SL::OP_ASSIGN_SUB:
		case SL::OP_ASSIGN_MUL:
		case SL::OP_ASSIGN_DIV:
		case SL::OP_ASSIGN_SHIFT_LEFT:
		case SL::OP_ASSIGN_SHIFT_RIGHT:
		case SL::OP_ASSIGN_MOD:
		case SL::OP_ASSIGN_BIT_AND:
		case SL::OP_ASSIGN_BIT_OR:
		case SL::OP_ASSIGN_BIT_XOR: {
			ERR_FAIL_COND_V(args.size() < 2, String());
			// The value is dumped before the target, so the reads on the right are recorded before
			// the write on the left.
			const String value = operand(1, p_assigning);
			// The target bare: `x = y = 0.0` is parsed as an assignment to
			// `x = y`, and only written bare does GLSL read it as meant (both
			// set); parenthesised it would assign to a value.
			return _dump_node_code(args[0], p_level, r_ctx, true) + op + value;
		}
		case SL::OP_BIT_INVERT:
		case SL::OP_NEGATE:
		case SL::OP_NOT:
		case SL::OP_DECREMENT:
		case SL::OP_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String());
			return op + operand(0, p_assigning);
		case SL::OP_POST_DECREMENT:
		case SL::OP_POST_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String());
			return operand(0, p_assigning) + op;
		case SL::OP_CALL:
		case SL::OP_CONSTRUCT: {
			ERR_FAIL_COND_V(args.size() < 1, String());
			// Argument 0 carries the name of the function or type and is cast to a variable node
			// below, which would misread any other kind of node.
			if (args[0]->type != SL::Node::TYPE_VARIABLE) {
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"onode->arguments[0]->type != ShaderLanguage::Node::TYPE_VARIABLE\" is true. Returned: String()");
				return String();
			}
			const StringName &name = static_cast<const SL::VariableNode *>(args[0])->name;
			String code;
			// Constructors and GLSL's own functions keep their names. Other names are looked up
			// among the renames of the mode, and what is not found there is a function of the
			// shader and gets the same _mkid() name as other user identifiers.
			if (p_node->op == SL::OP_CONSTRUCT || builtin_function_names.has(name)) {
				code = String(name);
			} else {
				const Map<StringName, String>::Element *rename = r_ctx.defaults->builtin_texts.find(name);
				code = rename ? rename->value() : _mkid(name);
			}
			code += "(";
			// The call's real arguments start at 1; a node with only the name gives empty
			// parentheses.
			for (int i = 1; i < args.size(); i++) {
				code += (i > 1 ? ", " : "") + _dump_node_code(args[i], p_level, r_ctx, p_assigning);
			}
			return code + ")";
		}
		case SL::OP_INDEX:
			ERR_FAIL_COND_V(args.size() < 2, String());
			// The brackets already delimit the index, so it is dumped without going through
			// operand().
			return operand(0, p_assigning) + "[" + _dump_node_code(args[1], p_level, r_ctx, p_assigning) + "]";
		case SL::OP_SELECT_IF:
			ERR_FAIL_COND_V(args.size() < 3, String());
			// The parentheses are part of the text because ?: binds more loosely than nearly every
			// other operator.
			return "(" + _dump_node_code(args[0], p_level, r_ctx, p_assigning) + "?" + _dump_node_code(args[1], p_level, r_ctx, p_assigning) + ":" + _dump_node_code(args[2], p_level, r_ctx, p_assigning) + ")";
		default: {
			ERR_FAIL_COND_V(args.size() < 2, String());
			// Dumped into a variable first because dumping records uses and C++ does not fix the
			// order in which the operands of + are evaluated. The right side is thus always
			// recorded before the left.
			const String right = operand(1, p_assigning);
			const String text = operand(0, p_assigning) + op + right;
			return p_use_scope ? "(" + text + ")" : text;
		}
	}
}

String ShaderCompilerGLES3::_dump_flow(const SL::ControlFlowNode *p_node, int p_level, Context &r_ctx) {
	const Vector<SL::Node *> &ex = p_node->expressions;
	const Vector<SL::BlockNode *> &bl = p_node->blocks;
	// A missing or null expression gives empty text, so a for loop without a condition still comes
	// out as valid GLSL. body() treats blocks the same way.
	auto expression = [&](int p_index) { return p_index < ex.size() && ex[p_index] ? _dump_node_code(ex[p_index], p_level, r_ctx, false) : String(); };
	auto body = [&](int p_index) { return p_index < bl.size() && bl[p_index] ? _dump_node_code(bl[p_index], p_level + 1, r_ctx, false) : String(); };
	const String tab = _mktab(p_level);
	switch (p_node->flow_op) {
		case SL::FLOW_OP_IF: {
			const String condition = expression(0);
			String code = tab + "if (" + condition + ")\n" + body(0);
			// A second block is the else branch.
			if (bl.size() == 2) {
				code += tab + "else\n" + body(1);
			}
			return code;
		}
		case SL::FLOW_OP_RETURN:
			// No expression means a return from a void function.
			return ex.size() ? "return " + expression(0) + ";" : String("return;");
		case SL::FLOW_OP_FOR: {
			// Initialiser, condition, step, body: in that order.
			const String init = bl.size() && bl[0] ? _dump_node_code(bl[0], p_level, r_ctx, false) : String();
			const String condition = expression(0);
			const String step = expression(1);
			return tab + "for (" + init + ";" + condition + ";" + step + ")\n" + body(1);
		}
		case SL::FLOW_OP_WHILE: {
			const String condition = expression(0);
			return tab + "while (" + condition + ")\n" + body(0);
		}
		case SL::FLOW_OP_DO: {
			// The body is dumped before the condition, so uses are recorded in the order in which
			// the text runs.
			const String code = tab + "do" + body(0);
			return code + tab + "while (" + expression(0) + ");";
		}
		case SL::FLOW_OP_BREAK:
			return "break;";
		case SL::FLOW_OP_CONTINUE:
			return "continue;";
		case SL::FLOW_OP_SWITCH: {
			const String value = expression(0);
			return tab + "switch (" + value + ")\n" + body(0);
		}
		case SL::FLOW_OP_CASE: {
			const String label = expression(0);
			return tab + "case " + label + ":\n" + body(0);
		}
		case SL::FLOW_OP_DEFAULT:
			return tab + "default:\n" + body(0);
		case SL::FLOW_OP_DISCARD: {
			// A use of "DISCARD" under the flag rule only.
			record_usage_flag("DISCARD", r_ctx.state);
			return "discard;";
		}
	}
	return String();
}

// Covers variable and array declarations: anything that is not a variable declaration is cast to
// an array one, so no other node type may be passed. The text ends without a semicolon.
String ShaderCompilerGLES3::_dump_declaration(const SL::Node *p_node, int p_level, Context &r_ctx, bool p_assigning) {
	if (p_node->type == SL::Node::TYPE_VARIABLE_DECLARATION) {
		const SL::VariableDeclarationNode *v = static_cast<const SL::VariableDeclarationNode *>(p_node);
		String code = String(v->is_const ? "const " : "") + _prestr(v->precision) + SL::get_datatype_name(v->datatype);
		for (int i = 0; i < v->declarations.size(); i++) {
			// Names after the first share the type and are joined by commas, as in "float
			// a=1.0,b".
			code += (i ? "," : " ") + _mkid(v->declarations[i].name);
			if (v->declarations[i].initializer) {
				code += "=" + _dump_node_code(v->declarations[i].initializer, p_level, r_ctx, p_assigning);
			}
		}
		return code;
	}
	const SL::ArrayDeclarationNode *a = static_cast<const SL::ArrayDeclarationNode *>(p_node);
	const String type = SL::get_datatype_name(a->datatype);
	String code = String(a->is_const ? "const " : "") + _prestr(a->precision) + type;
	for (int i = 0; i < a->declarations.size(); i++) {
		const SL::ArrayDeclarationNode::Declaration &d = a->declarations[i];
		code += (i ? "," : " ") + _mkid(d.name) + "[" + itos(d.size) + "]";
		if (d.initializer.size()) {
			// GLSL of this level has no brace initialisers, so the values go into an array
			// constructor such as "float[3](1.0, 2.0, 3.0)". Its length is the number of values
			// given, while the declared length comes from the declaration.
			code += "=" + type + "[" + itos(d.initializer.size()) + "](";
			for (int j = 0; j < d.initializer.size(); j++) {
				code += (j ? ", " : "") + _dump_node_code(d.initializer[j], p_level, r_ctx, p_assigning);
			}
			code += ")";
		}
	}
	return code;
}

// Nested nodes come back through here, whatever their kind, so the dump methods above do not need
// to know the type of their children.
String ShaderCompilerGLES3::_dump_node_code(const SL::Node *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope) {
	return dump_node(*this, p_node, p_level, r_ctx, p_assigning, p_use_scope);
}

// ---- compile ----

ShaderGLES3::CustomCode ShaderCompilerGLES3::GeneratedCode::custom_code() const {
	// Only the text, the defines and the texture names go along; offsets, block size, texture
	// types and hints stay in GeneratedCode.
	ShaderGLES3::CustomCode code;
	code.vertex = vertex_code;
	code.vertex_globals = vertex_globals;
	code.fragment = fragment_code;
	code.fragment_globals = fragment_globals;
	code.light = light_code;
	code.uniforms = uniform_block_code;
	code.texture_uniforms = texture_uniform_names;
	code.defines = defines;
	return code;
}

Error ShaderCompilerGLES3::compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	// The actions are read for every identifier: none would be a null dereference.
	ERR_FAIL_COND_V(!p_actions, ERR_INVALID_PARAMETER);
	// A source that fails to parse returns here, before anything in r_gen_code is touched.
	const Error err = parse_source(p_mode, p_code, p_path);
	if (err != OK) {
		return err;
	}

	r_gen_code.defines.resize(0);
	r_gen_code.vertex_code = String();
	r_gen_code.vertex_globals = String();
	r_gen_code.fragment_code = String();
	r_gen_code.fragment_globals = String();
	r_gen_code.light_code = String();
	r_gen_code.uses_fragment_time = false;
	r_gen_code.uses_vertex_time = false;

	begin_compile();

	Context ctx = { &r_gen_code, p_actions, &actions[p_mode], CompileState(), 0 };
	CompileState &state = ctx.state;
	// The state holds pointers, not copies: the tables belong to this compiler, the targets to the
	// caller's actions and the defines to the output. The walk thus writes straight into the
	// caller's data, which must outlive it.
	state.tables = { &actions[p_mode].builtin_texts, &actions[p_mode].mode_define_texts, &actions[p_mode].use_define_texts };
	state.mode_values = &p_actions->mode_int_targets;
	state.mode_flags = &p_actions->mode_bool_targets;
	state.usage_flags = &p_actions->use_flag_targets;
	state.write_flags = &p_actions->write_flag_targets;
	state.defines = &r_gen_code.defines;
	// Time use is tracked separately for the vertex and the fragment stage.
	state.vertex_uses_time = &r_gen_code.uses_vertex_time;
	state.fragment_uses_time = &r_gen_code.uses_fragment_time;
	state.shader = parser.get_shader();
	// The returned text is dropped because the root writes its parts into r_gen_code itself.
	_dump_node_code(parser.get_shader(), 1, ctx, false);

	// Zero means no plain uniforms, and it stays zero. The float, vec3, float block leaves
	// _dump_root() with 32 bytes and ends at 48; the member offsets do not move.
	if (r_gen_code.uniform_block_size) {
		// Rounded to 16, then one row more.
		r_gen_code.uniform_block_size = (r_gen_code.uniform_block_size + 15) / 16 * 16 + 16;
	}
	return OK;
}
