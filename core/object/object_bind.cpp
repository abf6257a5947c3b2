// Object's script-facing interface: the methods, signal and constants every
// object registers, with the helpers behind them (metadata, sub-name access,
// deferred forms, the script attachment).

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/notification_frame.h"
#include "core/object/object_connection.h"
#include "core/object/property_info.h"
#include "core/object/ref_ptr.h"
#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"

// Connects the native Object methods to script callers: _bind_methods publishes them by name, and
// small wrappers stand in where a native form uses an out parameter, a List or a variable argument
// count. Lists come back to scripts as arrays, and paths become chains of names that are read or
// written one step at a time. set_script and set_script_instance share the script and
// script_instance members and both go through _hold_script, which keeps the reference count.
// Deferred forms hand the message queue this object's instance id instead of running at once.
void Object::_hold_script(Object *p_script) {
	// Held by a count: only reference-counted objects can be scripts.
	Reference *new_script = Object::cast_to<Reference>(p_script);
	if (new_script && !new_script->reference()) {
		new_script = nullptr; // being released on another thread
	}
	Reference *old = Object::cast_to<Reference>(script);
	// The new count is taken before the old one is dropped, so holding the same script again takes
	// a count of 1 to 2 and back to 1, never to zero. The member is also replaced before the old
	// script can be deleted, so nothing run by that deletion finds the dying script here.
	script = new_script;
	if (old && old->unreference()) {
		Reference::delete_unreferenced(old);
	}
}

// Works in a fixed order: let go of the old instance, swap the script, make a new instance, then
// announce it. Null detaches the script and leaves no instance.
void Object::set_script(Object *p_script) {
	// The script is held as a reference, and an object that is not counted
	// makes none: it is compared as the reference it would be.
	if (script == Object::cast_to<Reference>(p_script)) {
		return;
	}
	// A script swapped from one of its own running functions keeps its
	// instance until those calls end, as when the object frees itself.
	if (script_instance && !script_instance->outlive_owner()) {
		memdelete(script_instance);
	}
	// Must be null before instance_create runs, because the test after it takes a non-null value
	// to mean that the language has already attached an instance.
	script_instance = nullptr;
	_hold_script(p_script);
	Script *s = Object::cast_to<Script>(script);
	if (s && s->can_instance()) {
		// A language may hand the object its instance itself before the
		// initializer runs, and the initializer may start threads that call
		// methods on this object: storing the same pointer again would race
		// with their reads of it. The initializer may also free the object,
		// or swap the script itself (detach it, say): that inner swap stands,
		// and the instance made here, handed over and then let go by it,
		// ended with the initializer's call.
		const Object *attached = script;
		NotificationFrame watch(this, false);
		ScriptInstance *made = s->instance_create(this);
		// The freed flag is tested first because reading script touches this object, which may be
		// gone; watch itself lives on the stack.
		if (watch.freed || (made && script != attached)) {
			return;
		}
		if (script_instance == nullptr) {
			script_instance = made;
		}
	}
	// Sent for a detached script too, and for one that cannot be instanced. It comes last because
	// a connected method may free this object or set another script.
	emit_signal("script_changed");
}

// Attaches a ready-made instance and takes the script from it, without emitting script_changed.
// Called from within set_script's instance_create, it holds the same script again, which leaves
// the count as it was.
void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	if (script_instance && !script_instance->outlive_owner()) { // as in set_script
		memdelete(script_instance);
	}
	script_instance = p_instance;
	// A null instance drops the script as well, so the two members are cleared together.
	_hold_script(p_instance ? p_instance->get_script().ptr() : nullptr);
}

