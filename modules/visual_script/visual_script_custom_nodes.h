#ifndef QV_VISUAL_SCRIPT_CUSTOM_NODES_H
#define QV_VISUAL_SCRIPT_CUSTOM_NODES_H

// Visual script nodes written in another script attached to the node: a
// custom node whose ports, texts and step are the script's methods, and a
// sub-call whose ports mirror the script's "_subcall" method.

#include "modules/visual_script/visual_script.h"

class VisualScriptCustomNode : public VisualScriptNode {
	QVCLASS(VisualScriptCustomNode, VisualScriptNode);

	// The script's answer to p_method, or Nil when it has no such method.
	Variant _script_call(const StringName &p_method, const Variant &p_arg = Variant()) const;
	bool _script_has(const StringName &p_method) const;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override;
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void _script_changed();

	VisualScriptCustomNode();
};

class VisualScriptSubCall : public VisualScriptNode {
	QVCLASS(VisualScriptSubCall, VisualScriptNode);

	// The script's "_subcall", or false when there is none.
	bool _method(MethodInfo &r_info) const;

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "SubCall"; }
	String get_text() const override;
	String get_category() const override { return "custom"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptSubCall() {}
};

void register_visual_script_custom_nodes();

#endif // QV_VISUAL_SCRIPT_CUSTOM_NODES_H
