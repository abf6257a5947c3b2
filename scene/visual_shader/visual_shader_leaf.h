#ifndef QV_VISUAL_SHADER_LEAF_H
#define QV_VISUAL_SHADER_LEAF_H

// What the leaf node classes share: their ports as constant tables, their
// option properties (one enumeration value each, bound with its labels and
// constants) and the filling of code templates.
//
// A port table answers by port number; numbers past its end take its last
// entry, which is how most leaves name and type the ports they do not have,
// or the table's past_end entry where the node has a nameless port of one
// type there. An empty table (a node without inputs) answers with none_type.

#include "scene/visual_shader/visual_shader_node.h"
#include "scene/visual_shader/visual_shader_text.h"

struct VSPort {
	VisualShaderNode::PortType type;
	const char *name;
};

struct VSPortTable {
	const VSPort *ports;
	int count;
	VisualShaderNode::PortType none_type; // answered when count is 0
	const VSPort *past_end = nullptr; // answered for numbers past the last entry; null: the last entry
	const VSPort *before_start = nullptr; // answered for negative numbers; null: as past the last entry

	VisualShaderNode::PortType type_of(int p_port) const;
	String name_of(int p_port) const;
};

// One value of an option: its constant name, its label and the code it
// emits (a template of {in0}.., {out0}..; null for values built by hand).
struct VSOptionValue {
	const char *constant;
	const char *label;
	const char *code;
};

struct VSOptionTable {
	const VSOptionValue *values;
	int count;

	// The template of a stored value; null outside the enumeration, whose
	// values index the table unchecked in stored files.
	const char *code_of(int p_value) const;
	String hint() const;
};

// Binds the property p_property (an int enumeration with the table's labels)
// and the table's constants on p_class. The setter and getter are bound by
// the class itself, as they are member functions.
void vs_bind_option(const StringName &p_class, const char *p_property, const VSOptionTable &p_table);

// "$" of a function template replaced by the input text, as one statement.
String vs_function_line(const char *p_template, const String &p_input, const String &p_output);

#define VS_COUNT_OF(m_array) int(sizeof(m_array) / sizeof((m_array)[0]))

// The port operations of a leaf from two VSPortTable values.
#define VS_LEAF_PORTS(m_caption, m_inputs, m_outputs)                                                 \
public:                                                                                                \
	String get_caption() const override { return m_caption; }                                         \
	int get_input_port_count() const override { return (m_inputs).count; }                            \
	PortType get_input_port_type(int p_port) const override { return (m_inputs).type_of(p_port); }    \
	String get_input_port_name(int p_port) const override { return (m_inputs).name_of(p_port); }      \
	int get_output_port_count() const override { return (m_outputs).count; }                          \
	PortType get_output_port_type(int p_port) const override { return (m_outputs).type_of(p_port); }  \
	String get_output_port_name(int p_port) const override { return (m_outputs).name_of(p_port); }

// The setter, binding and editable list of a leaf's one option property
// m_prop, held in the int field m_field; m_after runs after the value is
// stored and before "changed" goes out.
#define VS_LEAF_OPTION(m_class, m_prop, m_field, m_table, m_after)                 \
	void m_class::set_##m_prop(int p_value) {                                       \
		m_field = p_value;                                                          \
		m_after;                                                                    \
		emit_changed();                                                             \
	}                                                                               \
	Vector<StringName> m_class::get_editable_properties() const {                  \
		Vector<StringName> props;                                                   \
		props.push_back(#m_prop);                                                   \
		return props;                                                               \
	}                                                                               \
	void m_class::_bind_methods() {                                                 \
		ClassDB::bind_method("set_" #m_prop, &m_class::set_##m_prop);               \
		ClassDB::bind_method("get_" #m_prop, &m_class::get_##m_prop);               \
		vs_bind_option(get_class_static(), #m_prop, m_table);                       \
	}

#endif // QV_VISUAL_SHADER_LEAF_H
