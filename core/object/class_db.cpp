/*
 * Holds the registry of engine classes: one record per class name, with its parent link, creation
 * function, methods, signals, properties and constants. Registration adds the record first and
 * fills it afterwards; lookups start at the class's own record and follow inherits_ptr towards the
 * root, so the nearest definition wins. Property reads and writes end in a MethodBind remembered
 * at registration or in a call by name on the object. Default values are gathered on first
 * request, from a singleton or a temporary instance. init() creates the locks, and cleanup() frees
 * them together with the method binds.
 */
#include "core/object/class_db.h"

#include "core/base/mutex.h"
#include "core/base/os_core.h"
#include "core/base/read_mostly_lock.h"
#include "core/base/rw_lock.h"
#include "core/object/reference.h"
#include "core/templates/set.h"

RWLock *ClassDB::lock = nullptr;
// Null until init() runs and again after cleanup(), which is why ClassRegistration::Guard tests
// it.
Mutex *ClassDB::registration_mutex = nullptr;
Mutex *ClassDB::default_values_mutex = nullptr;
// Allocated and never deleted, so no static destructor tears the table down at exit; cleanup()
// empties it instead. Records point at each other through inherits_ptr, so the table must keep an
// entry's address stable while others are added.
NameTable<ClassDB::ClassInfo> &ClassDB::classes = *new NameTable<ClassDB::ClassInfo>();
NameTable<StringName> ClassDB::resource_base_extensions;
NameTable<StringName> ClassDB::compat_classes;
NameTable<NameTable<Variant>> ClassDB::default_values;
// Classes whose defaults have been gathered. A table in default_values is not proof of that, since
// set_property_default_value() can create one earlier.
Set<StringName> ClassDB::default_values_cached;
Object *(*ClassDB::engine_singleton_func)(const StringName &p_name) = nullptr;
// Stamped on each record as it is added, so it has to be set before the classes of that API are
// registered.
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;

// Runs p_func on the class's record and, unless p_no_inheritance, on each ancestor's.
template <class F>
static void _for_each_level(ClassDB::ClassInfo *p_type, bool p_no_inheritance, F p_func) {
	// Goes from the class towards the root. A null p_type, as for an unknown class, makes no call
	// at all.
	while (p_type) {
		p_func(p_type);
		if (p_no_inheritance) {
			break;
		}
		p_type = p_type->inherits_ptr;
	}
}

// Finds p_name in the given per-class table of the class or the nearest ancestor that has it; null when none does.
template <class T>
static const T *_find_in_chain(ClassDB::ClassInfo *p_type, NameTable<T> ClassDB::ClassInfo::*p_table, const StringName &p_name) {
	// The table is chosen by a pointer to member, so one walk serves signals, properties and
	// constants. The result points into the registry and must be used before that entry can
	// change.
	for (; p_type; p_type = p_type->inherits_ptr) {
		const NameTable<T> &table = p_type->*p_table;
		typename NameTable<T>::const_iterator it = table.find(p_name);
		if (it != table.end()) {
			return &it->second;
		}
	}
	return nullptr;
}

void ClassRegistration::add_class(const char *p_class, const char *p_inherits) {
	// A null parent name becomes the empty name, which marks a root class.
	ClassDB::_add_class2(StringName(p_class), p_inherits ? StringName(p_inherits) : StringName());
}

ClassRegistration::Guard::Guard() :
		held(ClassDB::registration_mutex) {
	// The pointer is copied when the guard is made, so the destructor unlocks exactly what was
	// locked here. If the mutex is created by init() during the guard's life, held is still null
	// and nothing is unlocked.
	if (held) {
		held->lock();
	}
}

ClassRegistration::Guard::~Guard() {
	if (held) {
		held->unlock();
	}
}