// Follows the names from left to right: for "position", "x" it gets the property position and then
// asks that value for x. The first failure ends the walk, and the result is then whatever the
// failing step returned, so callers that care must look at r_valid.
Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	bool valid = false;
	Variant current = get(p_names[0], &valid);
	for (int i = 1; i < p_names.size() && valid; i++) {
		current = current.get_named(p_names[i], &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return current;
}

// Changes a value nested inside a property by reading down the chain, replacing the innermost
// value and writing each level back into the one above. With names transform, origin, x and the
// value 5, the stack holds transform, origin, 5; x is set in origin, origin in transform, and
// transform on the object.
void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}
	if (p_names.size() == 1) {
		set(p_names[0], p_value, r_valid);
		return;
	}
	bool valid = false;
	// Gives the steps below a flag to test even when the caller did not ask for one.
	if (!r_valid) {
		r_valid = &valid;
	}

	List<Variant> value_stack;
	value_stack.push_back(get(p_names[0], r_valid));
	if (!*r_valid) {
		return;
	}
	// Stops short of the last name, whose value is p_value and need not be read. After the push
	// that follows, the stack has one entry per name.
	for (int i = 1; i < p_names.size() - 1; i++) {
		value_stack.push_back(value_stack.back()->get().get_named(p_names[i], r_valid));
		if (!*r_valid) {
			return;
		}
	}
	value_stack.push_back(p_value); // p_names[p_names.size() - 1]

	// At each pass the back of the stack is the value for p_names[i] and the entry before it is
	// its container. The loop ends with the property's own new value alone on the stack.
	for (int i = p_names.size() - 1; i > 0; i--) {
		value_stack.back()->prev()->get().set_named(p_names[i], value_stack.back()->get(), r_valid);
		value_stack.erase(value_stack.back());
		// Returning here means the final set on the object is not reached when an inner step is
		// refused.
		if (!*r_valid) {
			return;
		}
	}
	set(p_names[0], value_stack.back()->get(), r_valid);
}

// Setting nil removes the entry, so a nil value is not stored and has_meta answers false
// afterwards.
void Object::set_meta(const String &p_name, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		_metadata().erase(p_name);
		return;
	}
	_metadata()[p_name] = p_value;
}

void Object::remove_meta(const String &p_name) {
	_metadata().erase(p_name);
}

Variant Object::get_meta(const String &p_name) const {
	const Dictionary &metadata = _metadata();
	// A missing name is reported as an error and gives nil; ask has_meta first when the entry is
	// optional.
	ERR_FAIL_COND_V(!metadata.has(p_name), Variant());
	return metadata[p_name];
}

bool Object::has_meta(const String &p_name) const {
	// Tests the pointer directly, so an object without a metadata dictionary answers false.
	return metadata && metadata->has(p_name);
}

// Appends to p_list without clearing it, and adds nothing when there is no metadata.
void Object::get_meta_list(List<String> *p_list) const {
	if (!metadata) {
		return;
	}
	for (const Variant *k = metadata->next(); k; k = metadata->next(k)) {
		p_list->push_back(*k);
	}
}

// Hook used by tr; while it is null, messages come back unchanged.
StringName (*Object::translate_func)(const StringName &p_message) = nullptr;

StringName Object::tr(const StringName &p_message) const {
	if (!message_translation || !translate_func) {
		return p_message;
	}
	return translate_func(p_message);
}

// Queues the instance id instead of this pointer, so the queue entry does not depend on the object
// still being alive when its turn comes.
void Object::call_deferred(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	MessageQueue::get_singleton()->push_call(get_instance_id(), p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

void Object::call_deferred(const StringName &p_method) {
	MessageQueue::get_singleton()->push_call(get_instance_id(), p_method);
}

void Object::set_deferred(const StringName &p_property, const Variant &p_value) {
	MessageQueue::get_singleton()->push_set(get_instance_id(), p_property, p_value);
}

// The checks the variadic script forms make on their leading method or signal name.
static bool _check_leading_name(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// The count comes first, since p_args[0] cannot be read when there are no arguments.
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = 0;
		return false;
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_error.expected_type = Variant::STRING;
		return false;
	}
	return true;
}

// Splits the name from the arguments: call("move", 1, 2) arrives with a count of 3 and runs move
// with 2. The outcome in r_error is left to call itself, so it is not set to CALL_OK here.
Variant Object::_call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_leading_name(p_args, p_argcount, r_error)) {
		return Variant();
	}
	StringName method = *p_args[0];
	return call(method, &p_args[1], p_argcount - 1, r_error);
}

Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_leading_name(p_args, p_argcount, r_error)) {
		return Variant();
	}
	// Reports only that the request was accepted. The method runs later, when its own errors can
	// no longer reach this r_error.
	r_error.error = Variant::CallError::CALL_OK;
	StringName method = *p_args[0];
	MessageQueue::get_singleton()->push_call(get_instance_id(), method, &p_args[1], p_argcount - 1, true);
	return Variant();
}

