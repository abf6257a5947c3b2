#ifndef QV_IMAGE_H
#define QV_IMAGE_H

// Image: a picture held in memory, one pixel format for every level.
//
// The 37 formats share one byte-size rule: a level is its sides rounded up
// to the format's block, times the pixel bytes, shifted right by the shift;
// with mipmaps the levels follow one another, halving down to 1x1. Only the
// 17 uncompressed formats (L8 to RGBE9995) are read or written pixel by
// pixel; the block formats reach codecs through the static hooks below,
// which the codec drivers and modules install once at start-up.
//
// Pixel data is a copy-on-write array: copies of an image share it until one
// side writes. lock() keeps a write accessor on it for get_pixel/set_pixel;
// while locked, nothing that replaces or resizes the array runs (it reports
// "Condition \"write_lock.ptr()\" is true." instead), save crop, which
// moves the lock onto the new array; and copies taken of the image or its
// array get bytes of their own, so the array stays the image's alone:
// writes through the lock reach no copy, and the lock never points into
// storage the image no longer holds. Byte counts are 32-bit
// signed: sizes whose count does not fit are refused. One thread at a time.

#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/pool_vector.h"

class Image;

typedef Error (*SavePNGFunc)(const String &p_path, const Ref<Image> &p_img);
typedef PoolVector<uint8_t> (*SavePNGBufferFunc)(const Ref<Image> &p_img);
typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_png, int p_size);
typedef Error (*SaveEXRFunc)(const String &p_path, const Ref<Image> &p_img, bool p_grayscale);

class Image : public Resource {
	QVCLASS(Image, Resource);

public:
	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384,
	};

	enum Format : int {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGBA5551,
		FORMAT_RF,
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH,
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,
		FORMAT_DXT3,
		FORMAT_DXT5,
		FORMAT_RGTC_R,
		FORMAT_RGTC_RG,
		FORMAT_BPTC_RGBA,
		FORMAT_BPTC_RGBF,
		FORMAT_BPTC_RGBFU,
		FORMAT_PVRTC2,
		FORMAT_PVRTC2A,
		FORMAT_PVRTC4,
		FORMAT_PVRTC4A,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_MAX
	};

	static const char *format_names[FORMAT_MAX];

	enum Interpolation : int {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
		INTERPOLATE_TRILINEAR,
		INTERPOLATE_LANCZOS,
	};

	enum AlphaMode {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND
	};

	enum CompressMode : int {
		COMPRESS_S3TC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC,
		COMPRESS_ETC2,
		COMPRESS_BPTC
	};

	enum CompressSource : int {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL,
		COMPRESS_SOURCE_FORMAT_CHANNELS
	};

	// The channels an S3TC encoder keeps (get_detected_channels).
	enum DetectChannels {
		DETECTED_L,
		DETECTED_LA,
		DETECTED_R,
		DETECTED_RG,
		DETECTED_RGB,
		DETECTED_RGBA,
	};

	// Codec hooks: null until a codec installs them at start-up; never reset.
	static ImageMemLoadFunc _png_mem_loader_func;
	static ImageMemLoadFunc _jpg_mem_loader_func;
	static ImageMemLoadFunc _webp_mem_loader_func;
	static ImageMemLoadFunc _tga_mem_loader_func;
	static SavePNGFunc save_png_func;
	static SavePNGBufferFunc save_png_buffer_func;
	static SaveEXRFunc save_exr_func;
	static void (*_image_compress_bc_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc1_func)(Image *, float);
	static void (*_image_compress_etc2_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_bptc_func)(Image *, float, CompressSource p_source);
	static void (*_image_decompress_pvrtc)(Image *);
	static void (*_image_decompress_bc)(Image *);
	static void (*_image_decompress_bptc)(Image *);
	static void (*_image_decompress_etc1)(Image *);
	static void (*_image_decompress_etc2)(Image *);
	// ImageLoader's file road, installed with the core's registration (the
	// loaders live in a layer above this class).
	static Error (*_load_from_file_func)(const String &p_path, const Ref<Image> &p_image);
	// Decoders of packed texture bytes (layout is the installing codec's).
	static Ref<Image> (*lossless_unpacker)(const PoolVector<uint8_t> &p_buffer);
	static Ref<Image> (*lossy_unpacker)(const PoolVector<uint8_t> &p_buffer);

