// 2D polygon algorithms: ear clipping, hole joining, convex partition and
// decomposition, the 2D hull, plane clipping of 3D polygons, convex volume
// corners and the segment queries. Expected values worked out by hand from
// the algorithms' steps.

#include "core/math/geometry.h"
#include "core/math/polygon_partition.h"
#include "core/math/triangulate.h"

#include "tests/core/math/geometry_test_support.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<int> Indices;
typedef std::vector<Vector2> Points;

TEST(Triangulate, SignedArea) {
	const Vector<Vector2> ccw = vec<Vector2>({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
	const Vector<Vector2> cw = vec<Vector2>({ { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } });
	EXPECT_EQ(Triangulate::get_area(ccw), 1);
	EXPECT_EQ(Triangulate::get_area(cw), -1);
	EXPECT_EQ(Triangulate::get_area(Vector<Vector2>()), 0);
}

TEST(Triangulate, EarOrderAndOrientation) {
	struct Case {
		const char *name;
		Points polygon;
		bool ok;
		Indices triangles;
	};
	const Case cases[] = {
		{ "ccw triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, true, { 2, 0, 1 } },
		{ "cw triangle", { { 0, 1 }, { 1, 0 }, { 0, 0 } }, true, { 0, 2, 1 } },
		{ "ccw square", { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true, { 3, 0, 1, 1, 2, 3 } },
		// The flat corner at (1, 0) waits for the relaxed pass.
		{ "collinear run", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }, true, { 4, 0, 1, 1, 2, 3, 3, 4, 1 } },
		// Self-intersecting: one ear, then none; the found ear stays.
		{ "bow-tie", { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, false, { 3, 2, 1 } },
		{ "two points", { { 0, 0 }, { 1, 0 } }, false, {} },
		// Zero area is taken in reverse; the relaxed pass clips the flat ears.
		{ "all on a line", { { 0, 0 }, { 1, 0 }, { 2, 0 } }, true, { 0, 2, 1 } },
	};
	for (const Case &c : cases) {
		Vector<Vector2> polygon;
		for (const Vector2 &p : c.polygon) {
			polygon.push_back(p);
		}
		Vector<int> result = vec<int>({ 7 }); // appended to, not cleared
		EXPECT_EQ(Triangulate::triangulate(polygon, result), c.ok) << c.name;
		Indices expected = c.triangles;
		expected.insert(expected.begin(), 7);
		EXPECT_EQ(to_std(result), expected) << c.name;

		// The geometry entry point gives all or nothing.
		const Vector<int> all = Geometry::triangulate_polygon(polygon);
		EXPECT_EQ(to_std(all), c.ok ? c.triangles : Indices()) << c.name;
	}
}

TriangulatorPoly make_poly(const Points &p_points, bool p_hole = false) {
	TriangulatorPoly poly;
	EXPECT_TRUE(poly.Init(p_points.size()));
	for (size_t i = 0; i < p_points.size(); i++) {
		poly[i] = p_points[i];
	}
	poly.SetHole(p_hole);
	return poly;
}

Points points_of(const TriangulatorPoly &p_poly) {
	return to_std(p_poly.get_points());
}

TEST(TriangulatorPartition, RemoveHolesCutsTheHoleToAVisibleVertex) {
	List<TriangulatorPoly> in, out;
	in.push_back(make_poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }));
	// A clockwise hole whose rightmost point is (6, 6), the first of equals.
	in.push_back(make_poly({ { 4, 4 }, { 4, 6 }, { 6, 6 }, { 6, 4 } }, true));
	out.push_back(make_poly({ { 1, 1 } })); // appended to

	ASSERT_EQ(TriangulatorPartition::RemoveHoles(&in, &out), 1);
	ASSERT_EQ(out.size(), 2);
	const TriangulatorPoly &joined = out.back()->get();
	EXPECT_FALSE(joined.IsHole());
	// (10, 10) is seen at the sharper angle than (10, 0): both are right of the
	// hole point and in their cones, and the later wins when its direction's x is not smaller.
	const Points expected = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 6, 6 }, { 6, 4 }, { 4, 4 }, { 4, 6 }, { 6, 6 }, { 10, 10 }, { 0, 10 } };
	EXPECT_EQ(points_of(joined), expected);

	// Without holes the polygons are copied in order.
	List<TriangulatorPoly> plain, copied;
	plain.push_back(make_poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }));
	plain.push_back(make_poly({ { 5, 5 } }));
	EXPECT_EQ(TriangulatorPartition::RemoveHoles(&plain, &copied), 1);
	ASSERT_EQ(copied.size(), 2);
	EXPECT_EQ(points_of(copied.back()->get()), Points({ { 5, 5 } }));
}

