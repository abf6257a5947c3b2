// Image rectangle operations (blits, blends, fill, cut-outs, crops) and the
// flips. All work on level 0. Blits copy raw pixel bytes; blends go through
// get_pixel/set_pixel with straight alpha. Float rectangles become integer
// ones by truncation toward zero, clamped first so no conversion overflows.

#include "core/classes/image.h"

#include "core/base/error_macros.h"

static int _trunc(float p_v) {
	if (!(p_v == p_v)) {
		return 0;
	}
	return int(CLAMP(p_v, -1073741824.0f, 1073741824.0f));
}

// The placement rule: where the source rectangle lands in a dw x dh image.
// False when the clipped source is empty, which ends the operation;
// otherwise r_src is the (clipped) source start and r_dst the written area,
// both of r_dst's size. A source that lands outside the image writes nothing
// (r_dst empty) but the operation still runs its locking.
static bool _place(int p_sw, int p_sh, const Rect2 &p_src_rect, const Point2 &p_dest, int p_dw, int p_dh, Point2i &r_src, Rect2i &r_dst) {
	const Rect2i src_rect(_trunc(p_src_rect.position.x), _trunc(p_src_rect.position.y), _trunc(p_src_rect.size.x), _trunc(p_src_rect.size.y));
	Rect2i clipped = Rect2i(0, 0, p_sw, p_sh).clip(src_rect);
	if (clipped.size.x <= 0 || clipped.size.y <= 0) {
		return false;
	}
	const Point2i origin(_trunc(p_dest.x - MIN(0.0f, p_src_rect.position.x)), _trunc(p_dest.y - MIN(0.0f, p_src_rect.position.y)));
	r_dst = Rect2i(0, 0, p_dw, p_dh).clip(Rect2i(origin, clipped.size));
	if (r_dst.size.x <= 0 || r_dst.size.y <= 0) {
		r_dst = Rect2i();
		r_src = Point2i();
		return true;
	}
	r_src = clipped.position + (r_dst.position - origin);
	return true;
}

void Image::blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	_blit_rect(p_src.ptr(), p_src_rect, p_dest);
}

void Image::_blit_rect(const Image *p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	QV_REPORTS_AS("blit_rect"); // blit_rect's work, which get_rect runs too
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));

	Point2i src;
	Rect2i dst;
	if (!_place(p_src->width, p_src->height, p_src_rect, p_dest, width, height, src, dst) || dst.size.x == 0) {
		return; // blit_rect locks nothing: an empty area ends it
	}
	// A locked image writes through its lock: its array is its own (copies of
	// it take fresh bytes), while a write() here could move it from under the lock.
	PoolVector<uint8_t>::Write wp = write_lock.ptr() ? write_lock : data.write();
	PoolVector<uint8_t>::Read rp = p_src->data.read();
	const uint8_t *src_data = p_src == this ? wp.ptr() : rp.ptr();
	const int ps = get_format_pixel_size(format);
	// Pixel by pixel, rows down and columns right: onto itself, a copy that
	// moves right reads what it just wrote, as one that moves down does.
	// Rows go whole wherever that order gives the same pixels: every copy
	// but one onto itself that moves right within a row.
	const bool pixel_order = p_src == this && dst.position.y == src.y && dst.position.x > src.x;
	for (int i = 0; i < dst.size.y; i++) {
		const uint8_t *s = &src_data[(int64_t(src.y + i) * p_src->width + src.x) * ps];
		uint8_t *d = &wp[(int64_t(dst.position.y + i) * width + dst.position.x) * ps];
		if (!pixel_order) {
			memmove(d, s, size_t(dst.size.x) * ps);
			continue;
		}
		for (int j = 0; j < dst.size.x; j++) {
			memmove(d + int64_t(j) * ps, s + int64_t(j) * ps, ps);
		}
	}
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND(p_src->width != p_mask->width);
	ERR_FAIL_COND(p_src->height != p_mask->height);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));

	Point2i src;
	Rect2i dst;
	if (!_place(p_src->width, p_src->height, p_src_rect, p_dest, width, height, src, dst)) {
		return;
	}
	Ref<Image> msk = p_mask;
	msk->lock();
	{
		PoolVector<uint8_t>::Write wp = write_lock.ptr() ? write_lock : data.write();
		PoolVector<uint8_t>::Read rp = p_src->data.read();
		const uint8_t *src_data = p_src.ptr() == this ? wp.ptr() : rp.ptr();
		const int ps = get_format_pixel_size(format);
		for (int i = 0; i < dst.size.y; i++) {
			for (int j = 0; j < dst.size.x; j++) {
				const int sx = src.x + j;
				const int sy = src.y + i;
				if (msk->get_pixel(sx, sy).a == 0.0f) {
					continue;
				}
				memmove(&wp[(int64_t(dst.position.y + i) * width + dst.position.x + j) * ps], &src_data[(int64_t(sy) * p_src->width + sx) * ps], ps);
			}
		}
	}
	msk->unlock();
}

