/*
 * Declares the nodes as the editor and the script see them: how many sequence and value ports each
 * has, and what the ports are called. The port order is a contract with the step() methods in the
 * .cpp, which return sequence port indices as plain numbers and read their inputs by position.
 * Adding or moving a port here therefore needs the matching change in step(). Where the ports
 * depend on a setting, the counts are computed from that setting on each call.
 */
#ifndef QV_VISUAL_SCRIPT_FLOW_CONTROL_H
#define QV_VISUAL_SCRIPT_FLOW_CONTROL_H

// The flow-control nodes of visual scripts: return, condition, while,
// sequence and iterator, and the registration of their creator names.

#include "modules/visual_script/visual_script.h"

// Ends a flow, with a result if with_value is set. It has no sequence outputs, so nothing can be
// connected after it.
class VisualScriptReturn : public VisualScriptNode {
	QVCLASS(VisualScriptReturn, VisualScriptNode);

	// Describes the "result" port only; step() hands the value back without converting it to this
	// type.
	Variant::Type type = Variant::NIL;
	bool with_value = false;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// Turning the value off removes the port, which is why the setter announces a port change.
	int get_input_value_port_count() const override { return with_value ? 1 : 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(type, "result"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Return"; }
	String get_text() const override { return get_name(); }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_return_type(int p_type);
	Variant::Type get_return_type() const { return type; }
	void set_enable_return_value(bool p_enable);
	bool is_return_value_enabled() const { return with_value; }

	VisualScriptReturn() {}
};

// Two-way branch that joins again: after the true or false flow ends, the "done" flow runs.
class VisualScriptCondition : public VisualScriptNode {
	QVCLASS(VisualScriptCondition, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 3; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::BOOL, "cond"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Condition"; }
	String get_text() const override { return "if (cond) is:  "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptCondition() {}
};

// Loop that tests before each round, so a condition that is false at the start skips "repeat"
// altogether.
class VisualScriptWhile : public VisualScriptNode {
	QVCLASS(VisualScriptWhile, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return p_port == 0 ? "repeat" : "exit"; }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::BOOL, "cond"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "While"; }
	String get_text() const override { return "while (cond): "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptWhile() {}
};

// Runs its outputs one after another and gives the index of the running one as a value.
class VisualScriptSequence : public VisualScriptNode {
	QVCLASS(VisualScriptSequence, VisualScriptNode);

	// At least 1, kept by set_steps(). The runtime ends when its counter, starting from 0, is at
	// steps - 1, which it would never meet with 0 steps.
	int steps = 1;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return steps; }
	bool has_input_sequence_port() const override { return true; }
	// Labels count from 1 while the "current" value counts from 0: the port labelled 3 runs with
	// current = 2.
	String get_output_sequence_port_text(int p_port) const override { return itos(p_port + 1); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::INT, "current"); }
	String get_caption() const override { return "Sequence"; }
	String get_text() const override { return "in order: "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_steps(int p_steps);
	int get_steps() const { return steps; }

	VisualScriptSequence() {}
};

// Runs "each" once per element of the input, then "exit". Both value ports are typed NIL since the
// input may be any iterable value.
class VisualScriptIterator : public VisualScriptNode {
	QVCLASS(VisualScriptIterator, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return p_port == 0 ? "each" : "exit"; }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, "input"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, "elem"); }
	String get_caption() const override { return "Iterator"; }
	String get_text() const override { return "for (elem) in (input): "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptIterator() {}
};

// A multi-way branch: case i's flow runs for the first case value equal to
// "input" (of the same type), then "done".
class VisualScriptSwitch : public VisualScriptNode {
	QVCLASS(VisualScriptSwitch, VisualScriptNode);

	Vector<Variant::Type> case_values; // the declared type of each case port

protected:
	// These three expose the cases as dynamic properties, "case_count" and "case/0" upward, since
	// their number is not known at compile time.
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// One flow per case plus "done", so 3 cases give ports 0 to 3 and a switch without cases still
	// has one.
	int get_output_sequence_port_count() const override { return case_values.size() + 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return p_port == case_values.size() ? "done" : ""; }
	// Input i and output i belong together as one case, so the two kinds of port can be shown side
	// by side.
	bool has_mixed_input_and_sequence_ports() const override { return true; }
	// The case values come first and the value to match comes last, at index case_values.size().
	int get_input_value_port_count() const override { return case_values.size() + 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Switch"; }
	String get_text() const override { return "'input' is:"; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptSwitch() {}
};

// The VisualScriptLanguage singleton must exist before this is called.
void register_visual_script_flow_control_nodes();

#endif // QV_VISUAL_SCRIPT_FLOW_CONTROL_H
