#include "modules/theora/yuv2rgb.h"

#include <cstddef>
#include <cstring>

namespace {

// floor(x + 0.5) in double, usable while the table is built at compile time.
constexpr int64_t yuv_round(double p_x) {
	const double f = p_x + 0.5;
	const int64_t i = (int64_t)f;
	return (f < (double)i) ? i - 1 : i;
}

struct YuvTable {
	uint32_t words[768] = {};

	constexpr YuvTable() {
		for (int c = 0; c < 256; c++) {
			// Luma: the same terms below black as above it, so dark codes
			// clamp towards black on every channel instead of reaching blue
			// alone. Codes above 239 equal 239.
			const int l = (c < 239 ? c : 239) - 16;
			const int64_t t = yuv_round(1.164 * l);
			const int64_t h = yuv_round(2.328 * l);
			words[c] = (uint32_t)((t + t * 2048 + (h + 1024) * 2097152) & 0xffffffff);
			const int d = c - 128;
			words[256 + c] = (uint32_t)((yuv_round(1.976 * d) + 512 - yuv_round(0.766 * d) * 2097152) & 0xffffffff);
			words[512 + c] = (uint32_t)(((yuv_round(1.596 * d) + 512) * 2048 - yuv_round(1.626 * d) * 2097152) & 0xffffffff);
		}
	}
};

constexpr YuvTable yuv_table_built;

// A channel field of the packed sum: its value plus 512 in ten bits. Bit 9
// clear means below 0, bits 9 and 8 set mean above 255.
inline uint32_t yuv_saturate_field(uint32_t p_field) {
	if (!(p_field & 0x200)) {
		return 0;
	}
	return (p_field & 0x100) ? 255 : (p_field & 0xff);
}

// The packed sum of one pixel as an RGBA word in memory order (little endian).
inline uint32_t yuv_pixel(uint32_t p_chroma, uint8_t p_y) {
	const uint32_t sum = yuv_table_built.words[p_y] + p_chroma;
	// In range, every field has bit 9 set and bit 8 clear: one test for all three.
	if (((sum ^ 0x80100200u) & 0xC0180300u) == 0) {
		return ((sum >> 11) & 0xff) | (((sum >> 22) & 0xff) << 8) | ((sum & 0xff) << 16) | 0xff000000u;
	}
	const uint32_t r = yuv_saturate_field((sum >> 11) & 0x3ff);
	const uint32_t g = yuv_saturate_field(sum >> 22);
	const uint32_t b = yuv_saturate_field(sum & 0x3ff);
	return r | (g << 8) | (b << 16) | 0xff000000u;
}

inline uint32_t yuv_chroma(uint8_t p_u, uint8_t p_v) {
	return yuv_table_built.words[256 + p_u] + yuv_table_built.words[512 + p_v];
}

inline void yuv_store(uint8_t *p_dst, int p_x, uint32_t p_word) {
	memcpy(p_dst + (ptrdiff_t)p_x * 4, &p_word, 4);
}

// One row whose chroma is at half width.
void yuv_row_half(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width) {
	int x = 0;
	for (; x + 1 < p_width; x += 2) {
		const uint32_t c = yuv_chroma(p_u[x >> 1], p_v[x >> 1]);
		yuv_store(p_dst, x, yuv_pixel(c, p_y[x]));
		yuv_store(p_dst, x + 1, yuv_pixel(c, p_y[x + 1]));
	}
	if (x < p_width) {
		yuv_store(p_dst, x, yuv_pixel(yuv_chroma(p_u[x >> 1], p_v[x >> 1]), p_y[x]));
	}
}

// Two rows sharing one half-width chroma row.
void yuv_row_pair(uint8_t *p_dst0, uint8_t *p_dst1, const uint8_t *p_y0, const uint8_t *p_y1, const uint8_t *p_u, const uint8_t *p_v, int p_width) {
	int x = 0;
	for (; x + 1 < p_width; x += 2) {
		const uint32_t c = yuv_chroma(p_u[x >> 1], p_v[x >> 1]);
		yuv_store(p_dst0, x, yuv_pixel(c, p_y0[x]));
		yuv_store(p_dst0, x + 1, yuv_pixel(c, p_y0[x + 1]));
		yuv_store(p_dst1, x, yuv_pixel(c, p_y1[x]));
		yuv_store(p_dst1, x + 1, yuv_pixel(c, p_y1[x + 1]));
	}
	if (x < p_width) {
		const uint32_t c = yuv_chroma(p_u[x >> 1], p_v[x >> 1]);
		yuv_store(p_dst0, x, yuv_pixel(c, p_y0[x]));
		yuv_store(p_dst1, x, yuv_pixel(c, p_y1[x]));
	}
}

} // namespace


void yuv420_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span) {
	int row = 0;
	for (; row + 1 < p_height; row += 2) {
		uint8_t *d0 = p_dst + (ptrdiff_t)row * p_dst_span;
		const uint8_t *y0 = p_y + (ptrdiff_t)row * p_y_span;
		const ptrdiff_t uv = (ptrdiff_t)(row >> 1) * p_uv_span;
		yuv_row_pair(d0, d0 + p_dst_span, y0, y0 + p_y_span, p_u + uv, p_v + uv, p_width);
	}
	if (row < p_height) {
		const ptrdiff_t uv = (ptrdiff_t)(row >> 1) * p_uv_span;
		yuv_row_half(p_dst + (ptrdiff_t)row * p_dst_span, p_y + (ptrdiff_t)row * p_y_span, p_u + uv, p_v + uv, p_width);
	}
}

void yuv422_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span) {
	for (int row = 0; row < p_height; row++) {
		const ptrdiff_t uv = (ptrdiff_t)row * p_uv_span;
		yuv_row_half(p_dst + (ptrdiff_t)row * p_dst_span, p_y + (ptrdiff_t)row * p_y_span, p_u + uv, p_v + uv, p_width);
	}
}

void yuv444_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span) {
	for (int row = 0; row < p_height; row++) {
		uint8_t *d = p_dst + (ptrdiff_t)row * p_dst_span;
		const uint8_t *y = p_y + (ptrdiff_t)row * p_y_span;
		const uint8_t *u = p_u + (ptrdiff_t)row * p_uv_span;
		const uint8_t *v = p_v + (ptrdiff_t)row * p_uv_span;
		int x = 0;
		for (; x + 1 < p_width; x += 2) {
			yuv_store(d, x, yuv_pixel(yuv_chroma(u[x], v[x]), y[x]));
			yuv_store(d, x + 1, yuv_pixel(yuv_chroma(u[x + 1], v[x + 1]), y[x + 1]));
		}
		if (x < p_width) {
			yuv_store(d, x, yuv_pixel(yuv_chroma(u[x], v[x]), y[x]));
		}
	}
}