void ClassRegistration::append_class_properties(const char *p_class, List<PropertyInfo> *p_list, Object *p_validator) {
	// A category entry carrying the class name goes first, then the properties of that class
	// alone, without those of its ancestors.
	p_list->push_back(PropertyInfo(Variant::NIL, p_class, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
	ClassDB::get_property_list(StringName(p_class), p_list, true, p_validator);
}

void ClassDB::_register_class(void (*p_initialize)(), const char *p_class, void *p_class_ptr, Object *(*p_creator)(), void (*p_custom_data)(), const char *p_function) {
	QV_REPORTS_FOR(p_function); // the registration template that was called
	// Taken before the registry lock, the same order as in _bind_vararg_method(). Keep it so, or
	// two registering threads could each wait for the other.
	MutexLock registration_guard(registration_mutex);
	// Has to leave a record for p_class behind, since the lookup that follows only finds and never
	// creates.
	p_initialize();
	ClassInfo *t = _get_class(StringName(p_class));
	ERR_FAIL_COND(!t);
	// With no creator the record keeps its creation_func as it is; while that is null,
	// can_instance() answers false.
	if (p_creator) {
		t->creation_func = p_creator;
	}
	t->exposed = true;
	t->class_ptr = p_class_ptr;
	if (p_custom_data) {
		p_custom_data();
	}
}

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	RWLockWrite w(lock);

	const StringName &name = p_class;
	// A second registration under the same name is reported and leaves the first record untouched.
	ERR_FAIL_COND(classes.has(name));

	ClassInfo &ti = classes[name];
	ti = ClassInfo();
	ti.name = name;
	ti.inherits = p_inherits;
	ti.api = current_api;

	// Parents must be registered before their children, because the link is made once, here, and
	// not looked up again later.
	if (ti.inherits) {
		ERR_FAIL_COND(!classes.has(ti.inherits)); // the record stays, without a parent link
		ti.inherits_ptr = &classes[ti.inherits];
	} else {
		ti.inherits_ptr = nullptr;
	}
}

void ClassDB::get_class_list(List<StringName> *p_classes) {
	RWLockRead r(lock);
	for (NameTable<ClassInfo>::const_iterator it = classes.begin(); it != classes.end(); ++it) {
		p_classes->push_back(it->first);
	}
	// The whole list, with what it held before; StringName order is entry identity.
	if (p_classes->size() >= 2) {
		p_classes->sort();
	}
}

// Guards report after the registry's lock is released: reporting takes the
// global lock, which the registration templates hold while they write here.

static StringName _report_missing(const ClassDB::ClassInfo *ti) {
	QV_REPORTS_AS("get_parent_class"); // the parent lookup a walk makes
	ERR_FAIL_COND_V(!ti, StringName());
	return ti->inherits;
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead r(lock);
		ti = _get_class(p_class);
		if (ti) {
			return ti->inherits;
		}
	}
	ERR_FAIL_COND_V(!ti, StringName());
	return StringName();
}

// Same answer as get_parent_class() but silent: an empty name comes back both for a root class and
// for an unknown one.
StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	RWLockRead r(lock);
	ClassInfo *ti = _get_class(p_class);
	if (!ti) {
		return StringName();
	}
	return ti->inherits;
}

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead r(lock);
	return classes.count(p_class) != 0;
}

// A class counts as its own parent: with B derived from A, asking for (B, B) or (B, A) gives true
// and (A, B) gives false. The name is compared before it is looked up.
bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	// One read hold for the whole walk: the steps use the unlocked lookup, so
	// no read hold is ever taken twice by one thread (a waiting writer would
	// otherwise block the second one).
	{
		RWLockRead r(lock);
		StringName inherits = p_class;
		while (inherits.operator String().length()) {
			if (inherits == p_inherits) {
				return true;
			}
			const ClassInfo *ti = _get_class(inherits);
			if (!ti) {
				break; // reported below, once the hold is released
			}
			inherits = ti->inherits;
		}
		// Tells the two ways out of the loop apart: an empty name means the walk passed a root, a
		// name still set means it had no record.
		if (!inherits.operator String().length()) {
			return false; // the chain ended at a root (or was empty)
		}
	}
	_report_missing(nullptr); // the inner parent lookup's report
	return false;
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	RWLockRead r(lock);
	ClassInfo *ti = _get_class(p_class);
	ERR_FAIL_COND_V(!ti, API_NONE);
	return ti->api;
}

uint64_t ClassDB::get_api_hash(APIType p_api) {
	RWLockRead r(lock);
	return 0;
}

