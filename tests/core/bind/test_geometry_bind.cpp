// The "Geometry" singleton: the shape of its answers (null, pairs, polygon
// lists), the edge cases of each query, the plane sets, the direction cells,
// the answers it shares with the geometry layer, and the atlas packer's
// layouts, tie-breaks and refusals.

#include "core/bind/geometry_bind.h"
#include "core/math/random_pcg.h"
#include "core/object/class_db.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Goes through callv, as a script's call does, so the binding and the conversion of arguments and
// result are tested along with the method. The arguments keep their order.
Variant call(Object &p_obj, const char *p_method, const std::vector<Variant> &p_args) {
	Array args;
	for (const Variant &v : p_args) {
		args.push_back(v);
	}
	return p_obj.callv(p_method, args);
}

// Keeps the points in the given order, which decides the winding of the polygon.
Vector<Vector2> poly(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

// Shared by several tests below. Its order counts as not clockwise for is_polygon_clockwise; the
// reversed square in the table there gives true.
const Vector<Vector2> SQUARE = poly({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) });

} // namespace

TEST(GeometryBind, PointsAndSegments2D) {
	_Geometry g;
	// For the circle the answer is a fraction of the segment: from x = -10 to 10 it meets radius 5
	// at x = -5, after 5 of 20 units, so 0.25. Starting at the centre it leaves at 5 of 10, so
	// 0.5. A point exactly on the circle, such as (3, 4) at radius 5, counts as inside.
	const struct {
		const char *method;
		// For line_intersects_line_2d the second and fourth vectors are directions and not end
		// points: (0, 0) + 5 * (1, 1) and (0, 10) + 5 * (1, -1) meet at (5, 5). Parallel lines and
		// a zero direction have no answer.
		std::vector<Variant> args;
		// "No answer" has two forms: a null Variant where a point is expected, and -1.0 from the
		// circle query, whose result is a number.
		Variant expected;
	} cases[] = {
		{ "is_point_in_circle", { Vector2(3, 4), Vector2(), 5.0 }, true },
		{ "is_point_in_circle", { Vector2(3, 4.01), Vector2(), 5.0 }, false },
		{ "segment_intersects_circle", { Vector2(-10, 0), Vector2(10, 0), Vector2(), 5.0 }, 0.25 },
		{ "segment_intersects_circle", { Vector2(0, 0), Vector2(10, 0), Vector2(), 5.0 }, 0.5 }, // leaving: the exit
		{ "segment_intersects_circle", { Vector2(-1, 0), Vector2(1, 0), Vector2(), 5.0 }, -1.0 }, // wholly inside
		{ "segment_intersects_circle", { Vector2(-10, 9), Vector2(10, 9), Vector2(), 5.0 }, -1.0 },
		{ "segment_intersects_circle", { Vector2(2, 2), Vector2(2, 2), Vector2(), 5.0 }, -1.0 }, // zero length
		{ "segment_intersects_segment_2d", { Vector2(0, 0), Vector2(10, 10), Vector2(0, 10), Vector2(10, 0) }, Vector2(5, 5) },
		{ "segment_intersects_segment_2d", { Vector2(1, 1), Vector2(1, 1), Vector2(0, 10), Vector2(10, 0) }, Variant() },
		{ "segment_intersects_segment_2d", { Vector2(0, 0), Vector2(10, 0), Vector2(2, 0), Vector2(8, 0) }, Variant() }, // collinear
		{ "line_intersects_line_2d", { Vector2(0, 0), Vector2(1, 1), Vector2(0, 10), Vector2(1, -1) }, Vector2(5, 5) },
		{ "line_intersects_line_2d", { Vector2(0, 0), Vector2(1, 1), Vector2(0, 10), Vector2(2, 2) }, Variant() },
		{ "line_intersects_line_2d", { Vector2(0, 0), Vector2(), Vector2(0, 10), Vector2(1, 0) }, Variant() },
		{ "get_closest_point_to_segment_2d", { Vector2(5, 5), Vector2(0, 0), Vector2(10, 0) }, Vector2(5, 0) },
		{ "get_closest_point_to_segment_2d", { Vector2(15, 5), Vector2(0, 0), Vector2(10, 0) }, Vector2(10, 0) },
		{ "get_closest_point_to_segment_2d", { Vector2(15, 5), Vector2(3, 3), Vector2(3, 3) }, Vector2(3, 3) },
		{ "get_closest_point_to_segment_uncapped_2d", { Vector2(15, 5), Vector2(0, 0), Vector2(10, 0) }, Vector2(15, 0) },
		{ "point_is_inside_triangle", { Vector2(1, 1), Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }, true },
		{ "point_is_inside_triangle", { Vector2(1, 1), Vector2(0, 0), Vector2(0, 4), Vector2(4, 0) }, true }, // either winding
		{ "point_is_inside_triangle", { Vector2(3, 3), Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }, false },
		{ "is_polygon_clockwise", { SQUARE }, false },
		{ "is_polygon_clockwise", { poly({ Vector2(0, 10), Vector2(10, 10), Vector2(10, 0), Vector2(0, 0) }) }, true },
		{ "is_polygon_clockwise", { poly({ Vector2(0, 0), Vector2(1, 1) }) }, false },
		{ "is_point_in_polygon", { Vector2(5, 5), SQUARE }, true },
		{ "is_point_in_polygon", { Vector2(15, 5), SQUARE }, false },
		{ "is_point_in_polygon", { Vector2(5, 5), poly({ Vector2(0, 0), Vector2(10, 10) }) }, false },
		// A repeated vertex makes an edge of no length, which never counts.
		{ "is_point_in_polygon", { Vector2(5, 5), poly({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }) }, true },
	};
	for (const auto &c : cases) {
		// The first argument is printed as well, since many cases share a method name.
		EXPECT_EQ(call(g, c.method, c.args), c.expected) << c.method << " " << String(Variant(c.args[0])).utf8().get_data();
	}
}

