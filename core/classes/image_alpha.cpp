// Image alpha analysis and per-pixel transforms: alpha classification,
// premultiplication (a shift, not a division: 255 becomes 254), alpha-edge
// colour bleeding, sRGB decoding by table, RGBE to sRGB, and the normal-map
// conversions.

#include "core/classes/image.h"

#include "core/base/error_macros.h"

#include <cmath>
#include <cstring>

Image::AlphaMode Image::detect_alpha() const {
	const int len = data.size();
	if (len == 0) {
		return ALPHA_NONE;
	}
	if (format == FORMAT_LA8 || format == FORMAT_RGBA8) {
		const int ps = format == FORMAT_LA8 ? 2 : 4;
		PoolVector<uint8_t>::Read r = data.read();
		const uint8_t *a = r.ptr() + ps - 1;
		const int64_t count = int64_t(width) * height;
		bool bit = false;
		for (int64_t i = 0; i < count; i++) {
			const uint8_t v = a[i * ps];
			if (v > 1 && v < 254) {
				return ALPHA_BLEND;
			}
			if (v <= 1) {
				bit = true;
			}
		}
		return bit ? ALPHA_BIT : ALPHA_NONE;
	}
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5 || format == FORMAT_PVRTC2A || format == FORMAT_PVRTC4A) {
		return ALPHA_BLEND;
	}
	return ALPHA_NONE;
}

bool Image::is_invisible() const {
	if (format == FORMAT_L8 || format == FORMAT_RGB8 || format == FORMAT_RG8) {
		return false;
	}
	if (data.size() == 0) {
		return true;
	}
	if (format == FORMAT_LA8 || format == FORMAT_RGBA8) {
		const int ps = format == FORMAT_LA8 ? 2 : 4;
		PoolVector<uint8_t>::Read r = data.read();
		const int64_t count = int64_t(width) * height;
		for (int64_t i = 0; i < count; i++) {
			if (r[int(i * ps + ps - 1)] != 0) {
				return false;
			}
		}
		return true;
	}
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5 || format == FORMAT_PVRTC2A || format == FORMAT_PVRTC4A) {
		return false;
	}
	return true;
}

Image::DetectChannels Image::get_detected_channels() {
	ERR_FAIL_COND_V(data.size() == 0, DETECTED_RGBA);
	// Compressed pixels cannot be read: nothing is known of them.
	if (!_can_modify(format)) {
		return DETECTED_RGBA;
	}
	bool r = false, g = false, b = false, a = false, c = false;
	lock();
	for (int x = 0; x < width; x++) {
		for (int y = 0; y < height; y++) {
			const Color col = get_pixel(x, y);
			if (double(col.r) > 0.001) {
				r = true;
			}
			if (double(col.g) > 0.001) {
				g = true;
			}
			if (double(col.b) > 0.001) {
				b = true;
			}
			if (double(col.a) < 0.999) {
				a = true;
			}
			if (col.r != col.b || col.r != col.g || col.b != col.g) {
				c = true;
			}
		}
	}
	unlock();
	if (!c && !a) {
		return DETECTED_L;
	}
	if (!c && a) {
		return DETECTED_LA;
	}
	if (r && !g && !b && !a) {
		return DETECTED_R;
	}
	if (r && g && !b && !a) {
		return DETECTED_RG;
	}
	if (r && g && b && !a) {
		return DETECTED_RGB;
	}
	return DETECTED_RGBA;
}

void Image::premultiply_alpha() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	PoolVector<uint8_t>::Write w = write_lock.ptr() ? write_lock : data.write();
	uint8_t *p = w.ptr();
	const int64_t count = int64_t(width) * height;
	for (int64_t i = 0; i < count; i++) {
		uint8_t *px = &p[i * 4];
		for (int k = 0; k < 3; k++) {
			px[k] = uint8_t(uint16_t(px[k] * px[3]) >> 8);
		}
	}
}

void Image::fix_alpha_edges() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	// Reads come from a snapshot, so pixels changed in this pass never serve.
	// A locked image is written through its lock, from a copy of its bytes:
	// a fresh write would move the image to new bytes and leave the lock
	// pointing at the old ones, soon freed.
	PoolVector<uint8_t> snapshot = data;
	if (write_lock.ptr()) {
		snapshot = PoolVector<uint8_t>();
		// A copy the allocator refuses is not copied into (a crash).
		ERR_FAIL_COND(snapshot.resize(data.size()) != OK);
		memcpy(snapshot.write().ptr(), write_lock.ptr(), size_t(data.size()));
	}
	PoolVector<uint8_t>::Read r = snapshot.read();
	PoolVector<uint8_t>::Write w = write_lock.ptr() ? write_lock : data.write();
	const uint8_t *src = r.ptr();
	uint8_t *dst = w.ptr();
	const int alpha_threshold = 20;
	const int max_dist = 4;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const uint8_t *rptr = &src[(int64_t(y) * width + x) * 4];
			if (rptr[3] >= alpha_threshold) {
				continue;
			}
			int closest_dist = max_dist * max_dist * 2 + 1;
			const uint8_t *closest = nullptr;
			const int from_x = MAX(0, x - max_dist), to_x = MIN(width - 1, x + max_dist);
			const int from_y = MAX(0, y - max_dist), to_y = MIN(height - 1, y + max_dist);
			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					const int dist = (x - l) * (x - l) + (y - k) * (y - k);
					const uint8_t *rp2 = &src[(int64_t(k) * width + l) * 4];
					if (rp2[3] < alpha_threshold || dist >= closest_dist) {
						continue;
					}
					closest_dist = dist;
					closest = rp2;
				}
			}
			if (closest) {
				uint8_t *wptr = &dst[(int64_t(y) * width + x) * 4];
				wptr[0] = closest[0];
				wptr[1] = closest[1];
				wptr[2] = closest[2];
			}
		}
	}
}

