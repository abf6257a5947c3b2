// The convex 3D shapes: owners, data forms (what they accept, refuse and
// give back), bounds, and the geometric answers the narrow phase builds on:
// support features, projections, closest points, segment and point tests,
// volumes and inertia.

#include "servers/physics/shape_sw.h"

#include "tests/servers/physics/shape_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Most tests here are tables: a row names a shape, an input and the answer worked out by hand, and
// one loop runs the same checks over each row. Shapes live on the stack and get their data through
// set_data, while FaceShapeSW and MotionShapeSW have their fields written directly. This helper
// turns the buffer and count of get_supports into a vector, which same_points then compares in
// order, so the winding of a face counts as well. The buffer holds 16 points, so p_max must not
// exceed that, and a count left unwritten gives an empty list.
std::vector<Vector3> supports_of(const ShapeSW &p_shape, const Vector3 &p_dir, int p_max = 16) {
	Vector3 buf[16];
	int amount = -1;
	p_shape.get_supports(p_dir, p_max, buf, amount);
	return std::vector<Vector3>(buf, buf + MAX(amount, 0));
}

::testing::AssertionResult same_points(const std::vector<Vector3> &p_got, const std::vector<Vector3> &p_want) {
	// Sizes are compared first, so the loop can index both lists with one counter.
	if (p_got.size() != p_want.size()) {
		return ::testing::AssertionFailure() << p_got.size() << " points, want " << p_want.size();
	}
	// Points are matched by position: the same corners in another order fail.
	for (size_t i = 0; i < p_got.size(); i++) {
		::testing::AssertionResult r = vector_near(p_got[i], p_want[i]);
		if (!r) {
			return r << " at point " << i;
		}
	}
	return ::testing::AssertionSuccess();
}

} // namespace

TEST(Shape3DOwners, CountsUsesAndTellsEveryOwnerOfEachChange) {
	SphereShapeSW sphere;
	CountingShapeOwner a, b;
	// One owner using the shape in three entries of its list.
	sphere.add_owner(&a);
	sphere.add_owner(&a);
	sphere.add_owner(&a);
	sphere.add_owner(&b);
	// Four calls but two entries: repeated adds by one owner raise its use count.
	EXPECT_EQ(sphere.get_owners().size(), 2);
	sphere.remove_owner(&a);
	sphere.remove_owner(&a);
	// Three uses less two leave one, so the owner is still listed.
	EXPECT_TRUE(sphere.is_owner(&a));

	// Every set_data tells each owner once, even with unchanged data.
	sphere.set_data(1.0);
	sphere.set_data(1.0);
	EXPECT_EQ(a.changed, 2);
	EXPECT_EQ(b.changed, 2);

	// The third removal takes the last use and with it the entry.
	sphere.remove_owner(&a);
	EXPECT_FALSE(sphere.is_owner(&a));
	{
		ErrorCapture errors;
		// Removing an owner that is not listed is reported as an error.
		sphere.remove_owner(&a);
		EXPECT_EQ(errors.last(), "Condition \"!E\" is true.");
	}
	// A refused change tells nobody.
	CapsuleShapeSW capsule;
	capsule.add_owner(&a);
	{
		ErrorCapture errors;
		// An empty dictionary has no radius, so set_data gives up before it reaches the owners and
		// the count stays at 2.
		capsule.set_data(Dictionary());
	}
	EXPECT_EQ(a.changed, 2);
	// Owners have to be gone before a shape is destroyed, or its destructor reports them.
	capsule.remove_owner(&a);

	// Declared outside the block so that it is still listening when the shape inside is destroyed.
	ErrorCapture errors;
	{
		// The inner scope ends while b is still an owner, which makes the destructor raise its
		// error here.
		BoxShapeSW doomed;
		doomed.add_owner(&b);
	}
	EXPECT_EQ(errors.last(), "Condition \"owners.size()\" is true.");
	// This use dates from the start of the test; left in place, it would raise the same error when
	// the sphere is destroyed.
	sphere.remove_owner(&b);
}

