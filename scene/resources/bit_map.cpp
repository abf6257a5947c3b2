#include "scene/resources/bit_map.h"

#include "core/object/class_db.h"
#include "scene/resources/texture.h"

#include <cmath>

void BitMap::_create(const Size2 &p_size, bool *r_refused) {
	QV_REPORTS_AS("create");
	*r_refused = false;
	ERR_FAIL_COND(p_size.width < 1);
	ERR_FAIL_COND(p_size.height < 1);
	// Bit offsets are 32-bit: a map of 2^31 pixels or more (or a size that is
	// no number) could not address its own bits.
	ERR_FAIL_COND_MSG(!(double(p_size.width) * double(p_size.height) < 2147483648.0), "Bit map too large.");
	const int new_width = int(p_size.width);
	const int new_height = int(p_size.height);
	// A mask the allocator refuses (reported there) leaves the map as it
	// was: the new size over the old bytes had every later bit access read
	// and write past them.
	if (mask_bytes.resize((new_width * new_height) / 8 + 1) != OK) {
		*r_refused = true;
		return;
	}
	width = new_width;
	height = new_height;
	memset(mask_bytes.ptrw(), 0, mask_bytes.size());
}

void BitMap::create(const Size2 &p_size) {
	bool refused;
	_create(p_size, &refused);
}

void BitMap::create_from_image_alpha(const Ref<Image> &p_image, float p_threshold) {
	ERR_FAIL_COND(p_image.is_null() || p_image->empty());
	Ref<Image> img = p_image->duplicate();
	img->convert(Image::FORMAT_LA8);
	ERR_FAIL_COND(img->get_format() != Image::FORMAT_LA8);

	bool refused;
	_create(Size2(img->get_width(), img->get_height()), &refused);
	if (refused) {
		return;
	}
	PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *w = mask_bytes.ptrw();
	const int count = width * height;
	for (int i = 0; i < count; i++) {
		if (r[i * 2 + 1] / 255.0 > double(p_threshold)) {
			w[i >> 3] |= uint8_t(1 << (i & 7));
		}
	}
}

void BitMap::set_bit(const Point2 &p_pos, bool p_value) {
	const int x = texture_truncate(p_pos.x);
	const int y = texture_truncate(p_pos.y);
	ERR_FAIL_INDEX(x, width);
	ERR_FAIL_INDEX(y, height);
	const int o = y * width + x;
	uint8_t &b = mask_bytes.ptrw()[o >> 3];
	b = p_value ? uint8_t(b | (1 << (o & 7))) : uint8_t(b & ~(1 << (o & 7)));
}

// Nearest integer, halves away from zero.
static int _round_away(real_t p_v) {
	const double v = p_v;
	return texture_truncate(v > 0 ? v + 0.5 : v - 0.5);
}

bool BitMap::get_bit(const Point2 &p_pos) const {
	const int x = _round_away(p_pos.x);
	const int y = _round_away(p_pos.y);
	ERR_FAIL_INDEX_V(x, width, false);
	ERR_FAIL_INDEX_V(y, height, false);
	return get_bit_fast(x, y);
}

static double _truncated(real_t p_v) {
	return p_v != p_v ? 0.0 : std::trunc(double(p_v));
}

// An edge held within one step of the map on either side.
static int _held(double p_edge, int p_size) {
	return p_edge != p_edge ? 0 : int(CLAMP(p_edge, -1.0, double(p_size) + 1.0));
}

Rect2i BitMap::clip_to_map(const Rect2 &p_rect) const {
	const double x = _truncated(p_rect.position.x);
	const double y = _truncated(p_rect.position.y);
	const int x0 = _held(x, width);
	const int y0 = _held(y, height);
	const int x1 = _held(x + _truncated(p_rect.size.x), width);
	const int y1 = _held(y + _truncated(p_rect.size.y), height);
	return Rect2i(x0, y0, x1 - x0, y1 - y0).clip(Rect2i(0, 0, width, height));
}

