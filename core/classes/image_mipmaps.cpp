// Mipmap generation and halving: every level is the 2x2 average of the level
// above it, one template instance per component type and channel count, so
// the inner loop has no per-pixel dispatch; 8-bit averages stay integer.

#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/classes/image_pixels.h"

void Image::average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d) {
	p_out = uint8_t((uint32_t(p_a) + p_b + p_c + p_d + 2) >> 2);
}

void Image::average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d) {
	p_out = (((p_a + p_b) + p_c) + p_d) * 0.25f;
}

void Image::average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d) {
	p_out = image_float_to_half((((image_half_to_float(p_a) + image_half_to_float(p_b)) + image_half_to_float(p_c)) + image_half_to_float(p_d)) * 0.25f);
}

void Image::average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d) {
	const Color a = image_rgbe_to_color(p_a);
	const Color b = image_rgbe_to_color(p_b);
	const Color c = image_rgbe_to_color(p_c);
	const Color d = image_rgbe_to_color(p_d);
	Color avg;
	average_4_float(avg.r, a.r, b.r, c.r, d.r);
	average_4_float(avg.g, a.g, b.g, c.g, d.g);
	average_4_float(avg.b, a.b, b.b, c.b, d.b);
	p_out = image_color_to_rgbe(avg);
}

void Image::renormalize_uint8(uint8_t *p_rgb) {
	float v[3];
	for (int i = 0; i < 3; i++) {
		v[i] = float(double(p_rgb[i]) / 255.0) * 2.0f - 1.0f;
	}
	const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	for (int i = 0; i < 3; i++) {
		const float n = len == 0.0f ? 0.0f : v[i] / len;
		const float x = (n + 1.0f) * 0.5f * 255.0f;
		p_rgb[i] = uint8_t(x < 0.0f ? 0 : (x > 255.0f ? 255 : int(x)));
	}
}

static void _normalize3(float *v) {
	const float sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
	if (sq == 0.0f) {
		v[0] = v[1] = v[2] = 0.0f;
		return;
	}
	const float len = std::sqrt(sq);
	v[0] /= len;
	v[1] /= len;
	v[2] /= len;
}

void Image::renormalize_float(float *p_rgb) {
	_normalize3(p_rgb);
}

void Image::renormalize_half(uint16_t *p_rgb) {
	float v[3] = { image_half_to_float(p_rgb[0]), image_half_to_float(p_rgb[1]), image_half_to_float(p_rgb[2]) };
	_normalize3(v);
	for (int i = 0; i < 3; i++) {
		p_rgb[i] = image_float_to_half(v[i]);
	}
}

void Image::renormalize_rgbe9995(uint32_t *p_rgb) {
	// Shared-exponent data holds colours, never normals.
}

// One level's 2x2 reduction; a side of 1 repeats its samples.
template <class Component, int CC, bool renormalize,
		void (*average_func)(Component &, const Component &, const Component &, const Component &, const Component &),
		void (*renormalize_func)(Component *)>
static void _generate_po2_mipmap(const Component *p_src, Component *p_dst, uint32_t p_width, uint32_t p_height) {
	const uint32_t right_step = (p_width == 1) ? 0 : CC;
	const uint32_t down_step = (p_height == 1) ? 0 : (p_width * CC);
	const uint32_t dst_w = MAX(p_width >> 1, 1u);
	const uint32_t dst_h = MAX(p_height >> 1, 1u);

	for (uint32_t i = 0; i < dst_h; i++) {
		const Component *rup_ptr = &p_src[size_t(i) * 2 * down_step];
		const Component *rdown_ptr = rup_ptr + down_step;
		Component *dst_ptr = &p_dst[size_t(i) * dst_w * CC];
		uint32_t count = dst_w;
		while (count) {
			count--;
			for (int j = 0; j < CC; j++) {
				average_func(dst_ptr[j], rup_ptr[j], rup_ptr[j + right_step], rdown_ptr[j], rdown_ptr[j + right_step]);
			}
			if (renormalize) {
				renormalize_func(dst_ptr);
			}
			dst_ptr += CC;
			rup_ptr += right_step * 2;
			rdown_ptr += right_step * 2;
		}
	}
}

typedef void (*ReduceFunc)(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height);

template <class Component, int CC, bool renormalize,
		void (*average_func)(Component &, const Component &, const Component &, const Component &, const Component &),
		void (*renormalize_func)(Component *)>
static void _reduce(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	_generate_po2_mipmap<Component, CC, renormalize, average_func, renormalize_func>((const Component *)p_src, (Component *)p_dst, p_width, p_height);
}

#define QV_REDUCE_U8(cc, rn) &_reduce<uint8_t, cc, rn, Image::average_4_uint8, Image::renormalize_uint8>
#define QV_REDUCE_F(cc, rn) &_reduce<float, cc, rn, Image::average_4_float, Image::renormalize_float>
#define QV_REDUCE_H(cc, rn) &_reduce<uint16_t, cc, rn, Image::average_4_half, Image::renormalize_half>

