/*
 * Registers the Theora resource loader and the VideoStreamTheora class; the static reference keeps
 * the loader at hand so that unregistering can remove it, then release it.
 */
#include "modules/theora/register_types.h"

#include "core/object/class_db.h"
#include "modules/theora/video_stream_theora.h"

static Ref<ResourceFormatLoaderTheora> resource_loader_theora;

void register_theora_types() {
	resource_loader_theora.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_theora, true);
	ClassDB::register_class<VideoStreamTheora>();
}

void unregister_theora_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_theora);
	resource_loader_theora.unref();
}