static Color _blend(const Color &s, const Color &d) {
	Color r;
	r.a = (1.0f - s.a) * d.a + s.a;
	if (r.a == 0.0f) {
		return Color(0, 0, 0, 0);
	}
	r.r = ((d.r * d.a) * (1.0f - s.a) + s.r * s.a) / r.a;
	r.g = ((d.g * d.a) * (1.0f - s.a) + s.g * s.a) / r.a;
	r.b = ((d.b * d.a) * (1.0f - s.a) + s.b * s.a) / r.a;
	return r;
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	_blend_rect(p_src, Ref<Image>(), p_src_rect, p_dest);
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	_blend_rect(p_src, p_mask, p_src_rect, p_dest);
}

void Image::_blend_rect(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	// Both blends share the guards; the mask's apply when there is one.
	const bool masked = p_mask.is_valid();
	QV_REPORTS_FOR(masked ? "blend_rect_mask" : "blend_rect");
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	if (masked) {
		const int maskdsize = p_mask->data.size();
		ERR_FAIL_COND(maskdsize == 0);
		ERR_FAIL_COND(p_src->width != p_mask->width);
		ERR_FAIL_COND(p_src->height != p_mask->height);
	}
	ERR_FAIL_COND(format != p_src->format);

	Point2i src;
	Rect2i dst;
	if (!_place(p_src->width, p_src->height, p_src_rect, p_dest, width, height, src, dst)) {
		return;
	}
	lock();
	Ref<Image> img = p_src;
	Ref<Image> msk = p_mask;
	if (img.ptr() != this) {
		img->lock();
	}
	if (masked && msk.ptr() != this && msk.ptr() != img.ptr()) {
		msk->lock();
	}
	for (int i = 0; i < dst.size.y; i++) {
		for (int j = 0; j < dst.size.x; j++) {
			const int sx = src.x + j;
			const int sy = src.y + i;
			if (masked && msk->get_pixel(sx, sy).a == 0.0f) {
				continue;
			}
			const Color sc = img->get_pixel(sx, sy);
			if (sc.a == 0.0f) {
				continue;
			}
			const int dx = dst.position.x + j;
			const int dy = dst.position.y + i;
			set_pixel(dx, dy, _blend(sc, get_pixel(dx, dy)));
		}
	}
	if (masked) {
		msk->unlock();
	}
	img->unlock();
	unlock();
}

void Image::fill(const Color &c) {
	ERR_FAIL_COND(!_can_modify(format));
	lock();
	if (!write_lock.ptr()) {
		return; // no data: lock reported it
	}
	set_pixel(0, 0, c);
	const int ps = get_format_pixel_size(format);
	uint8_t *p = write_lock.ptr();
	const int64_t count = int64_t(width) * height;
	for (int64_t i = 1; i < count; i++) {
		memcpy(p + i * ps, p, ps);
	}
	unlock();
}

Rect2 Image::get_used_rect() const {
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8 && format != FORMAT_RGBA4444 && format != FORMAT_RGBA5551 && format != FORMAT_RGBAF && format != FORMAT_RGBAH) {
		return Rect2(Point2(), Size2(width, height));
	}
	if (data.size() == 0) {
		return Rect2();
	}
	Image *self = const_cast<Image *>(this);
	self->lock();
	int minx = INT32_MAX, miny = INT32_MAX, maxx = -1, maxy = -1;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			if (!(get_pixel(x, y).a > 0.0f)) {
				continue;
			}
			minx = MIN(minx, x);
			miny = MIN(miny, y);
			maxx = MAX(maxx, x);
			maxy = MAX(maxy, y);
		}
	}
	self->unlock();
	if (maxx == -1) {
		return Rect2();
	}
	return Rect2(minx, miny, maxx - minx + 1, maxy - miny + 1);
}

