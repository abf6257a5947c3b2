#ifndef QV_VISUAL_SHADER_OUTPUT_H
#define QV_VISUAL_SHADER_OUTPUT_H

// VisualShaderNodeOutput: the end node of one function's graph (id 0). Its
// inputs are the built-in outputs of the graph's mode and function, and its
// code assigns what is connected to them. Made by the visual shader itself,
// which writes its mode and function; not creatable by name.

#include "scene/visual_shader/visual_shader_input.h"

class VisualShaderNodeOutput : public VisualShaderNode {
	QVCLASS(VisualShaderNodeOutput, VisualShaderNode);

	static const VisualShaderNodeInput::Port ports[];

	friend class VisualShader;
	VisualShader::Type shader_type = VisualShader::TYPE_VERTEX; // written by the graph
	Shader::Mode shader_mode = Shader::MODE_SPATIAL; // written by the graph

	// The row of input port p_port; null when there is none.
	const VisualShaderNodeInput::Port *_port(int p_port) const;

public:
	String get_caption() const override { return "Output"; }
	int get_input_port_count() const override;
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;
	int get_output_port_count() const override { return 0; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return String(); }
	bool is_port_separator(int p_port) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
};

#endif // QV_VISUAL_SHADER_OUTPUT_H