TEST(TriangulatorPartition, RemoveHolesFailsWithoutAVisibleVertex) {
	List<TriangulatorPoly> in, out;
	in.push_back(make_poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }));
	// Right of every outer vertex: nothing to cut to.
	in.push_back(make_poly({ { 20, 4 }, { 20, 6 }, { 22, 6 }, { 22, 4 } }, true));
	// An empty hole takes nothing away and is passed over.
	in.push_back(make_poly({}, true));
	EXPECT_EQ(TriangulatorPartition::RemoveHoles(&in, &out), 0);
	EXPECT_EQ(out.size(), 0);

	List<TriangulatorPoly> empty_hole_only, out2;
	empty_hole_only.push_back(make_poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }));
	empty_hole_only.push_back(make_poly({}, true));
	EXPECT_EQ(TriangulatorPartition::RemoveHoles(&empty_hole_only, &out2), 1);
	EXPECT_EQ(out2.size(), 1);
}

TEST(TriangulatorPoly, OrientationFixUp) {
	TriangulatorPoly cw = make_poly({ { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } });
	EXPECT_EQ(cw.GetOrientation(), TRIANGULATOR_CW);
	cw.SetOrientation(TRIANGULATOR_CCW);
	EXPECT_EQ(points_of(cw), Points({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }));

	TriangulatorPoly flat = make_poly({ { 0, 0 }, { 2, 0 }, { 1, 0 } });
	EXPECT_EQ(flat.GetOrientation(), 0);
	flat.SetOrientation(TRIANGULATOR_CW);
	EXPECT_EQ(points_of(flat), Points({ { 0, 0 }, { 2, 0 }, { 1, 0 } }));

	// Copies do not share written points.
	TriangulatorPoly copy = cw;
	copy[0] = Vector2(9, 9);
	EXPECT_EQ(cw[0], Vector2(0, 0));
}

// Twice the signed area of a polygon, in double.
double area2(const Vector<Vector2> &p_poly) {
	double a = 0;
	for (int i = 0, j = p_poly.size() - 1; i < p_poly.size(); j = i++) {
		a += (double)p_poly[j].x * p_poly[i].y - (double)p_poly[j].y * p_poly[i].x;
	}
	return a;
}

bool is_convex_ccw(const Vector<Vector2> &p_poly) {
	const int n = p_poly.size();
	for (int i = 0; i < n; i++) {
		const Vector2 &a = p_poly[(i + n - 1) % n];
		const Vector2 &b = p_poly[i];
		const Vector2 &c = p_poly[(i + 1) % n];
		if ((b - a).cross(c - b) < 0) {
			return false;
		}
	}
	return area2(p_poly) > 0;
}

