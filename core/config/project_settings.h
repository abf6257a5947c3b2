#ifndef QV_PROJECT_SETTINGS_H
#define QV_PROJECT_SETTINGS_H

// ProjectSettings: the one store of the project's configuration. Every
// setting is a Variant under a slash-path name ("application/config/name").
// Each record keeps an order (below BUILTIN_ORDER_LIMIT for declared
// settings, in order of first declaration; from it upward for the others,
// in order of creation), the declared default and a restart flag. A record
// never holds Nil: setting Nil erases it.
//
// A name with a feature suffix ("a.x86_64") is stored under its full name
// and, when the feature applies here, answers reads of the base name: the
// last such variant set wins, and the redirect outlives its record. Custom
// features and redirects are only ever added.
//
// Settings come from the project's files (project_settings_files.cpp) and
// are written back by the writer (project_settings_writer.cpp); the
// constructor declares the core settings (project_settings_defaults.cpp).
//
// The first store made is the singleton until it is destroyed; a later one
// fills itself and leaves the singleton alone. Reads and writes of values
// (set, get, has_setting, the property list) take the store's recursive
// lock; the order, default, restart and description operations do not,
// and declarations happen on the main thread during start-up. get_setting
// answers repeated reads from the calling thread's cache of resolved values
// (settings_read_cache.h) while the store's version is unchanged; every
// change of a value, a record or a redirect gives the store a new version.

#include "core/base/thread_safe.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"
#include "core/templates/set.h"
#include "core/variant/variant.h"

#include <atomic>

class FileAccess;

class ProjectSettings : public Object {
	QVCLASS(ProjectSettings, Object);
	QV_THREAD_SAFE_CLASS

	friend class Main; // start-up loads the project's settings override file

public:
	enum {
		// Orders from here up belong to settings that were never declared.
		BUILTIN_ORDER_LIMIT = 1 << 16,
		// The order of a value the writer is given that the store lacks.
		NO_BUILTIN_ORDER_BASE = (1 << 28) - 1,
		// The text form's format version: written, and the newest read.
		CONFIG_VERSION = 4,
	};

	// One setting.
	struct VariantContainer {
		int order = 0; // place in listings and saved files
		Variant variant; // the value; never Nil
		Variant initial; // the declared default; Nil until declared
		bool restart_if_changed = false; // a change applies after a restart

		VariantContainer() {}
		VariantContainer(const Variant &p_variant, int p_order) :
				order(p_order), variant(p_variant) {}
	};

	// A setting as listings and the writer sort it: by order, then by name.
	struct _VCSort {
		String name;
		Variant::Type type = Variant::NIL;
		int order = 0;
		uint32_t flags = 0; // property usage

		bool operator<(const _VCSort &p_vcs) const { return order == p_vcs.order ? name < p_vcs.name : order < p_vcs.order; }
	};

protected:
	static ProjectSettings *singleton;

	int next_order = BUILTIN_ORDER_LIMIT; // for the next record a plain set creates
	int next_builtin_order = 0; // for the next record moved into the built-in range
	Map<StringName, VariantContainer> props;
	String resource_dir; // what "res://" stands for, no trailing "/"; empty: the project came from a pack
	Map<StringName, PropertyInfo> custom_property_infos; // editor descriptions, also of names not (yet) set
	Set<String> custom_feature_set; // tags the project adds to the platform's
	Map<StringName, StringName> feature_redirects; // base name to the variant that answers for it
	bool pack_in_use = false; // a pack was loaded
	// Replaced (under the lock) after every change that can alter what a
	// read answers; names this state of this store to the read caches.
	std::atomic<uint64_t> version;

	bool _set(const StringName &p_name, const Variant &p_value);
	// Reads of values go through here when the thread's cache has no answer.
	Variant _get_setting_uncached(const String &p_setting) const;
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	// Settings files (project_settings_files.cpp). The readers take an open
	// file; p_path only names it in reports.
	Error _load_settings_binary(const String &p_path);
	Error _read_settings_binary(FileAccess *f, const String &p_path);
	// p_own: a file of the game's own (one the search finds, or an override
	// under res://), whose Object() values may set "script" and
	// "resource_path"; from anywhere else both are dropped.
	Error _load_settings_text(const String &p_path, bool p_own = true);
	Error _read_settings_text(FileAccess *f, const String &p_path, bool p_own = true);
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path);
	// Wraps input actions of older text files (bare event arrays) in dictionaries.
	void _convert_to_last_version();

	// Writer (project_settings_writer.cpp). A category (the text before a
	// name's first "/") holds its names, each with the value to write.
	typedef Map<String, List<Pair<String, Variant>>> Categories;
	Error _save_settings_text(const String &p_file, const Categories &p_categories, const String &p_custom_features);
	Error _save_settings_binary(const String &p_file, const Categories &p_categories, const String &p_custom_features);
	Error _save_custom_bnd(const String &p_file);

	void _add_property_info_bind(const Dictionary &p_info);

	static void _bind_methods();

public:
	static ProjectSettings *get_singleton() { return singleton; }

	bool has_setting(const String &p_var) const;
	void set_setting(const String &p_setting, const Variant &p_value);
	Variant get_setting(const String &p_setting) const;

	void set_order(const String &p_name, int p_order);
	int get_order(const String &p_name) const;
	// Moves a record below BUILTIN_ORDER_LIMIT unless it is there already.
	void set_builtin_order(const String &p_name);
	void set_initial_value(const String &p_name, const Variant &p_value);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	void clear(const String &p_name);

	// Whether the value differs from the declared default.
	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);

	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);

	String get_resource_path() const { return resource_dir; }
	// Whether the project added the feature tag (the OS asks this).
	bool has_custom_feature(const String &p_feature) const { return custom_feature_set.has(p_feature); }
	bool is_using_pack() const { return pack_in_use; }

	// "res://" and "user://" paths from file-system paths, and back.
	String localize_path(const String &p_path) const;
	String globalize_path(const String &p_path) const;

	// Finds the project (main pack, a pack of the executable, or a folder)
	// and loads its settings.
	Error _setup(const String &p_path, const String &p_main_pack, bool p_upwards = false);
	bool _load_resource_pack(const String &p_pack, bool p_replace_files = true, int p_offset = 0);

	Error save();
	// Writes the changed settings and p_custom to a ".quoven" or ".binary" file.
	Error save_custom(const String &p_path = "", const Map<String, Variant> &p_custom = Map<String, Variant>(), const Vector<String> &p_custom_features = Vector<String>());

	ProjectSettings();
	~ProjectSettings() override;
};

// Declares a setting with its default; the value in force afterwards.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false);
#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)

#endif // QV_PROJECT_SETTINGS_H
