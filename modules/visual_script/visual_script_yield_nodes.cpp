#include "modules/visual_script/visual_script_yield_nodes.h"

#include "core/object/class_db.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

namespace {

class VisualScriptNodeInstanceYield : public VisualScriptNodeInstance {
public:
	VisualScriptYield::YieldMode mode = VisualScriptYield::YIELD_FRAME;
	float wait_time = 1.0f;

	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_RESUME_YIELD) {
			return 0;
		}
		MainLoop *main_loop = OS::get_singleton()->get_main_loop();
		if (!main_loop || !main_loop->is_class("SceneTree")) {
			r_error_str = "Main Loop is not SceneTree";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}

		Ref<VisualScriptFunctionState> state;
		state.instance();
		int ret = STEP_YIELD_BIT;
		switch (mode) {
			case VisualScriptYield::YIELD_TO_CALLER:
				ret = STEP_EXIT_FUNCTION_BIT;
				break;
			case VisualScriptYield::YIELD_FRAME:
				state->connect_to_signal(main_loop, "idle_frame", Array());
				break;
			case VisualScriptYield::YIELD_PHYSICS_FRAME:
				state->connect_to_signal(main_loop, "physics_frame", Array());
				break;
			case VisualScriptYield::YIELD_WAIT: {
				// The timer also runs while the tree is paused; the tree keeps
				// it until it fires.
				Variant timer = main_loop->call("create_timer", wait_time, true, Variant(), Variant(), Variant());
				Object *timer_obj = timer;
				if (timer_obj) {
					state->connect_to_signal(timer_obj, "timeout", Array());
				}
			} break;
			default:
				break;
		}
		*p_working_mem = state;
		return ret;
	}
};

template <VisualScriptYield::YieldMode MODE>
Ref<VisualScriptNode> vs_create_yield_node(const String &p_name) {
	Ref<VisualScriptYield> node;
	node.instance();
	node->set_yield_mode(MODE);
	return node;
}

} // namespace

String VisualScriptYield::get_caption() const {
	return yield_mode == YIELD_TO_CALLER ? "Yield" : "Wait";
}

String VisualScriptYield::get_text() const {
	switch (yield_mode) {
		case YIELD_FRAME:
			return "Next Frame";
		case YIELD_PHYSICS_FRAME:
			return "Next Physics Frame";
		case YIELD_WAIT:
			return String::num(wait_time) + " sec(s)";
		default:
			return String();
	}
}

VisualScriptNodeInstance *VisualScriptYield::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceYield *instance = memnew(VisualScriptNodeInstanceYield);
	instance->mode = yield_mode;
	instance->wait_time = wait_time;
	return instance;
}

void VisualScriptYield::set_yield_mode(int p_mode) {
	ERR_FAIL_INDEX(p_mode, int(YIELD_MODE_COUNT));
	if (yield_mode == p_mode) {
		return;
	}
	yield_mode = YieldMode(p_mode);
	ports_changed_notify();
}

void VisualScriptYield::set_wait_time(float p_time) {
	if (wait_time == p_time) {
		return;
	}
	wait_time = p_time;
	ports_changed_notify();
}

void VisualScriptYield::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "wait_time" && yield_mode != YIELD_WAIT) {
		p_property.usage = 0;
	}
}

void VisualScriptYield::_bind_methods() {
	ClassDB::bind_method("set_yield_mode", &VisualScriptYield::set_yield_mode);
	ClassDB::bind_method("get_yield_mode", &VisualScriptYield::get_yield_mode);
	ClassDB::bind_method("set_wait_time", &VisualScriptYield::set_wait_time);
	ClassDB::bind_method("get_wait_time", &VisualScriptYield::get_wait_time);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Frame,Physics Frame,Time", PROPERTY_USAGE_NOEDITOR), "set_yield_mode", "get_yield_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wait_time"), "set_wait_time", "get_wait_time");

	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "YIELD_FRAME", YIELD_FRAME);
	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "YIELD_PHYSICS_FRAME", YIELD_PHYSICS_FRAME);
	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "YIELD_WAIT", YIELD_WAIT);
}

void register_visual_script_yield_nodes() {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	lang->add_register_func("functions/wait/wait_frame", &vs_create_yield_node<VisualScriptYield::YIELD_FRAME>);
	lang->add_register_func("functions/wait/wait_physics_frame", &vs_create_yield_node<VisualScriptYield::YIELD_PHYSICS_FRAME>);
	lang->add_register_func("functions/wait/wait_time", &vs_create_yield_node<VisualScriptYield::YIELD_WAIT>);
	lang->add_register_func("functions/yield", &vs_create_yield_node<VisualScriptYield::YIELD_TO_CALLER>);
}
