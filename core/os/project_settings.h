#ifndef QV_PROJECT_SETTINGS_H
#define QV_PROJECT_SETTINGS_H

// STAND-IN until the project settings are built: the least of them that
// the OS and file layers read. It holds settings by name (with the feature
// suffix rule: "a.pc" answers for "a" on a platform with the "pc" feature),
// the resource path that "res://" stands for, and the custom features. No
// settings file is read; callers set what they need. While an instance
// exists, "res://" paths map to its resource path.
//
// One instance at most, made and destroyed on the main thread.

#include "core/object/property_info.h"
#include "core/string/ustring.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/variant/variant.h"

class ProjectSettings {
	static ProjectSettings *singleton;

	String resource_path; // the directory "res://" stands for; empty: served from a pack
	Map<String, Variant> props; // settings by name
	Map<String, PropertyInfo> custom_prop_info; // descriptions for editing tools
	Set<String> custom_features; // the project's own feature tags

	static String _resource_path_hook();

public:
	static ProjectSettings *get_singleton() { return singleton; }

	String get_resource_path() const { return resource_path; }
	void set_resource_path(const String &p_path) { resource_path = p_path; }

	// The value of a setting (a feature-suffixed one wins); Nil when unknown.
	Variant get(const String &p_name) const;
	void set(const String &p_name, const Variant &p_value);
	bool has_setting(const String &p_name) const;
	// Attaches a description to a setting; the value stays.
	void set_custom_property_info(const String &p_name, const PropertyInfo &p_info);

	bool has_custom_feature(const String &p_feature) const { return custom_features.has(p_feature); }
	void add_custom_feature(const String &p_feature) { custom_features.insert(p_feature); }

	ProjectSettings();
	~ProjectSettings();
	ProjectSettings(const ProjectSettings &) = delete;
	ProjectSettings &operator=(const ProjectSettings &) = delete;
};

// Declares a setting with its default when it is not set yet; its value.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false);
#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)

#endif // QV_PROJECT_SETTINGS_H
