/*
 * Turns the settings and input texts of the testing and choosing nodes into shader statements that
 * assign to the first output. The constant tables supply port names, option labels and code
 * templates; the comparison works out its ports from its settings, while the other nodes look
 * theirs up in a VSPortTable. Option setters store the number unchecked and emit the change, so
 * validity is tested in generate_code, which returns empty text for an unusable option.
 * Constructors seed the port defaults, and nodes that assign inside a nested block clear
 * inline_output_declarations.
 */
#include "scene/visual_shader/visual_shader_logic.h"

#include "core/math/transform.h"
#include "core/object/class_db.h"

namespace {

typedef VisualShaderNode VSN;

// Rows follow the order of ComparisonType, as the index is bound as the constant's value. The code
// stays null because generate_code builds each form by hand.
const VSOptionValue compare_types[] = {
	{ "CTYPE_SCALAR", "Scalar", nullptr },
	{ "CTYPE_VECTOR", "Vector", nullptr },
	{ "CTYPE_BOOLEAN", "Boolean", nullptr },
	{ "CTYPE_TRANSFORM", "Transform", nullptr },
};
// code: the operator; the component-wise function is in compare_vector_funcs.
const VSOptionValue compare_funcs[] = {
	{ "FUNC_EQUAL", "a == b", "==" },
	{ "FUNC_NOT_EQUAL", "a != b", "!=" },
	{ "FUNC_GREATER_THAN", "a > b", ">" },
	{ "FUNC_GREATER_THAN_EQUAL", "a >= b", ">=" },
	{ "FUNC_LESS_THAN", "a < b", "<" },
	{ "FUNC_LESS_THAN_EQUAL", "a <= b", "<=" },
};
// Runs parallel to compare_funcs and is indexed by the same func, so both need the same order and
// length. "$" takes both operands, separated by a comma.
const char *const compare_vector_funcs[] = { "equal($)", "notEqual($)", "greaterThan($)", "greaterThanEqual($)", "lessThan($)", "lessThanEqual($)" };
// "$" takes the bvec3 of component results, which all or any reduces to the one boolean the output
// port carries.
const VSOptionValue compare_conditions[] = {
	{ "COND_ALL", "All", "all($)" },
	{ "COND_ANY", "Any", "any($)" },
};
const VSOptionTable compare_type_table = { compare_types, VS_COUNT_OF(compare_types) };
const VSOptionTable compare_func_table = { compare_funcs, VS_COUNT_OF(compare_funcs) };
const VSOptionTable compare_condition_table = { compare_conditions, VS_COUNT_OF(compare_conditions) };

const VSOptionValue is_funcs[] = {
	{ "FUNC_IS_INF", "Inf", "isinf($)" },
	{ "FUNC_IS_NAN", "NaN", "isnan($)" },
};

const VSPort is_in[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort is_out[] = { { VSN::PORT_TYPE_BOOLEAN, "" } };
const VSPort if_in[] = {
	{ VSN::PORT_TYPE_SCALAR, "a" },
	{ VSN::PORT_TYPE_SCALAR, "b" },
	{ VSN::PORT_TYPE_SCALAR, "tolerance" },
	{ VSN::PORT_TYPE_VECTOR, "a == b" },
	{ VSN::PORT_TYPE_VECTOR, "a > b" },
	{ VSN::PORT_TYPE_VECTOR, "a < b" },
};
// The nameless ports the selections answer for inputs they do not have.
const VSPort unnamed_vector = { VSN::PORT_TYPE_VECTOR, "" };
// Answers negative numbers on the if node and numbers outside the three ports on the scalar
// switch.
const VSPort unnamed_scalar = { VSN::PORT_TYPE_SCALAR, "" };
const VSPort vector_result[] = { { VSN::PORT_TYPE_VECTOR, "result" } };
const VSPort scalar_result[] = { { VSN::PORT_TYPE_SCALAR, "result" } };
const VSPort switch_in[] = { { VSN::PORT_TYPE_BOOLEAN, "value" }, { VSN::PORT_TYPE_VECTOR, "true" }, { VSN::PORT_TYPE_VECTOR, "false" } };
const VSPort scalar_switch_in[] = { { VSN::PORT_TYPE_BOOLEAN, "value" }, { VSN::PORT_TYPE_SCALAR, "true" }, { VSN::PORT_TYPE_SCALAR, "false" } };
const VSPort fresnel_in[] = {
	{ VSN::PORT_TYPE_VECTOR, "normal" },
	{ VSN::PORT_TYPE_VECTOR, "view" },
	{ VSN::PORT_TYPE_BOOLEAN, "invert" },
	{ VSN::PORT_TYPE_SCALAR, "power" },
};

// The default stored into the compared ports by a change of type.
Variant compare_default_of(int p_ctype) {
	// The Variant type of each result matters as much as its value: set_comparison_type compares
	// it with the type of the stored default.
	switch (p_ctype) {
		case VisualShaderNodeCompare::CTYPE_SCALAR:
			return 0.0;
		case VisualShaderNodeCompare::CTYPE_VECTOR:
			return Vector3();
		case VisualShaderNodeCompare::CTYPE_BOOLEAN:
			return false;
		default:
			return Transform();
	}
}

} // namespace

// Comparison.

int VisualShaderNodeCompare::get_input_port_count() const {
	// Must agree with generate_code, which reads p_input_vars[2] in just these two cases.
	return ctype == CTYPE_SCALAR && (func == FUNC_EQUAL || func == FUNC_NOT_EQUAL) ? 3 : 2;
}

VisualShaderNode::PortType VisualShaderNodeCompare::get_input_port_type(int p_port) const {
	// Tested before ctype, so the tolerance stays scalar for every comparison type, even while the
	// port count is 2.
	if (p_port == 2) {
		return PORT_TYPE_SCALAR;
	}
	// The comparison types share their numbers with the port types.
	return ctype >= CTYPE_SCALAR && ctype <= CTYPE_TRANSFORM ? PortType(ctype) : PORT_TYPE_VECTOR;
}

String VisualShaderNodeCompare::get_input_port_name(int p_port) const {
	static const char *const names[] = { "a", "b", "tolerance" };
	return p_port >= 0 && p_port < 3 ? names[p_port] : "";
}

Vector<StringName> VisualShaderNodeCompare::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("type");
	props.push_back("function");
	// The condition is read for vectors alone, so it is offered for editing only there.
	if (ctype == CTYPE_VECTOR) {
		props.push_back("condition");
	}
	return props;
}

