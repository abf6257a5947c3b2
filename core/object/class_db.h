#ifndef QV_CLASS_DB_H
#define QV_CLASS_DB_H

// ClassDB: the registry of every engine class by name.
//
// One record per class: its parent (by name and by a direct link to the
// parent's record, which keeps its address until teardown), its bound
// methods (owned), constants, enums, signals and properties with setters and
// getters, its creation function and flags. Classes add themselves parent
// first (QVCLASS); lookups start at a class and follow the parent links, so a
// subclass's member hides an ancestor's.
//
// One read-write lock guards the tables: declarations write, most queries
// read (read holds never nest inside this registry). has_method, the
// property set and get paths, the property queries and the default-value
// tables take no lock: they rely on registration being finished, on the main
// thread, before objects are used from several threads. Everything runs
// unlocked until init creates the lock.

#include "core/object/method_bind.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/hash_map.h"

#include <utility>

class Mutex;
class RWLock;
template <class T, class C, class A>
class Set;

// A table keyed by interned names over the engine's HashMap (the name keeps
// its hash; keys compare by identity), with the few standard-style members
// the registry's loops use. Lookups on hot paths use find_value.
template <class V>
class NameTable {
	HashMap<StringName, V> map;

public:
	struct Entry {
		const StringName &first;
		V &second;
		const Entry *operator->() const { return this; }
	};

	class iterator {
		friend class NameTable;
		const NameTable *table = nullptr;
		const StringName *key = nullptr; // the stored key while iterating; the caller's after find
		V *value = nullptr; // null at the end

	public:
		Entry operator*() const { return Entry{ *key, *value }; }
		Entry operator->() const { return **this; }
		iterator &operator++() {
			key = table->map.next(key);
			value = key ? const_cast<V *>(table->map.find_value(*key)) : nullptr;
			return *this;
		}
		bool operator==(const iterator &p_other) const { return value == p_other.value; }
		bool operator!=(const iterator &p_other) const { return value != p_other.value; }
	};
	typedef iterator const_iterator;

	iterator begin() const {
		iterator it;
		it.table = this;
		it.key = map.next(nullptr);
		it.value = it.key ? const_cast<V *>(map.find_value(*it.key)) : nullptr;
		return it;
	}
	iterator end() const {
		iterator it;
		it.table = this;
		return it;
	}
	iterator find(const StringName &p_key) const {
		iterator it;
		it.table = this;
		it.key = &p_key;
		it.value = const_cast<V *>(map.find_value(p_key));
		return it;
	}
	QV_FORCE_INLINE V *find_value(const StringName &p_key) { return map.find_value(p_key); }
	QV_FORCE_INLINE const V *find_value(const StringName &p_key) const { return map.find_value(p_key); }
	bool has(const StringName &p_key) const { return map.has(p_key); }
	size_t count(const StringName &p_key) const { return map.has(p_key) ? 1 : 0; }
	V &operator[](const StringName &p_key) { return map[p_key]; }
	std::pair<iterator, bool> emplace(const StringName &p_key, const V &p_value) {
		bool fresh = !map.has(p_key);
		if (fresh) {
			map[p_key] = p_value;
		}
		iterator it;
		it.table = this;
		it.value = map.find_value(p_key);
		it.key = map.next(nullptr); // any valid key pointer; callers use the value
		return std::pair<iterator, bool>(it, fresh);
	}
	bool erase(const StringName &p_key) { return map.erase(p_key); }
	void clear() { map.clear(); }
	int size() const { return map.size(); }
	bool empty() const { return map.empty(); }
};

class ClassDB {
public:
	enum APIType {
		API_CORE,
		API_EDITOR,
		API_NONE
	};

	// The accessors of one property.
	struct PropertySetGet {
		int index = -1; // extra first argument of setter and getter, -1 for none
		StringName setter; // empty: read-only
		StringName getter; // empty: no getter
		MethodBind *_setptr = nullptr; // the setter's bind found at declaration, not owned
		MethodBind *_getptr = nullptr; // the getter's bind found at declaration, not owned
		Variant::Type type = Variant::NIL;
	};

