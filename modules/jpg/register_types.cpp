/*
 * Creates the module's one JPEG loader, lists it with ImageLoader, and later undoes both.
 */
#include "modules/jpg/register_types.h"

#include "modules/jpg/image_loader_jpegd.h"

static ImageLoaderJPG *image_loader_jpg = nullptr;

void register_jpg_types() {
	image_loader_jpg = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(image_loader_jpg);
}

void unregister_jpg_types() {
	// A loader no longer listed skips the removal but is still deleted.
	if (ImageLoader::get_image_format_loaders().find(image_loader_jpg) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_jpg);
	}
	memdelete(image_loader_jpg);
	image_loader_jpg = nullptr;
}
