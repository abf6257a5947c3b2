#include "drivers/gles3/shader_compiler_gles3.h"

#include "drivers/gles3/material_uniforms_gles3.h"

#include "core/base/error_macros.h"
#include "servers/visual/shader_types.h"

#include <cstdio>

typedef ShaderLanguage SL;

static String _prefix(const StringName &p_name) {
	return "m_" + String(p_name);
}

static String _tabs(int p_count) {
	String tabs;
	for (int i = 0; i < p_count; i++) {
		tabs += "\t";
	}
	return tabs;
}

static String _type_text(SL::DataType p_type) {
	return SL::get_datatype_name(p_type);
}

static String _precision_text(SL::DataPrecision p_precision) {
	switch (p_precision) {
		case SL::PRECISION_LOWP:
			return "lowp ";
		case SL::PRECISION_MEDIUMP:
			return "mediump ";
		case SL::PRECISION_HIGHP:
			return "highp ";
		default:
			return "";
	}
}

// A float that GLSL reads back as the same float, always with a point.
static String _float_text(float p_value) {
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%.9g", double(p_value));
	String text = buffer;
	if (text.find(".") == -1 && text.find("e") == -1 && text.find("n") == -1) {
		text += ".0";
	}
	return text;
}

static String _constant_text(SL::DataType p_type, const SL::ConstantNode::Value &p_value) {
	switch (SL::get_scalar_type(p_type)) {
		case SL::TYPE_BOOL:
			return p_value.boolean ? "true" : "false";
		case SL::TYPE_INT:
			return itos(p_value.sint);
		case SL::TYPE_UINT:
			return itos(p_value.uint) + "u";
		case SL::TYPE_FLOAT:
			return _float_text(p_value.real);
		default:
			return "0";
	}
}

static const char *const OPERATOR_TEXT[SL::OP_MAX] = {
	"==", "!=", "<", "<=", ">", ">=", "&&", "||", "!", "-", "+", "-", "*", "/", "%", "<<", ">>",
	"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "~", "++", "--",
	"?", ":", "++", "--", "()", "construct", "index"
};

String ShaderCompilerGLES3::_block_code(const SL::BlockNode *p_block, int p_level) {
	String code;
	if (!p_block->single_statement) {
		code += _tabs(p_level - 1) + "{\n";
	}
	for (const List<SL::Node *>::Element *e = p_block->statements.front(); e; e = e->next()) {
		const String line = _dump_node_code(e->get(), p_level, false);
		if (line.empty()) {
			continue;
		}
		code += _tabs(p_level) + line;
		const SL::Node::Type t = e->get()->type;
		if (t != SL::Node::TYPE_CONTROL_FLOW && t != SL::Node::TYPE_BLOCK) {
			code += ";";
		}
		code += "\n";
	}
	if (!p_block->single_statement) {
		code += _tabs(p_level - 1) + "}";
	}
	return code;
}

