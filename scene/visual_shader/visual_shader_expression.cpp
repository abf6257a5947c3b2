#include "scene/visual_shader/visual_shader_expression.h"

#include "core/object/class_db.h"

namespace {

// What may stand just before a port name, and just after it.
const char *const expression_pre_symbols[] = { "\t", ",", ";", "{", "[", "]", "(", " ", "-", "*", "/", "+", "=", "&", "|", "!" };
const char *const expression_post_symbols[] = { "\t", "\n", ",", ";", "}", "[", "]", ")", " ", ".", "-", "*", "/", "+", "=", "&", "|", "!" };

// One left-to-right pass replacing p_pre + p_name + p_post by p_pre + p_with +
// p_post. The search resumes at the post-symbol of each match, so a separator
// between two occurrences serves both.
String replace_port_name(const String &p_text, const String &p_pre, const String &p_name, const String &p_post, const String &p_with) {
	const String key = p_pre + p_name + p_post;
	int at = p_text.find(key);
	if (at == -1) {
		return p_text;
	}
	String out;
	int from = 0;
	while (at != -1) {
		out += p_text.substr(from, at - from) + p_pre + p_with;
		from = at + p_pre.length() + p_name.length();
		at = p_text.find(key, from);
	}
	return out + p_text.substr(from, p_text.length() - from);
}

String replace_port_everywhere(const String &p_text, const String &p_name, const String &p_with) {
	// A nameless port (ids that are not positions) matches nothing, and a
	// name the text lacks needs no passes.
	if (p_name.empty() || p_text.find(p_name) == -1) {
		return p_text;
	}
	String text = p_text;
	for (const char *pre : expression_pre_symbols) {
		for (const char *post : expression_post_symbols) {
			text = replace_port_name(text, pre, p_name, post, p_with);
		}
	}
	return text;
}

// The starting value of an output of each type; null for none.
const char *expression_output_init(VisualShaderNode::PortType p_type) {
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_SCALAR:
			return "0.0";
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return "vec3(0.0, 0.0, 0.0)";
		case VisualShaderNode::PORT_TYPE_BOOLEAN:
			return "false";
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return "mat4(1.0)";
		default:
			return nullptr;
	}
}

} // namespace

String VisualShaderNodeExpression::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	String text = ("\n" + expression).replace("\n", "\n\t\t");
	for (int i = 0; i < get_input_port_count(); i++) {
		text = replace_port_everywhere(text, get_input_port_name(i), p_input_vars[i]);
	}
	for (int i = 0; i < get_output_port_count(); i++) {
		text = replace_port_everywhere(text, get_output_port_name(i), p_output_vars[i]);
	}
	String code;
	for (int i = 0; i < get_output_port_count(); i++) {
		const char *init = expression_output_init(get_output_port_type(i));
		if (init) {
			code += "\t" + p_output_vars[i] + " = " + init + ";\n";
		}
	}
	return code + "\t{" + text + "\n\t}\n";
}

void VisualShaderNodeExpression::_bind_methods() {
	ClassDB::bind_method("set_expression", &VisualShaderNodeExpression::set_expression);
	ClassDB::bind_method("get_expression", &VisualShaderNodeExpression::get_expression);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "expression"), "set_expression", "get_expression");
}
