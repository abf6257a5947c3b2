// The collision solver's routing (planes, rays, concave shapes, convex
// pairs), its point order, and the distance queries with GJK underneath.

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/gjk_epa.h"

#include "tests/servers/physics/shape_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A ray pointing down (local +Z to world -Y) from p_origin.
Transform ray_down(const Vector3 &p_origin) {
	return Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), p_origin);
}

// Two triangles making the square x, z in [-p_half, p_half] at height 0,
// facing up.
PoolVector<Vector3> floor_quad(real_t p_half) {
	const Vector3 a(-p_half, 0, -p_half), b(p_half, 0, -p_half), c(-p_half, 0, p_half), d(p_half, 0, p_half);
	return shape_points({ a, b, c, b, d, c });
}

// The data of a 2 x 2 height map of unit cells.
Dictionary height_grid(const PoolVector<real_t> &p_heights) {
	Dictionary grid;
	grid["width"] = 2;
	grid["depth"] = 2;
	grid["cell_size"] = 1.0;
	grid["heights"] = p_heights;
	return grid;
}

} // namespace

TEST(CollisionSolverSW, PairsWithoutATestReportNothing) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	RayShapeSW ray;
	ConcavePolygonShapeSW mesh;
	mesh.set_data(floor_quad(5));
	HeightMapShapeSW map;
	const Dictionary grid = height_grid(PoolVector<real_t>());
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	struct Case {
		const char *what;
		const ShapeSW *a, *b;
	};
	const Case cases[] = {
		{ "plane-plane", &plane, &plane },
		{ "plane-ray", &plane, &ray },
		{ "ray-plane", &ray, &plane },
		{ "ray-ray", &ray, &ray },
		{ "concave-concave", &mesh, &mesh },
		{ "concave-height map", &mesh, &map },
		{ "plane-concave: no supports", &plane, &mesh },
		{ "box-height map: no triangles", &box, &map },
		{ "ray-height map: never hit", &ray, &map },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		ContactRecorder rec;
		Vector3 axis(0, 0, 7);
		EXPECT_FALSE(CollisionSolverSW::solve_static(c.a, Transform(), c.b, Transform(), ContactRecorder::add, &rec, &axis)) << c.what;
		EXPECT_TRUE(rec.contacts.empty()) << c.what;
		EXPECT_EQ(axis, Vector3(0, 0, 7)) << c.what;
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST(CollisionSolverSW, PlanesTakeTheSupportsBelowThem) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	// Resting exactly on the plane: not below it.
	EXPECT_FALSE(CollisionSolverSW::solve_static(&plane, Transform(), &box, Transform(Basis(), Vector3(0, 1, 0)), nullptr, nullptr));

	// Sunk 0.25 into a plane raised by its transform, each way round.
	const Transform raised(Basis(), Vector3(0, 2, 0));
	const Transform sunk(Basis(), Vector3(3, 2.75, 0));
	ContactRecorder plane_first, box_first;
	ASSERT_TRUE(CollisionSolverSW::solve_static(&plane, raised, &box, sunk, ContactRecorder::add, &plane_first));
	ASSERT_TRUE(CollisionSolverSW::solve_static(&box, sunk, &plane, raised, ContactRecorder::add, &box_first));
	ASSERT_EQ(plane_first.contacts.size(), 4u);
	ASSERT_EQ(box_first.contacts.size(), 4u);
	for (size_t i = 0; i < 4; i++) {
		EXPECT_NEAR(plane_first.contacts[i].a.y, 2, 1e-5);
		EXPECT_NEAR(plane_first.contacts[i].b.y, 1.75, 1e-5);
		EXPECT_EQ(box_first.contacts[i].a, plane_first.contacts[i].b);
		EXPECT_EQ(box_first.contacts[i].b, plane_first.contacts[i].a);
	}

	// So far out that the depth overflows: the box is below the plane, but
	// contact points that are not finite numbers are not reported.
	PlaneShapeSW tilted;
	tilted.set_data(Plane(Vector3(0.6, 0.8, 0), 0));
	ContactRecorder overflowed;
	EXPECT_TRUE(CollisionSolverSW::solve_static(&tilted, Transform(), &box, Transform(Basis(), Vector3(-3e38, -3e38, 0)), ContactRecorder::add, &overflowed));
	EXPECT_TRUE(overflowed.contacts.empty());
}

