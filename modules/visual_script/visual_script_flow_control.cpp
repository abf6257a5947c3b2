/*
 * Runs the flow-control nodes of a visual script and manages their settings. Each script node
 * builds a small runtime object in instance(), and the step() of that object answers with the
 * index of the sequence output to follow. Adding STEP_PUSH_STACK_BIT keeps the node on the flow
 * stack, so it is stepped again once the chosen branch ends; the loops and the "done" branches
 * rest on this. What must last between such steps lives in the working memory, not in the runtime
 * object. Setters that change the ports call ports_changed_notify().
 */
#include "modules/visual_script/visual_script_flow_control.h"

#include "core/object/class_db.h"
#include "modules/visual_script/visual_script_nodes.h"

namespace {

class VisualScriptNodeInstanceReturn : public VisualScriptNodeInstance {
public:
	VisualScriptReturn *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	bool with_value = false;

	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (with_value) {
			*p_working_mem = *p_inputs[0];
			// The result travels in slot 0 of the working memory because the node has no output
			// port; the exit bit then ends the whole function, whatever is still on the flow
			// stack.
			return STEP_EXIT_FUNCTION_BIT;
		}
		// Without a value the flow only ends here: a node pushed lower on
		// the flow stack goes on.
		*p_working_mem = Variant();
		return 0;
	}
};

// First picks port 0 (true) or port 1 (false) and stays on the stack; when that branch has ended,
// goes to port 2 (done) without reading the condition again.
class VisualScriptNodeInstanceCondition : public VisualScriptNodeInstance {
public:
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_CONTINUE_SEQUENCE) {
			return 2;
		}
		return (p_inputs[0]->is_zero() ? 1 : 0) | STEP_PUSH_STACK_BIT;
	}
};

class VisualScriptNodeInstanceWhile : public VisualScriptNodeInstance {
public:
	// The start mode is not looked at, as the first step and each repeat make the same test. A
	// true condition runs port 0 and comes back here; a false one leaves by port 1 without the
	// push, which ends the loop.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_inputs[0]->is_zero()) {
			return 1;
		}
		return 0 | STEP_PUSH_STACK_BIT;
	}
};

class VisualScriptNodeInstanceSequence : public VisualScriptNodeInstance {
public:
	int steps = 1;

	int get_working_memory_size() const override { return 1; }
	// With steps = 3 the calls return 0 and 1 with the push bit, then a plain 2. The counter in
	// the working memory holds the step to run next.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_BEGIN_SEQUENCE) {
			*p_working_mem = 0;
		}
		int current = *p_working_mem;
		*p_outputs[0] = current;
		// The last step leaves without the push; a further visit would run this port again.
		if (current + 1 == steps) {
			return current;
		}
		*p_working_mem = current + 1;
		return current | STEP_PUSH_STACK_BIT;
	}
};

// Slot 0 of the working memory holds a copy of the iterated value, slot 1
// the cursor over it.
class VisualScriptNodeInstanceIterator : public VisualScriptNodeInstance {
public:
	int get_working_memory_size() const override { return 2; }
	// For the list [5, 7] the first step gives 5 on port 0, the next gives 7 on port 0, and the
	// third finds no element and leaves by port 1. An empty list goes to port 1 at once.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid = false;
		if (p_start_mode == START_MODE_BEGIN_SEQUENCE) {
			// Later steps iterate over this copy, so they do not depend on what the input port
			// holds by then.
			p_working_mem[0] = *p_inputs[0];
			bool can_iter = p_inputs[0]->iter_init(p_working_mem[1], valid);
			if (!valid) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				r_error_str = RTR(String("Input type not iterable: ") + Variant::get_type_name(p_inputs[0]->get_type()));
				return 0;
			}
			if (!can_iter) {
				return 1;
			}
		} else {
			bool has_next = p_working_mem[0].iter_next(p_working_mem[1], valid);
			if (!valid) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				r_error_str = RTR(String("Iterator became invalid: ") + Variant::get_type_name(p_inputs[0]->get_type()));
				return 0;
			}
			if (!has_next) {
				return 1;
			}
		}
		*p_outputs[0] = p_working_mem[0].iter_get(p_working_mem[1], valid);
		if (!valid) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = RTR("Iterator became invalid");
			return 0;
		}
		return 0 | STEP_PUSH_STACK_BIT;
	}
};