TEST(Geometry, DecomposeConvexAndDegenerateOutlines) {
	struct Case {
		const char *name;
		Points polygon;
		Points part; // the single part expected
	};
	const Case cases[] = {
		{ "convex ccw", { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 0, 1 } }, { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 0, 1 } } },
		{ "convex cw is reversed", { { 0, 1 }, { 2, 1 }, { 2, 0 }, { 0, 0 } }, { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 0, 1 } } },
		{ "two points", { { 0, 0 }, { 1, 1 } }, { { 0, 0 }, { 1, 1 } } },
		{ "collinear", { { 0, 0 }, { 2, 0 }, { 1, 0 } }, { { 0, 0 }, { 2, 0 }, { 1, 0 } } },
		{ "empty", {}, {} },
	};
	for (const Case &c : cases) {
		Vector<Vector2> polygon;
		for (const Vector2 &p : c.polygon) {
			polygon.push_back(p);
		}
		const Vector<Vector<Vector2>> parts = Geometry::decompose_polygon_in_convex(polygon);
		ASSERT_EQ(parts.size(), 1) << c.name;
		EXPECT_EQ(to_std(parts[0]), c.part) << c.name;
	}
}

TEST(Geometry, DecomposeLShapeIntoConvexParts) {
	// An L (clockwise, to be turned): six corners, one reflex at (1, 1).
	const Vector<Vector2> l_shape = vec<Vector2>({ { 0, 0 }, { 0, 2 }, { 1, 2 }, { 1, 1 }, { 2, 1 }, { 2, 0 } });
	const Vector<Vector<Vector2>> parts = Geometry::decompose_polygon_in_convex(l_shape);
	ASSERT_EQ(parts.size(), 2);
	double total = 0;
	for (int i = 0; i < parts.size(); i++) {
		EXPECT_TRUE(is_convex_ccw(parts[i])) << i;
		total += area2(parts[i]);
	}
	EXPECT_DOUBLE_EQ(total, 2 * 3.0);
	// The two parts share the diagonal at the reflex corner, in opposite directions.
	int shared = 0;
	for (int i = 0; i < parts[0].size(); i++) {
		const Vector2 a = parts[0][i], b = parts[0][(i + 1) % parts[0].size()];
		for (int j = 0; j < parts[1].size(); j++) {
			shared += parts[1][j] == b && parts[1][(j + 1) % parts[1].size()] == a;
		}
	}
	EXPECT_EQ(shared, 1);
}

TEST(Geometry, DecomposeReportsWhenNoEarIsFound) {
	// Self-intersecting (the edge from (1, 3) to (4, 2) crosses the one from
	// (3, 1) to (3, 4)): after the ear at (1, 3) no convex corner is left.
	const Vector<Vector2> crossed = vec<Vector2>({ { 4, 1 }, { 3, 1 }, { 3, 4 }, { 1, 3 }, { 4, 2 } });
	ErrorCapture capture;
	EXPECT_EQ(Geometry::decompose_polygon_in_convex(crossed).size(), 0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].error, "Convex decomposing failed!");
	EXPECT_EQ(capture.errors[0].function, "decompose_polygon_in_convex");
	EXPECT_EQ(capture.errors[0].file, "core/math/geometry.cpp");
}

TEST(Geometry, ConvexHull2D) {
	struct Case {
		const char *name;
		Points points;
		Points hull;
	};
	const Case cases[] = {
		{ "none", {}, {} },
		{ "one", { { 3, 4 } }, { { 3, 4 } } },
		{ "collinear", { { 2, 2 }, { 0, 0 }, { 1, 1 }, { 3, 3 } }, { { 0, 0 }, { 3, 3 }, { 0, 0 } } },
		// Nothing pops a point equal to the last one while fewer than two are kept.
		{ "duplicates", { { 1, 1 }, { 1, 1 } }, { { 1, 1 }, { 1, 1 }, { 1, 1 } } },
		{ "square with centre and edge point",
				{ { 1, 1 }, { 0.5f, 0.5f }, { 0, 1 }, { 1, 0 }, { 0, 0 }, { 1, 0.5f }, { 1, 1 } },
				{ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } } },
	};
	for (const Case &c : cases) {
		Vector<Vector2> points;
		for (const Vector2 &p : c.points) {
			points.push_back(p);
		}
		const Vector<Vector2> before = points;
		EXPECT_EQ(to_std(Geometry::convex_hull_2d(points)), c.hull) << c.name;
		EXPECT_EQ(to_std(points), to_std(before)) << c.name; // the caller's order is kept
	}
}