TEST(Shape3DData, FormsBoundsAndCreationValues) {
	// Before any data: not configured, a zero box, a ray of length 1.
	RayShapeSW fresh_ray;
	EXPECT_FALSE(fresh_ray.is_configured());
	EXPECT_EQ(fresh_ray.get_aabb(), AABB());
	EXPECT_EQ(fresh_ray.get_length(), 1);

	PlaneShapeSW plane;
	// The distance of 50000 has no effect on the bounds: a configured plane answers with the same
	// fixed box, 10000 to each side of the origin.
	plane.set_data(Plane(Vector3(0, 1, 0), 50000));
	EXPECT_TRUE(plane.is_configured());
	EXPECT_EQ(plane.get_aabb(), AABB(Vector3(-10000, -10000, -10000), Vector3(20000, 20000, 20000)));
	plane.set_data(Vector3(1, 2, 3)); // not a plane: the zero plane
	EXPECT_EQ(Plane(plane.get_data()), Plane());

	RayShapeSW ray;
	Dictionary ray_data;
	ray_data["length"] = 2;
	ray.set_data(ray_data);
	// The slope key was left out, which is accepted and means false. Reading the data back gives
	// both keys all the same.
	EXPECT_FALSE(ray.get_slips_on_slope());
	// The ray runs from the origin along +z; 0.1 on the other two axes gives its box some
	// thickness.
	EXPECT_EQ(ray.get_aabb(), AABB(Vector3(), Vector3(0.1, 0.1, 2)));
	const Dictionary ray_back = ray.get_data();
	ASSERT_EQ(ray_back.size(), 2);
	EXPECT_EQ(String(ray_back.keys()[0]), "length");
	EXPECT_EQ(String(ray_back.keys()[1]), "slips_on_slope");

	SphereShapeSW sphere;
	sphere.set_data("2.5"); // converted as a number
	EXPECT_EQ(sphere.get_radius(), 2.5f);
	EXPECT_EQ(sphere.get_aabb(), AABB(Vector3(-2.5, -2.5, -2.5), Vector3(5, 5, 5)));

	BoxShapeSW box;
	box.set_data(Vector3(-1, 2, -3));
	// Half extents lose their sign, so (-1, 2, -3) is kept as (1, 2, 3) and the box spans twice
	// that.
	EXPECT_EQ(Vector3(box.get_data()), Vector3(1, 2, 3));
	EXPECT_EQ(box.get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	box.set_data(Vector2(4, 5));
	// A Vector2 converts with z at 0, which gives a flat box and no error.
	EXPECT_EQ(box.get_half_extents(), Vector3(4, 5, 0));

	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	// The height is that of the cylinder between the caps. Half of 2 plus the radius of 1 reaches
	// 2 along z, so the whole capsule is 4 long.
	EXPECT_EQ(capsule.get_aabb(), AABB(Vector3(-1, -1, -2), Vector3(2, 2, 4)));
	const Dictionary capsule_back = capsule.get_data();
	EXPECT_EQ(String(capsule_back.keys()[0]), "radius");
	EXPECT_EQ(float(capsule_back["height"]), 2.0f);

	// A unit cube's corners and its centre: the hull keeps the corners.
	ConvexPolygonShapeSW convex;
	PoolVector<Vector3> cube = box_points(Vector3(), Vector3(1, 1, 1));
	cube.push_back(Vector3(0.5, 0.5, 0.5));
	cube.push_back(Vector3(1, 1, 1)); // and a repeated corner
	convex.set_data(cube);
	// Ten points went in: eight corners, the centre and a repeat. Neither extra point becomes a
	// vertex.
	EXPECT_EQ(PoolVector<Vector3>(convex.get_data()).size(), 8);
	EXPECT_EQ(convex.get_aabb(), AABB(Vector3(), Vector3(1, 1, 1)));
	{
		// No points: reported, the old hull and its box stay.
		ErrorCapture errors;
		convex.set_data(PoolVector<Vector3>());
		EXPECT_TRUE(errors.has("Failed to build QuickHull")) << errors.last();
	}
	EXPECT_EQ(convex.get_mesh().vertices.size(), 8);
	EXPECT_EQ(convex.get_aabb(), AABB(Vector3(), Vector3(1, 1, 1)));
}

TEST(Shape3DData, RefusedDataNamesTheFaultAndKeepsTheShape) {
	struct Case {
		ShapeSW *shape;
		Variant bad;
		const char *message;
	};
	CapsuleShapeSW capsule;
	// Has a radius, so it passes the first check and fails at the height.
	Dictionary no_height;
	no_height["radius"] = 1;
	const Case cases[] = {
		{ &capsule, Dictionary(), "Condition \"!d.has(\"radius\")\" is true." },
		{ &capsule, no_height, "Condition \"!d.has(\"height\")\" is true." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		c.shape->set_data(c.bad);
		EXPECT_TRUE(reported(errors, c.message)) << c.message << " got " << errors.last();
		// Both rows use the same capsule, which has never had good data, so a refusal must leave
		// it unconfigured.
		EXPECT_FALSE(c.shape->is_configured()) << c.message;
	}
}

// A negative sphere or capsule radius, capsule height or ray length, and
// sizes far past what the broadphase's root encloses, are stored as given
// and reported by nobody.
TEST(Shape3DData, NegativeAndVastSizesAreTakenAsGiven) {
	SphereShapeSW sphere;
	CapsuleShapeSW capsule;
	BoxShapeSW box;
	RayShapeSW ray;
	// Both keys are given, in the order get_data returns them, because the comparison below works
	// on the printed text.
	Dictionary backwards_ray;
	backwards_ray["length"] = -2;
	backwards_ray["slips_on_slope"] = false;
	const struct {
		ShapeSW *shape;
		Variant data;
	} cases[] = {
		{ &sphere, -1.0 },
		{ &capsule, capsule_data(-1, 2) },
		{ &capsule, capsule_data(1, -2) },
		{ &ray, backwards_ray },
		{ &box, Vector3(1e20, 1, 1) },
		{ &sphere, real_t(1e20) },
		{ &sphere, real_t(-1e20) },
		{ &capsule, capsule_data(1, 1e20) },
		{ &capsule, capsule_data(-1e20, 2e20) },
	};
	// Shapes are reused between rows, so each set_data replaces the data of an earlier row and the
	// last row for a shape decides its final state.
	for (const auto &c : cases) {
		ErrorCapture errors;
		c.shape->set_data(c.data);
		EXPECT_EQ(errors.count(), 0u) << String(c.data).utf8().get_data();
		EXPECT_TRUE(c.shape->is_configured()) << String(c.data).utf8().get_data();
		// Comparing the text lets one line serve numbers, vectors and dictionaries alike.
		EXPECT_EQ(String(c.shape->get_data()), String(c.data));
	}
	// The sphere's last row was -1e20 rounded to real_t, so it is compared with the float
	// constant.
	EXPECT_EQ(real_t(sphere.get_data()), -1e20f);
	EXPECT_EQ(box.get_aabb(), AABB(Vector3(-1e20, -1, -1), Vector3(2e20, 2, 2)));
}

TEST(Shape3DQueries, SupportFeatures) {
	BoxShapeSW box;
	// Three different sizes, so that a swapped axis shows up in the corners.
	box.set_data(Vector3(1, 2, 3));
	BoxShapeSW unit_box;
	unit_box.set_data(Vector3(1, 1, 1));
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	RayShapeSW ray;
	ConvexPolygonShapeSW cube;
	cube.set_data(box_points(Vector3(), Vector3(1, 1, 1)));
	FaceShapeSW face;
	// The normal is written by hand and agrees with the corners: (1, 0, 0) cross (0, 1, 0) is (0,
	// 0, 1).
	face.normal = Vector3(0, 0, 1);
	face.vertex[0] = Vector3(0, 0, 0);
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 1, 0);

	struct Case {
		const char *what;
		const ShapeSW *shape;
		Vector3 dir;
		std::vector<Vector3> want;
	};
	// Both box faces run clockwise seen from outside, which is why the bottom starts at a
	// different corner from the top. The corner row uses the unit direction (0.6, 0.64, 0.48), too
	// far from any axis for a face and with no component near 0 for an edge. The ray across is
	// tilted by only 0.0001, so it still counts as lying flat and gives both its ends.
	const Case cases[] = {
		{ "box top face", &box, Vector3(0, 0, 1), { Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3) } },
		{ "box bottom face, wound as seen from outside", &box, Vector3(0, 0, -1), { Vector3(1, 2, -3), Vector3(-1, 2, -3), Vector3(-1, -2, -3), Vector3(1, -2, -3) } },
		{ "box edge along z", &box, Vector3(0.7071068, 0.7071068, 0), { Vector3(1, 2, 3), Vector3(1, 2, -3) } },
		{ "box corner", &unit_box, Vector3(0.6, 0.64, 0.48), { Vector3(1, 1, 1) } },
		{ "capsule side", &capsule, Vector3(1, 0, 0), { Vector3(1, 0, 1), Vector3(1, 0, -1) } },
		{ "capsule cap", &capsule, Vector3(0, 0, 1), { Vector3(0, 0, 2) } },
		{ "ray across", &ray, Vector3(1, 0, 0.0001), { Vector3(), Vector3(0, 0, 1) } },
		{ "ray backwards", &ray, Vector3(0, 0, -1), { Vector3() } },
		{ "face front", &face, Vector3(0, 0, 1), { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) } },
		// The back is never a face feature: the first corner and its edge.
		{ "face back", &face, Vector3(0, 0, -1), { Vector3(0, 0, 0), Vector3(1, 0, 0) } },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(same_points(supports_of(*c.shape, c.dir), c.want)) << c.what;
	}

	// The hull's top face in its own order, cut at the room given.
	const std::vector<Vector3> top = supports_of(cube, Vector3(0, 0, 1));
	ASSERT_EQ(top.size(), 4u);
	// The order of the hull's corners is up to the hull builder, so only their height is checked.
	for (const Vector3 &p : top) {
		EXPECT_EQ(p.z, 1);
	}
	// With room for three, the same face comes back cut after its third corner and not as another
	// feature.
	EXPECT_TRUE(same_points(supports_of(cube, Vector3(0, 0, 1), 3), std::vector<Vector3>(top.begin(), top.begin() + 3)));
	// Diagonal in x-z: the top edge along y through the support vertex.
	const std::vector<Vector3> edge = supports_of(cube, Vector3(0.7071068, 0, 0.7071068));
	ASSERT_EQ(edge.size(), 2u);
	for (const Vector3 &p : edge) {
		EXPECT_EQ(p.x, 1);
		EXPECT_EQ(p.z, 1);
	}
	// Two points that agree in x and z must differ in y to be the ends of one edge.
	EXPECT_NE(edge[0].y, edge[1].y);

	// Radius 1 plus half the height of 2 puts the tip at 2.
	EXPECT_EQ(capsule.get_support(Vector3(0, 0, -1)), Vector3(0, 0, -2));
	EXPECT_EQ(box.get_support(Vector3(0, 0, 0)), Vector3(1, 2, 3)); // zero takes the positive side
}

