/*
 * Implements the 2D collision shapes: line, ray, segment, circle, rectangle, capsule, convex
 * polygon and concave polygon. A shape's set_data checks and unpacks a Variant, derives what the
 * queries need and ends in configure, which stores the local bounding box and tells the owners;
 * get_data packs the data again. The queries work in the shape's own coordinates and give support
 * points for a direction, the first hit of a segment, or a moment of inertia. The concave polygon
 * also builds a tree of boxes over its segments in set_data, which its segment test and cull walk
 * to skip far segments.
 */
#include "servers/physics_2d/shape_2d_sw.h"

#include <cmath>

#include "core/math/geometry.h"
#include "core/templates/pool_vector.h"
#include "core/templates/sort_array.h"

uint32_t ShapeOwner2DSW::last_serial = 0;

// The new box and the configured flag are stored before the owners are called, so an owner that
// reads the shape in _shape_changed finds the new state. A set_data that rejects its input returns
// before it gets here, and the owners hear nothing.
void Shape2DSW::configure(const Rect2 &p_aabb) {
	aabb = p_aabb;
	configured = true;
	for (Map<ShapeOwner2DSW *, int, ShapeOwnerOrder>::Element *E = owners.front(); E; E = E->next()) {
		E->key()->_shape_changed();
	}
}

// get_supports may write two points, so the buffer must hold two even though one is returned. When
// a whole edge is the support, the result is the first of its ends; when nothing is written, it is
// the zero vector res starts with.
Vector2 Shape2DSW::get_support(const Vector2 &p_normal) const {
	Vector2 res[2];
	int amnt = 0;
	get_supports(p_normal, res, amnt);
	return res[0];
}

// An owner may use the same shape several times, so the map holds a count per owner. Adding an
// owner twice gives one entry with the value 2, and configure still calls that owner once.
void Shape2DSW::add_owner(ShapeOwner2DSW *p_owner) {
	Map<ShapeOwner2DSW *, int, ShapeOwnerOrder>::Element *E = owners.find(p_owner);
	if (E) {
		E->value()++;
	} else {
		owners[p_owner] = 1;
	}
}

// Must be paired with add_owner: the entry goes when its count reaches zero, and removing an owner
// that is not registered is reported and changes nothing.
void Shape2DSW::remove_owner(ShapeOwner2DSW *p_owner) {
	Map<ShapeOwner2DSW *, int, ShapeOwnerOrder>::Element *E = owners.find(p_owner);
	ERR_FAIL_COND(!E);
	E->value()--;
	if (E->value() == 0) {
		owners.erase(E);
	}
}

Shape2DSW::~Shape2DSW() {
	// Owners have to remove themselves before the shape is deleted; one still listed here is
	// reported, not detached.
	ERR_FAIL_COND(owners.size());
}

// The first hit of the segment from -> to on the edge a -> b.
static bool _segment_test(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_a, const Vector2 &p_b, Vector2 &r_point) {
	return Geometry::segment_intersects_segment_2d(p_from, p_to, p_a, p_b, &r_point);
}

// Where the segment from -> to enters a circle about the origin; a segment
// that starts inside or has no length does not hit.
static bool _circle_test(const Vector2 &p_from, const Vector2 &p_to, real_t p_radius, Vector2 &r_point, Vector2 &r_normal) {
	// Solves |from + t * line_vec| = radius as a quadratic in t. For (-4, 0) to (4, 0) and radius
	// 2: a = 64, b = -64, c = 12, the term under the root is 1024, and t = (64 - 32) / 128 = 0.25,
	// which gives the point (-2, 0) and the normal (-1, 0).
	const Vector2 line_vec = p_to - p_from;
	const real_t a = line_vec.dot(line_vec);
	if (a <= 0) {
		return false;
	}
	const real_t b = 2 * p_from.dot(line_vec);
	const real_t c = p_from.dot(p_from) - p_radius * p_radius;
	const real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0) {
		return false;
	}
	// The smaller root is the entry point. From a start inside the circle it is negative, so the
	// range check below rejects it; the upper limit leaves a little room for rounding at the far
	// end.
	const real_t res = (-b - Math::sqrt(sqrtterm)) / (2 * a);
	if (res < 0 || double(res) > 1.00001) {
		return false;
	}
	r_point = p_from + line_vec * res;
	r_normal = r_point.normalized();
	return true;
}

