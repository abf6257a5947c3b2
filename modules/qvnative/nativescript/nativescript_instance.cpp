/*
 * Carries out engine requests on a scripted object by finding the matching callback in the
 * script's class descriptions and calling it with the owner, the callback's data and the
 * instance's userdata. Searches start at the class itself and move towards its bases; a plain call
 * stops at the first match, while multilevel calls visit each matching level. Method calls pass
 * through _call_desc, and returned values through ns_take. Property access also falls back on the
 * library's "_set" and "_get" methods.
 */
#include "modules/qvnative/nativescript/nativescript_instance.h"

#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/nativescript/nativescript_language.h"

#include "core/object/notification_frame.h"

namespace {

const char *const ns_instance_source = "modules/qvnative/nativescript/nativescript";

// A value a library returned, taken over by the engine.
Variant ns_take(quoven_variant p_result) {
	Variant *value = qvn_value<Variant>(&p_result);
	// The copy must come before the explicit destructor call: the result sits in a plain C struct,
	// which would not release the value by itself.
	Variant out = *value;
	value->~Variant();
	return out;
}

// The first description along the chain whose methods hold p_name, or null.
const NativeScriptDesc::Method *ns_find_method(const NativeScriptDesc *p_desc, const StringName &p_name) {
	for (const NativeScriptDesc *d = p_desc; d; d = ns_next_base(p_desc, d)) {
		const auto *E = d->methods.find(p_name);
		if (E) {
			return &E->value();
		}
	}
	return nullptr;
}

// The nearest declaration wins, so a property in the class hides one of the same name in a base.
const NativeScriptDesc::Property *ns_find_property(const NativeScriptDesc *p_desc, const StringName &p_name) {
	for (const NativeScriptDesc *d = p_desc; d; d = ns_next_base(p_desc, d)) {
		auto E = d->properties.find(p_name);
		if (E) {
			return &E.value();
		}
	}
	return nullptr;
}

// Keeps a library-supplied mode within 0 to 6: 6 stays 6, while 7 and -1 both become 0.
int ns_rpc_mode(int p_mode) {
	return (p_mode >= 0 && p_mode <= 6) ? p_mode : 0;
}

// The property description a "_get_property_list" entry gives, or false
// (with the report) for one that is skipped.
bool ns_listed_property(const Variant &p_entry, PropertyInfo &r_info) {
	// An entry that is not a dictionary becomes an empty one, so it is reported and skipped as
	// having no "name".
	const Dictionary d = p_entry.get_type() == Variant::DICTIONARY ? Dictionary(p_entry) : Dictionary();
	const char *skip = nullptr;
	if (!d.has("name")) {
		skip = "Condition \"!d.has(\"name\")\" is true. Continuing.";
	} else if (!d.has("type")) {
		skip = "Condition \"!d.has(\"type\")\" is true. Continuing.";
	} else if ((int64_t)d["type"] < 0 || (int64_t)d["type"] >= Variant::VARIANT_MAX) {
		skip = "Condition \"info.type < 0 || info.type >= Variant::VARIANT_MAX\" is true. Continuing.";
	} else if (String(d["name"]) == "") {
		skip = "Condition \"info.name == \"\"\" is true. Continuing.";
	}
	if (skip) {
		_err_print_error("get_property_list", ns_instance_source, __LINE__, skip);
		return false;
	}
	// Assigned only after the checks pass, so a skipped entry leaves r_info untouched.
	r_info = PropertyInfo();
	// The range was tested on the 64-bit value, so 4294967296 has been refused by now instead of
	// narrowing to type 0.
	r_info.type = (Variant::Type)(int64_t)d["type"];
	r_info.name = d["name"];
	r_info.hint = d.has("hint") ? (PropertyHint)(int64_t)d["hint"] : PROPERTY_HINT_NONE;
	r_info.hint_string = d.has("hint_string") ? String(d["hint_string"]) : String();
	r_info.usage = d.has("usage") ? (uint32_t)(uint64_t)d["usage"] : PROPERTY_USAGE_DEFAULT;
	return true;
}

} // namespace

// Runs no library code; userdata stays null until it is assigned from outside.
NativeScriptInstance::NativeScriptInstance(Object *p_owner, const Ref<NativeScript> &p_script) :
		owner(p_owner),
		script(p_script) {}