// Per uncompressed format: the plain reduction and the renormalising one
// (the same where the format has no normals to keep); null where refused.
static const ReduceFunc reduce_table[Image::FORMAT_RGBE9995 + 1][2] = {
	{ QV_REDUCE_U8(1, false), QV_REDUCE_U8(1, false) }, // L8
	{ QV_REDUCE_U8(2, false), QV_REDUCE_U8(2, false) }, // LA8
	{ QV_REDUCE_U8(1, false), QV_REDUCE_U8(1, false) }, // R8
	{ QV_REDUCE_U8(2, false), QV_REDUCE_U8(2, false) }, // RG8
	{ QV_REDUCE_U8(3, false), QV_REDUCE_U8(3, true) }, // RGB8
	{ QV_REDUCE_U8(4, false), QV_REDUCE_U8(4, true) }, // RGBA8
	{ nullptr, nullptr }, // RGBA4444
	{ nullptr, nullptr }, // RGBA5551
	{ QV_REDUCE_F(1, false), QV_REDUCE_F(1, false) }, // RF
	{ QV_REDUCE_F(2, false), QV_REDUCE_F(2, false) }, // RGF
	{ QV_REDUCE_F(3, false), QV_REDUCE_F(3, true) }, // RGBF
	{ QV_REDUCE_F(4, false), QV_REDUCE_F(4, true) }, // RGBAF
	{ QV_REDUCE_H(1, false), QV_REDUCE_H(1, false) }, // RH
	{ QV_REDUCE_H(2, false), QV_REDUCE_H(2, false) }, // RGH
	{ QV_REDUCE_H(3, false), QV_REDUCE_H(3, true) }, // RGBH
	{ QV_REDUCE_H(4, false), QV_REDUCE_H(4, true) }, // RGBAH
	{ &_reduce<uint32_t, 1, false, Image::average_4_rgbe9995, Image::renormalize_rgbe9995>, &_reduce<uint32_t, 1, false, Image::average_4_rgbe9995, Image::renormalize_rgbe9995> }, // RGBE9995
};

Error Image::generate_mipmaps(bool p_renormalize) {
	ERR_FAIL_COND_V(!_can_modify(format), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551, ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(width == 0 || height == 0, ERR_UNCONFIGURED);

	int mmcount;
	const int size = _get_dst_image_size(width, height, format, mmcount);
	// A locked array refuses to grow, and an allocator may refuse it the
	// room (each reports it): no level is then written past the old end. An
	// array that already has the chain's size is not resized, as a locked
	// one refuses even that; its levels are written in place.
	if (data.size() != size) {
		const Error grown = data.resize(size);
		if (grown != OK) {
			return grown;
		}
	}

	// A format value below the first has levels of no bytes, already complete
	// (and no row in the table).
	if (size > 0) {
		PoolVector<uint8_t>::Write wp = write_lock.ptr() ? write_lock : data.write();
		const ReduceFunc reduce = reduce_table[format][p_renormalize ? 1 : 0];
		const int pixel_size = get_format_pixel_size(format);
		int prev_ofs = 0;
		int prev_w = width;
		int prev_h = height;
		for (int i = 1; i <= mmcount; i++) {
			const int ofs = prev_ofs + prev_w * prev_h * pixel_size;
			reduce(wp.ptr() + prev_ofs, wp.ptr() + ofs, prev_w, prev_h);
			prev_ofs = ofs;
			prev_w = MAX(1, prev_w >> 1);
			prev_h = MAX(1, prev_h >> 1);
		}
	}
	mipmaps = true;
	return OK;
}

void Image::shrink_x2() {
	ERR_FAIL_COND(data.size() == 0);
	ERR_FAIL_COND(write_lock.ptr());

	if (mipmaps) {
		// Drop level 0: level 1 becomes the base, its chain kept as it is.
		// Without a level 1 (a 1 x 1 image) the query reports, and nothing
		// is copied from before the data.
		const int ofs = get_mipmap_offset(1);
		if (ofs < 0) {
			return;
		}
		PoolVector<uint8_t> new_img;
		new_img.resize(data.size() - ofs);
		ERR_FAIL_COND(new_img.size() == 0);
		{
			PoolVector<uint8_t>::Write w = new_img.write();
			PoolVector<uint8_t>::Read r = data.read();
			memcpy(w.ptr(), &r[ofs], new_img.size());
		}
		width = MAX(width / 2, 1);
		height = MAX(height / 2, 1);
		data = new_img;
		return;
	}

	ERR_FAIL_COND(!_can_modify(format));
	const int ps = get_format_pixel_size(format);
	PoolVector<uint8_t> new_img;
	new_img.resize((width / 2) * (height / 2) * ps);
	ERR_FAIL_COND(new_img.size() == 0);
	{
		PoolVector<uint8_t>::Write w = new_img.write();
		PoolVector<uint8_t>::Read r = data.read();
		const ReduceFunc reduce = reduce_table[format][0];
		if (reduce) {
			reduce(r.ptr(), w.ptr(), width, height);
		} else {
			// 16-bit packed formats have no average: keep every other pixel.
			const int nw = width / 2;
			for (int y = 0; y < height / 2; y++) {
				for (int x = 0; x < nw; x++) {
					memcpy(&w[(y * nw + x) * ps], &r[((y * 2) * width + x * 2) * ps], ps);
				}
			}
		}
	}
	width /= 2;
	height /= 2;
	data = new_img;
}
