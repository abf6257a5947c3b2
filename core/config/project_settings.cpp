/*
 * Keeps the settings as records in props and answers reads and writes that come through the object
 * model's set and get. A write lands in _set, which gives the store a new version, may add custom
 * features or a redirect, and then changes the record. A read tries the thread's cache under the
 * current version, then falls back to _get, which follows a redirect to the record. _GLOBAL_DEF
 * builds on these to declare a setting, and the remaining methods edit a record's order, default,
 * restart flag or description.
 */
#include "core/config/project_settings.h"

#include "core/config/settings_read_cache.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "core/string/core_string_names.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

// Looks for a record of exactly this name and follows no redirect: with only "a.x86_64" stored,
// "a" is not found here even where get_setting("a") answers.
bool ProjectSettings::has_setting(const String &p_var) const {
	QV_THREAD_SAFE_METHOD
	return props.has(p_var);
}

void ProjectSettings::set_setting(const String &p_setting, const Variant &p_value) {
	set(p_setting, p_value);
}

// A cache hit takes no lock. The acquire load pairs with the release store made by writers, and a
// value cached under an earlier version no longer matches.
Variant ProjectSettings::get_setting(const String &p_setting) const {
	// A script attached to the settings answers before the records, so the
	// cache of record values is not asked then.
	const Variant *cached = get_script_instance() ? nullptr : SettingsReadCache::find(p_setting, version.load(std::memory_order_acquire));
	return cached ? *cached : _get_setting_uncached(p_setting);
}

Variant ProjectSettings::_get_setting_uncached(const String &p_setting) const {
	QV_THREAD_SAFE_METHOD

	// Writers replace the version under the lock: this is the state read below.
	const uint64_t read_version = version.load(std::memory_order_relaxed);
	const StringName name = p_setting;
	// Ends up in _get, which takes the lock again, so the lock has to be recursive.
	const Variant ret = get(name);
	// Only values the records answer are kept; a script could answer anything.
	if (!get_script_instance() && SettingsReadCache::can_hold(ret)) {
		// Takes the same redirect step as _get, so the record tested is the one that would have
		// answered; a name without a record is not cached.
		const Map<StringName, StringName>::Element *redirect = feature_redirects.find(name);
		if (props.has(redirect ? redirect->value() : name)) {
			SettingsReadCache::store(p_setting, read_version, ret);
		}
	}
	return ret;
}

// Whether a feature tag applies here: the platform has it or the project adds it.
static bool _feature_applies(const Set<String> &p_custom_features, const String &p_feature) {
	// Without an OS singleton only the project's own tags count.
	OS *os = OS::get_singleton();
	return (os && os->has_feature(p_feature)) || p_custom_features.has(p_feature);
}

// Each branch returns true: any name is accepted as a setting.
bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	QV_THREAD_SAFE_METHOD
	// Before the change, so no read can cache the new state under the old version
	// (the lock keeps readers out until it is done).
	version.store(SettingsReadCache::new_version(), std::memory_order_release);

	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		return true;
	}

	// The value is a comma-separated list that goes into the set and leaves no record. It has to
	// arrive before the variants that depend on its tags, because a redirect is decided when the
	// variant is stored.
	if (p_name == CoreStringNames::get_singleton()->_custom_features) {
		Vector<String> custom_feature_array = String(p_value).split(",");
		for (int i = 0; i < custom_feature_array.size(); i++) {
			custom_feature_set.insert(custom_feature_array[i]);
		}
		return true;
	}

	const String name = p_name;
	if (name.find(".") != -1) {
		// The first variant set whose feature applies redirects the base name.
		Vector<String> s = name.split(".");
		// One matching tag is enough: "a.foo.x86_64" redirects "a" if either foo or x86_64
		// applies. Without a match the value is still stored below, under its full name.
		for (int i = 1; i < s.size(); i++) {
			if (_feature_applies(custom_feature_set, s[i].strip_edges())) {
				feature_redirects[s[0]] = p_name;
				break;
			}
		}
	}

	// An existing record keeps its order, default and restart flag; only a new one takes the next
	// order.
	Map<StringName, VariantContainer>::Element *E = props.find(p_name);
	if (E) {
		E->value().variant = p_value;
	} else {
		props[p_name] = VariantContainer(p_value, next_order++);
	}
	return true;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	QV_REPORTS_AS("_getv"); // the store's reading, which the object model reaches as _getv
	QV_THREAD_SAFE_METHOD

	const Map<StringName, StringName>::Element *redirect = feature_redirects.find(p_name);
	// One step is enough, as a redirect leads straight to a variant's full name. That full name
	// contains a dot and is never itself a redirected base, so it reads its own record.
	const StringName &name = redirect ? redirect->value() : p_name;
	const Map<StringName, VariantContainer>::Element *E = props.find(name);
	if (!E) {
		WARN_PRINT("Property not found: " + String(name));
		return false;
	}
	r_ret = E->value().variant;
	return true;
}

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	QV_THREAD_SAFE_METHOD

	Set<_VCSort> vclist;
	for (const Map<StringName, VariantContainer>::Element *E = props.front(); E; E = E->next()) {
		const VariantContainer &v = E->value();
		_VCSort vc;
		vc.name = E->key();
		vc.order = v.order;
		vc.type = v.variant.get_type();
		// These groups are saved but carry no editor usage flag.
		if (vc.name.begins_with("input/") || vc.name.begins_with("import/") || vc.name.begins_with("export/")) {
			vc.flags = PROPERTY_USAGE_STORAGE;
		} else {
			vc.flags = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE;
		}
		if (v.restart_if_changed) {
			vc.flags |= PROPERTY_USAGE_RESTART_IF_CHANGED;
		}
		// The set does the sorting. Records that share an order both stay, since the name breaks
		// the tie.
		vclist.insert(vc);
	}

	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const _VCSort &vc = E->get();
		// A feature variant shares its base name's description.
		const String prop_info_name = vc.name.get_slice(".", 0);
		const Map<StringName, PropertyInfo>::Element *info = custom_property_infos.find(prop_info_name);
		if (info) {
			// Type and hint come from the description, while name and usage are the record's own,
			// so "a.x86_64" is listed under its full name with the hint of "a".
			PropertyInfo pi(info->value());
			pi.name = vc.name;
			pi.usage = vc.flags;
			p_list->push_back(pi);
		} else {
			p_list->push_back(PropertyInfo(vc.type, vc.name, PROPERTY_HINT_NONE, "", vc.flags));
		}
	}
}