String VisualShaderNodeCompare::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const char *op = compare_func_table.code_of(func);
	// Besides rejecting unknown settings, the null test on op keeps func in range for the
	// unchecked index into compare_vector_funcs below.
	if (!op || ctype < CTYPE_SCALAR || ctype > CTYPE_TRANSFORM) {
		return String();
	}
	const String out = p_output_vars[0];
	const String a = p_input_vars[0];
	const String b = p_input_vars[1];
	switch (ctype) {
		case CTYPE_SCALAR:
			// The equality tests end without a line feed, as the graph adds one.
			if (func == FUNC_EQUAL) {
				// With a = 1.0, b = 1.000001 and the default tolerance 0.00001 the difference is
				// smaller, so the result is true. The test is strict: a tolerance of 0 makes even
				// identical inputs compare as different.
				return "\t" + out + " = (abs(" + a + " - " + b + ") < " + p_input_vars[2] + ");";
			}
			if (func == FUNC_NOT_EQUAL) {
				return "\t" + out + " = !(abs(" + a + " - " + b + ") < " + p_input_vars[2] + ");";
			}
			// "$" is a placeholder for the operator: inputs x and y with FUNC_LESS_THAN give
			// "x<y".
			return "\t" + out + " = " + (a + "$" + b).replace("$", op) + ";\n";
		case CTYPE_VECTOR: {
			const char *test = compare_condition_table.code_of(condition);
			if (!test) {
				return String();
			}
			// FUNC_GREATER_THAN with COND_ANY emits "bvec3 _bv = greaterThan(a, b);" and then
			// "any(_bv)". The braces limit _bv to this statement, so several vector comparisons in
			// one shader function do not declare the same name twice.
			return "\t{\n\t\tbvec3 _bv = " + String(compare_vector_funcs[func]).replace("$", a + ", " + b) + ";\n" +
					"\t\t" + out + " = " + String(test).replace("$", "_bv") + ";\n\t}\n";
		}
		default:
			if (func == FUNC_EQUAL || func == FUNC_NOT_EQUAL) {
				return "\t" + out + " = " + (a + " $ " + b).replace("$", op) + ";\n";
			}
			return "\t" + out + " = false;\n"; // no ordering of booleans or transforms
	}
}

