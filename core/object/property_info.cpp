/*
 * Converts property and method descriptions to and from Dictionaries, and builds them from
 * constructor arguments. A method's Dictionary nests the property form, once per argument and once
 * for the return value, so a change to the property keys also changes method Dictionaries. Reading
 * starts from a default-constructed record and overwrites only the fields whose keys are present.
 * The keys written and the keys read must be kept in step by hand.
 */
#include "core/object/property_info.h"

PropertyInfo::PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint, const String &p_hint_string, uint32_t p_usage, const StringName &p_class_name) :
		type(p_type),
		name(p_name),
		hint(p_hint),
		hint_string(p_hint_string),
		usage(p_usage) {
	// The members are already initialised here, so hint_string can be read. With this hint
	// p_class_name is ignored: a hint string of "Texture" gives class_name "Texture" whatever was
	// passed.
	if (hint == PROPERTY_HINT_RESOURCE_TYPE) {
		class_name = hint_string;
	} else {
		class_name = p_class_name;
	}
}

// Passes no class name on, so class_name stays empty unless the hint is the resource-type one.
PropertyInfo::PropertyInfo(Variant::Type p_type, const char *p_name, PropertyHint p_hint, const char *p_hint_string, uint32_t p_usage) :
		PropertyInfo(p_type, String(p_name), p_hint, String(p_hint_string), p_usage) {}

PropertyInfo::~PropertyInfo() {}

PropertyInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["class_name"] = String(class_name);
	d["type"] = (int)type;
	d["hint"] = (int)hint;
	d["hint_string"] = hint_string;
	// Widened to 64 bits so that a set top bit stays positive: 0x80000000 is stored as 2147483648.
	d["usage"] = (int64_t)usage;
	return d;
}

PropertyInfo PropertyInfo::from_dict(const Dictionary &p_dict) {
	PropertyInfo pi;
	if (p_dict.has("type")) {
		pi.type = Variant::Type(int(p_dict["type"]));
	}
	if (p_dict.has("name")) {
		pi.name = p_dict["name"];
	}
	// Taken only from its own key. The constructor's rule does not run here, so a resource-type
	// hint without "class_name" leaves it empty.
	if (p_dict.has("class_name")) {
		pi.class_name = p_dict["class_name"];
	}
	if (p_dict.has("hint")) {
		pi.hint = PropertyHint(int(p_dict["hint"]));
	}
	if (p_dict.has("hint_string")) {
		pi.hint_string = p_dict["hint_string"];
	}
	if (p_dict.has("usage")) {
		pi.usage = p_dict["usage"];
	}
	return pi;
}

// p_list must not be null; an empty list gives an empty Array.
Array convert_property_list(const List<PropertyInfo> *p_list) {
	Array va;
	for (const List<PropertyInfo>::Element *E = p_list->front(); E; E = E->next()) {
		va.push_back(Dictionary(E->get()));
	}
	return va;
}

Array convert_method_list(const List<MethodInfo> *p_list) {
	Array va;
	for (const List<MethodInfo>::Element *E = p_list->front(); E; E = E->next()) {
		va.push_back(Dictionary(E->get()));
	}
	return va;
}

MethodInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["args"] = convert_property_list(&arguments);
	Array da;
	// Order matters, since defaults belong to the trailing arguments: with three arguments and two
	// defaults, entry 0 is for the second argument.
	for (int i = 0; i < default_arguments.size(); i++) {
		da.push_back(default_arguments[i]);
	}
	d["default_args"] = da;
	d["flags"] = (int64_t)flags;
	d["id"] = id;
	d["return"] = Dictionary(return_value);
	return d;
}

// The result keeps id 0, so methods read back this way sort among themselves by name alone.
MethodInfo MethodInfo::from_dict(const Dictionary &p_dict) {
	MethodInfo mi;
	if (p_dict.has("name")) {
		mi.name = p_dict["name"];
	}
	if (p_dict.has("args")) {
		Array args = p_dict["args"];
		for (int i = 0; i < args.size(); i++) {
			Dictionary d = args[i];
			mi.arguments.push_back(PropertyInfo::from_dict(d));
		}
	}
	if (p_dict.has("default_args")) {
		Array defs = p_dict["default_args"];
		for (int i = 0; i < defs.size(); i++) {
			mi.default_arguments.push_back(defs[i]);
		}
	}
	if (p_dict.has("return")) {
		mi.return_value = PropertyInfo::from_dict(p_dict["return"]);
	}
	if (p_dict.has("flags")) {
		mi.flags = p_dict["flags"];
	}
	return mi;
}

MethodInfo::~MethodInfo() {}

MethodInfo::MethodInfo(const String &p_name) :
		name(p_name) {}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1) :
		name(p_name) {
	arguments.push_back(p_param1);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
	arguments.push_back(p_param4);
}

// Sets only the type of the return value; its class name, hint and usage keep their defaults and
// must be filled in afterwards if needed.
MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name) :
		name(p_name) {
	return_value.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1) :
		name(p_name) {
	return_value.type = p_ret;
	arguments.push_back(p_param1);
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		name(p_name) {
	return_value.type = p_ret;
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
}
