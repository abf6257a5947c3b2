// The separating-axis tests: the contact generators on hand-made support
// sets, and the pair tests' contacts, point order, kept axis, margins and
// refusals.

#include "servers/physics/collision_solver_sat.h"

#include "tests/servers/physics/shape_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Pair {
	Vector3 a, b;
};

::testing::AssertionResult same_contacts(const ContactRecorder &p_got, const std::vector<Pair> &p_want) {
	if (p_got.contacts.size() != p_want.size()) {
		::testing::AssertionResult r = ::testing::AssertionFailure() << p_got.contacts.size() << " contacts, want " << p_want.size() << ":";
		for (const ContactRecorder::Contact &c : p_got.contacts) {
			r << " " << shape_test_text(c.a) << "-" << shape_test_text(c.b);
		}
		return r;
	}
	for (size_t i = 0; i < p_want.size(); i++) {
		::testing::AssertionResult r = vector_near(p_got.contacts[i].a, p_want[i].a);
		if (!r) {
			return r << " (contact " << i << ", first point)";
		}
		r = vector_near(p_got.contacts[i].b, p_want[i].b);
		if (!r) {
			return r << " (contact " << i << ", second point)";
		}
	}
	return ::testing::AssertionSuccess();
}

std::vector<Vector3> square_at(real_t p_y, real_t p_x0, real_t p_x1, real_t p_z0, real_t p_z1) {
	return { Vector3(p_x0, p_y, p_z1), Vector3(p_x1, p_y, p_z1), Vector3(p_x1, p_y, p_z0), Vector3(p_x0, p_y, p_z0) };
}

// A shape of the cylinder type, which the built-in server never makes.
struct CylinderStandIn : public ShapeSW {
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CYLINDER; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override { r_min = r_max = 0; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override {
		r_supports[0] = Vector3();
		r_amount = 1;
	}
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return Vector3(); }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }
};

} // namespace

