/*
 * Turns two input expressions into one shading-language assignment, chosen by the node's operator
 * value. Port tables describe the inputs and outputs, and operator tables pair each value with a
 * name, a label and a template whose {in0}, {in1} and {out0} stand for the variables passed to
 * generate_code. Most operators just fill their template; three colour operators have none and are
 * written out component by component instead. Those three also need the output declared
 * beforehand, so the colour node's operator option switches inline_output_declarations to match.
 */
#include "scene/visual_shader/visual_shader_ops.h"

#include "core/math/transform.h"
#include "core/object/class_db.h"

namespace {

typedef VisualShaderNode VSN;

// Port tables are shared between classes whose ports have the same types and names; an edit to
// vector_ab changes both the vector and the colour node.
const VSPort scalar_ab[] = { { VSN::PORT_TYPE_SCALAR, "a" }, { VSN::PORT_TYPE_SCALAR, "b" } };
const VSPort scalar_op[] = { { VSN::PORT_TYPE_SCALAR, "op" } };
const VSPort vector_ab[] = { { VSN::PORT_TYPE_VECTOR, "a" }, { VSN::PORT_TYPE_VECTOR, "b" } };
const VSPort vector_op[] = { { VSN::PORT_TYPE_VECTOR, "op" } };
const VSPort transform_ab[] = { { VSN::PORT_TYPE_TRANSFORM, "a" }, { VSN::PORT_TYPE_TRANSFORM, "b" } };
const VSPort transform_mult[] = { { VSN::PORT_TYPE_TRANSFORM, "mult" } };
const VSPort transform_vec_ab[] = { { VSN::PORT_TYPE_TRANSFORM, "a" }, { VSN::PORT_TYPE_VECTOR, "b" } };
const VSPort vector_unnamed[] = { { VSN::PORT_TYPE_VECTOR, "" } };

// Rows are found by operator value, so their order must follow the class's Operator enum; a row
// inserted in the middle without its enumerator would shift the code of each later operator.
// Operand order matters in several rows: atan takes a as the y argument, and step takes a as the
// edge, giving 0.0 where b is below a and 1.0 elsewhere.
const VSOptionValue scalar_ops[] = {
	{ "OP_ADD", "Add", "\t{out0} = {in0} + {in1};\n" },
	{ "OP_SUB", "Sub", "\t{out0} = {in0} - {in1};\n" },
	{ "OP_MUL", "Multiply", "\t{out0} = {in0} * {in1};\n" },
	{ "OP_DIV", "Divide", "\t{out0} = {in0} / {in1};\n" },
	{ "OP_MOD", "Remainder", "\t{out0} = mod({in0}, {in1});\n" },
	{ "OP_POW", "Power", "\t{out0} = pow({in0}, {in1});\n" },
	{ "OP_MAX", "Max", "\t{out0} = max({in0}, {in1});\n" },
	{ "OP_MIN", "Min", "\t{out0} = min({in0}, {in1});\n" },
	{ "OP_ATAN2", "Atan2", "\t{out0} = atan({in0}, {in1});\n" },
	{ "OP_STEP", "Step", "\t{out0} = step({in0}, {in1});\n" },
};

// Same rule of order as the scalar table, but the values differ: OP_CROSS comes before OP_ATAN2
// here, so ATAN2 is 9 and not 8, and STEP is 11 and not 9. A number from one class does not carry
// over to the other.
const VSOptionValue vector_ops[] = {
	{ "OP_ADD", "Add", "\t{out0} = {in0} + {in1};\n" },
	{ "OP_SUB", "Sub", "\t{out0} = {in0} - {in1};\n" },
	{ "OP_MUL", "Multiply", "\t{out0} = {in0} * {in1};\n" },
	{ "OP_DIV", "Divide", "\t{out0} = {in0} / {in1};\n" },
	{ "OP_MOD", "Remainder", "\t{out0} = mod({in0}, {in1});\n" },
	{ "OP_POW", "Power", "\t{out0} = pow({in0}, {in1});\n" },
	{ "OP_MAX", "Max", "\t{out0} = max({in0}, {in1});\n" },
	{ "OP_MIN", "Min", "\t{out0} = min({in0}, {in1});\n" },
	{ "OP_CROSS", "Cross", "\t{out0} = cross({in0}, {in1});\n" },
	{ "OP_ATAN2", "Atan2", "\t{out0} = atan({in0}, {in1});\n" },
	{ "OP_REFLECT", "Reflect", "\t{out0} = reflect({in0}, {in1});\n" },
	{ "OP_STEP", "Step", "\t{out0} = step({in0}, {in1});\n" },
};

// The per-component operators carry their two assignments: below and above
// a base of 0.5.
const VSOptionValue color_ops[] = {
	{ "OP_SCREEN", "Screen", "\t{out0} = vec3(1.0) - (vec3(1.0) - {in0}) * (vec3(1.0) - {in1});\n" },
	{ "OP_DIFFERENCE", "Difference", "\t{out0} = abs({in0} - {in1});\n" },
	{ "OP_DARKEN", "Darken", "\t{out0} = min({in0}, {in1});\n" },
	{ "OP_LIGHTEN", "Lighten", "\t{out0} = max({in0}, {in1});\n" },
	{ "OP_OVERLAY", "Overlay", nullptr },
	{ "OP_DODGE", "Dodge", "\t{out0} = ({in0}) / (vec3(1.0) - {in1});\n" },
	{ "OP_BURN", "Burn", "\t{out0} = vec3(1.0) - (vec3(1.0) - {in0}) / ({in1});\n" },
	{ "OP_SOFT_LIGHT", "SoftLight", nullptr },
	{ "OP_HARD_LIGHT", "HardLight", nullptr },
};

// One colour operator that branches on the base. Both texts begin with " = " because they are
// appended straight after the output's component, such as "n_out5p0.x".
struct ComponentBlend {
	int op;
	const char *low;
	const char *high;
};

const ComponentBlend component_blends[] = {
	{ VisualShaderNodeColorOp::OP_OVERLAY, " = 2.0 * base * blend;\n", " = 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);\n" },
	{ VisualShaderNodeColorOp::OP_SOFT_LIGHT, " = (base * (blend + 0.5));\n", " = (1.0 - (1.0 - base) * (1.0 - (blend - 0.5)));\n" },
	{ VisualShaderNodeColorOp::OP_HARD_LIGHT, " = (base * (2.0 * blend));\n", " = (1.0 - (1.0 - base) * (1.0 - 2.0 * (blend - 0.5)));\n" },
};

// The matrix product depends on operand order, so A x B and B x A give different results.
// matrixCompMult multiplies matching elements, so its two rows give equal values.
const VSOptionValue transform_ops[] = {
	{ "OP_AxB", "A x B", "\t{out0} = {in0} * {in1};\n" },
	{ "OP_BxA", "B x A", "\t{out0} = {in1} * {in0};\n" },
	{ "OP_AxB_COMP", "A x B(per component)", "\t{out0} = matrixCompMult({in0}, {in1});\n" },
	{ "OP_BxA_COMP", "B x A(per component)", "\t{out0} = matrixCompMult({in1}, {in0});\n" },
};

// The fourth component decides whether translation counts in A x B: with an unrotated, unscaled
// transform moved by (5, 0, 0), b = (1, 2, 3) gives (6, 2, 3) with 1.0 and stays (1, 2, 3) with
// 0.0. In the B x A rows the vector stands on the left and is taken as a row, which equals
// multiplying by the transposed matrix. The .xyz brings the vec4 result back to the vector port's
// size.
const VSOptionValue transform_vec_ops[] = {
	{ "OP_AxB", "A x B", "\t{out0} = ({in0} * vec4({in1}, 1.0)).xyz;\n" },
	{ "OP_BxA", "B x A", "\t{out0} = (vec4({in1}, 1.0) * {in0}).xyz;\n" },
	{ "OP_3x3_AxB", "A x B (3x3)", "\t{out0} = ({in0} * vec4({in1}, 0.0)).xyz;\n" },
	{ "OP_3x3_BxA", "B x A (3x3)", "\t{out0} = (vec4({in1}, 0.0) * {in0}).xyz;\n" },
};

// A template of the table, or empty text for a value outside it.
String fill_or_empty(const VSOptionTable &p_table, int p_value, const String *p_in, const String *p_out) {
	// The pointer is tested before filling because a row may hold a null template.
	const char *code = p_table.code_of(p_value);
	return code ? vs_fill(code, p_in, p_out) : String();
}

} // namespace

