/*
 * Emits a script's custom signal from a visual script and registers the creators of the function
 * nodes. The emit node keeps only the signal's name; its ports are looked up in the owning script
 * on each query, so they follow the signal's current arguments. At run time the step object passes
 * its inputs straight on as the signal's arguments. The registration also adds a creator name for
 * each built-in method, handled by create_basic_type_call_node().
 */
#include "modules/visual_script/visual_script_func_nodes.h"

#include "core/object/class_db.h"
#include "modules/visual_script/visual_script_function_call.h"
#include "modules/visual_script/visual_script_property_nodes.h"

namespace {

class VisualScriptNodeInstanceEmitSignal : public VisualScriptNodeInstance {
public:
	VisualScriptEmitSignal *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	int argcount = 0;
	StringName name;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A step without an owner object emits nothing, and the flow goes on through port 0.
		Object *obj = instance->get_owner_ptr();
		if (obj) {
			obj->emit_signal(name, p_inputs, argcount);
		}
		return 0;
	}
};

template <class T>
Ref<VisualScriptNode> vs_create_func_node_generic(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

} // namespace

int VisualScriptEmitSignal::get_input_value_port_count() const {
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid() && vs->has_custom_signal(name)) {
		return vs->custom_signal_get_argument_count(name);
	}
	// An unknown signal, or a node outside a script, gives a node without value inputs rather than
	// an error.
	return 0;
}

PropertyInfo VisualScriptEmitSignal::get_input_value_port_info(int p_idx) const {
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid() && vs->has_custom_signal(name)) {
		return PropertyInfo(vs->custom_signal_get_argument_type(name, p_idx), vs->custom_signal_get_argument_name(name, p_idx));
	}
	return PropertyInfo();
}

void VisualScriptEmitSignal::set_signal(const StringName &p_type) {
	if (name == p_type) {
		return;
	}
	// The new signal may have other arguments, so the ports are announced as changed.
	name = p_type;
	ports_changed_notify();
}

void VisualScriptEmitSignal::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "signal") {
		return;
	}
	// The choices are rebuilt from the script's signals on each call. Signals "hit" and "died"
	// give the hint "died,hit".
	p_property.hint = PROPERTY_HINT_ENUM;
	List<StringName> sigs;
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		List<MethodInfo> infos;
		vs->get_script_signal_list(&infos);
		for (List<MethodInfo>::Element *E = infos.front(); E; E = E->next()) {
			sigs.push_back(E->get().name);
		}
	}
	sigs.sort_custom<StringName::AlphCompare>();
	String ml;
	for (List<StringName>::Element *E = sigs.front(); E; E = E->next()) {
		if (ml != String()) {
			ml += ",";
		}
		ml += String(E->get());
	}
	p_property.hint_string = ml;
}

VisualScriptNodeInstance *VisualScriptEmitSignal::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceEmitSignal *instance = memnew(VisualScriptNodeInstanceEmitSignal);
	instance->node = this;
	instance->instance = p_instance;
	instance->name = name;
	// Fixed here for the life of the runtime object, so that step() need not look up the signal.
	instance->argcount = get_input_value_port_count();
	return instance;
}

void VisualScriptEmitSignal::_bind_methods() {
	ClassDB::bind_method("set_signal", &VisualScriptEmitSignal::set_signal);
	ClassDB::bind_method("get_signal", &VisualScriptEmitSignal::get_signal);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "signal"), "set_signal", "get_signal");
}

void register_visual_script_func_nodes() {
	VisualScriptLanguage::singleton->add_register_func("functions/call", &vs_create_func_node_generic<VisualScriptFunctionCall>);
	VisualScriptLanguage::singleton->add_register_func("functions/set", &vs_create_func_node_generic<VisualScriptPropertySet>);
	VisualScriptLanguage::singleton->add_register_func("functions/get", &vs_create_func_node_generic<VisualScriptPropertyGet>);
	VisualScriptLanguage::singleton->add_register_func("functions/emit_signal", &vs_create_func_node_generic<VisualScriptEmitSignal>);

	// One name per built-in method of every value type, read from the method tables.
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		Variant::Type t = Variant::Type(i);
		String type_name = Variant::get_type_name(t);
		List<MethodInfo> list;
		Variant::get_method_list(t, &list);
		for (List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			// For the length method of String this registers "functions/by_type/String/length";
			// the creator later takes the type and the method back out of parts 2 and 3 of that
			// name.
			VisualScriptLanguage::singleton->add_register_func("functions/by_type/" + type_name + "/" + E->get().name, &create_basic_type_call_node);
		}
	}
}