String ShaderCompilerGLES3::_dump_node_code(const SL::Node *p_node, int p_level, bool p_assigning) {
	ERR_FAIL_COND_V(++depth > SL::MAX_NESTING * 4, String());
	String code;
	switch (p_node->type) {
		case SL::Node::TYPE_BLOCK:
			code = _block_code(static_cast<const SL::BlockNode *>(p_node), p_level + 1);
			break;
		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			const SL::VariableDeclarationNode *v = static_cast<const SL::VariableDeclarationNode *>(p_node);
			code = String(v->is_const ? "const " : "") + _precision_text(v->precision) + _type_text(v->datatype) + " ";
			for (int i = 0; i < v->declarations.size(); i++) {
				code += (i ? ", " : "") + _prefix(v->declarations[i].name);
				if (v->declarations[i].initializer) {
					code += " = " + _dump_node_code(v->declarations[i].initializer, p_level, false);
				}
			}
		} break;
		case SL::Node::TYPE_ARRAY_DECLARATION: {
			const SL::ArrayDeclarationNode *a = static_cast<const SL::ArrayDeclarationNode *>(p_node);
			code = String(a->is_const ? "const " : "") + _precision_text(a->precision) + _type_text(a->datatype) + " ";
			for (int i = 0; i < a->declarations.size(); i++) {
				const SL::ArrayDeclarationNode::Declaration &d = a->declarations[i];
				code += (i ? ", " : "") + _prefix(d.name) + "[" + itos(d.size) + "]";
				if (d.initializer.size()) {
					code += " = " + _type_text(a->datatype) + "[" + itos(d.size) + "](";
					for (int j = 0; j < d.initializer.size(); j++) {
						code += (j ? ", " : "") + _dump_node_code(d.initializer[j], p_level, false);
					}
					code += ")";
				}
			}
		} break;
		case SL::Node::TYPE_VARIABLE: {
			const SL::VariableNode *v = static_cast<const SL::VariableNode *>(p_node);
			if (p_assigning && actions->write_flag_pointers.has(v->name)) {
				*actions->write_flag_pointers[v->name] = true;
			}
			if (actions->usage_flag_pointers.has(v->name)) {
				*actions->usage_flag_pointers[v->name] = true;
			}
			if (shader->uniforms.has(v->name) || shader->varyings.has(v->name) || shader->constants.has(v->name)) {
				code = _prefix(v->name);
			} else if (actions->renames.has(v->name)) {
				code = actions->renames[v->name];
			} else {
				code = _prefix(v->name);
			}
		} break;
		case SL::Node::TYPE_ARRAY: {
			const SL::ArrayNode *a = static_cast<const SL::ArrayNode *>(p_node);
			code = _prefix(a->name);
			if (a->index_expression) {
				code += "[" + _dump_node_code(a->index_expression, p_level, false) + "]";
			}
			if (a->member_call) {
				code += "." + _dump_node_code(a->member_call, p_level, false);
			}
		} break;
		case SL::Node::TYPE_CONSTANT: {
			const SL::ConstantNode *c = static_cast<const SL::ConstantNode *>(p_node);
			if (c->values.size() == 1) {
				code = _constant_text(c->datatype, c->values[0]);
			} else {
				code = _type_text(c->datatype) + "(";
				for (int i = 0; i < c->values.size(); i++) {
					code += (i ? ", " : "") + _constant_text(c->datatype, c->values[i]);
				}
				code += ")";
			}
		} break;
		case SL::Node::TYPE_OPERATOR: {
			const SL::OperatorNode *o = static_cast<const SL::OperatorNode *>(p_node);
			const Vector<SL::Node *> &args = o->arguments;
			switch (o->op) {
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
					code = _dump_node_code(args[0], p_level, true) + " " + OPERATOR_TEXT[o->op] + " " + _dump_node_code(args[1], p_level, false);
					break;
				case SL::OP_BIT_INVERT:
				case SL::OP_NEGATE:
				case SL::OP_NOT:
				case SL::OP_DECREMENT:
				case SL::OP_INCREMENT:
					code = String(OPERATOR_TEXT[o->op]) + _dump_node_code(args[0], p_level, o->op == SL::OP_INCREMENT || o->op == SL::OP_DECREMENT);
					break;
				case SL::OP_POST_DECREMENT:
				case SL::OP_POST_INCREMENT:
					code = _dump_node_code(args[0], p_level, true) + OPERATOR_TEXT[o->op];
					break;
				case SL::OP_CALL:
				case SL::OP_CONSTRUCT: {
					const SL::VariableNode *name = static_cast<const SL::VariableNode *>(args[0]);
					bool user_function = false;
					if (o->op == SL::OP_CALL) {
						for (int i = 0; i < shader->functions.size(); i++) {
							user_function = user_function || shader->functions[i].name == name->name;
						}
					}
					code = user_function ? _prefix(name->name) : String(name->name);
					code += "(";
					for (int i = 1; i < args.size(); i++) {
						code += (i > 1 ? ", " : "") + _dump_node_code(args[i], p_level, false);
					}
					code += ")";
				} break;
				case SL::OP_INDEX:
					code = _dump_node_code(args[0], p_level, p_assigning) + "[" + _dump_node_code(args[1], p_level, false) + "]";
					break;
				case SL::OP_SELECT_IF:
					code = "(" + _dump_node_code(args[0], p_level, false) + " ? " + _dump_node_code(args[1], p_level, false) + " : " + _dump_node_code(args[2], p_level, false) + ")";
					break;
				default:
					if (args.size() == 2) {
						code = "(" + _dump_node_code(args[0], p_level, false) + " " + OPERATOR_TEXT[o->op] + " " + _dump_node_code(args[1], p_level, false) + ")";
					}
					break;
			}
		} break;
		case SL::Node::TYPE_CONTROL_FLOW: {
			const SL::ControlFlowNode *cf = static_cast<const SL::ControlFlowNode *>(p_node);
			switch (cf->flow_op) {
				case SL::FLOW_OP_IF:
					code = "if (" + _dump_node_code(cf->expressions[0], p_level, false) + ")\n" + _dump_node_code(cf->blocks[0], p_level, false);
					if (cf->blocks.size() == 2) {
						code += "\n" + _tabs(p_level) + "else\n" + _dump_node_code(cf->blocks[1], p_level, false);
					}
					break;
				case SL::FLOW_OP_SWITCH:
					code = "switch (" + _dump_node_code(cf->expressions[0], p_level, false) + ")\n" + _dump_node_code(cf->blocks[0], p_level, false);
					break;
				case SL::FLOW_OP_CASE:
					code = "case " + _dump_node_code(cf->expressions[0], p_level, false) + ":\n" + _dump_node_code(cf->blocks[0], p_level, false);
					break;
				case SL::FLOW_OP_DEFAULT:
					code = "default:\n" + _dump_node_code(cf->blocks[0], p_level, false);
					break;
				case SL::FLOW_OP_DO:
					code = "do\n" + _dump_node_code(cf->blocks[0], p_level, false) + " while (" + _dump_node_code(cf->expressions[0], p_level, false) + ");";
					break;
				case SL::FLOW_OP_WHILE:
					code = "while (" + _dump_node_code(cf->expressions[0], p_level, false) + ")\n" + _dump_node_code(cf->blocks[0], p_level, false);
					break;
				case SL::FLOW_OP_FOR: {
					String init = _dump_node_code(cf->blocks[0], p_level, false).strip_edges();
					if (init.ends_with(";")) {
						init = init.substr(0, init.length() - 1);
					}
					code = "for (" + init + "; " + _dump_node_code(cf->expressions[0], p_level, false) + "; " + _dump_node_code(cf->expressions[1], p_level, false) + ")\n" + _dump_node_code(cf->blocks[1], p_level, false);
				} break;
				case SL::FLOW_OP_RETURN:
					code = cf->expressions.size() ? "return " + _dump_node_code(cf->expressions[0], p_level, false) + ";" : String("return;");
					break;
				case SL::FLOW_OP_DISCARD:
					code = "discard;";
					break;
				case SL::FLOW_OP_CONTINUE:
					code = "continue;";
					break;
				case SL::FLOW_OP_BREAK:
					code = "break;";
					break;
			}
		} break;
		case SL::Node::TYPE_MEMBER: {
			const SL::MemberNode *m = static_cast<const SL::MemberNode *>(p_node);
			code = _dump_node_code(m->owner, p_level, p_assigning) + "." + String(m->name);
		} break;
		default:
			break;
	}
	depth--;
	return code;
}

