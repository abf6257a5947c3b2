/*
 * Suspends a running visual script until a frame, a timer or a signal lets it go on. Each node has
 * an editor half, which describes ports and properties, and a runtime half made by instance() with
 * copies of the settings. The first step() creates a VisualScriptFunctionState, connects it where
 * the mode has a signal to wait for, leaves it in the one working memory slot and returns a flag
 * bit that suspends or leaves the function. A later step() with START_MODE_RESUME_YIELD finishes
 * the wait. The registration function at the end makes the nodes creatable by name.
 */
#include "modules/visual_script/visual_script_yield_nodes.h"

#include "core/object/class_db.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

namespace {

// Runtime half of VisualScriptYield. Its mode and wait time are copies, so a later edit of the
// node does not reach an instance that already exists.
class VisualScriptNodeInstanceYield : public VisualScriptNodeInstance {
public:
	VisualScriptYield::YieldMode mode = VisualScriptYield::YIELD_FRAME;
	float wait_time = 1.0f;

	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The wait is over: there are no value outputs to fill, and 0 carries no flag bits and
		// names sequence output 0.
		if (p_start_mode == START_MODE_RESUME_YIELD) {
			return 0;
		}
		// The frame signals and create_timer belong to SceneTree. This test comes before the mode
		// is looked at, so even a yield to the caller fails under another main loop.
		MainLoop *main_loop = OS::get_singleton()->get_main_loop();
		if (!main_loop || !main_loop->is_class("SceneTree")) {
			r_error_str = "Main Loop is not SceneTree";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}

		Ref<VisualScriptFunctionState> state;
		state.instance();
		// Yielding is the default result; only the yield to the caller replaces it.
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
				Variant time = wait_time;
				Variant keep_running = true;
				const Variant *timer_args[2] = { &time, &keep_running };
				Variant::CallError timer_error;
				Variant timer = visual_script_engine_call(main_loop, "create_timer", timer_args, 2, timer_error);
				// The Variant holds the timer while this raw pointer is in use, so it must stay in
				// scope until the connection is made.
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

// Runtime half of VisualScriptYieldSignal. The first step() finds the target object and connects
// to its signal; the resuming step() copies the signal's arguments to the outputs.
class VisualScriptNodeInstanceYieldSignal : public VisualScriptNodeInstance {
public:
	VisualScriptYieldSignal::CallMode call_mode = VisualScriptYieldSignal::CALL_MODE_SELF;
	NodePath node_path;
	int output_args = 0;
	StringName signal;
	VisualScriptYieldSignal *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_RESUME_YIELD) {
			// On resume the slot that held the state is read as the array of signal arguments.
			Array args = *p_working_mem;
			// Both limits are needed: output_args comes from the declared signal, args from the
			// actual emission. With 2 outputs and 1 argument only output 0 is written; with 2
			// outputs and 3 arguments the third is dropped.
			for (int i = 0; i < output_args && i < args.size(); i++) {
				*p_outputs[i] = args[i];
			}
			return 0;
		}
		Object *object = nullptr;
		switch (call_mode) {
			case VisualScriptYieldSignal::CALL_MODE_SELF:
				object = instance->get_owner_ptr();
				break;
			case VisualScriptYieldSignal::CALL_MODE_NODE_PATH: {
				Object *owner = instance->get_owner_ptr();
				// get_node is a method of Node, so an owner of another class is turned away before
				// the call by name.
				if (!owner || !owner->is_class("Node")) {
					r_error_str = "Base object is not a Node!";
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					return 0;
				}
				Variant path = node_path;
				// The call takes an array of argument pointers; with a single argument, the
				// address of one pointer serves as that array.
				const Variant *path_arg = &path;
				Variant::CallError path_error;
				object = visual_script_engine_call(owner, "get_node", &path_arg, 1, path_error);
				if (!object) {
					r_error_str = "Path does not lead Node!";
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					return 0;
				}
			} break;
			default:
				// Only the instance mode gets here, as set_call_mode refuses modes outside the
				// table. It is also the only mode with an input port, so p_inputs[0] must not be
				// read in the other cases. The type is tested first, so a number or a string
				// counts as null.
				object = p_inputs[0]->get_type() == Variant::OBJECT ? (Object *)*p_inputs[0] : nullptr;
				if (!object) {
					r_error_str = "Supplied instance input is null.";
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					return 0;
				}
				break;
		}
		// Reached with null only in self mode, when the script instance has no owner; the other
		// cases have returned by now.
		if (!object) {
			r_error_str = "Supplied instance input is null.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		// A signal the object lacks fails the connection with its own report;
		// the call still parks, and only a resume of its state continues it.
		Ref<VisualScriptFunctionState> state;
		state.instance();
		state->connect_to_signal(object, signal, Array());
		*p_working_mem = state;
		return STEP_YIELD_BIT;
	}
};

// The registry takes a plain function pointer that receives just the name, so the mode is a
// template argument: each mode gets a creator function of its own.
template <VisualScriptYield::YieldMode MODE>
Ref<VisualScriptNode> vs_create_yield_node(const String &p_name) {
	Ref<VisualScriptYield> node;
	node.instance();
	node->set_yield_mode(MODE);
	return node;
}

Ref<VisualScriptNode> vs_create_yield_signal_node(const String &p_name) {
	Ref<VisualScriptYieldSignal> node;
	node.instance();
	return node;
}

} // namespace

