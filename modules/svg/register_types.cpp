/*
 * Creates one SVG image loader and adds it to ImageLoader's list; unregistering takes it off the
 * list, if still there, before deleting it.
 */
#include "modules/svg/register_types.h"

#include "modules/svg/image_loader_svg.h"

static ImageLoaderSVG *image_loader_svg = nullptr;

void register_svg_types() {
	image_loader_svg = memnew(ImageLoaderSVG);
	ImageLoader::add_image_format_loader(image_loader_svg);
}

void unregister_svg_types() {
	if (ImageLoader::get_image_format_loaders().find(image_loader_svg) != -1) {
		ImageLoader::remove_image_format_loader(image_loader_svg);
	}
	memdelete(image_loader_svg);
	image_loader_svg = nullptr;
}
