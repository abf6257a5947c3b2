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
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment);
	// Whether segment b crosses segment a; the crossing goes to r_result when given.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result);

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
	// Lays a band of half-width delta around a polyline; END_POLYGON and end
	// types outside the enumeration are refused.
	static Vector<Vector<Point2>> offset_polyline_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
		ERR_FAIL_COND_V(p_end_type == END_POLYGON, Vector<Vector<Point2> >());
		ERR_FAIL_COND_V(p_end_type < END_POLYGON || p_end_type > END_ROUND, Vector<Vector<Point2> >());
		return _polypath_offset(p_polygon, p_delta, p_join_type, p_end_type);
	}

	// The Clipper calls under the public booleans and offsets.
	static Vector<Vector<Point2>> _polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool is_a_open = false);
	static Vector<Vector<Point2>> _polypath_offset(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);
};

#endif // QV_GEOMETRY_H