// The port counts are written by hand and must match the arrays above, while the operator counts
// are taken from the arrays and follow them when rows are added.
const VSPortTable VisualShaderNodeScalarOp::ports_in = { scalar_ab, 2, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeScalarOp::ports_out = { scalar_op, 1, VSN::PORT_TYPE_SCALAR };
const VSOptionTable VisualShaderNodeScalarOp::operators = { scalar_ops, VS_COUNT_OF(scalar_ops) };
const VSPortTable VisualShaderNodeVectorOp::ports_in = { vector_ab, 2, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorOp::ports_out = { vector_op, 1, VSN::PORT_TYPE_VECTOR };
const VSOptionTable VisualShaderNodeVectorOp::operators = { vector_ops, VS_COUNT_OF(vector_ops) };
const VSPortTable VisualShaderNodeColorOp::ports_in = { vector_ab, 2, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeColorOp::ports_out = { vector_op, 1, VSN::PORT_TYPE_VECTOR };
const VSOptionTable VisualShaderNodeColorOp::operators = { color_ops, VS_COUNT_OF(color_ops) };
const VSPortTable VisualShaderNodeTransformMult::ports_in = { transform_ab, 2, VSN::PORT_TYPE_TRANSFORM };
const VSPortTable VisualShaderNodeTransformMult::ports_out = { transform_mult, 1, VSN::PORT_TYPE_TRANSFORM };
const VSOptionTable VisualShaderNodeTransformMult::operators = { transform_ops, VS_COUNT_OF(transform_ops) };
const VSPortTable VisualShaderNodeTransformVecMult::ports_in = { transform_vec_ab, 2, VSN::PORT_TYPE_TRANSFORM };
const VSPortTable VisualShaderNodeTransformVecMult::ports_out = { vector_unnamed, 1, VSN::PORT_TYPE_VECTOR };
const VSOptionTable VisualShaderNodeTransformVecMult::operators = { transform_vec_ops, VS_COUNT_OF(transform_vec_ops) };

// Scalar and vector operators.

VS_LEAF_OPTION(VisualShaderNodeScalarOp, operator, op, operators, (void)0)

String VisualShaderNodeScalarOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return fill_or_empty(operators, op, p_input_vars, p_output_vars);
}

// The defaults give both inputs a value of the port's own type, so an unconnected operand still
// has something to stand for it.
VisualShaderNodeScalarOp::VisualShaderNodeScalarOp() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
}

VS_LEAF_OPTION(VisualShaderNodeVectorOp, operator, op, operators, (void)0)

String VisualShaderNodeVectorOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return fill_or_empty(operators, op, p_input_vars, p_output_vars);
}

