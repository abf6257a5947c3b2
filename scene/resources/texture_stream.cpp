#include "scene/resources/texture_stream.h"

#include "core/io/file_access.h"
#include "core/io/resource_importer.h"
#include "core/object/class_db.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/texture_file.h"
#include "servers/redoru_rezize.h"

#include <climits>

Error StreamTexture::_load_data(const String &p_path, Header &r_header, Ref<Image> &r_image) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);
	const Error err = _load_data(f, r_header, r_image);
	memdelete(f);
	return err;
}

// Packed data: N length-prefixed encoded images, the full-size level first.
static Error _load_packed(FileAccess *f, const StreamTexture::Header &p_header, Ref<Image> &r_image) {
	QV_REPORTS_AS("_load_data"); // a reading routine of _load_data
	const bool lossless = p_header.format & StreamTexture::FORMAT_BIT_LOSSLESS;
	const TextureUnpacker unpack = lossless ? Image::lossless_unpacker : Image::lossy_unpacker;
	// Without the image module that decodes it there is no function to call.
	ERR_FAIL_COND_V_MSG(!unpack, ERR_UNAVAILABLE, lossless ? "No PNG decoder to read a stream texture." : "No WebP decoder to read a stream texture.");

	const uint32_t count = f->get_32();
	// No image leaves no format to take. A count past what the file holds
	// ends at the first image it does not hold.
	ERR_FAIL_COND_V_MSG(count == 0, ERR_FILE_CORRUPT, "Stream texture of no image.");
	Vector<Ref<Image>> levels;
	int64_t total = 0;
	int64_t chain = -1; // the full chain's byte size in the first image's format, for several images
	Image::Format format = Image::FORMAT_L8; // the first image's
	for (uint32_t i = 0; i < count; i++) {
		Ref<Image> img = texture_file_read_packed(f, unpack);
		ERR_FAIL_COND_V(img.is_null() || img->empty(), ERR_FILE_CORRUPT);
		if (i == 0) {
			format = img->get_format();
			if (count > 1) {
				chain = Image::get_image_data_size(p_header.width, p_header.height, format, true);
			}
		}
		total += img->get_data().size();
		// Levels past the chain's length leave data the Image refuses,
		// whatever follows; every level is still read and decoded, so one
		// that does not decode is reported as such. Kept, they would all be
		// held in memory only to be refused, and a PNG of about a megabyte
		// decodes to up to a gigabyte: a small file would exhaust memory.
		if (count == 1 || total <= chain) {
			levels.push_back(img);
		} else {
			levels.resize(0);
		}
	}

	if (count == 1) {
		r_image = levels[0];
		return OK;
	}
	// Past the chain no data are joined, and the Image refuses the missing
	// data with its own report, as it would the over-long array. Within it
	// the total fits an int, as the chain's size does.
	r_image->create(p_header.width, p_header.height, true, format, total <= chain ? texture_levels_join(levels, int(total)) : PoolVector<uint8_t>());
	return OK;
}

// Raw data in the Image layout of its format; with bit 23 the mipmap chain
// follows. A file that stops early leaves the rest zero.
static Error _load_raw(FileAccess *f, const StreamTexture::Header &p_header, Ref<Image> &r_image) {
	QV_REPORTS_AS("_load_data"); // a reading routine of _load_data
	const uint32_t format = p_header.format & StreamTexture::FORMAT_MASK_IMAGE_FORMAT;
	const bool mipmaps = p_header.format & StreamTexture::FORMAT_BIT_HAS_MIPMAPS;
	// A mipmap chain of no pixels, or of no format, has no size to read.
	if (mipmaps && (format >= Image::FORMAT_MAX || p_header.width < 1 || p_header.height < 1)) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	// The size tables have a row per format only: a number past them would
	// be read out of their bounds.
	ERR_FAIL_COND_V_MSG(format >= Image::FORMAT_MAX, ERR_FILE_CORRUPT, "Stream texture of an unknown image format.");
	const Image::Format fmt = Image::Format(format);
	const int size = Image::get_image_data_size(p_header.width, p_header.height, fmt, mipmaps);
	// A short file loads with its missing tail zero, but the header's sides
	// alone must not size the array: a file of a few bytes could claim
	// gigabytes (or a size that wraps the int). What the file lacks may be
	// at most what it holds plus 1 MiB, so a file never makes us allocate
	// more than twice its size and a little; a file that stores only the
	// full-size level of a chain lacks a third of that and still loads.
	const uint64_t left = texture_file_left(f);
	const uint64_t missing = size > 0 && uint64_t(size) > left ? uint64_t(size) - left : 0;
	ERR_FAIL_COND_V_MSG(size < 0 || size == INT_MAX || missing > left + (1 << 20), ERR_FILE_CORRUPT, "Stream texture far shorter than its image.");

	// A size of 0 (no pixels) reads nothing; the Image refuses it below.
	PoolVector<uint8_t> data;
	data.resize(size);
	if (size > 0) {
		PoolVector<uint8_t>::Write w = data.write();
		const int read = f->get_buffer(w.ptr(), size);
		if (read < size) {
			memset(w.ptr() + MAX(read, 0), 0, size - MAX(read, 0));
		}
	}
	r_image->create(p_header.width, p_header.height, mipmaps, fmt, data);
	return OK;
}

