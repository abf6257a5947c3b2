#ifndef QV_IMAGE_PIXELS_H
#define QV_IMAGE_PIXELS_H

// The number encodings of Image's pixels, shared by pixel access, mipmaps,
// scaling and the codecs: half floats (exact to float; back by truncation,
// with values below 2^-14 flushed to +0), the RGBE9995 shared-exponent word,
// and the clamped byte and packed-field stores of set_pixel. Everything is
// single or double precision exactly as written: the build has no fast-math
// and no contraction, so results match bit for bit on every machine.

#include "core/math/color.h"

#include <cmath>
#include <cstdint>
#include <cstring>

static inline float image_half_to_float(uint16_t p_h) {
	uint32_t sign = uint32_t(p_h >> 15) << 31;
	uint32_t exponent = (p_h >> 10) & 0x1F;
	uint32_t mantissa = p_h & 0x3FF;
	uint32_t bits;
	if (exponent == 0) {
		if (mantissa == 0) {
			bits = sign;
		} else {
			// A subnormal: normalise it (the result is a normal float).
			int e = 113;
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				e--;
			}
			mantissa &= 0x3FF;
			bits = sign | (uint32_t(e) << 23) | (mantissa << 13);
		}
	} else if (exponent == 31) {
		bits = sign | 0x7F800000 | (mantissa << 13);
	} else {
		bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

static inline uint16_t image_float_to_half(float p_f) {
	uint32_t bits;
	memcpy(&bits, &p_f, 4);
	const uint32_t sign = bits >> 31;
	const uint32_t e = (bits >> 23) & 0xFF;
	const uint32_t m = bits & 0x7FFFFF;
	if (e >= 143) {
		if (e == 255 && m != 0) {
			return uint16_t((sign << 15) | 0x7FFF);
		}
		return uint16_t((sign << 15) | 0x7C00);
	}
	if (e <= 112) {
		return 0;
	}
	return uint16_t((sign << 15) | ((e - 112) << 10) | (m >> 13));
}

static inline uint16_t image_read_u16(const uint8_t *p) {
	return uint16_t(p[0] | (p[1] << 8));
}

static inline void image_write_u16(uint8_t *p, uint16_t v) {
	p[0] = uint8_t(v);
	p[1] = uint8_t(v >> 8);
}

static inline uint32_t image_read_u32(const uint8_t *p) {
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

static inline void image_write_u32(uint8_t *p, uint32_t v) {
	p[0] = uint8_t(v);
	p[1] = uint8_t(v >> 8);
	p[2] = uint8_t(v >> 16);
	p[3] = uint8_t(v >> 24);
}

static inline float image_read_float(const uint8_t *p) {
	const uint32_t u = image_read_u32(p);
	float f;
	memcpy(&f, &u, 4);
	return f;
}

static inline void image_write_float(uint8_t *p, float f) {
	uint32_t u;
	memcpy(&u, &f, 4);
	image_write_u32(p, u);
}

// A component scaled to 0..p_max and truncated (NaN stores 0).
static inline uint32_t image_to_field(float p_c, double p_max) {
	const double x = double(p_c) * p_max;
	if (!(x > 0)) {
		return 0;
	}
	if (x > p_max) {
		return uint32_t(p_max);
	}
	return uint32_t(x);
}

static inline float image_from_field(uint32_t p_v, double p_max) {
	return float(double(p_v) / p_max);
}

static inline Color image_rgbe_to_color(uint32_t p_word) {
	const float e = float(std::pow(2.0, double(int(p_word >> 27) - 15 - 9)));
	return Color(float(p_word & 0x1FF) * e, float((p_word >> 9) & 0x1FF) * e, float((p_word >> 18) & 0x1FF) * e, 1.0f);
}

static inline uint32_t image_color_to_rgbe(const Color &p_color) {
	const float max_value = 65408.0f;
	auto clamp_channel = [&](float c) -> float {
		if (!(c > 0.0f)) {
			return 0.0f;
		}
		return c > max_value ? max_value : c;
	};
	const float r = clamp_channel(p_color.r);
	const float g = clamp_channel(p_color.g);
	const float b = clamp_channel(p_color.b);
	float cmax = r > g ? r : g;
	cmax = cmax > b ? cmax : b;
	const double lg = std::floor(double(logf(cmax)) / 0.6931471805599453);
	const int expp = int((lg > -16.0 ? lg : -16.0) + 1 + 15);
	const float smax = floorf(cmax / float(std::pow(2.0, double(expp - 15 - 9))) + 0.5f);
	const int exps = (smax >= 0 && smax < 512) ? expp : expp + 1;
	const float scale = float(std::pow(2.0, double(exps - 15 - 9)));
	const uint32_t sr = uint32_t(lroundf(floorf(r / scale + 0.5f)));
	const uint32_t sg = uint32_t(lroundf(floorf(g / scale + 0.5f)));
	const uint32_t sb = uint32_t(lroundf(floorf(b / scale + 0.5f)));
	return (sr & 0x1FF) | ((sg & 0x1FF) << 9) | ((sb & 0x1FF) << 18) | ((uint32_t(exps) & 0x1F) << 27);
}

#endif // QV_IMAGE_PIXELS_H
