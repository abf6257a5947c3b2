#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/variant/dictionary.h"

#include <climits>

const char *Image::format_names[Image::FORMAT_MAX] = {
	"Lum8",
	"LumAlpha8",
	"Red8",
	"RedGreen",
	"RGB8",
	"RGBA8",
	"RGBA4444",
	"RGBA5551",
	"RFloat",
	"RGFloat",
	"RGBFloat",
	"RGBAFloat",
	"RHalf",
	"RGHalf",
	"RGBHalf",
	"RGBAHalf",
	"RGBE9995",
	"DXT1 RGB8",
	"DXT3 RGBA8",
	"DXT5 RGBA8",
	"RGTC Red8",
	"RGTC RedGreen8",
	"BPTC_RGBA",
	"BPTC_RGBF",
	"BPTC_RGBFU",
	"PVRTC2",
	"PVRTC2A",
	"PVRTC4",
	"PVRTC4A",
	"ETC",
	"ETC2_R11",
	"ETC2_R11S",
	"ETC2_RG11",
	"ETC2_RG11S",
	"ETC2_RGB8",
	"ETC2_RGBA8",
	"ETC2_RGB8A1",
};

ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_webp_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_tga_mem_loader_func = nullptr;
SavePNGFunc Image::save_png_func = nullptr;
SavePNGBufferFunc Image::save_png_buffer_func = nullptr;
SaveEXRFunc Image::save_exr_func = nullptr;
Error (*Image::_load_from_file_func)(const String &, const Ref<Image> &) = nullptr;
void (*Image::_image_compress_bc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc1_func)(Image *, float) = nullptr;
void (*Image::_image_compress_etc2_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_bptc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
void (*Image::_image_decompress_bptc)(Image *) = nullptr;
void (*Image::_image_decompress_etc1)(Image *) = nullptr;
void (*Image::_image_decompress_etc2)(Image *) = nullptr;
Ref<Image> (*Image::lossless_unpacker)(const PoolVector<uint8_t> &) = nullptr;
Ref<Image> (*Image::lossy_unpacker)(const PoolVector<uint8_t> &) = nullptr;

/* Format geometry: one row per format, looked up by value. */

struct FormatGeometry {
	uint8_t pixel_bytes; // 1 for every block format
	uint8_t shift; // applied to a level's byte count
	uint8_t block; // sides round up to this
	uint8_t min_w, min_h; // smallest level of the offset rule
};

static const FormatGeometry format_geometry[Image::FORMAT_MAX] = {
	{ 1, 0, 1, 1, 1 }, // L8
	{ 2, 0, 1, 1, 1 }, // LA8
	{ 1, 0, 1, 1, 1 }, // R8
	{ 2, 0, 1, 1, 1 }, // RG8
	{ 3, 0, 1, 1, 1 }, // RGB8
	{ 4, 0, 1, 1, 1 }, // RGBA8
	{ 2, 0, 1, 1, 1 }, // RGBA4444
	{ 2, 0, 1, 1, 1 }, // RGBA5551
	{ 4, 0, 1, 1, 1 }, // RF
	{ 8, 0, 1, 1, 1 }, // RGF
	{ 12, 0, 1, 1, 1 }, // RGBF
	{ 16, 0, 1, 1, 1 }, // RGBAF
	{ 2, 0, 1, 1, 1 }, // RH
	{ 4, 0, 1, 1, 1 }, // RGH
	{ 6, 0, 1, 1, 1 }, // RGBH
	{ 8, 0, 1, 1, 1 }, // RGBAH
	{ 4, 0, 1, 1, 1 }, // RGBE9995
	{ 1, 1, 4, 4, 4 }, // DXT1
	{ 1, 0, 4, 4, 4 }, // DXT3
	{ 1, 0, 4, 4, 4 }, // DXT5
	{ 1, 1, 4, 4, 4 }, // RGTC_R
	{ 1, 0, 4, 4, 4 }, // RGTC_RG
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBA
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBF
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBFU
	{ 1, 2, 4, 16, 8 }, // PVRTC2
	{ 1, 2, 4, 16, 8 }, // PVRTC2A
	{ 1, 1, 4, 8, 8 }, // PVRTC4
	{ 1, 1, 4, 8, 8 }, // PVRTC4A
	{ 1, 1, 4, 4, 4 }, // ETC
	{ 1, 1, 4, 4, 4 }, // ETC2_R11
	{ 1, 1, 4, 4, 4 }, // ETC2_R11S
	{ 1, 0, 4, 4, 4 }, // ETC2_RG11
	{ 1, 0, 4, 4, 4 }, // ETC2_RG11S
	{ 1, 1, 4, 4, 4 }, // ETC2_RGB8
	{ 1, 0, 4, 4, 4 }, // ETC2_RGBA8
	{ 1, 1, 4, 4, 4 }, // ETC2_RGB8A1
};

// Values outside the enumeration: no bytes, no shift, block and minimum 1.
static const FormatGeometry no_geometry = { 0, 0, 1, 1, 1 };

static const FormatGeometry &_geometry(Image::Format p_format) {
	return (p_format >= 0 && p_format < Image::FORMAT_MAX) ? format_geometry[p_format] : no_geometry;
}

static int64_t _level_bytes(int p_w, int p_h, const FormatGeometry &g) {
	const int64_t bw = (int64_t(p_w) + g.block - 1) / g.block * g.block;
	const int64_t bh = (int64_t(p_h) + g.block - 1) / g.block * g.block;
	return (bw * bh * g.pixel_bytes) >> g.shift;
}

int Image::get_format_pixel_size(Format p_format) {
	return _geometry(p_format).pixel_bytes;
}

int Image::get_format_pixel_rshift(Format p_format) {
	return _geometry(p_format).shift;
}

int Image::get_format_block_size(Format p_format) {
	return _geometry(p_format).block;
}

void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	r_w = _geometry(p_format).min_w;
	r_h = _geometry(p_format).min_h;
}