bool ClassDB::can_instance(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead r(lock);
		ti = _get_class(p_class);
	}
	ERR_FAIL_COND_V(!ti, false);
	return (!ti->disabled && ti->creation_func != nullptr);
}

Object *ClassDB::instance(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead r(lock);
		ti = _get_class(p_class);
		// A compatibility entry is consulted when the class is unknown, disabled or has no
		// creator. It is followed one step only, and the substitute must then pass the same three
		// checks below.
		if (!ti || ti->disabled || !ti->creation_func) {
			NameTable<StringName>::iterator c = compat_classes.find(p_class);
			if (c != compat_classes.end()) {
				ti = _get_class(c->second);
			}
		}
	}
	ERR_FAIL_COND_V(!ti, NULL);
	ERR_FAIL_COND_V(ti->disabled, NULL);
	ERR_FAIL_COND_V(!ti->creation_func, NULL);
	// Outside the lock: constructing may initialise classes, which writes.
	return ti->creation_func();
}

void ClassDB::set_class_enabled(StringName p_class, bool p_enable) {
	RWLockWrite w(lock);
	ERR_FAIL_COND(!classes.has(p_class));
	classes[p_class].disabled = !p_enable;
}

bool ClassDB::is_class_enabled(StringName p_class) {
	ClassInfo *ti;
	{
		RWLockRead r(lock);
		ti = _get_class(p_class);
		// Unlike in instance(), being disabled does not lead to the fallback: a disabled class
		// that has a creator answers for itself.
		if (!ti || !ti->creation_func) {
			NameTable<StringName>::iterator c = compat_classes.find(p_class);
			if (c != compat_classes.end()) {
				ti = _get_class(c->second);
			}
		}
	}
	ERR_FAIL_COND_V(!ti, false);
	return !ti->disabled;
}

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_fallback) {
	RWLockWrite w(lock);
	// A later call for the same name replaces the earlier fallback.
	compat_classes[p_class] = p_fallback;
}

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	if (resource_base_extensions.count(p_extension)) {
		return; // the first registration wins
	}
	resource_base_extensions[p_extension] = p_class;
}

/* Methods */

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *p_name, const Variant **p_defs, int p_defcount) {
	StringName mdname = StringName(p_name);

	RWLockWrite w(lock);
	ERR_FAIL_COND_V(!p_bind, NULL);
	p_bind->set_name(mdname);

	// The owning class is asked of the bind itself, so the caller passes only the method's name.
	String instance_type = p_bind->get_instance_class();
	ClassInfo *type = _get_class(StringName(instance_type));
	// The registry takes ownership of p_bind. On an unknown class or a name already bound in this
	// class, the bind is deleted and null is returned, so callers must go on with the result and
	// not with their own pointer. An ancestor's method of the same name is no conflict.
	if (!type || type->method_map.count(mdname)) {
		memdelete(p_bind);
		ERR_FAIL_V(NULL);
	}
	type->method_map[mdname] = p_bind;

	Vector<Variant> defvals;
	defvals.resize(p_defcount);
	for (int i = 0; i < p_defcount; i++) {
		// Stored in reverse: defaults given as (a, b, c) become [c, b, a], since i = 0 reads
		// p_defs[2]. Index 0 thus holds the default given last.
		defvals.write[i] = *p_defs[p_defcount - i - 1];
	}
	p_bind->set_default_arguments(defvals);
	p_bind->set_hint_flags(p_flags);
	return p_bind;
}

MethodBind *ClassDB::_bind_method_defaults(MethodBind *p_bind, const char *p_name, const Variant *p_defs, int p_defcount) {
	Vector<const Variant *> ptrs;
	ptrs.resize(p_defcount);
	for (int i = 0; i < p_defcount; i++) {
		// Only addresses are passed on. bind_methodfi() copies the values they point to, so p_defs
		// need not outlive this call.
		ptrs.write[i] = &p_defs[i];
	}
	return bind_methodfi(METHOD_FLAGS_DEFAULT, p_bind, p_name, ptrs.ptrw(), p_defcount);
}