// The sRGB decoding curve times 255, truncated; made once.
static const uint8_t *_srgb_table() {
	static uint8_t table[256];
	static bool made = false;
	if (!made) {
		for (int v = 0; v < 256; v++) {
			const double c = v / 255.0;
			const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
			table[v] = uint8_t(MIN(255.0, l * 255.0));
		}
		made = true;
	}
	return table;
}

void Image::srgb_to_linear() {
	if (data.size() == 0) {
		return;
	}
	ERR_FAIL_COND(format != FORMAT_RGB8 && format != FORMAT_RGBA8);
	const uint8_t *table = _srgb_table();
	PoolVector<uint8_t>::Write w = write_lock.ptr() ? write_lock : data.write();
	const int ps = format == FORMAT_RGBA8 ? 4 : 3;
	const int count = data.size() / ps;
	uint8_t *p = w.ptr();
	for (int i = 0; i < count; i++) {
		uint8_t *px = &p[i * ps];
		px[0] = table[px[0]];
		px[1] = table[px[1]];
		px[2] = table[px[2]];
	}
}

static float _linear_to_srgb(float c) {
	const float exponent = 1.0f / 2.4f;
	if (double(c) < 0.0031308) {
		return float(12.92 * double(c));
	}
	return float(1.055 * double(powf(c, exponent)) - 0.055);
}

Ref<Image> Image::rgbe_to_srgb() {
	if (data.size() == 0) {
		return Ref<Image>();
	}
	ERR_FAIL_COND_V(format != FORMAT_RGBE9995, Ref<Image>());
	Ref<Image> new_image;
	new_image.instance();
	new_image->create(width, height, false, FORMAT_RGB8);
	lock();
	new_image->lock();
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const Color c = get_pixel(x, y);
			new_image->set_pixel(x, y, Color(_linear_to_srgb(c.r), _linear_to_srgb(c.g), _linear_to_srgb(c.b), c.a));
		}
	}
	unlock();
	new_image->unlock();
	if (mipmaps) {
		new_image->generate_mipmaps();
	}
	return new_image;
}

void Image::normalmap_to_xy() {
	convert(FORMAT_RGBA8);
	if (format != FORMAT_RGBA8) {
		return;
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		const int count = data.size() / 4;
		for (int i = 0; i < count; i++) {
			uint8_t *px = &p[i * 4];
			const uint8_t r = px[0];
			const uint8_t g = px[1];
			px[0] = g;
			px[1] = g;
			px[2] = g;
			px[3] = r;
		}
	}
	convert(FORMAT_LA8);
}

void Image::bumpmap_to_normalmap(float bump_scale) {
	ERR_FAIL_COND(!_can_modify(format));
	convert(FORMAT_RF);
	if (format != FORMAT_RF && data.size() > 0) {
		return;
	}
	// The result replaces the data: under a lock (an RF image, which the
	// conversion leaves as it is) the lock would point into the dropped
	// array, and writes through it into freed memory.
	ERR_FAIL_COND(write_lock.ptr());
	PoolVector<uint8_t> result_image;
	// Sides of at most 16384 ask for 1 GiB at most; a refused block (the
	// array reports it) is not written through.
	if (result_image.resize(width * height * 4) != OK) {
		return;
	}
	{
		PoolVector<uint8_t>::Read rp = data.read();
		PoolVector<uint8_t>::Write wp = result_image.write();
		ERR_FAIL_COND(!rp.ptr());
		const float *read_ptr = (const float *)rp.ptr();
		uint8_t *write_ptr = wp.ptr();
		for (int ty = 0; ty < height; ty++) {
			const int py = (ty + 1) % height;
			for (int tx = 0; tx < width; tx++) {
				const int px = (tx + 1) % width;
				const float here = read_ptr[ty * width + tx];
				const float to_right = read_ptr[ty * width + px];
				const float to_next = read_ptr[py * width + tx];
				float n[3] = { -(to_right - here) * bump_scale, -(here - to_next) * bump_scale, 1.0f };
				const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
				for (int k = 0; k < 3; k++) {
					n[k] = len == 0.0f ? 0.0f : n[k] / len;
				}
				uint8_t *out = &write_ptr[(ty * width + tx) * 4];
				out[0] = uint8_t(127.5 + double(n[0]) * 127.5);
				out[1] = uint8_t(127.5 + double(n[1]) * 127.5);
				out[2] = uint8_t(127.5 + double(n[2]) * 127.5);
				out[3] = 255;
			}
		}
	}
	format = FORMAT_RGBA8;
	data = result_image;
	mipmaps = false;
}