TEST(Shape3DQueries, Projections) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	BoxShapeSW box;
	box.set_data(Vector3(1, 2, 3));
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	MotionShapeSW motion;
	// The swept shape is only pointed to, so it has to outlive the motion shape; the sphere is
	// declared first and destroyed later.
	motion.shape = &sphere;
	motion.motion = Vector3(0, 0, 5);

	// The scale applies to the basis and not to the origin: the centre stays at 10 and the radius
	// becomes 2, hence 8 to 12.
	Transform scaled(Basis().scaled(Vector3(2, 2, 2)), Vector3(10, 0, 0));
	// A quarter turn about z lays the box's y side along world x, so the x range is 2 to each
	// side. Its x side now lies along y, giving 5 - 1 to 5 + 1.
	Transform turned(Basis(Vector3(0, 0, 1), Math_PI / 2), Vector3(0, 5, 0));
	struct Case {
		const char *what;
		const ShapeSW *shape;
		Vector3 axis;
		Transform xform;
		real_t min, max;
	};
	const Case cases[] = {
		{ "sphere scaled with its placement", &sphere, Vector3(1, 0, 0), scaled, 8, 12 },
		{ "box turned a quarter about z", &box, Vector3(1, 0, 0), turned, -2, 2 },
		{ "box turned, along y", &box, Vector3(0, 1, 0), turned, 4, 6 },
		{ "capsule along its axis", &capsule, Vector3(0, 0, 1), Transform(), -2, 2 },
		{ "capsule across", &capsule, Vector3(0, 1, 0), Transform(), -1, 1 },
		{ "plane, whatever the axis", &plane, Vector3(1, 0, 0), turned, -1e7, 1e7 },
		{ "swept sphere along the motion", &motion, Vector3(0, 0, 1), Transform(), -1, 6 },
		{ "swept sphere across it", &motion, Vector3(1, 0, 0), Transform(), -1, 1 },
	};
	for (const Case &c : cases) {
		// NaN is near nothing, so a bound that project_range fails to write makes the check below
		// fail.
		real_t min = NAN, max = NAN;
		c.shape->project_range(c.axis, c.xform, min, max);
		EXPECT_NEAR(min, c.min, 1e-5) << c.what;
		EXPECT_NEAR(max, c.max, 1e-5) << c.what;
	}

	// A direction along the motion takes the sphere's support at the end of the sweep, 1 + 5 = 6.
	// Against the motion, the start is the farthest point.
	EXPECT_EQ(motion.get_support(Vector3(0, 0, 1)), Vector3(0, 0, 6));
	EXPECT_EQ(motion.get_support(Vector3(0, 0, -1)), Vector3(0, 0, -1));
	EXPECT_EQ(motion.get_support(Vector3(1, 0, 0)), Vector3(1, 0, 0)); // across the motion: the start
	// A swept shape offers no support feature, only the single point from get_support.
	EXPECT_EQ(supports_of(motion, Vector3(0, 0, 1)).size(), 0u);

	// A hull that never got points: a point at the placement's origin.
	ConvexPolygonShapeSW empty;
	real_t min = NAN, max = NAN;
	empty.project_range(Vector3(0, 1, 0), turned, min, max);
	// The placement moves the origin to y = 5, so the one point gives an empty range there.
	EXPECT_EQ(min, 5);
	EXPECT_EQ(max, 5);
	EXPECT_EQ(supports_of(empty, Vector3(0, 1, 0)).size(), 0u);
	EXPECT_TRUE(empty.intersect_point(Vector3(7, 0, 0))); // behind each of no faces
}