String ShaderCompilerGLES3::_function_code(const SL::FunctionNode *p_function) {
	String code = _type_text(p_function->return_type) + " " + _prefix(p_function->name) + "(";
	for (int i = 0; i < p_function->arguments.size(); i++) {
		const SL::FunctionNode::Argument &a = p_function->arguments[i];
		static const char *const QUALIFIERS[] = { "", "out ", "inout " };
		code += (i ? ", " : "") + String(QUALIFIERS[a.qualifier]) + _precision_text(a.precision) + _type_text(a.type) + " " + _prefix(a.name);
	}
	code += ")\n" + _block_code(p_function->body, 1) + "\n";
	return code;
}

// "N line" for each line of the source, for a parse error report.
static String _numbered_source(const String &p_code) {
	Vector<String> lines = p_code.split("\n");
	String out;
	for (int i = 0; i < lines.size(); i++) {
		out += itos(i + 1) + " " + lines[i] + "\n";
	}
	return out;
}

Error ShaderCompilerGLES3::compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	ShaderTypes *types = ShaderTypes::get_singleton();
	ERR_FAIL_COND_V(!types, ERR_UNCONFIGURED);
	const Error err = parser.compile(p_code, types->get_stage_functions(p_mode), types->get_render_modes(p_mode), types->get_type_names());
	if (err != OK) {
		const String message = "Shader compilation failed: " + parser.get_error_text() + "\n" + _numbered_source(p_code);
		_err_print_error("compile", p_path.utf8().get_data(), parser.get_error_line(), message.utf8().get_data(), "", ERROR_TYPE_SHADER);
		return err;
	}
	r_gen_code = GeneratedCode();
	actions = p_actions;
	shader = parser.get_shader();
	depth = 0;

	for (int i = 0; i < shader->render_modes.size(); i++) {
		const StringName &mode = shader->render_modes[i];
		if (p_actions->render_mode_values.has(mode)) {
			const Pair<int *, int> &value = p_actions->render_mode_values[mode];
			*value.first = value.second;
		}
		if (p_actions->render_mode_flags.has(mode)) {
			*p_actions->render_mode_flags[mode] = true;
		}
	}

	// Uniforms in their declared order; samplers in texture order.
	const int count = shader->uniforms.size();
	Vector<StringName> by_order, by_texture;
	by_order.resize(count);
	by_texture.resize(count);
	int textures = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		if (SL::is_sampler_type(e->value().type)) {
			by_texture.write[e->value().texture_order] = e->key();
			textures++;
		} else {
			by_order.write[e->value().order] = e->key();
		}
	}
	// Value uniforms live in one std140 block, laid out here in their order;
	// the storage packs a material's values at these offsets.
	String uniforms;
	String block;
	uint32_t offset = 0;
	for (int i = 0; i < count; i++) {
		if (by_order[i] == StringName()) {
			continue;
		}
		const SL::ShaderNode::Uniform &u = shader->uniforms[by_order[i]];
		const uint32_t alignment = MaterialUniformsGLES3::type_alignment(u.type);
		offset = (offset + alignment - 1) / alignment * alignment;
		r_gen_code.uniform_offsets.push_back(offset);
		r_gen_code.uniform_hints.push_back(u.hint);
		offset += MaterialUniformsGLES3::type_size(u.type);
		block += "\t" + _precision_text(u.precision) + _type_text(u.type) + " " + _prefix(by_order[i]) + ";\n";
		r_gen_code.uniform_names.push_back(_prefix(by_order[i]));
		r_gen_code.uniform_source_names.push_back(by_order[i]);
		r_gen_code.uniform_types.push_back(u.type);
		r_gen_code.uniform_defaults.push_back(u.default_value.size() ? SL::constant_value_to_variant(u.default_value, u.type, u.hint) : Variant());
	}
	r_gen_code.uniform_block_size = (offset + 15) / 16 * 16;
	if (!block.empty()) {
		uniforms += "layout(std140) uniform MaterialUniforms {\n" + block + "};\n";
	}
	for (int i = 0; i < textures; i++) {
		const SL::ShaderNode::Uniform &u = shader->uniforms[by_texture[i]];
		uniforms += "uniform " + _precision_text(u.precision) + _type_text(u.type) + " " + _prefix(by_texture[i]) + ";\n";
		r_gen_code.code.texture_uniforms.push_back(_prefix(by_texture[i]));
		r_gen_code.texture_uniform_names.push_back(by_texture[i]);
	}

	String vertex_globals, fragment_globals;
	for (const Map<StringName, SL::ShaderNode::Varying>::Element *e = shader->varyings.front(); e; e = e->next()) {
		const SL::ShaderNode::Varying &v = e->value();
		const String declaration = String(v.interpolation == SL::INTERPOLATION_FLAT ? "flat " : "") + _precision_text(v.precision) + _type_text(v.type) + " " + _prefix(e->key()) + (v.array_size > 0 ? "[" + itos(v.array_size) + "]" : String()) + ";\n";
		vertex_globals += "out " + declaration;
		fragment_globals += "in " + declaration;
	}
	for (int i = 0; i < shader->constant_list.size(); i++) {
		const SL::ShaderNode::Constant &c = shader->constant_list[i];
		const String declaration = "const " + _precision_text(c.precision) + _type_text(c.type) + " " + _prefix(c.name) + " = " + _dump_node_code(c.initializer, 0, false) + ";\n";
		vertex_globals += declaration;
		fragment_globals += declaration;
	}
	// Helper functions go to every stage (unused ones cost nothing after GLSL's own pruning).
	for (int i = 0; i < shader->functions.size(); i++) {
		const SL::ShaderNode::Function &f = shader->functions[i];
		if (f.name == "vertex" || f.name == "fragment" || f.name == "light") {
			continue;
		}
		const String text = _function_code(f.function);
		vertex_globals += text;
		fragment_globals += text;
	}
	for (int i = 0; i < shader->functions.size(); i++) {
		const SL::ShaderNode::Function &f = shader->functions[i];
		const String body = _block_code(f.function->body, 2);
		if (f.name == "vertex") {
			r_gen_code.code.vertex = body;
		} else if (f.name == "fragment") {
			r_gen_code.code.fragment = body;
		} else if (f.name == "light") {
			r_gen_code.code.light = body;
		}
	}
	r_gen_code.code.uniforms = uniforms;
	r_gen_code.code.vertex_globals = vertex_globals;
	r_gen_code.code.fragment_globals = fragment_globals;
	return OK;
}