MethodBind *ClassDB::_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_default_args, bool p_compatibility) {
	QV_REPORTS_AS("bind_vararg_method");
	MutexLock registration_guard(registration_mutex);
	p_bind->set_name(p_name);
	// Stored in the order given, whereas bind_methodfi() reverses its list before storing it.
	p_bind->set_default_arguments(p_default_args);

	String instance_type = p_bind->get_instance_class();
	RWLockWrite w(lock);
	ClassInfo *type = _get_class(StringName(instance_type));
	if (!type) {
		// Deleted before the macro, which returns from the function.
		memdelete(p_bind);
		ERR_FAIL_COND_V(!type, NULL);
	}
	if (type->method_map.count(p_name)) {
		memdelete(p_bind);
		ERR_FAIL_V(NULL);
	}
	type->method_map[p_name] = p_bind;
	return p_bind;
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_name) {
	RWLockRead r(lock);
	ClassInfo *type = _get_class(p_class);
	while (type) {
		NameTable<MethodBind *>::const_iterator it = type->method_map.find(p_name);
		// An entry holding a null bind is passed over, and the search goes on in the parent.
		if (it != type->method_map.end() && it->second) {
			return it->second;
		}
		type = type->inherits_ptr;
	}
	return nullptr;
}

bool ClassDB::has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	ClassInfo *type = _get_class(p_class);
	while (type) {
		if (type->method_map.count(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			return false;
		}
		type = type->inherits_ptr;
	}
	return false;
}

void ClassDB::set_method_flags(StringName p_class, StringName p_method, int p_flags) {
	RWLockWrite w(lock);
	ClassInfo *check = _get_class(p_class);
	ERR_FAIL_COND(!check);
	// Looks at the class's own table only, so the flags of an inherited method have to be set on
	// the class that declares it. Descendants reach the same bind and see the change.
	ERR_FAIL_COND(!check->method_map.has(p_method));
	check->method_map[p_method]->set_hint_flags(p_flags);
}

void ClassDB::get_method_list(StringName p_class, List<MethodInfo> *p_methods, bool p_no_inheritance, bool p_exclude_from_properties) {
	RWLockRead r(lock);
	_for_each_level(_get_class(p_class), p_no_inheritance, [p_methods](ClassInfo *type) {
		// Leaves only this level: a disabled class lists none of its own methods, while its
		// ancestors are still visited.
		if (type->disabled) {
			return;
		}
		for (NameTable<MethodBind *>::const_iterator it = type->method_map.begin(); it != type->method_map.end(); ++it) {
			// Just the name is filled in. A method overridden along the chain appears once for
			// each level that binds it.
			MethodInfo minfo;
			minfo.name = it->first;
			p_methods->push_back(minfo);
		}
	});
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual) {
	ERR_FAIL_COND(!classes.has(p_class));
	RWLockWrite w(lock);
}

/* Signals */

void ClassDB::add_signal(StringName p_class, const MethodInfo &p_signal) {
	RWLockWrite w(lock);
	ClassInfo *type = _get_class(p_class);
	ERR_FAIL_COND(!type);
	// A signal added again under the same name replaces the earlier description without a report.
	type->signal_map[StringName(p_signal.name)] = p_signal;
}

void ClassDB::add_signal(const char *p_class, const MethodInfo &p_signal) {
	add_signal(StringName(p_class), p_signal);
}

bool ClassDB::has_signal(const StringName &p_class, const StringName &p_signal) {
	RWLockRead r(lock);
	return _find_in_chain(_get_class(p_class), &ClassInfo::signal_map, p_signal) != nullptr;
}

bool ClassDB::get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal) {
	RWLockRead r(lock);
	// The pointer leads into the registry, so the description is copied out while the read hold
	// lasts.
	const MethodInfo *signal = _find_in_chain(_get_class(p_class), &ClassInfo::signal_map, p_signal);
	if (signal && r_signal) {
		*r_signal = *signal;
	}
	return signal != nullptr;
}

