/*
 * Keeps settings in a name-to-value map, where a lookup tries feature-suffixed names first and the
 * plain name after them. Constructing the object points the file layer's resource path hook at it,
 * and destroying it takes the hook away again.
 */
#include "core/os/project_settings.h"

#include "core/io/file_access.h"
#include "core/os/os.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

String ProjectSettings::_resource_path_hook() {
	return singleton ? singleton->resource_path : String();
}

Variant ProjectSettings::get(const String &p_name) const {
	// A setting with a feature suffix this platform has answers for the plain name.
	const String prefix = p_name + ".";
	OS *os = OS::get_singleton();
	for (const Map<String, Variant>::Element *E = props.front(); E; E = E->next()) {
		if (E->key().begins_with(prefix) && os && os->has_feature(E->key().substr(prefix.length()))) {
			return E->value();
		}
	}
	const Map<String, Variant>::Element *E = props.find(p_name);
	return E ? E->value() : Variant();
}

void ProjectSettings::set(const String &p_name, const Variant &p_value) {
	props[p_name] = p_value;
}

bool ProjectSettings::has_setting(const String &p_name) const {
	return props.has(p_name);
}

void ProjectSettings::set_custom_property_info(const String &p_name, const PropertyInfo &p_info) {
	custom_prop_info[p_name] = p_info;
}

ProjectSettings::ProjectSettings() {
	singleton = this;
	FileAccess::set_resource_path_func(&_resource_path_hook);
}

ProjectSettings::~ProjectSettings() {
	if (singleton == this) {
		singleton = nullptr;
		FileAccess::set_resource_path_func(nullptr);
	}
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return p_default;
	}
	// The test looks at the exact name. With just "a.pc" set, "a" still gets its default stored
	// here, yet the get below returns the "a.pc" value on a platform with the "pc" feature.
	if (!ps->has_setting(p_var)) {
		ps->set(p_var, p_default);
	}
	return ps->get(p_var);
}
