/*
 * Pixels reach the server texture by two routes. create_from_image allocates storage, records
 * size, format and flags, and uploads; set_data and _reload_hook upload into the storage already
 * there and leave those records alone. Loading, reloading from an image file and the saved "image"
 * property take the first route. The opacity mask is a cache of the pixels, so each upload route
 * drops it, and the next opacity query can build it again.
 */
#include "scene/resources/texture_image.h"

#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "scene/resources/bit_map.h"
#include "servers/redoru_rezize.h"

#include <cmath>

namespace {

// A size may come from a file: one that no int holds (non-finite, or past
// 2^31) is refused rather than turned into an int, which is undefined. Any
// other size is taken, and the rendering server refuses with its own report
// what it cannot show.
bool image_texture_size_fits(const Size2 &p_size) {
	// The bounds are doubles, so the comparison is exact even where real_t is a float: -2147483648
	// passes and 2147483648 does not. isfinite turns away NaN and the infinities.
	const auto fits = [](real_t p_v) { return std::isfinite(p_v) && p_v >= -2147483648.0 && p_v < 2147483648.0; };
	return fits(p_size.x) && fits(p_size.y);
}

} // namespace

// The handle exists before any size or pixels do, so whoever took it from get_rid can keep it:
// later create calls reallocate behind the same handle.
ImageTexture::ImageTexture() {
	texture_rid = _rs()->texture_create();
}

ImageTexture::~ImageTexture() {
	_rs()->free(texture_rid);
}

// Allocates without uploading: on a texture that was never given pixels, get_data still returns
// null afterwards.
void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	flags = p_flags;
	_rs()->texture_allocate(texture_rid, p_width, p_height, 0, p_format, RedoruRezize::TEXTURE_TYPE_2D, p_flags);
	format = p_format;
	width = p_width;
	height = p_height;
	emit_changed();
}

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	ERR_FAIL_COND(p_image.is_null());
	flags = p_flags;
	width = p_image->get_width();
	height = p_image->get_height();
	format = p_image->get_format();
	// Allocation has to come before the upload, since it gives the server texture the size and
	// format that the image then fills.
	_rs()->texture_allocate(texture_rid, width, height, 0, format, RedoruRezize::TEXTURE_TYPE_2D, flags);
	_rs()->texture_set_data(texture_rid, p_image, 0);
	emit_changed();
	has_image_data = true;
	opacity_mask.unref();
}

// The image's own size and format are not recorded, so the getters go on reporting what the last
// allocation or size override left.
void ImageTexture::set_data(const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	_rs()->texture_set_data(texture_rid, p_image, 0);
	emit_changed();
	opacity_mask.unref();
	has_image_data = true;
}

void ImageTexture::set_flags(uint32_t p_flags) {
	if (p_flags == flags) {
		return;
	}
	flags = p_flags;
	// Without a size there is nothing allocated to apply them to: "image"
	// allocates with them when the texture is loaded.
	if (width == 0 || height == 0) {
		return;
	}
	_rs()->texture_set_flags(texture_rid, flags);
	emit_changed();
}

void ImageTexture::set_size_override(const Size2 &p_size) {
	ERR_FAIL_COND_MSG(!image_texture_size_fits(p_size), "A texture's size override must be a number an int holds; the texture keeps its size.");
	// Zero keeps an axis as it is: on a 64 by 32 texture, Size2(128, 0) gives 128 by 32. Fractions
	// are cut off by the conversion to int.
	if (p_size.x != 0) {
		width = int(p_size.x);
	}
	if (p_size.y != 0) {
		height = int(p_size.y);
	}
	_rs()->texture_set_size_override(texture_rid, width, height, 0);
}

Ref<Image> ImageTexture::get_data() const {
	// A non-zero size does not prove there are pixels, since create and a size override set one
	// too; hence the separate mark.
	return has_image_data ? _rs()->texture_get_data(texture_rid, 0) : Ref<Image>();
}

bool ImageTexture::has_alpha() const {
	// Judged by the format alone, not by the pixels: an RGBA8 image that is opaque throughout
	// still reports alpha.
	return format == Image::FORMAT_LA8 || format == Image::FORMAT_RGBA8;
}

bool ImageTexture::is_pixel_opaque(int p_x, int p_y) const {
	// The mask goes along for the helper to fill and reuse. So does the reported size, which an
	// override can make different from the size of the pixels.
	return texture_pixel_opaque(this, opacity_mask, p_x, p_y, width, height);
}

void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	// Skipped only while both sizes are 0, as on a new texture; with a single zero axis the
	// command still goes to the server.
	if (width == 0 && height == 0) {
		return;
	}
	_rs()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, Size2(width, height)), texture_rid, false, p_modulate, p_transpose, normal_rid(p_normal_map));
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (width == 0 && height == 0) {
		return;
	}
	_rs()->canvas_item_add_texture_rect(p_canvas_item, p_rect, texture_rid, p_tile, p_modulate, p_transpose, normal_rid(p_normal_map));
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if (width == 0 && height == 0) {
		return;
	}
	_rs()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, texture_rid, p_src_rect, p_modulate, p_transpose, normal_rid(p_normal_map), p_clip_uv);
}