void ClassDB::get_signal_list(StringName p_class, List<MethodInfo> *p_signals, bool p_no_inheritance) {
	// Declared outside the hold so that an unknown class can be reported after the lock is
	// released. The class's own signals come first in the list, then those of each ancestor.
	ClassInfo *type;
	{
		RWLockRead r(lock);
		type = _get_class(p_class);
		_for_each_level(type, p_no_inheritance, [p_signals](ClassInfo *check) {
			for (NameTable<MethodInfo>::const_iterator it = check->signal_map.begin(); it != check->signal_map.end(); ++it) {
				p_signals->push_back(it->second);
			}
		});
	}
	ERR_FAIL_COND(!type);
}

/* Properties */

void ClassDB::add_property_group(StringName p_class, const String &p_name, const String &p_prefix) {
	RWLockWrite w(lock);
	ClassInfo *type = _get_class(p_class);
	ERR_FAIL_COND(!type);
	// A group is a marker entry in the same ordered list as the properties, with the prefix kept
	// in the hint string. Its place in the list is its place of registration, so add it before the
	// properties meant to follow it.
	type->property_list.push_back(PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, p_prefix, PROPERTY_USAGE_GROUP));
}

void ClassDB::add_property_group(const char *p_class, const char *p_name, const char *p_prefix) {
	add_property_group(StringName(p_class), String(p_name), String(p_prefix));
}

void ClassDB::add_property(const char *p_class, const PropertyInfo &p_pinfo, const char *p_setter, const char *p_getter, int p_index) {
	add_property(StringName(p_class), p_pinfo, StringName(p_setter), StringName(p_getter), p_index);
}

void ClassDB::add_property(StringName p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	ClassInfo *type;
	{
		// Released before get_method() takes a read hold of its own and before the write lock
		// further down; holding it across either could block this thread for good.
		RWLockRead r(lock);
		type = _get_class(p_class);
	}
	ERR_FAIL_COND(!type);

	// The binds are looked up once and remembered. Bind the accessors before adding the property:
	// one bound later leaves a null pointer here, and the property is then reached by name.
	MethodBind *mb_set = nullptr;
	if (p_setter) {
		mb_set = get_method(p_class, p_setter); // not verified: a missing setter is called by name
	}
	MethodBind *mb_get = nullptr;
	if (p_getter) {
		mb_get = get_method(p_class, p_getter);
	}

	RWLockWrite w(lock);
	type->property_list.push_back(p_pinfo);

	PropertySetGet psg;
	psg.setter = p_setter;
	psg.getter = p_getter;
	psg._setptr = mb_set;
	psg._getptr = mb_get;
	psg.index = p_index;
	psg.type = p_pinfo.type;
	type->property_setget[StringName(p_pinfo.name)] = psg;
}

void ClassDB::set_property_default_value(StringName p_class, const StringName &p_name, const Variant &p_default) {
	MutexLock guard(default_values_mutex);
	// Replaces a value already gathered, and one set beforehand is kept when the gathering runs.
	default_values[p_class][p_name] = p_default;
}

Variant ClassDB::class_get_default_property_value(const StringName &p_class, const StringName &p_property) {
	// Held while an instance is built and its getters run. Since can_instance() and instance()
	// take the registry lock inside it, the order is this mutex first, the registry lock second.
	MutexLock guard(default_values_mutex);
	if (!default_values_cached.has(p_class)) {
		NameTable<Variant> &table = default_values[p_class];

		// A published singleton answers for its class; otherwise a fresh instance.
		Object *singleton = engine_singleton_func ? engine_singleton_func(p_class) : nullptr;
		Object *c = singleton;
		if (!c && can_instance(p_class)) {
			c = instance(p_class);
		}
		if (c) {
			// A reference-counted instance is held as one: a getter that took
			// and dropped a reference to it must not free it under us.
			Ref<Reference> held(c != singleton ? Object::cast_to<Reference>(c) : nullptr);
			List<PropertyInfo> plist;
			c->get_property_list(&plist);
			for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
				// Properties that are neither stored nor shown in the editor get no default, so a
				// request for one yields a null Variant unless a value was set explicitly.
				if (E->get().usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR)) {
					StringName name = E->get().name;
					// Keeps a value from set_property_default_value(), and the nearer entry when
					// the list names a property twice.
					if (!table.has(name)) {
						table[name] = c->get(name);
					}
				}
			}
			// A singleton belongs to someone else and stays; a Reference goes when held lets go of
			// it; any other temporary instance is deleted here.
			if (held.is_null() && c != singleton) {
				memdelete(c);
			}
		}
		// Marked even when no instance could be made, so the attempt is not repeated until
		// cleanup_defaults().
		default_values_cached.insert(p_class);
	}

	NameTable<NameTable<Variant>>::const_iterator it = default_values.find(p_class);
	if (it == default_values.end()) {
		return Variant();
	}
	NameTable<Variant>::const_iterator v = it->second.find(p_property);
	// A null Variant may mean an unknown property or a default that is itself null.
	return v == it->second.end() ? Variant() : v->second;
}

