#ifndef QV_RESOURCE_LOADER_H
#define QV_RESOURCE_LOADER_H

// STAND-IN until resource loading is built: the loader registry with its
// add and remove operations, the lock of the map of resources being
// loaded and its exit report, the remap tables start-up fills, and load,
// which finds no loader able to read anything yet. The classes are registered so scripts see them; they do
// nothing.
//
// The registry is filled and emptied by core type registration on the main
// thread.

#include "core/base/mutex.h"
#include "core/io/resource_format_registry.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"

class ResourceInteractiveLoader : public Reference {
	QVCLASS(ResourceInteractiveLoader, Reference);
};

class ResourceFormatLoader : public Reference {
	QVCLASS(ResourceFormatLoader, Reference);
};

class ResourceLoader {
	enum {
		MAX_LOADERS = 64,
	};

	static ResourceFormatRegistry<ResourceFormatLoader, MAX_LOADERS> loaders; // in order of precedence
	static Map<String, Vector<String>> translation_remaps; // a resource path to its locale-specific paths
	static Map<String, String> path_remaps; // a resource path to its replacement

public:
	static Mutex *loading_map_mutex; // made by register_core_types, freed by finalize
	// Paths being loaded; a path still here at exit is reported.
	static List<String> loading_map;

	static void add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front = false) { loaders.add(p_format_loader, p_at_front); }
	static void remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader) { loaders.remove(p_format_loader); }
	static int get_resource_format_loader_count() { return loaders.size(); }
	static Ref<ResourceFormatLoader> get_resource_format_loader(int p_index) { return loaders.get(p_index); }
	// Removes the loaders that scripts define.
	static void remove_custom_loaders() { loaders.remove_scripted(); }

	// Sets (or replaces) the locale-specific paths of a resource path.
	static void set_translation_remap(const String &p_path, const Vector<String> &p_remaps) { translation_remaps[p_path] = p_remaps; }
	static void clear_translation_remaps() { translation_remaps.clear(); }
	// Sets (or replaces) the replacement of a resource path.
	static void set_path_remap(const String &p_path, const String &p_to) { path_remaps[p_path] = p_to; }
	static void clear_path_remaps() { path_remaps.clear(); }

	// The resource at p_path, or null with a report: no loader reads anything yet.
	static RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);

	// Reloads what was loaded through a translation remap: nothing is yet.
	static void reload_translation_remaps() {}

	static void initialize();
	// Reports the resources still being loaded, then frees the map's lock.
	static void finalize();
};

#endif // QV_RESOURCE_LOADER_H