NativeScriptInstance::~NativeScriptInstance() {
	// The description can be null here if the class is gone; the destroy callback is then skipped,
	// but the owner is still removed from the script.
	const NativeScriptDesc *desc = script->get_script_desc();
	if (desc && desc->destroy_callback.function) {
		desc->destroy_callback.function(owner, desc->destroy_callback.data, userdata);
	}
	if (owner) {
		script->remove_owner(owner);
	}
}

Variant NativeScriptInstance::_call_desc(const NativeScriptDesc::Method &p_method, int p_argcount, const Variant **p_args) {
	// A method registered without a function acts as one that returns nil.
	if (!p_method.callback.function) {
		return Variant();
	}
	// The library reads the engine's values in place and never keeps them.
	quoven_variant **args = reinterpret_cast<quoven_variant **>(const_cast<Variant **>(p_args));
	return ns_take(p_method.callback.function(owner, p_method.callback.data, userdata, p_argcount, args));
}

// At each level a declared property comes before that level's "_set", but a derived "_set" comes
// before a base's property. If a base declares "hp" and the class has only "_set", "_set" is asked
// first, and the base's setter runs only when the answer is zero.
bool NativeScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	NativeScriptInstance *self = this;
	for (const NativeScriptDesc *d = script->get_script_desc(); d; d = ns_next_base(script->get_script_desc(), d)) {
		auto P = d->properties.find(p_name);
		if (P) {
			const quoven_property_set_callback &setter = P.value().setter;
			// A declared property without a setter ends the search: neither "_set" nor the bases
			// are tried.
			if (!setter.function) {
				return false;
			}
			// The setter takes a non-const pointer, so it gets a local copy and cannot alter the
			// caller's value.
			Variant value = p_value;
			setter.function(owner, setter.data, userdata, reinterpret_cast<quoven_variant *>(&value));
			return true;
		}
		const auto *M = d->methods.find("_set");
		if (M) {
			const Variant name = String(p_name);
			const Variant *args[2] = { &name, &p_value };
			if (!self->_call_desc(M->value(), 2, args).is_zero()) {
				return true;
			}
		}
	}
	return false;
}

// Searches in the same order as set.
bool NativeScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	NativeScriptInstance *self = const_cast<NativeScriptInstance *>(this);
	for (const NativeScriptDesc *d = script->get_script_desc(); d; d = ns_next_base(script->get_script_desc(), d)) {
		auto P = d->properties.find(p_name);
		if (P) {
			const quoven_property_get_callback &getter = P.value().getter;
			if (!getter.function) {
				return false;
			}
			r_ret = ns_take(getter.function(owner, getter.data, userdata));
			return true;
		}
		const auto *M = d->methods.find("_get");
		if (M) {
			const Variant name = String(p_name);
			const Variant *args[1] = { &name };
			r_ret = self->_call_desc(M->value(), 1, args);
			// Nil from "_get" means the name was not handled, so the search goes on; a property
			// served this way cannot report nil as its value.
			if (r_ret.get_type() != Variant::NIL) {
				return true;
			}
		}
	}
	return false;
}

// Lists the script's own properties first, then the entries each level's "_get_property_list"
// returns, class before bases.
void NativeScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	script->get_script_property_list(p_properties);
	NativeScriptInstance *self = const_cast<NativeScriptInstance *>(this);
	for (const NativeScriptDesc *d = script->get_script_desc(); d; d = ns_next_base(script->get_script_desc(), d)) {
		const auto *M = d->methods.find("_get_property_list");
		if (!M) {
			continue;
		}
		const Variant res = self->_call_desc(M->value(), 0, nullptr);
		if (res.get_type() != Variant::ARRAY) {
			_err_print_error("get_property_list", ns_instance_source, __LINE__, "Condition \"res.get_type() != Variant::ARRAY\" is true.");
			// A result that is not an array ends the whole walk: further bases are not asked, but
			// entries already added stay.
			return;
		}
		const Array entries = res;
		for (int i = 0; i < entries.size(); i++) {
			PropertyInfo info;
			// A bad entry is dropped alone; the rest of the array is still read.
			if (ns_listed_property(entries[i], info)) {
				p_properties->push_back(info);
			}
		}
	}
}

Variant::Type NativeScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	// Only declared properties are searched; names that "_get" would answer are not known here.
	const NativeScriptDesc::Property *property = ns_find_property(script->get_script_desc(), p_name);
	if (!property) {
		return Variant::NIL;
	}
	if (r_is_valid) {
		*r_is_valid = true;
	}
	return property->info.type;
}

void NativeScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	script->get_script_method_list(p_list);
}

bool NativeScriptInstance::has_method(const StringName &p_method) const {
	return script->has_method(p_method);
}

Variant NativeScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const NativeScriptDesc::Method *method = ns_find_method(script->get_script_desc(), p_method);
	if (!method) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	// Set before the call because the callback has no way to report an error: once a method is
	// found, the call counts as OK, even if it has no function and yields nil.
	r_error.error = Variant::CallError::CALL_OK;
	return _call_desc(*method, p_argcount, p_args);
}

// Runs the method on each level that has it, class first, and discards the results.
void NativeScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// A level that frees the owner takes this instance with it: the walk
	// then ends without reading either again.
	NotificationFrame watch(owner, false);
	for (const NativeScriptDesc *d = script->get_script_desc(); d; d = ns_next_base(script->get_script_desc(), d)) {
		const auto *E = d->methods.find(p_method);
		if (E) {
			_call_desc(E->value(), p_argcount, p_args);
			if (watch.freed) {
				return;
			}
		}
	}
}

void NativeScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// The chain can only be walked towards the bases, so it is collected first and then read
	// backwards: for C over B over A it holds C, B, A, and the calls run A, B, C.
	Vector<const NativeScriptDesc *> chain;
	for (const NativeScriptDesc *d = script->get_script_desc(); d; d = ns_next_base(script->get_script_desc(), d)) {
		chain.push_back(d);
	}
	NotificationFrame watch(owner, false); // as in call_multilevel
	for (int i = chain.size() - 1; i >= 0; i--) {
		const auto *E = chain[i]->methods.find(p_method);
		if (E) {
			_call_desc(E->value(), p_argcount, p_args);
			if (watch.freed) {
				return;
			}
		}
	}
}

void NativeScriptInstance::notification(int p_notification) {
	const Variant what = p_notification;
	const Variant *args[1] = { &what };
	// A derived "_notification" does not replace a base's; both receive the number.
	call_multilevel("_notification", args, 1);
}

// A missing "_to_string" gives an empty string silently, while one that returns something other
// than a string is also reported. Both set r_valid to false.
String NativeScriptInstance::to_string(bool *r_valid) {
	if (has_method("_to_string")) {
		Variant::CallError err;
		const Variant ret = call("_to_string", nullptr, 0, err);
		if (err.error == Variant::CallError::CALL_OK) {
			if (ret.get_type() == Variant::STRING) {
				if (r_valid) {
					*r_valid = true;
				}
				return ret;
			}
			if (r_valid) {
				*r_valid = false;
			}
			_err_print_error("to_string", ns_instance_source, __LINE__, "Method failed. Returning: String()");
			return String();
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

void NativeScriptInstance::refcount_incremented() {
	Variant::CallError err;
	call("_refcount_incremented", nullptr, 0, err);
	// The method is optional, so its absence is not reported.
	if (err.error != Variant::CallError::CALL_OK && err.error != Variant::CallError::CALL_METHOD_NOT_FOUND) {
		ERR_PRINT("Failed to invoke _refcount_incremented - should not happen");
	}
}

bool NativeScriptInstance::refcount_decremented() {
	Variant::CallError err;
	const Variant ret = call("_refcount_decremented", nullptr, 0, err);
	if (err.error == Variant::CallError::CALL_OK) {
		// Once the library has this method its result decides, and a zero value means false;
		// without the method the answer is true.
		return !ret.is_zero();
	}
	if (err.error != Variant::CallError::CALL_METHOD_NOT_FOUND) {
		ERR_PRINT("Failed to invoke _refcount_decremented - should not happen");
	}
	return true;
}

Ref<Script> NativeScriptInstance::get_script() const {
	return script;
}

int NativeScriptInstance::get_rpc_mode(const StringName &p_method) const {
	const NativeScriptDesc::Method *method = ns_find_method(script->get_script_desc(), p_method);
	// The nearest method in the chain decides, and an unknown name gives mode 0.
	return method ? ns_rpc_mode(method->rpc_mode) : 0;
}

int NativeScriptInstance::get_rset_mode(const StringName &p_variable) const {
	const NativeScriptDesc::Property *property = ns_find_property(script->get_script_desc(), p_variable);
	return property ? ns_rpc_mode(property->rset_mode) : 0;
}

ScriptLanguage *NativeScriptInstance::get_language() {
	return NativeScriptLanguage::singleton;
}
