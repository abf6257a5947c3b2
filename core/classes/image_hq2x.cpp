// Image doubling with the hq2x magnification filter, on RGBA8 words (red in
// bits 0-7 ... alpha in 24-31). Two pixels are "different" when their YUV
// keys (luma weight 0.299 on bits 16-23, as the filter was first written for
// BGRA words) or their alphas are far apart. The pattern of neighbours that
// differ from the centre picks, through the filter's case table, how each
// output quarter is blended from the centre and its neighbours.

#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/templates/vector.h"

#include <climits>

static int _round_away(float v) {
	return v > 0 ? int(double(v) + 0.5) : int(double(v) - 0.5);
}

static uint32_t _key(uint32_t w) {
	const uint32_t c16 = (w >> 16) & 0xFF, c8 = (w >> 8) & 0xFF, c0 = w & 0xFF;
	const int y = _round_away(float(0.299 * c16 + 0.587 * c8 + 0.114 * c0));
	const int u = _round_away(float(-0.169 * c16 - 0.331 * c8 + 0.5 * c0));
	const int v = _round_away(float(0.5 * c16 - 0.419 * c8 - 0.081 * c0));
	return (w & 0xFF000000u) + (uint32_t(y) << 16) + (uint32_t(u + 128) << 8) + uint32_t(v + 128);
}

static uint32_t _absdiff(uint32_t a, uint32_t b) {
	return a > b ? a - b : b - a;
}

static bool _different(uint32_t a, uint32_t b) {
	if (a == b) {
		return false;
	}
	const uint32_t ka = _key(a), kb = _key(b);
	return _absdiff(ka & 0x00FF0000, kb & 0x00FF0000) > 0x00300000 ||
			_absdiff(ka & 0x0000FF00, kb & 0x0000FF00) > 0x00000700 ||
			_absdiff(ka & 0x000000FF, kb & 0x000000FF) > 0x00000006 ||
			_absdiff(ka & 0xFF000000, kb & 0xFF000000) > 0x50000000;
}

// The weights of one blend: centre, diagonal, left and up neighbour of the
// top-left quarter (see below); they sum to 4, 8 or 16.
struct Hq2xBlend {
	uint8_t centre, diagonal, left, up;
};

// (weighted sum of the words) / (sum of the weights), per 8-bit channel,
// truncating.
static uint32_t _mix(const Hq2xBlend &p_blend, uint32_t p_centre, uint32_t p_diagonal, uint32_t p_left, uint32_t p_up) {
	const uint32_t total = p_blend.centre + p_blend.diagonal + p_blend.left + p_blend.up;
	uint32_t out = 0;
	for (int s = 0; s < 32; s += 8) {
		const uint32_t v = ((p_centre >> s) & 0xFF) * p_blend.centre + ((p_diagonal >> s) & 0xFF) * p_blend.diagonal +
				((p_left >> s) & 0xFF) * p_blend.left + ((p_up >> s) & 0xFF) * p_blend.up;
		out |= (v / total) << s;
	}
	return out;
}

// The filter's case table, seen from the top-left quarter of the output
// pixel. Its neighbours there are w1 (diagonal), w2 (up) and w4 (left); the
// table is the same for every quarter turned to that place, so the other
// three quarters read it with the neighbourhood turned a quarter, a half
// and three quarters round. Some rows pick one of two blends by whether
// two neighbours are different: w4 and w2 (the quarter's own edges), w2
// and w6 (the next edges clockwise) or w8 and w4 (the previous ones).
enum Hq2xTest : uint8_t {
	HQ2X_NO_TEST,
	HQ2X_OWN_EDGES,
	HQ2X_NEXT_EDGES,
	HQ2X_PREVIOUS_EDGES,
};

struct Hq2xRule {
	Hq2xTest test;
	Hq2xBlend different; // the blend when the test's two are different, or always
	Hq2xBlend alike;
};

static const Hq2xBlend HQ2X_CENTRE = { 1, 0, 0, 0 };

static const Hq2xRule hq2x_rules[] = {
	{ HQ2X_NO_TEST, { 3, 1, 0, 0 }, {} }, // a
	{ HQ2X_NO_TEST, { 3, 0, 1, 0 }, {} }, // b
	{ HQ2X_NO_TEST, { 3, 0, 0, 1 }, {} }, // c
	{ HQ2X_NO_TEST, { 2, 0, 1, 1 }, {} }, // d
	{ HQ2X_NO_TEST, { 2, 1, 0, 1 }, {} }, // e
	{ HQ2X_NO_TEST, { 2, 1, 1, 0 }, {} }, // f
	{ HQ2X_NEXT_EDGES, { 3, 0, 1, 0 }, { 5, 0, 1, 2 } }, // g
	{ HQ2X_OWN_EDGES, HQ2X_CENTRE, { 14, 0, 1, 1 } }, // h
	{ HQ2X_OWN_EDGES, HQ2X_CENTRE, { 2, 0, 1, 1 } }, // i
	{ HQ2X_OWN_EDGES, HQ2X_CENTRE, { 2, 0, 3, 3 } }, // j
	{ HQ2X_OWN_EDGES, { 3, 1, 0, 0 }, { 2, 0, 1, 1 } }, // k
	{ HQ2X_OWN_EDGES, { 3, 1, 0, 0 }, { 6, 0, 1, 1 } }, // l
	{ HQ2X_OWN_EDGES, { 3, 1, 0, 0 }, { 2, 0, 3, 3 } }, // m
	{ HQ2X_PREVIOUS_EDGES, { 3, 0, 0, 1 }, { 5, 0, 2, 1 } }, // n
};