// Slab test against the rectangle lo .. hi; a start inside hits at once
// with a zero normal.
static bool _rect_test(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_lo, const Vector2 &p_hi, Vector2 &r_point, Vector2 &r_normal) {
	// min and max bound the part of the segment, as fractions of its length, that lies inside the
	// slabs seen so far. For (-3, 0) to (3, 0) against (-1, -1) .. (1, 1), x gives 1/3 .. 2/3 and
	// y leaves that alone, so the hit is (-1, 0) with the normal (-1, 0).
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;
	for (int i = 0; i < 2; i++) {
		const real_t seg_from = p_from[i];
		const real_t seg_to = p_to[i];
		const real_t box_begin = p_lo[i];
		const real_t box_end = p_hi[i];
		real_t cmin, cmax;
		real_t csign;
		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			const real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			// Also taken when the segment does not move along this axis. Its length is then zero,
			// but a coordinate that passes this check lies within the slab, so neither division
			// below is carried out.
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			const real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}
		// The axis entered last is the side that is really hit, so it decides the normal. A start
		// inside never raises min above 0, and sign stays 0.
		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}
	Vector2 rel = p_to - p_from;
	r_normal = Vector2();
	r_normal[axis] = sign;
	r_point = p_from + rel * min;
	return true;
}

// line

bool LineShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	// Points on the line satisfy normal.dot(p) = d. With normal (0, -1), d = 0 and a segment from
	// (0, -5) to (0, 5), den is 10 and dist 0.5, so the hit is (0, 0). A segment nearly parallel
	// to the line is dropped first, as den would be close to zero. The normal is returned as it
	// is, whichever side the segment comes from.
	const Vector2 segment = p_begin - p_end;
	const real_t den = normal.dot(segment);
	if (Math::abs(double(den)) <= 0.00001) {
		return false;
	}
	const real_t dist = (normal.dot(p_begin) - d) / den;
	if (double(dist) < -0.00001 || double(dist) > 1.00001) {
		return false;
	}
	r_point = p_begin - segment * dist;
	r_normal = normal;
	return true;
}

void LineShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::ARRAY);
	const Array arr = p_data;
	ERR_FAIL_COND(arr.size() != 2);
	normal = arr[0];
	d = arr[1];
	// A line has no ends to bound, so it gets a fixed box from -10000 to 10000 on both axes,
	// whatever the normal and d are.
	configure(Rect2(Vector2(-1e4, -1e4), Vector2(1e4 * 2, 1e4 * 2)));
}

Variant LineShape2DSW::get_data() const {
	Array arr;
	arr.resize(2);
	arr[0] = normal;
	arr[1] = d;
	return arr;
}

// ray

void RayShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// The ray runs from the origin to (0, length), so the support is its tip for a direction with
	// positive y and the origin for any other.
	r_amount = 1;
	r_supports[0] = p_normal.y > 0 ? Vector2(0, length) : Vector2();
}

void RayShape2DSW::set_data(const Variant &p_data) {
	// Anything but a Dictionary reads as an empty one; a missing key as 0.
	const Dictionary d = p_data.get_type() == Variant::DICTIONARY ? Dictionary(p_data) : Dictionary();
	length = d.get("length", 0.0);
	slips_on_slope = d.get("slips_on_slope", false);
	// The small width keeps the box from having no area, since the ray itself has no thickness.
	configure(Rect2(0, 0, 0.001, length));
}

Variant RayShape2DSW::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

// segment

void SegmentShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// With the direction almost along the segment's normal, on either side, both ends are equally
	// far and the whole segment is the support. Otherwise the end farther along the direction is
	// chosen.
	if (Math::abs(double(p_normal.dot(n))) > QV_SUPPORT_EDGE_THRESHOLD) {
		r_supports[0] = a;
		r_supports[1] = b;
		r_amount = 2;
		return;
	}
	const real_t dp = p_normal.dot(b - a);
	r_supports[0] = dp > 0 ? b : a;
	r_amount = 1;
}

bool SegmentShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	if (!_segment_test(p_begin, p_end, a, b, r_point)) {
		return false;
	}
	// The normal is turned to the side the tested segment starts on, so a hit from either side
	// gets a normal facing its start.
	r_normal = n.dot(p_begin) > n.dot(a) ? n : -n;
	return true;
}

// A thin rod about its middle, mass * length² / 12: mass 2 and a scaled length of 6 give 6. Each
// end is scaled before measuring, because an uneven scale changes the length according to the
// segment's direction.
real_t SegmentShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	return p_mass * ((a * p_scale).distance_squared_to(b * p_scale)) / 12;
}

void SegmentShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::RECT2);
	const Rect2 r = p_data;
	// The Rect2 only carries the two end points; its size is the second point, not an extent.
	// Rect2(1, 2, 3, 4) means the segment from (1, 2) to (3, 4), and get_data packs it the same
	// way.
	a = r.position;
	b = r.size;
	n = (b - a).tangent();
	n = n.normalized();

	Rect2 aabb;
	aabb.position = a;
	aabb.expand_to(b);
	// A horizontal or vertical segment would give a box with no area, so a flat side is widened to
	// 0.001.
	if (aabb.size.x == 0) {
		aabb.size.x = 0.001;
	}
	if (aabb.size.y == 0) {
		aabb.size.y = 0.001;
	}
	configure(aabb);
}

Variant SegmentShape2DSW::get_data() const {
	Rect2 r;
	r.position = a;
	r.size = b;
	return r;
}

// circle

void CircleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	r_amount = 1;
	*r_supports = p_normal * radius;
}

bool CircleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	return _circle_test(p_begin, p_end, radius, r_point, r_normal);
}

// The scale can turn the circle into an ellipse, so the two half axes are taken apart: mass * (a²
// + b²) / 4. Radius 2, mass 3 and no scaling give 3 * 8 / 4 = 6.
real_t CircleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	const real_t a = radius * p_scale.x;
	const real_t b = radius * p_scale.y;
	return p_mass * (a * a + b * b) * 0.25f;
}

void CircleShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(!p_data.is_num());
	radius = p_data;
	configure(Rect2(-radius, -radius, radius * 2, radius * 2));
}

Variant CircleShape2DSW::get_data() const {
	return radius;
}

// rectangle

void RectangleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// If the direction is almost along an axis, the support is the whole side facing it; i ^ 1 is
	// the other axis. With half extents (2, 1), the direction (1, 0) gives (2, 1) and (2, -1),
	// while (0.6, -0.8) passes both axes and gives the single corner (2, -1).
	for (int i = 0; i < 2; i++) {
		const Vector2 ag = i == 0 ? Vector2(1, 0) : Vector2(0, 1);
		const real_t dp = ag.dot(p_normal);
		if (Math::abs(double(dp)) < QV_SUPPORT_EDGE_THRESHOLD) {
			continue;
		}
		const real_t sgn = dp > 0 ? 1.0 : -1.0;
		r_amount = 2;
		r_supports[0][i] = half_extents[i] * sgn;
		r_supports[0][i ^ 1] = half_extents[i ^ 1];
		r_supports[1][i] = half_extents[i] * sgn;
		r_supports[1][i ^ 1] = -half_extents[i ^ 1];
		return;
	}
	r_amount = 1;
	r_supports[0] = Vector2(
			(p_normal.x < 0) ? -half_extents.x : half_extents.x,
			(p_normal.y < 0) ? -half_extents.y : half_extents.y);
}

// Half open: the low edges belong to the rectangle and the high edges do not.
bool RectangleShape2DSW::contains_point(const Vector2 &p_point) const {
	return p_point.x >= -half_extents.x && p_point.x < half_extents.x && p_point.y >= -half_extents.y && p_point.y < half_extents.y;
}

