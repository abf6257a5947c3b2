/*
 * Creates the TGA loader, whose constructor also installs Image's memory hook, and lists it with
 * ImageLoader; unregistering delists it before deleting it.
 */
#include "modules/tga/register_types.h"

#include "modules/tga/image_loader_tga.h"

static ImageLoaderTGA *image_loader_tga = nullptr;

void register_tga_types() {
	image_loader_tga = memnew(ImageLoaderTGA);
	ImageLoader::add_image_format_loader(image_loader_tga);
}

void unregister_tga_types() {
	if (ImageLoader::get_image_format_loaders().find(image_loader_tga) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_tga);
	}
	memdelete(image_loader_tga);
	image_loader_tga = nullptr;
}