TEST(GeometryBind, ClosestPointsBetweenSegments) {
	_Geometry g;
	// The first point of the pair lies on the first segment and the second on the second. The
	// upright segment ends at (5, 1), above the other one, so that end is the nearest point and
	// (5, 0) lies right below it.
	Vector<Vector2> pair2 = g.get_closest_points_between_segments_2d(Vector2(0, 0), Vector2(10, 0), Vector2(5, 5), Vector2(5, 1));
	// Stops the test on a wrong size, because the lines below index the result.
	ASSERT_EQ(pair2.size(), 2);
	EXPECT_EQ(pair2[0], Vector2(5, 0));
	EXPECT_EQ(pair2[1], Vector2(5, 1));
	// Point-like and parallel segments go through their own branches.
	pair2 = g.get_closest_points_between_segments_2d(Vector2(1, 1), Vector2(1, 1), Vector2(2, 2), Vector2(2, 2));
	EXPECT_EQ(pair2[0], Vector2(1, 1));
	EXPECT_EQ(pair2[1], Vector2(2, 2));
	// Parallel, and their x ranges 0 to 10 and 12 to 20 do not overlap, so the answer is the pair
	// of facing ends.
	pair2 = g.get_closest_points_between_segments_2d(Vector2(0, 0), Vector2(10, 0), Vector2(12, 3), Vector2(20, 3));
	EXPECT_EQ(pair2[0], Vector2(10, 0));
	EXPECT_EQ(pair2[1], Vector2(12, 3));

	const struct {
		// p1 to p2 is the first segment and q1 to q2 the second; c1 and c2 are the expected
		// nearest points on them, in that order.
		Vector3 p1, p2, q1, q2, c1, c2;
	} cases[] = {
		{ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(5, -5, 3), Vector3(5, 5, 3), Vector3(5, 0, 0), Vector3(5, 0, 3) },
		{ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(20, 5, 0), Vector3(20, 15, 0), Vector3(10, 0, 0), Vector3(20, 5, 0) },
		// Parallel, and a point against a segment: an answer on both, not NaN.
		{ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(12, 2, 0), Vector3(20, 2, 0), Vector3(10, 0, 0), Vector3(12, 2, 0) },
		{ Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(4, 3, 0), Vector3(4, 3, 0), Vector3(4, 0, 0), Vector3(4, 3, 0) },
		{ Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 0, 0), Vector3(0, 4, 0), Vector3(1, 1, 1), Vector3(0, 1, 0) },
	};
	for (const auto &c : cases) {
		Vector<Vector3> pair = g.get_closest_points_between_segments(c.p1, c.p2, c.q1, c.q2);
		ASSERT_EQ(pair.size(), 2);
		// Compared approximately, as these points come out of divisions and may be off in the last
		// digits.
		EXPECT_TRUE(pair[0].is_equal_approx(c.c1)) << String(pair[0]).utf8().get_data();
		EXPECT_TRUE(pair[1].is_equal_approx(c.c2)) << String(pair[1]).utf8().get_data();
	}
}

