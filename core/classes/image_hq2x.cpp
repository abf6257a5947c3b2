// Image doubling with the hq2x magnification filter, on RGBA8 words (red in
// bits 0-7 ... alpha in 24-31). Two pixels are "different" when their YUV
// keys (luma weight 0.299 on bits 16-23, as the filter was first written for
// BGRA words) or their alphas are far apart. Each output quarter is formed
// from the centre and the neighbours of its corner (the two edge neighbours
// and the diagonal one), with the filter's integer blends.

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

// (wa*a + wb*b + wc*c) / (wa+wb+wc), per 8-bit channel, truncating.
static uint32_t _mix(uint32_t a, int wa, uint32_t b, int wb, uint32_t c, int wc) {
	const int total = wa + wb + wc;
	uint32_t out = 0;
	for (int s = 0; s < 32; s += 8) {
		const uint32_t v = (((a >> s) & 0xFF) * wa + ((b >> s) & 0xFF) * wb + ((c >> s) & 0xFF) * wc) / total;
		out |= v << s;
	}
	return out;
}

// One output quarter: centre w5, edge neighbours e1/e2 and diagonal d.
static uint32_t _corner(uint32_t w5, uint32_t e1, uint32_t e2, uint32_t d, bool de1, bool de2, bool dd) {
	if (!de1 && !de2) {
		return dd ? _mix(w5, 3, d, 1, d, 0) : _mix(w5, 2, e1, 1, e2, 1);
	}
	if (de1 && de2) {
		if (_different(e1, e2)) {
			return dd ? w5 : _mix(w5, 3, d, 1, d, 0);
		}
		return dd ? _mix(w5, 14, e1, 1, e2, 1) : _mix(w5, 2, e1, 3, e2, 3);
	}
	const uint32_t same = de1 ? e2 : e1;
	const uint32_t other = de1 ? e1 : e2;
	if (dd) {
		return _different(same, other) ? _mix(w5, 3, same, 1, same, 0) : _mix(w5, 5, same, 2, other, 1);
	}
	return _mix(w5, 2, d, 1, same, 1);
}

static void _hq2x(const uint32_t *src, uint32_t *dst, int w, int h) {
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
			o[0] = _corner(c, n[1], n[3], n[0], diff[1], diff[3], diff[0]);
			o[1] = _corner(c, n[1], n[5], n[2], diff[1], diff[5], diff[2]);
			o[dw] = _corner(c, n[7], n[3], n[6], diff[7], diff[3], diff[6]);
			o[dw + 1] = _corner(c, n[7], n[5], n[8], diff[7], diff[5], diff[8]);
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
	PoolVector<uint8_t> dest;
	dest.resize(width * height * 16);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dest.write();
		ERR_FAIL_COND(!r.ptr());
		// Words are little-endian RGBA; unaligned-safe copies in and out.
		Vector<uint32_t> src_words;
		src_words.resize(width * height);
		memcpy(src_words.ptrw(), r.ptr(), size_t(width) * height * 4);
		Vector<uint32_t> dst_words;
		dst_words.resize(width * height * 4);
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
