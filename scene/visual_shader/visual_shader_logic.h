#ifndef QV_VISUAL_SHADER_LOGIC_H
#define QV_VISUAL_SHADER_LOGIC_H

// Nodes that test and choose: comparisons, the inf/NaN test, the if and
// switch selections, and the Fresnel rim term (which picks its statement
// from whether its "invert" port is connected).

#include "scene/visual_shader/visual_shader_leaf.h"

// The compared ports follow the comparison type; the tolerance port exists
// only for the scalar equality tests. A stored default that already has the
// type of a new comparison type is kept, so a node loaded from a file (its
// defaults restored before its type) keeps its values.
class VisualShaderNodeCompare : public VisualShaderNode {
	QVCLASS(VisualShaderNodeCompare, VisualShaderNode);

public:
	enum ComparisonType {
		CTYPE_SCALAR,
		CTYPE_VECTOR,
		CTYPE_BOOLEAN,
		CTYPE_TRANSFORM,
	};
	enum Function {
		FUNC_EQUAL,
		FUNC_NOT_EQUAL,
		FUNC_GREATER_THAN,
		FUNC_GREATER_THAN_EQUAL,
		FUNC_LESS_THAN,
		FUNC_LESS_THAN_EQUAL,
	};
	enum Condition {
		COND_ALL,
		COND_ANY,
	};

private:
	int ctype = CTYPE_SCALAR;
	int func = FUNC_EQUAL;
	int condition = COND_ALL;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Compare"; }
	int get_input_port_count() const override;
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_BOOLEAN; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "result" : ""; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_comparison_type(int p_type);
	int get_comparison_type() const { return ctype; }
	void set_function(int p_func);
	int get_function() const { return func; }
	void set_condition(int p_condition);
	int get_condition() const { return condition; }

	VisualShaderNodeCompare();
};

class VisualShaderNodeIs : public VisualShaderNode {
	QVCLASS(VisualShaderNodeIs, VisualShaderNode);
	VS_LEAF_PORTS("Is", ports_in, ports_out)

public:
	enum Function {
		FUNC_IS_INF,
		FUNC_IS_NAN,
	};
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable functions;

private:
	int func = FUNC_IS_INF;

protected:
	static void _bind_methods();

public:
	void set_function(int p_func);
	int get_function() const { return func; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeIs();
};

class VisualShaderNodeIf : public VisualShaderNode {
	QVCLASS(VisualShaderNodeIf, VisualShaderNode);
	VS_LEAF_PORTS("If", ports_in, ports_out)

public:
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeIf();
};

class VisualShaderNodeSwitch : public VisualShaderNode {
	QVCLASS(VisualShaderNodeSwitch, VisualShaderNode);
	VS_LEAF_PORTS("VectorSwitch", ports_in, ports_out)

public:
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeSwitch();
};

class VisualShaderNodeScalarSwitch : public VisualShaderNodeSwitch {
	QVCLASS(VisualShaderNodeScalarSwitch, VisualShaderNodeSwitch);
	VS_LEAF_PORTS("ScalarSwitch", ports_in, ports_out)

public:
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	VisualShaderNodeScalarSwitch();
};

// Unconnected normal and view read the built-ins NORMAL and VIEW; an
// unconnected invert is read from its stored default when the code is made.
class VisualShaderNodeFresnel : public VisualShaderNode {
	QVCLASS(VisualShaderNodeFresnel, VisualShaderNode);
	VS_LEAF_PORTS("Fresnel", ports_in, ports_out)

public:
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	String get_input_port_default_hint(int p_port) const override { return p_port == 0 || p_port == 1 ? "default" : ""; }
	bool is_generate_input_var(int p_port) const override { return p_port != 2; }
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeFresnel();
};

#endif // QV_VISUAL_SHADER_LOGIC_H
