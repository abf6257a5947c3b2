/*
 * Gives scripts the routines of Geometry and Delaunay2D, with the results put into forms a script
 * can take. A single point that may be missing becomes a Variant, null on a miss; a point with its
 * normal goes through _hit into an array of two or none; lists of polygons go through
 * _polygon_list into an Array; Delaunay triangles become a flat index list. make_atlas also checks
 * and converts its input, by way of _to_size_i. The calls keep no state between them; the
 * singleton pointer is the only thing shared.
 */
#include "core/bind/geometry_bind.h"

#include "core/math/delaunay_2d.h"
#include "core/object/class_db.h"

#include <climits>
#include <cmath>

// Only the first instance becomes the singleton, and it clears the pointer
// as it dies. Repointed at every instance a script makes by name and left
// alone by the destructor, the pointer would be left dangling once that
// instance is freed, and the next caller would use a destroyed object.
_Geometry::_Geometry() {
	if (!singleton) {
		singleton = this;
	}
}

_Geometry::~_Geometry() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Vector<Plane> _Geometry::build_box_planes(const Vector3 &p_extents) {
	return Geometry::build_box_planes(p_extents);
}

// Radius comes before height here, while segment_intersects_cylinder takes height first: both are
// floats, so a swap compiles and describes another shape.
Vector<Plane> _Geometry::build_cylinder_planes(float p_radius, float p_height, int p_sides, Vector3::Axis p_axis) {
	return Geometry::build_cylinder_planes(p_radius, p_height, p_sides, p_axis);
}

Vector<Plane> _Geometry::build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	return Geometry::build_capsule_planes(p_radius, p_height, p_sides, p_lats, p_axis);
}

bool _Geometry::is_point_in_circle(const Vector2 &p_point, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	return Geometry::is_point_in_circle(p_point, p_circle_pos, p_circle_radius);
}

real_t _Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	return Geometry::segment_intersects_circle(p_from, p_to, p_circle_pos, p_circle_radius);
}

Variant _Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b) {
	Vector2 result;
	// A hit is returned as a Vector2 and a miss as null, not as a zero vector: (0, 0) is a real
	// crossing point, for example of the segments from (-1, 0) to (1, 0) and from (0, -1) to (0,
	// 1).
	if (Geometry::segment_intersects_segment_2d(p_from_a, p_to_a, p_from_b, p_to_b, &result)) {
		return result;
	}
	return Variant();
}

// Each line is a point and a direction, not two points. For the line through (1, 1) and (4, 5),
// give (1, 1) and the difference (3, 4).
Variant _Geometry::line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b) {
	Vector2 result;
	if (Geometry::line_intersects_line_2d(p_from_a, p_dir_a, p_from_b, p_dir_b, &result)) {
		return result;
	}
	return Variant();
}

Vector<Vector2> _Geometry::get_closest_points_between_segments_2d(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2) {
	Vector2 r1, r2;
	Geometry::get_closest_points_between_segments_2d(p1, q1, p2, q2, r1, r2);
	Vector<Vector2> points;
	points.push_back(r1);
	points.push_back(r2);
	return points;
}

// The four points come in another order than in the 2D version: p1, p2, q1, q2 here, p1, q1, p2,
// q2 there. Each order is handed to Geometry as it stands, so code moved from one to the other
// must check its arguments. The answer has two entries in either case, r1 and then r2.
Vector<Vector3> _Geometry::get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2) {
	Vector3 r1, r2;
	Geometry::get_closest_points_between_segments(p1, p2, q1, q2, r1, r2);
	Vector<Vector3> points;
	points.push_back(r1);
	points.push_back(r2);
	return points;
}

Vector2 _Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	const Vector2 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_2d(p_point, segment);
}

Vector3 _Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	const Vector3 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment(p_point, segment);
}

Vector2 _Geometry::get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	const Vector2 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_uncapped_2d(p_point, segment);
}

Vector3 _Geometry::get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	const Vector3 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment_uncapped(p_point, segment);
}

int _Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	return Geometry::get_uv84_normal_bit(p_vector);
}

Variant _Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 res;
	if (Geometry::ray_intersects_triangle(p_from, p_dir, p_v0, p_v1, p_v2, &res)) {
		return res;
	}
	return Variant();
}

