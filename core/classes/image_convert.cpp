// Image format conversion. Among the six byte formats it works on bytes with
// one routine per (source, target) channel layout, chosen once: gray is
// copied into red, green and blue, luminance is the plain integer mean of the
// three, a missing alpha is 255. Every other pair goes through get_pixel and
// set_pixel. Only level 0 is converted; a chain is generated again after.

#include "core/classes/image.h"

#include "core/base/error_macros.h"

template <int read_bytes, bool read_alpha, int write_bytes, bool write_alpha, bool read_gray, bool write_gray>
static void _convert(int p_width, int p_height, const uint8_t *p_src, uint8_t *p_dst) {
	const int64_t count = int64_t(p_width) * p_height;
	for (int64_t i = 0; i < count; i++) {
		const uint8_t *rofs = &p_src[i * (read_bytes + (read_alpha ? 1 : 0))];
		uint8_t *wofs = &p_dst[i * (write_bytes + (write_alpha ? 1 : 0))];
		uint8_t rgba[4] = { 0, 0, 0, 255 };
		if (read_gray) {
			rgba[0] = rofs[0];
			rgba[1] = rofs[0];
			rgba[2] = rofs[0];
		} else {
			for (int j = 0; j < read_bytes; j++) {
				rgba[j] = rofs[j];
			}
		}
		if (read_alpha || write_alpha) {
			rgba[3] = read_alpha ? rofs[read_bytes] : 255;
		}
		if (write_gray) {
			wofs[0] = uint8_t((uint16_t(rgba[0]) + uint16_t(rgba[1]) + uint16_t(rgba[2])) / 3);
		} else {
			for (int j = 0; j < write_bytes; j++) {
				wofs[j] = rgba[j];
			}
		}
		if (write_alpha) {
			wofs[write_bytes] = rgba[3];
		}
	}
}

typedef void (*ConvertFunc)(int, int, const uint8_t *, uint8_t *);

// The channels a layout reads or writes apart from alpha, and the gray flag.
#define QV_CV(s, d) &_convert<s##_bytes, s##_alpha, d##_bytes, d##_alpha, s##_gray, d##_gray>
static constexpr int L_bytes = 1, LA_bytes = 1, R_bytes = 1, RG_bytes = 2, RGB_bytes = 3, RGBA_bytes = 3;
static constexpr bool L_alpha = false, LA_alpha = true, R_alpha = false, RG_alpha = false, RGB_alpha = false, RGBA_alpha = true;
static constexpr bool L_gray = true, LA_gray = true, R_gray = false, RG_gray = false, RGB_gray = false, RGBA_gray = false;

#define QV_CV_ROW(s) { QV_CV(s, L), QV_CV(s, LA), QV_CV(s, R), QV_CV(s, RG), QV_CV(s, RGB), QV_CV(s, RGBA) }
static const ConvertFunc convert_table[6][6] = {
	QV_CV_ROW(L),
	QV_CV_ROW(LA),
	QV_CV_ROW(R),
	QV_CV_ROW(RG),
	QV_CV_ROW(RGB),
	QV_CV_ROW(RGBA),
};

void Image::convert(Format p_new_format) {
	if (data.size() == 0) {
		return;
	}
	if (p_new_format == format) {
		return;
	}
	ERR_FAIL_COND(write_lock.ptr());
	// A negative target (scripts pass any int) is refused with the others:
	// it would index the conversion table before its first row.
	if (format > FORMAT_RGBE9995 || p_new_format > FORMAT_RGBE9995 || p_new_format < 0) {
		ERR_FAIL();
	}

	const bool gen_mipmaps = mipmaps;
	Ref<Image> working;
	working.instance();
	working->create(width, height, false, p_new_format);
	if (working->empty()) {
		return; // its block refused, and reported: the image stays as it was
	}

	if (format > FORMAT_RGBA8 || p_new_format > FORMAT_RGBA8) {
		lock();
		working->lock();
		for (int x = 0; x < width; x++) {
			for (int y = 0; y < height; y++) {
				working->set_pixel(x, y, get_pixel(x, y));
			}
		}
		unlock();
		working->unlock();
		if (gen_mipmaps) {
			working->generate_mipmaps();
		}
		_copy_internals(*working);
		return;
	}

	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = working->data.write();
		convert_table[format][p_new_format](width, height, r.ptr(), w.ptr());
	}
	_copy_internals(*working);
	if (gen_mipmaps) {
		generate_mipmaps();
	}
}