TEST(SatContactGenerators, PairUpSupportFeatures) {
	struct Case {
		const char *what;
		std::vector<Vector3> a, b;
		Vector3 normal; // from B towards A
		std::vector<Pair> want;
	};
	const std::vector<Vector3> face_B = square_at(0, -1, 1, -1, 1);
	const Case cases[] = {
		{ "point-point", { Vector3() }, { Vector3(1, 0, 0) }, Vector3(-1, 0, 0), { { Vector3(), Vector3(1, 0, 0) } } },
		{ "point-edge, the foot beyond the edge's end", { Vector3(2, 1, 0) }, { Vector3(), Vector3(1, 0, 0) }, Vector3(0, 1, 0), { { Vector3(2, 1, 0), Vector3(2, 0, 0) } } },
		{ "point-edge of no length", { Vector3(2, 1, 0) }, { Vector3(1, 0, 0), Vector3(1, 0, 0) }, Vector3(0, 1, 0), { { Vector3(2, 1, 0), Vector3(1, 0, 0) } } },
		{ "point-face, projected outside the face", { Vector3(5, 1, 5) }, face_B, Vector3(0, 1, 0), { { Vector3(5, 1, 5), Vector3(5, 0, 5) } } },
		{ "crossing edges", { Vector3(-1, 0.1, 0), Vector3(1, 0.1, 0) }, { Vector3(0, 0, -1), Vector3(0, 0, 1) }, Vector3(0, 1, 0), { { Vector3(0, 0.1, 0), Vector3() } } },
		{ "crossing edges, A's point held to its end, B's on its line", { Vector3(1, 0.1, 0), Vector3(3, 0.1, 0) }, { Vector3(0, 0, 5), Vector3(0, 0, 6) }, Vector3(0, 1, 0), { { Vector3(1, 0.1, 0), Vector3() } } },
		{ "parallel edges overlapping: the ends of the overlap", { Vector3(0, 0.1, 0), Vector3(2, 0.1, 0) }, { Vector3(1, 0, 0), Vector3(3, 0, 0) }, Vector3(0, 1, 0),
				{ { Vector3(1, 0.1, 0), Vector3(1, 0, 0) }, { Vector3(2, 0.1, 0), Vector3(2, 0, 0) } } },
		{ "parallel edges apart: the facing ends", { Vector3(0, 0.1, 0), Vector3(1, 0.1, 0) }, { Vector3(3, 0, 0), Vector3(2, 0, 0) }, Vector3(0, 1, 0),
				{ { Vector3(1, 0.1, 0), Vector3(1, 0, 0) }, { Vector3(2, 0.1, 0), Vector3(2, 0, 0) } } },
		{ "a face inside a larger one: each sunken corner", square_at(-0.1, -0.5, 0.5, -0.5, 0.5), face_B, Vector3(0, 1, 0),
				{ { Vector3(-0.5, -0.1, 0.5), Vector3(-0.5, 0, 0.5) }, { Vector3(0.5, -0.1, 0.5), Vector3(0.5, 0, 0.5) },
						{ Vector3(0.5, -0.1, -0.5), Vector3(0.5, 0, -0.5) }, { Vector3(-0.5, -0.1, -0.5), Vector3(-0.5, 0, -0.5) } } },
		{ "faces overlapping in part: the corners of the overlap", square_at(-0.1, 0.5, 1.5, 0, 1), face_B, Vector3(0, 1, 0),
				{ { Vector3(0.5, -0.1, 1), Vector3(0.5, 0, 1) }, { Vector3(1, -0.1, 1), Vector3(1, 0, 1) },
						{ Vector3(1, -0.1, 0), Vector3(1, 0, 0) }, { Vector3(0.5, -0.1, 0), Vector3(0.5, 0, 0) } } },
		{ "a face lying on the other's plane has not crossed it", square_at(0, -0.5, 0.5, -0.5, 0.5), face_B, Vector3(0, 1, 0), {} },
		{ "an edge clipped to the face", { Vector3(-3, -0.1, 0), Vector3(3, -0.1, 0) }, face_B, Vector3(0, 1, 0),
				{ { Vector3(-1, -0.1, 0), Vector3(-1, 0, 0) }, { Vector3(1, -0.1, 0), Vector3(1, 0, 0) } } },
		// More points on A: the sets change places, and the points still
		// come A first.
		{ "a face against a point", square_at(-0.1, -1, 1, -1, 1), { Vector3(0.2, 0, 0.3) }, Vector3(0, 1, 0), { { Vector3(0.2, -0.1, 0.3), Vector3(0.2, 0, 0.3) } } },
		// A pair that is not a number is no contact.
		{ "a point that is not a number", { Vector3(NAN, 0, 0) }, { Vector3(1, 0, 0) }, Vector3(-1, 0, 0), {} },
		{ "an infinite point", { Vector3() }, { Vector3(0, INFINITY, 0) }, Vector3(-1, 0, 0), {} },
	};
	for (const Case &c : cases) {
		ContactRecorder rec;
		sat_generate_contacts(c.a.data(), c.a.size(), c.b.data(), c.b.size(), c.normal, ContactRecorder::add, &rec);
		EXPECT_TRUE(same_contacts(rec, c.want)) << c.what;
	}

	// The swap flag reverses every pair.
	ContactRecorder rec;
	const Vector3 a(0, 1, 0), b(0, 0, 0);
	sat_generate_contacts(&a, 1, &b, 1, Vector3(0, 1, 0), ContactRecorder::add, &rec, true);
	EXPECT_TRUE(same_contacts(rec, { { b, a } }));
}

TEST(SatPairs, SpheresContactsOrderAndMargins) {
	SphereShapeSW unit;
	unit.set_data(1.0);
	struct Case {
		const char *what;
		Vector3 b_origin;
		real_t margin_a, margin_b;
		std::vector<Pair> want;
	};
	const Case cases[] = {
		{ "overlapping", Vector3(1.5, 0, 0), 0, 0, { { Vector3(1, 0, 0), Vector3(0.5, 0, 0) } } },
		{ "touching", Vector3(2, 0, 0), 0, 0, { { Vector3(1, 0, 0), Vector3(1, 0, 0) } } },
		// The centre axis has no direction: tested as (0, 1, 0), and of its
		// equal depths the negative direction wins.
		{ "coincident", Vector3(), 0, 0, { { Vector3(0, 1, 0), Vector3(0, -1, 0) } } },
		{ "apart", Vector3(2.1, 0, 0), 0, 0, {} },
		// 0.25 apart, closer than the margins: the points pushed out by them.
		{ "within the margins", Vector3(2.25, 0, 0), 0.1, 0.2, { { Vector3(1.1, 0, 0), Vector3(1.05, 0, 0) } } },
	};
	for (const Case &c : cases) {
		ContactRecorder rec;
		Vector3 axis;
		const bool touching = sat_calculate_penetration(&unit, Transform(), &unit, Transform(Basis(), c.b_origin), ContactRecorder::add, &rec, false, &axis, c.margin_a, c.margin_b);
		EXPECT_EQ(touching, !c.want.empty()) << c.what;
		EXPECT_TRUE(same_contacts(rec, c.want)) << c.what;
	}

	// Without a callback: the answer and the kept axis only.
	Vector3 axis;
	EXPECT_TRUE(sat_calculate_penetration(&unit, Transform(), &unit, Transform(Basis(), Vector3(1.5, 0, 0)), nullptr, nullptr, false, &axis));
	EXPECT_TRUE(vector_near(axis, Vector3(-1, 0, 0)));

	// A kept axis that still separates ends the test there: no call, the
	// axis kept. One that no longer does is replaced.
	ContactRecorder rec;
	axis = Vector3(0, 1, 0);
	EXPECT_FALSE(sat_calculate_penetration(&unit, Transform(), &unit, Transform(Basis(), Vector3(0, 3, 0)), ContactRecorder::add, &rec, false, &axis));
	EXPECT_EQ(axis, Vector3(0, 1, 0));
	EXPECT_TRUE(sat_calculate_penetration(&unit, Transform(), &unit, Transform(Basis(), Vector3(1.5, 0, 0)), ContactRecorder::add, &rec, false, &axis));
	EXPECT_TRUE(vector_near(axis, Vector3(-1, 0, 0)));
}

