/*
 * Runs visual script nodes whose behaviour lives in a script attached to the node. The node
 * classes answer questions about ports and texts by asking that script, and instance() takes a
 * snapshot of what a run needs into a separate runtime object. The runtime object's step() then
 * calls the script, passing inputs in and results back. The script and method names come from
 * VisualScriptLanguage::singleton, which must therefore exist before a step runs or a node type is
 * registered.
 */
#include "modules/visual_script/visual_script_custom_nodes.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"

namespace {

// Runtime side of a custom node. It points at the node without owning it, so the node has to
// outlive this object. The counts and the memory size are the script's answers at the time of
// instance() and are not asked for again here.
class VisualScriptNodeInstanceCustomNode : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptCustomNode *node = nullptr;
	int in_count = 0;
	int out_count = 0;
	int work_mem_size = 0;

	int get_working_memory_size() const override { return work_mem_size; }

	// The script's _step receives four arguments: the input values, an array to fill with outputs,
	// the start mode and the working memory. Its return value is either the number to hand to the
	// executor or a string that describes an error. Without a script instance the step does
	// nothing and returns 0, leaving the outputs as they were.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!node->get_script_instance()) {
			return 0;
		}
		// The script is asked for its counts again when the graph is set up
		// and may answer otherwise then; the step is handed only the ports
		// the graph was set up with (past them it would read and write
		// beyond the value pointers the executor passes).
		// Taken per call: calls of one instance may run on several threads,
		// and the instance keeps no per-call state.
		const int ins = MIN(in_count, MAX(0, input_port_count));
		// For example, a script that answered 3 outputs in a graph set up with 2 gives MIN(3, 2) =
		// 2. An answer of -1 stays -1, so the loops below make no turn.
		const int outs = MIN(out_count, MAX(0, output_port_count));
		Array in_values, out_values, work_mem;
		in_values.resize(ins);
		for (int i = 0; i < ins; i++) {
			in_values[i] = *p_inputs[i];
		}
		out_values.resize(outs);
		work_mem.resize(work_mem_size);
		// The slots are copied into an array because a script cannot use the raw pointer. They are
		// copied back after the call, which is how values last from one step to the next.
		for (int i = 0; i < work_mem_size; i++) {
			work_mem[i] = p_working_mem[i];
		}
		// Arrays are shared by reference, so what the script writes into out_values and work_mem
		// is visible here once the call returns.
		Variant ret = node->get_script_instance()->call(VisualScriptLanguage::singleton->step_name, in_values, out_values, int(p_start_mode), work_mem);
		// A string is the script's own error message. This and the next check return before
		// anything is copied back, so a failed step changes neither the outputs nor the working
		// memory.
		if (ret.get_type() == Variant::STRING) {
			r_error_str = ret;
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		if (!ret.is_num()) {
			r_error_str = RTR("Invalid return value from _step(), must be integer (seq out), or string (error).");
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		int ret_out = ret;
		// The script may have resized either array, so both loops also stop at the current size.
		// An output it cut off keeps its former value.
		for (int i = 0; i < outs && i < out_values.size(); i++) {
			*p_outputs[i] = out_values[i];
		}
		for (int i = 0; i < work_mem_size && i < work_mem.size(); i++) {
			p_working_mem[i] = work_mem[i];
		}
		// Passed on whole, since the script may have added STEP_ bits to the port number.
		return ret_out;
	}
};

// Runtime side of a sub-call: one call of the script's method, with the input ports as arguments
// and the returned value on output port 0. The node is not owned and must outlive this object.
class VisualScriptNodeInstanceSubCall : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptSubCall *subcall = nullptr;
	int input_args = 0;
	bool valid = false;

	// An instance made without the method exists all the same and reports the error each time it
	// is stepped. Otherwise a failing call is reported through r_error, which is handed straight
	// to it.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!valid) {
			r_error_str = "Node requires a script with a _subcall(<args>) method to work.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return 0;
		}
		*p_outputs[0] = subcall->call(VisualScriptLanguage::singleton->subcall_name, p_inputs, input_args, r_error);
		return 0;
	}
};

// Matches the signature add_register_func takes. The name is ignored because the template argument
// already picks the node type.
template <class T>
Ref<VisualScriptNode> vs_create_custom_node(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

} // namespace