String Image::get_format_name(Format p_format) {
	ERR_FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return format_names[p_format];
}

int64_t Image::_image_size64(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	const FormatGeometry &g = _geometry(p_format);
	int w = p_width;
	int h = p_height;
	int64_t size = 0;
	int count = 0;
	// A limit below -1 counts as the whole chain. The chain ends at 1 x 1
	// only: sides of 0 or less become 1 at the first halving, so they too
	// have one level after the first, and the loop always ends.
	while (true) {
		size += _level_bytes(w, h, g);
		if (p_mipmaps >= 0 && count == p_mipmaps) {
			break;
		}
		if (p_mipmaps < 0 && w == 1 && h == 1) {
			break;
		}
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		count++;
	}
	r_mipmaps = count;
	return size;
}

int Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	const int64_t size = _image_size64(p_width, p_height, p_format, r_mipmaps, p_mipmaps);
	return size > INT_MAX ? INT_MAX : int(size);
}

int Image::get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps) {
	int mm;
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps ? -1 : 0);
}

int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm;
	_get_dst_image_size(p_width, p_height, p_format, mm, -1);
	return mm;
}

int Image::get_mipmap_count() const {
	if (!mipmaps) {
		return 0;
	}
	int mm;
	_image_size64(width, height, format, mm, -1);
	return mm;
}

// The offset rule: levels never shrink below the format's minimum. A level
// that would reach past the array (the PVRTC tail of the size rule) is
// clamped to the array's end, so callers never address outside it.
void Image::_get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const {
	const FormatGeometry &g = _geometry(format);
	int w = width;
	int h = height;
	int64_t ofs = 0;
	const int last = MIN(MAX(p_mipmap, 0), 15);
	for (int i = 0; i < last; i++) {
		ofs += _level_bytes(w, h, g);
		w = MAX(int(g.min_w), w >> 1);
		h = MAX(int(g.min_h), h >> 1);
	}
	r_offset = int(MIN(ofs, int64_t(data.size())));
	r_width = w;
	r_height = h;
}

int Image::get_mipmap_offset(int p_mipmap) const {
	ERR_FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	return ofs;
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const {
	int w, h;
	get_mipmap_offset_size_and_dimensions(p_mipmap, r_ofs, r_size, w, h);
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const {
	int ofs, ofs2, w2, h2;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	_get_mipmap_offset_and_size(p_mipmap + 1, ofs2, w2, h2);
	r_ofs = ofs;
	r_size = ofs2 - ofs;
}

/* Creation */

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);
	ERR_FAIL_COND(write_lock.ptr());

	// Any format value is stored (scripts pass any number): one outside the
	// enumeration has no bytes, and what looks a format up refuses it.
	int mm = 0;
	const int64_t size = _image_size64(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	ERR_FAIL_COND(size > INT_MAX);
	PoolVector<uint8_t> fresh;
	if (size > 0) {
		// The resize gives zero bytes; a block the allocator refuses (up to
		// 1 GiB is asked for) leaves the image as it was.
		ERR_FAIL_COND(fresh.resize(int(size)) != OK);
	}
	data = fresh;
	width = p_width;
	height = p_height;
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);

	int mm = 0;
	const int64_t size = _image_size64(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	ERR_FAIL_COND(p_data.size() != size);
	ERR_FAIL_COND(write_lock.ptr());

	height = p_height;
	width = p_width;
	format = p_format;
	data = p_data;
	mipmaps = p_use_mipmaps;
}

// A locked image's array must not be shared: the writes through its lock
// would show in every copy, and a copy-on-write by the image would leave the
// lock on the copy's bytes (freed with the copy). So a locked image gives its
// copies bytes of their own; none (reported) when the allocator refuses them,
// where the copy would be written into bytes never had.
PoolVector<uint8_t> Image::_data_for_copy() const {
	if (!write_lock.ptr()) {
		return data;
	}
	PoolVector<uint8_t> own;
	// A copy the allocator refuses would be written through null: the
	// caller gets no bytes and sees the sizes differ.
	ERR_FAIL_COND_V(own.resize(data.size()) != OK, PoolVector<uint8_t>());
	memcpy(own.write().ptr(), write_lock.ptr(), size_t(data.size()));
	return own;
}

void Image::_copy_internals(const Image &p_from) {
	PoolVector<uint8_t> bytes = p_from._data_for_copy();
	// A locked source's bytes the allocator refused: this image stays as it was.
	ERR_FAIL_COND(bytes.size() != p_from.data.size());
	format = p_from.format;
	width = p_from.width;
	height = p_from.height;
	mipmaps = p_from.mipmaps;
	data = bytes;
}

void Image::copy_internals_from(const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	if (p_image.ptr() == this) {
		return;
	}
	ERR_FAIL_COND(write_lock.ptr());
	_copy_internals(*p_image);
}

void Image::clear_mipmaps() {
	if (!mipmaps || empty()) {
		return;
	}
	ERR_FAIL_COND(write_lock.ptr());
	int mm;
	const int size = _get_dst_image_size(width, height, format, mm, 0);
	if (data.resize(size) == OK) {
		mipmaps = false;
	}
}

Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->_copy_internals(*this);
	return copy;
}

