#ifndef QV_PROPERTY_INFO_H
#define QV_PROPERTY_INFO_H

// PropertyInfo and MethodInfo: plain value records describing a property (or
// an argument, or a return value) and a method (or a signal), with their
// Dictionary forms as scripts see them. Copied freely by value.

#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	StringName class_name; // for Object values, the class the value must be
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string; // read as hint says
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	// Dictionary form: "name", "class_name", "type", "hint", "hint_string", "usage".
	operator Dictionary() const;
	// Reads the Dictionary form; missing keys keep their defaults.
	static PropertyInfo from_dict(const Dictionary &p_dict);

	PropertyInfo() {}
	// A resource-type hint takes the class name from the hint string.
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName());
	// The same from C strings (the form class declarations use).
	PropertyInfo(Variant::Type p_type, const char *p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const char *p_hint_string = "", uint32_t p_usage = PROPERTY_USAGE_DEFAULT);
	PropertyInfo(const PropertyInfo &p_other) = default;
	PropertyInfo &operator=(const PropertyInfo &p_other) = default;
	~PropertyInfo();
};

// The Dictionary forms of a list of descriptions, in list order.
Array convert_property_list(const List<PropertyInfo> *p_list);

struct MethodInfo {
	String name;
	PropertyInfo return_value;
	uint32_t flags = METHOD_FLAG_NORMAL;
	int id = 0; // set by whoever builds the description; first sort key
	List<PropertyInfo> arguments;
	Vector<Variant> default_arguments; // of the trailing arguments, in argument order

	// Orders by id, then by name.
	bool operator<(const MethodInfo &p_method) const { return id == p_method.id ? (name < p_method.name) : (id < p_method.id); }

	// Dictionary form: "name", "args", "default_args", "flags", "id", "return".
	operator Dictionary() const;
	// Reads the Dictionary form; "id" is not read.
	static MethodInfo from_dict(const Dictionary &p_dict);

	MethodInfo() {}
	MethodInfo(const MethodInfo &p_other) = default;
	MethodInfo &operator=(const MethodInfo &p_other) = default;
	~MethodInfo();
	MethodInfo(const String &p_name);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(Variant::Type p_ret, const String &p_name);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
};

// The Dictionary forms of a list of method descriptions, in list order.
Array convert_method_list(const List<MethodInfo> *p_list);

#endif // QV_PROPERTY_INFO_H
