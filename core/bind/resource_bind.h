#ifndef QV_RESOURCE_BIND_H
#define QV_RESOURCE_BIND_H

// _ResourceLoader and _ResourceSaver: the script singletons
// "ResourceLoader" and "ResourceSaver" over the loader and saver registries
// and the resource cache: loading at once or stage by stage, existence and
// cache queries, extensions and dependencies, and saving with save flags.
// No state of their own. The first instance of each is its class's
// singleton until it is destroyed; later ones leave the pointer alone.
// register_core_singletons reads the pointer after the project's settings
// are loaded, and a settings value can make an instance by name and free it
// before then; a pointer moved to that instance would publish a freed object.

#include "core/object/resource.h"
#include "core/templates/pool_vector.h"

class ResourceInteractiveLoader;

class _ResourceLoader : public Object {
	QVCLASS(_ResourceLoader, Object);

protected:
	static void _bind_methods();

public:
	static inline _ResourceLoader *singleton = nullptr; // the start-up instance while it lives
	static _ResourceLoader *get_singleton() { return singleton; }

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);
	PoolVector<String> get_recognized_extensions_for_type(const String &p_type);
	void set_abort_on_missing_resources(bool p_abort);
	PoolVector<String> get_dependencies(const String &p_path);
	bool has_cached(const String &p_path);
	bool exists(const String &p_path, const String &p_type_hint = "");
	// The older name of has_cached; warns on every call.
	bool has(const String &p_path);

	_ResourceLoader();
	~_ResourceLoader() override;
};

class _ResourceSaver : public Object {
	QVCLASS(_ResourceSaver, Object);

protected:
	static void _bind_methods();

public:
	// A bit set, passed to the savers unchanged.
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	static inline _ResourceSaver *singleton = nullptr; // the start-up instance while it lives
	static _ResourceSaver *get_singleton() { return singleton; }

	// Refuses "res://" while the game's files come from a pack.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	PoolVector<String> get_recognized_extensions(const RES &p_resource);

	_ResourceSaver();
	~_ResourceSaver() override;
};

#endif // QV_RESOURCE_BIND_H
