// Image resizing: nearest, bilinear (8 fraction bits, integer for bytes),
// cubic convolution (a = -0.5, weights not renormalised), trilinear (two
// bilinear levels blended) and separable Lanczos-3. Each kernel is a template
// over the channel count and the component type (byte, half, float), so the
// inner loops carry no dispatch; half components are widened to float for
// arithmetic and truncated back.

#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/classes/image_pixels.h"
#include "core/base/memory.h"

#include <cmath>

// Component traits: read as float (bytes as their value), store from float.
template <class T>
struct ScaleComponent;

template <>
struct ScaleComponent<uint8_t> {
	static float to_float(uint8_t v) { return float(v); }
	static uint8_t from_rounded(double v) {
		// Half away from zero, clamped.
		const double r = v > 0 ? double(int64_t(v + 0.5)) : double(int64_t(v - 0.5));
		return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
	}
};

template <>
struct ScaleComponent<uint16_t> {
	static float to_float(uint16_t v) { return image_half_to_float(v); }
	static uint16_t from_rounded(double v) { return image_float_to_half(float(v)); }
};

template <>
struct ScaleComponent<float> {
	static float to_float(float v) { return v; }
	static float from_rounded(double v) { return float(v); }
};

template <int CC, class T>
static bool _scale_nearest(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const uint32_t src_yofs = uint32_t(uint64_t(i) * p_src_height / p_dst_height);
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const uint32_t src_xofs = uint32_t(uint64_t(j) * p_src_width / p_dst_width);
			const T *s = &src[(size_t(src_yofs) * p_src_width + src_xofs) * CC];
			T *d = &dst[(size_t(i) * p_dst_width + j) * CC];
			for (int l = 0; l < CC; l++) {
				d[l] = s[l];
			}
		}
	}
	return true;
}

// One axis of the bilinear fixed-point mapping: the two source indices and
// the weight of the second, in 256ths.
struct BilinearTap {
	uint32_t i0, i1, w;
};

static BilinearTap _bilinear_tap(uint32_t p_dst, uint32_t p_src_size, uint32_t p_dst_size) {
	const uint32_t f = uint32_t(((double)p_dst + 0.5) * p_src_size * 256.0 / p_dst_size);
	BilinearTap t;
	t.i0 = f < 128 ? 0 : (f - 128) >> 8;
	t.i1 = MIN((f + 128) >> 8, p_src_size - 1);
	t.w = (f + 128) & 0xFF;
	return t;
}

template <int CC, class T>
static bool _scale_bilinear(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	BilinearTap *xtaps = (BilinearTap *)Memory::alloc_static(sizeof(BilinearTap) * p_dst_width);
	ERR_FAIL_NULL_V(xtaps, false); // refused by the allocator: not written through
	for (uint32_t j = 0; j < p_dst_width; j++) {
		xtaps[j] = _bilinear_tap(j, p_src_width, p_dst_width);
	}
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const BilinearTap ty = _bilinear_tap(i, p_src_height, p_dst_height);
		const T *row0 = &src[size_t(ty.i0) * p_src_width * CC];
		const T *row1 = &src[size_t(ty.i1) * p_src_width * CC];
		T *d = &dst[size_t(i) * p_dst_width * CC];
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const BilinearTap &tx = xtaps[j];
			const T *p00 = &row0[tx.i0 * CC];
			const T *p10 = &row0[tx.i1 * CC];
			const T *p01 = &row1[tx.i0 * CC];
			const T *p11 = &row1[tx.i1 * CC];
			for (int l = 0; l < CC; l++) {
				if constexpr (std::is_same<T, uint8_t>::value) {
					// Wrapping unsigned arithmetic with logical shifts: exact.
					const uint32_t up = (uint32_t(p00[l]) << 8) + ((uint32_t(p10[l]) - uint32_t(p00[l])) * tx.w);
					const uint32_t down = (uint32_t(p01[l]) << 8) + ((uint32_t(p11[l]) - uint32_t(p01[l])) * tx.w);
					const int32_t diff = int32_t(down - up);
					const int32_t v = int32_t(up) + ((diff * int32_t(ty.w)) >> 8);
					d[l] = uint8_t(uint32_t(v) >> 8);
				} else {
					const float xofs_frac = float(tx.w) * 0.00390625f;
					const float yofs_frac = float(ty.w) * 0.00390625f;
					const float a00 = ScaleComponent<T>::to_float(p00[l]);
					const float a10 = ScaleComponent<T>::to_float(p10[l]);
					const float a01 = ScaleComponent<T>::to_float(p01[l]);
					const float a11 = ScaleComponent<T>::to_float(p11[l]);
					const float up = (a10 - a00) * xofs_frac + a00;
					const float down = (a11 - a01) * xofs_frac + a01;
					d[l] = ScaleComponent<T>::from_rounded((down - up) * yofs_frac + up);
				}
			}
			d += CC;
		}
	}
	Memory::free_static(xtaps);
	return true;
}

