/*
 * Creates the BMP loader and puts it on ImageLoader's list at registration, then at unregistration
 * takes it off that list before deleting it.
 */
#include "modules/bmp/register_types.h"

#include "modules/bmp/image_loader_bmp.h"

static ImageLoaderBMP *image_loader_bmp = nullptr;

void register_bmp_types() {
	image_loader_bmp = memnew(ImageLoaderBMP);
	ImageLoader::add_image_format_loader(image_loader_bmp);
}

void unregister_bmp_types() {
	if (ImageLoader::get_image_format_loaders().find(image_loader_bmp) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_bmp);
	}
	memdelete(image_loader_bmp);
	image_loader_bmp = nullptr;
}