// A failed load returns its error and leaves the texture as it was. A successful one resets the
// flags to FLAGS_DEFAULT, where reload_from_file keeps the current ones.
Error ImageTexture::load(const String &p_path) {
	WARN_DEPRECATED;
	Ref<Image> img;
	img.instance();
	const Error err = img->load(p_path);
	if (err == OK) {
		create_from_image(img, FLAGS_DEFAULT);
	}
	return err;
}

void ImageTexture::reload_from_file() {
	const String path = ResourceLoader::_path_remap(get_path());
	if (!texture_is_resource_file(path)) {
		return;
	}
	const uint32_t current_flags = get_flags();
	Ref<Image> img;
	img.instance();
	if (ImageLoader::load_image(path, img) == OK) {
		create_from_image(img, current_flags);
	} else {
		// A path that does not load as an image is left to the general resource reload.
		Resource::reload_from_file();
		emit_changed();
	}
}

// Replaces the pixels only: size, format and flags stay as recorded, and the path is used without
// the remapping that reload_from_file does.
void ImageTexture::_reload_hook(const RID &p_hook) {
	const String path = get_path();
	if (!texture_is_resource_file(path)) {
		return;
	}
	Ref<Image> img;
	img.instance();
	const Error err = ImageLoader::load_image(path, img);
	ERR_FAIL_COND(err != OK);
	_rs()->texture_set_data(texture_rid, img, 0);
	emit_changed();
	opacity_mask.unref();
}

void ImageTexture::set_path(const String &p_path, bool p_take_over) {
	if (texture_rid.is_valid()) {
		_rs()->texture_set_path(texture_rid, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

// The stored size is applied last because create_from_image sets the size to the image's own. A
// dictionary without a valid image is refused before anything changes.
void ImageTexture::_set_data_dict(const Dictionary &p_data) {
	QV_REPORTS_AS("_set"); // the older "_data" form of _set
	Dictionary d = p_data;
	Ref<Image> img = d["image"];
	ERR_FAIL_COND(!img.is_valid());
	create_from_image(img, uint32_t(d["flags"]));
	storage = d["storage"];
	lossy_quality = d["lossy_quality"];
	set_size_override(d["size"]);
}

bool ImageTexture::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "image") {
		create_from_image(p_value, flags);
	} else if (name == "flags") {
		// The product is taken in 64 bits: as a 32-bit int, 65536 * 65536 would overflow and could
		// pass for 0. Without a size the flags are just stored, for "image" to allocate with.
		if (int64_t(width) * height == 0) {
			flags = p_value;
		} else {
			set_flags(p_value);
		}
	} else if (name == "size") {
		const Size2 size = p_value;
		// Returns true although the value is refused: the name is one this class handles, and
		// false would report it as unknown.
		ERR_FAIL_COND_V_MSG(!image_texture_size_fits(size), true, "A texture's stored size must be a number an int holds; the texture keeps its size.");
		// Unlike in set_size_override, a zero replaces the axis here, so the size comes back just
		// as _get gave it.
		width = int(size.width);
		height = int(size.height);
		_rs()->texture_set_size_override(texture_rid, width, height, 0);
	} else if (name == "_data") {
		_set_data_dict(p_value);
	} else {
		return false;
	}
	return true;
}

bool ImageTexture::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "image") {
		r_ret = get_data();
	} else if (name == "flags") {
		r_ret = flags;
	} else if (name == "size") {
		r_ret = Size2(width, height);
	} else if (name == "image_data") {
		// Handled, left as it was: an old name that is never stored.
	} else {
		return false;
	}
	return true;
}

void ImageTexture::_get_property_list(List<PropertyInfo> *p_list) const {
	// "size" has to follow "image" when the properties are set in this order: a 64 by 64 image
	// saved with an override of 128 by 128 first sets 64 by 64, and "size" then restores the
	// override.
	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic,sRGB,Mirrored Repeat"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "image", PROPERTY_HINT_RESOURCE_TYPE, "Image", PROPERTY_USAGE_DEFAULT | (1 << 24)));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "size", PROPERTY_HINT_NONE, ""));
}

void ImageTexture::_bind_methods() {
	ClassDB::bind_method("create", &ImageTexture::create, FLAGS_DEFAULT);
	ClassDB::bind_method("create_from_image", &ImageTexture::create_from_image, FLAGS_DEFAULT);
	ClassDB::bind_method("get_format", &ImageTexture::get_format);
	ClassDB::bind_method("load", &ImageTexture::load);
	ClassDB::bind_method("set_data", &ImageTexture::set_data);
	ClassDB::bind_method("set_storage", &ImageTexture::set_storage);
	ClassDB::bind_method("get_storage", &ImageTexture::get_storage);
	ClassDB::bind_method("set_lossy_storage_quality", &ImageTexture::set_lossy_storage_quality);
	ClassDB::bind_method("get_lossy_storage_quality", &ImageTexture::get_lossy_storage_quality);
	ClassDB::bind_method("set_size_override", &ImageTexture::set_size_override);
	// Private in C++, but the binding lets it be called by name.
	ClassDB::bind_method("_reload_hook", &ImageTexture::_reload_hook);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_CONSTANT(STORAGE_RAW);
	BIND_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
}
