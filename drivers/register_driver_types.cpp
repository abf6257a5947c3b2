#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "core/io/resource_saver.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

static ImageLoaderPNG *image_loader_png = nullptr;
// Held from the heap, not as a static Ref: a process that ends without its
// shutdown (a window that cannot open) would otherwise free the saver from
// the exit handlers, after the object tables are gone.
static Ref<ResourceSaverPNG> *resource_saver_png = nullptr;

void register_core_driver_types() {
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);

	resource_saver_png = memnew(Ref<ResourceSaverPNG>);
	resource_saver_png->instance();
	ResourceSaver::add_resource_format_saver(*resource_saver_png);
}

void unregister_core_driver_types() {
	if (image_loader_png) {
		// The table may already be empty (the core's teardown clears it).
		if (ImageLoader::get_image_format_loaders().find(image_loader_png) != -1) {
			ImageLoader::remove_image_format_loader(image_loader_png);
		}
		memdelete(image_loader_png);
		image_loader_png = nullptr;
	}
	if (resource_saver_png) {
		ResourceSaver::remove_resource_format_saver(*resource_saver_png);
		memdelete(resource_saver_png);
		resource_saver_png = nullptr;
	}
}
