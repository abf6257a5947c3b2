/*
 * Creates one HDR loader, lends it to ImageLoader and deletes it on unregistration.
 */
#include "modules/hdr/register_types.h"

#include "modules/hdr/image_loader_hdr.h"

static ImageLoaderHDR *image_loader_hdr = nullptr;

void register_hdr_types() {
	image_loader_hdr = memnew(ImageLoaderHDR);
	ImageLoader::add_image_format_loader(image_loader_hdr);
}

void unregister_hdr_types() {
	// Taken off the list before memdelete, or the list would keep a dangling pointer.
	if (ImageLoader::get_image_format_loaders().find(image_loader_hdr) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_hdr);
	}
	memdelete(image_loader_hdr);
	image_loader_hdr = nullptr;
}