	struct ClassInfo {
		APIType api = API_NONE;
		ClassInfo *inherits_ptr = nullptr; // the parent's record, null for a root or a missing parent
		void *class_ptr = nullptr; // the class's marker, set by the registration templates
		NameTable<MethodBind *> method_map; // binds owned by the registry
		NameTable<int> constant_map;
		NameTable<List<StringName>> enum_map; // enum name to its constants in binding order
		NameTable<MethodInfo> signal_map;
		List<PropertyInfo> property_list; // properties and groups in declaration order
		NameTable<PropertySetGet> property_setget;
		StringName inherits;
		StringName name;
		bool disabled = false;
		bool exposed = false; // set by the registration templates
		Object *(*creation_func)() = nullptr; // null: cannot be instanced
	};

	// A new T through memnew (post-initialisation included).
	template <class T>
	static Object *creator() {
		return memnew(T);
	}
	// A new T through the factory a module installed, or null.
	template <class T>
	static Object *_create_ptr_func() {
		return T::create();
	}

	static RWLock *lock; // null until init
	// Serialises the registration templates. Not the global lock: error
	// reports take that one, and a registry guard reporting while another
	// thread registers would wait on it in the opposite order.
	static Mutex *registration_mutex;
	// Guards the default-value tables against first questions from several threads.
	static Mutex *default_values_mutex;
	// Never destroyed: a process that exits without teardown keeps its binds reachable.
	static NameTable<ClassInfo> &classes;
	static NameTable<StringName> resource_base_extensions;
	static NameTable<StringName> compat_classes;
	static NameTable<NameTable<Variant>> default_values;
	static Set<StringName, Comparator<StringName>, DefaultAllocator> default_values_cached;
	// The engine's named singleton of a class name, or null; installed by
	// Engine (a layer above), consulted before making an instance to read
	// a class's default property values.
	static Object *(*engine_singleton_func)(const StringName &p_name);

private:
	static APIType current_api;

	static QV_FORCE_INLINE ClassInfo *_get_class(const StringName &p_class) {
		return classes.find_value(p_class);
	}
	static MethodBind *_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_default_args, bool p_compatibility);

	// The steps of the registration templates, in order, under the
	// registration mutex: initialise the class, then mark its record exposed
	// with its marker and (when given) its creation function, then run its
	// custom registration. Its reports name p_function, the template called.
	static void _register_class(void (*p_initialize)(), const char *p_class, void *p_class_ptr, Object *(*p_creator)(), void (*p_custom_data)(), const char *p_function);

