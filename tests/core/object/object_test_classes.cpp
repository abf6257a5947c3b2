/*
 * Binds the test hierarchy's methods, properties, constants and signals to ClassDB under string
 * names, and supplies hooks whose calls the tests can trace. Once register_test_classes has run, a
 * test can reach these members by name, while the property hooks and TSink push lines into the
 * single vector behind hook_log. Nothing in this file empties that vector, so lines gather until a
 * caller clears it.
 */
#include "tests/core/object/object_test_classes.h"

std::vector<std::string> &hook_log() {
	static std::vector<std::string> log;
	return log;
}

// Goes up with each destructor and is not reset here, so compare it with a count read beforehand.
int TRef::deleted = 0;

Ref<TRef> TRef::make() const {
	Ref<TRef> r;
	r.instance();
	return r;
}

void TBase::_bind_methods() {
	ClassDB::bind_method("set_value", &TBase::set_value);
	ClassDB::bind_method("get_value", &TBase::get_value);
	ClassDB::bind_method("set_indexed", &TBase::set_indexed);
	ClassDB::bind_method("get_indexed", &TBase::get_indexed);
	ClassDB::bind_method("virt", &TBase::virt);
	ClassDB::bind_method("join", &TBase::join, 5, 2.5); // defaults of the last two arguments
	// Defaults fill from the right: add3 called by name with only 1 gives 1 * 100 + 5 * 10 + 7 =
	// 157.
	ClassDB::bind_method("add3", &TBase::add3, 5, 7);
	ClassDB::bind_method("get_mode", &TBase::get_mode);
	ClassDB::bind_method("set_mode", &TBase::set_mode);
	ClassDB::bind_method("half", &TBase::half);
	ClassDB::bind_method("name_of", &TBase::name_of);
	ClassDB::bind_method("self", &TBase::self);
	ClassDB::bind_method("as_base", &TBase::as_base);
	ClassDB::bind_method("as_object", &TBase::as_object);
	ClassDB::bind_method("umax", &TBase::umax);
	ClassDB::bind_method("echo", &TBase::echo);
	ClassDB::bind_method("ints", &TBase::ints);
	ClassDB::bind_method("sum13", &TBase::sum13);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "vararg", &TBase::_vararg, MethodInfo("vararg"));

	ClassDB::add_property_group(get_class_static(), "Stuff", "stuff_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	// The index 2 is passed ahead of the value, so this property reads and writes indexed[2].
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "slot2"), "set_indexed", "get_indexed", 2);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "readonly"), "", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "writeonly"), "set_value", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "unbound"), "no_such_setter", "no_such_getter");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "netonly", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NETWORK), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "editoronly", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_value", "get_value");

	BIND_CONSTANT(MODE_A);
	// Only MODE_B joins the enum, filed under "Mode", the part after the dot; MODE_A above stays a
	// plain constant.
	ClassDB::bind_integer_constant(get_class_static(), "TBase.Mode", "MODE_B", MODE_B);
	ADD_SIGNAL(MethodInfo("changed", PropertyInfo(Variant::INT, "value")));
}

bool TBase::_set(const StringName &p_name, const Variant &p_value) {
	// Logged before the name is checked, so refused names leave a trace as well.
	hook_log().push_back("TBase::_set");
	if (p_name == "text") {
		text = p_value;
		return true;
	}
	return false;
}

bool TBase::_get(const StringName &p_name, Variant &r_ret) const {
	hook_log().push_back("TBase::_get");
	if (p_name == "text") {
		r_ret = text;
		return true;
	}
	return false;
}

void TBase::_get_property_list(List<PropertyInfo> *p_list) const {
	// "text" has no ADD_PROPERTY entry, so its listing depends on this hook.
	p_list->push_back(PropertyInfo(Variant::STRING, "text"));
}

void TDerived::_bind_methods() {
	ClassDB::bind_method("only_derived", &TDerived::only_derived);
	ADD_SIGNAL(MethodInfo("derived_signal"));
}

bool TDerived::_set(const StringName &p_name, const Variant &p_value) {
	// Claims no name, so "text" is left to TBase::_set.
	hook_log().push_back("TDerived::_set");
	return false;
}

bool TDerived::_get(const StringName &p_name, Variant &r_ret) const {
	hook_log().push_back("TDerived::_get");
	return false;
}

void TRef::_bind_methods() {
	ClassDB::bind_method("keep", &TRef::keep);
	ClassDB::bind_method("make", &TRef::make);
}

Variant TSink::record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	std::string text = tag + "(";
	for (int i = 0; i < p_argcount; i++) {
		// The comma precedes every argument but the first: tag "a" with 1 and 2 logs "a(1,2)", and
		// no arguments log "a()".
		text += (i ? "," : "") + std::string(String(*p_args[i]).utf8().get_data());
	}
	hook_log().push_back(text + ")");
	r_error.error = Variant::CallError::CALL_OK;
	return Variant();
}

void TSink::_bind_methods() {
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &TSink::record);
	ClassDB::bind_method("kill", &TSink::kill);
	ClassDB::bind_method("plain", &TSink::plain);
	ClassDB::bind_method("act", &TSink::act);
	ClassDB::bind_method("act_then_echo", &TSink::act_then_echo);
}

void register_test_classes() {
	ClassDB::register_class<TSink>();
	ClassDB::register_class<TBase>();
	ClassDB::register_class<TDerived>();
	ClassDB::register_class<TLeaf>();
	// Registered without a creation function, so ClassDB::instance returns null for it and reports
	// an error.
	ClassDB::register_virtual_class<TVirtual>();
	ClassDB::register_class<TRef>();
}
