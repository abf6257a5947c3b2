#include "tests/core/io/resource_test_support.h"

void TValueRes::_bind_methods() {
	// Accessors are bound first, since the properties below refer to them by name.
	ClassDB::bind_method("set_value", &TValueRes::set_value);
	ClassDB::bind_method("get_value", &TValueRes::get_value);
	ClassDB::bind_method("set_sub", &TValueRes::set_sub);
	ClassDB::bind_method("get_sub", &TValueRes::get_sub);
	ClassDB::bind_method("set_number", &TValueRes::set_number);
	ClassDB::bind_method("get_number", &TValueRes::get_number);
	ClassDB::bind_method("set_editor_note", &TValueRes::set_editor_note);
	ClassDB::bind_method("get_editor_note", &TValueRes::get_editor_note);
	ClassDB::bind_method("set_transient", &TValueRes::set_transient);
	ClassDB::bind_method("get_transient", &TValueRes::get_transient);
	// The usage flag makes NIL mean a value of any type.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "value", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "number"), "set_number", "get_number");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "__editor_note"), "set_editor_note", "get_editor_note");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "transient", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT), "set_transient", "get_transient");
}

void ResourceFiles::SetUp() {
	// The class must be registered before a load can create it by name.
	ClassDB::register_class<TValueRes>();
	settings.reset(new RootedSettings(dir.str()));
}

void ResourceFiles::TearDown() {
	// Ends the settings before the fixture's members are destroyed.
	settings.reset();
}

RES ResourceFiles::load_fresh(const std::string &p_rel, Error *r_error) const {
	return ResourceLoader::load(String(("res://" + p_rel).c_str()), "", true, r_error);
}

Ref<TValueRes> ResourceFiles::holding(const Variant &p_value) {
	Ref<TValueRes> r;
	r.instance();
	// Assigned directly, without calling set_value.
	r->value = p_value;
	return r;
}