TEST(Geometry, ClipPolygonByPlane) {
	const Plane plane(Vector3(0, 0, 1), 0); // inside is z < 0
	const Vector<Vector3> below = vec<Vector3>({ { 0, 0, -1 }, { 1, 0, -1 }, { 0, 1, -2 } });
	EXPECT_EQ(to_std(Geometry::clip_polygon(below, plane)), to_std(below));
	const Vector<Vector3> above = vec<Vector3>({ { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 2 } });
	EXPECT_EQ(Geometry::clip_polygon(above, plane).size(), 0);
	EXPECT_EQ(Geometry::clip_polygon(Vector<Vector3>(), plane).size(), 0);

	// One corner out: a quadrilateral, crossings where the edges meet z = 0.
	const Vector<Vector3> one_out = vec<Vector3>({ { 0, 0, -1 }, { 2, 0, 1 }, { 0, 2, -1 } });
	EXPECT_EQ(to_std(Geometry::clip_polygon(one_out, plane)),
			std::vector<Vector3>({ { 0, 0, -1 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 2, -1 } }));
	// Two corners out: a triangle.
	const Vector<Vector3> two_out = vec<Vector3>({ { 0, 0, -1 }, { 2, 0, 1 }, { 0, 2, 1 } });
	EXPECT_EQ(to_std(Geometry::clip_polygon(two_out, plane)),
			std::vector<Vector3>({ { 0, 1, 0 }, { 0, 0, -1 }, { 1, 0, 0 } }));
	// Corners within 0.00001 of the plane stay, and make no crossing.
	const Vector<Vector3> touching = vec<Vector3>({ { 0, 0, -1 }, { 1, 0, 0.000005f }, { 1, 1, 1 }, { 0, 1, -0.000005f } });
	EXPECT_EQ(to_std(Geometry::clip_polygon(touching, plane)),
			std::vector<Vector3>({ { 0, 0, -1 }, { 1, 0, 0.000005f }, { 0, 1, -0.000005f } }));
	// Within the band only: nothing is outside, so the polygon comes back whole.
	const Vector<Vector3> flat = vec<Vector3>({ { 0, 0, 0 }, { 1, 0, 0.000005f }, { 0, 1, 0 } });
	EXPECT_EQ(to_std(Geometry::clip_polygon(flat, plane)), to_std(flat));
}

TEST(Geometry, ConvexMeshPoints) {
	// A unit cube: six planes, eight corners, each once.
	const Plane cube[6] = { Plane(1, 0, 0, 1), Plane(-1, 0, 0, 0), Plane(0, 1, 0, 1), Plane(0, -1, 0, 0), Plane(0, 0, 1, 1), Plane(0, 0, -1, 0) };
	std::vector<Vector3> corners = to_std(Geometry::compute_convex_mesh_points(cube, 6));
	std::sort(corners.begin(), corners.end());
	std::vector<Vector3> expected;
	for (int i = 0; i < 8; i++) {
		expected.push_back(Vector3(i >> 2, (i >> 1) & 1, i & 1));
	}
	EXPECT_EQ(corners, expected);

	// A square pyramid: the apex once for every triple of the four sides.
	const float s = 1 / std::sqrt(2.0f);
	const Plane pyramid[5] = { Plane(0, -1, 0, 0), Plane(s, s, 0, s), Plane(-s, s, 0, s), Plane(0, s, s, s), Plane(0, s, -s, s) };
	const std::vector<Vector3> points = to_std(Geometry::compute_convex_mesh_points(pyramid, 5));
	int apex = 0, base = 0;
	for (const Vector3 &p : points) {
		apex += p.is_equal_approx(Vector3(0, 1, 0));
		base += std::fabs(p.y) < 1e-6f;
	}
	EXPECT_EQ(apex, 4);
	EXPECT_EQ(base, 4);
	EXPECT_EQ(points.size(), 8u);
	EXPECT_EQ(Geometry::compute_convex_mesh_points(nullptr, 0).size(), 0);
}

