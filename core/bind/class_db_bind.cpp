/*
 * Answers script queries from the static class registry and turns the results into values scripts
 * can hold. For lists, the registry fills a local List, which one of two helpers copies into a
 * string pool or an Array of Dictionaries. The inheriter query instead walks the class table
 * itself under the read lock. _bind_methods publishes it all under script names, some of which
 * differ from the C++ ones.
 */
#include "core/bind/class_db_bind.h"

#include "core/base/rw_lock.h"
#include "core/object/class_db.h"
#include "core/object/reference.h"

// Converts each element to String, keeping the list's order. The array gets its full size first,
// so the loop only sets existing slots; an empty list gives an empty array.
template <class T>
static PoolVector<String> _names(const List<T> &p_list) {
	PoolVector<String> out;
	out.resize(p_list.size());
	int i = 0;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		out.set(i++, E->get());
	}
	return out;
}

PoolVector<String> _ClassDB::get_class_list() const {
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	return _names(classes);
}

PoolVector<String> _ClassDB::get_inheriters_from_class(const StringName &p_class) const {
	// Declared outside the locked block, so that the hold ends before the names are converted to
	// strings.
	List<StringName> inheriters;
	{
		// The parent links, not is_parent_class: read holds must not nest.
		RWLockRead r(ClassDB::lock);
		for (const auto &entry : ClassDB::classes) {
			// Starting at the parent keeps a class out of its own result, and following the links
			// finds indirect heirs too. With Leaf under Middle under Base, asking for Base gives
			// Middle and Leaf, while asking for Leaf gives nothing. The break adds each class
			// once.
			for (const ClassDB::ClassInfo *up = entry.second.inherits_ptr; up; up = up->inherits_ptr) {
				if (up->name == p_class) {
					inheriters.push_back(entry.first);
					break;
				}
			}
		}
	}
	return _names(inheriters);
}

StringName _ClassDB::get_parent_class(const StringName &p_class) const {
	return ClassDB::get_parent_class(p_class);
}

bool _ClassDB::class_exists(const StringName &p_class) const {
	return ClassDB::class_exists(p_class);
}

bool _ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) const {
	return ClassDB::is_parent_class(p_class, p_inherits);
}

bool _ClassDB::can_instance(const StringName &p_class) const {
	return ClassDB::can_instance(p_class);
}

Variant _ClassDB::instance(const StringName &p_class) const {
	Object *obj = ClassDB::instance(p_class);
	if (!obj) {
		// A failed creation reaches the script as a null value.
		return Variant();
	}
	// The cast gives null for an object that is not a Reference; such an object goes out as a
	// plain object value, with no count to keep it alive.
	Reference *ref = Object::cast_to<Reference>(obj);
	if (ref) {
		return Ref<Reference>(ref); // takes its first reference
	}
	return obj;
}

bool _ClassDB::has_signal(StringName p_class, StringName p_signal) const {
	return ClassDB::has_signal(p_class, p_signal);
}

Dictionary _ClassDB::get_signal(StringName p_class, StringName p_signal) const {
	MethodInfo signal;
	// An unknown signal gives an empty Dictionary; a found one is converted from MethodInfo by the
	// return.
	if (!ClassDB::get_signal(p_class, p_signal, &signal)) {
		return Dictionary();
	}
	return signal;
}

// Works for element types that convert to Dictionary, here MethodInfo and PropertyInfo, and keeps
// the list's order.
template <class T>
static Array _dictionaries(const List<T> &p_list) {
	Array out;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(Dictionary(E->get()));
	}
	return out;
}

Array _ClassDB::get_signal_list(StringName p_class, bool p_no_inheritance) const {
	List<MethodInfo> signals;
	ClassDB::get_signal_list(p_class, &signals, p_no_inheritance);
	return _dictionaries(signals);
}

Array _ClassDB::get_property_list(StringName p_class, bool p_no_inheritance) const {
	List<PropertyInfo> properties;
	ClassDB::get_property_list(p_class, &properties, p_no_inheritance);
	return _dictionaries(properties);
}

Variant _ClassDB::get_property(Object *p_object, const StringName &p_property) const {
	ERR_FAIL_NULL_V(p_object, Variant());
	// Starts as null, which is what the script gets when the registry fills in nothing.
	Variant value;
	ClassDB::get_property(p_object, p_property, value);
	return value;
}

