#ifndef QV_RESOURCE_SAVER_H
#define QV_RESOURCE_SAVER_H

// STAND-IN until resource saving is built: the saver registry with its add
// and remove operations; the saver class is registered so scripts see it.
// Filled and emptied by core type registration on the main thread.

#include "core/io/resource_format_registry.h"
#include "core/object/resource.h"

class ResourceFormatSaver : public Reference {
	QVCLASS(ResourceFormatSaver, Reference);
};

class ResourceSaver {
	enum {
		MAX_SAVERS = 64,
	};

	static ResourceFormatRegistry<ResourceFormatSaver, MAX_SAVERS> savers; // in order of precedence

public:
	static void add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front = false) { savers.add(p_format_saver, p_at_front); }
	static void remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver) { savers.remove(p_format_saver); }
	static int get_resource_format_saver_count() { return savers.size(); }
	static Ref<ResourceFormatSaver> get_resource_format_saver(int p_index) { return savers.get(p_index); }
	// Removes the savers that scripts define.
	static void remove_custom_savers() { savers.remove_scripted(); }
};

#endif // QV_RESOURCE_SAVER_H