static double _bicubic_interp_kernel(double x) {
	x = std::abs(x);
	double bc = 0;
	if (x <= 1) {
		bc = (1.5 * x - 2.5) * x * x + 1;
	} else if (x < 2) {
		bc = ((-0.5 * x + 2.5) * x - 4) * x + 2;
	}
	return bc;
}

template <int CC, class T>
static bool _scale_cubic(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	const double xfac = double(p_src_width) / p_dst_width;
	const double yfac = double(p_src_height) / p_dst_height;
	const int64_t ymax = int64_t(p_src_height) - 1;
	const int64_t xmax = int64_t(p_src_width) - 1;
	for (uint32_t y = 0; y < p_dst_height; y++) {
		const double ys = y * yfac - 0.5;
		const int64_t iy = int64_t(ys);
		const double dy = ys - double(iy);
		for (uint32_t x = 0; x < p_dst_width; x++) {
			const double xs = x * xfac - 0.5;
			const int64_t ix = int64_t(xs);
			const double dx = xs - double(ix);
			double sum[CC] = {};
			for (int n = -1; n < 3; n++) {
				const double k1 = _bicubic_interp_kernel(dy - n);
				const int64_t sy = CLAMP(iy + n, int64_t(0), ymax);
				for (int m = -1; m < 3; m++) {
					const double w = _bicubic_interp_kernel(m - dx) * k1;
					const int64_t sx = CLAMP(ix + m, int64_t(0), xmax);
					const T *s = &src[(sy * p_src_width + sx) * CC];
					for (int l = 0; l < CC; l++) {
						sum[l] += double(ScaleComponent<T>::to_float(s[l])) * w;
					}
				}
			}
			T *d = &dst[(size_t(y) * p_dst_width + x) * CC];
			for (int l = 0; l < CC; l++) {
				d[l] = ScaleComponent<T>::from_rounded(double(float(sum[l])));
			}
		}
	}
	return true;
}

static float _lanczos(float p_x) {
	if (std::abs(p_x) >= 3.0f) {
		return 0.0f;
	}
	const double pi = 3.141592653589793;
	auto sinc = [&](float t) -> float {
		const double a = double(t) * pi;
		return a == 0.0 ? 1.0f : float(std::sin(a) / a);
	};
	return sinc(p_x) * sinc(p_x / 3.0f);
}

// One Lanczos axis: the stretch and half width for a source/destination size.
struct LanczosAxis {
	float factor, scale;
	int32_t half_width;
};

static LanczosAxis _lanczos_axis(uint32_t p_src, uint32_t p_dst) {
	LanczosAxis a;
	a.factor = float(p_src) / float(p_dst);
	a.scale = a.factor > 1.0f ? a.factor : 1.0f;
	a.half_width = a.factor > 1.0f ? int32_t(3.0f * a.factor) : 3;
	return a;
}

