// What scripts see of Image: 55 methods in a fixed order, the `data`
// property (storage only) and 56 plain integer constants (no enum names).

#include "core/classes/image.h"

#include "core/object/class_db.h"

// Publishes Image to ClassDB, pairing a script-side string with a member function in each
// bind_method call; values after the function pointer are defaults for the trailing parameters.
// Scripts depend on the strings, not on the C++ names, so the two may differ, as with create,
// is_empty and copy_from. The property and the constants are registered after the methods, and the
// property refers to its accessors by string.
void Image::_bind_methods() {
	ClassDB::bind_method("get_width", &Image::get_width);
	ClassDB::bind_method("get_height", &Image::get_height);
	ClassDB::bind_method("get_size", &Image::get_size);
	ClassDB::bind_method("has_mipmaps", &Image::has_mipmaps);
	ClassDB::bind_method("get_format", &Image::get_format);
	ClassDB::bind_method("get_data", &Image::get_data);
	// Returns quietly for an empty image or an unchanged format, but reports an error while the
	// image is locked. RGBA8 to L8 averages the colours with integer division, so 10, 20, 40 gives
	// 70 / 3 = 23, and alpha is dropped.
	ClassDB::bind_method("convert", &Image::convert);
	ClassDB::bind_method("get_mipmap_offset", &Image::get_mipmap_offset);
	ClassDB::bind_method("resize_to_po2", &Image::resize_to_po2, false);
	ClassDB::bind_method("resize", &Image::resize, INTERPOLATE_BILINEAR);
	// With mipmaps, level 1 becomes the base and sides stop at 1. Without them the halves are
	// plain integer divisions, so 5 x 4 becomes 2 x 2, and a side of 1 gives no bytes and is
	// refused.
	ClassDB::bind_method("shrink_x2", &Image::shrink_x2);
	// Works in RGBA8 and converts back afterwards; existing mipmaps are dropped and not rebuilt.
	ClassDB::bind_method("expand_x2_hq2x", &Image::expand_x2_hq2x);
	ClassDB::bind_method("crop", &Image::crop);
	ClassDB::bind_method("flip_x", &Image::flip_x);
	ClassDB::bind_method("flip_y", &Image::flip_y);
	// False selects the plain average; true also renormalises, which changes the result only for
	// three and four channel colour formats. For a 4 x 4 RGBA8 image, level 1 starts at byte 64
	// and level 2 at 64 + 2 * 2 * 4 = 80.
	ClassDB::bind_method("generate_mipmaps", &Image::generate_mipmaps, false);
	ClassDB::bind_method("clear_mipmaps", &Image::clear_mipmaps);
	ClassDB::bind_method("create", &Image::_create_empty);
	ClassDB::bind_method("create_from_data", &Image::_create_from_data);
	ClassDB::bind_method("is_empty", &Image::empty);
	ClassDB::bind_method("load", &Image::load);
	ClassDB::bind_method("save_png", &Image::save_png);
	ClassDB::bind_method("save_png_to_buffer", &Image::save_png_to_buffer);
	ClassDB::bind_method("save_exr", &Image::save_exr, false);
	ClassDB::bind_method("detect_alpha", &Image::detect_alpha);
	ClassDB::bind_method("is_invisible", &Image::is_invisible);
	ClassDB::bind_method("compress", &Image::compress);
	ClassDB::bind_method("decompress", &Image::decompress);
	ClassDB::bind_method("is_compressed", &Image::is_compressed);
	ClassDB::bind_method("fix_alpha_edges", &Image::fix_alpha_edges);
	ClassDB::bind_method("premultiply_alpha", &Image::premultiply_alpha);
	ClassDB::bind_method("srgb_to_linear", &Image::srgb_to_linear);
	ClassDB::bind_method("normalmap_to_xy", &Image::normalmap_to_xy);
	ClassDB::bind_method("rgbe_to_srgb", &Image::rgbe_to_srgb);
	ClassDB::bind_method("bumpmap_to_normalmap", &Image::bumpmap_to_normalmap, 1.0);
	ClassDB::bind_method("blit_rect", &Image::blit_rect);
	ClassDB::bind_method("blit_rect_mask", &Image::blit_rect_mask);
	ClassDB::bind_method("blend_rect", &Image::blend_rect);
	ClassDB::bind_method("blend_rect_mask", &Image::blend_rect_mask);
	ClassDB::bind_method("fill", &Image::fill);
	ClassDB::bind_method("get_used_rect", &Image::get_used_rect);
	ClassDB::bind_method("get_rect", &Image::get_rect);
	ClassDB::bind_method("copy_from", &Image::copy_internals_from);
	ClassDB::bind_method("_set_data", &Image::_set_data);
	ClassDB::bind_method("_get_data", &Image::_get_data);
	// While the lock is held, convert, shrink_x2 and expand_x2_hq2x refuse to run, so scripts must
	// unlock first.
	ClassDB::bind_method("lock", &Image::lock);
	ClassDB::bind_method("unlock", &Image::unlock);
	ClassDB::bind_method("get_pixelv", &Image::get_pixelv);
	ClassDB::bind_method("get_pixel", &Image::get_pixel);
	ClassDB::bind_method("set_pixelv", &Image::set_pixelv);
	ClassDB::bind_method("set_pixel", &Image::set_pixel);
	ClassDB::bind_method("load_png_from_buffer", &Image::load_png_from_buffer);
	ClassDB::bind_method("load_jpg_from_buffer", &Image::load_jpg_from_buffer);
	ClassDB::bind_method("load_webp_from_buffer", &Image::load_webp_from_buffer);
	ClassDB::bind_method("load_tga_from_buffer", &Image::load_tga_from_buffer);

	// The accessors are found by these strings, so renaming either binding above means changing it
	// here too.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "_set_data", "_get_data");

	// expand_x2_hq2x checks the doubled sides against these limits: a side of exactly half the
	// limit passes, one pixel more is refused.
	BIND_CONSTANT(MAX_WIDTH);
	BIND_CONSTANT(MAX_HEIGHT);

	// The numeric values matter in C++: convert indexes its 6 x 6 table with L8 to RGBA8, and
	// mipmap generation has one row per format up to RGBE9995. Inserting a format among them would
	// shift those rows.
	BIND_CONSTANT(FORMAT_L8);
	BIND_CONSTANT(FORMAT_LA8);
	BIND_CONSTANT(FORMAT_R8);
	BIND_CONSTANT(FORMAT_RG8);
	BIND_CONSTANT(FORMAT_RGB8);
	BIND_CONSTANT(FORMAT_RGBA8);
	BIND_CONSTANT(FORMAT_RGBA4444);
	BIND_CONSTANT(FORMAT_RGBA5551);
	BIND_CONSTANT(FORMAT_RF);
	BIND_CONSTANT(FORMAT_RGF);
	BIND_CONSTANT(FORMAT_RGBF);
	BIND_CONSTANT(FORMAT_RGBAF);
	BIND_CONSTANT(FORMAT_RH);
	BIND_CONSTANT(FORMAT_RGH);
	BIND_CONSTANT(FORMAT_RGBH);
	BIND_CONSTANT(FORMAT_RGBAH);
	BIND_CONSTANT(FORMAT_RGBE9995);
	// From here on, convert refuses the format both as source and as target.
	BIND_CONSTANT(FORMAT_DXT1);
	BIND_CONSTANT(FORMAT_DXT3);
	BIND_CONSTANT(FORMAT_DXT5);
	BIND_CONSTANT(FORMAT_RGTC_R);
	BIND_CONSTANT(FORMAT_RGTC_RG);
	BIND_CONSTANT(FORMAT_BPTC_RGBA);
	BIND_CONSTANT(FORMAT_BPTC_RGBF);
	BIND_CONSTANT(FORMAT_BPTC_RGBFU);
	BIND_CONSTANT(FORMAT_PVRTC2);
	BIND_CONSTANT(FORMAT_PVRTC2A);
	BIND_CONSTANT(FORMAT_PVRTC4);
	BIND_CONSTANT(FORMAT_PVRTC4A);
	BIND_CONSTANT(FORMAT_ETC);
	BIND_CONSTANT(FORMAT_ETC2_R11);
	BIND_CONSTANT(FORMAT_ETC2_R11S);
	BIND_CONSTANT(FORMAT_ETC2_RG11);
	BIND_CONSTANT(FORMAT_ETC2_RG11S);
	BIND_CONSTANT(FORMAT_ETC2_RGB8);
	BIND_CONSTANT(FORMAT_ETC2_RGBA8);
	BIND_CONSTANT(FORMAT_ETC2_RGB8A1);
	BIND_CONSTANT(FORMAT_MAX);

	// Scripts get bare integers, so nothing here stops a value from another group, or a negative
	// one, reaching a method; range checks belong in the methods, as in convert.
	BIND_CONSTANT(INTERPOLATE_NEAREST);
	BIND_CONSTANT(INTERPOLATE_BILINEAR);
	BIND_CONSTANT(INTERPOLATE_CUBIC);
	BIND_CONSTANT(INTERPOLATE_TRILINEAR);
	BIND_CONSTANT(INTERPOLATE_LANCZOS);

	BIND_CONSTANT(ALPHA_NONE);
	BIND_CONSTANT(ALPHA_BIT);
	BIND_CONSTANT(ALPHA_BLEND);

	BIND_CONSTANT(COMPRESS_S3TC);
	BIND_CONSTANT(COMPRESS_PVRTC2);
	BIND_CONSTANT(COMPRESS_PVRTC4);
	BIND_CONSTANT(COMPRESS_ETC);
	BIND_CONSTANT(COMPRESS_ETC2);

	BIND_CONSTANT(COMPRESS_SOURCE_GENERIC);
	BIND_CONSTANT(COMPRESS_SOURCE_SRGB);
	BIND_CONSTANT(COMPRESS_SOURCE_NORMAL);
}