Error _ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value) const {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	// Separates two failures: a false return from the registry becomes ERR_UNAVAILABLE, while a
	// true return with valid still false becomes ERR_INVALID_DATA. Starting at false means success
	// has to be stated by the registry.
	bool valid = false;
	if (!ClassDB::set_property(p_object, p_property, p_value, &valid)) {
		return ERR_UNAVAILABLE;
	}
	return valid ? OK : ERR_INVALID_DATA;
}

bool _ClassDB::has_method(StringName p_class, StringName p_method, bool p_no_inheritance) const {
	return ClassDB::has_method(p_class, p_method, p_no_inheritance);
}

Array _ClassDB::get_method_list(StringName p_class, bool p_no_inheritance) const {
	List<MethodInfo> methods;
	ClassDB::get_method_list(p_class, &methods, p_no_inheritance);
	Array out;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		// The registry keeps no argument names or types worth showing.
		Dictionary entry;
		entry["name"] = E->get().name;
		out.push_back(entry);
	}
	return out;
}

PoolVector<String> _ClassDB::get_integer_constant_list(const StringName &p_class, bool p_no_inheritance) const {
	List<String> constants;
	ClassDB::get_integer_constant_list(p_class, &constants, p_no_inheritance);
	return _names(constants);
}

bool _ClassDB::has_integer_constant(const StringName &p_class, const StringName &p_name) const {
	// The flag decides, not the value, because a constant may itself be 0.
	bool found = false;
	ClassDB::get_integer_constant(p_class, p_name, &found);
	return found;
}

int _ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name) const {
	bool found = false;
	const int value = ClassDB::get_integer_constant(p_class, p_name, &found);
	// An unknown constant is reported and gives 0, which a real constant may equal too;
	// has_integer_constant tells them apart without a report.
	ERR_FAIL_COND_V(!found, 0);
	return value;
}

StringName _ClassDB::get_category(const StringName &p_node) const {
	const NameTable<ClassDB::ClassInfo> &classes = ClassDB::classes;
	// Only the error report tells an unknown class from a known one, as both give an empty name.
	ERR_FAIL_COND_V(!classes.has(p_node), StringName());
	return StringName();
}

bool _ClassDB::is_class_enabled(StringName p_class) const {
	return ClassDB::is_class_enabled(p_class);
}

void _ClassDB::_bind_methods() {
	// The strings are the names scripts call, so changing one breaks scripts even if the C++
	// method stays the same.
	ClassDB::bind_method("get_class_list", &_ClassDB::get_class_list);
	ClassDB::bind_method("get_inheriters_from_class", &_ClassDB::get_inheriters_from_class);
	ClassDB::bind_method("get_parent_class", &_ClassDB::get_parent_class);
	ClassDB::bind_method("class_exists", &_ClassDB::class_exists);
	ClassDB::bind_method("is_parent_class", &_ClassDB::is_parent_class);
	ClassDB::bind_method("can_instance", &_ClassDB::can_instance);
	ClassDB::bind_method("instance", &_ClassDB::instance);

	ClassDB::bind_method("class_has_signal", &_ClassDB::has_signal);
	ClassDB::bind_method("class_get_signal", &_ClassDB::get_signal);
	// The trailing false is the default for p_no_inheritance. It is repeated here because a member
	// pointer does not carry C++ default arguments; keep it equal to the one in the declaration.
	ClassDB::bind_method("class_get_signal_list", &_ClassDB::get_signal_list, false);

	ClassDB::bind_method("class_get_property_list", &_ClassDB::get_property_list, false);
	ClassDB::bind_method("class_get_property", &_ClassDB::get_property);
	ClassDB::bind_method("class_set_property", &_ClassDB::set_property);

	ClassDB::bind_method("class_has_method", &_ClassDB::has_method, false);
	ClassDB::bind_method("class_get_method_list", &_ClassDB::get_method_list, false);

	ClassDB::bind_method("class_get_integer_constant_list", &_ClassDB::get_integer_constant_list, false);
	ClassDB::bind_method("class_has_integer_constant", &_ClassDB::has_integer_constant);
	ClassDB::bind_method("class_get_integer_constant", &_ClassDB::get_integer_constant);

	ClassDB::bind_method("class_get_category", &_ClassDB::get_category);
	ClassDB::bind_method("is_class_enabled", &_ClassDB::is_class_enabled);
}
