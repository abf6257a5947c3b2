/*
 * Decodes uncompressed BMP files into RGBA8 images. load_image reads the headers in file order,
 * then the palette if the bit depth calls for one, then as many pixel bytes as the file really
 * holds, and hands all three to convert_to_image. That unpacks the rows, turning them top row
 * first, and for indexed depths makes a second pass through the palette. Sizes stated in the file
 * are checked against limits or against the bytes present before they steer a read or a copy.
 */
#include "modules/bmp/image_loader_bmp.h"

#include "core/io/file_access.h"

// p_buffer starts at the first stored row, and p_color_buffer holds four bytes for each of
// color_table_size entries. The image is created as the last step, so a refused bitmap leaves
// p_image as it was.
Error ImageLoaderBMP::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const uint8_t *p_color_buffer, uint32_t color_table_size, const bmp_header_s &p_header) {
	const uint32_t width = p_header.bmp_info_header.bmp_width;
	const uint32_t height = p_header.bmp_info_header.bmp_height;
	const uint32_t bits_per_pixel = p_header.bmp_info_header.bmp_bit_count;

	if (bits_per_pixel == 1) {
		// The unpacking loop writes eight pixels per stored byte; a width of 10 would leave a
		// partly used byte that it has no case for. The 4-bit branch asks for an even width for
		// the same reason, two pixels per byte.
		ERR_FAIL_COND_V(width % 8 != 0, ERR_UNAVAILABLE);
		ERR_FAIL_COND_V(height % 8 != 0, ERR_UNAVAILABLE);
	} else if (bits_per_pixel == 4) {
		ERR_FAIL_COND_V(width % 2 != 0, ERR_UNAVAILABLE);
		ERR_FAIL_COND_V(height % 2 != 0, ERR_UNAVAILABLE);
	} else if (bits_per_pixel == 16) {
		ERR_FAIL_V(ERR_UNAVAILABLE);
	} else if (bits_per_pixel != 8 && bits_per_pixel != 24 && bits_per_pixel != 32) {
		ERR_FAIL_V_MSG(ERR_UNAVAILABLE, "Unsupported BMP bit count.");
	}
	// Indexed depths first unpack to one index byte per pixel, direct colour straight to four
	// bytes of RGBA.
	const uint64_t data_len = bits_per_pixel <= 8 ? uint64_t(width) * height : uint64_t(width) * height * 4;
	// A width or height of 0 ends here.
	ERR_FAIL_COND_V(data_len == 0, ERR_BUG);
	// Top-down bitmaps store a negative height (read here with its top bit
	// set); sides past the image limits would size a huge allocation, and
	// then create would refuse them while the load answered OK.
	ERR_FAIL_COND_V(width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT, ERR_FILE_CORRUPT);
	// Stored rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, stored
	// as 16.
	const uint64_t width_bytes = (uint64_t(width) * bits_per_pixel) / 8;
	const uint64_t line_width = (width_bytes + 3) & ~uint64_t(3);
	// Every stored row must be there.
	ERR_FAIL_COND_V(line_width * height > p_buffer_size, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> data;
	Error err = data.resize(int(data_len));
	if (err != OK) {
		return err;
	}
	{
		// The braces end this accessor before data is read again or passed to create.
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *write_buffer = w.ptr();
		// A unit is one pixel at 24 and 32 bits, but one stored byte below that: a 1-bit row 16
		// pixels wide has 2 units, each giving 8 indices.
		const uint32_t units = bits_per_pixel >= 24 ? width : uint32_t(width_bytes);
		size_t index = 0;
		for (uint32_t i = 0; i < height; i++) {
			// The bottom row is stored first, so output row 0 comes from the last stored one.
			// Working out the start afresh for each row also steps over the padding.
			const uint8_t *line_ptr = p_buffer + line_width * (height - 1 - i);
			for (uint32_t j = 0; j < units; j++) {
				switch (bits_per_pixel) {
					case 1: {
						const uint8_t color_index = *line_ptr;
						for (int b = 0; b < 8; b++) {
							// The highest bit is the leftmost pixel: 0xA0 gives 1, 0, 1 and then
							// five zeros.
							write_buffer[index + b] = (color_index >> (7 - b)) & 1;
						}
						index += 8;
						line_ptr += 1;
					} break;
					case 4: {
						const uint8_t color_index = *line_ptr;
						// The high half is the left pixel: 0x3C gives indices 3 and 12.
						write_buffer[index + 0] = (color_index >> 4) & 0x0f;
						write_buffer[index + 1] = color_index & 0x0f;
						index += 2;
						line_ptr += 1;
					} break;
					case 8: {
						write_buffer[index] = *line_ptr;
						index += 1;
						line_ptr += 1;
					} break;
					case 24: {
						// Stored as blue, green, red; swapped to red, green, blue and made opaque.
						write_buffer[index + 0] = line_ptr[2];
						write_buffer[index + 1] = line_ptr[1];
						write_buffer[index + 2] = line_ptr[0];
						write_buffer[index + 3] = 0xff;
						index += 4;
						line_ptr += 3;
					} break;
					case 32: {
						write_buffer[index + 0] = line_ptr[2];
						write_buffer[index + 1] = line_ptr[1];
						write_buffer[index + 2] = line_ptr[0];
						// The fourth stored byte is taken over as alpha unchanged.
						write_buffer[index + 3] = line_ptr[3];
						index += 4;
						line_ptr += 4;
					} break;
				}
			}
		}
	}

	// Direct colour is finished here, as load_image passes a table just for depths of up to 8
	// bits.
	if (p_color_buffer == nullptr || color_table_size == 0) {
		p_image->create(width, height, false, Image::FORMAT_RGBA8, data);
		return OK;
	}

	// Indexed: expand through the palette (blue, green, red, unused -> RGBA).
	PoolVector<uint8_t> palette_data;
	palette_data.resize(int(color_table_size * 4));
	{
		PoolVector<uint8_t>::Write pw = palette_data.write();
		for (uint32_t i = 0; i < color_table_size; i++) {
			// The unused fourth byte is ignored and each entry made opaque: 10 20 30 00 becomes 30
			// 20 10 ff, and an entry of zeros becomes opaque black.
			pw[int(i * 4 + 0)] = p_color_buffer[i * 4 + 2];
			pw[int(i * 4 + 1)] = p_color_buffer[i * 4 + 1];
			pw[int(i * 4 + 2)] = p_color_buffer[i * 4 + 0];
			pw[int(i * 4 + 3)] = 0xff;
		}
	}
	PoolVector<uint8_t> extended_data;
	// Four bytes now replace each index, and the total must still fit the int that resize takes.
	ERR_FAIL_COND_V(data_len * 4 > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	err = extended_data.resize(int(data_len * 4));
	if (err != OK) {
		return err;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Read pal = palette_data.read();
		PoolVector<uint8_t>::Write w = extended_data.write();
		for (uint64_t i = 0; i < data_len; i++) {
			// Indices are below 2^bits, the table's size.
			memcpy(&w[int(i * 4)], &pal[r[int(i)] * 4], 4);
		}
	}
	p_image->create(width, height, false, Image::FORMAT_RGBA8, extended_data);
	return OK;
}

Error ImageLoaderBMP::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	bmp_header_s bmp_header;
	const uint64_t file_len = f->get_len();
	// The header fields read below take 14 + 40 = 54 bytes, so a file no longer than that has no
	// room for pixels.
	if (file_len <= 54) {
		return ERR_INVALID_DATA;
	}
	bmp_header.bmp_file_header.bmp_signature = f->get_16();
	if (bmp_header.bmp_file_header.bmp_signature != BITMAP_SIGNATURE) {
		return ERR_INVALID_DATA;
	}
	bmp_header.bmp_file_header.bmp_file_size = f->get_32();
	bmp_header.bmp_file_header.bmp_file_padding = f->get_32();
	bmp_header.bmp_file_header.bmp_file_offset = f->get_32();

	bmp_header.bmp_info_header.bmp_header_size = f->get_32();
	// Longer headers are accepted; the fields read here are their first 40 bytes, and the seek to
	// the palette skips the rest.
	ERR_FAIL_COND_V(bmp_header.bmp_info_header.bmp_header_size < BITMAP_INFO_HEADER_MIN_SIZE, ERR_FILE_CORRUPT);
	bmp_header.bmp_info_header.bmp_width = f->get_32();
	bmp_header.bmp_info_header.bmp_height = f->get_32();
	bmp_header.bmp_info_header.bmp_planes = f->get_16();
	ERR_FAIL_COND_V(bmp_header.bmp_info_header.bmp_planes != 1, ERR_FILE_CORRUPT);
	bmp_header.bmp_info_header.bmp_bit_count = f->get_16();
	bmp_header.bmp_info_header.bmp_compression = f->get_32();
	bmp_header.bmp_info_header.bmp_size_image = f->get_32();
	bmp_header.bmp_info_header.bmp_pixels_per_meter_x = f->get_32();
	bmp_header.bmp_info_header.bmp_pixels_per_meter_y = f->get_32();
	bmp_header.bmp_info_header.bmp_colors_used = f->get_32();
	bmp_header.bmp_info_header.bmp_important_colors = f->get_32();

	// convert_to_image expects plain rows of fixed length and does not look at this field, so
	// these methods must be turned away here. The file is closed first because the macro returns.
	switch (bmp_header.bmp_info_header.bmp_compression) {
		case 1:
		case 2:
		case 12:
		case 13:
			f->close();
			ERR_FAIL_V(ERR_UNAVAILABLE);
	}

	f->seek(BITMAP_FILE_HEADER_SIZE + bmp_header.bmp_info_header.bmp_header_size);
	// The size follows from the depth, not from bmp_colors_used: 4 bits give 16 entries, 64 bytes.
	// That way an unpacked index cannot point past the table.
	const uint32_t color_table_size = bmp_header.bmp_info_header.bmp_bit_count <= 8 ? (1u << bmp_header.bmp_info_header.bmp_bit_count) : 0;
	Vector<uint8_t> bmp_color_table;
	if (color_table_size) {
		// A table the end of the file cuts short keeps zeros in the entries
		// never read: a pixel pointing there is black and clear, never
		// coloured from bytes that were not in the file.
		bmp_color_table.resize(int(color_table_size * 4));
		memset(bmp_color_table.ptrw(), 0, color_table_size * 4);
		f->get_buffer(bmp_color_table.ptrw(), int(color_table_size * 4));
	}

	// The stated size may lie (or wrap below the offset): read only what is there.
	f->seek(bmp_header.bmp_file_header.bmp_file_offset);
	// A stated size of 1000 with offset 54 gives 946; a size of 0 wraps to 4294967242, and the
	// smaller available count then wins.
	const uint32_t stated = bmp_header.bmp_file_header.bmp_file_size - bmp_header.bmp_file_header.bmp_file_offset;
	const uint64_t pos = f->get_position();
	const uint64_t available = file_len > pos ? file_len - pos : 0;
	const uint64_t bmp_buffer_size = MIN(uint64_t(stated), available);
	Vector<uint8_t> bmp_buffer;
	Error err = bmp_buffer.resize(int(MIN(bmp_buffer_size, uint64_t(INT32_MAX))));
	if (err != OK) {
		f->close();
		return err;
	}
	// The count really read, not the one asked for, goes on to convert_to_image, whose row check
	// depends on it.
	const uint64_t got = bmp_buffer.size() ? f->get_buffer(bmp_buffer.ptrw(), bmp_buffer.size()) : 0;

	if (got == 0) {
		err = FAILED;
	} else {
		err = convert_to_image(p_image, bmp_buffer.ptr(), size_t(got), color_table_size ? bmp_color_table.ptr() : nullptr, color_table_size, bmp_header);
	}
	// Reached after a good and a failed conversion alike, so err is kept until the file is closed.
	f->close();
	return err;
}

void ImageLoaderBMP::get_recognized_extensions(List<String> *p_extensions) const {
	// Appended without a dot; the signature check in load_image decides whether the content really
	// is a BMP.
	p_extensions->push_back("bmp");
}