TEST(Geometry, ClosestPointToSegment) {
	const Vector3 seg[2] = { Vector3(0, 0, 0), Vector3(2, 0, 0) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(1, 5, 0), seg), Vector3(1, 0, 0));
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(-3, 1, 0), seg), seg[0]);
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(9, 1, 0), seg), seg[1]);
	const Vector3 point_seg[2] = { Vector3(1, 1, 1), Vector3(1, 1, 1) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(0, 0, 0), point_seg), point_seg[0]);

	const Vector2 seg2[2] = { Vector2(0, 0), Vector2(0, 4) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(3, 1), seg2), Vector2(0, 1));
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(3, -1), seg2), seg2[0]);
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(3, 7), seg2), seg2[1]);
	// Below 1e-20 squared length counts as a point.
	const Vector2 tiny[2] = { Vector2(0, 0), Vector2(1e-11f, 0) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(1, 0), tiny), tiny[0]);
}

TEST(Geometry, SegmentIntersectsSegment2D) {
	struct Case {
		const char *name;
		Vector2 a0, a1, b0, b1;
		bool hit;
		Vector2 at;
	};
	const Case cases[] = {
		{ "cross", { 0, 0 }, { 2, 0 }, { 1, -1 }, { 1, 1 }, true, { 1, 0 } },
		{ "parallel", { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, false, {} },
		{ "collinear overlap", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, false, {} },
		{ "zero-length a", { 1, 1 }, { 1, 1 }, { 0, 0 }, { 2, 2 }, false, {} },
		{ "starts on a, ends right", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, -1 }, true, { 1, 0 } },
		{ "starts on a, ends left", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 1 }, false, {} },
		{ "at a's start", { 0, 0 }, { 2, 0 }, { 0, -1 }, { 0, 1 }, true, { 0, 0 } },
		{ "at a's end", { 0, 0 }, { 2, 0 }, { 2, -1 }, { 2, 1 }, true, { 2, 0 } },
		{ "beyond a's end", { 0, 0 }, { 2, 0 }, { 3, -1 }, { 3, 1 }, false, {} },
	};
	for (const Case &c : cases) {
		Vector2 at(-7, -7);
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.a0, c.a1, c.b0, c.b1, &at), c.hit) << c.name;
		EXPECT_EQ(at, c.hit ? c.at : Vector2(-7, -7)) << c.name;
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.a0, c.a1, c.b0, c.b1, nullptr), c.hit) << c.name;
	}
}

// With little address space left, the working arrays of clipping and of
// the 2D hull are refused: each answers an empty result, with the array's
// report, and writes nothing through the array it did not get.
TEST(GeometryGrowth, WorkingArraysTheAllocatorRefuses) {
	if (!in_allocation_capped_child("GeometryGrowth.WorkingArraysTheAllocatorRefuses", 16)) {
		return;
	}
	Vector<Vector3> polygon;
	ASSERT_EQ(polygon.resize(600000), OK); // 8 MiB; the side array takes 1 MiB
	Vector<Vector2> points;
	ASSERT_EQ(points.resize(1 << 19), OK); // 4 MiB; the hull takes 8 MiB
	for (int i = 0; i < points.size(); i++) {
		points.write[i] = Vector2(i % 1000, i / 1000);
	}
	expect_refused_calls({
			{ "clip_polygon", [&]() {
				 AddressSpaceRoom room(1 << 18);
				 return Geometry::clip_polygon(polygon, Plane(Vector3(0, 1, 0), 0.5f)).empty();
			 } },
			{ "convex_hull_2d", [&]() {
				 AddressSpaceRoom room(1 << 20);
				 return Geometry::convex_hull_2d(points).empty();
			 } },
	});
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