template <int CC, class T>
static bool _scale_lanczos(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	float *buffer = (float *)Memory::alloc_static(sizeof(float) * size_t(p_src_height) * p_dst_width * CC);
	ERR_FAIL_NULL_V(buffer, false); // refused by the allocator: not written through

	{ // horizontal
		const LanczosAxis ax = _lanczos_axis(p_src_width, p_dst_width);
		float *kernel = (float *)Memory::alloc_static(sizeof(float) * 2 * ax.half_width);
		if (!kernel) {
			// Refused by the allocator: not written through, and the buffer goes.
			Memory::free_static(buffer);
			ERR_FAIL_NULL_V(kernel, false);
		}
		for (uint32_t i = 0; i < p_dst_width; i++) {
			const float center = (float(i) + 0.5f) * ax.factor;
			const int32_t c = int32_t(center);
			const int32_t start = MAX(c - ax.half_width + 1, 0);
			const int32_t end = MIN(c + ax.half_width, int32_t(p_src_width) - 1);
			for (int32_t t = start; t <= end; t++) {
				kernel[t - start] = _lanczos((float(t) + 0.5f - center) / ax.scale);
			}
			for (uint32_t r = 0; r < p_src_height; r++) {
				float sum[CC] = {};
				float wsum = 0.0f;
				const T *row = &src[size_t(r) * p_src_width * CC];
				for (int32_t t = start; t <= end; t++) {
					const float w = kernel[t - start];
					for (int l = 0; l < CC; l++) {
						sum[l] += ScaleComponent<T>::to_float(row[t * CC + l]) * w;
					}
					wsum += w;
				}
				float *b = &buffer[(size_t(r) * p_dst_width + i) * CC];
				for (int l = 0; l < CC; l++) {
					b[l] = sum[l] / wsum;
				}
			}
		}
		Memory::free_static(kernel);
	}

	{ // vertical
		const LanczosAxis ay = _lanczos_axis(p_src_height, p_dst_height);
		float *kernel = (float *)Memory::alloc_static(sizeof(float) * 2 * ay.half_width);
		if (!kernel) {
			// Refused by the allocator: not written through, and the buffer goes.
			Memory::free_static(buffer);
			ERR_FAIL_NULL_V(kernel, false);
		}
		for (uint32_t j = 0; j < p_dst_height; j++) {
			const float center = (float(j) + 0.5f) * ay.factor;
			const int32_t c = int32_t(center);
			const int32_t start = MAX(c - ay.half_width + 1, 0);
			const int32_t end = MIN(c + ay.half_width, int32_t(p_src_height) - 1);
			for (int32_t t = start; t <= end; t++) {
				kernel[t - start] = _lanczos((float(t) + 0.5f - center) / ay.scale);
			}
			for (uint32_t i = 0; i < p_dst_width; i++) {
				float sum[CC] = {};
				float wsum = 0.0f;
				for (int32_t t = start; t <= end; t++) {
					const float w = kernel[t - start];
					const float *b = &buffer[(size_t(t) * p_dst_width + i) * CC];
					for (int l = 0; l < CC; l++) {
						sum[l] += b[l] * w;
					}
					wsum += w;
				}
				T *d = &dst[(size_t(j) * p_dst_width + i) * CC];
				for (int l = 0; l < CC; l++) {
					d[l] = ScaleComponent<T>::from_rounded(double(sum[l] / wsum));
				}
			}
		}
		Memory::free_static(kernel);
	}
	Memory::free_static(buffer);
	return true;
}

// False when a work buffer was refused: the destination is then incomplete.
typedef bool (*ScaleFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t);

#define QV_SCALE_ROW(k, T) { &k<1, T>, &k<2, T>, &k<3, T>, &k<4, T> }
#define QV_SCALE_KERNEL(k) { QV_SCALE_ROW(k, uint8_t), QV_SCALE_ROW(k, uint16_t), QV_SCALE_ROW(k, float) }

// [filter][component class][channels - 1]; trilinear runs the bilinear row.
static const ScaleFunc scale_table[5][3][4] = {
	QV_SCALE_KERNEL(_scale_nearest),
	QV_SCALE_KERNEL(_scale_bilinear),
	QV_SCALE_KERNEL(_scale_cubic),
	QV_SCALE_KERNEL(_scale_bilinear),
	QV_SCALE_KERNEL(_scale_lanczos),
};

