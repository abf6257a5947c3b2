#ifndef QV_GEOMETRY_H
#define QV_GEOMETRY_H

// Geometry: the static collection of geometry algorithms: clipping a 3D
// polygon by a plane, triangulation, convex decomposition and the convex hull
// of 2D polygons, corners of a convex volume, closest points and segment
// crossings, and polygon booleans and offsets on the Clipper library.
//
// No state is kept between calls; every call owns its temporaries, so all
// operations may run on any thread at once. Arithmetic is in 32-bit floats;
// the small tolerances (0.00001, 1e-20) are compared after widening to double.
//
// Booleans and offsets work on Clipper's 64-bit integers: a coordinate is
// scaled by 100000 and truncated toward zero on the way in, and an integer
// comes back as float / 100000. Input with a NaN or infinite coordinate, or
// one (or an offset) whose scaled value leaves Clipper's range, is refused
// with a report and an empty result; so is any failure inside the library.

#include "core/math/plane.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/templates/vector.h"

// One face of a Geometry::MeshData (declared out here so that it can be
// marked relocatable before MeshData holds a Vector of it).
struct GeometryMeshFace {
	Plane plane; // the normal points out of the solid
	Vector<int> indices; // the face's polygon, in winding order
};
DECLARE_RELOCATABLE(GeometryMeshFace)

class Geometry {
public:
	// A polyhedron as faces with planes, edges and vertices (a convex hull).
	struct MeshData {
		typedef GeometryMeshFace Face;
		struct Edge {
			int a = 0; // vertex indices, a < b
			int b = 0;
		};

		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices; // what every index refers to
	};

	// Boolean operations; any other value acts as OPERATION_UNION.
	enum PolyBooleanOperation : int {
		OPERATION_UNION,
		OPERATION_DIFFERENCE,
		OPERATION_INTERSECTION,
		OPERATION_XOR
	};
	// How offset contours are joined at corners; any other value acts as JOIN_SQUARE.
	enum PolyJoinType : int {
		JOIN_SQUARE,
		JOIN_ROUND,
		JOIN_MITER
	};
	// How an offset path is taken: closed, a closed line, or open with butt,
	// square or round ends.
	enum PolyEndType : int {
		END_POLYGON,
		END_JOINED,
		END_BUTT,
		END_SQUARE,
		END_ROUND
	};

	// The part of the 3D polygon below the plane (distance under -0.00001);
	// vertices within 0.00001 of the plane stay as they are.
	static Vector<Vector3> clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane);

	// Triangle index list of the ear clipping, or empty when it fails.
	static Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon);
	// Convex counter-clockwise parts of a simple polygon; empty (reported) on failure.
	static Vector<Vector<Vector2>> decompose_polygon_in_convex(Vector<Vector2> p_polygon);
	// Counter-clockwise hull from the lowest (x, y) point, which closes it again.
	static Vector<Vector2> convex_hull_2d(Vector<Vector2> p_points);
	// Every corner where three planes meet and no other plane has it above.
	static Vector<Vector3> compute_convex_mesh_points(const Plane *p_planes, int p_plane_count);

	// The point of the segment (two ends) nearest p_point; its first end when degenerate.
	static Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment);
	// Inline: path searches ask it for every edge they look at.
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment) {
		const Vector2 p = p_point - p_segment[0];
		const Vector2 n = p_segment[1] - p_segment[0];
		const real_t l2 = n.length_squared();
		if (l2 < 1e-20) {
			return p_segment[0]; // both ends the same
		}
		const real_t t = p.dot(n) / l2;
		if (t <= 0) {
			return p_segment[0];
		}
		if (t >= 1) {
			return p_segment[1];
		}
		return p_segment[0] + n * t;
	}
	// Whether segment b crosses segment a; the crossing goes to r_result when given.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result);

	/* Point, line and segment queries (geometry_queries.cpp) */

	// The nearest point of the whole line through the segment; its first end when degenerate.
	static Vector3 get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment);
	static Vector2 get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment);
	// The nearest points of segments p1-p2 and q1-q2, one on each. Parallel
	// and point-like segments get a pair of nearest points too.
	static void get_closest_points_between_segments(const Vector3 &p_p1, const Vector3 &p_p2, const Vector3 &p_q1, const Vector3 &p_q2, Vector3 &r_c1, Vector3 &r_c2);
	static void get_closest_points_between_segments_2d(const Vector2 &p_p1, const Vector2 &p_q1, const Vector2 &p_p2, const Vector2 &p_q2, Vector2 &r_c1, Vector2 &r_c2);
	static bool is_point_in_circle(const Vector2 &p_point, const Vector2 &p_circle_pos, real_t p_circle_radius);
	// The fraction along the segment where it first crosses the circle, or -1.
	static real_t segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius);
	// Where two lines (point and direction) cross; false when parallel.
	static bool line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b, Vector2 *r_result);
	static bool point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c);
	// False for fewer than three points.
	static bool is_polygon_clockwise(const Vector<Vector2> &p_polygon);
	// Crossing parity against a point beyond the polygon's bounds.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);

	/* Segments and rays against solids (geometry_queries.cpp) */

	// The crossing in front of the origin (Möller-Trumbore).
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res);
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res);
	// The first surface point the segment meets and the normal there.
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm);
	// The cylinder stands on Z through the origin, from -height/2 to height/2.
	static bool segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res, Vector3 *r_norm);
	// The solid is the intersection of the planes' back sides.
	static bool segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res, Vector3 *r_norm);

	/* Plane sets of convex solids (geometry_queries.cpp); p_axis is 0, 1 or 2 */

	static Vector<Plane> build_box_planes(const Vector3 &p_extents);
	static Vector<Plane> build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, int p_axis);
	static Vector<Plane> build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, int p_axis);
	// Which of 26 direction cells (8 longitudes on 3 latitude bands, then the
	// two poles as 24 and 25) a unit vector falls in.
	static int get_uv84_normal_bit(const Vector3 &p_vector);

	// Places rectangles of the given sizes without overlap in one atlas as
	// close to square as its power-of-two sizes allow (geometry_atlas.cpp);
	// r_result gets each rectangle's position in input order.
	static void make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size);

	// Booleans of two closed polygons; holes come back as separate polygons of opposite winding.
	static Vector<Vector<Point2>> merge_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_UNION, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> clip_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> intersect_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> exclude_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_XOR, p_polygon_a, p_polygon_b);
	}
	// The pieces of the polyline outside, or inside, the polygon.
	static Vector<Vector<Point2>> clip_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polyline, p_polygon, true);
	}
	static Vector<Vector<Point2>> intersect_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polyline, p_polygon, true);
	}

	// Grows (positive delta) or shrinks a closed polygon.
	static Vector<Vector<Point2>> offset_polygon_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type) {
		return _polypath_offset(p_polygon, p_delta, p_join_type, END_POLYGON);
	}
	// Lays a band of half-width delta around a polyline; END_POLYGON is
	// refused, while an end type outside the enumeration offsets the path as
	// a closed polygon (the end table's fallback).
	static Vector<Vector<Point2>> offset_polyline_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
		ERR_FAIL_COND_V(p_end_type == END_POLYGON, Vector<Vector<Point2> >());
		return _polypath_offset(p_polygon, p_delta, p_join_type, p_end_type);
	}

	// The Clipper calls under the public booleans and offsets.
	static Vector<Vector<Point2>> _polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool is_a_open = false);
	static Vector<Vector<Point2>> _polypath_offset(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);
};

#endif // QV_GEOMETRY_H
