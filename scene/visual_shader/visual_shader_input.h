#ifndef QV_VISUAL_SHADER_INPUT_H
#define QV_VISUAL_SHADER_INPUT_H

// VisualShaderNodeInput: one built-in value of the shader stage (a vertex
// position, the time, the screen texture...), chosen by name. Which names
// exist, their port types and the expressions that read them depend on the
// graph's mode and function, which the graph writes into the node; a name
// without a row there behaves as no selection (a scalar 0.0).

#include "scene/visual_shader/visual_shader_node.h"

class VisualShaderNodeInput : public VisualShaderNode {
	QVCLASS(VisualShaderNodeInput, VisualShaderNode);

public:
	// A row of the input and output tables.
	struct Port {
		Shader::Mode mode;
		VisualShader::Type shader_type;
		PortType type;
		const char *name;
		const char *string; // the expression (inputs) or the built-in written (outputs)
	};

private:
	static const Port ports[];

	friend class VisualShader;
	VisualShader::Type shader_type = VisualShader::TYPE_MAX; // written by the graph
	Shader::Mode shader_mode = Shader::Mode(3); // written by the graph; 3 is no mode
	String input_name = "[None]";

	// The row of the current mode, function and a name; null when none.
	const Port *_find_port(const String &p_name) const;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Input"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override;
	String get_output_port_name(int p_port) const override { return String(); }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_input_name(const String &p_name);
	String get_input_name() const { return input_name; }
	String get_input_real_name() const;

	void _validate_property(PropertyInfo &p_property) const override;
};

#endif // QV_VISUAL_SHADER_INPUT_H