Variant _Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 res;
	if (Geometry::segment_intersects_triangle(p_from, p_to, p_v0, p_v1, p_v2, &res)) {
		return res;
	}
	return Variant();
}

// The hit point and the normal there, or nothing.
static Vector<Vector3> _hit(bool p_hit, const Vector3 &p_res, const Vector3 &p_norm) {
	// p_res and p_norm have to stay references. The callers write the intersection call and its
	// two outputs in one argument list, whose evaluation order C++ leaves open; passed by value,
	// res and norm could be copied before the call fills them. On a miss neither is read and the
	// array is empty, so a script tests its size before taking the point at 0 or the normal at 1.
	Vector<Vector3> r;
	if (p_hit) {
		r.push_back(p_res);
		r.push_back(p_norm);
	}
	return r;
}

Vector<Vector3> _Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius) {
	Vector3 res, norm;
	return _hit(Geometry::segment_intersects_sphere(p_from, p_to, p_sphere_pos, p_sphere_radius, &res, &norm), res, norm);
}

// No position or axis is given, in contrast to the sphere's centre, so the caller brings the
// segment into the cylinder's own space first.
Vector<Vector3> _Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius) {
	Vector3 res, norm;
	return _hit(Geometry::segment_intersects_cylinder(p_from, p_to, p_height, p_radius, &res, &norm), res, norm);
}

Vector<Vector3> _Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Vector<Plane> &p_planes) {
	Vector3 res, norm;
	return _hit(Geometry::segment_intersects_convex(p_from, p_to, p_planes.ptr(), p_planes.size(), &res, &norm), res, norm);
}

bool _Geometry::point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) const {
	return Geometry::point_is_inside_triangle(s, a, b, c);
}

bool _Geometry::is_polygon_clockwise(const Vector<Vector2> &p_polygon) {
	return Geometry::is_polygon_clockwise(p_polygon);
}

bool _Geometry::is_point_in_polygon(const Point2 &p_point, const Vector<Vector2> &p_polygon) {
	return Geometry::is_point_in_polygon(p_point, p_polygon);
}

Vector<int> _Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	return Geometry::triangulate_polygon(p_polygon);
}

Vector<int> _Geometry::triangulate_delaunay_2d(const Vector<Vector2> &p_points) {
	const Vector<Delaunay2D::Triangle> triangles = Delaunay2D::triangulate(p_points);
	Vector<int> indices;
	// Three entries for each triangle, in the order Delaunay2D gives them: triangles (0, 1, 2) and
	// (1, 3, 2) become 0, 1, 2, 1, 3, 2. Triangle i starts at entry 3 * i, and no triangles give
	// an empty list.
	for (int i = 0; i < triangles.size(); i++) {
		for (int j = 0; j < 3; j++) {
			indices.push_back(triangles[i].points[j]);
		}
	}
	return indices;
}

Vector<Point2> _Geometry::convex_hull_2d(const Vector<Point2> &p_points) {
	return Geometry::convex_hull_2d(p_points);
}

// One 3D polygon against a plane, with one point list back; clip_polygons_2d, close in name, takes
// two 2D polygons and returns a list of polygons.
Vector<Vector3> _Geometry::clip_polygon(const Vector<Vector3> &p_points, const Plane &p_plane) {
	return Geometry::clip_polygon(p_points, p_plane);
}

// Each polygon as a PoolVector2Array, in order.
static Array _polygon_list(const Vector<Vector<Point2>> &p_polygons) {
	// A single result polygon still comes wrapped in a list, and no result is an empty Array, not
	// null, so scripts can loop over the answer without a test.
	Array list;
	for (int i = 0; i < p_polygons.size(); i++) {
		list.push_back(p_polygons[i]);
	}
	return list;
}

Array _Geometry::merge_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
	return _polygon_list(Geometry::merge_polygons_2d(p_polygon_a, p_polygon_b));
}

Array _Geometry::clip_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
	return _polygon_list(Geometry::clip_polygons_2d(p_polygon_a, p_polygon_b));
}

Array _Geometry::intersect_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
	return _polygon_list(Geometry::intersect_polygons_2d(p_polygon_a, p_polygon_b));
}

