#ifndef QV_VISUAL_SHADER_EXPRESSION_H
#define QV_VISUAL_SHADER_EXPRESSION_H

// VisualShaderNodeExpression: a group node whose code is text its author
// typed, with the port names replaced by the variables that carry them. A
// name is replaced only where a separator stands on both sides of it (a
// swizzle's "." or a line end after it count, a letter, a digit or "<" do
// not), so "in" is never matched inside "in2". The text goes inside a block
// of its own, after lines that give every output a starting value.
//
// VisualShaderNodeGlobalExpression: the same, but its text also goes, as
// typed, into the shader's global section (functions, constants).

#include "scene/visual_shader/visual_shader_group.h"

class VisualShaderNodeExpression : public VisualShaderNodeGroupBase {
	QVCLASS(VisualShaderNodeExpression, VisualShaderNodeGroupBase);

	String expression;

protected:
	static void _bind_methods();

public:
	// Does not emit "changed": the text takes effect at the next regeneration.
	void set_expression(const String &p_expression) { expression = p_expression; }
	String get_expression() const { return expression; }

	String get_caption() const override { return "Expression"; }
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
};

class VisualShaderNodeGlobalExpression : public VisualShaderNodeExpression {
	QVCLASS(VisualShaderNodeGlobalExpression, VisualShaderNodeExpression);

public:
	String get_caption() const override { return "GlobalExpression"; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return get_expression(); }
};

#endif // QV_VISUAL_SHADER_EXPRESSION_H
