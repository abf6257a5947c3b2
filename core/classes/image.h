#ifndef QV_IMAGE_H
#define QV_IMAGE_H

// Image: a picture held in memory, one pixel format for the whole picture.
//
// STAND-IN until image data and processing are built: the uncompressed
// formats from L8 to RGBA8, conversion between them, cubic resizing of
// RGBA8, pixel reads and copies, as the platform's cursor and icon code use
// them. A block-compressed format only marks data that cannot be converted.
//
// Pixel data is a copy-on-write array: a duplicate shares it until either
// side changes it. No lock; one thread at a time.

#include "core/math/color.h"
#include "core/object/resource.h"
#include "core/templates/pool_vector.h"

class Image : public Resource {
	QVCLASS(Image, Resource);

public:
	enum Format {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_DXT1 = 17, // block-compressed: 8 bytes per 4x4 block
	};

	enum Interpolation {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
	};

private:
	int width = 0;
	int height = 0;
	bool mipmaps = false; // kept, never made here
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data; // rows from the top, no padding

	static int _pixel_size(Format p_format);
	// The pixel at a byte offset of p_format data, as a colour.
	static Color _read(const uint8_t *p_pixel, Format p_format);
	static void _write(uint8_t *p_pixel, Format p_format, const Color &p_color);

public:
	// A decoder of encoded image bytes; an empty image when they do not decode.
	typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_data, int p_size);
	// Installed by the image drivers; null until then.
	static ImageMemLoadFunc _png_mem_loader_func;
	static ImageMemLoadFunc _jpg_mem_loader_func;
	// Decoders of packed image bytes ("PNG " + a PNG stream, "WEBP" + a WebP
	// stream); null until the codecs install them.
	typedef Ref<Image> (*ImageUnpackFunc)(const PoolVector<uint8_t> &p_packed);
	static ImageUnpackFunc lossless_unpacker;
	static ImageUnpackFunc lossy_unpacker;

	// Takes the data as it is when its size matches; else an empty image (reported).
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Format get_format() const { return format; }
	bool is_compressed() const { return format == FORMAT_DXT1; }
	bool empty() const { return width == 0 || height == 0; }
	PoolVector<uint8_t> get_data() const { return data; }

	Ref<Resource> duplicate(bool p_subresources = false) const override;
	// Converts in place; a compressed source or target is reported and left alone.
	void convert(Format p_new_format);
	// Rescales an RGBA8 image in place (others are reported and left alone).
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);

	void lock() {}
	void unlock() {}
	// The pixel at (p_x, p_y), inside the image.
	Color get_pixel(int p_x, int p_y) const;

	Image() {}
	// Decodes PNG bytes, or else JPEG bytes, through the installed decoders;
	// empty when neither gives pixels.
	Image(const uint8_t *p_mem_png_jpg, int p_len);
};

#endif // QV_IMAGE_H