void VisualShaderNodeCompare::set_comparison_type(int p_type) {
	// A number outside the enumeration is stored too, but leaves the port defaults and the
	// declaration flag as they were.
	ctype = p_type;
	if (p_type >= CTYPE_SCALAR && p_type <= CTYPE_TRANSFORM) {
		const Variant value = compare_default_of(p_type);
		// Only a and b follow the type; the tolerance in port 2 keeps its value.
		for (int port = 0; port < 2; port++) {
			// A real change of type discards the old value: 0.5 becomes a zero vector on switching
			// to vectors, and switching back gives 0.0, not 0.5.
			if (get_input_port_default_value(port).get_type() != value.get_type()) {
				set_input_port_default_value(port, value);
			}
		}
		// Vector code assigns inside its own braces, where an inline declaration of the output
		// would end with the block. The other types emit a single statement and can declare in
		// place.
		inline_output_declarations = p_type != CTYPE_VECTOR;
	}
	emit_changed();
}

void VisualShaderNodeCompare::set_function(int p_func) {
	func = p_func;
	emit_changed();
}

void VisualShaderNodeCompare::set_condition(int p_condition) {
	condition = p_condition;
	emit_changed();
}

void VisualShaderNodeCompare::_bind_methods() {
	ClassDB::bind_method("set_comparison_type", &VisualShaderNodeCompare::set_comparison_type);
	ClassDB::bind_method("get_comparison_type", &VisualShaderNodeCompare::get_comparison_type);
	ClassDB::bind_method("set_function", &VisualShaderNodeCompare::set_function);
	ClassDB::bind_method("get_function", &VisualShaderNodeCompare::get_function);
	ClassDB::bind_method("set_condition", &VisualShaderNodeCompare::set_condition);
	ClassDB::bind_method("get_condition", &VisualShaderNodeCompare::get_condition);
	// Bound by hand because vs_bind_option derives accessor names from the property, which for
	// "type" would give "set_type" instead of set_comparison_type.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, compare_type_table.hint()), "set_comparison_type", "get_comparison_type");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "function", PROPERTY_HINT_ENUM, compare_func_table.hint()), "set_function", "get_function");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "condition", PROPERTY_HINT_ENUM, compare_condition_table.hint()), "set_condition", "get_condition");
	for (const VSOptionTable *table : { &compare_type_table, &compare_func_table, &compare_condition_table }) {
		for (int i = 0; i < table->count; i++) {
			ClassDB::bind_integer_constant(get_class_static(), StringName(), table->values[i].constant, i);
		}
	}
}

VisualShaderNodeCompare::VisualShaderNodeCompare() {
	// Scalars, to match the initial ctype; a later change of type replaces the first two as
	// needed.
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.00001);
}

// Inf and NaN test.

const VSPortTable VisualShaderNodeIs::ports_in = { is_in, 1, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeIs::ports_out = { is_out, 1, VSN::PORT_TYPE_BOOLEAN };
const VSOptionTable VisualShaderNodeIs::functions = { is_funcs, VS_COUNT_OF(is_funcs) };

// Defines set_function, the editable list and _bind_methods. The (void)0 fills the m_after slot,
// as nothing else depends on the stored value.
VS_LEAF_OPTION(VisualShaderNodeIs, function, func, functions, (void)0)

String VisualShaderNodeIs::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const char *code = functions.code_of(func);
	// FUNC_IS_NAN with input x gives "isnan(x)" assigned to the output; a value outside the table
	// gives no code.
	return code ? vs_function_line(code, p_input_vars[0], p_output_vars[0]) : String();
}

VisualShaderNodeIs::VisualShaderNodeIs() {
	set_input_port_default_value(0, 0.0);
}

// Selections: they assign inside branches, so the graph declares their output.

// Every number up to 2 is a scalar, every higher one a vector.
const VSPortTable VisualShaderNodeIf::ports_in = { if_in, VS_COUNT_OF(if_in), VSN::PORT_TYPE_SCALAR, &unnamed_vector, &unnamed_scalar };
const VSPortTable VisualShaderNodeIf::ports_out = { vector_result, 1, VSN::PORT_TYPE_VECTOR };