bool RectangleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	return _rect_test(p_begin, p_end, -half_extents, half_extents, r_point, r_normal);
}

// Uses the full scaled size: half extents (1, 2) and mass 3 give 3 * (4 + 16) / 12 = 5.
real_t RectangleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	const Vector2 he2 = half_extents * 2 * p_scale;
	return p_mass * he2.dot(he2) / 12.0f;
}

void RectangleShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::VECTOR2);
	half_extents = p_data;
	configure(Rect2(-half_extents, half_extents * 2.0));
}

Variant RectangleShape2DSW::get_data() const {
	return half_extents;
}

// capsule

void CapsuleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	Vector2 n = p_normal;
	const double d = n.y;
	if (Math::abs(d) < (1.0 - QV_SUPPORT_EDGE_THRESHOLD)) {
		// the flat side
		n.y = 0;
		n.normalize();
		n *= radius;
		r_amount = 2;
		r_supports[0] = n;
		r_supports[0].y += height * 0.5f;
		r_supports[1] = n;
		r_supports[1].y -= height * 0.5f;
	} else {
		// The direction points at a cap, so the support is one point on it: the cap's centre, half
		// the height up or down, plus the direction times the radius.
		const real_t h = (d > 0) ? height * 0.5f : -height * 0.5f;
		n *= radius;
		n.y = real_t(double(n.y) + h);
		r_amount = 1;
		*r_supports = n;
	}
}

bool CapsuleShape2DSW::contains_point(const Vector2 &p_point) const {
	Vector2 p = p_point;
	// Folds the point onto one half and measures from the core line between the cap centres. With
	// height 4 and radius 1, (0, 2.5) becomes (0, 0.5) and is inside, while (0, 3) becomes (0, 1),
	// exactly on the outline, and is not.
	p.y = real_t(Math::abs(double(p.y)) - double(height) * 0.5);
	if (p.y < 0) {
		p.y = 0;
	}
	return p.length_squared() < radius * radius;
}

bool CapsuleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	const real_t d = 1e10;
	const Vector2 n = (p_end - p_begin).normalized();
	bool collided = false;
	real_t best = d;

	// the caps
	for (int i = 0; i < 2; i++) {
		const Vector2 begin = p_begin;
		const Vector2 end = p_end;
		// The segment is shifted instead of the circle, so the offset has the opposite sign to the
		// cap it tests: with height 4, -2 tests the cap centred on (0, 2). The hit is then
		// relative to that centre, which makes its direction the normal, and the offset is taken
		// off again for the position.
		const real_t ofs = (i == 0) ? -height * 0.5f : height * 0.5f;
		Vector2 point, normal;
		if (_circle_test(begin + Vector2(0, ofs), end + Vector2(0, ofs), radius, point, normal)) {
			const Vector2 pos = point - Vector2(0, ofs);
			const real_t pd = n.dot(pos);
			if (pd < best) {
				r_point = pos;
				r_normal = point.normalized();
				best = pd;
				collided = true;
			}
		}
	}

	// the body between them
	Vector2 rpos, rnorm;
	if (_rect_test(p_begin, p_end, Vector2(-radius, -height * 0.5f), Vector2(radius, height * 0.5f), rpos, rnorm)) {
		const real_t pd = n.dot(rpos);
		// The rectangle replaces a cap hit only when it is strictly nearer along the segment, so a
		// tie keeps the cap's rounded normal.
		if (pd < best) {
			r_point = rpos;
			r_normal = rnorm;
			collided = true;
		}
	}
	return collided;
}

// Approximated by the capsule's bounding rectangle, caps included, with the same formula as the
// rectangle shape.
real_t CapsuleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	const Vector2 he2 = Vector2(radius * 2, height + radius * 2) * p_scale;
	return p_mass * he2.dot(he2) / 12.0f;
}

void CapsuleShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::VECTOR2);
	if (p_data.get_type() == Variant::ARRAY) {
		const Array arr = p_data;
		ERR_FAIL_COND(arr.size() != 2);
		height = arr[0];
		radius = arr[1];
	} else {
		const Point2 p = p_data;
		radius = p.x;
		height = p.y;
	}
	// height is the distance between the cap centres, so the radius is added at both ends: height
	// 4 and radius 1 give half extents of (1, 3).
	const Point2 he(radius, real_t(double(height) * 0.5 + radius));
	configure(Rect2(-he, he * 2));
}

Variant CapsuleShape2DSW::get_data() const {
	// (height, radius): the Array form's order, not the Vector2 form's.
	return Point2(height, radius);
}

// convex polygon

void ConvexPolygonShape2DSW::_release_points() {
	if (points) {
		memdelete_arr(points);
		points = nullptr;
	}
	point_count = 0;
}

void ConvexPolygonShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// An edge whose normal matches the direction ends the search with both its ends; otherwise the
	// farthest vertex wins, and the first one on a tie. With no points the error is reported and
	// r_amount stays 0.
	int support_idx = -1;
	real_t d = -1e10;
	r_amount = 0;
	for (int i = 0; i < point_count; i++) {
		const real_t ld = p_normal.dot(points[i].pos);
		if (ld > d) {
			support_idx = i;
			d = ld;
		}
		if (double(points[i].normal.dot(p_normal)) > QV_SUPPORT_EDGE_THRESHOLD) {
			r_amount = 2;
			r_supports[0] = points[i].pos;
			r_supports[1] = points[(i + 1) % point_count].pos;
			return;
		}
	}
	ERR_FAIL_COND(support_idx == -1);
	r_amount = 1;
	r_supports[0] = points[support_idx].pos;
}

bool ConvexPolygonShape2DSW::contains_point(const Vector2 &p_point) const {
	if (point_count == 0) {
		return false;
	}
	bool out = false;
	bool in = false;
	for (int i = 0; i < point_count; i++) {
		// The sign tells which side of the edge the point is on. The point is inside when all
		// edges agree, so either winding works. A point exactly on an edge counts as in, so the
		// outline belongs to the polygon only if the normals point outwards.
		const real_t d = points[i].normal.dot(p_point) - points[i].normal.dot(points[i].pos);
		if (d > 0) {
			out = true;
		} else {
			in = true;
		}
	}
	return in != out;
}

bool ConvexPolygonShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	const Vector2 n = (p_end - p_begin).normalized();
	real_t d = 1e10;
	bool inters = false;
	for (int i = 0; i < point_count; i++) {
		Vector2 res;
		if (!_segment_test(p_begin, p_end, points[i].pos, points[(i + 1) % point_count].pos, res)) {
			continue;
		}
		// All hits lie on the same line, so comparing their projections on its direction orders
		// them by distance from the start, without a square root. For a segment from (0, 0) to
		// (10, 0) hitting at x = 3 and x = 7, the first wins.
		const real_t nd = n.dot(res);
		if (nd < d) {
			d = nd;
			r_point = res;
			r_normal = points[i].normal;
			inters = true;
		}
	}
	if (inters && n.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

real_t ConvexPolygonShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	if (point_count == 0) {
		return 0;
	}
	// The moment is that of the box around the scaled points. The box starts at a vertex because
	// an empty one at the origin would take in the origin as well.
	Rect2 aabb;
	aabb.position = points[0].pos * p_scale;
	for (int i = 0; i < point_count; i++) {
		aabb.expand_to(points[i].pos * p_scale);
	}
	return p_mass * aabb.size.dot(aabb.size) / 12.0f;
}

void ConvexPolygonShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY);
	// Done after the type check, so a wrong type keeps the old polygon, while an empty array of
	// the right type leaves none. The queries allow for a point count of 0.
	_release_points();

	if (p_data.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		const PoolVector<Vector2> arr = p_data;
		ERR_FAIL_COND(arr.size() == 0);
		point_count = arr.size();
		points = memnew_arr(Point, point_count);
		const PoolVector<Vector2>::Read r = arr.read();
		for (int i = 0; i < point_count; i++) {
			points[i].pos = r[i];
		}
		for (int i = 0; i < point_count; i++) {
			const Vector2 p = points[i].pos;
			const Vector2 pn = points[(i + 1) % point_count].pos;
			// Each point holds the normal of the edge that starts at it; the modulo closes the
			// outline from the last point to the first.
			points[i].normal = (pn - p).tangent().normalized();
		}
	} else {
		const PoolVector<real_t> dvr = p_data;
		// Four numbers per point: position x, y, then normal x, y, with the normal used as given.
		// Numbers left over at the end are ignored, so 10 values make 2 points.
		point_count = dvr.size() / 4;
		ERR_FAIL_COND(point_count == 0);
		points = memnew_arr(Point, point_count);
		const PoolVector<real_t>::Read r = dvr.read();
		for (int i = 0; i < point_count; i++) {
			const int idx = i << 2;
			points[i].pos.x = r[idx + 0];
			points[i].pos.y = r[idx + 1];
			points[i].normal.x = r[idx + 2];
			points[i].normal.y = r[idx + 3];
		}
	}

	Rect2 aabb;
	aabb.position = points[0].pos;
	for (int i = 1; i < point_count; i++) {
		aabb.expand_to(points[i].pos);
	}
	configure(aabb);
}

Variant ConvexPolygonShape2DSW::get_data() const {
	PoolVector<Vector2> dvr;
	dvr.resize(point_count);
	PoolVector<Vector2>::Write w = dvr.write();
	for (int i = 0; i < point_count; i++) {
		w[i] = points[i].pos;
	}
	// Gives up the write access before the array is returned.
	w = PoolVector<Vector2>::Write();
	return dvr;
}

ConvexPolygonShape2DSW::~ConvexPolygonShape2DSW() {
	_release_points();
}

// concave polygon

bool ConcavePolygonShape2DSW::contains_point(const Vector2 &p_point) const {
	// The shape is a set of loose segments with no interior, so no point is inside it.
	return false;
}

void ConcavePolygonShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// Gives one vertex even when a segment lies square to the direction; on a tie the first in the
	// list is kept.
	real_t d = -1e10;
	int idx = -1;
	for (int i = 0; i < points.size(); i++) {
		const real_t ld = p_normal.dot(points[i]);
		if (ld > d) {
			d = ld;
			idx = i;
		}
	}
	r_amount = 0;
	ERR_FAIL_COND(idx == -1);
	r_amount = 1;
	r_supports[0] = points[idx];
}