TEST(SatPairs, BoxesCapsulesAndFaces) {
	BoxShapeSW unit_box;
	unit_box.set_data(Vector3(1, 1, 1));
	BoxShapeSW floor;
	floor.set_data(Vector3(5, 2, 5));
	SphereShapeSW sphere;
	sphere.set_data(0.5);

	// A box resting 0.1 deep on a larger one: its four lower corners.
	ContactRecorder resting;
	ASSERT_TRUE(sat_calculate_penetration(&unit_box, Transform(Basis(), Vector3(0, 2.9, 0)), &floor, Transform(), ContactRecorder::add, &resting));
	ASSERT_EQ(resting.contacts.size(), 4u);
	for (const ContactRecorder::Contact &c : resting.contacts) {
		EXPECT_NEAR(c.a.y, 1.9, 1e-5);
		EXPECT_NEAR(c.b.y, 2, 1e-5);
		EXPECT_EQ(Math::abs(c.a.x), 1);
		EXPECT_EQ(Math::abs(c.a.z), 1);
	}

	// The box given first, the sphere second: the box's point still first.
	ContactRecorder box_first;
	ASSERT_TRUE(sat_calculate_penetration(&unit_box, Transform(), &sphere, Transform(Basis(), Vector3(0, 1.4, 0)), ContactRecorder::add, &box_first));
	EXPECT_TRUE(same_contacts(box_first, { { Vector3(0, 1, 0), Vector3(0, 0.9, 0) } }));

	// A capsule lying flat on a box face: its side line clipped to the face,
	// two contacts, the box's points first.
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(0.5, 2));
	BoxShapeSW slab;
	slab.set_data(Vector3(2, 1, 2));
	const Transform along_x(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(0, 1.4, 0));
	ContactRecorder flat;
	ASSERT_TRUE(sat_calculate_penetration(&slab, Transform(), &capsule, along_x, ContactRecorder::add, &flat));
	ASSERT_EQ(flat.contacts.size(), 2u);
	for (const ContactRecorder::Contact &c : flat.contacts) {
		EXPECT_NEAR(c.a.y, 1, 1e-5);
		EXPECT_NEAR(c.b.y, 0.9, 1e-5);
		EXPECT_NEAR(Math::abs(c.a.x), 1, 1e-5);
	}

	// Two capsules crossing at right angles: the axis across both wins.
	CapsuleShapeSW long_capsule;
	long_capsule.set_data(capsule_data(0.5, 4));
	Vector3 axis;
	EXPECT_TRUE(sat_calculate_penetration(&long_capsule, Transform(), &long_capsule, Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(0, 0.5, 0)), nullptr, nullptr, false, &axis));
	EXPECT_TRUE(vector_near(axis, Vector3(0, -1, 0)));

	// A sphere centred exactly on a box corner: the axes built from the
	// corner have no direction, and the answer is still a number.
	ContactRecorder corner;
	ASSERT_TRUE(sat_calculate_penetration(&sphere, Transform(Basis(), Vector3(1, 1, 1)), &unit_box, Transform(), ContactRecorder::add, &corner));
	ASSERT_EQ(corner.contacts.size(), 1u);
	EXPECT_EQ(corner.contacts[0].a.distance_to(Vector3(1, 1, 1)), 0.5f);

	// A box sunk 0.1 into a large triangle (placed by its mesh's
	// transform): its lower face, and the contact axis kept.
	FaceShapeSW face;
	face.normal = Vector3(0, 1, 0);
	face.vertex[0] = Vector3(-20, 0, -20);
	face.vertex[1] = Vector3(60, 0, -20);
	face.vertex[2] = Vector3(-20, 0, 60);
	axis = Vector3(1, 0, 0);
	ContactRecorder on_face;
	ASSERT_TRUE(sat_calculate_penetration(&unit_box, Transform(Basis(), Vector3(5, 0.9, 0)), &face, Transform(Basis(), Vector3(5, 0, 0)), ContactRecorder::add, &on_face, false, &axis));
	EXPECT_TRUE(vector_near(axis, Vector3(0, 1, 0)));
	EXPECT_EQ(on_face.contacts.size(), 4u);
	EXPECT_NEAR(on_face.deepest(), 0.1, 1e-5);
}

