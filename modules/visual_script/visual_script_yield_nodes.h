#ifndef QV_VISUAL_SCRIPT_YIELD_NODES_H
#define QV_VISUAL_SCRIPT_YIELD_NODES_H

// The wait nodes of visual scripts: suspend the running function until the
// next frame, the next physics frame, a timer or a signal of an object, and
// the registration of their creator names.

#include "core/string/node_path.h"
#include "modules/visual_script/visual_script.h"

class VisualScriptYield : public VisualScriptNode {
	QVCLASS(VisualScriptYield, VisualScriptNode);

public:
	// Held as a plain int: a mode none of the waits knows is kept as given
	// (from a file or a setter) and parks the call on an unconnected state.
	enum YieldMode : int {
		YIELD_TO_CALLER,
		YIELD_FRAME,
		YIELD_PHYSICS_FRAME,
		YIELD_WAIT,
		YIELD_MODE_COUNT
	};

private:
	YieldMode yield_mode = YIELD_FRAME;
	float wait_time = 1.0f; // seconds, for YIELD_WAIT

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Any mode is kept; one outside the table parks the function on a state
	// that only a resume continues.
	void set_yield_mode(int p_mode);
	YieldMode get_yield_mode() const { return yield_mode; }
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }

	VisualScriptYield() {}
};

// Waits for a signal of the running object, of a node by path from it, or
// of an object on its input; the signal's arguments are its outputs.
class VisualScriptYieldSignal : public VisualScriptNode {
	QVCLASS(VisualScriptYieldSignal, VisualScriptNode);

public:
	enum CallMode {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_COUNT
	};

private:
	CallMode call_mode = CALL_MODE_SELF;
	StringName base_type = "Object";
	NodePath base_path;
	StringName signal;

	// The class whose signals the node offers: the script's base in self mode.
	StringName _get_base_type() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return call_mode == CALL_MODE_INSTANCE ? 1 : 0; }
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_signal(const StringName &p_type);
	StringName get_signal() const { return signal; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	// Modes outside the table are refused.
	void set_call_mode(int p_mode);
	CallMode get_call_mode() const { return call_mode; }

	VisualScriptYieldSignal() {}
};

void register_visual_script_yield_nodes();

#endif // QV_VISUAL_SCRIPT_YIELD_NODES_H