TEST(Shape3DQueries, ClosestPointsAndContainment) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 2));
	RayShapeSW ray;
	SphereShapeSW sphere;
	sphere.set_data(2.0);
	SphereShapeSW point_sphere;
	// Point and centre coincide, leaving no direction to scale; the answer wanted is the centre
	// and not NaN.
	point_sphere.set_data(0.0);
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	ConvexPolygonShapeSW cube;
	cube.set_data(box_points(Vector3(), Vector3(1, 1, 1)));
	FaceShapeSW face;
	// The first corner is left at the origin.
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 1, 0);

	struct Case {
		const char *what;
		const ShapeSW *shape;
		Vector3 point;
		Vector3 closest;
	};
	// A point inside a solid is its own closest point, and the plane counts everything below y = 2
	// as solid. The point (1, 1, 0) falls on the triangle's line x + y = 1 at (0.5, 0.5, 0).
	const Case cases[] = {
		{ "plane, above", &plane, Vector3(5, 7, 1), Vector3(5, 2, 1) },
		{ "plane, inside the solid", &plane, Vector3(5, 0, 1), Vector3(5, 0, 1) },
		{ "ray, beyond its end", &ray, Vector3(0, 3, 7), Vector3(0, 0, 1) },
		{ "ray, beside", &ray, Vector3(0, 3, 0.5), Vector3(0, 0, 0.5) },
		{ "sphere, outside", &sphere, Vector3(0, 6, 0), Vector3(0, 2, 0) },
		{ "sphere of radius 0 at its centre", &point_sphere, Vector3(), Vector3() },
		{ "box, off a face", &box, Vector3(3, 0.5, 0), Vector3(1, 0.5, 0) },
		{ "box, off an edge", &box, Vector3(3, 3, 0), Vector3(1, 1, 0) },
		{ "box, inside", &box, Vector3(0.5, 0, 0), Vector3(0.5, 0, 0) },
		{ "capsule, off a cap", &capsule, Vector3(0, 0, 5), Vector3(0, 0, 2) },
		{ "capsule, off the side", &capsule, Vector3(4, 0, 0.5), Vector3(1, 0, 0.5) },
		{ "hull, off a face", &cube, Vector3(0.5, 0.5, 3), Vector3(0.5, 0.5, 1) },
		{ "hull, off an edge", &cube, Vector3(2, 2, 0.5), Vector3(1, 1, 0.5) },
		{ "hull, inside", &cube, Vector3(0.5, 0.25, 0.5), Vector3(0.5, 0.25, 0.5) },
		{ "triangle, off its hypotenuse", &face, Vector3(1, 1, 0), Vector3(0.5, 0.5, 0) },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(vector_near(c.shape->get_closest_point_to(c.point), c.closest)) << c.what;
	}

	struct Inside {
		const ShapeSW *shape;
		Vector3 point;
		bool inside;
	};
	// The upper cap is centred at z = 1. The point (0, 0, 1.9) is 0.9 from it and inside; (0.9, 0,
	// 1.9) is about 1.27 away and outside, though still within the bounding box. A triangle has no
	// inside, so even a point on it answers false.
	const Inside points[] = {
		{ &plane, Vector3(0, 1, 0), true },
		{ &plane, Vector3(0, 3, 0), false },
		{ &capsule, Vector3(0, 0, 1.9), true },
		{ &capsule, Vector3(0.9, 0, 1.9), false },
		{ &box, Vector3(1, 0, 0), false }, // the surface is outside
		{ &cube, Vector3(0.5, 0.5, 0.5), true },
		{ &cube, Vector3(0.5, 0.5, 1), false },
		{ &face, Vector3(0.1, 0.1, 0), false },
	};
	for (const Inside &c : points) {
		EXPECT_EQ(c.shape->intersect_point(c.point), c.inside) << shape_test_text(c.point);
	}
}

