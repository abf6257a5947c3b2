/*
 * Turns a stored function number into shader text for nodes with one input and one output of the
 * same type. Static tables tie each number, by row position, to a template; generate_code looks up
 * func and either fills a single statement through function_or_empty or wraps several lines
 * through block_of. The two routes need different output declarations: a statement can declare its
 * own output, while a block needs it declared beforehand. The graph generator reads that choice
 * from inline_output_declarations before it calls generate_code, so the flag has to agree with
 * func by then.
 */
#include "scene/visual_shader/visual_shader_funcs.h"

#include "core/math/transform.h"
#include "core/object/class_db.h"

namespace {

typedef VisualShaderNode VSN;

// Each node class passes one port table for both its inputs and its outputs, so a single row here
// describes both ends and the result has the input's type.
const VSPort scalar_port[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort vector_port[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort transform_port[] = { { VSN::PORT_TYPE_TRANSFORM, "" } };

// The row position is the value of VisualShaderNodeScalarFunc::Function, so rows and enumerators
// must keep the same order: Sin is 0 and Sign is 13. Stored files hold the number, so a new
// function belongs at the end of both lists; one put in the middle would change what every later
// number means.
const VSOptionValue scalar_funcs[] = {
	{ "FUNC_SIN", "Sin", "sin($)" },
	{ "FUNC_COS", "Cos", "cos($)" },
	{ "FUNC_TAN", "Tan", "tan($)" },
	{ "FUNC_ASIN", "ASin", "asin($)" },
	{ "FUNC_ACOS", "ACos", "acos($)" },
	{ "FUNC_ATAN", "ATan", "atan($)" },
	{ "FUNC_SINH", "SinH", "sinh($)" },
	{ "FUNC_COSH", "CosH", "cosh($)" },
	{ "FUNC_TANH", "TanH", "tanh($)" },
	{ "FUNC_LOG", "Log", "log($)" },
	{ "FUNC_EXP", "Exp", "exp($)" },
	{ "FUNC_SQRT", "Sqrt", "sqrt($)" },
	{ "FUNC_ABS", "Abs", "abs($)" },
	{ "FUNC_SIGN", "Sign", "sign($)" },
	{ "FUNC_FLOOR", "Floor", "floor($)" },
	{ "FUNC_ROUND", "Round", "round($)" },
	{ "FUNC_CEIL", "Ceil", "ceil($)" },
	{ "FUNC_FRAC", "Frac", "fract($)" },
	{ "FUNC_SATURATE", "Saturate", "min(max($, 0.0), 1.0)" },
	{ "FUNC_NEGATE", "Negate", "-($)" },
	{ "FUNC_ACOSH", "ACosH", "acosh($)" },
	{ "FUNC_ASINH", "ASinH", "asinh($)" },
	{ "FUNC_ATANH", "ATanH", "atanh($)" },
	{ "FUNC_DEGREES", "Degrees", "degrees($)" },
	{ "FUNC_EXP2", "Exp2", "exp2($)" },
	{ "FUNC_INVERSE_SQRT", "InverseSqrt", "inversesqrt($)" },
	{ "FUNC_LOG2", "Log2", "log2($)" },
	{ "FUNC_RADIANS", "Radians", "radians($)" },
	{ "FUNC_RECIPROCAL", "Reciprocal", "1.0 / ($)" },
	{ "FUNC_ROUNDEVEN", "RoundEven", "roundEven($)" },
	{ "FUNC_TRUNC", "Trunc", "trunc($)" },
	{ "FUNC_ONEMINUS", "OneMinus", "1.0 - $" },
};

// Follows the vector node's own enum, in which Abs is 6 and not 12 as in the scalar table, so
// numbers do not carry over between the two nodes. The nullptr rows hold positions 4 and 5 for the
// conversions, which generate_code handles before it looks at the table.
const VSOptionValue vector_funcs[] = {
	{ "FUNC_NORMALIZE", "Normalize", "normalize($)" },
	{ "FUNC_SATURATE", "Saturate", "max(min($, vec3(1.0)), vec3(0.0))" },
	{ "FUNC_NEGATE", "Negate", "-($)" },
	{ "FUNC_RECIPROCAL", "Reciprocal", "1.0 / ($)" },
	{ "FUNC_RGB2HSV", "RGB2HSV", nullptr },
	{ "FUNC_HSV2RGB", "HSV2RGB", nullptr },
	{ "FUNC_ABS", "Abs", "abs($)" },
	{ "FUNC_ACOS", "ACos", "acos($)" },
	{ "FUNC_ACOSH", "ACosH", "acosh($)" },
	{ "FUNC_ASIN", "ASin", "asin($)" },
	{ "FUNC_ASINH", "ASinH", "asinh($)" },
	{ "FUNC_ATAN", "ATan", "atan($)" },
	{ "FUNC_ATANH", "ATanH", "atanh($)" },
	{ "FUNC_CEIL", "Ceil", "ceil($)" },
	{ "FUNC_COS", "Cos", "cos($)" },
	{ "FUNC_COSH", "CosH", "cosh($)" },
	{ "FUNC_DEGREES", "Degrees", "degrees($)" },
	{ "FUNC_EXP", "Exp", "exp($)" },
	{ "FUNC_EXP2", "Exp2", "exp2($)" },
	{ "FUNC_FLOOR", "Floor", "floor($)" },
	{ "FUNC_FRAC", "Frac", "fract($)" },
	{ "FUNC_INVERSE_SQRT", "InverseSqrt", "inversesqrt($)" },
	{ "FUNC_LOG", "Log", "log($)" },
	{ "FUNC_LOG2", "Log2", "log2($)" },
	{ "FUNC_RADIANS", "Radians", "radians($)" },
	{ "FUNC_ROUND", "Round", "round($)" },
	{ "FUNC_ROUNDEVEN", "RoundEven", "roundEven($)" },
	{ "FUNC_SIGN", "Sign", "sign($)" },
	{ "FUNC_SIN", "Sin", "sin($)" },
	{ "FUNC_SINH", "SinH", "sinh($)" },
	{ "FUNC_SQRT", "Sqrt", "sqrt($)" },
	{ "FUNC_TAN", "Tan", "tan($)" },
	{ "FUNC_TANH", "TanH", "tanh($)" },
	{ "FUNC_TRUNC", "Trunc", "trunc($)" },
	{ "FUNC_ONEMINUS", "OneMinus", "vec3(1.0, 1.0, 1.0) - $" },
};

// Lines of a block between the head "\t{\n\t\tvec3 c = {in0};\n" and "\t}\n".
const char *const rgb_to_hsv_lines =
		"\t\tvec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);\n"
		"\t\tvec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));\n"
		"\t\tvec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));\n"
		"\t\tfloat d = q.x - min(q.w, q.y);\n"
		"\t\tfloat e = 1.0e-10;\n"
		"\t\t{out0} = vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);\n";
// Hue runs from 0 to 1, and fract makes it wrap, so 1.25 gives the same colour as 0.25. For c =
// (0.0833, 1, 1), p is about (2.5, 1.5, 0.5); taking off 1 and clamping gives (1, 0.5, 0), an
// orange. Saturation c.y then mixes from white towards that hue and c.z scales the result, so zero
// saturation leaves a grey of value c.z.
const char *const hsv_to_rgb_lines =
		"\t\tvec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);\n"
		"\t\tvec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);\n"
		"\t\t{out0} = c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);\n";
// Grey is the largest channel, not a weighted luminance.
const char *const grayscale_lines =
		"\t\tfloat max1 = max(c.r, c.g);\n"
		"\t\tfloat max2 = max(max1, c.b);\n"
		"\t\tfloat max3 = max(max1, max2);\n"
		"\t\t{out0} = vec3(max3, max3, max3);\n";
// The sums are not clamped: white gives (1.351, 1.203, 0.937), so later nodes can receive channels
// above 1.
const char *const sepia_lines =
		"\t\tfloat r = (c.r * .393) + (c.g *.769) + (c.b * .189);\n"
		"\t\tfloat g = (c.r * .349) + (c.g *.686) + (c.b * .168);\n"
		"\t\tfloat b = (c.r * .272) + (c.g *.534) + (c.b * .131);\n"
		"\t\t{out0} = vec3(r, g, b);\n";

// These rows hold whole lines with an {out0} marker that read the local c, not "$" expressions, so
// they must go through block_of and not function_or_empty.
const VSOptionValue color_funcs[] = {
	{ "FUNC_GRAYSCALE", "Grayscale", grayscale_lines },
	{ "FUNC_SEPIA", "Sepia", sepia_lines },
};

// Both work on the full mat4, so transposing also moves the translation from the last column to
// the bottom row.
const VSOptionValue transform_funcs[] = {
	{ "FUNC_INVERSE", "Inverse", "inverse($)" },
	{ "FUNC_TRANSPOSE", "Transpose", "transpose($)" },
};

// Shared by the scalar and the vector derivative node, as these GLSL functions accept float and
// vec3 alike. Sum adds absolute values: changes of 0.25 in x and -0.5 in y give 0.75, not -0.25.
const VSOptionValue derivative_funcs[] = {
	{ "FUNC_SUM", "Sum", "fwidth($)" },
	{ "FUNC_X", "X", "dFdx($)" },
	{ "FUNC_Y", "Y", "dFdy($)" },
};

// Wraps p_lines in braces so that their helper names (c, K, p and so on) stay local; two such
// nodes in one shader function would otherwise declare the same names twice.
String block_of(const char *p_lines, const String *p_in, const String *p_out) {
	// The input may be a longer expression, such as vec3(n_out2p0) from a scalar source. Copying
	// it to c evaluates it once and lets the lines use swizzles such as c.bg.
	return "\t{\n\t\tvec3 c = " + p_in[0] + ";\n" + vs_fill(p_lines, p_in, p_out) + "\t}\n";
}

// The one statement of a template function; empty for a value outside the
// table (stored files carry any number).
String function_or_empty(const VSOptionTable &p_table, int p_func, const String *p_in, const String *p_out) {
	// A null comes back for a row without a template too, so a function written as a block needs
	// its own branch before this call.
	const char *code = p_table.code_of(p_func);
	return code ? vs_function_line(code, p_in[0], p_out[0]) : String();
}

} // namespace

const VSPortTable VisualShaderNodeScalarFunc::ports = { scalar_port, 1, VSN::PORT_TYPE_SCALAR };
// VS_COUNT_OF takes the row count from the array, so a row added to the table is counted without a
// second edit.
const VSOptionTable VisualShaderNodeScalarFunc::functions = { scalar_funcs, VS_COUNT_OF(scalar_funcs) };
const VSPortTable VisualShaderNodeVectorFunc::ports = { vector_port, 1, VSN::PORT_TYPE_VECTOR };
const VSOptionTable VisualShaderNodeVectorFunc::functions = { vector_funcs, VS_COUNT_OF(vector_funcs) };
const VSPortTable VisualShaderNodeColorFunc::ports = { vector_port, 1, VSN::PORT_TYPE_VECTOR };
const VSOptionTable VisualShaderNodeColorFunc::functions = { color_funcs, VS_COUNT_OF(color_funcs) };
const VSPortTable VisualShaderNodeTransformFunc::ports = { transform_port, 1, VSN::PORT_TYPE_TRANSFORM };
const VSOptionTable VisualShaderNodeTransformFunc::functions = { transform_funcs, VS_COUNT_OF(transform_funcs) };
const VSPortTable VisualShaderNodeScalarDerivativeFunc::ports = { scalar_port, 1, VSN::PORT_TYPE_SCALAR };
const VSOptionTable VisualShaderNodeScalarDerivativeFunc::functions = { derivative_funcs, VS_COUNT_OF(derivative_funcs) };
const VSPortTable VisualShaderNodeVectorDerivativeFunc::ports = { vector_port, 1, VSN::PORT_TYPE_VECTOR };
// The same rows as the scalar derivative node: a function added to derivative_funcs appears in
// both nodes, and both Function enums must grow with it.
const VSOptionTable VisualShaderNodeVectorDerivativeFunc::functions = { derivative_funcs, VS_COUNT_OF(derivative_funcs) };

// The last argument is a statement, and (void)0 does nothing: every scalar function is a single
// statement, so the way the output is declared never depends on func. The vector node uses this
// place to update its flag.
VS_LEAF_OPTION(VisualShaderNodeScalarFunc, function, func, functions, (void)0)

String VisualShaderNodeScalarFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return function_or_empty(functions, func, p_input_vars, p_output_vars);
}

VisualShaderNodeScalarFunc::VisualShaderNodeScalarFunc() {
	// Replaces the initial 0, which would select Sin.
	func = FUNC_SIGN;
	// The type of the default decides the declaration the generator writes for an unconnected
	// input: a real gives a float line, so it has to match the port's type.
	set_input_port_default_value(0, 0.0);
}

// The two colour-space conversions assign inside a block.
VS_LEAF_OPTION(VisualShaderNodeVectorFunc, function, func, functions, inline_output_declarations = func != FUNC_RGB2HSV && func != FUNC_HSV2RGB)

String VisualShaderNodeVectorFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// The conversions are tested first because their table rows are null; without these branches
	// they would produce no code.
	if (func == FUNC_RGB2HSV) {
		return block_of(rgb_to_hsv_lines, p_input_vars, p_output_vars);
	}
	if (func == FUNC_HSV2RGB) {
		return block_of(hsv_to_rgb_lines, p_input_vars, p_output_vars);
	}
	return function_or_empty(functions, func, p_input_vars, p_output_vars);
}

