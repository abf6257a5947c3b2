/*
 * Declares nodes that apply one selectable function to one input and return a value of the same
 * type. A shared macro gives each class the same members, and the class adds its captions and its
 * own Function enum. The chosen number is kept in func; generate_code uses it to find the text in
 * the class's static functions table, which the node's instances share. Enum and table are tied by
 * position alone, so they have to be changed together.
 */
#ifndef QV_VISUAL_SHADER_FUNCS_H
#define QV_VISUAL_SHADER_FUNCS_H

// One-input function nodes: scalar, vector, colour and transform functions
// and the screen-space derivatives. The option `function` picks a template
// in which "$" stands for the input; the colour functions and the vector
// node's colour-space conversions are blocks written by hand, which assign
// an output the graph declares first.

#include "scene/visual_shader/visual_shader_leaf.h"

// Expects a class that derives from VisualShaderNode and leaves the access level public, so the
// Function enum after it is visible to callers. The setter and func use int, not the enum, so func
// can hold a number no enumerator has; generate_code must cope with that. A constructor that does
// not set func gets 0, the first function in the table.
#define VS_FUNCTION_NODE_BODY(m_class)                                                                                                                                                 \
public:                                                                                                                                                                                \
	static const VSPortTable ports;                                                                                                                                                    \
	static const VSOptionTable functions;                                                                                                                                              \
                                                                                                                                                                                       \
private:                                                                                                                                                                               \
	int func = 0;                                                                                                                                                                      \
                                                                                                                                                                                       \
protected:                                                                                                                                                                             \
	static void _bind_methods();                                                                                                                                                       \
                                                                                                                                                                                       \
public:                                                                                                                                                                                \
	void set_function(int p_func);                                                                                                                                                     \
	int get_function() const { return func; }                                                                                                                                          \
	Vector<StringName> get_editable_properties() const override;                                                                                                                       \
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override; \
	m_class();

// The one node here whose constructor picks a function other than the first: it starts with
// FUNC_SIGN.
class VisualShaderNodeScalarFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeScalarFunc, VisualShaderNode);
	// The same table is passed for inputs and outputs, which is why input and output types cannot
	// differ in this class.
	VS_LEAF_PORTS("ScalarFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeScalarFunc)
	enum Function {
		// Values are implicit and count from 0, so each one is a row index into scalar_funcs.
		// Append new ones at the end: inserting before FUNC_SIGN would turn 13 from Sign into
		// another function in graphs already stored.
		FUNC_SIN,
		FUNC_COS,
		FUNC_TAN,
		FUNC_ASIN,
		FUNC_ACOS,
		FUNC_ATAN,
		FUNC_SINH,
		FUNC_COSH,
		FUNC_TANH,
		FUNC_LOG,
		FUNC_EXP,
		FUNC_SQRT,
		FUNC_ABS,
		FUNC_SIGN,
		FUNC_FLOOR,
		FUNC_ROUND,
		FUNC_CEIL,
		FUNC_FRAC,
		FUNC_SATURATE,
		FUNC_NEGATE,
		FUNC_ACOSH,
		FUNC_ASINH,
		FUNC_ATANH,
		FUNC_DEGREES,
		FUNC_EXP2,
		FUNC_INVERSE_SQRT,
		FUNC_LOG2,
		FUNC_RADIANS,
		FUNC_RECIPROCAL,
		FUNC_ROUNDEVEN,
		FUNC_TRUNC,
		FUNC_ONEMINUS,
	};
};

// Mixes two kinds of function: most are single statements, while the two colour-space conversions
// are blocks, so here the way the output is declared changes with the option.
class VisualShaderNodeVectorFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeVectorFunc, VisualShaderNode);
	VS_LEAF_PORTS("VectorFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeVectorFunc)
	enum Function {
		FUNC_NORMALIZE,
		FUNC_SATURATE,
		FUNC_NEGATE,
		FUNC_RECIPROCAL,
		// This and FUNC_HSV2RGB are compared by name in generate_code and in the option line that
		// sets inline_output_declarations. Another block function would have to be added in both
		// places.
		FUNC_RGB2HSV,
		FUNC_HSV2RGB,
		FUNC_ABS,
		FUNC_ACOS,
		FUNC_ACOSH,
		FUNC_ASIN,
		FUNC_ASINH,
		FUNC_ATAN,
		FUNC_ATANH,
		FUNC_CEIL,
		FUNC_COS,
		FUNC_COSH,
		FUNC_DEGREES,
		FUNC_EXP,
		FUNC_EXP2,
		FUNC_FLOOR,
		FUNC_FRAC,
		FUNC_INVERSE_SQRT,
		FUNC_LOG,
		FUNC_LOG2,
		FUNC_RADIANS,
		FUNC_ROUND,
		FUNC_ROUNDEVEN,
		FUNC_SIGN,
		FUNC_SIN,
		FUNC_SINH,
		FUNC_SQRT,
		FUNC_TAN,
		FUNC_TANH,
		FUNC_TRUNC,
		FUNC_ONEMINUS,
	};
};

// Every function here is a block, so the constructor turns inline output declarations off for
// good.
class VisualShaderNodeColorFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeColorFunc, VisualShaderNode);
	VS_LEAF_PORTS("ColorFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeColorFunc)
	enum Function {
		FUNC_GRAYSCALE,
		FUNC_SEPIA,
	};
};

// Takes and returns a whole transform, a mat4 in the shader text.
class VisualShaderNodeTransformFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeTransformFunc, VisualShaderNode);
	VS_LEAF_PORTS("TransformFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeTransformFunc)
	enum Function {
		FUNC_INVERSE,
		FUNC_TRANSPOSE,
	};
};

// Shares its template table with the vector derivative node, so the two enums must list the same
// functions in the same order.
class VisualShaderNodeScalarDerivativeFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeScalarDerivativeFunc, VisualShaderNode);
	VS_LEAF_PORTS("ScalarDerivativeFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeScalarDerivativeFunc)
	enum Function {
		// The sum of the absolute changes along x and y, so it is never negative, unlike FUNC_X
		// and FUNC_Y.
		FUNC_SUM,
		FUNC_X,
		FUNC_Y,
	};
};

// Applies the derivative to each component separately and returns a vector, not one overall rate
// of change.
class VisualShaderNodeVectorDerivativeFunc : public VisualShaderNode {
	QVCLASS(VisualShaderNodeVectorDerivativeFunc, VisualShaderNode);
	VS_LEAF_PORTS("VectorDerivativeFunc", ports, ports)
	VS_FUNCTION_NODE_BODY(VisualShaderNodeVectorDerivativeFunc)
	enum Function {
		FUNC_SUM,
		FUNC_X,
		FUNC_Y,
	};
};

#endif // QV_VISUAL_SHADER_FUNCS_H
