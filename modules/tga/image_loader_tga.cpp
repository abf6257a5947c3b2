/*
 * Decodes a TGA file into an RGBA8 image. load_image reads the header, refuses unsupported
 * combinations, then reads the colour map and the rest of the file into memory. Run-length data
 * goes through decode_tga_rle first, while raw data is passed on as read. convert_to_image then
 * places each pixel by the origin bits and reorders its colour bytes. The memory hook at the end
 * runs the same load_image over a byte buffer.
 */
#include "modules/tga/image_loader_tga.h"

#include "core/io/file_access.h"
#include "core/io/file_access_memory.h"

// Expands packets until exactly p_output_size bytes are written. The count byte's low seven bits
// plus one give the number of pixels, and its top bit tells a run from literals: with 3-byte
// pixels, 0x83 repeats the next 3 bytes four times (12 bytes out), while 0x02 copies 9 bytes as
// they stand. Input left over once the output is full is ignored.
Error ImageLoaderTGA::decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_input_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size) {
	size_t compressed_pos = 0;
	size_t output_pos = 0;
	while (output_pos < p_output_size) {
		// Every packet consumes input, so the loop ends with the input.
		ERR_FAIL_COND_V(compressed_pos >= p_input_size, ERR_FILE_CORRUPT);
		const uint8_t c = p_compressed_buffer[compressed_pos++];
		const size_t count = size_t(c & 0x7F) + 1;
		const size_t bytes = count * p_pixel_size;
		// output_pos is below p_output_size here, so the subtraction cannot wrap; a packet that
		// would overrun is refused before any of it is written.
		ERR_FAIL_COND_V(bytes > p_output_size - output_pos, ERR_FILE_CORRUPT);
		if (c & 0x80) {
			ERR_FAIL_COND_V(p_pixel_size > p_input_size - compressed_pos, ERR_FILE_CORRUPT);
			for (size_t i = 0; i < count; i++) {
				memcpy(&p_uncompressed_buffer[output_pos], &p_compressed_buffer[compressed_pos], p_pixel_size);
				output_pos += p_pixel_size;
			}
			compressed_pos += p_pixel_size;
		} else {
			ERR_FAIL_COND_V(bytes > p_input_size - compressed_pos, ERR_FILE_CORRUPT);
			memcpy(&p_uncompressed_buffer[output_pos], &p_compressed_buffer[compressed_pos], bytes);
			output_pos += bytes;
			compressed_pos += bytes;
		}
	}
	return OK;
}