VisualShaderNodeVectorOp::VisualShaderNodeVectorOp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

// Colour operators.

VS_LEAF_OPTION(VisualShaderNodeColorOp, operator, op, operators,
		if (op >= 0 && op < operators.count) { inline_output_declarations = operators.values[op].code != nullptr; })

String VisualShaderNodeColorOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// The branching operators are looked for first, since their template is null and filling from
	// the table would give empty text. The code below adds ".x", ".y" and ".z" to the output, so
	// p_output_vars[0] must be a bare name; with a type in front of it the assignments would not
	// parse. The operator option keeps this true by clearing inline_output_declarations for rows
	// without a template.
	for (const ComponentBlend &blend : component_blends) {
		if (blend.op != op) {
			continue;
		}
		String code;
		static const char *const axes[] = { "x", "y", "z" };
		for (const char *c : axes) {
			const String axis = c;
			// Each component gets its own braces, so that base and blend can be declared three
			// times in one function without clashing.
			code += "\t{\n";
			code += "\t\tfloat base = " + p_input_vars[0] + "." + axis + ";\n";
			code += "\t\tfloat blend = " + p_input_vars[1] + "." + axis + ";\n";
			// A base of exactly 0.5 takes the high formula.
			code += "\t\tif (base < 0.5) {\n";
			code += "\t\t\t" + p_output_vars[0] + "." + axis + blend.low;
			code += "\t\t} else {\n";
			code += "\t\t\t" + p_output_vars[0] + "." + axis + blend.high;
			code += "\t\t}\n";
			code += "\t}\n";
		}
		return code;
	}
	// Reached by operators with a template of their own. Screen, for instance, turns 0.5 and 0.5
	// into 1.0 - 0.5 * 0.5 = 0.75 per component.
	return fill_or_empty(operators, op, p_input_vars, p_output_vars);
}

// Leaves inline_output_declarations at its inherited true, which fits the initial OP_SCREEN
// because that row has a template.
VisualShaderNodeColorOp::VisualShaderNodeColorOp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

// Transform products: a value outside the table takes its last line.

VS_LEAF_OPTION(VisualShaderNodeTransformMult, operator, op, operators, (void)0)

String VisualShaderNodeTransformMult::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// CLAMP serves as a range test: a value it leaves unchanged is in the table and is used as it
	// is. With four rows, 2 stays 2, while 7 and -1 both become 3; a negative value thus takes the
	// last row, not the first.
	return fill_or_empty(operators, CLAMP(op, 0, operators.count - 1) == op ? op : operators.count - 1, p_input_vars, p_output_vars);
}

VisualShaderNodeTransformMult::VisualShaderNodeTransformMult() {
	set_input_port_default_value(0, Transform());
	set_input_port_default_value(1, Transform());
}

VS_LEAF_OPTION(VisualShaderNodeTransformVecMult, operator, op, operators, (void)0)

String VisualShaderNodeTransformVecMult::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// Same fallback as in the transform product; here the last row is the 3x3 B x A.
	return fill_or_empty(operators, CLAMP(op, 0, operators.count - 1) == op ? op : operators.count - 1, p_input_vars, p_output_vars);
}

// The two defaults differ in type because port 0 takes a transform and port 1 a vector.
VisualShaderNodeTransformVecMult::VisualShaderNodeTransformVecMult() {
	set_input_port_default_value(0, Transform());
	set_input_port_default_value(1, Vector3());
}