// A format's component class (0 byte, 1 half, 2 float) and channel count;
// false for the formats no kernel reads.
static bool _scale_class(Image::Format p_format, int &r_class, int &r_channels) {
	static const int8_t classes[Image::FORMAT_RGBE9995 + 1][2] = {
		{ 0, 1 }, { 0, 2 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, // byte formats
		{ -1, 0 }, { -1, 0 }, // RGBA4444, RGBA5551
		{ 2, 1 }, { 2, 2 }, { 2, 3 }, { 2, 4 }, // float
		{ 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, // half
		{ -1, 0 }, // RGBE9995
	};
	if (p_format < 0 || p_format > Image::FORMAT_RGBE9995 || classes[p_format][0] < 0) {
		return false;
	}
	r_class = classes[p_format][0];
	r_channels = classes[p_format][1];
	return true;
}

bool Image::_resize_from(const uint8_t *p_src, uint8_t *p_dst, int p_src_width, int p_src_height, int p_dst_width, int p_dst_height, Interpolation p_interpolation) {
	int cls = 0;
	int channels = 0;
	if (p_interpolation < 0 || p_interpolation > INTERPOLATE_LANCZOS || !_scale_class(format, cls, channels)) {
		return true; // no kernel reads the format: the new pixels stay zero
	}
	return scale_table[p_interpolation][cls][channels - 1](p_src, p_dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
}

// Blends level m1 (in p_a) into level m2 (in p_b) by the weight of m1.
static void _blend_levels(Image::Format p_format, const uint8_t *p_a, uint8_t *p_b, int64_t p_bytes, float p_weight) {
	uint32_t alpha = uint32_t(uint16_t(p_weight * 256.0f));
	alpha = MIN(alpha, 256u);
	int cls = 0;
	int channels = 0;
	if (!_scale_class(p_format, cls, channels)) {
		return;
	}
	if (cls == 0) {
		for (int64_t i = 0; i < p_bytes; i++) {
			p_b[i] = uint8_t((p_a[i] * alpha + p_b[i] * (256 - alpha)) >> 8);
		}
	} else if (cls == 2) {
		float *b = (float *)p_b;
		const float *a = (const float *)p_a;
		for (int64_t i = 0; i < p_bytes / 4; i++) {
			b[i] = a[i] * float(alpha) / 256.0f + b[i] * float(256 - alpha) / 256.0f;
		}
	} else {
		uint16_t *b = (uint16_t *)p_b;
		const uint16_t *a = (const uint16_t *)p_a;
		for (int64_t i = 0; i < p_bytes / 2; i++) {
			b[i] = image_float_to_half(image_half_to_float(a[i]) * float(alpha) / 256.0f + image_half_to_float(b[i]) * float(256 - alpha) / 256.0f);
		}
	}
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	ERR_FAIL_COND(data.size() == 0);
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);

	if (p_width == width && p_height == height) {
		return;
	}
	// An unknown kernel would leave the new pixels black.
	ERR_FAIL_INDEX((int)p_interpolation, INTERPOLATE_LANCZOS + 1);

	const Image *source = this;
	Ref<Image> chained;
	if (p_interpolation == INTERPOLATE_TRILINEAR && !mipmaps) {
		// Two levels to blend need a chain; build one on a private copy.
		chained = duplicate();
		chained->generate_mipmaps();
		source = chained.ptr();
	}

	int mip1 = 0;
	int mip2 = 0;
	float mip1_weight = 0;
	if (p_interpolation == INTERPOLATE_TRILINEAR) {
		const float avg_scale = (float(p_width) / float(width) + float(p_height) / float(height)) * 0.5f;
		if (avg_scale < 1.0f) {
			const float level = logf(1.0f / avg_scale) / 0.6931472f;
			const int count = source->get_mipmap_count();
			mip1 = CLAMP(int(floorf(level)), 0, count);
			mip2 = CLAMP(int(ceilf(level)), 0, count);
			mip1_weight = 1.0f - (level - float(mip1));
		}
	}

	const bool had_mipmaps = mipmaps;
	Ref<Image> dst;
	dst.instance();
	dst->create(p_width, p_height, false, format);
	// As for a crop: a size whose bytes pass the 32-bit count leaves the new
	// image empty, and resampling into it would write through null.
	ERR_FAIL_COND(dst->empty());
	{
		PoolVector<uint8_t>::Read r = source->data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		int ofs, size, w1, h1;
		source->get_mipmap_offset_size_and_dimensions(mip1, ofs, size, w1, h1);
		// A kernel whose work buffer was refused (reported) filled nothing:
		// the image keeps its pixels rather than take the blank ones.
		if (!_resize_from(r.ptr() + ofs, w.ptr(), w1, h1, p_width, p_height, p_interpolation)) {
			return;
		}
		if (mip2 != mip1) {
			Ref<Image> dst2;
			dst2.instance();
			dst2->create(p_width, p_height, false, format);
			// Refused (reported by create), the second level would be
			// resampled through null; the image stays as it was.
			ERR_FAIL_COND(dst2->empty());
			{
				PoolVector<uint8_t>::Write w2 = dst2->data.write();
				int ofs2, size2, w2w, h2h;
				source->get_mipmap_offset_size_and_dimensions(mip2, ofs2, size2, w2w, h2h);
				if (!_resize_from(r.ptr() + ofs2, w2.ptr(), w2w, h2h, p_width, p_height, p_interpolation)) {
					return;
				}
				_blend_levels(format, w.ptr(), w2.ptr(), dst2->data.size(), mip1_weight);
			}
			w.release();
			dst->_copy_internals(*dst2);
		}
	}
	if (had_mipmaps) {
		dst->generate_mipmaps();
	}
	_copy_internals(*dst);
}

void Image::resize_to_po2(bool p_square) {
	ERR_FAIL_COND(!_can_modify(format));
	int w = int(next_power_of_2(width));
	int h = int(next_power_of_2(height));
	if (p_square) {
		w = h = MAX(w, h);
	}
	if (w == width && h == height) {
		return;
	}
	resize(w, h);
}