// Walks the pixels in file order through i and computes where each one lands, so flipping needs no
// second pass. p_buffer must already be unpacked, and bytes beyond the image are ignored. p_image
// is touched only at the end, so a failed conversion leaves it as it was.
Error ImageLoaderTGA::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const tga_header_s &p_header, const uint8_t *p_palette, size_t p_palette_size, bool p_is_monochrome) {
	const uint32_t width = p_header.image_width;
	const uint32_t height = p_header.image_height;
	const uint32_t pixel_size = p_header.pixel_depth >> 3;
	ERR_FAIL_COND_V(size_t(width) * height * pixel_size > p_buffer_size, ERR_FILE_CORRUPT);

	const bool right_to_left = p_header.image_descriptor & 0x10;
	const bool top_to_bottom = p_header.image_descriptor & 0x20;

	// Four bytes a pixel, counted in 64 bits: in 32, two 16-bit sides and
	// the four wrap.
	const uint64_t image_bytes = uint64_t(width) * height * 4;
	ERR_FAIL_COND_V(image_bytes > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	PoolVector<uint8_t> image_data;
	Error err = image_data.resize(int(image_bytes));
	if (err != OK) {
		return err;
	}
	{
		// The write access lives in its own block so that it ends before image_data is handed to
		// the image.
		PoolVector<uint8_t>::Write w = image_data.write();
		uint8_t *out = w.ptr();
		size_t i = 0;
		for (uint32_t row = 0; row < height; row++) {
			// Without the top-to-bottom bit the file starts at the bottom row: with height 4, row
			// 0 lands on y 3 and row 3 on y 0.
			const uint32_t y = top_to_bottom ? row : height - 1 - row;
			for (uint32_t col = 0; col < width; col++) {
				const uint32_t x = right_to_left ? width - 1 - col : col;
				uint8_t *px = &out[(size_t(y) * width + x) * 4];
				if (p_header.pixel_depth == 8) {
					const uint8_t s = p_buffer[i];
					if (p_is_monochrome) {
						px[0] = px[1] = px[2] = s;
					} else {
						if (p_header.color_map_depth != 24) {
							return ERR_INVALID_DATA;
						}
						// No map read (a type without one) or an index past it.
						ERR_FAIL_COND_V(size_t(s) * 3 + 2 >= p_palette_size, ERR_FILE_CORRUPT);
						// Map entries are stored blue, green, red: index 2 takes red from byte 8,
						// green from 7 and blue from 6, so the map must hold at least 9 bytes.
						px[0] = p_palette[s * 3 + 2];
						px[1] = p_palette[s * 3 + 1];
						px[2] = p_palette[s * 3 + 0];
					}
					px[3] = 0xFF;
					i += 1;
				} else if (p_header.pixel_depth == 24) {
					px[0] = p_buffer[i + 2];
					px[1] = p_buffer[i + 1];
					px[2] = p_buffer[i + 0];
					px[3] = 0xFF;
					i += 3;
				} else {
					px[0] = p_buffer[i + 2];
					px[1] = p_buffer[i + 1];
					px[2] = p_buffer[i + 0];
					px[3] = p_buffer[i + 3];
					i += 4;
				}
			}
		}
	}
	p_image->create(width, height, false, Image::FORMAT_RGBA8, image_data);
	return OK;
}

Error ImageLoaderTGA::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t src_image_len = f->get_len();
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(src_image_len < (int)sizeof(tga_header_s), ERR_FILE_CORRUPT);
	// An int-sized array cannot hold 2 GiB or more: its size would wrap.
	ERR_FAIL_COND_V(src_image_len > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);

	tga_header_s tga_header;
	// Read field by field in file order: the record has padding the packed file header lacks, so
	// it cannot be filled in one block.
	tga_header.id_length = f->get_8();
	tga_header.color_map_type = f->get_8();
	// Any other non-zero type is neither colour-mapped, grey nor run-length
	// encoded: its pixels are read raw, by their depth alone.
	tga_header.image_type = static_cast<tga_type_e>(f->get_8());
	tga_header.first_color_entry = f->get_16();
	tga_header.color_map_length = f->get_16();
	tga_header.color_map_depth = f->get_8();
	tga_header.x_origin = f->get_16();
	tga_header.y_origin = f->get_16();
	tga_header.image_width = f->get_16();
	tga_header.image_height = f->get_16();
	tga_header.pixel_depth = f->get_8();
	tga_header.image_descriptor = f->get_8();

	const bool is_encoded = (tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_RLE_RGB || tga_header.image_type == TGA_TYPE_RLE_MONOCHROME);
	const bool is_indexed = (tga_header.image_type == TGA_TYPE_INDEXED || tga_header.image_type == TGA_TYPE_RLE_INDEXED);
	const bool is_monochrome = (tga_header.image_type == TGA_TYPE_MONOCHROME || tga_header.image_type == TGA_TYPE_RLE_MONOCHROME);

	Error err = OK;
	if (tga_header.image_type == TGA_TYPE_NO_DATA) {
		err = FAILED;
	}
	// An indexed image needs a type 1 map of at most 256 three-byte entries, as many as an 8-bit
	// index can reach. Other images must declare no map, since their pixels are read from right
	// after the id field.
	if (is_indexed) {
		if (tga_header.color_map_length > 256 || (tga_header.color_map_depth != 24) || tga_header.color_map_type != 1) {
			err = FAILED;
		}
	} else if (tga_header.color_map_type) {
		err = FAILED;
	}
	if (tga_header.image_width <= 0 || tga_header.image_height <= 0) {
		err = FAILED;
	}
	if (!(tga_header.pixel_depth == 8 || tga_header.pixel_depth == 24 || tga_header.pixel_depth == 32)) {
		err = FAILED;
	}
	if (err == FAILED) {
		f->close();
		return err;
	}
	// Refused before the sides size anything: no image may be larger, and
	// the image's own refusal would leave the target as it was while the
	// load answered OK.
	if (tga_header.image_width > Image::MAX_WIDTH || tga_header.image_height > Image::MAX_HEIGHT) {
		f->close();
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "TGA image larger than " + itos(Image::MAX_WIDTH) + " x " + itos(Image::MAX_HEIGHT) + " pixels.");
	}

	// The id field has a variable length and is not used; skipping it lands on the colour map, or
	// on the pixels when there is none.
	f->seek(f->get_position() + tga_header.id_length);

	Vector<uint8_t> palette;
	if (is_indexed) {
		const int color_map_size = tga_header.color_map_length * (tga_header.color_map_depth >> 3);
		err = palette.resize(color_map_size);
		if (err != OK) {
			return err;
		}
		const uint64_t got = color_map_size ? f->get_buffer(palette.ptrw(), color_map_size) : 0;
		if (got < uint64_t(color_map_size)) {
			f->close();
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
	}

	const uint64_t pos = f->get_position();
	const size_t buffer_size = size_t(src_image_len > pos ? src_image_len - pos : 0);
	Vector<uint8_t> src_image;
	// At least one byte is allocated even when no pixel data follows; read is then 0 and the size
	// checks below refuse the file.
	err = src_image.resize(int(MAX(buffer_size, size_t(1))));
	if (err != OK) {
		return err;
	}
	const size_t read = buffer_size ? size_t(f->get_buffer(src_image.ptrw(), int(buffer_size))) : 0;

	// The depth check above leaves 1, 3 or 4 here, so the division below cannot be by zero.
	const size_t pixel_size = tga_header.pixel_depth >> 3;
	const size_t image_size = size_t(tga_header.image_width) * tga_header.image_height * pixel_size;
	Vector<uint8_t> uncompressed;
	const uint8_t *pixels = src_image.ptr();
	size_t pixels_size = read;
	if (is_encoded) {
		// A packet (a count byte and at least one pixel) gives at most 128
		// pixels: a larger image cannot be in the data, and must not size
		// the buffer (nor wrap its count).
		if (image_size > size_t(INT32_MAX) || image_size / pixel_size > read * 128) {
			f->close();
			ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "TGA run-length data too short for the image size.");
		}
		err = uncompressed.resize(int(image_size));
		if (err != OK) {
			f->close();
			return err;
		}
		err = decode_tga_rle(src_image.ptr(), read, pixel_size, uncompressed.ptrw(), image_size);
		if (err != OK) {
			f->close();
			return err;
		}
		pixels = uncompressed.ptr();
		pixels_size = image_size;
	}
	err = convert_to_image(p_image, pixels, pixels_size, tga_header, palette.ptr(), size_t(palette.size()), is_monochrome);
	f->close();
	return err;
}

void ImageLoaderTGA::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tga");
}

// Any load error gives back a null reference, not the empty or partly loaded image.
static Ref<Image> _tga_mem_loader_func(const uint8_t *p_tga, int p_size) {
	FileAccessMemory memfile;
	memfile.open_custom(p_tga, p_size > 0 ? p_size : 0);
	Ref<Image> img;
	img.instance();
	ImageLoaderTGA loader;
	Error load_error = loader.load_image(img, &memfile, false, 1.0f);
	ERR_FAIL_COND_V(load_error, Ref<Image>());
	return img;
}

// Creating a loader is what installs the memory hook in Image. The hook's own local loader assigns
// the same function again, which changes nothing.
ImageLoaderTGA::ImageLoaderTGA() {
	Image::_tga_mem_loader_func = _tga_mem_loader_func;
}