Ref<Image> Image::get_rect(const Rect2 &p_area) const {
	Ref<Image> img;
	img.instance();
	img->create(_trunc(p_area.size.x), _trunc(p_area.size.y), mipmaps, format);
	img->_blit_rect(this, p_area, Point2(0, 0));
	return img;
}

void Image::crop_from_point(int p_x, int p_y, int p_width, int p_height) {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_x + p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_y + p_height > MAX_HEIGHT);

	if (p_x == 0 && p_y == 0 && p_width == width && p_height == height) {
		return;
	}
	const bool gen_mipmaps = mipmaps;
	Ref<Image> dst;
	dst.instance();
	dst->create(p_width, p_height, false, format);
	// A cut-out whose bytes pass the 32-bit count (16384 x 16384 in a format
	// of 8 or more bytes a pixel) is refused by create: its empty data would
	// be written through null. A format value below the first has no bytes
	// to copy: its cut-out is just the new size.
	const int ps = get_format_pixel_size(format);
	ERR_FAIL_COND(dst->empty() && ps > 0);
	if (ps > 0) {
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		// The part of the old level 0 that the new rectangle covers.
		const int64_t x0 = MAX(p_x, 0), y0 = MAX(p_y, 0);
		const int64_t x1 = MIN(int64_t(p_x) + p_width, int64_t(width));
		const int64_t y1 = MIN(int64_t(p_y) + p_height, int64_t(height));
		for (int64_t y = y0; y < y1; y++) {
			if (x1 <= x0) {
				break;
			}
			memcpy(&w[((y - p_y) * p_width + (x0 - p_x)) * ps], &r[(y * width + x0) * ps], size_t((x1 - x0) * ps));
		}
	}
	if (gen_mipmaps) {
		dst->generate_mipmaps();
	}
	// A locked image stays locked, on its new bytes: a lock left on the old
	// array would have get_pixel and set_pixel index it by the new size,
	// past its end when the crop grows the image.
	const bool locked = write_lock.ptr() != nullptr;
	write_lock.release();
	_copy_internals(*dst);
	dst.unref(); // the bytes are this image's alone, so the lock copies nothing
	if (locked) {
		write_lock = data.write();
	}
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

// Exchanges pixel pairs in place; p_pair maps a pixel to its mirror.
template <bool horizontal>
static void _flip(uint8_t *p_data, int p_width, int p_height, int p_ps) {
	uint8_t a[16], b[16];
	const int xend = horizontal ? p_width / 2 : p_width;
	const int yend = horizontal ? p_height : p_height / 2;
	for (int y = 0; y < yend; y++) {
		for (int x = 0; x < xend; x++) {
			const int mx = horizontal ? p_width - 1 - x : x;
			const int my = horizontal ? y : p_height - 1 - y;
			uint8_t *p1 = &p_data[(int64_t(y) * p_width + x) * p_ps];
			uint8_t *p2 = &p_data[(int64_t(my) * p_width + mx) * p_ps];
			memcpy(a, p1, p_ps);
			memcpy(b, p2, p_ps);
			memcpy(p2, a, p_ps);
			memcpy(p1, b, p_ps);
		}
	}
}

// Mirrors level 0 in place; a chain is dropped first and built again after.
static void _mirror(Image *p_image, PoolVector<uint8_t> &p_data, bool p_horizontal) {
	if (p_data.size() == 0) {
		return;
	}
	const bool used_mipmaps = p_image->has_mipmaps();
	if (used_mipmaps) {
		p_image->clear_mipmaps();
	}
	{
		PoolVector<uint8_t>::Write w = p_data.write();
		const int ps = Image::get_format_pixel_size(p_image->get_format());
		if (p_horizontal) {
			_flip<true>(w.ptr(), p_image->get_width(), p_image->get_height(), ps);
		} else {
			_flip<false>(w.ptr(), p_image->get_width(), p_image->get_height(), ps);
		}
	}
	if (used_mipmaps) {
		p_image->generate_mipmaps();
	}
}

// A locked image is refused: the write below could copy the array away from
// under the lock.
void Image::flip_x() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	_mirror(this, data, true);
}

void Image::flip_y() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	_mirror(this, data, false);
}