void ClassDB::get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	RWLockRead r(lock);
	_for_each_level(_get_class(p_class), p_no_inheritance, [p_list, p_validator](ClassInfo *check) {
		for (const List<PropertyInfo>::Element *E = check->property_list.front(); E; E = E->next()) {
			if (p_validator) {
				// The validator receives a copy, since _validate_property() may alter the entry
				// and the registered one has to stay the same for other objects.
				PropertyInfo pi = E->get();
				p_validator->_validate_property(pi);
				p_list->push_back(pi);
			} else {
				p_list->push_back(E->get());
			}
		}
	});
}

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	// The return value says whether the property exists, r_valid whether the setter call went
	// through. When nothing is found, r_valid is left as it was, so the caller can try elsewhere.
	const PropertySetGet *psg = _find_in_chain(_get_class(p_object->get_class_name()), &ClassInfo::property_setget, p_property);
	if (!psg) {
		return false;
	}
	if (!psg->setter) {
		if (r_valid) {
			*r_valid = false;
		}
		return true; // read-only, but the property exists
	}

	Variant::CallError ce;
	// An index of 0 or more goes in front of the value, which lets one setter serve several
	// properties: index 2 with value v calls setter(2, v). A negative index calls setter(v).
	if (psg->index >= 0) {
		Variant index = psg->index;
		const Variant *arg[2] = { &index, &p_value };
		// The remembered bind is called directly; without one, the object resolves the setter by
		// name.
		if (psg->_setptr) {
			psg->_setptr->call(p_object, arg, 2, ce);
		} else {
			p_object->call(psg->setter, arg, 2, ce);
		}
	} else {
		const Variant *arg[1] = { &p_value };
		if (psg->_setptr) {
			psg->_setptr->call(p_object, arg, 1, ce);
		} else {
			p_object->call(psg->setter, arg, 1, ce);
		}
	}

	if (r_valid) {
		*r_valid = ce.error == Variant::CallError::CALL_OK;
	}
	return true;
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	ClassInfo *type = _get_class(p_object->get_class_name());
	ClassInfo *check = type;
	// Each level is asked for a property first and a constant second before moving up. A constant
	// in a derived class therefore hides an ancestor's property of the same name.
	while (check) {
		NameTable<PropertySetGet>::const_iterator it = check->property_setget.find(p_property);
		if (it != check->property_setget.end()) {
			const PropertySetGet *psg = &it->second;
			if (!psg->getter) {
				return true; // write-only: the result stays as it was
			}

			Variant::CallError ce;
			// An indexed getter receives the index as its only argument and is called by name,
			// even when a bind is remembered.
			if (psg->index >= 0) {
				Variant index = psg->index;
				const Variant *arg[1] = { &index };
				r_value = p_object->call(psg->getter, arg, 1, ce);
			} else if (psg->_getptr) {
				r_value = psg->_getptr->call(p_object, nullptr, 0, ce);
			} else {
				r_value = p_object->call(psg->getter, nullptr, 0, ce);
			}
			return true;
		}

		NameTable<int>::const_iterator c = check->constant_map.find(p_property);
		if (c != check->constant_map.end()) {
			r_value = c->second;
			return true;
		}
		check = check->inherits_ptr;
	}
	return false;
}

