#ifndef QV_IMAGE_LOADER_TGA_H
#define QV_IMAGE_LOADER_TGA_H

// The ".tga" image format loader (colour-mapped, true-colour and gray, raw
// or run-length encoded, any origin corner; always RGBA8) and Image's TGA
// memory hook. Every read is bounded by the bytes the file holds: short
// pixel data, runs past either end and indices past the map are refused;
// sides past Image's limits are refused before anything is sized by them.

#include "core/io/image_loader.h"

class ImageLoaderTGA : public ImageFormatLoader {
	// A fixed underlying type: a header may name any type byte, and the
	// types not listed here are kept as they are (read raw).
	enum tga_type_e : int {
		TGA_TYPE_NO_DATA = 0,
		TGA_TYPE_INDEXED = 1,
		TGA_TYPE_RGB = 2,
		TGA_TYPE_MONOCHROME = 3,
		TGA_TYPE_RLE_INDEXED = 9,
		TGA_TYPE_RLE_RGB = 10,
		TGA_TYPE_RLE_MONOCHROME = 11
	};

	struct tga_header_s {
		uint8_t id_length;
		uint8_t color_map_type;
		tga_type_e image_type;
		uint16_t first_color_entry;
		uint16_t color_map_length;
		uint8_t color_map_depth;
		uint16_t x_origin;
		uint16_t y_origin;
		uint16_t image_width;
		uint16_t image_height;
		uint8_t pixel_depth;
		uint8_t image_descriptor;
	};
	// The shortest file read is this record's size, not the 18 header bytes.
	static_assert(sizeof(tga_header_s) == 24, "the TGA header record is 24 bytes");

	static Error decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_input_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size);
	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const tga_header_s &p_header, const uint8_t *p_palette, size_t p_palette_size, bool p_is_monochrome);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderTGA();
};

#endif // QV_IMAGE_LOADER_TGA_H