Variant Object::_emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// Filled in before the test so that the early return carries it; replaced once the arguments
	// have passed.
	r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
	ERR_FAIL_COND_V(p_argcount < 1, Variant());
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_error.expected_type = Variant::STRING;
		// The condition is known to hold inside this branch; the macro is here to report the
		// failure and return.
		ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	}
	r_error.error = Variant::CallError::CALL_OK;
	StringName signal = *p_args[0];
	// With the name alone, as in emit_signal("done"), the count passed on is 0 and the array is
	// null.
	const Variant **args = p_argcount > 1 ? &p_args[1] : nullptr;
	emit_signal(signal, args, p_argcount - 1);
	// The Error from emit_signal is not passed on, so scripts get nil whatever happened in the
	// connected methods.
	return Variant();
}

void Object::_set_bind(const String &p_name, const Variant &p_value) {
	set(p_name, p_value);
}

Variant Object::_get_bind(const String &p_name) const {
	return get(p_name);
}

void Object::_set_indexed_bind(const NodePath &p_path, const Variant &p_value) {
	// Converted to a property path first, so that the subnames hold the whole chain with the
	// property at its head, as set_indexed expects.
	set_indexed(p_path.get_as_property_path().get_subnames(), p_value);
}

Variant Object::_get_indexed_bind(const NodePath &p_path) const {
	return get_indexed(p_path.get_as_property_path().get_subnames());
}

Array Object::_get_property_list_bind() const {
	List<PropertyInfo> lpi;
	get_property_list(&lpi);
	return convert_property_list(&lpi);
}

Array Object::_get_method_list_bind() const {
	List<MethodInfo> ml;
	ClassDB::get_method_list(get_class_name(), &ml);
	// Script methods are added after the class's own. A script that is held without an instance
	// contributes none.
	if (script_instance) {
		script_instance->get_method_list(&ml);
	}
	return convert_method_list(&ml);
}

PoolVector<String> Object::_get_meta_list_bind() const {
	PoolVector<String> names;
	List<String> keys;
	get_meta_list(&keys);
	for (List<String>::Element *E = keys.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return names;
}

RefPtr Object::_get_script_bind() const {
	// The Ref gives the caller a count of its own, so the returned script stays alive even if this
	// object then lets go of it.
	return Ref<Reference>(Object::cast_to<Reference>(script));
}

// Each element of p_args is a dictionary describing one parameter, and a key left out keeps
// PropertyInfo's default. add_user_signal refuses an empty name, a class signal's name and one
// already in the signal table.
void Object::_add_user_signal(const String &p_name, const Array &p_args) {
	MethodInfo mi;
	mi.name = p_name;
	for (int i = 0; i < p_args.size(); i++) {
		Dictionary d = p_args[i];
		PropertyInfo param;
		if (d.has("name")) {
			param.name = d["name"];
		}
		if (d.has("type")) {
			param.type = (Variant::Type)(int)d["type"];
		}
		mi.arguments.push_back(param);
	}
	add_user_signal(mi);
}

Array Object::_get_signal_list() const {
	List<MethodInfo> signal_list;
	get_signal_list(&signal_list);
	return convert_method_list(&signal_list);
}

// Copies every outgoing connection and keeps those of the one signal: with three signals of two
// connections each, six are copied and two returned. An unknown signal gives an empty array, not
// an error.
Array Object::_get_signal_connection_list(const String &p_signal) const {
	List<Connection> conns;
	get_all_signal_connections(&conns);
	Array ret;
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.signal == p_signal) {
			Dictionary rc;
			rc["signal"] = c.signal;
			rc["method"] = c.method;
			rc["source"] = c.source;
			rc["target"] = c.target;
			rc["binds"] = c.binds;
			rc["flags"] = c.flags;
			ret.push_back(rc);
		}
	}
	return ret;
}

Array Object::_get_incoming_connections() const {
	List<Connection> conns;
	get_incoming_connections(&conns);
	Array ret;
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		// The keys here are signal_name and method_name, unlike signal and method in the outgoing
		// list. The target is left out because it is this object.
		Dictionary conn_data;
		conn_data["source"] = E->get().source;
		conn_data["signal_name"] = E->get().signal;
		conn_data["method_name"] = E->get().method;
		ret.push_back(conn_data);
	}
	return ret;
}

// Gives the binding a single function to point at, since connect is overloaded and its bare
// address would be ambiguous.
Error Object::_connect_bind(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	return connect(p_signal, p_to_object, p_to_method, p_binds, p_flags);
}