TEST(CollisionSolverSW, RaysReportTheirEndAndTheFirstHit) {
	RayShapeSW ray;
	Dictionary ray_data;
	ray_data["length"] = 10;
	ray.set_data(ray_data);
	SphereShapeSW sphere;
	sphere.set_data(1.0);

	ContactRecorder ray_first, sphere_first;
	ASSERT_TRUE(CollisionSolverSW::solve_static(&ray, ray_down(Vector3(0, 5, 0)), &sphere, Transform(), ContactRecorder::add, &ray_first));
	ASSERT_TRUE(CollisionSolverSW::solve_static(&sphere, Transform(), &ray, ray_down(Vector3(0, 5, 0)), ContactRecorder::add, &sphere_first));
	ASSERT_EQ(ray_first.contacts.size(), 1u);
	EXPECT_TRUE(vector_near(ray_first.contacts[0].a, Vector3(0, -5, 0)));
	EXPECT_TRUE(vector_near(ray_first.contacts[0].b, Vector3(0, 1, 0)));
	ASSERT_EQ(sphere_first.contacts.size(), 1u);
	EXPECT_TRUE(vector_near(sphere_first.contacts[0].a, Vector3(0, 1, 0)));
	EXPECT_FALSE(CollisionSolverSW::solve_static(&ray, ray_down(Vector3(3, 5, 0)), &sphere, Transform(), ContactRecorder::add, &ray_first));

	// Through two floors of a mesh: the nearer; without a callback too.
	ConcavePolygonShapeSW floors;
	PoolVector<Vector3> two = floor_quad(5);
	for (int i = 0; i < 6; i++) {
		two.push_back(two[i] + Vector3(0, 2, 0));
	}
	floors.set_data(two);
	ContactRecorder through;
	ASSERT_TRUE(CollisionSolverSW::solve_static(&ray, ray_down(Vector3(1, 5, 1)), &floors, Transform(Basis(), Vector3(0, 1, 0)), ContactRecorder::add, &through));
	ASSERT_EQ(through.contacts.size(), 1u);
	EXPECT_TRUE(vector_near(through.contacts[0].b, Vector3(1, 3, 1)));
	EXPECT_TRUE(CollisionSolverSW::solve_static(&ray, ray_down(Vector3(1, 5, 1)), &floors, Transform(), nullptr, nullptr));

	// Slipping on a 45-degree slope: pushed out along its normal.
	RayShapeSW slipping;
	ray_data["length"] = 2;
	ray_data["slips_on_slope"] = true;
	slipping.set_data(ray_data);
	ConcavePolygonShapeSW slope;
	slope.set_data(shape_points({ Vector3(-5, 5, -5), Vector3(15, -15, -5), Vector3(-5, 5, 5) }));
	ContactRecorder slipped;
	ASSERT_TRUE(CollisionSolverSW::solve_static(&slipping, ray_down(Vector3(0, 1, 0)), &slope, Transform(), ContactRecorder::add, &slipped));
	ASSERT_EQ(slipped.contacts.size(), 1u);
	const Vector3 end(0, -1, 0);
	const Vector3 n = Vector3(1, 1, 0).normalized();
	EXPECT_TRUE(vector_near(slipped.contacts[0].b, end + n * end.distance_to(Vector3())));
}

