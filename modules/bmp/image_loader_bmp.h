#ifndef QV_IMAGE_LOADER_BMP_H
#define QV_IMAGE_LOADER_BMP_H

// The ".bmp" image format loader: uncompressed 1-, 4-, 8-bit indexed and
// 24-, 32-bit direct-colour bitmaps, always RGBA8. Top-down bitmaps
// (negative heights), odd bit counts and pixel arrays shorter than their
// rows are refused; no read goes past the bytes the file holds.

#include "core/io/image_loader.h"

class ImageLoaderBMP : public ImageFormatLoader {
	enum {
		BITMAP_SIGNATURE = 0x4d42,
		BITMAP_FILE_HEADER_SIZE = 14,
		BITMAP_INFO_HEADER_MIN_SIZE = 40,
	};

	struct bmp_header_s {
		struct bmp_file_header_s {
			uint16_t bmp_signature;
			uint32_t bmp_file_size;
			uint32_t bmp_file_padding;
			uint32_t bmp_file_offset;
		} bmp_file_header;

		struct bmp_info_header_s {
			uint32_t bmp_header_size;
			uint32_t bmp_width;
			uint32_t bmp_height;
			uint16_t bmp_planes;
			uint16_t bmp_bit_count;
			uint32_t bmp_compression;
			uint32_t bmp_size_image;
			uint32_t bmp_pixels_per_meter_x;
			uint32_t bmp_pixels_per_meter_y;
			uint32_t bmp_colors_used;
			uint32_t bmp_important_colors;
		} bmp_info_header;
	};

	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const uint8_t *p_color_buffer, uint32_t color_table_size, const bmp_header_s &p_header);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // QV_IMAGE_LOADER_BMP_H
