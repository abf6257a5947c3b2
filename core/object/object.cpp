#include "core/object/object.h"

#include "core/base/os_core.h"
#include "core/base/rw_lock.h"
#include "core/object/class_db.h"
#include "core/object/instance_table.h"
#include "core/object/notification_frame.h"
#include "core/object/object_free_guard.h"
#include "core/object/property_info.h"
#include "core/object/ref_ptr.h"
#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/string/core_string_names.h"
#include "core/string/print_string.h"
#include "core/variant/variant.h"

#include "core/templates/hash_map.h"

#include <cstdio>

/* ObjectDB */

namespace {

// Addresses go through the same 64-bit mixer as integer keys, so the
// alignment zeros in the low bits do not crowd a few buckets.
struct ObjectPtrHash {
	static QV_FORCE_INLINE uint32_t hash(const Object *p_obj) { return hash_one_uint64((uint64_t)(uintptr_t)p_obj); }
};

typedef HashMap<const Object *, ObjectID, ObjectPtrHash> InstanceCheckMap;
typedef HashMap<ObjectID, Object *> InstanceOrderMap;

RWLock *objectdb_lock = nullptr; // created by ObjectDB::setup, destroyed by cleanup
ObjectID objectdb_counter = 1; // the last id issued: the first object gets 2
bool objectdb_tables_gone = false; // set when the tables are destroyed at process exit

// Function-local tables: ready whenever the first object is made, whatever
// the order of static initialisation. A process that ends through exit()
// destroys them with the other statics; an object freed after that (one a
// static held) must not reach them, and says so: objects are released
// before the database goes, or are not held by statics.
struct ObjectTables {
	InstanceTable instances; // every lookup by id
	// The same entries again, for the walks alone (the leak report, the
	// listing of every object): they go in this table's order, bucket by
	// bucket, which the lookup table's layout does not keep.
	InstanceOrderMap order;
	InstanceCheckMap checks;
	~ObjectTables() { objectdb_tables_gone = true; }
};
ObjectTables &objectdb_tables() {
	static ObjectTables t;
	return t;
}
InstanceTable &objectdb_instances() {
	return objectdb_tables().instances;
}
InstanceOrderMap &objectdb_order() {
	return objectdb_tables().order;
}
InstanceCheckMap &objectdb_checks() {
	return objectdb_tables().checks;
}

} // namespace

void ObjectDB::setup() {
	if (!objectdb_lock) {
		objectdb_lock = RWLock::create();
	}
}

ObjectID ObjectDB::register_object(Object *p_object) {
	RWLockWrite w(objectdb_lock);
	ObjectID id = ++objectdb_counter;
	objectdb_instances().insert(id, p_object);
	objectdb_order().put(id, p_object);
	objectdb_checks().put(p_object, id);
	return id;
}

void ObjectDB::unregister_object(Object *p_object) {
	if (unlikely(objectdb_tables_gone)) {
		// The loggers may be gone as well.
		fprintf(stderr, "ERROR: an object was freed after the object database was destroyed.\n");
		return;
	}
	RWLockWrite w(objectdb_lock);
	ObjectID id = p_object->get_instance_id();
	objectdb_instances().erase(id);
	objectdb_order().erase(id);
	objectdb_checks().erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_id) {
	// Without the lock first: this runs for every deferred call, and a lookup
	// that overlapped a registration is asked again under the lock.
	Object *found;
	if (objectdb_instances().find_unlocked(p_id, &found)) {
		return found;
	}
	RWLockRead r(objectdb_lock);
	return objectdb_instances().find(p_id);
}

void ObjectDB::prefetch_instance(ObjectID p_id) {
	objectdb_instances().prefetch(p_id);
}

bool ObjectDB::is_live_object(Object *p_object) {
	RWLockRead r(objectdb_lock);
	return objectdb_checks().has(p_object);
}

int ObjectDB::get_object_count() {
	RWLockRead r(objectdb_lock);
	return objectdb_instances().size();
}

void ObjectDB::for_each_object(void (*p_func)(Object *, void *), void *p_user) {
	RWLockRead r(objectdb_lock);
	const InstanceOrderMap &order = objectdb_order();
	for (const ObjectID *id = order.next(nullptr); id; id = order.next(id)) {
		p_func(order.get(*id), p_user);
	}
}

void ObjectDB::cleanup() {
	{
		RWLockWrite w(objectdb_lock);
		InstanceTable &instances = objectdb_instances();
		if (!instances.empty()) {
			WARN_PRINT("ObjectDB instances leaked at exit (run with --verbose for details).");
			if (OSCore::get_singleton() && OSCore::get_singleton()->is_stdout_verbose()) {
				MethodBind *node_get_name = ClassDB::get_method("Node", "get_name");
				MethodBind *resource_get_path = ClassDB::get_method("Resource", "get_path");
				Variant::CallError call_error;
				const InstanceOrderMap &order = objectdb_order();
				for (const ObjectID *id = order.next(nullptr); id; id = order.next(id)) {
					Object *obj = order.get(*id);
					String extra_info;
					if (node_get_name && obj->is_class("Node")) {
						extra_info = " - Node name: " + String(node_get_name->call(obj, nullptr, 0, call_error));
					}
					if (resource_get_path && obj->is_class("Resource")) {
						extra_info = " - Resource path: " + String(resource_get_path->call(obj, nullptr, 0, call_error));
					}
					print_line("Leaked instance: " + String(obj->get_class()) + ":" + itos(*id) + extra_info);
				}
				print_line("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");
			}
		}
		instances.clear();
		objectdb_order().clear();
		objectdb_checks().clear();
	}
	if (objectdb_lock) {
		memdelete(objectdb_lock);
		objectdb_lock = nullptr;
	}
}