bool ConcavePolygonShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	if (segments.size() == 0 || points.size() == 0) {
		return false;
	}
	// Explicit stack, bvh_depth deep; the walk never recurses.
	int *node_stack = static_cast<int *>(alloca(sizeof(int) * (bvh_depth + 1)));
	int top = 0;
	node_stack[top++] = 0;

	const Vector2 n = (p_end - p_begin).normalized();
	real_t d = 1e10;
	bool inters = false;
	const BVH *nodes = bvh.ptr();
	while (top > 0) {
		const BVH &node = nodes[node_stack[--top]];
		if (!node.aabb.intersects_segment(p_begin, p_end)) {
			continue;
		}
		// A leaf has a negative left, and its right is then an index into segments instead of a
		// node.
		if (node.left < 0) {
			const Segment &s = segments[node.right];
			const Vector2 a = points[s.points[0]];
			const Vector2 b = points[s.points[1]];
			Vector2 res;
			if (_segment_test(p_begin, p_end, a, b, res)) {
				const real_t nd = n.dot(res);
				if (nd < d) {
					d = nd;
					r_point = res;
					r_normal = (b - a).tangent().normalized();
					inters = true;
				}
			}
			continue;
		}
		// Each step down takes one node off and puts two on, so the stack grows by one per level
		// and a tree of depth 3 holds at most 3 entries. The left child goes on last and is
		// visited first.
		node_stack[top++] = node.right;
		node_stack[top++] = node.left;
	}
	if (inters && n.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

struct BVHBuildCmpX {
	template <class T>
	bool operator()(const T &a, const T &b) const { return a.center.x < b.center.x; }
};
struct BVHBuildCmpY {
	template <class T>
	bool operator()(const T &a, const T &b) const { return a.center.y < b.center.y; }
};

// Writes the subtree over p_items into r_nodes from r_next on, in pre-order:
// a node, then its left subtree, then its right subtree.
int ConcavePolygonShape2DSW::_generate_bvh(BVHBuild *p_items, int p_len, int p_depth, BVH *r_nodes, int &r_next) {
	// Records the deepest level reached, with the root at 1; the walks size their stacks from it,
	// so it must be reset before a build.
	if (p_depth > bvh_depth) {
		bvh_depth = p_depth;
	}
	const int node_idx = r_next++;
	BVH &node = r_nodes[node_idx];
	if (p_len == 1) {
		node.aabb = p_items[0].aabb;
		node.left = -1;
		node.right = p_items[0].index;
		return node_idx;
	}

	Rect2 global_aabb = p_items[0].aabb;
	for (int i = 1; i < p_len; i++) {
		global_aabb = global_aabb.merge(p_items[i].aabb);
	}
	// Split at the median along the longer side.
	if (global_aabb.size.x > global_aabb.size.y) {
		SortArray<BVHBuild, BVHBuildCmpX> sort;
		sort.sort(p_items, p_len);
	} else {
		SortArray<BVHBuild, BVHBuildCmpY> sort;
		sort.sort(p_items, p_len);
	}
	// Splits by count and not by position, so segments with equal centres still divide. From two
	// items up neither half is empty, which ends the recursion: 5 items become 2 and 3.
	const int median = p_len / 2;

	node.aabb = global_aabb;
	const int left = _generate_bvh(p_items, median, p_depth + 1, r_nodes, r_next);
	const int right = _generate_bvh(&p_items[median], p_len - median, p_depth + 1, r_nodes, r_next);
	r_nodes[node_idx].left = left;
	r_nodes[node_idx].right = right;
	return node_idx;
}

void ConcavePolygonShape2DSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY);

	Rect2 aabb;
	if (p_data.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		const PoolVector<Vector2> p2arr = p_data;
		const int len = p2arr.size();
		ERR_FAIL_COND(len % 2);
		{
			// A NaN point could not be kept: the point sharing orders by
			// coordinates, and a NaN, equal to whatever it is compared with,
			// would take another point's place (or hand its own to the next
			// point). An infinity orders like any number and is kept; the
			// world bounds made from it are seen to where the owner gives
			// them to the broadphase.
			const PoolVector<Vector2>::Read r = p2arr.read();
			for (int i = 0; i < len; i++) {
				ERR_FAIL_COND_MSG(std::isnan(r[i].x) || std::isnan(r[i].y), "Concave polygon points cannot be NaN.");
			}
		}

		// The old arrays are emptied only after the type, count and NaN checks, so input rejected
		// by those leaves the shape as it was.
		segments.resize(0);
		points.resize(0);
		bvh.resize(0);
		bvh_depth = 1;

		if (len == 0) {
			configure(aabb);
			return;
		}

		// A point entry, point, segment or array the allocator refuses leaves
		// the shape empty: a missing entry would give the next point an index
		// already taken, and the tree build writes every element and node.
		auto refused = [this]() {
			segments.resize(0);
			points.resize(0);
			bvh.resize(0);
			bvh_depth = 1;
			configure(Rect2());
			ERR_PRINT("The arrays of a concave polygon shape cannot be allocated; the shape is left empty.");
		};

		const PoolVector<Vector2>::Read arr = p2arr.read();
		// Equal end points share one entry; the map is ordered by value, so
		// sharing never depends on addresses.
		Map<Point2, int> pointmap;
		auto point_index = [&](const Point2 &p_point) {
			Map<Point2, int>::Element *e = pointmap.find(p_point);
			if (e) {
				return e->value();
			}
			// The map's size before the insertion is the index the point gets in points, so the
			// two must grow together. The segments A-B and B-C are stored as (0, 1) and (1, 2),
			// with three points in all.
			e = pointmap.insert(p_point, pointmap.size());
			if (!e || points.push_back(p_point)) {
				return -1;
			}
			return e->value();
		};
		if (segments.resize(len / 2) != OK) {
			refused();
			return;
		}
		Segment *segment_w = segments.ptrw();
		for (int i = 0; i < len; i += 2) {
			Segment &s = segment_w[i / 2];
			s.points[0] = point_index(arr[i]);
			s.points[1] = s.points[0] < 0 ? -1 : point_index(arr[i + 1]);
			if (s.points[1] < 0) {
				refused();
				return;
			}
		}

		// Grown in the map's order (by x, then y): each growth rounds the
		// far edge, so the order shows in the last bit.
		Map<Point2, int>::Element *E = pointmap.front();
		aabb.position = E->key();
		for (E = E->next(); E; E = E->next()) {
			aabb.expand_to(E->key());
		}

		Vector<BVHBuild> main_vector;
		// Every segment is a leaf and every inner node has two children, so n segments need 2n - 1
		// nodes: 3 segments take 5. The build writes through a raw pointer, so the whole array
		// must exist beforehand.
		if (main_vector.resize(segments.size()) != OK || bvh.resize(segments.size() * 2 - 1) != OK) {
			refused();
			return;
		}
		BVHBuild *build_w = main_vector.ptrw();
		for (int i = 0; i < segments.size(); i++) {
			const Segment &s = segments[i];
			BVHBuild &b = build_w[i];
			b.aabb.position = points[s.points[0]];
			b.aabb.size = Vector2();
			b.aabb.expand_to(points[s.points[1]]);
			b.center.x = double(b.aabb.position.x) + double(b.aabb.size.x) * 0.5;
			b.center.y = double(b.aabb.position.y) + double(b.aabb.size.y) * 0.5;
			b.index = i;
		}
		bvh_depth = 1;
		int next = 0;
		_generate_bvh(build_w, main_vector.size(), 1, bvh.ptrw(), next);
	}
	// A real array leaves the segments as they are.
	configure(aabb);
}