/* Construction */

Image::Image() {
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	mipmaps = p_use_mipmaps;
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	mipmaps = p_mipmaps;
	create(p_width, p_height, p_mipmaps, p_format, p_data);
}

Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	if (_png_mem_loader_func) {
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, p_len));
	}
	if (empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, p_len));
	}
}

Image::~Image() {
	write_lock.release();
}

/* Dictionary form */

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = _data_for_copy();
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("width"));
	ERR_FAIL_COND(!p_data.has("height"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("mipmaps"));
	ERR_FAIL_COND(!p_data.has("data"));

	const int dwidth = p_data["width"];
	const int dheight = p_data["height"];
	const String dformat = p_data["format"];
	const bool dmipmaps = p_data["mipmaps"];
	const PoolVector<uint8_t> ddata = p_data["data"];
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < FORMAT_MAX; i++) {
		if (dformat == get_format_name(Format(i))) {
			ddformat = Format(i);
			break;
		}
	}
	ERR_FAIL_COND(ddformat == FORMAT_MAX);
	create(dwidth, dheight, dmipmaps, ddformat, ddata);
}

/* Codec hooks */

Error Image::load(const String &p_path) {
	ERR_FAIL_NULL_V(_load_from_file_func, ERR_UNAVAILABLE);
	return _load_from_file_func(p_path, Ref<Image>(this));
}

Error Image::save_png(const String &p_path) const {
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, Ref<Image>((Image *)this));
}

PoolVector<uint8_t> Image::save_png_to_buffer() const {
	if (save_png_buffer_func == nullptr) {
		return PoolVector<uint8_t>();
	}
	return save_png_buffer_func(Ref<Image>((Image *)this));
}

Error Image::save_exr(const String &p_path, bool p_grayscale) const {
	if (save_exr_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_exr_func(p_path, Ref<Image>((Image *)this), p_grayscale);
}

Error Image::_load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader) {
	const int buffer_size = p_array.size();
	ERR_FAIL_COND_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_loader, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(write_lock.ptr(), ERR_LOCKED);

	PoolVector<uint8_t>::Read r = p_array.read();
	Ref<Image> image = p_loader(r.ptr(), buffer_size);
	ERR_FAIL_COND_V(!image.is_valid(), ERR_PARSE_ERROR);
	_copy_internals(*image);
	return OK;
}

Error Image::load_png_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _png_mem_loader_func);
}

Error Image::load_jpg_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _jpg_mem_loader_func);
}

Error Image::load_webp_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _webp_mem_loader_func);
}

Error Image::load_tga_from_buffer(const PoolVector<uint8_t> &p_array) {
	ERR_FAIL_NULL_V(_tga_mem_loader_func, ERR_UNAVAILABLE);
	return _load_from_buffer(p_array, _tga_mem_loader_func);
}

Error Image::compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality) {
	switch (p_mode) {
		case COMPRESS_S3TC: {
			ERR_FAIL_COND_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_PVRTC2: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
		} break;
		case COMPRESS_PVRTC4: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
		} break;
		case COMPRESS_ETC: {
			ERR_FAIL_COND_V(!_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this, p_lossy_quality);
		} break;
		case COMPRESS_ETC2: {
			ERR_FAIL_COND_V(!_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_BPTC: {
			ERR_FAIL_COND_V(!_image_compress_bptc_func, ERR_UNAVAILABLE);
			_image_compress_bptc_func(this, p_lossy_quality, p_source);
		} break;
	}
	return OK;
}

Error Image::decompress() {
	if (format >= FORMAT_DXT1 && format <= FORMAT_RGTC_RG && _image_decompress_bc) {
		_image_decompress_bc(this);
	} else if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4A && _image_decompress_pvrtc) {
		_image_decompress_pvrtc(this);
	} else {
		return ERR_UNAVAILABLE;
	}
	// A decoder that refused the image (a block grid it cannot read, a
	// buffer the allocator refused) leaves it compressed: answering OK
	// would report that failure as a success.
	return is_compressed() ? ERR_INVALID_DATA : OK;
}