// Every mode but the yield to the caller reads "Wait", including a mode outside the table.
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
			// A wait_time of 1.5 gives "1.5 sec(s)".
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
	// Setting the same mode again must not announce a change. The mode affects caption, text and
	// the visibility of wait_time, while the port counts stay fixed.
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
		// Usage 0 clears the storage flag as well as the editor flag: outside YIELD_WAIT the time
		// is not saved with the node, and a reloaded node starts from the default of 1 second.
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

// ---------------------------------------------------------------------------
// Waiting for a signal

StringName VisualScriptYieldSignal::_get_base_type() const {
	// In self mode the script decides the class and base_type is ignored. A node not yet placed in
	// a script falls back to base_type, as do the other modes.
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			return vs->get_instance_base_type();
		}
	}
	return base_type;
}

int VisualScriptYieldSignal::get_output_value_port_count() const {
	MethodInfo sr;
	// The outputs mirror the arguments the signal has in ClassDB for the base class, whatever the
	// object met at run time is. A signal unknown there, or an empty name, gives no outputs.
	if (!ClassDB::get_signal(_get_base_type(), signal, &sr)) {
		return 0;
	}
	return sr.arguments.size();
}

PropertyInfo VisualScriptYieldSignal::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE) {
		return PropertyInfo(Variant::OBJECT, "instance");
	}
	return PropertyInfo();
}

PropertyInfo VisualScriptYieldSignal::get_output_value_port_info(int p_idx) const {
	MethodInfo sr;
	if (!ClassDB::get_signal(_get_base_type(), signal, &sr)) {
		return PropertyInfo();
	}
	// Keeps an index past the signal's arguments from reading outside the list; the caller gets an
	// empty PropertyInfo.
	ERR_FAIL_INDEX_V(p_idx, sr.arguments.size(), PropertyInfo());
	return sr.arguments[p_idx];
}

String VisualScriptYieldSignal::get_caption() const {
	static const char *captions[CALL_MODE_COUNT] = { "WaitSignal", "WaitNodeSignal", "WaitInstanceSigna;" };
	return captions[call_mode];
}

String VisualScriptYieldSignal::get_text() const {
	if (call_mode == CALL_MODE_SELF) {
		return "  " + String(signal) + "()";
	}
	// For base type Button and signal pressed this gives "  Button.pressed()"; self mode leaves
	// the class out.
	return "  " + String(_get_base_type()) + "." + String(signal) + "()";
}

