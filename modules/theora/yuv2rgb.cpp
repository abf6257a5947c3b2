#include "modules/theora/yuv2rgb.h"

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The packed sum of one pixel as an RGBA word in memory order (little
// endian). A channel field holds its value plus 512 in ten bits: bit 9
// clear means below 0 (its byte becomes 0), bits 9 and 8 both set mean
// above 255 (its byte becomes 255). Both fixes are masks, so no pixel takes
// a branch, and a field far below 0 (dark codes with low chroma) clamps as
// well as one just below.
inline uint32_t yuv_pixel(uint32_t p_chroma, uint8_t p_y) {
	uint32_t sum = yuv_table_built.words[p_y] + p_chroma;
	const uint32_t over = sum & (sum >> 1) & 0x40080100u;
	const uint32_t under = ~sum & 0x80100200u;
	sum |= over - (over >> 8);
	sum &= ~(under - (under >> 9));
	return ((sum >> 11) & 0xff) | (((sum >> 22) & 0xff) << 8) | ((sum & 0xff) << 16) | 0xff000000u;
}

inline uint32_t yuv_chroma(uint8_t p_u, uint8_t p_v) {
	return yuv_table_built.words[256 + p_u] + yuv_table_built.words[512 + p_v];
}

inline void yuv_store(uint8_t *p_dst, int p_x, uint32_t p_word) {
	memcpy(p_dst + (ptrdiff_t)p_x * 4, &p_word, 4);
}

#ifdef __SSE2__
// Sixteen pixels at a time, straight from the rule: every rounded product
// round(f * x) of the table equals (M * x + K) >> S over the whole range of
// x for the constants below (checked against the table for every code), so
// the terms come from one multiply-add each and the clamping from the
// saturating pack. Green stays in half units until the final halving.
struct YuvTerm {
	int16_t m, k;
	int s;
};
const YuvTerm YUV_TERM_LUMA = { 298, 126, 8 }; // 1.164, x = min(Y, 239) - 16
const YuvTerm YUV_TERM_LUMA_HALF = { 19071, 4061, 13 }; // 2.328
const YuvTerm YUV_TERM_RED = { 26149, 8209, 14 }; // 1.596, x = V - 128
const YuvTerm YUV_TERM_BLUE = { 4047, 1019, 11 }; // 1.976, x = U - 128
const YuvTerm YUV_TERM_GREEN_U = { 6275, 4056, 13 }; // 0.766
const YuvTerm YUV_TERM_GREEN_V = { 26641, 8167, 14 }; // 1.626

// (M * x + K) >> S on eight 16-bit lanes, through 32-bit products.
inline __m128i yuv_term(__m128i p_x, const YuvTerm &p_t) {
	const __m128i mk = _mm_set1_epi32((int32_t)(((uint32_t)(uint16_t)p_t.k << 16) | (uint16_t)p_t.m));
	const __m128i one = _mm_set1_epi16(1);
	const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p_x, one), mk), p_t.s);
	const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p_x, one), mk), p_t.s);
	return _mm_packs_epi32(lo, hi);
}

// Sixteen pixels of one row; p_red, p_blue and p_green hold the chroma
// terms already widened to one lane per pixel (green in half units).
inline void yuv_row16(uint8_t *p_dst, const uint8_t *p_y, const __m128i p_red[2], const __m128i p_blue[2], const __m128i p_green[2]) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i y = _mm_loadu_si128((const __m128i *)p_y);
	__m128i r[2], g[2], b[2];
	for (int h = 0; h < 2; h++) {
		__m128i l = h ? _mm_unpackhi_epi8(y, zero) : _mm_unpacklo_epi8(y, zero);
		l = _mm_sub_epi16(_mm_min_epi16(l, _mm_set1_epi16(239)), _mm_set1_epi16(16));
		const __m128i t = yuv_term(l, YUV_TERM_LUMA);
		r[h] = _mm_add_epi16(t, p_red[h]);
		b[h] = _mm_add_epi16(t, p_blue[h]);
		g[h] = _mm_srai_epi16(_mm_sub_epi16(yuv_term(l, YUV_TERM_LUMA_HALF), p_green[h]), 1);
	}
	const __m128i r8 = _mm_packus_epi16(r[0], r[1]);
	const __m128i g8 = _mm_packus_epi16(g[0], g[1]);
	const __m128i b8 = _mm_packus_epi16(b[0], b[1]);
	const __m128i a8 = _mm_set1_epi8((char)0xff);
	const __m128i rg_lo = _mm_unpacklo_epi8(r8, g8), rg_hi = _mm_unpackhi_epi8(r8, g8);
	const __m128i ba_lo = _mm_unpacklo_epi8(b8, a8), ba_hi = _mm_unpackhi_epi8(b8, a8);
	_mm_storeu_si128((__m128i *)p_dst, _mm_unpacklo_epi16(rg_lo, ba_lo));
	_mm_storeu_si128((__m128i *)(p_dst + 16), _mm_unpackhi_epi16(rg_lo, ba_lo));
	_mm_storeu_si128((__m128i *)(p_dst + 32), _mm_unpacklo_epi16(rg_hi, ba_hi));
	_mm_storeu_si128((__m128i *)(p_dst + 48), _mm_unpackhi_epi16(rg_hi, ba_hi));
}

// The chroma terms of eight chroma samples, each widened to the two pixels
// that use it.
inline void yuv_chroma8(const uint8_t *p_u, const uint8_t *p_v, __m128i r_red[2], __m128i r_blue[2], __m128i r_green[2]) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i bias = _mm_set1_epi16(128);
	const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)p_u), zero), bias);
	const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)p_v), zero), bias);
	const __m128i red = yuv_term(v, YUV_TERM_RED);
	const __m128i blue = yuv_term(u, YUV_TERM_BLUE);
	const __m128i green = _mm_add_epi16(yuv_term(u, YUV_TERM_GREEN_U), yuv_term(v, YUV_TERM_GREEN_V));
	r_red[0] = _mm_unpacklo_epi16(red, red);
	r_red[1] = _mm_unpackhi_epi16(red, red);
	r_blue[0] = _mm_unpacklo_epi16(blue, blue);
	r_blue[1] = _mm_unpackhi_epi16(blue, blue);
	r_green[0] = _mm_unpacklo_epi16(green, green);
	r_green[1] = _mm_unpackhi_epi16(green, green);
}
#endif

// One row whose chroma is at half width.
void yuv_row_half(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width) {
	int x = 0;
#ifdef __SSE2__
	for (; x + 16 <= p_width; x += 16) {
		__m128i red[2], blue[2], green[2];
		yuv_chroma8(p_u + (x >> 1), p_v + (x >> 1), red, blue, green);
		yuv_row16(p_dst + (ptrdiff_t)x * 4, p_y + x, red, blue, green);
	}
#endif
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
#ifdef __SSE2__
	for (; x + 16 <= p_width; x += 16) {
		__m128i red[2], blue[2], green[2];
		yuv_chroma8(p_u + (x >> 1), p_v + (x >> 1), red, blue, green);
		yuv_row16(p_dst0 + (ptrdiff_t)x * 4, p_y0 + x, red, blue, green);
		yuv_row16(p_dst1 + (ptrdiff_t)x * 4, p_y1 + x, red, blue, green);
	}
#endif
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