Variant ConcavePolygonShape2DSW::get_data() const {
	PoolVector<Vector2> rsegments;
	const int len = segments.size();
	rsegments.resize(len * 2);
	PoolVector<Vector2>::Write w = rsegments.write();
	for (int i = 0; i < len; i++) {
		w[(i << 1) + 0] = points[segments[i].points[0]];
		w[(i << 1) + 1] = points[segments[i].points[1]];
	}
	w = PoolVector<Vector2>::Write();
	return rsegments;
}

// Calls back once for each segment whose leaf box overlaps the rectangle. The test is on boxes, so
// a slanted segment may be reported without touching the rectangle itself.
void ConcavePolygonShape2DSW::cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const {
	if (segments.size() == 0 || points.size() == 0 || bvh.size() == 0) {
		return;
	}
	int *node_stack = static_cast<int *>(alloca(sizeof(int) * (bvh_depth + 1)));
	int top = 0;
	node_stack[top++] = 0;
	const BVH *nodes = bvh.ptr();
	while (top > 0) {
		const BVH &node = nodes[node_stack[--top]];
		// Strict: a rectangle that only touches a segment's leaf misses it.
		if (!p_local_aabb.intersects(node.aabb)) {
			continue;
		}
		if (node.left < 0) {
			const Segment &s = segments[node.right];
			const Vector2 a = points[s.points[0]];
			const Vector2 b = points[s.points[1]];
			// The segment shape is a temporary on the stack, so the callback must not keep the
			// pointer after it returns.
			SegmentShape2DSW ss(a, b, (b - a).tangent().normalized());
			p_callback(p_userdata, &ss);
			continue;
		}
		node_stack[top++] = node.right;
		node_stack[top++] = node.left;
	}
}
