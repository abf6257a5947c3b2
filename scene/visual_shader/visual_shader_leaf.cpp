/*
 * Answers port and option questions from constant tables and fills templates with them. Port
 * lookups turn any number into some entry, while option lookups answer null outside the table,
 * which a caller has to test before building code.
 */
#include "scene/visual_shader/visual_shader_leaf.h"

#include "core/object/class_db.h"

VisualShaderNode::PortType VSPortTable::type_of(int p_port) const {
	if (count == 0) {
		return none_type;
	}
	if (p_port < 0) {
		if (before_start) {
			return before_start->type;
		}
		// With three entries, -1 becomes 3, which takes past_end, or without one is clamped back
		// to entry 2.
		p_port = count; // "every other number" answers as the numbers past the end
	}
	if (past_end && p_port >= count) {
		return past_end->type;
	}
	return ports[CLAMP(p_port, 0, count - 1)].type;
}

String VSPortTable::name_of(int p_port) const {
	if (count == 0) {
		return String();
	}
	if (p_port < 0) {
		if (before_start) {
			return before_start->name;
		}
		p_port = count;
	}
	if (past_end && p_port >= count) {
		return past_end->name;
	}
	return ports[CLAMP(p_port, 0, count - 1)].name;
}

const char *VSOptionTable::code_of(int p_value) const {
	return p_value >= 0 && p_value < count ? values[p_value].code : nullptr;
}

String VSOptionTable::hint() const {
	String out;
	for (int i = 0; i < count; i++) {
		if (i) {
			out += ",";
		}
		out += values[i].label;
	}
	return out;
}

void vs_bind_option(const StringName &p_class, const char *p_property, const VSOptionTable &p_table) {
	const String property = p_property;
	ClassDB::add_property(p_class, PropertyInfo(Variant::INT, property, PROPERTY_HINT_ENUM, p_table.hint()), "set_" + property, "get_" + property);
	for (int i = 0; i < p_table.count; i++) {
		// The row index becomes the constant's value, so reordering a table changes what stored
		// numbers mean.
		ClassDB::bind_integer_constant(p_class, StringName(), p_table.values[i].constant, i);
	}
}

String vs_function_line(const char *p_template, const String &p_input, const String &p_output) {
	return "\t" + p_output + " = " + String(p_template).replace("$", p_input) + ";\n";
}