Array _Geometry::exclude_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
	return _polygon_list(Geometry::exclude_polygons_2d(p_polygon_a, p_polygon_b));
}

Array _Geometry::clip_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
	return _polygon_list(Geometry::clip_polyline_with_polygon_2d(p_polyline, p_polygon));
}

Array _Geometry::intersect_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
	return _polygon_list(Geometry::intersect_polyline_with_polygon_2d(p_polyline, p_polygon));
}

Array _Geometry::offset_polygon_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type) {
	// The cast goes by number alone: the join types of this class must have the same values as
	// those of Geometry, or a script's choice would silently become another. offset_polyline_2d
	// relies on this for the end types as well.
	return _polygon_list(Geometry::offset_polygon_2d(p_polygon, p_delta, (Geometry::PolyJoinType)p_join_type));
}

Array _Geometry::offset_polyline_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	return _polygon_list(Geometry::offset_polyline_2d(p_polygon, p_delta, (Geometry::PolyJoinType)p_join_type, (Geometry::PolyEndType)p_end_type));
}

// Truncates toward zero. A size without an int of that value (not a number,
// infinite, or past the range of int) is refused: converting it is
// undefined, and here gives INT_MIN whatever the value, so a rectangle
// 3e9 tall would be packed as one of -2147483648.
static bool _to_size_i(const Size2 &p_size, Vector2i &r_size) {
	QV_REPORTS_AS("make_atlas"); // a step of make_atlas, whose reports name it
	for (int i = 0; i < 2; i++) {
		const real_t c = p_size[i];
		// The upper test is >= because (real_t)INT_MAX rounds up to 2147483648 when real_t is a
		// float, and no int has that value; INT_MIN is a negative power of two and stays exact, so
		// < is enough below. isfinite has to be there for NaN, for which both comparisons are
		// false.
		ERR_FAIL_COND_V_MSG(!std::isfinite(c) || c < (real_t)INT_MIN || c >= (real_t)INT_MAX, false, "A rectangle size to pack is not a finite integer size.");
		// 12.9 becomes 12. If x passes and y is refused, r_size already holds the new x, so a
		// caller must not use it after false.
		r_size[i] = (int32_t)c;
	}
	return true;
}

Dictionary _Geometry::make_atlas(const Vector<Size2> &p_rects) {
	Dictionary ret;
	Vector<Vector2i> rects;
	bool valid = true;
	// Stops at the first size refused. That size is still pushed, but rects is read only when
	// valid holds. A side of 12.9 is packed as 12, so a script that needs the fraction covered
	// rounds up beforehand.
	for (int i = 0; i < p_rects.size() && valid; i++) {
		Vector2i size;
		valid = _to_size_i(p_rects[i], size);
		rects.push_back(size);
	}
	Vector<Vector2i> result;
	Vector2i size;
	if (valid) {
		Geometry::make_atlas(rects, result, size);
	}

	Vector<Point2> points;
	for (int i = 0; i < result.size(); i++) {
		points.push_back(Point2(result[i].x, result[i].y));
	}
	// Both keys are set on every path: after a refusal points is empty and size comes from the
	// untouched default, so a script can read them without testing that they exist.
	ret["points"] = points;
	ret["size"] = Size2(size.x, size.y);
	return ret;
}