// The rule of the top-left quarter for each pattern of different
// neighbours: bit 0 w1, bit 1 w2, bit 2 w3, bit 3 w4, bit 4 w6, bit 5 w7,
// bit 6 w8, bit 7 w9.
static const char hq2x_table[] =
		"ddfbddfbeckiecmjddfgddfgeciiecai" // 0-31
		"ddfbddfbecmjeclhddfgddfgecliecah" // 32-63
		"ddfbddfbeniienliddfbddfbecliecli" // 64-95
		"ddfbddfbenaienahddfbddfgeclienah" // 96-127
		"ddfbddfbeckiecmjddfbddfbecliecli" // 128-159
		"ddfbddfbecmjeclhddfbddfbecljecah" // 160-191
		"ddfbddfbecliecljddfbddfbecliecai" // 192-223
		"ddfbddfbecliecahddfbddfbecaiecah"; // 224-255

static void _hq2x(const uint32_t *src, uint32_t *dst, int w, int h) {
	// The neighbours clockwise from the top-left (w1 w2 w3 w6 w9 w8 w7 w4),
	// as indices into the 3 x 3 block, and their pattern bits. A quarter
	// turn moves each two places round.
	static const int ring[8] = { 0, 1, 2, 5, 8, 7, 6, 3 };
	static const int ring_bit[8] = { 0, 1, 2, 4, 7, 6, 5, 3 };
	const int dw = w * 2;
	for (int y = 0; y < h; y++) {
		const int yu = y > 0 ? y - 1 : y;
		const int yd = y < h - 1 ? y + 1 : y;
		for (int x = 0; x < w; x++) {
			const int xl = x > 0 ? x - 1 : x;
			const int xr = x < w - 1 ? x + 1 : x;
			const uint32_t n[9] = {
				src[yu * w + xl], src[yu * w + x], src[yu * w + xr],
				src[y * w + xl], src[y * w + x], src[y * w + xr],
				src[yd * w + xl], src[yd * w + x], src[yd * w + xr]
			};
			const uint32_t c = n[4];
			bool diff[9];
			for (int k = 0; k < 9; k++) {
				diff[k] = k != 4 && _different(c, n[k]);
			}
			uint32_t *o = &dst[(int64_t(y) * 2) * dw + x * 2];
			// Top-left, top-right, bottom-right, bottom-left: a quarter
			// turn clockwise each.
			uint32_t *const quarter[4] = { &o[0], &o[1], &o[dw + 1], &o[dw] };
			for (int turn = 0; turn < 4; turn++) {
				int pattern = 0;
				for (int k = 0; k < 8; k++) {
					if (diff[ring[(k + 2 * turn) % 8]]) {
						pattern |= 1 << ring_bit[k];
					}
				}
				// The turned neighbourhood: w1, w2, w6, w8 and w4 of the top-left quarter.
				const uint32_t diagonal = n[ring[2 * turn]];
				const uint32_t up = n[ring[(1 + 2 * turn) % 8]];
				const uint32_t right = n[ring[(3 + 2 * turn) % 8]];
				const uint32_t down = n[ring[(5 + 2 * turn) % 8]];
				const uint32_t left = n[ring[(7 + 2 * turn) % 8]];
				const Hq2xRule &rule = hq2x_rules[hq2x_table[pattern] - 'a'];
				bool apart = true;
				switch (rule.test) {
					case HQ2X_OWN_EDGES:
						apart = _different(left, up);
						break;
					case HQ2X_NEXT_EDGES:
						apart = _different(up, right);
						break;
					case HQ2X_PREVIOUS_EDGES:
						apart = _different(down, left);
						break;
					case HQ2X_NO_TEST:
						break;
				}
				*quarter[turn] = _mix(apart ? rule.different : rule.alike, c, diagonal, left, up);
			}
		}
	}
}

void Image::expand_x2_hq2x() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	// The doubled image must stay within the limits and the byte count.
	ERR_FAIL_COND(width * 2 > MAX_WIDTH || height * 2 > MAX_HEIGHT);
	ERR_FAIL_COND(int64_t(width) * height * 16 > INT_MAX);

	if (mipmaps) {
		clear_mipmaps();
	}
	const Format current = format;
	if (current != FORMAT_RGBA8) {
		convert(FORMAT_RGBA8);
	}
	// An empty image goes on to the data check below, which reports it.
	if (format != FORMAT_RGBA8 && !empty()) {
		return;
	}
	// The result is four times the image: a block the allocator may refuse
	// (each array reports it); then the image stays as it was.
	PoolVector<uint8_t> dest;
	if (dest.resize(width * height * 16) != OK) {
		return;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dest.write();
		ERR_FAIL_COND(!r.ptr());
		// Words are little-endian RGBA; unaligned-safe copies in and out.
		Vector<uint32_t> src_words;
		Vector<uint32_t> dst_words;
		if (src_words.resize(width * height) != OK || dst_words.resize(width * height * 4) != OK) {
			return;
		}
		memcpy(src_words.ptrw(), r.ptr(), size_t(width) * height * 4);
		_hq2x(src_words.ptr(), dst_words.ptrw(), width, height);
		memcpy(w.ptr(), dst_words.ptr(), size_t(width) * height * 16);
	}
	width *= 2;
	height *= 2;
	data = dest;
	mipmaps = false;
	if (current != FORMAT_RGBA8) {
		convert(current);
	}
}
