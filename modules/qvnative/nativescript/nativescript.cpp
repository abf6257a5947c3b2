#include "modules/qvnative/nativescript/nativescript.h"

#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "modules/qvnative/nativescript/nativescript_instance.h"
#include "modules/qvnative/nativescript/nativescript_language.h"

namespace {

const char *const ns_script_source = "modules/qvnative/nativescript/nativescript";

// The description and its bases of the same library, most derived first.
template <class F>
void ns_walk_chain(const NativeScriptDesc *p_desc, F p_visit) {
	for (const NativeScriptDesc *d = p_desc; d; d = ns_next_base(p_desc, d)) {
		if (p_visit(*d)) {
			return;
		}
	}
}

// The documentation of the first record named p_name along the chain.
template <class Lookup>
String ns_chain_documentation(const NativeScriptDesc *p_desc, const char *p_function, Lookup p_lookup) {
	if (!p_desc) {
		_err_print_error(p_function, ns_script_source, __LINE__, "Condition \"!script_data\" is true. Returned: \"\"");
		return "";
	}
	String documentation;
	bool found = false;
	ns_walk_chain(p_desc, [&](const NativeScriptDesc &d) {
		found = p_lookup(d, documentation);
		return found;
	});
	if (!found) {
		_err_print_error(p_function, ns_script_source, __LINE__, "Method failed. Returning: \"\"");
	}
	return documentation;
}

// The method or signal descriptions of the chain, one per name, most derived kept.
template <class Record>
void ns_list_infos(const NativeScriptDesc *p_desc, Map<StringName, Record> NativeScriptDesc::*p_member, List<MethodInfo> *r_list) {
	if (!p_desc) {
		return;
	}
	Set<MethodInfo> infos;
	ns_walk_chain(p_desc, [&](const NativeScriptDesc &d) {
		for (const auto *E = (d.*p_member).front(); E; E = E->next()) {
			if (!infos.has(E->value().info)) {
				infos.insert(E->value().info);
			}
		}
		return false;
	});
	for (const auto *E = infos.front(); E; E = E->next()) {
		r_list->push_back(E->get());
	}
}

} // namespace

NativeScript::NativeScript() {
	owners_lock = Mutex::create(true);
}

NativeScript::~NativeScript() {
	if (NativeScriptLanguage::singleton) {
		NativeScriptLanguage::singleton->unregister_script(this);
	}
	if (owners_lock) {
		memdelete(owners_lock);
		owners_lock = nullptr;
	}
}

void NativeScript::set_library(Ref<QVNativeLibrary> p_library) {
	if (library.is_valid()) {
		_err_print_error("set_library", ns_script_source, __LINE__, "Library in NativeScript already set. Do nothing.", "", ERROR_TYPE_WARNING);
		return;
	}
	if (p_library.is_null()) {
		return;
	}
	library = p_library;
	lib_path = library->get_current_library_path();
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	if (!language) {
		return;
	}
	// Libraries are opened on the main thread only; a loader thread leaves
	// the work for the language's next frame.
	if (Thread::get_caller_id() == Thread::get_main_id()) {
		language->init_library(library);
		language->register_script(this);
	} else {
		language->defer_library(library, this);
	}
}

NativeScriptDesc *NativeScript::get_script_desc() const {
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	return language ? language->find_desc(lib_path, class_sname) : nullptr;
}

bool NativeScript::can_instance() const {
	return get_script_desc() != nullptr;
}

Ref<Script> NativeScript::get_base_script() const {
	const NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		return Ref<Script>();
	}
	Ref<NativeScript> ns = Ref<NativeScript>(Object::cast_to<NativeScript>(NativeScriptLanguage::singleton->create_script()));
	if (!ns.is_valid()) {
		_err_print_error("get_base_script", ns_script_source, __LINE__, "Condition \"!ns.is_valid()\" is true. Returned: Ref<Script>()");
		return Ref<Script>();
	}
	ns->set_class_name(desc->base);
	ns->set_library(library);
	return ns;
}

StringName NativeScript::get_instance_base_type() const {
	const NativeScriptDesc *desc = get_script_desc();
	return desc ? desc->native_base : StringName();
}

ScriptInstance *NativeScript::instance_create(Object *p_this) {
	const NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		return nullptr;
	}
	NativeScriptInstance *instance = memnew(NativeScriptInstance(p_this, Ref<NativeScript>(this)));
	// A class registered without a create function would be called through a
	// null pointer and crash the game: its instances have no user data.
	if (desc->create_callback.function) {
		instance->userdata = desc->create_callback.function(p_this, desc->create_callback.data);
	}
	owners_lock->lock();
	instance_owners.insert(p_this);
	owners_lock->unlock();
	return instance;
}

void NativeScript::remove_owner(Object *p_owner) {
	owners_lock->lock();
	instance_owners.erase(p_owner);
	owners_lock->unlock();
}

bool NativeScript::instance_has(const Object *p_this) const {
	owners_lock->lock();
	const bool has = instance_owners.has(const_cast<Object *>(p_this));
	owners_lock->unlock();
	return has;
}

bool NativeScript::has_method(const StringName &p_method) const {
	bool found = false;
	ns_walk_chain(get_script_desc(), [&](const NativeScriptDesc &d) {
		found = d.methods.has(p_method);
		return found;
	});
	return found;
}