void BitMap::set_bit_rect(const Rect2 &p_rect, bool p_value) {
	const Rect2i r = clip_to_map(p_rect);
	uint8_t *w = mask_bytes.ptrw();
	for (int y = r.position.y; y < r.position.y + r.size.y; y++) {
		for (int x = r.position.x; x < r.position.x + r.size.x; x++) {
			const int o = y * width + x;
			w[o >> 3] = p_value ? uint8_t(w[o >> 3] | (1 << (o & 7))) : uint8_t(w[o >> 3] & ~(1 << (o & 7)));
		}
	}
}

int BitMap::get_true_bit_count() const {
	int count = 0;
	const uint8_t *r = mask_bytes.ptr();
	for (int i = 0; i < mask_bytes.size(); i++) {
		count += __builtin_popcount(r[i]);
	}
	return count;
}

// Whether (p_nx, p_ny) is within the disc of radius p_r around (p_x, p_y),
// boundary included.
static bool _within_reach(int64_t p_x, int64_t p_y, int64_t p_nx, int64_t p_ny, int64_t p_r) {
	const float dx = float(p_x - p_nx);
	const float dy = float(p_y - p_ny);
	const float d = std::sqrt(dx * dx + dy * dy);
	return !(float(double(d) - 0.00001) > float(p_r));
}

// The radius a grow's scan is cut at when the map is small: every place of
// the disc inside the rectangle but outside the map is read and reported, so
// the scan grows with the square of the radius. Measured in a release build
// on a 3x3 map in a rectangle far past it, a report costs about 3.5 us: a
// radius of 100 takes 0.11 s per unset pixel, 200 takes 0.44 s and 800
// takes 7.6 s, and INT32_MAX would not end. At 128 a pixel takes about
// 0.18 s.
static const int64_t GROW_SCAN_LIMIT = 128;

// The largest |dx| within reach in a row |p_dy| from the pixel, up to p_r,
// or -1 when none is. The reach test only grows with |dx| (every step of it
// rounds monotonically), so the places within reach in a row are one run
// around the pixel's column, whose end a halving search finds.
static int64_t _reach_span(int64_t p_dy, int64_t p_r) {
	if (!_within_reach(0, 0, 0, p_dy, p_r)) {
		return -1;
	}
	int64_t lo = 0, hi = p_r;
	while (lo < hi) {
		const int64_t mid = lo + (hi - lo + 1) / 2;
		if (_within_reach(0, 0, mid, p_dy, p_r)) {
			lo = mid;
		} else {
			hi = mid - 1;
		}
	}
	return lo;
}

// A rectangle edge as a scan bound; one that is not a number bounds nothing.
static int64_t _scan_edge(double p_edge, int64_t p_none) {
	if (std::isnan(p_edge)) {
		return p_none;
	}
	return int64_t(CLAMP(p_edge, double(INT32_MIN), double(INT32_MAX)));
}