// The strings are the names scripts use, so renaming one breaks its callers even when the C++
// method stays the same.
void Object::_bind_methods() {
	ClassDB::bind_method("get_class", &Object::get_class);
	ClassDB::bind_method("is_class", &Object::is_class);
	ClassDB::bind_method("set", &Object::_set_bind);
	ClassDB::bind_method("get", &Object::_get_bind);
	ClassDB::bind_method("set_indexed", &Object::_set_indexed_bind);
	ClassDB::bind_method("get_indexed", &Object::_get_indexed_bind);
	ClassDB::bind_method("get_property_list", &Object::_get_property_list_bind);
	ClassDB::bind_method("get_method_list", &Object::_get_method_list_bind);
	ClassDB::bind_method("notification", &Object::_notification_bind, false);
	ClassDB::bind_method("to_string", &Object::to_string);
	ClassDB::bind_method("get_instance_id", &Object::get_instance_id);
	ClassDB::bind_method("set_script", &Object::set_script);
	ClassDB::bind_method("get_script", &Object::_get_script_bind);
	ClassDB::bind_method("set_meta", &Object::set_meta);
	ClassDB::bind_method("remove_meta", &Object::remove_meta);
	ClassDB::bind_method("get_meta", &Object::get_meta);
	ClassDB::bind_method("has_meta", &Object::has_meta);
	ClassDB::bind_method("get_meta_list", &Object::_get_meta_list_bind);
	ClassDB::bind_method("add_user_signal", &Object::_add_user_signal, Array());
	ClassDB::bind_method("has_user_signal", &Object::_has_user_signal);

	// The MethodInfo describes just the leading name; further arguments reach the function through
	// p_args and p_argcount.
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "emit_signal", &Object::_emit_signal, MethodInfo("emit_signal", PropertyInfo(Variant::STRING, "signal")));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call", &Object::_call_bind, MethodInfo("call", PropertyInfo(Variant::STRING, "method")));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_deferred", &Object::_call_deferred_bind, MethodInfo("call_deferred", PropertyInfo(Variant::STRING, "method")));

	ClassDB::bind_method("set_deferred", &Object::set_deferred);
	ClassDB::bind_method("callv", &Object::callv);
	ClassDB::bind_method("has_method", &Object::has_method);
	ClassDB::bind_method("has_signal", &Object::has_signal);
	ClassDB::bind_method("get_signal_list", &Object::_get_signal_list);
	ClassDB::bind_method("get_signal_connection_list", &Object::_get_signal_connection_list);
	ClassDB::bind_method("get_incoming_connections", &Object::_get_incoming_connections);
	// The trailing values are defaults for the last parameters, binds and flags, so scripts may
	// connect with three arguments.
	ClassDB::bind_method("connect", &Object::_connect_bind, Array(), 0);
	ClassDB::bind_method("disconnect", &Object::disconnect);
	ClassDB::bind_method("is_connected", &Object::is_connected);
	ClassDB::bind_method("set_block_signals", &Object::set_block_signals);
	ClassDB::bind_method("is_blocking_signals", &Object::is_blocking_signals);
	ClassDB::bind_method("property_list_changed_notify", &Object::property_list_changed_notify);
	ClassDB::bind_method("set_message_translation", &Object::set_message_translation);
	ClassDB::bind_method("can_translate_messages", &Object::can_translate_messages);
	ClassDB::bind_method("tr", &Object::tr);
	ClassDB::bind_method("is_queued_for_deletion", &Object::is_queued_for_deletion);

	ClassDB::add_virtual_method("Object", MethodInfo("free"), false);

	// Registering it with the class lets connect accept script_changed and makes add_user_signal
	// refuse that name.
	ADD_SIGNAL(MethodInfo("script_changed"));

	BIND_CONSTANT(NOTIFICATION_POSTINITIALIZE);
	BIND_CONSTANT(NOTIFICATION_PREDELETE);
	// The connection flags are tested bit by bit, so a script may combine several, such as
	// deferred and one-shot, in one flags value.
	BIND_CONSTANT(CONNECT_DEFERRED);
	BIND_CONSTANT(CONNECT_PERSIST);
	BIND_CONSTANT(CONNECT_ONESHOT);
	BIND_CONSTANT(CONNECT_REFERENCE_COUNTED);
}