void VisualScriptYieldSignal::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_signal(const StringName &p_type) {
	if (signal == p_type) {
		return;
	}
	signal = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_call_mode(int p_mode) {
	// The mode indexes the caption table and names the target object: a
	// mode past them (from a file or a script) has neither, and its caption
	// would be read out of bounds.
	ERR_FAIL_INDEX(p_mode, int(CALL_MODE_COUNT));
	if (call_mode == p_mode) {
		return;
	}
	call_mode = CallMode(p_mode);
	ports_changed_notify();
}

void VisualScriptYieldSignal::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		// Hidden from the editor but still saved, so the chosen class survives a change of mode.
		// The path below gets usage 0 and is not saved outside its own mode.
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
	if (p_property.name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	}
	if (p_property.name == "signal") {
		p_property.hint = PROPERTY_HINT_ENUM;
		// The choices are rebuilt from the current base class on each query, so they follow the
		// call mode and the base type.
		List<MethodInfo> methods;
		ClassDB::get_signal_list(_get_base_type(), &methods);
		List<String> names;
		for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			if (E->get().name.begins_with("_")) {
				continue;
			}
			// Only the part before a colon is kept as the name. Signals toggled, _hidden and
			// pressed end up as the hint "pressed,toggled".
			names.push_back(E->get().name.get_slicec(':', 0));
		}
		names.sort();
		String hint;
		for (List<String>::Element *E = names.front(); E; E = E->next()) {
			if (hint != String()) {
				hint += ",";
			}
			hint += E->get();
		}
		p_property.hint_string = hint;
	}
}

VisualScriptNodeInstance *VisualScriptYieldSignal::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceYieldSignal *instance = memnew(VisualScriptNodeInstanceYieldSignal);
	instance->node = this;
	// step() uses this pointer to reach the owner in the self and node path modes, so it must be
	// set before the first step.
	instance->instance = p_instance;
	instance->signal = signal;
	instance->call_mode = call_mode;
	instance->node_path = base_path;
	// Counted once, here: a node whose signal changes later needs a new instance for its outputs
	// to match.
	instance->output_args = get_output_value_port_count();
	return instance;
}

void VisualScriptYieldSignal::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptYieldSignal::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptYieldSignal::get_base_type);
	ClassDB::bind_method("set_signal", &VisualScriptYieldSignal::set_signal);
	ClassDB::bind_method("get_signal", &VisualScriptYieldSignal::get_signal);
	ClassDB::bind_method("set_call_mode", &VisualScriptYieldSignal::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptYieldSignal::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptYieldSignal::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptYieldSignal::get_base_path);

	// The names stand in the order of CallMode, since an enum hint numbers them from 0; a mode
	// inserted in one place has to be inserted in the other.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "call_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance"), "set_call_mode", "get_call_mode");
	// Hints 24 and 25: a class name and a node path of the edited scene.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", PropertyHint(25)), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "signal"), "set_signal", "get_signal");

	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "CALL_MODE_SELF", CALL_MODE_SELF);
	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "CALL_MODE_NODE_PATH", CALL_MODE_NODE_PATH);
	ClassDB::bind_integer_constant(get_class_cstr_static(), "", "CALL_MODE_INSTANCE", CALL_MODE_INSTANCE);
}

void register_visual_script_yield_nodes() {
	// The language singleton must exist before this runs, as it is used at once.
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	lang->add_register_func("functions/wait/wait_frame", &vs_create_yield_node<VisualScriptYield::YIELD_FRAME>);
	lang->add_register_func("functions/wait/wait_physics_frame", &vs_create_yield_node<VisualScriptYield::YIELD_PHYSICS_FRAME>);
	lang->add_register_func("functions/wait/wait_time", &vs_create_yield_node<VisualScriptYield::YIELD_WAIT>);
	lang->add_register_func("functions/yield", &vs_create_yield_node<VisualScriptYield::YIELD_TO_CALLER>);
	lang->add_register_func("functions/yield_signal", &vs_create_yield_signal_node);
}