Variant::Type ClassDB::get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	const PropertySetGet *psg = _find_in_chain(_get_class(p_class), &ClassInfo::property_setget, p_property);
	// NIL is returned for a missing property too, so only r_is_valid tells that from a property
	// declared with type NIL.
	if (r_is_valid) {
		*r_is_valid = psg != nullptr;
	}
	return psg ? psg->type : Variant::NIL;
}

StringName ClassDB::get_property_getter(StringName p_class, const StringName &p_property) {
	const PropertySetGet *psg = _find_in_chain(_get_class(p_class), &ClassInfo::property_setget, p_property);
	// Empty both for an unknown property and for one registered without a getter.
	return psg ? psg->getter : StringName();
}

/* Constants */

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant) {
	RWLockWrite w(lock);
	ClassInfo *type = _get_class(p_class);
	ERR_FAIL_COND(!type);

	// A repeated name keeps its first value and returns before the enum list is touched, so no
	// name is listed twice. Only this class is checked: a derived class may redefine an ancestor's
	// constant, and lookups from it find the nearer one.
	if (type->constant_map.count(p_name)) {
		ERR_FAIL();
	}
	type->constant_map[p_name] = p_constant;

	String enum_name = p_enum;
	if (enum_name != String()) {
		// A qualified enum name is cut to its second part: "Node.PauseMode" is filed under
		// "PauseMode", while a name without a dot is used whole.
		if (enum_name.find(".") != -1) {
			enum_name = enum_name.get_slicec('.', 1);
		}
		type->enum_map[StringName(enum_name)].push_back(p_name);
	}
}

void ClassDB::bind_integer_constant(const char *p_class, const char *p_enum, const char *p_name, int p_constant) {
	bind_integer_constant(StringName(p_class), StringName(p_enum), StringName(p_name), p_constant);
}

void ClassDB::get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance) {
	RWLockRead r(lock);
	_for_each_level(_get_class(p_class), p_no_inheritance, [p_constants](ClassInfo *type) {
		for (NameTable<int>::const_iterator it = type->constant_map.begin(); it != type->constant_map.end(); ++it) {
			p_constants->push_back(it->first);
		}
	});
}

int ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success) {
	RWLockRead r(lock);
	const int *constant = _find_in_chain(_get_class(p_class), &ClassInfo::constant_map, p_name);
	if (constant) {
		if (p_success) {
			*p_success = true;
		}
		return *constant;
	}
	// Zero is also a legitimate constant, so callers that must tell the two apart need p_success.
	if (p_success) {
		*p_success = false;
	}
	return 0;
}

/* Lifecycle */

void ClassDB::init() {
	// Each lock is created only when missing, so a repeated call changes nothing and a call after
	// cleanup() builds them anew.
	if (!lock) {
		// Every call by name reads the registry: readers must not share one counter.
		lock = memnew(ReadMostlyLock);
	}
	if (!registration_mutex) {
		registration_mutex = Mutex::create(true);
	}
	if (!default_values_mutex) {
		default_values_mutex = Mutex::create(true);
	}
}

void ClassDB::cleanup_defaults() {
	MutexLock guard(default_values_mutex);
	// Both go together: a class still marked as gathered would skip the gathering and find no
	// values. cleanup() does not empty these tables and deletes the mutex used here, so this has
	// to run before it.
	default_values.clear();
	default_values_cached.clear();
}

void ClassDB::cleanup() {
	// The method tables own their binds, so these are deleted before clear() drops the last
	// pointers to them. No lock is taken, which means no other thread may be using the registry by
	// now.
	for (NameTable<ClassInfo>::iterator it = classes.begin(); it != classes.end(); ++it) {
		for (NameTable<MethodBind *>::iterator m = it->second.method_map.begin(); m != it->second.method_map.end(); ++m) {
			memdelete(m->second);
		}
	}
	classes.clear();
	resource_base_extensions.clear();
	compat_classes.clear();
	// The locks go last and their pointers are reset, which lets init() create new ones.
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
	if (registration_mutex) {
		memdelete(registration_mutex);
		registration_mutex = nullptr;
	}
	if (default_values_mutex) {
		memdelete(default_values_mutex);
		default_values_mutex = nullptr;
	}
}