// ---------------------------------------------------------------------------
// Custom nodes

bool VisualScriptCustomNode::_script_has(const StringName &p_method) const {
	return get_script_instance() && get_script_instance()->has_method(p_method);
}

// Nil converts to 0 and counts as zero, so a script that lacks a count method has no such ports,
// and one that lacks _has_input_sequence_port has no input sequence port.
Variant VisualScriptCustomNode::_script_call(const StringName &p_method, const Variant &p_arg) const {
	if (!_script_has(p_method)) {
		return Variant();
	}
	return get_script_instance()->call(p_method, p_arg);
}

int VisualScriptCustomNode::get_output_sequence_port_count() const {
	return _script_call("_get_output_sequence_port_count");
}

bool VisualScriptCustomNode::has_input_sequence_port() const {
	return !_script_call("_has_input_sequence_port").is_zero();
}

// The method is looked for before converting, here and in the other text getters, so a missing one
// gives the fallback and not the text form of Nil.
String VisualScriptCustomNode::get_output_sequence_port_text(int p_port) const {
	return _script_has("_get_output_sequence_port_text") ? String(_script_call("_get_output_sequence_port_text", p_port)) : String();
}

int VisualScriptCustomNode::get_input_value_port_count() const {
	return _script_call("_get_input_value_port_count");
}

int VisualScriptCustomNode::get_output_value_port_count() const {
	return _script_call("_get_output_value_port_count");
}

// Without a type method the answer reads as 0, which is Variant::NIL, a port of no fixed type. The
// name is optional and stays empty when the script gives none.
PropertyInfo VisualScriptCustomNode::get_input_value_port_info(int p_idx) const {
	PropertyInfo info;
	int type = _script_call("_get_input_value_port_type", p_idx);
	info.type = Variant::Type(type);
	if (_script_has("_get_input_value_port_name")) {
		info.name = _script_call("_get_input_value_port_name", p_idx);
	}
	return info;
}

PropertyInfo VisualScriptCustomNode::get_output_value_port_info(int p_idx) const {
	PropertyInfo info;
	int type = _script_call("_get_output_value_port_type", p_idx);
	info.type = Variant::Type(type);
	if (_script_has("_get_output_value_port_name")) {
		info.name = _script_call("_get_output_value_port_name", p_idx);
	}
	return info;
}

String VisualScriptCustomNode::get_caption() const {
	return _script_has("_get_caption") ? String(_script_call("_get_caption")) : String("CustomNode");
}

String VisualScriptCustomNode::get_text() const {
	return _script_has("_get_text") ? String(_script_call("_get_text")) : String();
}

String VisualScriptCustomNode::get_category() const {
	return _script_has("_get_category") ? String(_script_call("_get_category")) : String("Custom");
}

VisualScriptNodeInstance *VisualScriptCustomNode::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceCustomNode *instance = memnew(VisualScriptNodeInstanceCustomNode);
	instance->instance = p_instance;
	instance->node = this;
	// Each count is asked once: a script may answer otherwise every time.
	// A negative count is kept as answered: the step's array sizing refuses
	// it with a report, which is how the script hears of it.
	instance->in_count = get_input_value_port_count();
	instance->out_count = get_output_value_port_count();
	// What the script asks, except a negative size, which would shrink the
	// call block below the slots of the other nodes: such a node gets none.
	// A size the function cannot hold refuses the function when it is set up.
	const int asked = _script_call("_get_working_memory_size");
	instance->work_mem_size = MAX(0, asked);
	return instance;
}

void VisualScriptCustomNode::_script_changed() {
	// Deferred so the change is complete first; at once where no queue runs.
	if (MessageQueue::get_singleton()) {
		call_deferred("ports_changed_notify");
	} else {
		ports_changed_notify();
	}
}

