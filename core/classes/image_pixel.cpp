// Image pixel access: the lock and the Color conversion of every uncompressed
// format, both ways. Byte fields are value/255 in double rounded to float on
// the way in; on the way out a component times the field's maximum is
// truncated, clamped, and NaN stores 0.

#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/classes/image_pixels.h"

// Pixel access works on the bytes of level 0 through one write handle, write_lock, which lock()
// fills and unlock() releases. Both accessors test that pointer, then the coordinates, then the
// format, and only after that form an address. The vector forms just convert their coordinates and
// forward. The blends, masked blits, fill and get_used_rect in this program run through these
// calls, so the tests are repeated for each pixel they visit.
void Image::lock() {
	// Empty data leaves write_lock as it was; fill tests the pointer after calling lock() for this
	// reason.
	ERR_FAIL_COND(data.size() == 0);
	write_lock = data.write();
}

// Locks are not counted: one call ends the lock however many lock() calls preceded it.
void Image::unlock() {
	write_lock.release();
}

Color Image::get_pixelv(const Point2 &p_src) const {
	return get_pixel(int(p_src.x), int(p_src.y));
}

void Image::set_pixelv(const Point2 &p_dst, const Color &p_color) {
	set_pixel(int(p_dst.x), int(p_dst.y), p_color);
}

// Byte 128 gives about 0.50196, rounded slightly up as a float, so image_to_field truncates it
// back to 128 and not 127.
static float _b(uint8_t p_v) {
	return image_from_field(p_v, 255.0);
}

// A failed test returns a default Color, which a caller cannot tell from a pixel of that colour.
Color Image::get_pixel(int p_x, int p_y) const {
	uint8_t *ptr = write_lock.ptr();
	// Checked always: scripts pass any coordinates and may not have locked.
	ERR_FAIL_COND_V_MSG(!ptr, Color(), "Image must be locked with 'lock()' before using get_pixel().");
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());
	if (!_can_modify(format)) {
		ERR_FAIL_V(Color());
	}
	// Rows are tightly packed from the top: in a 10 pixel wide RGB8 image, pixel (3, 2) starts at
	// byte (2 * 10 + 3) * 3 = 69.
	const uint8_t *p = ptr + (int64_t(p_y) * width + p_x) * get_format_pixel_size(format);

	switch (format) {
		case FORMAT_L8:
			return Color(_b(p[0]), _b(p[0]), _b(p[0]), 1);
		case FORMAT_LA8:
			return Color(_b(p[0]), _b(p[0]), _b(p[0]), _b(p[1]));
		case FORMAT_R8:
			return Color(_b(p[0]), 0, 0, 1);
		case FORMAT_RG8:
			return Color(_b(p[0]), _b(p[1]), 0, 1);
		case FORMAT_RGB8:
			return Color(_b(p[0]), _b(p[1]), _b(p[2]), 1);
		case FORMAT_RGBA8:
			return Color(_b(p[0]), _b(p[1]), _b(p[2]), _b(p[3]));
		case FORMAT_RGBA4444: {
			const uint16_t u = image_read_u16(p);
			// Red sits in the top four bits: 0xF80F reads as red 1, green 8/15, blue 0, alpha 1.
			return Color(image_from_field(u >> 12, 15), image_from_field((u >> 8) & 15, 15), image_from_field((u >> 4) & 15, 15), image_from_field(u & 15, 15));
		}
		case FORMAT_RGBA5551: {
			const uint16_t u = image_read_u16(p);
			return Color(image_from_field(u >> 11, 31), image_from_field((u >> 6) & 31, 31), image_from_field((u >> 1) & 31, 31), float(u & 1));
		}
		case FORMAT_RF:
			return Color(image_read_float(p), 0, 0, 1);
		case FORMAT_RGF:
			return Color(image_read_float(p), image_read_float(p + 4), 0, 1);
		case FORMAT_RGBF:
			return Color(image_read_float(p), image_read_float(p + 4), image_read_float(p + 8), 1);
		case FORMAT_RGBAF:
			return Color(image_read_float(p), image_read_float(p + 4), image_read_float(p + 8), image_read_float(p + 12));
		case FORMAT_RH:
			return Color(image_half_to_float(image_read_u16(p)), 0, 0, 1);
		case FORMAT_RGH:
			return Color(image_half_to_float(image_read_u16(p)), image_half_to_float(image_read_u16(p + 2)), 0, 1);
		case FORMAT_RGBH:
			return Color(image_half_to_float(image_read_u16(p)), image_half_to_float(image_read_u16(p + 2)), image_half_to_float(image_read_u16(p + 4)), 1);
		case FORMAT_RGBAH:
			return Color(image_half_to_float(image_read_u16(p)), image_half_to_float(image_read_u16(p + 2)), image_half_to_float(image_read_u16(p + 4)), image_half_to_float(image_read_u16(p + 6)));
		case FORMAT_RGBE9995:
			return image_rgbe_to_color(image_read_u32(p));
		default:
			ERR_FAIL_V(Color());
	}
}

