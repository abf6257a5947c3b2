/*
 * Plugs the squish codec into Image by setting its two static function hooks.
 */
#include "modules/squish/register_types.h"

#include "modules/squish/image_compress_squish.h"

void register_squish_types() {
	Image::_image_compress_bc_func = image_compress_squish;
	Image::_image_decompress_bc = image_decompress_squish;
}

void unregister_squish_types() {
}