/* Object: lifetime */

Object::Object() :
		binding_count(0) {
	for (int i = 0; i < MAX_BINDING_SLOTS; i++) {
		binding_slots[i] = nullptr;
	}
	instance_id = ObjectDB::register_object(this);
}

Object::~Object() {
	NotificationFrame::mark_freed(this);
	if (script_instance && !script_instance->outlive_owner()) {
		memdelete(script_instance);
	}
	script_instance = nullptr;

	if (emitting) {
		ERR_PRINT("Object " + to_string() + " was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	}

	_clear_connections();

	ObjectDB::unregister_object(this);
	instance_id = 0;
	predelete_state = 2;

	// The languages free their bindings while the object still holds its
	// metadata and script, which go last.
	if (!ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_BINDING_SLOTS; i++) {
			if (binding_slots[i]) {
				ScriptLanguage *lang = ScriptServer::get_language(i);
				if (lang) {
					lang->free_instance_binding_data(binding_slots[i]);
				}
			}
		}
	}

	if (metadata) {
		memdelete(metadata);
		metadata = nullptr;
	}
	if (script) {
		Reference *r = static_cast<Reference *>(script);
		script = nullptr;
		if (r->unreference()) {
			Reference::delete_unreferenced(r); // the script resource may die with its last user
		}
	}
}

Dictionary &Object::_metadata() const {
	if (!metadata) {
		metadata = memnew(Dictionary);
	}
	return *metadata;
}

void Object::_postinitialize() {
	class_name_ptr = _get_class_namev();
	_initialize_classv();
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	predelete_state = 1;
	notification(NOTIFICATION_PREDELETE, true);
	if (predelete_state) {
		class_name_ptr = nullptr; // class-name queries during destruction ask the running level
	}
	return predelete_state;
}

void Object::initialize_class() {
	static std::atomic<bool> initialized{ false };
	if (initialized.load(std::memory_order_acquire)) {
		return;
	}
	ClassRegistration::Guard guard;
	if (initialized.load(std::memory_order_relaxed)) {
		return;
	}
	ClassDB::_add_class2(StringName("Object"), StringName());
	_bind_methods();
	initialized.store(true, std::memory_order_release);
}

void Object::notification(int p_notification, bool p_reversed) {
	bool free_now = false;
	{
		NotificationFrame frame(this);
		_notificationv(p_notification, p_reversed);
		if (!frame.freed && script_instance) {
			script_instance->notification(p_notification);
		}
		free_now = frame.free_asked && !frame.freed;
	}
	if (free_now) {
		memdelete(this); // asked for by a handler while it was being told
	}
}

void *Object::get_language_binding(int p_language_index) {
	// Languages past the last slot get no binding: nothing outside the slots is touched.
	ERR_FAIL_INDEX_V(p_language_index, (int)MAX_BINDING_SLOTS, NULL);
	if (!binding_slots[p_language_index]) {
		ScriptLanguage *lang = ScriptServer::get_language(p_language_index);
		void *data = lang ? lang->alloc_instance_binding_data(this) : nullptr;
		if (data) {
			binding_slots[p_language_index] = data;
			__atomic_fetch_add(&binding_count, 1, __ATOMIC_ACQ_REL);
		}
	}
	return binding_slots[p_language_index];
}

/* Object: calls */

// "free" as the core names hold it; compared as text where there are none
// (objects called before start-up or after shutdown). Not a static name: it
// would outlive the name table and be reported as a leak at exit.
static bool _is_free_method(const StringName &p_method) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	return names ? p_method == names->free_ : String(p_method) == "free";
}

StringName (*object_engine_singleton_name_func)(const Object *p_object) = nullptr;

// A reference-counted object dies with its last reference, and an engine
// singleton lives as long as the engine: freeing either by name would leave
// its holders pointing at freed memory.
static bool _refuse_free(Object *p_object) {
	ERR_FAIL_COND_V_MSG(Object::cast_to<Reference>(p_object) != nullptr, true, "Can't free a Reference.");
	const StringName singleton = object_engine_singleton_name_func ? object_engine_singleton_name_func(p_object) : StringName();
	ERR_FAIL_COND_V_MSG(singleton != StringName(), true, "Can't free the engine singleton \"" + String(singleton) + "\".");
	return false;
}

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	if (_is_free_method(p_method)) {
		if (!_refuse_free(this)) {
			memdelete(this);
		}
		return Variant();
	}

	Variant ret;
	if (script_instance) {
		ret = script_instance->call(p_method, p_args, p_argcount, r_error);
		switch (r_error.error) {
			case Variant::CallError::CALL_OK:
			case Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE:
			case Variant::CallError::CALL_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_TOO_FEW_ARGUMENTS:
				return ret;
			case Variant::CallError::CALL_METHOD_NOT_FOUND:
			case Variant::CallError::CALL_NULL_INSTANCE:
				break;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		ret = method->call(this, p_args, p_argcount, r_error);
	} else {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	}
	return ret;
}

