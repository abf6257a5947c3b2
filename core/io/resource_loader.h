#ifndef QV_RESOURCE_LOADER_H
#define QV_RESOURCE_LOADER_H

// ResourceLoader turns a resource path into a loaded Resource: it localises
// the path, answers from the resource cache, refuses a load the calling
// thread is already performing (a file that depends on itself), remaps the
// path (translation remaps by locale, fixed path remaps, ".remap" redirect
// files) and asks its format loaders in table order; the result is cached
// under the path the caller asked for. ResourceFormatLoader is the plug-in
// interface of that table, ResourceInteractiveLoader a load in stages.
//
// Trust: a resource file is code (it names classes to create and can attach
// scripts). Files of the game itself ("res://") are trusted; a file read
// from anywhere else (user://, an absolute path) is loaded in safe mode:
// only resource classes are made and no "script" property is ever set.
// Format readers ask is_path_trusted for the path they read.
//
// Threads: loads may run on any thread. The cache and the loading map lock
// themselves; a cache hit costs one lookup under the cache's read lock and
// never touches the loading map unless a load is running. The loader table,
// the remap tables and the hooks are written only during start-up and
// shutdown, on the main thread, and read without locks in between.

#include "core/base/thread.h"
#include "core/object/resource.h"
#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"

class Mutex;

// A load in stages: poll() runs one stage per call and answers OK while
// stages remain, ERR_FILE_EOF once get_resource() holds the result, another
// error when the load failed. A loader handed out by ResourceLoader holds
// that load's loading-map entry until it is destroyed (on any thread).
class ResourceInteractiveLoader : public Reference {
	QVCLASS(ResourceInteractiveLoader, Reference);

	friend class ResourceLoader;
	String loading_path; // the local path of the loading-map entry held; empty: none
	Thread::ID loading_thread = 0; // the thread that started the load (the entry's other key half)

protected:
	static void _bind_methods();

public:
	// The local path the result is cached under; called once before the first poll.
	virtual void set_local_path(const String &p_local_path) = 0;
	virtual Ref<Resource> get_resource() = 0;
	virtual Error poll() = 0;
	virtual int get_stage() const = 0;
	virtual int get_stage_count() const = 0;
	// Marks the result as reached through a translation remap.
	virtual void set_translation_remapped(bool p_remapped) = 0;

	// Polls until a result other than OK, which it returns.
	virtual Error wait();

	~ResourceInteractiveLoader() override;
};

// The one-stage load of a resource that is already there: the format's own
// blocking load, or a cache hit of ResourceLoader::load_interactive.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	QVCLASS(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> loaded_resource;

	void set_local_path(const String &p_local_path) override {}
	Ref<Resource> get_resource() override { return loaded_resource; }
	Error poll() override { return ERR_FILE_EOF; }
	int get_stage() const override { return 1; }
	int get_stage_count() const override { return 1; }
	void set_translation_remapped(bool p_remapped) override;
};

// A format the loader table reads. Every default forwards to the script
// method of the same name when a script is attached and has it (so games can
// add formats in script); a native loader overrides load or load_interactive
// and gets the other from the defaults.
class ResourceFormatLoader : public Reference {
	QVCLASS(ResourceFormatLoader, Reference);

protected:
	static void _bind_methods();
	// Whether the attached script has the method.
	bool _script_has(const StringName &p_method) const;

public:
	// p_path is the file to read; p_original_path the local path the result
	// is cached under (the walk passes p_path when it has none).
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual bool exists(const String &p_path) const;
	virtual void get_recognized_extensions(List<String> *p_extensions) const;
	// The extensions when the type is empty or handled, else none.
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	// Whether the path's extension is one listed (for the type, when given), ignoring case.
	virtual bool recognize_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const;
	virtual String get_resource_type(const String &p_path) const;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	virtual bool is_import_valid(const String &p_path) const { return true; }
	virtual bool is_imported(const String &p_path) const { return false; }
	virtual int get_import_order(const String &p_path) const { return 0; }
	virtual String get_import_group_file(const String &p_path) const { return ""; }
};

// What the load road asks of the layers above the files (settings,
// translations, the OS); core type registration installs them. Unset, paths
// stay as given, the locale is empty, no feature tag is present and no
// setting exists.
struct ResourceLoaderHooks {
	String (*localize_path)(const String &p_path) = nullptr;
	String (*get_locale)() = nullptr;
	String (*get_language_code)(const String &p_locale) = nullptr;
	bool (*has_feature)(const String &p_feature) = nullptr;
	// Whether the setting exists; its value in r_value when it does.
	bool (*get_setting)(const String &p_name, Variant &r_value) = nullptr;
};

class ResourceLoader {
	enum {
		MAX_LOADERS = 64,
	};