void ProjectSettings::set_order(const String &p_name, int p_order) {
	// Needed before the lookup below: operator[] adds a record for an unknown name, and that one
	// would hold Nil.
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].order = p_order;
}

int ProjectSettings::get_order(const String &p_name) const {
	ERR_FAIL_COND_V(!props.has(p_name), -1);
	return props[p_name].order;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	ERR_FAIL_COND(!props.has(p_name));
	// Declaring a setting again keeps its first place. A record made by a plain set starts at
	// 65536 or above; the first one declared moves to 0, the next to 1.
	if (props[p_name].order >= BUILTIN_ORDER_LIMIT) {
		props[p_name].order = next_builtin_order++;
	}
}

// No new version here, since reads of the value never return the default.
void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].initial = p_value;
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].restart_if_changed = p_restart;
}

// Unlike setting Nil, which accepts an unknown name quietly, this reports one.
void ProjectSettings::clear(const String &p_name) {
	ERR_FAIL_COND(!props.has(p_name));
	version.store(SettingsReadCache::new_version(), std::memory_order_release);
	props.erase(p_name);
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	const Map<StringName, VariantContainer>::Element *E = props.find(p_name);
	if (!E) {
		return false;
	}
	const VariantContainer &v = E->value();
	// Types are compared first, so an integer 5 against a default of 5.0 counts as changed. An
	// undeclared setting has a Nil default and therefore always differs.
	return v.initial.get_type() != v.variant.get_type() || v.initial != v.variant;
}

Variant ProjectSettings::property_get_revert(const String &p_name) {
	const Map<StringName, VariantContainer>::Element *E = props.find(p_name);
	return E ? E->value().initial : Variant();
}

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	ERR_FAIL_COND(!props.has(p_prop));
	custom_property_infos[p_prop] = p_info;
	// The key wins over whatever name the caller's description carried.
	custom_property_infos[p_prop].name = p_prop;
}

// "name" and "type" are required, and the setting must already exist; "hint" and "hint_string" may
// be left out.
void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	ERR_FAIL_COND(!p_info.has("name"));
	ERR_FAIL_COND(!p_info.has("type"));

	// The type is checked as an unsigned number, so negative ones fail too.
	struct {
		String name;
		uint32_t type;
	} pinfo;
	pinfo.name = p_info["name"];
	ERR_FAIL_COND(!props.has(pinfo.name));
	pinfo.type = (uint32_t)p_info["type"].operator int();
	ERR_FAIL_UNSIGNED_INDEX(pinfo.type, Variant::VARIANT_MAX);

	const PropertyHint hint = p_info.has("hint") ? PropertyHint(p_info["hint"].operator int()) : PROPERTY_HINT_NONE;
	const String hint_string = p_info.has("hint_string") ? String(p_info["hint_string"]) : String();
	set_custom_property_info(pinfo.name, PropertyInfo(Variant::Type(pinfo.type), pinfo.name, hint, hint_string));
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return p_default;
	}
	// A value loaded earlier from the project's files is kept; the default fills in only when
	// there is no record. The three calls further down need that record to exist.
	if (!ps->has_setting(p_var)) {
		ps->set_setting(p_var, p_default);
	}
	// Read back rather than returning p_default, because a redirect may answer: with "a" declared
	// false and an applying "a.pc" set to true, declaring "a" returns true.
	Variant ret = ps->get_setting(p_var);
	ps->set_initial_value(p_var, p_default);
	ps->set_builtin_order(p_var);
	ps->set_restart_if_changed(p_var, p_restart_if_changed);
	return ret;
}

void ProjectSettings::_bind_methods() {
	ClassDB::bind_method("has_setting", &ProjectSettings::has_setting);
	ClassDB::bind_method("set_setting", &ProjectSettings::set_setting);
	ClassDB::bind_method("get_setting", &ProjectSettings::get_setting);
	ClassDB::bind_method("set_order", &ProjectSettings::set_order);
	ClassDB::bind_method("get_order", &ProjectSettings::get_order);
	ClassDB::bind_method("set_initial_value", &ProjectSettings::set_initial_value);
	ClassDB::bind_method("add_property_info", &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_method("clear", &ProjectSettings::clear);
	ClassDB::bind_method("localize_path", &ProjectSettings::localize_path);
	ClassDB::bind_method("globalize_path", &ProjectSettings::globalize_path);
	ClassDB::bind_method("save", &ProjectSettings::save);
	// Scripts may leave out the last two arguments, which then replace existing files and use
	// offset 0, as in C++.
	ClassDB::bind_method("load_resource_pack", &ProjectSettings::_load_resource_pack, true, 0);
	ClassDB::bind_method("property_can_revert", &ProjectSettings::property_can_revert);
	ClassDB::bind_method("property_get_revert", &ProjectSettings::property_get_revert);
	ClassDB::bind_method("save_custom", &ProjectSettings::_save_custom_bnd);
}