TEST(CollisionSolverSW, ConcaveShapesMeetConvexOnesTriangleByTriangle) {
	ConcavePolygonShapeSW floor;
	floor.set_data(floor_quad(5));
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	// Over the diagonal shared by both triangles, sunk 0.1.
	const Transform sunk(Basis(), Vector3(0, 0.9, 0));

	ContactRecorder box_first, floor_first;
	ASSERT_TRUE(CollisionSolverSW::solve_static(&box, sunk, &floor, Transform(), ContactRecorder::add, &box_first));
	ASSERT_TRUE(CollisionSolverSW::solve_static(&floor, Transform(), &box, sunk, ContactRecorder::add, &floor_first));
	ASSERT_GT(box_first.contacts.size(), 4u); // from both triangles
	ASSERT_EQ(box_first.contacts.size(), floor_first.contacts.size());
	for (size_t i = 0; i < box_first.contacts.size(); i++) {
		EXPECT_EQ(box_first.contacts[i].a, floor_first.contacts[i].b);
		EXPECT_EQ(box_first.contacts[i].b, floor_first.contacts[i].a);
		EXPECT_NEAR(box_first.contacts[i].a.y, -0.1, 1e-5);
	}

	// Hovering 0.05 above it, or hanging 0.05 below it: apart, unless a
	// margin of 0.1 grows the box (its search box, on every side, and its
	// side of each triangle test).
	for (real_t y : { 1.05, -1.05 }) {
		const Transform hovering(Basis(), Vector3(0, y, 0));
		EXPECT_FALSE(CollisionSolverSW::solve_static(&box, hovering, &floor, Transform(), nullptr, nullptr)) << y;
		EXPECT_TRUE(CollisionSolverSW::solve_static(&box, hovering, &floor, Transform(), nullptr, nullptr, nullptr, 0.1)) << y;
		EXPECT_TRUE(CollisionSolverSW::solve_static(&floor, Transform(), &box, hovering, nullptr, nullptr, nullptr, 0.1)) << y;
	}

	// A mesh placed with a scale: the search box is found in its frame.
	EXPECT_TRUE(CollisionSolverSW::solve_static(&box, Transform(Basis(), Vector3(8, 0.9, 8)), &floor, Transform(Basis().scaled(Vector3(2, 1, 2)), Vector3()), nullptr, nullptr));
}

