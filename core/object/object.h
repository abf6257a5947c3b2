#ifndef QV_OBJECT_H
#define QV_OBJECT_H

// Object: root of every engine class, and ObjectDB, the registry of live
// objects by instance id.
//
// Every object gets a 64-bit instance id at construction (issued in sequence
// from 2, never reused; 0 names no object) and is registered in ObjectDB from
// the end of Object() until its destructor unregisters it. memnew runs
// _postinitialize after the most derived constructor, memdelete runs
// _predelete before the destructor. Classes below Object are declared with
// QVCLASS, which registers the class in ClassDB once (parent first) and
// chains the per-class hooks (_set, _get, _notification, _get_property_list)
// through the hierarchy in a fixed order.
//
// This header stays light: every engine class includes it, so it defines
// only what the class declarations need (names, strings, lists) and
// forward-declares Variant, the containers and the member descriptions
// (core/object/property_info.h).

#include "core/base/memory.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/variant/variant_fwd.h"

#include <atomic>

class RefPtr;
class ScriptInstance;

// Outcome record of a call by name, Variant::CallError (defined in core/variant/variant.h).
struct VariantCallError;

enum PropertyHint {
	PROPERTY_HINT_NONE,
	PROPERTY_HINT_RANGE,
	PROPERTY_HINT_EXP_RANGE,
	PROPERTY_HINT_ENUM,
	PROPERTY_HINT_EXP_EASING,
	PROPERTY_HINT_LENGTH,
	PROPERTY_HINT_SPRITE_FRAME, // 6: not published to scripts
	PROPERTY_HINT_KEY_ACCEL,
	PROPERTY_HINT_FLAGS,
	PROPERTY_HINT_LAYERS_2D_RENDER,
	PROPERTY_HINT_LAYERS_2D_PHYSICS,
	PROPERTY_HINT_LAYERS_3D_RENDER,
	PROPERTY_HINT_LAYERS_3D_PHYSICS,
	PROPERTY_HINT_FILE,
	PROPERTY_HINT_DIR,
	PROPERTY_HINT_GLOBAL_FILE,
	PROPERTY_HINT_GLOBAL_DIR,
	PROPERTY_HINT_RESOURCE_TYPE,
	PROPERTY_HINT_MULTILINE_TEXT,
	PROPERTY_HINT_PLACEHOLDER_TEXT,
	PROPERTY_HINT_COLOR_NO_ALPHA,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS,
	// A node path to a node of the class named in the hint string; used by
	// scene properties, not published to scripts.
	PROPERTY_HINT_NODE_PATH_VALID_TYPES = 35,
};

enum PropertyUsageFlags : uint32_t {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_GROUP = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 2048,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 4096,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 8192,
	PROPERTY_USAGE_NIL_IS_VARIANT = 524288, // a nil declaration stands for any value
	PROPERTY_USAGE_DUPLICATE_UNSHARED = 2097152,
	PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT = 16777216, // a resource value saved with its owner only
	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK,
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED,
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK,
};

