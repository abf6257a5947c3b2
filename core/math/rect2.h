#ifndef QV_RECT2_H
#define QV_RECT2_H

// Rect2: an axis-aligned rectangle of floats from position to position +
// size (the end). Rect2i: the same in signed 32-bit integers. Sizes are not
// kept non-negative; only abs() corrects them. Overlap tests are strict
// (touching edges do not overlap) unless said otherwise.

#include "core/math/vector2.h"

class String;
struct Transform2D;

struct Rect2 {
	Point2 position;
	Size2 size;

	// The parts by name; the end is position + size.
	const Vector2 &get_position() const { return position; }
	void set_position(const Vector2 &p_pos) { position = p_pos; }
	const Vector2 &get_size() const { return size; }
	void set_size(const Vector2 &p_size) { size = p_size; }
	Vector2 get_end() const { return position + size; }

	// Width times height.
	real_t get_area() const { return size.width * size.height; }
	// Some size component <= 0.
	inline bool has_no_area() const { return (size.x <= 0 || size.y <= 0); }

	// Overlap; with p_include_borders touching edges count too.
	inline bool intersects(const Rect2 &p_rect, const bool p_include_borders = false) const {
		if (p_include_borders) {
			if (position.x > (p_rect.position.x + p_rect.size.width)) {
				return false;
			}
			if ((position.x + size.width) < p_rect.position.x) {
				return false;
			}
			if (position.y > (p_rect.position.y + p_rect.size.height)) {
				return false;
			}
			if ((position.y + size.height) < p_rect.position.y) {
				return false;
			}
		} else {
			if (position.x >= (p_rect.position.x + p_rect.size.width)) {
				return false;
			}
			if ((position.x + size.width) <= p_rect.position.x) {
				return false;
			}
			if (position.y >= (p_rect.position.y + p_rect.size.height)) {
				return false;
			}
			if ((position.y + size.height) <= p_rect.position.y) {
				return false;
			}
		}
		return true;
	}

	// Distance from the point to the nearest edge outside the rectangle.
	inline real_t distance_to(const Vector2 &p_point) const {
		real_t dist = 0.0;
		bool inside = true;

		if (p_point.x < position.x) {
			real_t d = position.x - p_point.x;
			dist = d;
			inside = false;
		}
		if (p_point.y < position.y) {
			real_t d = position.y - p_point.y;
			dist = inside ? d : MIN(dist, d);
			inside = false;
		}
		if (p_point.x >= (position.x + size.x)) {
			real_t d = p_point.x - (position.x + size.x);
			dist = inside ? d : MIN(dist, d);
			inside = false;
		}
		if (p_point.y >= (position.y + size.y)) {
			real_t d = p_point.y - (position.y + size.y);
			dist = inside ? d : MIN(dist, d);
			inside = false;
		}
		return inside ? 0 : dist;
	}

	// Separating-axis test against p_rect transformed by p_xform.
	bool intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const;
	// Slab test of a segment; r_pos and r_normal may be null.
	bool intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos = nullptr, Point2 *r_normal = nullptr) const;

	// The other rectangle lies inside (borders included).
	inline bool encloses(const Rect2 &p_rect) const {
		return (p_rect.position.x >= position.x) && (p_rect.position.y >= position.y) &&
				((p_rect.position.x + p_rect.size.x) <= (position.x + size.x)) &&
				((p_rect.position.y + p_rect.size.y) <= (position.y + size.y));
	}

	// The common part; the zero rectangle when they do not overlap (touching included).
	inline Rect2 clip(const Rect2 &p_rect) const {
		Rect2 new_rect = p_rect;
		if (!intersects(new_rect)) {
			return Rect2();
		}
		new_rect.position.x = MAX(p_rect.position.x, position.x);
		new_rect.position.y = MAX(p_rect.position.y, position.y);

		Point2 p_rect_end = p_rect.position + p_rect.size;
		Point2 end = position + size;

		new_rect.size.x = MIN(p_rect_end.x, end.x) - new_rect.position.x;
		new_rect.size.y = MIN(p_rect_end.y, end.y) - new_rect.position.y;
		return new_rect;
	}

	// The smallest rectangle holding both.
	inline Rect2 merge(const Rect2 &p_rect) const {
		Rect2 new_rect;
		new_rect.position.x = MIN(p_rect.position.x, position.x);
		new_rect.position.y = MIN(p_rect.position.y, position.y);
		new_rect.size.x = MAX(p_rect.position.x + p_rect.size.x, position.x + size.x);
		new_rect.size.y = MAX(p_rect.position.y + p_rect.size.y, position.y + size.y);
		new_rect.size = new_rect.size - new_rect.position; // the end becomes the size
		return new_rect;
	}

	// position <= point < end on both axes.
	inline bool has_point(const Point2 &p_point) const {
		if (p_point.x < position.x) {
			return false;
		}
		if (p_point.y < position.y) {
			return false;
		}
		if (p_point.x >= (position.x + size.x)) {
			return false;
		}
		if (p_point.y >= (position.y + size.y)) {
			return false;
		}
		return true;
	}
	// Position, then size, by Vector2::is_equal_approx.
	bool is_equal_approx(const Rect2 &p_rect) const { return position.is_equal_approx(p_rect.position) && size.is_equal_approx(p_rect.size); }

	// Exact equality.
	bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2 &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	// Moved out by p_by on every side.
	inline Rect2 grow(real_t p_by) const {
		Rect2 g = *this;
		g.position.x -= p_by;
		g.position.y -= p_by;
		g.size.width += p_by * 2;
		g.size.height += p_by * 2;
		return g;
	}

	// Moved out on one side; an unknown margin leaves the rectangle unchanged.
	inline Rect2 grow_margin(Margin p_margin, real_t p_amount) const {
		Rect2 g = *this;
		g = g.grow_individual((MARGIN_LEFT == p_margin) ? p_amount : 0,
				(MARGIN_TOP == p_margin) ? p_amount : 0,
				(MARGIN_RIGHT == p_margin) ? p_amount : 0,
				(MARGIN_BOTTOM == p_margin) ? p_amount : 0);
		return g;
	}

	// Moved out by a different amount on each side.
	inline Rect2 grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const {
		Rect2 g = *this;
		g.position.x -= p_left;
		g.position.y -= p_top;
		g.size.width += p_left + p_right;
		g.size.height += p_top + p_bottom;
		return g;
	}

	// The smallest rectangle holding this one and the point.
	inline Rect2 expand(const Vector2 &p_vector) const {
		Rect2 r = *this;
		r.expand_to(p_vector);
		return r;
	}

	// Grows to hold the point.
	inline void expand_to(const Vector2 &p_vector) {
		Vector2 begin = position;
		Vector2 end = position + size;

		if (p_vector.x < begin.x) {
			begin.x = p_vector.x;
		}
		if (p_vector.y < begin.y) {
			begin.y = p_vector.y;
		}
		if (p_vector.x > end.x) {
			end.x = p_vector.x;
		}
		if (p_vector.y > end.y) {
			end.y = p_vector.y;
		}

		position = begin;
		size = end - begin;
	}

	// The same rectangle with a non-negative size.
	inline Rect2 abs() const {
		return Rect2(Point2(position.x + MIN(size.x, 0), position.y + MIN(size.y, 0)), size.abs());
	}

	// The position text, ", ", the size text.
	operator String() const;

	Rect2() {}
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(Point2(p_x, p_y)),
			size(Size2(p_width, p_height)) {
	}
	Rect2(const Point2 &p_pos, const Size2 &p_size) :
			position(p_pos),
			size(p_size) {
	}
};

