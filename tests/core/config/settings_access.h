#ifndef QV_TEST_SETTINGS_ACCESS_H
#define QV_TEST_SETTINGS_ACCESS_H

// SettingsAccess: a settings store that shows the tests what the store
// keeps to itself: a record's own value (without feature redirects), the
// description table, the custom features and the file readers.

#include "core/config/project_settings.h"

class SettingsAccess : public ProjectSettings {
public:
	using ProjectSettings::_load_settings_binary;
	using ProjectSettings::_load_settings_text;
	using ProjectSettings::_load_settings_text_or_binary;

	// The record's own value; Nil when there is no record.
	Variant raw(const String &p_name) const {
		const Map<StringName, VariantContainer>::Element *E = props.find(p_name);
		return E ? E->value().variant : Variant();
	}
	bool has_description(const String &p_name) const { return custom_property_infos.has(p_name); }
	int description_count() const { return custom_property_infos.size(); }
	const Set<String> &custom_features() const { return custom_feature_set; }
	int setting_count() const { return props.size(); }
	void set_root(const String &p_root) { resource_dir = p_root; }
};

#endif // QV_TEST_SETTINGS_ACCESS_H
