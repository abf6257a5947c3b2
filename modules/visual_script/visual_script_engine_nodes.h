/*
 * Declares nodes that hold only their settings; the work of a run is done by the objects that
 * instance() creates. The port methods describe each node to the graph and partly depend on those
 * settings, which is why the setters are defined in the source file, where they also send the
 * change notification. Two of the nodes are plain value sources without sequence ports, while the
 * cast takes part in the sequence and chooses between two exits.
 */
#ifndef QV_VISUAL_SCRIPT_ENGINE_NODES_H
#define QV_VISUAL_SCRIPT_ENGINE_NODES_H

// Visual script nodes that ask the engine: one of its named singletons, the
// state of an input action, and whether an object is of a class or script
// (branching on the answer).

#include "modules/visual_script/visual_script.h"

// Gives out one engine singleton, chosen by name. The object is looked up when the node is
// instanced, not when the name is set, so a name may be stored before its singleton exists.
class VisualScriptEngineSingleton : public VisualScriptNode {
	QVCLASS(VisualScriptEngineSingleton, VisualScriptNode);

	// Also serves as the name of the output port.
	String singleton;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, singleton); }
	String get_caption() const override { return "Get Engine Singleton"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_singleton(const String &p_string);
	String get_singleton() const { return singleton; }

	VisualScriptEngineSingleton() {}
};

class VisualScriptInputAction : public VisualScriptNode {
	QVCLASS(VisualScriptInputAction, VisualScriptNode);

public:
	// The numeric values matter: the port names and the editor's choice list are matched to them
	// by position. A new mode goes before MODE_COUNT and needs an entry in both, as well as a case
	// in the step.
	enum Mode {
		MODE_PRESSED,
		MODE_RELEASED,
		MODE_JUST_PRESSED,
		MODE_JUST_RELEASED,
		MODE_COUNT
	};

private:
	// Appears in the caption, so changing it notifies the graph although the ports stay the same.
	StringName name;
	int mode = MODE_PRESSED; // any number: one outside the modes names no port and reads nothing

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Action " + String(name); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_action_name(const StringName &p_name);
	StringName get_action_name() const { return name; }
	void set_action_mode(int p_mode);
	int get_action_mode() const { return mode; }

	VisualScriptInputAction() {}
};

// Tests its input against a class or, when a script path is set, against a script and those
// derived from it. The output carries the same object on success and Nil otherwise.
class VisualScriptTypeCast : public VisualScriptNode {
	QVCLASS(VisualScriptTypeCast, VisualScriptNode);

	// With this default and no script, any live object passes the test.
	StringName base_type = "Object";
	String script; // empty: the class is tested

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	// The order is tied to the step, which returns 0 for a match and 1 for none.
	String get_output_sequence_port_text(int p_port) const override { return p_port == 0 ? "yes" : "no"; }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, "instance"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Type Cast"; }
	String get_text() const override;
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// Reports an object, with the script when one is set. The inputs are not consulted.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return script; }

	VisualScriptTypeCast() {}
};

void register_visual_script_engine_nodes();

#endif // QV_VISUAL_SCRIPT_ENGINE_NODES_H