// _script_changed must be bound because the constructor connects to it by name. The constants let
// a script compare the start mode given to its _step and build the return value from the STEP_
// bits.
void VisualScriptCustomNode::_bind_methods() {
	ClassDB::bind_method("_script_changed", &VisualScriptCustomNode::_script_changed);
	const char *cls = get_class_cstr_static();
	ClassDB::bind_integer_constant(cls, "", "START_MODE_BEGIN_SEQUENCE", VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE);
	ClassDB::bind_integer_constant(cls, "", "START_MODE_CONTINUE_SEQUENCE", VisualScriptNodeInstance::START_MODE_CONTINUE_SEQUENCE);
	ClassDB::bind_integer_constant(cls, "", "START_MODE_RESUME_YIELD", VisualScriptNodeInstance::START_MODE_RESUME_YIELD);
	ClassDB::bind_integer_constant(cls, "", "STEP_PUSH_STACK_BIT", VisualScriptNodeInstance::STEP_PUSH_STACK_BIT);
	ClassDB::bind_integer_constant(cls, "", "STEP_GO_BACK_BIT", VisualScriptNodeInstance::STEP_GO_BACK_BIT);
	ClassDB::bind_integer_constant(cls, "", "STEP_NO_ADVANCE_BIT", VisualScriptNodeInstance::STEP_NO_ADVANCE_BIT);
	ClassDB::bind_integer_constant(cls, "", "STEP_EXIT_FUNCTION_BIT", VisualScriptNodeInstance::STEP_EXIT_FUNCTION_BIT);
	ClassDB::bind_integer_constant(cls, "", "STEP_YIELD_BIT", VisualScriptNodeInstance::STEP_YIELD_BIT);
}

// The node listens to its own signal: another script can mean other ports, so the graph has to be
// told.
VisualScriptCustomNode::VisualScriptCustomNode() {
	connect("script_changed", this, "_script_changed");
}

// ---------------------------------------------------------------------------
// Sub-calls

bool VisualScriptSubCall::_method(MethodInfo &r_info) const {
	// Asks the Script resource and not a script instance. On false r_info is left untouched, so
	// callers use it only after true.
	Script *script = Object::cast_to<Script>(get_script());
	if (!script || !script->has_method(VisualScriptLanguage::singleton->subcall_name)) {
		return false;
	}
	r_info = script->get_method_info(VisualScriptLanguage::singleton->subcall_name);
	return true;
}

int VisualScriptSubCall::get_input_value_port_count() const {
	MethodInfo mi;
	return _method(mi) ? mi.arguments.size() : 0;
}

PropertyInfo VisualScriptSubCall::get_input_value_port_info(int p_idx) const {
	MethodInfo mi;
	if (!_method(mi)) {
		return PropertyInfo();
	}
	// A port past the list would be read past its end.
	ERR_FAIL_INDEX_V(p_idx, mi.arguments.size(), PropertyInfo());
	// The arguments form a linked list, so the port is reached by walking: p_idx 2 returns the
	// third element when i is 2. After the range check above the walk finds its element.
	int i = 0;
	for (const List<PropertyInfo>::Element *E = mi.arguments.front(); E; E = E->next(), i++) {
		if (i == p_idx) {
			return E->get();
		}
	}
	return PropertyInfo();
}

PropertyInfo VisualScriptSubCall::get_output_value_port_info(int p_idx) const {
	MethodInfo mi;
	return _method(mi) ? mi.return_value : PropertyInfo();
}

// Prefers the script's own name, then its file name. A script that has neither, such as an unnamed
// one stored inside another resource, shows its class.
String VisualScriptSubCall::get_text() const {
	Script *script = Object::cast_to<Script>(get_script());
	if (!script) {
		return String();
	}
	if (script->get_name() != String()) {
		return script->get_name();
	}
	if (script->get_path().is_resource_file()) {
		return script->get_path().get_file();
	}
	return script->get_class();
}

VisualScriptNodeInstance *VisualScriptSubCall::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSubCall *instance = memnew(VisualScriptNodeInstanceSubCall);
	instance->instance = p_instance;
	instance->subcall = this;
	MethodInfo mi;
	instance->valid = _method(mi);
	// The argument count is fixed here and tells step() how many input pointers to pass on.
	// Without the method it stays 0 and is not used.
	if (instance->valid) {
		instance->input_args = get_input_value_port_count();
	}
	return instance;
}

void register_visual_script_custom_nodes() {
	VisualScriptLanguage::singleton->add_register_func("custom/custom_node", &vs_create_custom_node<VisualScriptCustomNode>);
	VisualScriptLanguage::singleton->add_register_func("custom/sub_call", &vs_create_custom_node<VisualScriptSubCall>);
}