TEST(CollisionSolverSW, DistancesToConvexPlaneAndConcaveShapes) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	Vector3 a(7, 7, 7), b(7, 7, 7);
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&sphere, Transform(), &sphere, Transform(Basis(), Vector3(3, 0, 0)), a, b));
	EXPECT_TRUE(vector_near(a, Vector3(1, 0, 0), 1e-4f));
	EXPECT_TRUE(vector_near(b, Vector3(2, 0, 0), 1e-4f));
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&sphere, Transform(), &sphere, Transform(Basis(), Vector3(1.5, 0, 0)), a, b));

	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&plane, Transform(), &plane, Transform(), a, b));
	EXPECT_EQ(a, Vector3());
	EXPECT_EQ(b, Vector3());
	// A box whose lowest corner touches the plane: touching, points written.
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&box, Transform(Basis(), Vector3(0, 1, 0)), &plane, Transform(), a, b));
	EXPECT_TRUE(vector_near(a, b));
	EXPECT_EQ(a.y, 0);
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&box, Transform(Basis(), Vector3(5, 3, 0)), &plane, Transform(), a, b));
	EXPECT_NEAR(a.y, 2, 1e-5);
	EXPECT_TRUE(vector_near(b, Vector3(a.x, 0, a.z)));
	// A NaN placement, or a NaN plane, never touches: apart. A plane's
	// bounds are infinite, so an answer of "overlapping" would block every
	// cast in its space.
	EXPECT_TRUE(CollisionSolverSW::solve_distance(&box, Transform(Basis(), Vector3(NAN, 3, 0)), &plane, Transform(), a, b));
	PlaneShapeSW nan_plane;
	nan_plane.set_data(Plane(Vector3(0, 1, 0), NAN));
	EXPECT_TRUE(CollisionSolverSW::solve_distance(&box, Transform(Basis(), Vector3(5, 3, 0)), &nan_plane, Transform(), a, b));
	// A swept shape offers no supports: always apart from a plane.
	MotionShapeSW swept;
	swept.shape = &sphere;
	swept.motion = Vector3(0, -10, 0);
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&swept, Transform(Basis(), Vector3(0, 3, 0)), &plane, Transform(Basis(), Vector3(0, 1, 0)), a, b));
	EXPECT_EQ(a, Vector3());
	EXPECT_TRUE(vector_near(b, Vector3(0, 1, 0)));

	// Against a swept sphere the box is touched once the sweep reaches it.
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&swept, Transform(Basis(), Vector3(0, 5, 0)), &box, Transform(), a, b));
	swept.motion = Vector3(0, -2, 0);
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&swept, Transform(Basis(), Vector3(0, 5, 0)), &box, Transform(), a, b));
	EXPECT_TRUE(vector_near(a, Vector3(0, 2, 0), 1e-3f));
	EXPECT_TRUE(vector_near(b, Vector3(0, 1, 0), 1e-3f));

	// A concave B: the closest pair among the triangles in the search box
	// (the hint, here: the sphere's own box holds none of the floor).
	ConcavePolygonShapeSW floor;
	floor.set_data(floor_quad(5));
	const AABB around(Vector3(-5, -1, -5), Vector3(10, 4, 10));
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&sphere, Transform(Basis(), Vector3(1, 1.5, 2)), &floor, Transform(), a, b, around));
	EXPECT_TRUE(vector_near(a, Vector3(1, 0.5, 2), 1e-4f));
	EXPECT_TRUE(vector_near(b, Vector3(1, 0, 2), 1e-4f));
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&sphere, Transform(Basis(), Vector3(1, 0.5, 2)), &floor, Transform(), a, b));
	// Far from every triangle: apart, and nothing measured.
	a = b = Vector3(7, 7, 7);
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&sphere, Transform(Basis(), Vector3(1, 20, 2)), &floor, Transform(), a, b));
	EXPECT_EQ(a, Vector3());
	EXPECT_EQ(b, Vector3());
	// A hint box replaces the search around A: one elsewhere finds nothing,
	// even for a sphere that lies in the floor.
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&sphere, Transform(Basis(), Vector3(1, 0.5, 2)), &floor, Transform(), a, b, AABB(Vector3(100, 0, 0), Vector3(1, 0, 0))));
	EXPECT_EQ(a, Vector3());
	// Two concave shapes are never measured.
	a = b = Vector3(7, 7, 7);
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&floor, Transform(), &floor, Transform(Basis(), Vector3(0, 10, 0)), a, b));
	EXPECT_EQ(a, Vector3(7, 7, 7));
}

// A concave A is measured by what it offers: no supports against a plane
// (so never touching it), the hull of its points through GJK against a
// convex B.
TEST(CollisionSolverSW, DistancesFromConcaveShapes) {
	ConcavePolygonShapeSW floor;
	floor.set_data(floor_quad(5));
	HeightMapShapeSW map;
	PoolVector<real_t> heights;
	for (real_t h : { 0, 1, 2, 3 }) {
		heights.push_back(h);
	}
	map.set_data(height_grid(heights));
	ASSERT_TRUE(map.is_configured());
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	SphereShapeSW sphere;
	sphere.set_data(1.0);

	const Transform lowered(Basis(), Vector3(0, -2, 0));
	const Transform raised(Basis(), Vector3(0, 4, 0));
	struct Case {
		const char *what;
		const ShapeSW *a;
		Transform at_a;
		const ShapeSW *b;
		Transform at_b;
		bool apart;
		Vector3 point_a, point_b; // (7, 7, 7): left alone
	};
	const Case cases[] = {
		{ "mesh over a plane", &floor, raised, &plane, lowered, true, Vector3(), Vector3(0, -2, 0) },
		{ "height map over a plane", &map, raised, &plane, lowered, true, Vector3(), Vector3(0, -2, 0) },
		{ "mesh under a sphere", &floor, Transform(), &sphere, Transform(Basis(), Vector3(1, 10, 2)), true, Vector3(1, 0, 2), Vector3(1, 9, 2) },
		{ "height map under a sphere", &map, Transform(), &sphere, Transform(Basis(), Vector3(0.5, 10, 0.5)), true, Vector3(0.5, 3, 0.5), Vector3(0.5, 9, 0.5) },
		{ "height map moved under a sphere", &map, raised, &sphere, Transform(Basis(), Vector3(0.5, 10, 0.5)), true, Vector3(0.5, 7, 0.5), Vector3(0.5, 9, 0.5) },
		{ "sphere in a mesh", &floor, Transform(), &sphere, Transform(Basis(), Vector3(1, 0.5, 2)), false, Vector3(7, 7, 7), Vector3(7, 7, 7) },
	};
	for (const Case &c : cases) {
		Vector3 a(7, 7, 7), b(7, 7, 7);
		EXPECT_EQ(CollisionSolverSW::solve_distance(c.a, c.at_a, c.b, c.at_b, a, b), c.apart) << c.what;
		EXPECT_TRUE(vector_near(a, c.point_a, 0.05f)) << c.what; // GJK stops within its tolerance
		EXPECT_TRUE(vector_near(b, c.point_b, 0.05f)) << c.what;
	}
}