MethodInfo NativeScript::get_method_info(const StringName &p_method) const {
	MethodInfo info;
	ns_walk_chain(get_script_desc(), [&](const NativeScriptDesc &d) {
		const auto *E = d.methods.find(p_method);
		if (E) {
			info = E->value().info;
		}
		return E != nullptr;
	});
	return info;
}

bool NativeScript::is_tool() const {
	const NativeScriptDesc *desc = get_script_desc();
	return desc && desc->is_tool;
}

ScriptLanguage *NativeScript::get_language() const {
	return NativeScriptLanguage::singleton;
}

bool NativeScript::has_script_signal(const StringName &p_signal) const {
	bool found = false;
	ns_walk_chain(get_script_desc(), [&](const NativeScriptDesc &d) {
		found = d.signals.has(p_signal);
		return found;
	});
	return found;
}

void NativeScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	ns_list_infos(get_script_desc(), &NativeScriptDesc::signals, r_signals);
}

void NativeScript::get_script_method_list(List<MethodInfo> *p_list) const {
	ns_list_infos(get_script_desc(), &NativeScriptDesc::methods, p_list);
}

bool NativeScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	bool found = false;
	ns_walk_chain(get_script_desc(), [&](const NativeScriptDesc &d) {
		auto E = d.properties.find(p_property);
		if (E) {
			r_value = E.value().default_value;
			found = true;
		}
		return found;
	});
	return found;
}

void NativeScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	const NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		return;
	}
	// On a list with entries every block goes right after the entry that was
	// last on arrival, so bases end up first; on an empty one each block is
	// appended, the class's own first.
	List<PropertyInfo>::Element *anchor = p_list->back();
	Set<StringName> claimed;
	ns_walk_chain(desc, [&](const NativeScriptDesc &d) {
		List<PropertyInfo>::Element *at = anchor;
		for (auto E = d.properties.front(); E; E = E.next()) {
			if (claimed.has(E.key())) {
				continue;
			}
			claimed.insert(E.key());
			at = at ? p_list->insert_after(at, E.value().info) : p_list->push_back(E.value().info);
		}
		return false;
	});
}

String NativeScript::get_class_documentation() const {
	const NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		_err_print_error("get_class_documentation", ns_script_source, __LINE__, "Condition \"!script_data\" is true. Returned: \"\"");
		return "";
	}
	return desc->documentation;
}

String NativeScript::get_method_documentation(const StringName &p_method) const {
	return ns_chain_documentation(get_script_desc(), "get_method_documentation", [&](const NativeScriptDesc &d, String &r_doc) {
		const auto *E = d.methods.find(p_method);
		if (E) {
			r_doc = E->value().documentation;
		}
		return E != nullptr;
	});
}

String NativeScript::get_signal_documentation(const StringName &p_signal_name) const {
	return ns_chain_documentation(get_script_desc(), "get_signal_documentation", [&](const NativeScriptDesc &d, String &r_doc) {
		const auto *E = d.signals.find(p_signal_name);
		if (E) {
			r_doc = E->value().documentation;
		}
		return E != nullptr;
	});
}

String NativeScript::get_property_documentation(const StringName &p_path) const {
	return ns_chain_documentation(get_script_desc(), "get_property_documentation", [&](const NativeScriptDesc &d, String &r_doc) {
		auto E = d.properties.find(p_path);
		if (E) {
			r_doc = E.value().documentation;
		}
		return bool(E);
	});
}

Variant NativeScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (lib_path.empty() || class_name.empty() || library.is_null()) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	const NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	Object *owner = desc->native_base == StringName() ? memnew(Reference) : ClassDB::instance(desc->native_base);
	if (!owner) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	Reference *r = Object::cast_to<Reference>(owner);
	Ref<Reference> ref;
	if (r) {
		ref = Ref<Reference>(r);
	}
	ScriptInstance *instance = instance_create(owner);
	owner->set_script_instance(instance);
	if (!instance) {
		if (!r) {
			memdelete(owner);
		}
		return Variant();
	}
	if (r) {
		return ref;
	}
	return owner;
}

void NativeScript::_bind_methods() {
	ClassDB::bind_method("set_class_name", &NativeScript::set_class_name);
	ClassDB::bind_method("get_class_name", &NativeScript::get_class_name);
	ClassDB::bind_method("set_library", &NativeScript::set_library);
	ClassDB::bind_method("get_library", &NativeScript::get_library);
	ClassDB::bind_method("set_script_class_name", &NativeScript::set_script_class_name);
	ClassDB::bind_method("get_script_class_name", &NativeScript::get_script_class_name);
	ClassDB::bind_method("set_script_class_icon_path", &NativeScript::set_script_class_icon_path);
	ClassDB::bind_method("get_script_class_icon_path", &NativeScript::get_script_class_icon_path);
	ClassDB::bind_method("get_class_documentation", &NativeScript::get_class_documentation);
	ClassDB::bind_method("get_method_documentation", &NativeScript::get_method_documentation);
	ClassDB::bind_method("get_signal_documentation", &NativeScript::get_signal_documentation);
	ClassDB::bind_method("get_property_documentation", &NativeScript::get_property_documentation);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &NativeScript::_new, MethodInfo("new"));

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "class_name"), "set_class_name", "get_class_name");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "library", PROPERTY_HINT_RESOURCE_TYPE, "QVNativeLibrary"), "set_library", "get_library");
	ADD_GROUP("Script Class", "script_class_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "script_class_name"), "set_script_class_name", "get_script_class_name");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "script_class_icon_path", PROPERTY_HINT_FILE), "set_script_class_icon_path", "get_script_class_icon_path");
}