Error StreamTexture::_load_data(FileAccess *f, Header &r_header, Ref<Image> &r_image) {
	uint8_t magic[4] = { 0, 0, 0, 0 };
	f->get_buffer(magic, 4);
	ERR_FAIL_COND_V(magic[0] != 'Q' || magic[1] != 'V' || magic[2] != 'S' || magic[3] != 'T', ERR_FILE_CORRUPT);

	r_header.width = f->get_16();
	r_header.custom_width = f->get_16();
	r_header.height = f->get_16();
	r_header.custom_height = f->get_16();
	r_header.flags = f->get_32();
	r_header.format = f->get_32();

	if (r_image.is_null()) {
		r_image.instance();
	}
	const bool packed = r_header.format & (FORMAT_BIT_LOSSLESS | FORMAT_BIT_LOSSY);
	const Error err = packed ? _load_packed(f, r_header, r_image) : _load_raw(f, r_header, r_image);
	if (err != OK) {
		return err;
	}
	// Data the Image refused (it reported why) leave no pixels: not a
	// texture. Taken on, the load would report this failure as success: OK
	// for a texture that shows nothing and claims the header's size.
	ERR_FAIL_COND_V(r_image.is_null() || r_image->empty(), ERR_FILE_CORRUPT);
	return OK;
}

StreamTexture::StreamTexture() {
	texture = _rs()->texture_create();
}

StreamTexture::~StreamTexture() {
	_rs()->free(texture);
}

Error StreamTexture::load(const String &p_path) {
	Ref<Image> image;
	image.instance();
	alpha_cache.unref();
	Header header;
	const Error err = _load_data(p_path, header, image);
	if (err != OK) {
		return err;
	}
	if (get_path().empty()) {
		_rs()->texture_set_path(texture, p_path);
	}
	_rs()->texture_allocate(texture, image->get_width(), image->get_height(), 0, image->get_format(), RedoruRezize::TEXTURE_TYPE_2D, header.flags);
	_rs()->texture_set_data(texture, image, 0);
	w = header.width;
	h = header.height;
	if (header.custom_width || header.custom_height) {
		_rs()->texture_set_size_override(texture, header.custom_width, header.custom_height, 0);
		w = header.custom_width ? header.custom_width : header.width;
		h = header.custom_height ? header.custom_height : header.height;
	}
	flags = header.flags;
	path_to_file = p_path;
	emit_changed();
	return OK;
}

void StreamTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	_rs()->texture_set_flags(texture, flags);
	emit_changed();
}

bool StreamTexture::is_pixel_opaque(int p_x, int p_y) const {
	return texture_pixel_opaque(this, alpha_cache, p_x, p_y, w, h);
}

Ref<Image> StreamTexture::get_data() const {
	return _rs()->texture_get_data(texture, 0);
}

void StreamTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (w == 0 && h == 0) {
		return;
	}
	Texture::draw(p_canvas_item, p_pos, p_modulate, p_transpose, p_normal_map);
}

void StreamTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (w == 0 && h == 0) {
		return;
	}
	Texture::draw_rect(p_canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void StreamTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if (w == 0 && h == 0) {
		return;
	}
	Texture::draw_rect_region(p_canvas_item, p_rect, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void StreamTexture::set_path(const String &p_path, bool p_take_over) {
	if (texture.is_valid()) {
		_rs()->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

void StreamTexture::reload_from_file() {
	String path = get_path();
	if (!texture_is_resource_file(path)) {
		return;
	}
	path = ResourceLoader::_path_remap(path);
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->recognize_path(path)) {
		path = importer->get_remapped_path(path);
	}
	if (texture_is_resource_file(path)) {
		load(path);
	}
}

void StreamTexture::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "flags") {
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
}

void StreamTexture::_bind_methods() {
	ClassDB::bind_method("load", &StreamTexture::load);
	ClassDB::bind_method("get_load_path", &StreamTexture::get_load_path);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "load_path", PROPERTY_HINT_FILE, "*.stex"), "load", "get_load_path");
}

RES ResourceFormatLoaderStreamTexture::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<StreamTexture> st;
	st.instance();
	const Error err = st->load(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return RES();
	}
	return st;
}

void ResourceFormatLoaderStreamTexture::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("stex");
}

bool ResourceFormatLoaderStreamTexture::handles_type(const String &p_type) const {
	return p_type == "StreamTexture";
}

String ResourceFormatLoaderStreamTexture::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "stex" ? "StreamTexture" : "";
}