void _Geometry::_bind_methods() {
	ClassDB::bind_method("build_box_planes", &_Geometry::build_box_planes);
	ClassDB::bind_method("build_cylinder_planes", &_Geometry::build_cylinder_planes, Vector3::AXIS_Z);
	ClassDB::bind_method("build_capsule_planes", &_Geometry::build_capsule_planes, Vector3::AXIS_Z);
	ClassDB::bind_method("is_point_in_circle", &_Geometry::is_point_in_circle);
	ClassDB::bind_method("segment_intersects_circle", &_Geometry::segment_intersects_circle);
	ClassDB::bind_method("segment_intersects_segment_2d", &_Geometry::segment_intersects_segment_2d);
	ClassDB::bind_method("line_intersects_line_2d", &_Geometry::line_intersects_line_2d);

	ClassDB::bind_method("get_closest_points_between_segments_2d", &_Geometry::get_closest_points_between_segments_2d);
	ClassDB::bind_method("get_closest_points_between_segments", &_Geometry::get_closest_points_between_segments);

	ClassDB::bind_method("get_closest_point_to_segment_2d", &_Geometry::get_closest_point_to_segment_2d);
	ClassDB::bind_method("get_closest_point_to_segment", &_Geometry::get_closest_point_to_segment);

	ClassDB::bind_method("get_closest_point_to_segment_uncapped_2d", &_Geometry::get_closest_point_to_segment_uncapped_2d);
	ClassDB::bind_method("get_closest_point_to_segment_uncapped", &_Geometry::get_closest_point_to_segment_uncapped);

	ClassDB::bind_method("get_uv84_normal_bit", &_Geometry::get_uv84_normal_bit);

	ClassDB::bind_method("ray_intersects_triangle", &_Geometry::ray_intersects_triangle);
	ClassDB::bind_method("segment_intersects_triangle", &_Geometry::segment_intersects_triangle);
	ClassDB::bind_method("segment_intersects_sphere", &_Geometry::segment_intersects_sphere);
	ClassDB::bind_method("segment_intersects_cylinder", &_Geometry::segment_intersects_cylinder);
	ClassDB::bind_method("segment_intersects_convex", &_Geometry::segment_intersects_convex);
	ClassDB::bind_method("point_is_inside_triangle", &_Geometry::point_is_inside_triangle);

	ClassDB::bind_method("is_polygon_clockwise", &_Geometry::is_polygon_clockwise);
	ClassDB::bind_method("is_point_in_polygon", &_Geometry::is_point_in_polygon);
	ClassDB::bind_method("triangulate_polygon", &_Geometry::triangulate_polygon);
	ClassDB::bind_method("triangulate_delaunay_2d", &_Geometry::triangulate_delaunay_2d);
	ClassDB::bind_method("convex_hull_2d", &_Geometry::convex_hull_2d);
	ClassDB::bind_method("clip_polygon", &_Geometry::clip_polygon);

	ClassDB::bind_method("merge_polygons_2d", &_Geometry::merge_polygons_2d);
	ClassDB::bind_method("clip_polygons_2d", &_Geometry::clip_polygons_2d);
	ClassDB::bind_method("intersect_polygons_2d", &_Geometry::intersect_polygons_2d);
	ClassDB::bind_method("exclude_polygons_2d", &_Geometry::exclude_polygons_2d);

	ClassDB::bind_method("clip_polyline_with_polygon_2d", &_Geometry::clip_polyline_with_polygon_2d);
	ClassDB::bind_method("intersect_polyline_with_polygon_2d", &_Geometry::intersect_polyline_with_polygon_2d);

	ClassDB::bind_method("offset_polygon_2d", &_Geometry::offset_polygon_2d, JOIN_SQUARE);
	// Defaults belong to the last parameters: JOIN_SQUARE is for p_join_type and END_SQUARE for
	// p_end_type. A script can leave out both or just the end type, but has to give the join type
	// to reach the end type.
	ClassDB::bind_method("offset_polyline_2d", &_Geometry::offset_polyline_2d, JOIN_SQUARE, END_SQUARE);

	ClassDB::bind_method("make_atlas", &_Geometry::make_atlas);

	// These names let scripts pass the join and end types to the offset methods; a value added to
	// either enum needs a row here to be reachable by name.
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "OPERATION_UNION", OPERATION_UNION },
		{ "OPERATION_DIFFERENCE", OPERATION_DIFFERENCE },
		{ "OPERATION_INTERSECTION", OPERATION_INTERSECTION },
		{ "OPERATION_XOR", OPERATION_XOR },
		{ "JOIN_SQUARE", JOIN_SQUARE },
		{ "JOIN_ROUND", JOIN_ROUND },
		{ "JOIN_MITER", JOIN_MITER },
		{ "END_POLYGON", END_POLYGON },
		{ "END_JOINED", END_JOINED },
		{ "END_BUTT", END_BUTT },
		{ "END_SQUARE", END_SQUARE },
		{ "END_ROUND", END_ROUND },
	};
	for (const auto &constant : constants) {
		ClassDB::bind_integer_constant("_Geometry", "", constant.name, constant.value);
	}
}
