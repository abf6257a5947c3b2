/*
 * Declares five graph nodes with two inputs and one output, all built alike. Static port and
 * operator tables, one set per class, describe the node, and a plain int holds the chosen
 * operator. The setter changes that int, and generate_code later uses it to pick the text to emit.
 * Enum, table rows and stored number must agree, because the number is the row's position.
 */
#ifndef QV_VISUAL_SHADER_OPS_H
#define QV_VISUAL_SHADER_OPS_H

// The two-operand nodes: scalar, vector and colour operators and the
// transform products. Each has one option, `operator`; its value selects a
// line of code from the class's table.

#include "scene/visual_shader/visual_shader_leaf.h"

class VisualShaderNodeScalarOp : public VisualShaderNode {
	QVCLASS(VisualShaderNodeScalarOp, VisualShaderNode);
	VS_LEAF_PORTS("ScalarOp", ports_in, ports_out)

public:
	// Each enumerator is the index of its row in operators, counted from 0, so a new one belongs
	// at the same place in both lists.
	enum Operator {
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_POW,
		OP_MAX,
		OP_MIN,
		OP_ATAN2,
		OP_STEP,
	};
	// Static, so all nodes of the class share one set of tables and an instance adds only its
	// operator value.
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable operators;

private:
	// Kept as int, not Operator, so it can hold a number that no enumerator has; generate_code has
	// to cope with that.
	int op = OP_ADD;

protected:
	static void _bind_methods();

public:
	void set_operator(int p_op);
	int get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeScalarOp();
};

class VisualShaderNodeVectorOp : public VisualShaderNode {
	QVCLASS(VisualShaderNodeVectorOp, VisualShaderNode);
	VS_LEAF_PORTS("VectorOp", ports_in, ports_out)

public:
	// Numbered apart from the scalar operators: the two agree up to OP_MIN (7), after which
	// OP_CROSS moves the rest.
	enum Operator {
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_POW,
		OP_MAX,
		OP_MIN,
		OP_CROSS,
		OP_ATAN2,
		OP_REFLECT,
		OP_STEP,
	};
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable operators;

private:
	int op = OP_ADD;

protected:
	static void _bind_methods();

public:
	void set_operator(int p_op);
	int get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeVectorOp();
};

// Overlay, soft light and hard light assign the output per component inside
// blocks, so they have the graph declare the output first.
class VisualShaderNodeColorOp : public VisualShaderNode {
	QVCLASS(VisualShaderNodeColorOp, VisualShaderNode);
	VS_LEAF_PORTS("ColorOp", ports_in, ports_out)

public:
	// OP_OVERLAY, OP_SOFT_LIGHT and OP_HARD_LIGHT have rows without a template; an operator added
	// in that style also needs an entry among the component blends.
	enum Operator {
		OP_SCREEN,
		OP_DIFFERENCE,
		OP_DARKEN,
		OP_LIGHTEN,
		OP_OVERLAY,
		OP_DODGE,
		OP_BURN,
		OP_SOFT_LIGHT,
		OP_HARD_LIGHT,
	};
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable operators;

private:
	// The initial value must be one with a template, or the inherited inline_output_declarations
	// would have to be cleared in the constructor.
	int op = OP_SCREEN;

protected:
	static void _bind_methods();

public:
	void set_operator(int p_op);
	int get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeColorOp();
};

// Operator values outside the table emit the table's last line.
class VisualShaderNodeTransformMult : public VisualShaderNode {
	QVCLASS(VisualShaderNodeTransformMult, VisualShaderNode);
	VS_LEAF_PORTS("TransformMult", ports_in, ports_out)

public:
	// The _COMP values multiply element by element; the others are true matrix products.
	enum Operator {
		OP_AxB,
		OP_BxA,
		OP_AxB_COMP,
		OP_BxA_COMP,
	};
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable operators;

private:
	int op = OP_AxB;

protected:
	static void _bind_methods();

public:
	void set_operator(int p_op);
	int get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeTransformMult();
};

// Follows the same fallback as the transform product for values outside the table. Its inputs are
// of mixed type, transform first and vector second, and the operator changes only the order in the
// emitted product, not the ports.
class VisualShaderNodeTransformVecMult : public VisualShaderNode {
	QVCLASS(VisualShaderNodeTransformVecMult, VisualShaderNode);
	VS_LEAF_PORTS("TransformVectorMult", ports_in, ports_out)

public:
	// The 3x3 pair sets the vector's fourth component to 0.0, which suits directions; the first
	// pair sets it to 1.0, which suits positions.
	enum Operator {
		OP_AxB,
		OP_BxA,
		OP_3x3_AxB,
		OP_3x3_BxA,
	};
	static const VSPortTable ports_in;
	static const VSPortTable ports_out;
	static const VSOptionTable operators;

private:
	int op = OP_AxB;

protected:
	static void _bind_methods();

public:
	void set_operator(int p_op);
	int get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
	VisualShaderNodeTransformVecMult();
};

#endif // QV_VISUAL_SHADER_OPS_H
