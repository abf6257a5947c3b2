/*
 * Lets an attached script act as a shader graph node by calling its methods by name and turning
 * the answers into ports and shader text. update_ports() fills both port lists; the port getters
 * and generate_code() then work from those lists, so it has to run before them. Script methods
 * that are absent fall back to a default, except _get_code, without which generate_code() reports
 * an error and returns an empty string.
 */
#include "scene/visual_shader/visual_shader_custom.h"

#include "core/object/script_language.h"

// Emptying the list before the lookup leaves the side without ports when the script has no count
// method. The script instance is used unchecked here, because update_ports() tests it first.
void VisualShaderNodeCustom::_update_side(Vector<Port> &r_ports, const char *p_count, const char *p_name, const char *p_type, const char *p_default_name) {
	ScriptInstance *si = get_script_instance();
	r_ports.resize(0);
	if (!si->has_method(p_count)) {
		return;
	}
	const int count = si->call(p_count);
	const bool has_name = si->has_method(p_name);
	const bool has_type = si->has_method(p_type);
	for (int i = 0; i < count; i++) {
		Port port;
		// The index is appended to the default name, so an unnamed third input is called in2.
		port.name = has_name ? String(si->call(p_name, i)) : String(p_default_name) + itos(i);
		port.type = has_type ? int(si->call(p_type, i)) : int(PORT_TYPE_SCALAR);
		r_ports.push_back(port);
	}
}

void VisualShaderNodeCustom::update_ports() {
	ERR_FAIL_COND(!get_script_instance());
	_update_side(input_ports, "_get_input_port_count", "_get_input_port_name", "_get_input_port_type", "in");
	_update_side(output_ports, "_get_output_port_count", "_get_output_port_name", "_get_output_port_type", "out");
}

String VisualShaderNodeCustom::get_caption() const {
	ERR_FAIL_COND_V(!get_script_instance(), "");
	if (get_script_instance()->has_method("_get_name")) {
		return get_script_instance()->call("_get_name");
	}
	return "Unnamed";
}

// Before update_ports() has run the list is empty, so any index reports an error and yields
// scalar.
VisualShaderNode::PortType VisualShaderNodeCustom::get_input_port_type(int p_port) const {
	ERR_FAIL_INDEX_V(p_port, input_ports.size(), PORT_TYPE_SCALAR);
	return PortType(input_ports[p_port].type);
}

String VisualShaderNodeCustom::get_input_port_name(int p_port) const {
	ERR_FAIL_INDEX_V(p_port, input_ports.size(), "");
	return input_ports[p_port].name;
}

VisualShaderNode::PortType VisualShaderNodeCustom::get_output_port_type(int p_port) const {
	ERR_FAIL_INDEX_V(p_port, output_ports.size(), PORT_TYPE_SCALAR);
	return PortType(output_ports[p_port].type);
}

String VisualShaderNodeCustom::get_output_port_name(int p_port) const {
	ERR_FAIL_INDEX_V(p_port, output_ports.size(), "");
	return output_ports[p_port].name;
}

String VisualShaderNodeCustom::generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	ERR_FAIL_COND_V(!get_script_instance(), "");
	if (!get_script_instance()->has_method("_get_global_code")) {
		return String();
	}
	return "// " + get_caption() + "\n" + String(get_script_instance()->call("_get_global_code", int(p_mode))) + "\n";
}

// Each variable array must hold at least as many names as its side has ports.
String VisualShaderNodeCustom::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	ERR_FAIL_COND_V(!get_script_instance(), "");
	ERR_FAIL_COND_V(!get_script_instance()->has_method("_get_code"), "");
	Array inputs;
	for (int i = 0; i < get_input_port_count(); i++) {
		inputs.push_back(p_input_vars[i]);
	}
	Array outputs;
	for (int i = 0; i < get_output_port_count(); i++) {
		outputs.push_back(p_output_vars[i]);
	}
	const String text = get_script_instance()->call("_get_code", inputs, outputs, int(p_mode), int(p_type));
	const bool ends_with_line = text.ends_with("\n");
	// A text of "a;" gives the same block with or without a final line end: a; two tabs deep, then
	// the closing brace one tab deep on its own line.
	String code = "\t{\n" + ("\t\t" + text).replace("\n", "\n\t\t");
	if (ends_with_line) {
		code = code.substr(0, code.length() - 1) + "}"; // the last line's "\n\t\t" becomes "\n\t}"
	} else {
		code += "\n\t}";
	}
	return code + "\n";
}

VisualShaderNodeCustom::VisualShaderNodeCustom() {
	// The script's code is wrapped in its own braces, and a variable declared inside them would be
	// out of scope for later nodes.
	inline_output_declarations = false;
}
