#ifndef QV_CLASS_DB_BIND_H
#define QV_CLASS_DB_BIND_H

// _ClassDB: the script singleton "ClassDB": queries of the class registry
// (classes, parents, methods, signals, properties, integer constants) and
// objects made by class name. Lists of names come back as PoolStringArray,
// descriptions as Arrays of the Dictionaries of MethodInfo and PropertyInfo;
// method lists carry names only. No state and no singleton pointer: the
// registration code keeps the start-up instance.

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/templates/pool_vector.h"

class _ClassDB : public Object {
	QVCLASS(_ClassDB, Object);

protected:
	static void _bind_methods();

public:
	PoolVector<String> get_class_list() const;
	PoolVector<String> get_inheriters_from_class(const StringName &p_class) const;
	StringName get_parent_class(const StringName &p_class) const;
	bool class_exists(const StringName &p_class) const;
	bool is_parent_class(const StringName &p_class, const StringName &p_inherits) const;
	bool can_instance(const StringName &p_class) const;
	// A Reference comes back counted (the value owns it); any other object
	// is the caller's to free.
	Variant instance(const StringName &p_class) const;

	bool has_signal(StringName p_class, StringName p_signal) const;
	Dictionary get_signal(StringName p_class, StringName p_signal) const;
	Array get_signal_list(StringName p_class, bool p_no_inheritance = false) const;

	Array get_property_list(StringName p_class, bool p_no_inheritance = false) const;
	Variant get_property(Object *p_object, const StringName &p_property) const;
	Error set_property(Object *p_object, const StringName &p_property, const Variant &p_value) const;

	bool has_method(StringName p_class, StringName p_method, bool p_no_inheritance = false) const;
	Array get_method_list(StringName p_class, bool p_no_inheritance = false) const;

	PoolVector<String> get_integer_constant_list(const StringName &p_class, bool p_no_inheritance = false) const;
	bool has_integer_constant(const StringName &p_class, const StringName &p_name) const;
	int get_integer_constant(const StringName &p_class, const StringName &p_name) const;
	// Empty for every class: the registry keeps no categories.
	StringName get_category(const StringName &p_node) const;

	bool is_class_enabled(StringName p_class) const;
};

#endif // QV_CLASS_DB_BIND_H