void Object::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (_is_free_method(p_method)) {
		if (!_refuse_free(this)) {
			memdelete(this);
		}
		return;
	}
	if (script_instance) {
		// A level may free the object (a node's _input freeing itself):
		// then nothing of it is read again.
		NotificationFrame watch(this, false);
		script_instance->call_multilevel(p_method, p_args, p_argcount);
		if (watch.freed) {
			return;
		}
	}
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
	}
}

void Object::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		NotificationFrame watch(this, false);
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		if (watch.freed) {
			return;
		}
	}
	if (script_instance) {
		script_instance->call_multilevel_reversed(p_method, p_args, p_argcount);
	}
}

Variant Object::call(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = count_leading_values(argptr, 5);
	Variant::CallError error;
	return call(p_name, argptr, argc, error);
}

Variant Object::call(const StringName &p_name) {
	Variant::CallError error;
	return call(p_name, nullptr, 0, error);
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	// A long array's pointers go on the heap: a stack block sized by the
	// array (a script's, of any length) could overflow the stack.
	enum { MAX_STACK_ARGS = 16 };
	const Variant *stack_args[MAX_STACK_ARGS];
	Vector<const Variant *> heap_args;
	const Variant **argptrs = nullptr;
	if (p_args.size() > 0) {
		argptrs = stack_args;
		if (p_args.size() > MAX_STACK_ARGS) {
			heap_args.resize(p_args.size());
			argptrs = heap_args.ptrw();
		}
		for (int i = 0; i < p_args.size(); i++) {
			argptrs[i] = &p_args[i];
		}
	}
	Variant::CallError ce;
	Variant ret = call(p_method, argptrs, p_args.size(), ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		ERR_FAIL_V(Variant());
	}
	return ret;
}

bool Object::has_method(const StringName &p_method) const {
	if (_is_free_method(p_method)) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return ClassDB::get_method(get_class_name(), p_method) != nullptr;
}

String Object::to_string() {
	if (script_instance) {
		bool valid;
		String ret = script_instance->to_string(&valid);
		if (valid) {
			return ret;
		}
	}
	return "[" + get_class() + ":" + itos(get_instance_id()) + "]";
}

/* Object: properties */

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return; // the registry set r_valid
	}

	// Names of the table the core keeps (a function-local static would outlive it).
	if (p_name == CoreStringNames::get_singleton()->_script) {
		set_script(p_value);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (p_name == CoreStringNames::get_singleton()->_meta) {
		// Each entry as stored: a lookup of a key changed after it went in
		// finds nothing, and through the writable index it would add an
		// entry to the caller's dictionary.
		Dictionary copy;
		const Dictionary given = p_value;
		const Array keys = given.keys();
		const Array values = given.values();
		for (int i = 0; i < keys.size(); i++) {
			copy[keys[i]] = values[i];
		}
		_metadata() = copy;
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (_setv(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	bool valid = false;
	setvar(Variant(p_name), p_value, &valid);
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;

	if (script_instance && script_instance->get(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	// Names of the table the core keeps (a function-local static would outlive it).
	if (p_name == CoreStringNames::get_singleton()->_script) {
		if (r_valid) {
			*r_valid = true;
		}
		return _get_script_bind(); // counted, as get_script gives it
	}

	if (p_name == CoreStringNames::get_singleton()->_meta) {
		if (r_valid) {
			*r_valid = true;
		}
		return _metadata();
	}

	if (_getv(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	bool valid = false;
	ret = getvar(Variant(p_name), &valid);
	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? ret : Variant();
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
	_get_property_listv(p_list, p_reversed);
	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT));
	}
	if (metadata && !metadata->empty()) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)));
	}
	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

void Object::get_translatable_strings(List<String> *p_strings) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED)) {
			continue;
		}
		const String text = get(E->get().name);
		if (!text.empty()) {
			p_strings->push_back(text);
		}
	}
}

int count_leading_values(const Variant **p_args, int p_count) {
	int argc = 0;
	while (argc < p_count && p_args[argc]->get_type() != Variant::NIL) {
		argc++;
	}
	return argc;
}

/* memnew / memdelete hooks */

bool predelete_handler(Object *p_object) {
	// Freed by a handler of its own notification: the free waits for that
	// notification to end (a deletion already under way goes on as before).
	if (p_object->predelete_state == 0 && NotificationFrame::defer_free(p_object)) {
		return false;
	}
	return p_object->_predelete();
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}