class VisualScriptNodeInstanceSwitch : public VisualScriptNodeInstance {
public:
	int case_count = 0;

	// With three cases, inputs 0 to 2 are the case values and input 3 is the value to match. A
	// match on case 1 returns port 1 with the push bit, and the later continue step returns port
	// 3, the "done" output. Without a match "done" is taken directly.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_CONTINUE_SEQUENCE) {
			return case_count;
		}
		const Variant &input = *p_inputs[case_count];
		for (int i = 0; i < case_count; i++) {
			// Types must be the same before values are compared, so an int 1 does not match a
			// float 1.0.
			if (p_inputs[i]->get_type() != input.get_type()) {
				continue;
			}
			bool valid = false;
			Variant equal;
			Variant::evaluate(Variant::OP_EQUAL, *p_inputs[i], input, equal, valid);
			if (!equal.is_zero()) {
				return i | STEP_PUSH_STACK_BIT;
			}
		}
		return case_count;
	}
};

template <class T>
Ref<VisualScriptNode> vs_create_flow_node_generic(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

// The flag is a template argument so that both variants are plain functions with the signature the
// registration takes.
template <bool WITH_VALUE>
Ref<VisualScriptNode> vs_create_return_node(const String &p_name) {
	Ref<VisualScriptReturn> node;
	node.instance();
	node->set_enable_return_value(WITH_VALUE);
	return node;
}

} // namespace

void VisualScriptReturn::set_return_type(int p_type) {
	if (type == p_type) {
		return;
	}
	type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptReturn::set_enable_return_value(bool p_enable) {
	if (with_value == p_enable) {
		return;
	}
	with_value = p_enable;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptReturn::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceReturn *instance = memnew(VisualScriptNodeInstanceReturn);
	instance->node = this;
	instance->instance = p_instance;
	instance->with_value = with_value;
	return instance;
}

void VisualScriptReturn::_bind_methods() {
	ClassDB::bind_method("set_return_type", &VisualScriptReturn::set_return_type);
	ClassDB::bind_method("get_return_type", &VisualScriptReturn::get_return_type);
	ClassDB::bind_method("set_enable_return_value", &VisualScriptReturn::set_enable_return_value);
	ClassDB::bind_method("is_return_value_enabled", &VisualScriptReturn::is_return_value_enabled);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "return_enabled"), "set_enable_return_value", "is_return_value_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "return_type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_return_type", "get_return_type");
}

String VisualScriptCondition::get_output_sequence_port_text(int p_port) const {
	if (p_port == 0) {
		return "true";
	}
	if (p_port == 1) {
		return "false";
	}
	return "done";
}

VisualScriptNodeInstance *VisualScriptCondition::instance(VisualScriptInstance *p_instance) {
	return memnew(VisualScriptNodeInstanceCondition);
}

VisualScriptNodeInstance *VisualScriptWhile::instance(VisualScriptInstance *p_instance) {
	return memnew(VisualScriptNodeInstanceWhile);
}

// A count below 1 is refused and the old one stays, because the runtime ends a sequence when it
// reaches step number steps - 1.
void VisualScriptSequence::set_steps(int p_steps) {
	ERR_FAIL_COND(p_steps < 1);
	if (steps == p_steps) {
		return;
	}
	steps = p_steps;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptSequence::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSequence *instance = memnew(VisualScriptNodeInstanceSequence);
	instance->steps = steps;
	return instance;
}