	struct LoadingMapKey {
		String path;
		Thread::ID thread;
		bool operator==(const LoadingMapKey &p_key) const { return thread == p_key.thread && path == p_key.path; }
	};
	struct LoadingMapKeyHasher {
		static uint32_t hash(const LoadingMapKey &p_key);
	};

	static Ref<ResourceFormatLoader> loader[MAX_LOADERS]; // slots [0, loader_count) in order of precedence
	static int loader_count;
	static Mutex *loading_map_mutex; // null before initialize and after finalize (then nothing locks)
	static HashMap<LoadingMapKey, int, LoadingMapKeyHasher> loading_map; // the loads in progress (a set)
	static uint32_t loading_count; // entries of loading_map, read without the mutex by cache hits
	static HashMap<String, Vector<String>> translation_remaps; // a local path to its "path:locale" entries
	static HashMap<String, String> path_remaps; // a path to the path read instead
	static ResourceLoaderHooks hooks;

	// Whether the calling thread is loading p_local_path; a lookup only.
	static bool _is_loading_here(const String &p_local_path);
	// The translation remap of p_path for the current locale; r_translation
	// tells whether p_path has remaps at all.
	static String _translation_remap(const String &p_path, bool &r_translation, bool &r_stop);
	// The path a ".remap" redirect file beside p_path names, or p_path.
	static String _redirect_remap(const String &p_path);
	// Resource::reload_from_file's read: remapped, past the cache.
	static Ref<Resource> _reload(const String &p_path, const String &p_type_hint);

public:
	static bool abort_on_missing_resource; // a dependency that fails to load fails the whole load

	// The cache and compare form of a path: "res://" + a relative path, the
	// settings' localisation of any other.
	static String localize(const String &p_path);
	// The settings' localisation alone: a path inside the project in its
	// "res://" form, others as given.
	static String localize_path(const String &p_path) { return hooks.localize_path ? hooks.localize_path(p_path) : p_path; }
	// Whether a file at p_path is the game's own ("res://"): formats load
	// anything else in safe mode (resource classes only, no "script").
	static bool is_path_trusted(const String &p_path);
	// The type the file at p_path holds, as the first loader that
	// recognises the path says; empty when none does.
	static String get_file_type(const String &p_path);
	// Whether loading p_path, declared as p_declared, gives a script
	// (VariantParser::names_script): by the declared type or by the file's
	// own, since a declared "Resource" loads whatever the file holds. A file
	// from outside the game refers to none: scripts are code.
	static bool refers_to_script(const String &p_path, const String &p_declared);

	static RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	static bool exists(const String &p_path, const String &p_type_hint = "");
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);

	// The loader walk: the first non-null result of the loaders that
	// recognise p_path; null with a report otherwise. r_error is only passed on.
	static RES _load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error);
	// False when the calling thread already loads p_local_path.
	static bool _add_to_loading_map(const String &p_local_path);
	static void _remove_from_loading_map(const String &p_local_path);
	static void _remove_from_loading_map_and_thread(const String &p_local_path, Thread::ID p_thread);

	// Appends, or puts in front of all; a null loader and a 65th one are
	// refused with a report.
	static void add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader);
	static int get_resource_format_loader_count() { return loader_count; }
	static Ref<ResourceFormatLoader> get_resource_format_loader(int p_index);
	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resource = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resource; }

	/* Loaders written as script classes */

	// Registers every global script class whose native base is ResourceFormatLoader.
	static void register_script_loaders();
	// Registers the loader script at p_path; false when it already is or cannot be.
	static bool add_custom_resource_format_loader(const String &p_path);
	static void unregister_script_loaders();

	/* Remapping */

	// The path to read for local path p_path; r_translation tells whether a
	// translation remap applies to it.
	static String _path_remap(const String &p_path, bool *r_translation = nullptr);
	static void read_translation_remaps();
	static void load_path_remaps();
	static void drop_translation_remaps();
	static void drop_path_remaps();
	// Reloads every resource loaded through a translation remap (a change of locale).
	static void refresh_translation_remapped();
	static void reload_translation_remaps() { refresh_translation_remapped(); }

	static void set_hooks(const ResourceLoaderHooks &p_hooks) { hooks = p_hooks; }
	static bool has_feature(const String &p_feature) { return hooks.has_feature && hooks.has_feature(p_feature); }
	// A project setting through the hook; false when it (or the hook) is absent.
	static bool get_setting(const String &p_name, Variant &r_value) { return hooks.get_setting && hooks.get_setting(p_name, r_value); }

	// Makes the loading map's mutex and installs Resource's reload read.
	static void initialize();
	// Reports the loads still running, then frees the map and its mutex.
	static void finalize();
};

#endif // QV_RESOURCE_LOADER_H
