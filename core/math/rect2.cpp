/*
 * Answers whether a segment or a transformed rectangle meets this one, and builds the text form.
 * The segment test leaves the geometry to intersect_segment_box and turns the parameter, axis and
 * sign it returns into a point and a normal. The overlap test projects the corners of both
 * rectangles onto candidate axes and answers false at the first gap.
 */
#include "core/math/rect2.h"

#include "core/math/segment_box_intersection.h"
#include "core/math/transform_2d.h"
#include "core/string/ustring.h"

bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	real_t min;
	int axis;
	real_t sign;
	if (!intersect_segment_box<2>(p_from, p_to, position, size, min, axis, sign)) {
		return false;
	}
	// From (-5, 5) to (5, 5) against position (0, 0) and size (10, 10), min is 0.5, axis 0 and
	// sign -1: the normal is (-1, 0), the point (0, 5). A start inside gives a zero normal and
	// p_from.
	if (r_normal) {
		Vector2 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_pos) {
		*r_pos = p_from + (p_to - p_from) * min;
	}
	return true;
}

bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	// SAT: the rectangle's own axes first, then the transform's.
	Vector2 xf_points[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		p_xform.xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
	};

	// Separated when all four corners lie beyond one edge (touching included).
	bool all_above = true, all_below = true, all_left = true, all_right = true;
	for (int i = 0; i < 4; i++) {
		all_above = all_above && xf_points[i].y <= position.y;
		all_below = all_below && xf_points[i].y >= position.y + size.y;
		all_left = all_left && xf_points[i].x <= position.x;
		all_right = all_right && xf_points[i].x >= position.x + size.x;
	}
	if (all_above || all_below || all_left || all_right) {
		return false;
	}

	Vector2 xf_points2[4] = {
		position,
		Vector2(position.x + size.x, position.y),
		Vector2(position.x, position.y + size.y),
		Vector2(position.x + size.x, position.y + size.y),
	};

	// The axes need no normalising, since both projections carry the same length factor. Ranges
	// that merely touch do not separate here.
	for (int axis_i = 0; axis_i < 2; axis_i++) {
		Vector2 axis = p_xform.elements[axis_i];
		real_t maxa = axis.dot(xf_points2[0]);
		real_t mina = maxa;
		real_t maxb = axis.dot(xf_points[0]);
		real_t minb = maxb;
		for (int i = 1; i < 4; i++) {
			real_t da = axis.dot(xf_points2[i]);
			mina = MIN(mina, da);
			maxa = MAX(maxa, da);
			real_t db = axis.dot(xf_points[i]);
			minb = MIN(minb, db);
			maxb = MAX(maxb, db);
		}
		if (mina > maxb) {
			return false;
		}
		if (minb > maxa) {
			return false;
		}
	}

	return true;
}

Rect2::operator String() const {
	return String(position) + ", " + String(size);
}