// Equal takes port 3, less port 5, greater port 4.
String VisualShaderNodeIf::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	// For a = 0.5, b = 0.2 and tolerance 0.00001, the difference 0.3 fails the first test and a <
	// b fails the second, so the last branch assigns {in4}. Equal inputs with tolerance 0 also end
	// there, as both tests are strict.
	return vs_fill(
			"\tif(abs({in0} - {in1}) < {in2})\n"
			"\t{\n"
			"\t\t{out0} = {in3};\n"
			"\t}\n"
			"\telse if({in0} < {in1})\n"
			"\t{\n"
			"\t\t{out0} = {in5};\n"
			"\t}\n"
			"\telse\n"
			"\t{\n"
			"\t\t{out0} = {in4};\n"
			"\t}\n",
			p_input_vars, p_output_vars);
}

VisualShaderNodeIf::VisualShaderNodeIf() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.00001);
	set_input_port_default_value(3, Vector3());
	set_input_port_default_value(4, Vector3());
	set_input_port_default_value(5, Vector3());
	inline_output_declarations = false;
}

// With no before_start entry, negative numbers take the nameless vector as well.
const VSPortTable VisualShaderNodeSwitch::ports_in = { switch_in, VS_COUNT_OF(switch_in), VSN::PORT_TYPE_BOOLEAN, &unnamed_vector };
const VSPortTable VisualShaderNodeSwitch::ports_out = { vector_result, 1, VSN::PORT_TYPE_VECTOR };

// The text names no type, so VisualShaderNodeScalarSwitch inherits it unchanged and differs only
// in its port tables and defaults.
String VisualShaderNodeSwitch::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	return vs_fill(
			"\tif({in0})\n"
			"\t{\n"
			"\t\t{out0} = {in1};\n"
			"\t}\n"
			"\telse\n"
			"\t{\n"
			"\t\t{out0} = {in2};\n"
			"\t}\n",
			p_input_vars, p_output_vars);
}

VisualShaderNodeSwitch::VisualShaderNodeSwitch() {
	set_input_port_default_value(0, false);
	set_input_port_default_value(1, Vector3(1, 1, 1));
	set_input_port_default_value(2, Vector3());
	inline_output_declarations = false;
}

const VSPortTable VisualShaderNodeScalarSwitch::ports_in = { scalar_switch_in, VS_COUNT_OF(scalar_switch_in), VSN::PORT_TYPE_BOOLEAN, &unnamed_scalar };
const VSPortTable VisualShaderNodeScalarSwitch::ports_out = { scalar_result, 1, VSN::PORT_TYPE_SCALAR };

// The base constructor has already run: it stored vector defaults, which are replaced here by
// scalars, and cleared inline_output_declarations, which this node needs as well.
VisualShaderNodeScalarSwitch::VisualShaderNodeScalarSwitch() {
	set_input_port_default_value(0, false);
	set_input_port_default_value(1, 1.0);
	set_input_port_default_value(2, 0.0);
}

// Fresnel.

const VSPortTable VisualShaderNodeFresnel::ports_in = { fresnel_in, VS_COUNT_OF(fresnel_in), VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeFresnel::ports_out = { scalar_result, 1, VSN::PORT_TYPE_SCALAR };

String VisualShaderNodeFresnel::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const String normal = p_input_vars[0].empty() ? String("NORMAL") : p_input_vars[0];
	const String view = p_input_vars[1].empty() ? String("VIEW") : p_input_vars[1];
	// The clamp keeps the base of pow within 0 to 1, also after "1.0 -", since GLSL leaves pow
	// undefined for a negative base.
	const String cosine = "clamp(dot(" + normal + ", " + view + "), 0.0, 1.0)";
	const String power = p_input_vars[3];
	// A connected invert is known only when the shader runs, so both forms go into one conditional
	// expression. For a cosine of 0.2 and power 2, true gives 0.04 and false gives 0.64.
	if (has_input_connection(2)) {
		return "\t" + p_output_vars[0] + " = " + p_input_vars[2] + " ? (pow(" + cosine + ", " + power + ")) : (pow(1.0 - " + cosine + ", " + power + "));\n";
	}
	// Without a connection the choice is made here and a single pow is emitted; p_input_vars[2] is
	// not read.
	if (get_input_port_default_value(2).booleanize()) {
		return "\t" + p_output_vars[0] + " = pow(" + cosine + ", " + power + ");\n";
	}
	return "\t" + p_output_vars[0] + " = pow(1.0 - " + cosine + ", " + power + ");\n";
}

VisualShaderNodeFresnel::VisualShaderNodeFresnel() {
	// Ports 0 and 1 get no default here, as generate_code puts the built-ins in place of empty
	// input text.
	set_input_port_default_value(2, false);
	set_input_port_default_value(3, 1.0);
}
