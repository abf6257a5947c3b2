#ifndef QV_VISUAL_SCRIPT_YIELD_NODES_H
#define QV_VISUAL_SCRIPT_YIELD_NODES_H

// The wait node of visual scripts: suspends the running function until the
// next frame, the next physics frame or a timer, and the registration of its
// creator names.

#include "modules/visual_script/visual_script.h"

class VisualScriptYield : public VisualScriptNode {
	QVCLASS(VisualScriptYield, VisualScriptNode);

public:
	enum YieldMode {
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

	// A mode outside the table would park the function with nothing to
	// resume it, so it is refused.
	void set_yield_mode(int p_mode);
	YieldMode get_yield_mode() const { return yield_mode; }
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }

	VisualScriptYield() {}
};

void register_visual_script_yield_nodes();

#endif // QV_VISUAL_SCRIPT_YIELD_NODES_H
