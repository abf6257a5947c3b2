/*
 * Turns the value nodes into shader text. A constant prints its stored value straight into the
 * assignment of its output, so changing it changes the shader code. A uniform fills two templates
 * with its name: generate_global gives the declaration and generate_code the lines that copy the
 * uniform into the outputs. Both halves use the same get_uniform_name, which keeps declaration and
 * read in step. The macros supply the parts that differ only in type, port rows or template text.
 */
#include "scene/visual_shader/visual_shader_values.h"

#include "core/object/class_db.h"

namespace {

typedef VisualShaderNode VSN;

const VSPort value_scalar_port[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort value_boolean_port[] = { { VSN::PORT_TYPE_BOOLEAN, "" } };
const VSPort value_vector_port[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort value_transform_port[] = { { VSN::PORT_TYPE_TRANSFORM, "" } };
const VSPort color_constant_ports[] = { { VSN::PORT_TYPE_VECTOR, "" }, { VSN::PORT_TYPE_SCALAR, "alpha" } };
const VSPort color_uniform_ports[] = { { VSN::PORT_TYPE_VECTOR, "color" }, { VSN::PORT_TYPE_SCALAR, "alpha" } };

// Every number taken from a constant passes through here, so all of them have the same form. Fixed
// notation drops what lies beyond six decimals: 0.00000001 reaches the shader as zero.
String fixed6(double p_value) {
	return vs_fixed(p_value, 6);
}

String vec3_literal(double p_x, double p_y, double p_z) {
	return "vec3(" + fixed6(p_x) + ", " + fixed6(p_y) + ", " + fixed6(p_z) + ")";
}

Vector<StringName> constant_property() {
	Vector<StringName> props;
	props.push_back("constant");
	return props;
}

} // namespace

// Defines what the constant classes share; generate_code is written out for each class below,
// since each type prints differently. ports_in gets a row pointer but a count of 0, so the node
// has no inputs and m_in is never offered as a port. The property goes through set_constant, so an
// edit made by property also emits the change. Its name must match the one in constant_property.
#define VS_CONSTANT_COMMON(m_class, m_variant, m_in, m_out, m_out_count, m_none)                                                      \
	const VSPortTable m_class::ports_in = { m_in, 0, m_none };                                                                    \
	const VSPortTable m_class::ports_out = { m_out, m_out_count, m_none };                                                        \
	Vector<StringName> m_class::get_editable_properties() const { return constant_property(); }                                    \
	void m_class::_bind_methods() {                                                                                               \
		ClassDB::bind_method("set_constant", &m_class::set_constant);                                                             \
		ClassDB::bind_method("get_constant", &m_class::get_constant);                                                             \
		ADD_PROPERTY(PropertyInfo(Variant::m_variant, "constant"), "set_constant", "get_constant");                              \
	}

// m_variant has to agree with the C++ type given to VS_CONSTANT_NODE in the header, for example
// REAL with float. The output count must not exceed the rows in m_out: only color_constant_ports
// has two.
VS_CONSTANT_COMMON(VisualShaderNodeScalarConstant, REAL, value_scalar_port, value_scalar_port, 1, VSN::PORT_TYPE_SCALAR)
VS_CONSTANT_COMMON(VisualShaderNodeBooleanConstant, BOOL, value_boolean_port, value_boolean_port, 1, VSN::PORT_TYPE_BOOLEAN)
VS_CONSTANT_COMMON(VisualShaderNodeColorConstant, COLOR, value_vector_port, color_constant_ports, 2, VSN::PORT_TYPE_VECTOR)
VS_CONSTANT_COMMON(VisualShaderNodeVec3Constant, VECTOR3, value_vector_port, value_vector_port, 1, VSN::PORT_TYPE_VECTOR)
VS_CONSTANT_COMMON(VisualShaderNodeTransformConstant, TRANSFORM, value_vector_port, value_transform_port, 1, VSN::PORT_TYPE_VECTOR)

String VisualShaderNodeScalarConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + fixed6(constant) + ";\n";
}

String VisualShaderNodeBooleanConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + (constant ? "true" : "false") + ";\n";
}

String VisualShaderNodeColorConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// Alpha goes to its own scalar port because the first port is a vec3. The default Color(1, 1,
	// 1, 1) gives vec3(1.000000, 1.000000, 1.000000) and then 1.000000.
	return "\t" + p_output_vars[0] + " = " + vec3_literal(constant.r, constant.g, constant.b) + ";\n" +
			"\t" + p_output_vars[1] + " = " + fixed6(constant.a) + ";\n";
}

String VisualShaderNodeVec3Constant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + vec3_literal(constant.x, constant.y, constant.z) + ";\n";
}

// Column by column, as the mat4 constructor takes them: the basis axes (read
// down its rows), then the origin.
String VisualShaderNodeTransformConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	String code = "\t" + p_output_vars[0] + " = mat4(";
	// elements is indexed row first, so the column stays fixed while the row runs from 0 to 2.
	// Swapping the indices would transpose the basis and turn a rotation into its inverse. Each
	// axis ends in 0.0, which keeps translation from acting on directions, and in a comma that the
	// origin column relies on.
	for (int column = 0; column < 3; column++) {
		code += "vec4(" + fixed6(constant.basis.elements[0][column]) + ", " + fixed6(constant.basis.elements[1][column]) + ", " + fixed6(constant.basis.elements[2][column]) + ", 0.0), ";
	}
	// The final 1.0 makes this the translation column. With origin (1, 2, 3) it reads
	// vec4(1.000000, 2.000000, 3.000000, 1.0), and the second bracket closes mat4.
	return code + "vec4(" + fixed6(constant.origin.x) + ", " + fixed6(constant.origin.y) + ", " + fixed6(constant.origin.z) + ", 1.0));\n";
}

// Defines a uniform class from its port row and two templates. In generate_code the ports are
// filled first and {name} last, so the uniform's name is inserted as it is and never scanned for
// port placeholders. ports_in reuses the output row with a count of 0, which leaves the node
// without inputs.
#define VS_VALUE_UNIFORM_COMMON(m_class, m_out, m_out_count, m_none, m_declaration, m_code)                                                                                             \
	const VSPortTable m_class::ports_in = { m_out, 0, m_none };                                                                                                                         \
	const VSPortTable m_class::ports_out = { m_out, m_out_count, m_none };                                                                                                              \
	const char *const m_class::declaration = m_declaration;                                                                                                                             \
	const char *const m_class::code = m_code;                                                                                                                                           \
	String m_class::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const { return String(declaration).replace("{name}", get_uniform_name()); }            \
	String m_class::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {        \
		return vs_fill(code, p_input_vars, p_output_vars).replace("{name}", get_uniform_name());                                                                                      \
	}

VS_VALUE_UNIFORM_COMMON(VisualShaderNodeScalarUniform, value_scalar_port, 1, VSN::PORT_TYPE_SCALAR, "uniform float {name};\n", "\t{out0} = {name};\n")
VS_VALUE_UNIFORM_COMMON(VisualShaderNodeBooleanUniform, value_boolean_port, 1, VSN::PORT_TYPE_BOOLEAN, "uniform bool {name};\n", "\t{out0} = {name};\n")
VS_VALUE_UNIFORM_COMMON(VisualShaderNodeColorUniform, color_uniform_ports, 2, VSN::PORT_TYPE_VECTOR, "uniform vec4 {name} : hint_color;\n", "\t{out0} = {name}.rgb;\n\t{out1} = {name}.a;\n")
VS_VALUE_UNIFORM_COMMON(VisualShaderNodeVec3Uniform, value_vector_port, 1, VSN::PORT_TYPE_VECTOR, "uniform vec3 {name};\n", "\t{out0} = {name};\n")
VS_VALUE_UNIFORM_COMMON(VisualShaderNodeTransformUniform, value_transform_port, 1, VSN::PORT_TYPE_VECTOR, "uniform mat4 {name};\n", "\t{out0} = {name};\n")
