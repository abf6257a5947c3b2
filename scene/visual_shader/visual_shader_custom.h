#ifndef QV_VISUAL_SHADER_CUSTOM_H
#define QV_VISUAL_SHADER_CUSTOM_H

// VisualShaderNodeCustom: a node whose caption, ports and code come from the
// script attached to it ("_get_name", "_get_input_port_count", "_get_code"
// and the rest, looked up by name). The ports are copied from the script
// when the node is added to a graph (update_ports) and read from the copy
// afterwards; caption and code are asked anew on every call. Nodes of one
// script share their global code, written once per shader.

#include "core/templates/list.h"
#include "scene/visual_shader/visual_shader_node.h"

class VisualShaderNodeCustom : public VisualShaderNode {
	QVCLASS(VisualShaderNodeCustom, VisualShaderNode);

	struct Port {
		String name;
		int type = 0; // as the script returned it; not range checked
	};

	Vector<Port> input_ports;
	Vector<Port> output_ports;

	void _update_side(Vector<Port> &r_ports, const char *p_count, const char *p_name, const char *p_type, const char *p_default_name);

protected:
	static void _bind_methods() {}

public:
	// Rebuilds the ports from the script; called when the node joins a graph.
	void update_ports();

	String get_caption() const override;
	int get_input_port_count() const override { return input_ports.size(); }
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;
	int get_output_port_count() const override { return output_ports.size(); }
	PortType get_output_port_type(int p_port) const override;
	String get_output_port_name(int p_port) const override;
	String generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	VisualShaderNodeCustom();
};

template <>
struct is_relocatable<VisualShaderNodeCustom::Port> : std::true_type {}; // a name and a number

#endif // QV_VISUAL_SHADER_CUSTOM_H
