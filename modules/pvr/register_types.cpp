/*
 * Registers one shared PVR loader and later removes it; constructing it also installs the PVRTC
 * hooks in Image.
 */
#include "modules/pvr/register_types.h"

#include "modules/pvr/texture_loader_pvr.h"

static Ref<ResourceFormatPVR> resource_loader_pvr;

void register_pvr_types() {
	resource_loader_pvr.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_pvr);
}

void unregister_pvr_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_pvr);
	resource_loader_pvr.unref();
}