private:
	PoolVector<uint8_t>::Write write_lock; // held from lock() to unlock(); empty otherwise
	Format format = FORMAT_L8; // never checked against FORMAT_MAX by create()
	PoolVector<uint8_t> data; // every level, exactly the size rule's count (or empty)
	int width = 0; // of level 0; 1..MAX_WIDTH once created
	int height = 0; // of level 0; 1..MAX_HEIGHT once created
	bool mipmaps = false; // levels 1.. follow level 0 in data

	// Not block-compressed. A value below the first, which create stores as
	// given, passes too: its image has no bytes, and what looks a format up
	// in a per-format table stops at the empty data before it would index the
	// table before its first row.
	static bool _can_modify(Format p_format) { return p_format <= FORMAT_RGBE9995; }
	// The size rule in 64 bits: the byte count of levels 0..p_mipmaps (-1: the chain).
	static int64_t _image_size64(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps);
	void _get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const;
	void _copy_internals(const Image &p_from);
	// The array to hand to a copy: shared when unlocked, else fresh bytes.
	PoolVector<uint8_t> _data_for_copy() const;
	void _blit_rect(const Image *p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	// The blend of blend_rect, and of blend_rect_mask when p_mask is set.
	void _blend_rect(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);

	Error _load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader);

	void _create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) { create(p_width, p_height, p_use_mipmaps, p_format); }
	void _create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) { create(p_width, p_height, p_use_mipmaps, p_format, p_data); }

	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

	bool _resize_from(const uint8_t *p_src, uint8_t *p_dst, int p_src_width, int p_src_height, int p_dst_width, int p_dst_height, Interpolation p_interpolation);

protected:
	static void _bind_methods();

public:
	// The size rule (32-bit result; create() refuses sizes that overflow it).
	static int _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Vector2 get_size() const { return Vector2(width, height); }
	Format get_format() const { return format; }
	bool has_mipmaps() const { return mipmaps; }
	int get_mipmap_count() const;
	bool empty() const { return data.size() == 0; }
	bool is_compressed() const { return format > FORMAT_RGBE9995; }
	// The bytes of every level (fresh ones while the image is locked).
	PoolVector<uint8_t> get_data() const { return _data_for_copy(); }

	// Where level p_mipmap lies in data (offset rule: levels never go below
	// the format's minimum size; past the array's end a level is clamped).
	int get_mipmap_offset(int p_mipmap) const;
	void get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const;
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const;

	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_bytes(Format p_format) { return get_format_pixel_size(p_format); }
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static int get_format_block_alignment(Format p_format) { return get_format_block_size(p_format); }
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);
	static String get_format_name(Format p_format);
	static int get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps = false);
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);

	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	void copy_internals_from(const Ref<Image> &p_image);

	// Pixel access (level 0): both need the lock and coordinates inside the image.
	void lock();
	void unlock();
	Color get_pixelv(const Point2 &p_src) const;
	Color get_pixel(int p_x, int p_y) const;
	void set_pixelv(const Point2 &p_dst, const Color &p_color);
	void set_pixel(int p_x, int p_y, const Color &p_color);

	// Whole-image operations.
	void convert(Format p_new_format);
	void resize_to_po2(bool p_square = false);
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void shrink_x2();
	void expand_x2_hq2x();
	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);
	void flip_x();
	void flip_y();
	Error generate_mipmaps(bool p_renormalize = false);
	void clear_mipmaps();

	// Codecs and files.
	Error load(const String &p_path);
	Error save_png(const String &p_path) const;
	PoolVector<uint8_t> save_png_to_buffer() const;
	Error save_exr(const String &p_path, bool p_grayscale) const;
	Error load_png_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_webp_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_tga_from_buffer(const PoolVector<uint8_t> &p_array);
	Error compress(CompressMode p_mode = COMPRESS_S3TC, CompressSource p_source = COMPRESS_SOURCE_GENERIC, float p_lossy_quality = 0.7);
	Error decompress();

	// Alpha and per-pixel transforms.
	AlphaMode detect_alpha() const;
	bool is_invisible() const;
	DetectChannels get_detected_channels();
	void premultiply_alpha();
	void fix_alpha_edges();
	void srgb_to_linear();
	void normalmap_to_xy();
	Ref<Image> rgbe_to_srgb();
	void bumpmap_to_normalmap(float bump_scale = 1.0);

	// Rectangles.
	void blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void fill(const Color &c);
	Rect2 get_used_rect() const;
	Ref<Image> get_rect(const Rect2 &p_area) const;

	Ref<Resource> duplicate(bool p_subresources = false) const override;
	bool has_own_duplicate() const override { return true; }

	// The 2x2 averages and normal renormalisations of mipmap generation.
	static void average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d);
	static void average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d);
	static void average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d);
	static void average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d);
	static void renormalize_uint8(uint8_t *p_rgb);
	static void renormalize_float(float *p_rgb);
	static void renormalize_half(uint16_t *p_rgb);
	static void renormalize_rgbe9995(uint32_t *p_rgb);

	Image();
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Decodes PNG bytes, or else JPEG bytes, through the installed hooks.
	Image(const uint8_t *p_mem_png_jpg, int p_len);
	~Image();
};

#endif // QV_IMAGE_H