struct Rect2i {
	Point2i position;
	Size2i size;

	// The parts by name.
	const Point2i &get_position() const { return position; }
	void set_position(const Point2i &p_position) { position = p_position; }
	const Size2i &get_size() const { return size; }
	void set_size(const Size2i &p_size) { size = p_size; }

	// Width times height, in 64 bits.
	int64_t get_area() const { return (int64_t)size.width * size.height; }
	// Some size component <= 0.
	inline bool has_no_area() const { return (size.x <= 0 || size.y <= 0); }

	// Overlap; touching edges count.
	inline bool intersects(const Rect2i &p_rect) const {
		if (position.x > ((int64_t)p_rect.position.x + p_rect.size.width)) {
			return false;
		}
		if (((int64_t)position.x + size.width) < p_rect.position.x) {
			return false;
		}
		if (position.y > ((int64_t)p_rect.position.y + p_rect.size.height)) {
			return false;
		}
		if (((int64_t)position.y + size.height) < p_rect.position.y) {
			return false;
		}
		return true;
	}

	// The common part; touching rectangles meet and give a zero width or
	// height, disjoint ones the zero rectangle.
	inline Rect2i clip(const Rect2i &p_rect) const {
		Rect2i new_rect = p_rect;
		if (!intersects(new_rect)) {
			return Rect2i();
		}
		new_rect.position.x = MAX(p_rect.position.x, position.x);
		new_rect.position.y = MAX(p_rect.position.y, position.y);

		// Ends in 64 bits: a sum past the int range must not wrap.
		int64_t end_x = MIN((int64_t)p_rect.position.x + p_rect.size.x, (int64_t)position.x + size.x);
		int64_t end_y = MIN((int64_t)p_rect.position.y + p_rect.size.y, (int64_t)position.y + size.y);
		new_rect.size.x = (int32_t)(end_x - new_rect.position.x);
		new_rect.size.y = (int32_t)(end_y - new_rect.position.y);
		return new_rect;
	}

	// position <= point < end on both axes.
	inline bool has_point(const Point2i &p_point) const {
		if (p_point.x < position.x) {
			return false;
		}
		if (p_point.y < position.y) {
			return false;
		}
		if (p_point.x >= ((int64_t)position.x + size.x)) {
			return false;
		}
		if (p_point.y >= ((int64_t)position.y + size.y)) {
			return false;
		}
		return true;
	}

	// Exact equality.
	bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2i &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	operator Rect2() const { return Rect2(position, size); }

	Rect2i() {}
	Rect2i(int p_x, int p_y, int p_width, int p_height) :
			position(Point2i(p_x, p_y)),
			size(Size2i(p_width, p_height)) {
	}
	Rect2i(const Point2i &p_pos, const Size2i &p_size) :
			position(p_pos),
			size(p_size) {
	}
};

#endif // QV_RECT2_H
