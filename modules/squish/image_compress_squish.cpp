/*
 * Rewrites an image in place, turning its whole mipmap chain into block-compressed data or back
 * into RGBA8. Both directions size a new array for the full chain, fill it level by level inside
 * an inner scope, and pass it to create at the end, so a failure before that keeps the old size
 * and chain. RGTC decoding goes from level to 4x4 block to channel; libsquish codes everything
 * else.
 */
#include "modules/squish/image_compress_squish.h"

#include <squish.h>

void rgtc_decode_channel_block(const uint8_t *p_block, uint8_t r_values[16]) {
	const int a0 = p_block[0];
	const int a1 = p_block[1];
	uint8_t palette[8];
	palette[0] = uint8_t(a0);
	palette[1] = uint8_t(a1);
	// Endpoint order selects the palette. With 210 and 0 the six steps are 180, 150, 120, 90, 60,
	// 30; with 0 and 100 only four follow (20, 40, 60, 80), and equal endpoints also land in that
	// branch.
	if (a0 > a1) {
		for (int k = 1; k <= 6; k++) {
			palette[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
		}
	} else {
		for (int k = 1; k <= 4; k++) {
			palette[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
		}
		palette[6] = 0;
		palette[7] = 255;
	}
	// Sixteen 3-bit indices, lowest bits first, built byte by byte so host endianness does not
	// matter. Pixel 5 uses bits 15 to 17, which straddle two bytes.
	uint64_t bits = 0;
	for (int i = 0; i < 6; i++) {
		bits |= uint64_t(p_block[2 + i]) << (8 * i);
	}
	for (int i = 0; i < 16; i++) {
		r_values[i] = palette[(bits >> (3 * i)) & 7];
	}
}

// One RGTC level: blocks of 8 (red) or 16 (red, green) bytes into RGBA8 rows.
static void _decode_rgtc_level(const uint8_t *p_src, uint8_t *p_dst, int p_w, int p_h, bool p_two_channels) {
	const int block_bytes = p_two_channels ? 16 : 8;
	// Rounded up, since a partial block is stored whole: width 5 takes 2 blocks, width 1 takes 1.
	const int bx_count = (p_w + 3) / 4;
	const int by_count = (p_h + 3) / 4;
	for (int by = 0; by < by_count; by++) {
		for (int bx = 0; bx < bx_count; bx++) {
			const uint8_t *block = p_src + (size_t(by) * bx_count + bx) * block_bytes;
			uint8_t red[16], green[16] = {};
			rgtc_decode_channel_block(block, red);
			if (p_two_channels) {
				rgtc_decode_channel_block(block + 8, green);
			}
			for (int i = 0; i < 16; i++) {
				const int x = bx * 4 + (i & 3);
				const int y = by * 4 + (i >> 2);
				// Edge blocks reach past the level; writing those pixels would spill into the next
				// row or beyond the level.
				if (x >= p_w || y >= p_h) {
					continue;
				}
				uint8_t *px = p_dst + (size_t(y) * p_w + x) * 4;
				px[0] = red[i];
				px[1] = green[i];
				px[2] = 0;
				px[3] = 255;
			}
		}
	}
}

void image_decompress_squish(Image *p_image) {
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	const Image::Format source_format = p_image->get_format();

	int squish_flags = 0;
	switch (source_format) {
		case Image::FORMAT_DXT1:
			squish_flags = squish::kDxt1;
			break;
		case Image::FORMAT_DXT3:
			squish_flags = squish::kDxt3;
			break;
		case Image::FORMAT_DXT5:
			squish_flags = squish::kDxt5;
			break;
		case Image::FORMAT_RGTC_R:
		case Image::FORMAT_RGTC_RG:
			break;
		default:
			ERR_FAIL();
	}

	int mm;
	const int target_size = Image::_get_dst_image_size(w, h, Image::FORMAT_RGBA8, mm, p_image->has_mipmaps() ? -1 : 0);
	const int mm_count = p_image->has_mipmaps() ? p_image->get_mipmap_count() : 0;
	PoolVector<uint8_t> data;
	// An array the allocator refuses is not decoded into (a crash).
	ERR_FAIL_COND(data.resize(target_size) != OK);
	{
		const PoolVector<uint8_t> source = p_image->get_data();
		PoolVector<uint8_t>::Read rb = source.read();
		PoolVector<uint8_t>::Write wb = data.write();
		int lw = w;
		int lh = h;
		for (int i = 0; i <= mm_count; i++) {
			int src_ofs = 0, mipmap_size = 0, mipmap_w = 0, mipmap_h = 0;
			p_image->get_mipmap_offset_size_and_dimensions(i, src_ofs, mipmap_size, mipmap_w, mipmap_h);
			int dst_mm;
			// The offset of level i is the size of the levels before it: for 8x8, level 2 starts
			// at 256 + 64 = 320. Level 0 is separate because -1 would ask for the full chain.
			const int dst_ofs = i == 0 ? 0 : Image::_get_dst_image_size(w, h, Image::FORMAT_RGBA8, dst_mm, i - 1);
			if (source_format == Image::FORMAT_RGTC_R || source_format == Image::FORMAT_RGTC_RG) {
				_decode_rgtc_level(rb.ptr() + src_ofs, wb.ptr() + dst_ofs, lw, lh, source_format == Image::FORMAT_RGTC_RG);
			} else {
				squish::DecompressImage(wb.ptr() + dst_ofs, lw, lh, rb.ptr() + src_ofs, squish_flags);
			}
			lw = MAX(1, lw >> 1);
			lh = MAX(1, lh >> 1);
		}
	}
	p_image->create(w, h, p_image->has_mipmaps(), Image::FORMAT_RGBA8, data);
}

void image_compress_squish(Image *p_image, float p_lossy_quality, Image::CompressSource p_source) {
	if (p_image->get_format() < Image::FORMAT_L8 || p_image->get_format() > Image::FORMAT_RGBA8) {
		return; // only the six 8-bit formats are coded here
	}
	int squish_comp = squish::kColourRangeFit;
	// Compared as double, so a quality of 0.85f, slightly above 0.85 once stored, already gets the
	// iterative fit.
	if (double(p_lossy_quality) > 0.85) {
		squish_comp = squish::kColourIterativeClusterFit;
	} else if (p_lossy_quality > 0.75f) {
		squish_comp = squish::kColourClusterFit;
	}

	Image::DetectChannels dc = p_image->get_detected_channels();
	if (p_source == Image::COMPRESS_SOURCE_FORMAT_CHANNELS) {
		// Indexed by the format's value, so the order must follow the enum from L8 to RGBA8. It
		// has to be read before the conversion below, which makes the format RGBA8.
		static const Image::DetectChannels by_format[6] = { Image::DETECTED_L, Image::DETECTED_LA, Image::DETECTED_R, Image::DETECTED_RG, Image::DETECTED_RGB, Image::DETECTED_RGBA };
		dc = by_format[p_image->get_format()];
	}
	p_image->convert(Image::FORMAT_RGBA8);
	// A conversion that was refused (its working image could not be made,
	// and it reported that) leaves bytes that are no RGBA8 pixels: coded as
	// such they would be read past their end. An image without data goes on,
	// and the final create refuses its size.
	if (p_image->get_format() != Image::FORMAT_RGBA8 && !p_image->empty()) {
		return;
	}

	Image::Format target_format = Image::FORMAT_RGBA8;
	// RGTC has no sRGB variant, so one- and two-channel colour goes to DXT1 instead.
	if (p_source == Image::COMPRESS_SOURCE_SRGB && (dc == Image::DETECTED_R || dc == Image::DETECTED_RG)) {
		target_format = Image::FORMAT_DXT1;
		squish_comp |= squish::kDxt1;
	} else if (p_source == Image::COMPRESS_SOURCE_NORMAL) {
		target_format = Image::FORMAT_RGTC_RG;
		squish_comp |= squish::kBc5;
	} else {
		// By layout: L, LA, R, RG, RGB, RGBA.
		static const Image::Format formats[6] = { Image::FORMAT_DXT1, Image::FORMAT_DXT5, Image::FORMAT_RGTC_R, Image::FORMAT_RGTC_RG, Image::FORMAT_DXT1, Image::FORMAT_DXT5 };
		// Must match formats entry by entry: a method writing 16-byte blocks into a target sized
		// for 8 would overrun the array.
		static const int methods[6] = { squish::kDxt1, squish::kDxt5, squish::kBc4, squish::kBc5, squish::kDxt1, squish::kDxt5 };
		target_format = formats[dc];
		squish_comp |= methods[dc];
	}

	const int w = p_image->get_width();
	const int h = p_image->get_height();
	int mm_count = 0;
	const int target_size = Image::_get_dst_image_size(w, h, target_format, mm_count, p_image->has_mipmaps() ? -1 : 0);
	PoolVector<uint8_t> data;
	if (target_size > 0) {
		// An array the allocator refuses is not coded into (a crash).
		ERR_FAIL_COND(data.resize(target_size) != OK);
	}
	const int shift = Image::get_format_pixel_rshift(target_format);
	{
		const PoolVector<uint8_t> source = p_image->get_data();
		PoolVector<uint8_t>::Read rb = source.read();
		PoolVector<uint8_t>::Write wb = data.write();
		int dst_ofs = 0;
		int lw = w;
		int lh = h;
		// mm_count excludes the base level, hence the inclusive bound.
		for (int i = 0; i <= mm_count && rb.ptr(); i++) {
			const int bw = (lw + 3) & ~3;
			const int bh = (lh + 3) & ~3;
			const int src_ofs = p_image->get_mipmap_offset(i);
			squish::CompressImage(rb.ptr() + src_ofs, lw, lh, wb.ptr() + dst_ofs, squish_comp);
			// Counts whole blocks: a 5x3 level is padded to 8x4, 32 pixels, which at shift 1 makes
			// 16 bytes, or two DXT1 blocks.
			dst_ofs += (MAX(4, bw) * MAX(4, bh)) >> shift;
			lw = MAX(1, lw >> 1);
			lh = MAX(1, lh >> 1);
		}
	}
	p_image->create(w, h, p_image->has_mipmaps(), target_format, data);
}