// A box corner pointing at a capsule's side: the axis from the capsule's
// line to the corner separates them when the corner is clear, wherever the
// pair stands in the world.
TEST(SatPairs, ABoxCornerAtACapsuleSideAnswersTheSameAnywhere) {
	BoxShapeSW cube;
	cube.set_data(Vector3(0.5, 0.5, 0.5));
	CapsuleShapeSW capsule; // along Z
	capsule.set_data(capsule_data(0.5, 2));
	// The cube's diagonal (1, 1, 1) turned onto n, so its corner (-, -, -) points back at the capsule's line.
	const Vector3 n = Vector3(1, 1, 0).normalized();
	const Vector3 diagonal = Vector3(1, 1, 1).normalized();
	const Basis turned(diagonal.cross(n).normalized(), diagonal.angle_to(n));
	for (const Vector3 &offset : { Vector3(), Vector3(100, 0, 0), Vector3(0, -50, 7) }) {
		for (const real_t corner_from_line : { real_t(0.57), real_t(0.43) }) {
			SCOPED_TRACE((String(offset) + " corner " + String::num(corner_from_line)).utf8().get_data());
			const Transform at_capsule(Basis(), offset);
			const Transform at_box(turned, offset + n * (corner_from_line + 0.5 * Math::sqrt(3.0)));
			const bool touching = corner_from_line < 0.5;
			EXPECT_EQ(sat_calculate_penetration(&cube, at_box, &capsule, at_capsule, nullptr, nullptr), touching);
			EXPECT_EQ(sat_calculate_penetration(&capsule, at_capsule, &cube, at_box, nullptr, nullptr), touching);
		}
	}
}

TEST(SatPairs, RefusalsAndPairsWithoutATest) {
	PlaneShapeSW plane;
	RayShapeSW ray;
	ConcavePolygonShapeSW concave;
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	struct Case {
		const ShapeSW *a, *b;
		const char *message;
	};
	const Case cases[] = {
		{ &plane, &sphere, "Condition \"type_A == PhysicsServer::SHAPE_PLANE\" is true. Returned: false" },
		{ &ray, &sphere, "Condition \"type_A == PhysicsServer::SHAPE_RAY\" is true. Returned: false" },
		{ &concave, &sphere, "Condition \"p_shape_A->is_concave()\" is true. Returned: false" },
		{ &sphere, &plane, "Condition \"type_B == PhysicsServer::SHAPE_PLANE\" is true. Returned: false" },
		{ &sphere, &ray, "Condition \"type_B == PhysicsServer::SHAPE_RAY\" is true. Returned: false" },
		{ &sphere, &concave, "Condition \"p_shape_B->is_concave()\" is true. Returned: false" },
		{ nullptr, &sphere, "Condition \"!p_shape_A || !p_shape_B\" is true. Returned: false" },
		{ &sphere, nullptr, "Condition \"!p_shape_A || !p_shape_B\" is true. Returned: false" },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		EXPECT_FALSE(sat_calculate_penetration(c.a, Transform(), c.b, Transform(), nullptr, nullptr));
		EXPECT_EQ(errors.last(), c.message);
	}

	FaceShapeSW face;
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 0, 1);
	{
		ErrorCapture errors;
		EXPECT_FALSE(sat_calculate_penetration(&face, Transform(), &face, Transform(), nullptr, nullptr));
		EXPECT_EQ(errors.last(), "Condition \"!collision_func\" is true. Returned: false");
	}

	// Cylinders (either side, either table) and hulls without points: no
	// contact, no report, the kept axis untouched.
	CylinderStandIn cylinder;
	ConvexPolygonShapeSW empty_hull;
	ErrorCapture errors;
	for (const ShapeSW *other : { static_cast<const ShapeSW *>(&cylinder), static_cast<const ShapeSW *>(&empty_hull) }) {
		for (real_t margin : { 0.0f, 0.04f }) {
			ContactRecorder rec;
			Vector3 axis(0, 0, 1);
			EXPECT_FALSE(sat_calculate_penetration(other, Transform(), &sphere, Transform(), ContactRecorder::add, &rec, false, &axis, 0, margin));
			EXPECT_TRUE(rec.contacts.empty());
			EXPECT_EQ(axis, Vector3(0, 0, 1));
		}
	}
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