TEST(GjkDistance, WitnessesStatusAndTriangleProjection) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	GjkEpa2::sResults res;
	ASSERT_TRUE(GjkEpa2::Distance(&sphere, Transform(), &sphere, Transform(Basis(), Vector3(3, 0, 0)), Vector3(3, 0, 0), res));
	EXPECT_EQ(res.status, GjkEpa2::sResults::Separated);
	EXPECT_TRUE(vector_near(res.witnesses[0], Vector3(1, 0, 0), 1e-4f));
	EXPECT_TRUE(vector_near(res.witnesses[1], Vector3(2, 0, 0), 1e-4f));
	EXPECT_TRUE(vector_near(res.normal, Vector3(-1, 0, 0), 1e-4f));
	EXPECT_NEAR(res.distance, 1, 1e-4);

	// Overlapping: both witnesses zero, the normal and distance untouched.
	res.normal = Vector3(9, 9, 9);
	res.distance = 9;
	ASSERT_FALSE(GjkEpa2::Distance(&sphere, Transform(), &sphere, Transform(), Vector3(), res));
	EXPECT_EQ(res.status, GjkEpa2::sResults::Penetrating);
	EXPECT_EQ(res.witnesses[0], Vector3());
	EXPECT_EQ(res.witnesses[1], Vector3());
	EXPECT_EQ(res.normal, Vector3(9, 9, 9));
	EXPECT_EQ(res.distance, 9);

	// NaN placements: a failed search, no NaN witnesses.
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	ASSERT_FALSE(GjkEpa2::Distance(&box, Transform(), &box, Transform(Basis(), Vector3(NAN, 0, 0)), Vector3(), res));
	EXPECT_EQ(res.witnesses[0], Vector3());

	real_t w[3] = { 5, 5, 5 };
	uint32_t m = 99;
	EXPECT_EQ(GjkEpa2::GJK::projectorigin(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(2, 0, 1), w, m), -1);
	EXPECT_EQ(m, 99u); // untouched
	EXPECT_NEAR(GjkEpa2::GJK::projectorigin(Vector3(-1, -1, 2), Vector3(2, -1, 2), Vector3(-1, 2, 2), w, m), 4, 1e-5);
	EXPECT_EQ(m, 7u);
	EXPECT_NEAR(w[0] + w[1] + w[2], 1, 1e-5);
	// The nearest point is corner b.
	EXPECT_NEAR(GjkEpa2::GJK::projectorigin(Vector3(3, 1, 0), Vector3(1, 1, 0), Vector3(3, 3, 0), w, m), 2, 1e-5);
	EXPECT_EQ(m, 2u);
	EXPECT_EQ(w[0], 0);
	EXPECT_EQ(w[1], 1);
	EXPECT_EQ(w[2], 0);
}

} // namespace QV_TEST_UNIT