void VisualScriptSequence::_bind_methods() {
	ClassDB::bind_method("set_steps", &VisualScriptSequence::set_steps);
	ClassDB::bind_method("get_steps", &VisualScriptSequence::get_steps);
	// The range limits the editor's field; the setter itself accepts more than 64.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "steps", PROPERTY_HINT_RANGE, "1,64,1"), "set_steps", "get_steps");
}

// Counts come from files and scripts: past this the cases' table is refused
// rather than grown (a huge count would not fit in memory). "done" follows
// the cases, and a connection key names sequence outputs up to 65535; the
// editor's range ends far below.
static const int MAX_SWITCH_CASES = 65535;

// Returning true means the name was recognised, even when the count itself was refused and the
// table stayed as it was.
bool VisualScriptSwitch::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "case_count") {
		int count = p_value;
		if (count > MAX_SWITCH_CASES) {
			ERR_PRINT("A case count cannot be more than " + itos(MAX_SWITCH_CASES) + " (got " + itos(count) + ").");
		} else {
			// A negative count is refused by the table itself.
			int old = case_values.size();
			// Growing from 2 to 4 cases sets entries 2 and 3 to NIL. Shrinking skips the loop and
			// keeps the remaining types.
			if (case_values.resize(count) == OK) {
				for (int i = old; i < count; i++) {
					case_values.write[i] = Variant::NIL;
				}
			}
		}
		ports_changed_notify();
		return true;
	}
	if (name.begins_with("case/")) {
		int idx = name.get_slicec('/', 1).to_int();
		// "case/3" needs at least four cases, so "case_count" has to be set before the entries.
		ERR_FAIL_INDEX_V(idx, case_values.size(), false);
		int type = p_value;
		case_values.write[idx] = Variant::Type(type);
		ports_changed_notify();
		return true;
	}
	return false;
}

bool VisualScriptSwitch::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "case_count") {
		r_ret = case_values.size();
		return true;
	}
	if (name.begins_with("case/")) {
		int idx = name.get_slicec('/', 1).to_int();
		ERR_FAIL_INDEX_V(idx, case_values.size(), false);
		r_ret = int(case_values[idx]);
		return true;
	}
	return false;
}

void VisualScriptSwitch::_get_property_list(List<PropertyInfo> *p_list) const {
	// Listed ahead of the cases, so that properties applied in list order size the table first.
	p_list->push_back(PropertyInfo(Variant::INT, "case_count", PROPERTY_HINT_RANGE, "0,128"));
	String argt = visual_script_type_list_hint();
	for (int i = 0; i < case_values.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "case/" + itos(i), PROPERTY_HINT_ENUM, argt));
	}
}

PropertyInfo VisualScriptSwitch::get_input_value_port_info(int p_idx) const {
	if (p_idx >= 0 && p_idx < case_values.size()) {
		return PropertyInfo(case_values[p_idx], " =");
	}
	return PropertyInfo(Variant::NIL, "input");
}

VisualScriptNodeInstance *VisualScriptSwitch::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSwitch *instance = memnew(VisualScriptNodeInstanceSwitch);
	// The declared types stay behind: step() compares the types the values have at run time.
	instance->case_count = case_values.size();
	return instance;
}

VisualScriptNodeInstance *VisualScriptIterator::instance(VisualScriptInstance *p_instance) {
	return memnew(VisualScriptNodeInstanceIterator);
}

void register_visual_script_flow_control_nodes() {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	lang->add_register_func("flow_control/return", &vs_create_return_node<false>);
	lang->add_register_func("flow_control/return_with_value", &vs_create_return_node<true>);
	lang->add_register_func("flow_control/condition", &vs_create_flow_node_generic<VisualScriptCondition>);
	lang->add_register_func("flow_control/while", &vs_create_flow_node_generic<VisualScriptWhile>);
	lang->add_register_func("flow_control/iterator", &vs_create_flow_node_generic<VisualScriptIterator>);
	lang->add_register_func("flow_control/sequence", &vs_create_flow_node_generic<VisualScriptSequence>);
	lang->add_register_func("flow_control/switch", &vs_create_flow_node_generic<VisualScriptSwitch>);
}