// On a failed test nothing is written. Channels the format lacks are dropped, and get_pixel later
// fills them with 0, or 1 for alpha.
void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	uint8_t *ptr = write_lock.ptr();
	ERR_FAIL_COND_MSG(!ptr, "Image must be locked with 'lock()' before using set_pixel().");
	ERR_FAIL_INDEX(p_x, width);
	ERR_FAIL_INDEX(p_y, height);
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	uint8_t *p = ptr + (int64_t(p_y) * width + p_x) * get_format_pixel_size(format);
	const Color &c = p_color;

	switch (format) {
		case FORMAT_L8:
			// Truncation, not rounding: a grey of 0.5 gives 127.5 and stores 127.
			p[0] = uint8_t(image_to_field(c.get_v(), 255));
			break;
		case FORMAT_LA8:
			p[0] = uint8_t(image_to_field(c.get_v(), 255));
			p[1] = uint8_t(image_to_field(c.a, 255));
			break;
		case FORMAT_R8:
			p[0] = uint8_t(image_to_field(c.r, 255));
			break;
		case FORMAT_RG8:
			p[0] = uint8_t(image_to_field(c.r, 255));
			p[1] = uint8_t(image_to_field(c.g, 255));
			break;
		case FORMAT_RGB8:
			p[0] = uint8_t(image_to_field(c.r, 255));
			p[1] = uint8_t(image_to_field(c.g, 255));
			p[2] = uint8_t(image_to_field(c.b, 255));
			break;
		case FORMAT_RGBA8:
			p[0] = uint8_t(image_to_field(c.r, 255));
			p[1] = uint8_t(image_to_field(c.g, 255));
			p[2] = uint8_t(image_to_field(c.b, 255));
			p[3] = uint8_t(image_to_field(c.a, 255));
			break;
		case FORMAT_RGBA4444:
			image_write_u16(p, uint16_t(image_to_field(c.r, 15) << 12 | image_to_field(c.g, 15) << 8 | image_to_field(c.b, 15) << 4 | image_to_field(c.a, 15)));
			break;
		case FORMAT_RGBA5551:
			// Alpha has one bit and the comparison is strict, so exactly 0.5, like NaN, stores 0.
			image_write_u16(p, uint16_t(image_to_field(c.r, 31) << 11 | image_to_field(c.g, 31) << 6 | image_to_field(c.b, 31) << 1 | (c.a > 0.5f ? 1 : 0)));
			break;
		// Float cases run from the last channel to the first: each format enters at its own last
		// channel and falls through to red, so no byte past its pixel is touched. The half cases
		// below do the same.
		case FORMAT_RGBAF:
			image_write_float(p + 12, c.a);
			[[fallthrough]];
		case FORMAT_RGBF:
			image_write_float(p + 8, c.b);
			[[fallthrough]];
		case FORMAT_RGF:
			image_write_float(p + 4, c.g);
			[[fallthrough]];
		case FORMAT_RF:
			image_write_float(p, c.r);
			break;
		case FORMAT_RGBAH:
			// Half channels of 65536 or more become infinity.
			image_write_u16(p + 6, image_float_to_half(c.a));
			[[fallthrough]];
		case FORMAT_RGBH:
			image_write_u16(p + 4, image_float_to_half(c.b));
			[[fallthrough]];
		case FORMAT_RGH:
			image_write_u16(p + 2, image_float_to_half(c.g));
			[[fallthrough]];
		case FORMAT_RH:
			image_write_u16(p, image_float_to_half(c.r));
			break;
		case FORMAT_RGBE9995:
			// The largest channel sets the exponent shared by all three: (1, 0.5, 0) stores 256,
			// 128 and 0 with exponent 16, a step of 1/256.
			image_write_u32(p, image_color_to_rgbe(c));
			break;
		default:
			ERR_FAIL();
	}
}