enum MethodFlags : uint32_t {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16,
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAG_FROM_SCRIPT = 64,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

class Mutex;

// The class-level steps that QVCLASS bodies need from the registry; they live
// in the registry's source so that this header need not include it.
namespace ClassRegistration {
// Adds a class record under its parent (ClassDB::_add_class2).
void add_class(const char *p_class, const char *p_inherits);
// Appends the category entry of a class and the class's own declared
// properties, each passed through p_validator's _validate_property.
void append_class_properties(const char *p_class, List<PropertyInfo> *p_list, Object *p_validator);
// Holds the registry's registration lock (recursive) while it lives. A class
// no one registered at start-up registers itself with its first object, and
// two threads may make first objects of one class at once: the lock lets
// one register it while the other waits.
struct Guard {
	Mutex *held; // the lock taken; null before the registry starts
	Guard();
	~Guard();
	Guard(const Guard &) = delete;
	Guard &operator=(const Guard &) = delete;
};
} // namespace ClassRegistration

// The members QVCLASS gives a class below Object. A class hook (_bind_methods,
// _set, _get, _get_property_list, _notification) runs only when the class
// declares its own, told by comparing it with the one its parent resolves to.
#define QVCLASS(m_class, m_inherits)                                                                                    \
private:                                                                                                               \
	void operator=(const m_class &p_rval) = delete;                                                                     \
	mutable StringName _class_name_cache; /* this level's own name, filled on first request */                       \
	friend class ClassDB;                                                                                              \
                                                                                                                       \
public:                                                                                                                \
	String get_class() const override { return String(#m_class); }                                                    \
	const StringName *_get_class_namev() const override {                                                              \
		if (!_class_name_cache) {                                                                                      \
			_class_name_cache = StringName(#m_class);                                                                  \
		}                                                                                                              \
		return &_class_name_cache;                                                                                     \
	}                                                                                                                  \
	static void *get_class_ptr_static() {                                                                              \
		static int ptr;                                                                                                \
		return &ptr;                                                                                                   \
	}                                                                                                                  \
	static String get_class_static() { return String(#m_class); }                                                      \
	static String get_parent_class_static() { return m_inherits::get_class_static(); }                                 \
	static const char *get_class_cstr_static() { return #m_class; }                                                    \
	bool is_class(const String &p_class) const override { return (p_class == #m_class) ? true : m_inherits::is_class(p_class); } \
	bool is_class_ptr(void *p_ptr) const override { return (p_ptr == get_class_ptr_static()) ? true : m_inherits::is_class_ptr(p_ptr); } \
                                                                                                                       \
protected:                                                                                                             \
	static void (*_get_bind_methods())() { return &m_class::_bind_methods; }                                           \
	bool (Object::*_get_set() const)(const StringName &, const Variant &) {                                            \
		return (bool(Object::*)(const StringName &, const Variant &)) & m_class::_set;                                 \
	}                                                                                                                  \
	bool (Object::*_get_get() const)(const StringName &, Variant &) const {                                            \
		return (bool(Object::*)(const StringName &, Variant &) const) & m_class::_get;                                 \
	}                                                                                                                  \
	void (Object::*_get_get_property_list() const)(List<PropertyInfo> *) const {                     \
		return (void(Object::*)(List<PropertyInfo> *) const) & m_class::_get_property_list;          \
	}                                                                                                                  \
	void (Object::*_get_notification() const)(int) {                                                                   \
		return (void(Object::*)(int)) & m_class::_notification;                                                        \
	}                                                                                                                  \
                                                                                                                       \
public:                                                                                                                \
	static void initialize_class() {                                                                                   \
		static std::atomic<bool> initialized{ false };                                                                 \
		if (initialized.load(std::memory_order_acquire)) {                                                             \
			return;                                                                                                    \
		}                                                                                                              \
		ClassRegistration::Guard guard;                                                                                \
		if (initialized.load(std::memory_order_relaxed)) {                                                             \
			return; /* another thread registered it meanwhile */                                                       \
		}                                                                                                              \
		m_inherits::initialize_class();                                                                                \
		ClassRegistration::add_class(#m_class, m_inherits::get_class_cstr_static());                                   \
		if (m_class::_get_bind_methods() != m_inherits::_get_bind_methods()) {                                         \
			_bind_methods();                                                                                           \
		}                                                                                                              \
		initialized.store(true, std::memory_order_release);                                                            \
	}                                                                                                                  \
                                                                                                                       \
protected:                                                                                                             \
	void _initialize_classv() override { initialize_class(); }                                                         \
	bool _setv(const StringName &p_name, const Variant &p_property) override {                                         \
		if (m_inherits::_setv(p_name, p_property)) {                                                                   \
			return true;                                                                                               \
		}                                                                                                              \
		if (m_class::_get_set() != m_inherits::_get_set()) {                                                           \
			return _set(p_name, p_property);                                                                           \
		}                                                                                                              \
		return false;                                                                                                  \
	}                                                                                                                  \
	bool _getv(const StringName &p_name, Variant &r_ret) const override {                                              \
		if (m_class::_get_get() != m_inherits::_get_get()) {                                                           \
			if (_get(p_name, r_ret)) {                                                                                 \
				return true;                                                                                           \
			}                                                                                                          \
		}                                                                                                              \
		return m_inherits::_getv(p_name, r_ret);                                                                       \
	}                                                                                                                  \
	void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {           \
		if (!p_reversed) {                                                                                             \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                       \
		}                                                                                                              \
		ClassRegistration::append_class_properties(#m_class, p_list, const_cast<m_class *>(this));                    \
		if (m_class::_get_get_property_list() != m_inherits::_get_get_property_list()) {                               \
			_get_property_list(p_list);                                                                                \
		}                                                                                                              \
		if (p_reversed) {                                                                                              \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                       \
		}                                                                                                              \
	}                                                                                                                  \
	void _notificationv(int p_notification, bool p_reversed) override {                                                \
		if (!p_reversed) {                                                                                             \
			m_inherits::_notificationv(p_notification, p_reversed);                                                   \
		}                                                                                                              \
		if (m_class::_get_notification() != m_inherits::_get_notification()) {                                         \
			_notification(p_notification);                                                                             \
		}                                                                                                              \
		if (p_reversed) {                                                                                              \
			m_inherits::_notificationv(p_notification, p_reversed);                                                    \
		}                                                                                                              \
	}                                                                                                                  \
                                                                                                                       \
private:

class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	enum {
		MAX_BINDING_SLOTS = 8, // per-language binding data; languages past the last slot get none
	};

	enum ConnectFlags {
		CONNECT_DEFERRED = 1, // emission queues the call
		CONNECT_PERSIST = 2, // kept for code that saves connections
		CONNECT_ONESHOT = 4, // disconnected after the emission that called it
		CONNECT_REFERENCE_COUNTED = 8, // connecting again counts instead of failing
	};

	// One signal connection (core/object_connection.h).
	struct Connection;

private:
	// This object's signals with their connections, and the incoming
	// connections; made on first use (core/object_signal.cpp).
	struct SignalTable;
	SignalTable *signal_table = nullptr;
	// A bit per signal with an entry in signal_table, chosen by its name's
	// hash: a name whose bit is clear has no entry. Kept here rather than in
	// the table so that an emission of a signal nobody connected to (most
	// of them) reads only the emitter's first line.
	uint64_t signal_bits = 0;
	SignalTable &_signal_table();
	// The bit of signal_bits that p_name's entry sets.
	static uint64_t _signal_bit(const StringName &p_name) { return uint64_t(1) << (p_name.hash() & 63); }
	// What an emission of p_name returns without looking at the table:
	// ERR_CANT_ACQUIRE_RESOURCE while signals are blocked, ERR_UNAVAILABLE
	// when p_name surely has no entry; OK when the table must be asked.
	Error _emission_precheck(const StringName &p_name) const {
		if (block_signals) {
			return ERR_CANT_ACQUIRE_RESOURCE;
		}
		return (signal_bits & _signal_bit(p_name)) ? OK : ERR_UNAVAILABLE;
	}
	// The emission of a signal whose bit is set (it may still have no entry).
	Error _emit_to_entry(const StringName &p_name, const Variant **p_args, int p_argcount);
	// Removes every outgoing and incoming connection; run by the destructor.
	void _clear_connections();

private:
	bool block_signals = false; // while set, emission does nothing
	int predelete_state = 0; // 0 live, 1 pre-delete ran, 2 unregistered; a pre-delete receiver may zero it to refuse
	ObjectID instance_id = 0; // issued by ObjectDB in the constructor; 0 after unregistration
	bool message_translation = true; // whether tr translates
	bool emitting = false; // set while a direct call of one of this object's connections runs
	ScriptInstance *script_instance = nullptr; // owned
	Object *script = nullptr; // the attached script resource, a reference-counted object; one count held
	mutable Dictionary *metadata = nullptr; // named metadata values; made on first use (an empty Dictionary allocates)
	mutable StringName _class_name_cache; // "Object", filled on first request
	const StringName *class_name_ptr = nullptr; // most derived class name, set at post-initialisation
	uint32_t binding_count; // slots of binding_slots ever filled; read and raised atomically
	void *binding_slots[MAX_BINDING_SLOTS]; // slot i belongs to script language i
	bool queued_for_deletion = false; // set by the scene tree's delete queue

	// Takes a count on p_script (a reference-counted object, or null) and releases the old script.
	void _hold_script(Object *p_script);
	// Whether the attached script declares the signal.
	bool _has_script_signal(const StringName &p_name) const;

	void operator=(const Object &) = delete;
	Object(const Object &) = delete;

	friend class ClassDB;
	friend bool predelete_handler(Object *);
	friend void postinitialize_handler(Object *);

	void _postinitialize();
	bool _predelete();
	// The metadata Dictionary, made on first use.
	Dictionary &_metadata() const;

protected:
	virtual void _initialize_classv() { initialize_class(); }
	virtual bool _setv(const StringName &p_name, const Variant &p_property) { return false; }
	virtual bool _getv(const StringName &p_name, Variant &r_property) const { return false; }
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const {}
	virtual void _notificationv(int p_notification, bool p_reversed) {}

	// Object's own hooks, to which the class chains end.
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_property) { return false; }
	bool _get(const StringName &p_name, Variant &r_property) const { return false; }
	void _get_property_list(List<PropertyInfo> *p_list) const {}
	void _notification(int p_notification) {}

	static void (*_get_bind_methods())() { return &Object::_bind_methods; }
	bool (Object::*_get_set() const)(const StringName &, const Variant &) { return &Object::_set; }
	bool (Object::*_get_get() const)(const StringName &, Variant &) const { return &Object::_get; }
	void (Object::*_get_get_property_list() const)(List<PropertyInfo> *) const { return &Object::_get_property_list; }
	void (Object::*_get_notification() const)(int) { return &Object::_notification; }

	// The language binding slots, for the reference-count hooks.
	uint32_t _get_binding_count() const { return __atomic_load_n(&binding_count, __ATOMIC_ACQUIRE); }
	void *_get_binding_slot(int p_index) const { return binding_slots[p_index]; }

	// Called from a pre-delete receiver to refuse (false) or allow the deletion.
	void _set_predelete_ok(bool p_ok) { predelete_state = p_ok ? 1 : 0; }

public:
	// Receives changes of objects this one listens to; nothing sends them yet.
	virtual void _changed_callback(Object *p_changed, const char *p_prop) {}
	// This level's class name; the object's post-initialisation caches the most derived one.
	virtual const StringName *_get_class_namev() const {
		if (!_class_name_cache) {
			_class_name_cache = StringName("Object");
		}
		return &_class_name_cache;
	}
	// May adjust a property description before it is listed.
	virtual void _validate_property(PropertyInfo &p_property) const {}

	// The class name as a new String.
	virtual String get_class() const { return "Object"; }
	// The class name stored files use; the class name unless a class declares a save type.
	virtual String get_save_class() const { return get_class(); }
	// Whether the object's class is p_class or derives from it.
	virtual bool is_class(const String &p_class) const { return (p_class == "Object"); }
	// Whether the object's class is the class with marker p_ptr or derives from it.
	virtual bool is_class_ptr(void *p_ptr) const { return get_class_ptr_static() == p_ptr; }

	// Calls a method by name: "free" deletes the object, then the attached
	// script is asked, then the bound method of the class chain. Reports nothing.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, VariantCallError &r_error);
	// Calls the method at every script level, then the class's.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	// The class's method, then every script level's.
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	// "[" class ":" id "]" unless the script supplies a text.
	virtual String to_string();
	// Keyed read; the base class knows no key.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	// Keyed write; the base class knows no key.
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the texts of this object that translations may cover.
	virtual void get_translatable_strings(List<String> *p_strings) const;
	// Appends completion options for an argument of a method (editor only).
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {}

	// The class statics every QVCLASS also declares.
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static String get_class_static() { return String("Object"); }
	static String get_parent_class_static() { return String(); }
	static const char *get_class_cstr_static() { return "Object"; }
	// Registers Object in ClassDB once.
	static void initialize_class();
	// Registration hook run by the ClassDB templates; Object's does nothing.
	static void register_custom_data_to_otdb() {}

	// The most derived class name, without a virtual call once the object is live.
	QV_FORCE_INLINE const StringName &get_class_name() const {
		if (!class_name_ptr) {
			return *_get_class_namev();
		}
		return *class_name_ptr;
	}

	// The object as a T when its class is T or derives from it, else null.
	template <class T>
	static T *cast_to(Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<T *>(p_object) : nullptr;
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<const T *>(p_object) : nullptr;
	}

	// Sends a notification through the class chain (most derived first when
	// reversed), then to the script instance.
	void notification(int p_notification, bool p_reversed = false);

	// The id under which ObjectDB finds this object.
	QV_FORCE_INLINE ObjectID get_instance_id() const { return instance_id; }
	// Whether the scene tree queued the object for deletion.
	bool is_queued_for_deletion() const { return queued_for_deletion; }
	void _set_queued_for_deletion(bool p_queued) { queued_for_deletion = p_queued; }

	// Calls a method by name with up to five leading non-Nil values.
	Variant call(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);
	Variant call(const StringName &p_name);
	// Calls with the elements of p_args; a failed call is reported and gives Nil.
	Variant callv(const StringName &p_method, const Array &p_args);
	// Whether "free", the script or the class chain has the method.
	bool has_method(const StringName &p_method) const;

	// Reads a property by name; r_valid says whether anything answered.
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	// Writes a property by name; r_valid says whether anything took it.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	// The properties of the class chain (root first unless reversed), then "script" and "__meta__".
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;

	// Attaches a script resource (a reference-counted object, or null to
	// detach); the previous script instance goes and "script_changed" is emitted.
	void set_script(Object *p_script);
	// The attached script resource, or null.
	Object *get_script() const { return script; }

	// Reads and writes along sub-names (a property, then members of its value).
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);

	// Named metadata; a Nil value erases.
	void set_meta(const String &p_name, const Variant &p_value);
	void remove_meta(const String &p_name);
	Variant get_meta(const String &p_name) const;
	bool has_meta(const String &p_name) const;
	void get_meta_list(List<String> *p_list) const;

	// The translation server's lookup, installed by the server (a layer
	// above) while it exists; null otherwise.
	static StringName (*translate_func)(const StringName &p_message);
	// Translates p_message while message translation is on and a server exists.
	StringName tr(const StringName &p_message) const;
	void set_message_translation(bool p_enable) { message_translation = p_enable; }
	bool can_translate_messages() const { return message_translation; }
	// Does nothing here (editor hook).
	void property_list_changed_notify() {}

	// Queues a call (leading non-Nil values) or a property write for the next flush.
	void call_deferred(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);
	void call_deferred(const StringName &p_method);
	void set_deferred(const StringName &p_property, const Variant &p_value);

	// The script-facing forms (registered by _bind_methods).
	Variant _call_bind(const Variant **p_args, int p_argcount, VariantCallError &r_error);
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, VariantCallError &r_error);
	Variant _emit_signal(const Variant **p_args, int p_argcount, VariantCallError &r_error);
	void _set_bind(const String &p_name, const Variant &p_value);
	Variant _get_bind(const String &p_name) const;
	void _set_indexed_bind(const NodePath &p_path, const Variant &p_value);
	Variant _get_indexed_bind(const NodePath &p_path) const;
	Array _get_property_list_bind() const;
	Array _get_method_list_bind() const;
	PoolVector<String> _get_meta_list_bind() const;
	// get_script as a counted reference: a value a script keeps holds the
	// script alive after the object lets it go.
	RefPtr _get_script_bind() const;
	void _add_user_signal(const String &p_name, const Array &p_args);
	Array _get_signal_list() const;
	Array _get_signal_connection_list(const String &p_signal) const;
	Array _get_incoming_connections() const;
	Error _connect_bind(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags);
	void _notification_bind(int p_notification, bool p_reversed) { notification(p_notification, p_reversed); }

	// The attached script's per-object state, or null.
	ScriptInstance *get_script_instance() const { return script_instance; }
	// Attaches a script's state (owned from now on), destroying the previous one;
	// the script becomes the instance's script.
	void set_script_instance(ScriptInstance *p_instance);

	// Connects a signal of this object to a method of p_to_object.
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags = 0);
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	// Removes a connection (a counted one only when its last connect is undone).
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	void _disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force = false);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;
	// Calls every connected method, in ascending target id.
	Error emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount);
	// Emits with up to five leading non-Nil values.
	Error emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);
	Error emit_signal(const StringName &p_name, const Variant &p_arg1);
	Error emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2);
	Error emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3);
	Error emit_signal(const StringName &p_name);
	// Adds a signal to this object alone.
	void add_user_signal(const MethodInfo &p_signal);
	bool _has_user_signal(const StringName &p_name) const;
	// Whether the class or a user signal declares the signal.
	bool has_signal(const StringName &p_name) const;
	// Appends the class signals, then the user signals.
	void get_signal_list(List<MethodInfo> *p_signals) const;
	// Appends every outgoing connection, signal by signal, each in slot order.
	void get_all_signal_connections(List<Connection> *p_connections) const;
	// Appends the outgoing connections of one signal.
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;
	// Appends the incoming connections in the order they were made.
	void get_incoming_connections(List<Connection> *p_connections) const;

	// Whether signal emission is blocked.
	bool is_blocking_signals() const { return block_signals; }
	void set_block_signals(bool p_block) { block_signals = p_block; }

	// Per-language binding data; the slot is filled on first request.
	void *get_language_binding(int p_language_index);

	Object();
	virtual ~Object();
};

// Registry of live objects by instance id, under one read-write lock; safe
// to use from any thread. The lock guards the tables, not the objects.
class ObjectDB {
	friend class Object;

	// Registration, run by Object's constructor and destructor.
	static ObjectID register_object(Object *p_object);
	static void unregister_object(Object *p_object);

public:
	// The live object with that id, or null.
	static Object *get_instance(ObjectID p_id);
	// A hint that get_instance(p_id) comes soon: starts loading what it reads.
	static void prefetch_instance(ObjectID p_id);
	// Whether a live object sits at that address.
	static bool is_live_object(Object *p_object);
	// Number of live objects.
	static int get_object_count();
	// Calls p_func for every live object, under the read lock.
	static void for_each_object(void (*p_func)(Object *, void *), void *p_user);

	// Creates the lock; first step of the core type registration.
	static void setup();
	// Reports leaked objects and forgets them; once, at shutdown.
	static void cleanup();
};

// The number of values before the first Nil among p_count (the rule of the
// convenience forms that take up to five values).
int count_leading_values(const Variant **p_args, int p_count);

bool predelete_handler(Object *p_object);
void postinitialize_handler(Object *p_object);

#endif // QV_OBJECT_H
