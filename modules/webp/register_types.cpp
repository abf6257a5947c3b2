/*
 * Creates the WebP loader, adds it to ImageLoader's list, and deletes it at shutdown.
 */
#include "modules/webp/register_types.h"

#include "modules/webp/image_loader_webp.h"

static ImageLoaderWEBP *image_loader_webp = nullptr;

void register_webp_types() {
	image_loader_webp = memnew(ImageLoaderWEBP);
	ImageLoader::add_image_format_loader(image_loader_webp);
}

void unregister_webp_types() {
	// Taken off the list before deletion, so no dangling pointer stays there.
	if (ImageLoader::get_image_format_loaders().find(image_loader_webp) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_webp);
	}
	memdelete(image_loader_webp);
	image_loader_webp = nullptr;
}