TEST(GeometryBind, RaysAndSegmentsAgainstSolids) {
	_Geometry g;
	// A right triangle in the plane z = 0 with its corner at the origin. (1, 1) lies inside it, so
	// the cases below differ only in direction, start and length.
	const Vector3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
	const struct {
		const char *method;
		// The second vector is a direction for the ray but an end point for the segment. That is
		// why a segment from z = 5 to z = 1 misses a triangle that a ray the same way would hit.
		std::vector<Variant> args;
		Variant expected;
	} cases[] = {
		{ "ray_intersects_triangle", { Vector3(1, 1, 5), Vector3(0, 0, -1), a, b, c }, Vector3(1, 1, 0) },
		{ "ray_intersects_triangle", { Vector3(1, 1, 5), Vector3(0, 0, 1), a, b, c }, Variant() }, // behind the origin
		{ "ray_intersects_triangle", { Vector3(1, 1, 0), Vector3(0, 0, -1), a, b, c }, Variant() }, // at it
		{ "ray_intersects_triangle", { Vector3(1, 1, 5), Vector3(1, 0, 0), a, b, c }, Variant() }, // parallel
		{ "segment_intersects_triangle", { Vector3(1, 1, 5), Vector3(1, 1, -5), a, b, c }, Vector3(1, 1, 0) },
		{ "segment_intersects_triangle", { Vector3(1, 1, 5), Vector3(1, 1, 1), a, b, c }, Variant() }, // stops short
	};
	for (const auto &t : cases) {
		EXPECT_EQ(call(g, t.method, t.args), t.expected) << t.method;
	}

	// A hit is two vectors: the point of entry, then the surface normal there. A miss is an empty
	// list, so the size must be checked before indexing.
	Vector<Vector3> hit = g.segment_intersects_sphere(Vector3(-10, 0, 0), Vector3(10, 0, 0), Vector3(), 2);
	ASSERT_EQ(hit.size(), 2);
	EXPECT_EQ(hit[0], Vector3(-2, 0, 0));
	EXPECT_EQ(hit[1], Vector3(-1, 0, 0));
	EXPECT_EQ(g.segment_intersects_sphere(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(), 2).size(), 0); // starts inside
	// Passes the sphere at a distance of 5, well outside its radius of 2.
	EXPECT_EQ(g.segment_intersects_sphere(Vector3(0, 5, 0), Vector3(10, 5, 0), Vector3(), 2).size(), 0);

	// Cylinder on Z, height 4, radius 1: through the side, through a cap,
	// and along Z (any side direction).
	hit = g.segment_intersects_cylinder(Vector3(-5, 0, 0), Vector3(5, 0, 0), 4, 1);
	ASSERT_EQ(hit.size(), 2);
	EXPECT_TRUE(hit[0].is_equal_approx(Vector3(-1, 0, 0)));
	// The same vector as the point of entry, because a point on the side of a cylinder of radius 1
	// around the origin equals its own normal.
	EXPECT_TRUE(hit[1].is_equal_approx(Vector3(-1, 0, 0)));
	hit = g.segment_intersects_cylinder(Vector3(0.5, 0, 5), Vector3(0.5, 0, -5), 4, 1);
	ASSERT_EQ(hit.size(), 2);
	// Height 4 is centred on the origin, so the cap lies at z = 2. The normal then points along Z
	// and not outwards from the axis.
	EXPECT_TRUE(hit[0].is_equal_approx(Vector3(0.5, 0, 2)));
	EXPECT_TRUE(hit[1].is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_EQ(g.segment_intersects_cylinder(Vector3(-5, 3, 0), Vector3(5, 3, 0), 4, 1).size(), 0);

	// The arguments are half sizes: the faces lie at x = ±1, y = ±2 and z = ±3, so a segment
	// coming up along Y enters at y = -2.
	Vector<Plane> box = g.build_box_planes(Vector3(1, 2, 3));
	hit = g.segment_intersects_convex(Vector3(0, -10, 0), Vector3(0, 10, 0), box);
	ASSERT_EQ(hit.size(), 2);
	EXPECT_EQ(hit[0], Vector3(0, -2, 0));
	EXPECT_EQ(hit[1], Vector3(0, -1, 0));
	// Ends at y = -5, before it reaches the face at -2. Testing the endless line instead of the
	// segment would wrongly give a hit.
	EXPECT_EQ(g.segment_intersects_convex(Vector3(0, -10, 0), Vector3(0, -5, 0), box).size(), 0);
	// Without planes there is no face to enter through, so the answer is a miss.
	EXPECT_EQ(g.segment_intersects_convex(Vector3(0, -10, 0), Vector3(0, 10, 0), Vector<Plane>()).size(), 0);
	// Planes come in from scripts as an Array.
	EXPECT_EQ(Vector<Vector3>(call(g, "segment_intersects_convex", { Vector3(0, -10, 0), Vector3(0, 10, 0), Array(call(g, "build_box_planes", { Vector3(1, 2, 3) })) })).size(), 2);
}

TEST(GeometryBind, PlaneSets) {
	_Geometry g;
	const Vector<Plane> box = g.build_box_planes(Vector3(1, 2, 3));
	ASSERT_EQ(box.size(), 6);
	// The planes come in pairs, the positive side of an axis before the negative: index 1 is -X at
	// distance 1 and index 5 is -Z at distance 3.
	EXPECT_EQ(box[1], Plane(Vector3(-1, 0, 0), 1));
	EXPECT_EQ(box[5], Plane(Vector3(0, 0, -1), 3));

	// Radius 1, height 2 and 4 sides give 4 side planes followed by 2 caps. The caps lie at half
	// the height, hence the distance of 1 below.
	const Vector<Plane> cylinder = g.build_cylinder_planes(1, 2, 4, Vector3::AXIS_Z);
	ASSERT_EQ(cylinder.size(), 6);
	const double angles[] = { 0, Math_PI / 2, Math_PI, 3 * Math_PI / 2 };
	for (int i = 0; i < 4; i++) {
		// The expected normals are worked out in double and then cut to float, because the
		// comparison needs the same rounding: the cosine of a quarter turn comes out as a tiny
		// number and not as 0.
		EXPECT_EQ(cylinder[i], Plane(Vector3((float)std::cos(angles[i]), (float)std::sin(angles[i]), 0), 1)) << i;
	}
	EXPECT_EQ(cylinder[4], Plane(Vector3(0, 0, 1), 1));
	EXPECT_EQ(cylinder[5], Plane(Vector3(0, 0, -1), 1));
	// Without sides just the two caps remain.
	EXPECT_EQ(g.build_cylinder_planes(1, 2, 0).size(), 2);

	const float r = 0.5f, h = 3;
	const Vector<Plane> capsule = g.build_capsule_planes(r, h, 3, 2, Vector3::AXIS_Y);
	// 3 sides, each with its own plane and 2 pairs for the latitudes: 3 * (1 + 2 * 2) = 15.
	ASSERT_EQ(capsule.size(), 15);
	// Each side: its plane, then a pair per latitude; the last pair lies along the axis.
	EXPECT_EQ(capsule[3], Plane(Vector3(0, 1, 0), h / 2 + r));
	EXPECT_EQ(capsule[4], Plane(Vector3(0, -1, 0), h / 2 + r));
	// Its end planes are made per side, so with no sides the list is empty, where the cylinder
	// still has its caps.
	EXPECT_EQ(g.build_capsule_planes(r, h, 0, 2).size(), 0);

	// An axis that is none of X, Y, Z is refused.
	ErrorCapture errors;
	EXPECT_EQ(g.build_cylinder_planes(1, 2, 4, (Vector3::Axis)3).size(), 0);
	EXPECT_EQ(g.build_capsule_planes(1, 2, 4, 2, (Vector3::Axis)-1).size(), 0);
	// One report for each of the two refused calls.
	EXPECT_EQ(errors.count(), 2u);
}

TEST(GeometryBind, DirectionCells) {
	_Geometry g;
	// The poles have cells of their own, 24 and 25. The others fit bands of 8 longitudes, the
	// equator's starting at 8: +Z is at longitude 4 and gives 8 + 4 = 12, and +X at longitude 6
	// gives 14. The slanted normal lies in the band before it and gives 0 + 4.
	const struct {
		Vector3 normal;
		int cell;
	} cases[] = {
		{ Vector3(0, 1, 0), 24 },
		{ Vector3(0, -1, 0), 25 },
		{ Vector3(0, 0, 1), 12 }, // the equator band, half way round from -Z
		{ Vector3(0, 0, -1), 8 }, // π + atan2(0, -1) = 2π: longitude 8 wraps to 0
		{ Vector3(1, 0, 0), 14 },
		{ Vector3(0, 0.7071068f, 0.7071068f), 4 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(g.get_uv84_normal_bit(c.normal), c.cell) << String(c.normal).utf8().get_data();
	}
}

TEST(GeometryBind, AnswersAreTheGeometryLayers) {
	// The wrapper's delegated answers equal the layer's own, converted.
	_Geometry g;
	Pcg32Generator rng;
	// A fixed seed makes each run use the same points, so a failure can be repeated.
	rng.set_seed(42);
	for (int i = 0; i < 200; i++) {
		Vector<Vector2> points;
		for (int j = 0; j < 12; j++) {
			points.push_back(Vector2(rng.randf_range(-50.0f, 50.0f), rng.randf_range(-50.0f, 50.0f)));
		}
		EXPECT_EQ(Variant(g.convex_hull_2d(points)), Variant(Geometry::convex_hull_2d(points)));
		const Vector2 p(rng.randf_range(-50.0f, 50.0f), rng.randf_range(-50.0f, 50.0f));
		// The layer takes a segment as an array of two points where the wrapper takes two
		// arguments, so this also shows that the ends are passed on in the right order.
		const Vector2 seg[2] = { points[0], points[1] };
		EXPECT_EQ(g.get_closest_point_to_segment_2d(p, seg[0], seg[1]), Geometry::get_closest_point_to_segment_2d(p, seg));
		Vector2 crossing;
		const bool crosses = Geometry::segment_intersects_segment_2d(points[2], points[3], points[4], points[5], &crossing);
		// The crossing point is used only if the layer reports a crossing; otherwise the wrapper
		// must answer null and not some default point.
		EXPECT_EQ(g.segment_intersects_segment_2d(points[2], points[3], points[4], points[5]), crosses ? Variant(crossing) : Variant());
	}
	// The two squares overlap in the corner from (5, 5) to (10, 10), so the merge has real work to
	// do.
	const Vector<Vector<Point2>> layer = Geometry::merge_polygons_2d(SQUARE, poly({ Vector2(5, 5), Vector2(15, 5), Vector2(15, 15), Vector2(5, 15) }));
	const Array merged = g.merge_polygons_2d(SQUARE, poly({ Vector2(5, 5), Vector2(15, 5), Vector2(15, 15), Vector2(5, 15) }));
	ASSERT_EQ(merged.size(), layer.size());
	// Each polygon must reach scripts as a packed array of 2D vectors and not as a generic Array.
	EXPECT_EQ(merged[0].get_type(), Variant::POOL_VECTOR2_ARRAY);
	EXPECT_EQ(merged[0], Variant(layer[0]));
}

TEST(GeometryBind, PolygonListsAndTriangulation) {
	_Geometry g;
	EXPECT_EQ(g.intersect_polygons_2d(SQUARE, poly({ Vector2(20, 20), Vector2(30, 20), Vector2(30, 30) })).size(), 0);
	// The second polygon covers the square completely, so nothing is left and the list is empty.
	EXPECT_EQ(g.clip_polygons_2d(SQUARE, poly({ Vector2(-1, -1), Vector2(11, -1), Vector2(11, 11), Vector2(-1, 11) })).size(), 0);
	EXPECT_EQ(g.offset_polygon_2d(SQUARE, 1).size(), 1);
	EXPECT_EQ(g.offset_polyline_2d(poly({ Vector2(0, 0), Vector2(10, 0) }), 1).size(), 1); // END_SQUARE by default
	{
		ErrorCapture errors;
		// A polyline is open, so the end type meant for closed polygons is refused with a report
		// and an empty list.
		EXPECT_EQ(g.offset_polyline_2d(poly({ Vector2(0, 0), Vector2(10, 0) }), 1, _Geometry::JOIN_SQUARE, _Geometry::END_POLYGON).size(), 0);
		EXPECT_EQ(errors.last(), "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2> >()");
	}
	// The result is a list of indices, three per triangle: four corners give two triangles and so
	// 6 numbers. The Delaunay case below counts the same way.
	EXPECT_EQ(g.triangulate_polygon(SQUARE).size(), 6);
	EXPECT_EQ(g.triangulate_delaunay_2d(poly({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1) })).size(), 6);
	Vector<Vector3> clipped = g.clip_polygon(Vector<Vector3>(), Plane(Vector3(0, 1, 0), 0));
	EXPECT_EQ(clipped.size(), 0);
}

TEST(GeometryBind, AtlasLayouts) {
	_Geometry g;
	const struct {
		std::vector<Vector2> sizes;
		// Places are listed in the order of the input and not in the order of packing. In the case
		// with four sizes the second, 4 by 4, is placed first at (0, 0), yet stays second in the
		// list.
		std::vector<Vector2> points;
		// In that case the three rectangles of width 2 stack at x = 4 with heights 1, 1 and 3,
		// which makes the atlas 4 + 2 = 6 wide and 5 tall.
		Vector2 size;
	} cases[] = {
		{ { Vector2(3, 5) }, { Vector2(0, 0) }, Vector2(3, 5) },
		// Equal aspects: the narrower atlas wins, so the two stack.
		{ { Vector2(2, 2), Vector2(2, 2) }, { Vector2(0, 0), Vector2(0, 2) }, Vector2(2, 4) },
		{ { Vector2(2.9, 3.99) }, { Vector2(0, 0) }, Vector2(2, 3) }, // truncated first
		// Widest first; a small one stacks on the one before while under the limit.
		{ { Vector2(2, 1), Vector2(4, 4), Vector2(2, 1), Vector2(2, 3) }, { Vector2(4, 0), Vector2(0, 0), Vector2(4, 1), Vector2(4, 2) }, Vector2(6, 5) },
		// A negative height lowers its columns: at width 4 the second sits
		// beside the first, but the stack at width 2 is square.
		{ { Vector2(2, 2), Vector2(2, -1) }, { Vector2(0, 0), Vector2(0, 2) }, Vector2(2, 2) },
		// Negative widths come last and take no columns.
		{ { Vector2(-2, 1), Vector2(4, 4), Vector2(-1, 3) }, { Vector2(4, 0), Vector2(0, 0), Vector2(4, 0) }, Vector2(4, 4) },
		// Heights that add up past the range of int, side by side in every layout.
		{ { Vector2(3, 2e9), Vector2(1, 2e9) }, { Vector2(0, 0), Vector2(3, 0) }, Vector2(4, 2e9) },
	};
	for (const auto &c : cases) {
		Vector<Vector2> sizes;
		for (const Vector2 &s : c.sizes) {
			sizes.push_back(s);
		}
		const Dictionary d = g.make_atlas(sizes);
		// The order of the keys is visible to scripts that walk the dictionary, so "points" must
		// stay the first one.
		EXPECT_EQ(d.keys()[0], Variant("points"));
		const Vector<Vector2> points = d["points"];
		ASSERT_EQ(points.size(), (int)c.points.size());
		for (int i = 0; i < points.size(); i++) {
			// Compared exactly: sizes are cut to whole numbers before packing, so no rounding can
			// creep in.
			EXPECT_EQ(points[i], c.points[i]) << i;
		}
		EXPECT_EQ(Vector2(d["size"]), c.size);
	}
}

TEST(GeometryBind, AtlasPlacementsNeverOverlap) {
	_Geometry g;
	Pcg32Generator rng;
	rng.set_seed(7);
	Vector<Vector2> sizes;
	for (int i = 0; i < 300; i++) {
		// Sides run from 1 to 40, so none of the rectangles is empty and an overlap test means
		// something for all of them.
		sizes.push_back(Vector2(1 + rng.randi() % 40, 1 + rng.randi() % 40));
	}
	const Dictionary d = g.make_atlas(sizes);
	const Vector<Vector2> points = d["points"];
	const Vector2 atlas = d["size"];
	ASSERT_EQ(points.size(), sizes.size());
	for (int i = 0; i < sizes.size(); i++) {
		const Rect2 r(points[i], sizes[i]);
		// Placement alone is not enough: the reported size must also cover the rectangle. Touching
		// the border is allowed.
		EXPECT_TRUE(Rect2(Vector2(), atlas).encloses(r)) << i;
		// Starts past i, so each pair is tested once, 44850 pairs for 300 rectangles. The ASSERT
		// inside ends the test at the first overlap instead of printing thousands.
		for (int j = i + 1; j < sizes.size(); j++) {
			ASSERT_FALSE(r.intersects(Rect2(points[j], sizes[j]))) << i << " " << j;
		}
	}
}

// Sizes of either sign: the rectangles that take columns (positive widths)
// lie inside the atlas's width, whatever the negative ones before them did
// to the offset (widest first, so none of those comes before them).
TEST(GeometryBind, AtlasColumnsWithNegativeSizes) {
	_Geometry g;
	Pcg32Generator rng;
	rng.set_seed(11);
	ErrorCapture errors; // lists without area are refused
	for (int round = 0; round < 200; round++) {
		Vector<Vector2> sizes;
		const int count = 1 + rng.randi() % 40;
		for (int i = 0; i < count; i++) {
			// The cast makes the subtraction signed: a remainder of 0 gives -30 and one of 60
			// gives 30. Zero can occur as well, for either side.
			sizes.push_back(Vector2(int(rng.randi() % 61) - 30, int(rng.randi() % 61) - 30));
		}
		const Dictionary d = g.make_atlas(sizes);
		const Vector<Vector2> points = d["points"];
		const Vector2 atlas = d["size"];
		// There are just two outcomes: a refused list gives no points, and an accepted one gives a
		// point for each size, so sizes[i] below belongs to points[i].
		ASSERT_TRUE(points.size() == 0 || points.size() == sizes.size()) << round;
		for (int i = 0; i < points.size(); i++) {
			// Only positive widths are checked; a rectangle of zero or negative width takes no
			// columns and may sit at the right border.
			if (sizes[i].x > 0) {
				ASSERT_GE(points[i].x, 0) << round << " " << i;
				ASSERT_LE(points[i].x + sizes[i].x, atlas.x) << round << " " << i;
			}
		}
	}
}

TEST(GeometryBind, AtlasRefusals) {
	_Geometry g;
	const struct {
		std::vector<Vector2> sizes;
		// The expected text, which for the empty list is the failed condition itself and for the
		// others a message; the check below therefore accepts it in either field.
		const char *why;
	} cases[] = {
		{ {}, "Condition \"p_rects.size() == 0\" is true." },
		{ { Vector2(4097, 1) }, "A rectangle wider than 4096 does not fit any atlas." },
		{ { Vector2(0, 5), Vector2(0, 3) }, "The rectangles have no area to pack." },
		{ { Vector2(5, 0) }, "The rectangles have no area to pack." },
		{ { Vector2(-5, 2) }, "The rectangles have no area to pack." },
		{ { Vector2(2, -3) }, "The rectangles have no area to pack." },
		{ { Vector2(NAN, 2) }, "A rectangle size to pack is not a finite integer size." },
		{ { Vector2(1, 3e9) }, "A rectangle size to pack is not a finite integer size." },
		{ { Vector2(1, 2e9), Vector2(1, 2e9) }, "The rectangles are too tall to pack into one atlas." },
	};
	// The height limit is that of int, 2147483647. 3e9 is over it by itself. 2e9 is not, but two
	// of width 1 start in an atlas of width 1, where they stack to 4e9. In the layouts above, two
	// just as tall pass because the widths 3 and 1 fit side by side.
	for (const auto &c : cases) {
		Vector<Vector2> sizes;
		for (const Vector2 &s : c.sizes) {
			sizes.push_back(s);
		}
		// Set up anew for each case, so the count of 1 below covers this call alone.
		ErrorCapture errors;
		const Dictionary d = g.make_atlas(sizes);
		EXPECT_EQ(Vector<Vector2>(d["points"]).size(), 0) << c.why;
		// A refusal still returns both entries, with no points and a zero size, so a script can
		// read them without testing for missing keys.
		EXPECT_EQ(Vector2(d["size"]), Vector2()) << c.why;
		// Exactly one report: a refused list must not run on into the later checks and report
		// again.
		ASSERT_EQ(errors.count(), 1u) << c.why;
		EXPECT_TRUE(errors.errors[0].error == c.why || errors.errors[0].message == c.why) << errors.errors[0].error << " " << errors.errors[0].message;
		// The report must name make_atlas itself, even if the check that failed were moved to a
		// helper.
		EXPECT_EQ(errors.errors[0].function, "make_atlas") << c.why;
	}
}

} // namespace QV_TEST_UNIT
