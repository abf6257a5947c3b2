/*
 * Declares the node that emits a custom signal and the function that registers the function nodes'
 * creators; the node's value inputs come from the signal's argument list in the script.
 */
#ifndef QV_VISUAL_SCRIPT_FUNC_NODES_H
#define QV_VISUAL_SCRIPT_FUNC_NODES_H

// The signal nodes of visual scripts: emitting one of the script's custom
// signals on the running object, and the registration of its creator name.

#include "modules/visual_script/visual_script.h"

class VisualScriptEmitSignal : public VisualScriptNode {
	QVCLASS(VisualScriptEmitSignal, VisualScriptNode);

	// Only the name is stored, so a signal that is later removed from the script leaves the node
	// with no value inputs.
	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Emit " + String(name); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_signal(const StringName &p_type);
	StringName get_signal() const { return name; }

	VisualScriptEmitSignal() {}
};

// Also registers the call, set and get nodes and the by-type method calls; the language singleton
// must exist first.
void register_visual_script_func_nodes();

#endif // QV_VISUAL_SCRIPT_FUNC_NODES_H