void BitMap::grow_mask(int p_pixels, const Rect2 &p_rect) {
	if (p_pixels == 0) {
		return;
	}
	const bool target = p_pixels > 0;
	const Rect2i work = clip_to_map(p_rect);

	// Neighbours are read from a snapshot sharing the bytes copy-on-write, so
	// one pass moves the border by at most r pixels.
	Ref<BitMap> copy;
	copy.instance();
	copy->create(get_size());
	copy->mask_bytes = mask_bytes;

	// Rows and columns past the one next to the rectangle add nothing: a
	// grow reads nothing outside the rectangle, and a shrink stops at the
	// first place outside it that it reaches. Within a row only the places
	// within reach are visited (any other is skipped unread), so a shrink
	// ends at its first witness however large its radius: the disc's top,
	// or the first place outside the rectangle or the map.
	//
	// A grow has no such end: with no witness it reads every place of the
	// disc inside the rectangle, each outside the map with its report. A
	// radius beyond the diagonal of the map with one ring around it reaches
	// no witness that such a radius does not (every place of the map lies
	// within it), so past GROW_SCAN_LIMIT and past that diagonal with a
	// margin of 64 a grow's radius is cut, its bits the same: at INT32_MAX
	// in a huge rectangle the reads and reports would not end.
	const int64_t ring_diagonal = int64_t(std::ceil(std::sqrt(double(width + 2) * (width + 2) + double(height + 2) * (height + 2)))) + 1;
	const int64_t asked = Math::abs(int64_t(p_pixels));
	const int64_t r = target ? MIN(asked, MAX(ring_diagonal + 64, int64_t(GROW_SCAN_LIMIT))) : asked;
	const int64_t rect_left = _scan_edge(std::floor(double(p_rect.position.x)) - 1, INT32_MIN);
	const int64_t rect_top = _scan_edge(std::floor(double(p_rect.position.y)) - 1, INT32_MIN);
	const int64_t rect_right = _scan_edge(std::ceil(double(p_rect.position.x) + double(p_rect.size.x)), INT32_MAX);
	const int64_t rect_bottom = _scan_edge(std::ceil(double(p_rect.position.y) + double(p_rect.size.y)), INT32_MAX);

	for (int y = work.position.y; y < work.position.y + work.size.y; y++) {
		for (int x = work.position.x; x < work.position.x + work.size.x; x++) {
			if (get_bit_fast(x, y) == target) {
				continue;
			}
			bool found = false;
			const int64_t last_y = MIN(int64_t(y) + r, rect_bottom);
			const int64_t last_x = MIN(int64_t(x) + r, rect_right);
			for (int64_t ny = MAX(int64_t(y) - r, rect_top); ny <= last_y && !found; ny++) {
				const int64_t span = _reach_span(int64_t(y) - ny, r);
				if (span < 0) {
					continue;
				}
				const int64_t row_last_x = MIN(last_x, int64_t(x) + span);
				for (int64_t nx = MAX(int64_t(x) - span, rect_left); nx <= row_last_x && !found; nx++) {
					const bool outside = nx < p_rect.position.x || nx >= p_rect.position.x + p_rect.size.x || ny < p_rect.position.y || ny >= p_rect.position.y + p_rect.size.y;
					if (outside && target) {
						continue;
					}
					if (outside) {
						found = true;
					} else if (nx >= 0 && nx < width && ny >= 0 && ny < height) {
						found = copy->get_bit_fast(int(nx), int(ny)) == target;
					} else {
						found = copy->get_bit(Point2(nx, ny)) == target; // reports the read outside the map
					}
				}
			}
			if (found) {
				set_bit(Point2(x, y), target);
			}
		}
	}
}

Dictionary BitMap::_get_data() const {
	Dictionary d;
	d["size"] = get_size();
	d["data"] = mask_bytes;
	return d;
}

void BitMap::_set_data(const Dictionary &p_d) {
	ERR_FAIL_COND(!p_d.has("size"));
	ERR_FAIL_COND(!p_d.has("data"));
	// A size whose mask the allocator refuses keeps the map and its bytes;
	// one refused by create's checks still takes the stored bytes.
	bool refused;
	_create(p_d["size"], &refused);
	if (refused) {
		return;
	}
	mask_bytes = p_d["data"];
	// Stored bytes too few for the size would leave pixels without storage:
	// the missing tail reads as unset.
	const int needed = (width * height + 7) / 8;
	if (mask_bytes.size() < needed) {
		const int had = mask_bytes.size();
		mask_bytes.resize(needed);
		memset(mask_bytes.ptrw() + had, 0, needed - had);
	}
}

void BitMap::_bind_methods() {
	ClassDB::bind_method("create", &BitMap::create);
	ClassDB::bind_method("create_from_image_alpha", &BitMap::create_from_image_alpha, 0.1);
	ClassDB::bind_method("set_bit", &BitMap::set_bit);
	ClassDB::bind_method("get_bit", &BitMap::get_bit);
	ClassDB::bind_method("set_bit_rect", &BitMap::set_bit_rect);
	ClassDB::bind_method("get_true_bit_count", &BitMap::get_true_bit_count);
	ClassDB::bind_method("get_size", &BitMap::get_size);
	ClassDB::bind_method("_set_data", &BitMap::_set_data);
	ClassDB::bind_method("_get_data", &BitMap::_get_data);
	ClassDB::bind_method("grow_mask", &BitMap::grow_mask);
	ClassDB::bind_method("opaque_to_polygons", &BitMap::_opaque_to_polygons_bind, 2.0);
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_data", "_get_data");
}
