#include "drivers/png/png_driver_common.h"

#include "core/base/error_macros.h"

#include <cstring>

#include <png.h>

namespace PNGDriverCommon {

// libpng's error text is a warning of ours; its warnings alone are not reported.
static bool check_error(const png_image &p_image) {
	if (p_image.warning_or_error & PNG_IMAGE_ERROR) {
		WARN_PRINT(p_image.message);
		return true;
	}
	return false;
}

// Whether every chunk up to IEND whose data libpng takes whole fits in the
// bytes after its header. libpng sizes (and clears) such a chunk's buffer by
// its declared length before it finds the data short: 57 bytes whose sPLT
// declares a gigabyte cost a gigabyte. Image data (IDAT) it reads in
// pieces, and a cut checksum it judges itself, so neither is checked here;
// nor is a stream cut inside a chunk header.
static bool chunks_fit(const uint8_t *p_source, size_t p_size) {
	static const size_t SIGNATURE = 8;
	static const size_t HEADER = 8; // length, type
	static const size_t FRAME = 12; // length, type, CRC
	size_t at = SIGNATURE;
	while (at + HEADER <= p_size) {
		const uint8_t *c = p_source + at;
		const uint64_t length = (uint64_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3];
		if (memcmp(c + 4, "IDAT", 4) != 0 && length > p_size - at - HEADER) {
			return false;
		}
		if (memcmp(c + 4, "IEND", 4) == 0) {
			return true;
		}
		at += size_t(length) + FRAME;
	}
	return true;
}

Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	if (p_source && !chunks_fit(p_source, p_size)) {
		ERR_PRINT("PNG chunk longer than the data after it.");
		return ERR_FILE_CORRUPT;
	}
	png_image png_img;
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;

	// The decoder keeps the caller's pointer; libpng rejects null or empty itself.
	bool success = png_image_begin_read_from_memory(&png_img, p_source, p_size);
	check_error(png_img);
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	png_img.format &= ~(PNG_FORMAT_FLAG_LINEAR | PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_FLAG_BGR | PNG_FORMAT_FLAG_AFIRST);
	Image::Format dest_format;
	switch (png_img.format) {
		case PNG_FORMAT_GRAY:
			dest_format = Image::FORMAT_L8;
			break;
		case PNG_FORMAT_GA:
			dest_format = Image::FORMAT_LA8;
			break;
		case PNG_FORMAT_RGB:
			dest_format = Image::FORMAT_RGB8;
			break;
		case PNG_FORMAT_RGBA:
			dest_format = Image::FORMAT_RGBA8;
			break;
		default:
			png_image_free(&png_img);
			ERR_PRINT("Unsupported png format.");
			return ERR_UNAVAILABLE;
	}
	// A side past the Image limit is refused here, before anything is
	// allocated. Decoded, it would reach Image::create, which refuses the
	// side and keeps the target as it was: the load would answer OK with no
	// image. And the header alone sizes the buffer: 20000 x 20000 RGB asks
	// for 1.2 GB and a full decode before that refusal.
	if (png_img.width == 0 || png_img.height == 0 || png_img.width > Image::MAX_WIDTH || png_img.height > Image::MAX_HEIGHT) {
		png_image_free(&png_img);
		ERR_PRINT("PNG image too large or empty.");
		return ERR_FILE_CORRUPT;
	}
	if (!p_force_linear) {
		png_img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
	}

	const png_uint_32 stride = PNG_IMAGE_ROW_STRIDE(png_img);
	const int64_t size = int64_t(png_img.height) * stride;
	// An int-sized array cannot count more (out of reach within the side
	// limits): libpng would write past a size that wrapped.
	if (size > INT32_MAX) {
		png_image_free(&png_img);
		ERR_PRINT("PNG image too large.");
		return ERR_FILE_CORRUPT;
	}
	PoolVector<uint8_t> buffer;
	Error err = buffer.resize(int(size));
	if (err) {
		png_image_free(&png_img);
		return err;
	}
	{
		PoolVector<uint8_t>::Write writer = buffer.write();
		success = png_image_finish_read(&png_img, nullptr, writer.ptr(), stride, nullptr);
		check_error(png_img);
	}
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	p_image->create(png_img.width, png_img.height, false, dest_format, buffer);
	return OK;
}

Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	Ref<Image> source_image = p_image->duplicate();

	if (source_image->is_compressed()) {
		source_image->decompress();
	}
	ERR_FAIL_COND_V(source_image->is_compressed(), FAILED);

	png_image png_img;
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;
	png_img.width = source_image->get_width();
	png_img.height = source_image->get_height();

	switch (source_image->get_format()) {
		case Image::FORMAT_L8:
			png_img.format = PNG_FORMAT_GRAY;
			break;
		case Image::FORMAT_LA8:
			png_img.format = PNG_FORMAT_GA;
			break;
		case Image::FORMAT_RGB8:
			png_img.format = PNG_FORMAT_RGB;
			break;
		case Image::FORMAT_RGBA8:
			png_img.format = PNG_FORMAT_RGBA;
			break;
		default:
			if (source_image->detect_alpha()) {
				source_image->convert(Image::FORMAT_RGBA8);
				png_img.format = PNG_FORMAT_RGBA;
			} else {
				source_image->convert(Image::FORMAT_RGB8);
				png_img.format = PNG_FORMAT_RGB;
			}
	}
	const PoolVector<uint8_t> image_data = source_image->get_data();
	const PoolVector<uint8_t>::Read reader = image_data.read();

	const int buffer_offset = p_buffer.size();
	const size_t png_size_estimate = PNG_IMAGE_PNG_SIZE_MAX(png_img);
	// Sizes an int-sized array cannot count would wrap, and libpng write
	// past them (out of reach for an image within the side limits).
	ERR_FAIL_COND_V(png_size_estimate > size_t(INT32_MAX - buffer_offset), ERR_OUT_OF_MEMORY);
	size_t compressed_size = png_size_estimate;
	Error err = p_buffer.resize(buffer_offset + int(png_size_estimate));
	ERR_FAIL_COND_V(err, err);

	bool success;
	{
		PoolVector<uint8_t>::Write writer = p_buffer.write();
		success = png_image_write_to_memory(&png_img, &writer[buffer_offset], &compressed_size, 0, reader.ptr(), 0, nullptr);
		check_error(png_img);
	}
	if (!success) {
		ERR_FAIL_COND_V(compressed_size <= png_size_estimate, FAILED);
		ERR_FAIL_COND_V(compressed_size > size_t(INT32_MAX - buffer_offset), ERR_OUT_OF_MEMORY); // as above
		err = p_buffer.resize(buffer_offset + int(compressed_size));
		ERR_FAIL_COND_V(err, err);
		PoolVector<uint8_t>::Write writer = p_buffer.write();
		success = png_image_write_to_memory(&png_img, &writer[buffer_offset], &compressed_size, 0, reader.ptr(), 0, nullptr);
		check_error(png_img);
		ERR_FAIL_COND_V(!success, FAILED);
	}
	err = p_buffer.resize(buffer_offset + int(compressed_size));
	ERR_FAIL_COND_V(err, err);
	return OK;
}

} // namespace PNGDriverCommon