TEST(Shape3DQueries, SegmentHits) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	ConvexPolygonShapeSW cube;
	cube.set_data(box_points(Vector3(), Vector3(1, 1, 1)));
	FaceShapeSW face;
	face.normal = Vector3(0, 0, 1);
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 1, 0);

	struct Case {
		const char *what;
		const ShapeSW *shape;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	// Shapes differ for a start on the inside: the sphere reports no hit, while the box reports
	// one at the start point with a zero normal. The capsule's cap has to win over the flat end of
	// its cylinder, which lies deeper at z = 1. The triangle is hit from both sides and its normal
	// turns towards the start. The missed triangle row fails because 0.8 + 0.8 is past the line x
	// + y = 1.
	const Case cases[] = {
		{ "plane from below keeps its normal", &plane, Vector3(0, -1, 0), Vector3(0, 1, 0), true, Vector3(), Vector3(0, 1, 0) },
		{ "sphere", &sphere, Vector3(-5, 0, 0), Vector3(5, 0, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ "sphere from its centre", &sphere, Vector3(), Vector3(5, 0, 0), false, Vector3(), Vector3() },
		{ "sphere touched at a tangent", &sphere, Vector3(-5, 1, 0), Vector3(5, 1, 0), false, Vector3(), Vector3() },
		{ "box face", &box, Vector3(0, 5, 0.5), Vector3(0, -5, 0.5), true, Vector3(0, 1, 0.5), Vector3(0, 1, 0) },
		{ "box from inside", &box, Vector3(0.5, 0, 0), Vector3(5, 0, 0), true, Vector3(0.5, 0, 0), Vector3() },
		{ "capsule cap before the end disc", &capsule, Vector3(0, 0, 5), Vector3(0, 0, -5), true, Vector3(0, 0, 2), Vector3(0, 0, 1) },
		{ "capsule side", &capsule, Vector3(5, 0, 0), Vector3(-5, 0, 0), true, Vector3(1, 0, 0), Vector3(1, 0, 0) },
		{ "hull top; the bottom looks away, the sides run along", &cube, Vector3(0.25, 0.5, 5), Vector3(0.25, 0.5, -5), true, Vector3(0.25, 0.5, 1), Vector3(0, 0, 1) },
		{ "triangle from the front", &face, Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, -1), true, Vector3(0.2, 0.2, 0), Vector3(0, 0, 1) },
		{ "triangle from the back faces back", &face, Vector3(0.2, 0.2, -1), Vector3(0.2, 0.2, 1), true, Vector3(0.2, 0.2, 0), Vector3(0, 0, -1) },
		{ "triangle missed", &face, Vector3(0.8, 0.8, 1), Vector3(0.8, 0.8, -1), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		// A value that no row expects, so a write to the results on a miss cannot go unnoticed.
		const Vector3 untouched(7, 7, 7);
		Vector3 point = untouched, normal = untouched;
		// An assertion, since the checks that follow make sense only if hit or miss came out as
		// the row says; a mismatch ends the test at that row.
		ASSERT_EQ(c.shape->intersect_segment(c.from, c.to, point, normal), c.hit) << c.what;
		if (c.hit) {
			EXPECT_TRUE(vector_near(point, c.point)) << c.what;
			EXPECT_TRUE(vector_near(normal, c.normal)) << c.what;
		} else {
			EXPECT_EQ(point, untouched) << c.what;
			EXPECT_EQ(normal, untouched) << c.what;
		}
	}
}

TEST(Shape3DQueries, VolumesAndInertia) {
	SphereShapeSW sphere;
	sphere.set_data(2.0);
	// Two fifths of mass times radius squared: 0.4 * 10 * 4 = 16.
	EXPECT_EQ(sphere.get_moment_of_inertia(10), Vector3(16, 16, 16));
	// Despite its name, get_area gives the volume of a solid: 4/3 * pi * 8 is about 33.51.
	EXPECT_NEAR(sphere.get_area(), 33.5103, 1e-3);

	BoxShapeSW box;
	box.set_data(Vector3(1, 2, 3));
	// A third of the mass times the squares of the other two half extents: 4 + 9, 1 + 9 and 1 + 4
	// for a mass of 3.
	EXPECT_EQ(box.get_moment_of_inertia(3), Vector3(13, 10, 5));
	// The full sides multiplied: 2 * 4 * 6.
	EXPECT_EQ(box.get_area(), 48);

	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	// A cylinder of radius 1 and height 2, plus one whole sphere made of the two caps.
	EXPECT_NEAR(capsule.get_area(), Math_PI * 2 + 4.18879, 1e-4);
	// These are the values of the capsule's bounding box, with half extents (1, 1, 2): 1 + 4, 1 +
	// 4 and 1 + 1.
	EXPECT_TRUE(vector_near(capsule.get_moment_of_inertia(3), Vector3(5, 5, 2)));

	ConvexPolygonShapeSW cube;
	cube.set_data(box_points(Vector3(), Vector3(2, 2, 2)));
	// The cube spans 0 to 2, yet the result is that of a centred box with half extents of 1, so
	// the offset from the origin adds nothing.
	EXPECT_EQ(cube.get_moment_of_inertia(3), Vector3(2, 2, 2));
	EXPECT_EQ(cube.get_area(), 8);

	PlaneShapeSW plane;
	// The solid half space has no end, so its volume is infinite, even for a plane that was given
	// no data.
	EXPECT_TRUE(std::isinf(plane.get_area()));
	FaceShapeSW face;
	EXPECT_EQ(face.get_area(), 0);
	// Configured from the start, as its fields are written directly and no set_data call comes
	// first.
	EXPECT_TRUE(face.is_configured());
	// It reports the type of the concave mesh but answers false to is_concave: one triangle is
	// convex, so code must not infer one from the other.
	EXPECT_EQ(face.get_type(), PhysicsServer::SHAPE_CONCAVE_POLYGON);
	EXPECT_FALSE(face.is_concave());
	MotionShapeSW motion;
	EXPECT_EQ(motion.get_type(), PhysicsServer::SHAPE_CONVEX_POLYGON);
	EXPECT_EQ(motion.get_area(), 0);
}

} // namespace QV_TEST_UNIT