public:
	// Adds a class record after its parent's.
	static void _add_class2(const StringName &p_class, const StringName &p_inherits);
	template <class T>
	static void _add_class() {
		_add_class2(StringName(T::get_class_cstr_static()), StringName(T::get_parent_class_static()));
	}

	// Registration templates: initialise T, mark it exposed with its marker and
	// (but for virtual classes) its creation function.
	template <class T>
	static void register_class() { _register_class(&T::initialize_class, T::get_class_cstr_static(), T::get_class_ptr_static(), &creator<T>, &T::register_custom_data_to_otdb, "register_class"); }
	template <class T>
	static void register_virtual_class() { _register_class(&T::initialize_class, T::get_class_cstr_static(), T::get_class_ptr_static(), nullptr, nullptr, "register_virtual_class"); }
	template <class T>
	static void register_custom_instance_class() { _register_class(&T::initialize_class, T::get_class_cstr_static(), T::get_class_ptr_static(), &_create_ptr_func<T>, &T::register_custom_data_to_otdb, "register_custom_instance_class"); }

	static void get_class_list(List<StringName> *p_classes);
	static StringName get_parent_class(const StringName &p_class);
	static StringName get_parent_class_nocheck(const StringName &p_class);
	static bool class_exists(const StringName &p_class);
	// Whether p_inherits is p_class or one of its ancestors.
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static bool can_instance(const StringName &p_class);
	// A new object of the class (or of its compatibility fallback), or null.
	static Object *instance(const StringName &p_class);
	static APIType get_api_type(const StringName &p_class);
	static uint64_t get_api_hash(APIType p_api);

	// Method registration. bind_method keeps the name (a static C string) and
	// the default values of the trailing arguments, given in argument order.
	template <class M>
	static MethodBind *bind_method(const char *p_name, M p_method) {
		return bind_methodfi(METHOD_FLAGS_DEFAULT, create_method_bind(p_method), p_name, nullptr, 0);
	}
	template <class M, class... VarArgs>
	static MethodBind *bind_method(const char *p_name, M p_method, const VarArgs &...p_args) {
		const Variant defaults[] = { Variant(p_args)... };
		return _bind_method_defaults(create_method_bind(p_method), p_name, defaults, int(sizeof...(p_args)));
	}
	// Stores a bind under p_name in its instance class; p_defs in argument order.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *p_name, const Variant **p_defs, int p_defcount);
	// bind_methodfi with the default flags and the defaults as an array.
	static MethodBind *_bind_method_defaults(MethodBind *p_bind, const char *p_name, const Variant *p_defs, int p_defcount);

	// Binds a member of T that takes the whole argument array.
	template <class M>
	static MethodBind *bind_vararg_method(uint32_t p_flags, StringName p_name, M p_method, const MethodInfo &p_info = MethodInfo(), const Vector<Variant> &p_default_args = Vector<Variant>(), bool p_return_nil_is_variant = true) {
		MethodBindVarArg<typename MemberClass<M>::type> *bind = memnew((MethodBindVarArg<typename MemberClass<M>::type>));
		bind->set_method(p_method);
		bind->set_argument_count(p_info.arguments.size());
		return _bind_vararg_method(bind, p_name, p_default_args, false);
	}

	static void add_signal(StringName p_class, const MethodInfo &p_signal);
	static void add_signal(const char *p_class, const MethodInfo &p_signal);
	static bool has_signal(const StringName &p_class, const StringName &p_signal);
	static bool get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal);
	static void get_signal_list(StringName p_class, List<MethodInfo> *p_signals, bool p_no_inheritance = false);

	static void add_property_group(StringName p_class, const String &p_name, const String &p_prefix = "");
	static void add_property_group(const char *p_class, const char *p_name, const char *p_prefix = "");
	static void add_property(StringName p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// The C-string forms the declaration shorthands below use.
	static void add_property(const char *p_class, const PropertyInfo &p_pinfo, const char *p_setter, const char *p_getter, int p_index = -1);
	static void set_property_default_value(StringName p_class, const StringName &p_name, const Variant &p_default);
	// The value a fresh object of the class holds for the property (collected
	// from one instance on the first question about the class), or Nil.
	static Variant class_get_default_property_value(const StringName &p_class, const StringName &p_property);
	// Appends the class's properties (its ancestors' after them unless
	// p_no_inheritance), each passed through p_validator's _validate_property.
	static void get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	// Sets a property through its registered setter; false when no class on the chain declares it.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// Gets a property through its registered getter (or a class constant); false when unknown.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	static Variant::Type get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static StringName get_property_getter(StringName p_class, const StringName &p_property);

	static bool has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	static void set_method_flags(StringName p_class, StringName p_method, int p_flags);
	static void get_method_list(StringName p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	// The bind registered under p_name for the class or its nearest ancestor, or null.
	static MethodBind *get_method(const StringName &p_class, const StringName &p_name);
	static void add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual = true);

	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant);
	static void bind_integer_constant(const char *p_class, const char *p_enum, const char *p_name, int p_constant);
	static void get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance = false);
	static int get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success = nullptr);

	static void set_class_enabled(StringName p_class, bool p_enable);
	static bool is_class_enabled(StringName p_class);

	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	static void add_compatibility_class(const StringName &p_class, const StringName &p_fallback);

	static void set_current_api(APIType p_api) { current_api = p_api; }
	static APIType get_current_api() { return current_api; }

	// Creates the lock; before the core types are registered.
	static void init();
	// Drops the collected default property values; first teardown step.
	static void cleanup_defaults();
	// Deletes every bind and record and the lock; last teardown step.
	static void cleanup();

private:
	template <class M>
	struct MemberClass;
	template <class T, class R, class... A>
	struct MemberClass<R (T::*)(A...)> {
		typedef T type;
	};
};

// Declaration shorthands for _bind_methods, naming the class being declared.
#define BIND_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_cstr_static(), "", #m_constant, m_constant);
#define BIND_ENUM_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), __constant_get_enum_name(m_constant, #m_constant), #m_constant, m_constant);
#define ADD_SIGNAL(m_signal) ClassDB::add_signal(get_class_cstr_static(), m_signal)
#define ADD_PROPERTY(m_property, m_setter, m_getter) ClassDB::add_property(get_class_cstr_static(), m_property, m_setter, m_getter)
#define ADD_PROPERTYI(m_property, m_setter, m_getter, m_index) ClassDB::add_property(get_class_cstr_static(), m_property, m_setter, m_getter, m_index)
#define ADD_GROUP(m_name, m_prefix) ClassDB::add_property_group(get_class_cstr_static(), m_name, m_prefix)

#endif // QV_CLASS_DB_H