VisualShaderNodeVectorFunc::VisualShaderNodeVectorFunc() {
	// func stays 0, which is Normalize, a single statement. Choosing a conversion later goes
	// through the option line above, which turns inline declarations off.
	set_input_port_default_value(0, Vector3());
}

VS_LEAF_OPTION(VisualShaderNodeColorFunc, function, func, functions, (void)0)

String VisualShaderNodeColorFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// Null for a number outside the table, in which case the node writes no statement.
	const char *lines = functions.code_of(func);
	return lines ? block_of(lines, p_input_vars, p_output_vars) : String();
}

VisualShaderNodeColorFunc::VisualShaderNodeColorFunc() {
	set_input_port_default_value(0, Vector3());
	// Both colour functions are blocks, so this is set once and not per function. With inline
	// declarations p_out[0] would read "vec3 n_out5p0", and the variable would end at the block's
	// closing brace, out of reach of the nodes that use it.
	inline_output_declarations = false;
}

VS_LEAF_OPTION(VisualShaderNodeTransformFunc, function, func, functions, (void)0)

String VisualShaderNodeTransformFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return function_or_empty(functions, func, p_input_vars, p_output_vars);
}

VisualShaderNodeTransformFunc::VisualShaderNodeTransformFunc() {
	// A Transform makes the generator declare the unconnected input as a mat4, which inverse and
	// transpose require.
	set_input_port_default_value(0, Transform());
}

VS_LEAF_OPTION(VisualShaderNodeScalarDerivativeFunc, function, func, functions, (void)0)

String VisualShaderNodeScalarDerivativeFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// GLSL offers these derivatives in fragment code, where neighbouring pixels can be compared.
	return function_or_empty(functions, func, p_input_vars, p_output_vars);
}

VisualShaderNodeScalarDerivativeFunc::VisualShaderNodeScalarDerivativeFunc() {
	set_input_port_default_value(0, 0.0);
}

VS_LEAF_OPTION(VisualShaderNodeVectorDerivativeFunc, function, func, functions, (void)0)

String VisualShaderNodeVectorDerivativeFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return function_or_empty(functions, func, p_input_vars, p_output_vars);
}

VisualShaderNodeVectorDerivativeFunc::VisualShaderNodeVectorDerivativeFunc() {
	set_input_port_default_value(0, Vector3());
}
