#include "core/io/resource_loader.h"

ResourceFormatRegistry<ResourceFormatLoader, ResourceLoader::MAX_LOADERS> ResourceLoader::loaders;
Mutex *ResourceLoader::loading_map_mutex = nullptr;
List<String> ResourceLoader::loading_map;
Map<String, Vector<String>> ResourceLoader::translation_remaps;
Map<String, String> ResourceLoader::path_remaps;

RES ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_UNRECOGNIZED;
	}
	ERR_FAIL_V_MSG(RES(), "No loader found for resource: " + p_path + ".");
}

void ResourceLoader::initialize() {
	loading_map_mutex = Mutex::create(true);
}

void ResourceLoader::finalize() {
	for (const List<String>::Element *E = loading_map.front(); E; E = E->next()) {
		ERR_PRINT("Exited while resource is being loaded: " + E->get());
	}
	loading_map.clear();
	if (loading_map_mutex) {
		memdelete(loading_map_mutex);
		loading_map_mutex = nullptr;
	}
}
