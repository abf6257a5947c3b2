// Transform2D, Transform and Quat: products, inverses, look-at, mapping of
// rectangles, planes and boxes, and interpolation. Values worked out by hand.

#include "core/math/quat.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Checks 2D and 3D affine transforms and quaternions against values worked out by hand. Results
// that pass through sines or square roots go to the expect_near overloads, because HALF_PI is a
// rounded float whose cosine is not quite zero; inputs with exact float results use EXPECT_EQ.
// Several tests send a point, rectangle, plane or box through a transform and back, which ties the
// forward and inverse methods together. The tests share only this constant and the helpers, so
// their order does not matter.
const float HALF_PI = (float)(Math_PI / 2);

// The tolerance is absolute, so it gets stricter as values grow: floats near 5 lie about 4.8e-7
// apart, which leaves two steps of slack at 1e-6.
void expect_near(const Vector2 &p_a, const Vector2 &p_b, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_a.x, p_b.x, p_tol);
	EXPECT_NEAR(p_a.y, p_b.y, p_tol);
}

void expect_near(const Vector3 &p_a, const Vector3 &p_b, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_a.x, p_b.x, p_tol);
	EXPECT_NEAR(p_a.y, p_b.y, p_tol);
	EXPECT_NEAR(p_a.z, p_b.z, p_tol);
}

// Compares components, not rotations: q and -q turn space the same way but fail here.
void expect_near(const Quat &p_a, const Quat &p_b, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_a.x, p_b.x, p_tol);
	EXPECT_NEAR(p_a.y, p_b.y, p_tol);
	EXPECT_NEAR(p_a.z, p_b.z, p_tol);
	EXPECT_NEAR(p_a.w, p_b.w, p_tol);
}

TEST(Transform2D, ScaleRotationAndProducts) {
	for (float a : { 0.0f, 0.5f, 2.0f, -3.0f }) {
		Size2 s = Transform2D(a, Vector2(3, 4)).get_scale();
		EXPECT_NEAR(s.x, 1, 1e-6);
		EXPECT_NEAR(s.y, 1, 1e-6);
	}
	EXPECT_EQ(Transform2D(1, 0, 0, -1, 0, 0).get_scale(), Size2(1, -1)); // y mirrored

	// The arguments are the x axis, the y axis and the origin. A quarter turn takes (2, 0) to (0,
	// 2) and (0, 3) to (-3, 0); losing the scale would leave unit axes.
	Transform2D t(2, 0, 0, 3, 0, 0);
	t.set_rotation(HALF_PI); // keeps the scale
	expect_near(t[0], Vector2(0, 2));
	expect_near(t[1], Vector2(-3, 0));
	EXPECT_NEAR(t.get_rotation(), HALF_PI, 1e-6);

	// scale_basis scales each axis vector's x by the first factor and its y by
	// the second; a rotated transform with unequal factors shows every term.
	Transform2D r(HALF_PI, Vector2(5, 6));
	// The axes (0, 1) and (-1, 0) become (0 * 2, 1 * 3) and (-1 * 2, 0 * 3), while the origin
	// stays (5, 6).
	r.scale_basis(Size2(2, 3));
	expect_near(r[0], Vector2(0, 3));
	expect_near(r[1], Vector2(-2, 0));
	expect_near(r[2], Vector2(5, 6));
	// At 45 degrees no axis component is zero, so swapped factors would show in all four.
	Transform2D d((float)(Math_PI / 4), Vector2());
	d.scale_basis(Size2(2, 3));
	const float h = (float)(Math_SQRT12);
	expect_near(d[0], Vector2(2 * h, 3 * h));
	expect_near(d[1], Vector2(-2 * h, 3 * h));

	// The origin goes through the whole point transform, old origin included.
	Transform2D a(HALF_PI, Vector2(1, 0));
	Transform2D b(0, Vector2(1, 0));
	// The right operand acts first: b's origin (1, 0) turns to (0, 1), then a's origin (1, 0) is
	// added, giving (1, 1).
	Transform2D ab = a * b;
	expect_near(ab.get_origin(), Vector2(1, 1));
	expect_near(ab[0], Vector2(0, 1));

	expect_near(Transform2D(0, Vector2(5, 0)).rotated(HALF_PI).get_origin(), Vector2(0, 5));
	// translated() moves along the transform's own axes: (1, 0) is doubled to (2, 0) and added to
	// (1, 1). rotated() and scaled() act on the parent side instead, so they change the origin
	// too.
	EXPECT_EQ(Transform2D(2, 0, 0, 2, 1, 1).translated(Vector2(1, 0)).get_origin(), Vector2(3, 1));
	EXPECT_EQ(Transform2D(1, 0, 0, 1, 1, 1).scaled(Vector2(2, 3)), Transform2D(2, 0, 0, 3, 2, 3));
}

TEST(Transform2D, Inverses) {
	Transform2D t(2, 0, 0, 4, 2, 4);
	// Scales that are powers of two make the inverse exact: 1/2 and 1/4, with origin -(2 * 0.5)
	// and -(4 * 0.25).
	EXPECT_EQ(t.affine_inverse(), Transform2D(0.5f, 0, 0, 0.25f, -1, -1));
	EXPECT_EQ(t.affine_inverse().xform(t.xform(Vector2(3, 5))), Vector2(3, 5));

	Transform2D r(HALF_PI, Vector2(1, 2));
	expect_near(r.inverse().xform(r.xform(Vector2(3, -4))), Vector2(3, -4));
	expect_near(r.xform_inv(r.xform(Vector2(3, -4))), Vector2(3, -4));

	// The determinant is 1 * 4 - 2 * 2 = 0. Inverting it yields infinities or NaN, so a caller has
	// to rule out singular transforms itself.
	Transform2D singular(1, 2, 2, 4, 0, 0);
	EXPECT_FALSE(std::isfinite(singular.affine_inverse()[0][0]));

	// The x axis (2, 0) shrinks to (1, 0); the y axis (1, 1) loses its part along x and becomes
	// (0, 1).
	Transform2D skew(2, 0, 1, 1, 0, 0);
	skew.orthonormalize();
	EXPECT_EQ(skew, Transform2D(1, 0, 0, 1, 0, 0));
}

TEST(Transform2D, RectBounds) {
	Transform2D r(HALF_PI, Vector2());
	// The corner (2, 0) lands on (0, 2) and (0, 1) on (-1, 0), so the bounds start at (-1, 0) with
	// size (1, 2).
	Rect2 b = r.xform(Rect2(0, 0, 2, 1));
	EXPECT_NEAR(b.position.x, -1, 1e-6);
	EXPECT_NEAR(b.position.y, 0, 1e-6);
	EXPECT_NEAR(b.size.x, 1, 1e-6);
	EXPECT_NEAR(b.size.y, 2, 1e-6);

	// The original size comes back only because a quarter turn keeps the sides parallel to the
	// axes; at a slanted angle the bounds would grow.
	Rect2 back = r.xform_inv(b);
	EXPECT_NEAR(back.position.x, 0, 1e-6);
	EXPECT_NEAR(back.size.x, 2, 1e-6);
	EXPECT_NEAR(back.size.y, 1, 1e-6);
}

TEST(Transform2D, InterpolateWith) {
	// Rotated 90 degrees with scale (2, 1): the x axis is (0, 2), the y axis
	// (-1, 0). Weight 0 must give the start back; scaling components instead
	// of axes would give the x axis (0, 1).
	Transform2D start(0, 2, -1, 0, 5, 6);
	Transform2D end(1, 0, 0, 1, 9, 6);
	Transform2D w0 = start.interpolate_with(end, 0);
	EXPECT_TRUE(w0.is_equal_approx(start)) << w0[0].x << "," << w0[0].y << " " << w0[1].x << "," << w0[1].y;
	Transform2D w1 = start.interpolate_with(end, 1);
	EXPECT_TRUE(w1.is_equal_approx(end));

	// Halfway: 45 degrees, scale (1.5, 1), origin (7, 6).
	Transform2D half = start.interpolate_with(end, 0.5f);
	float c = (float)std::sqrt(0.5);
	expect_near(half[0], Vector2(1.5f * c, 1.5f * c));
	expect_near(half[1], Vector2(-c, c));
	expect_near(half.get_origin(), Vector2(7, 6));

	// Nearly the same direction: the normalised linear blend.
	Transform2D a(0, Vector2());
	Transform2D b(0.01f, Vector2());
	EXPECT_NEAR(a.interpolate_with(b, 0.5f).get_rotation(), 0.005f, 1e-6);

	// A mirrored transform keeps its mirror.
	Transform2D m(1, 0, 0, -1, 0, 0);
	// Rebuilding from an angle and positive scales alone would turn the y axis (0, -1) into (0,
	// 1).
	EXPECT_TRUE(m.interpolate_with(m, 0.3f).is_equal_approx(m));
}

TEST(Transform, LookAtAndInverses) {
	Transform t;
	// A view looks along its local -z. From (0, 0, 5) towards the origin that is already the
	// world's -z, so the basis is the identity.
	t.set_look_at(Vector3(0, 0, 5), Vector3(), Vector3(0, 1, 0));
	EXPECT_EQ(t.basis, Basis());
	EXPECT_EQ(t.origin, Vector3(0, 0, 5));

	Transform side;
	side.set_look_at(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)); // looks along +x
	expect_near(side.basis.xform(Vector3(0, 0, -1)), Vector3(1, 0, 0));

	// Degenerate views give zero axes without a report.
	Transform same;
	// Eye and target coincide, so the view direction has zero length and the z axis stays zero.
	same.set_look_at(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
	EXPECT_EQ(same.basis.get_axis(2), Vector3());
	Transform parallel;
	// The view runs along the up vector, so their cross product, the x axis, is zero.
	parallel.set_look_at(Vector3(0, 5, 0), Vector3(), Vector3(0, 1, 0));
	EXPECT_EQ(parallel.basis.get_axis(0), Vector3());

	Transform looking = Transform(Basis(), Vector3(0, 0, 5)).looking_at(Vector3(), Vector3(0, 1, 0));
	EXPECT_EQ(looking, t);

	Transform s(Basis(2, 0, 0, 0, 4, 0, 0, 0, 8), Vector3(2, 4, 8));
	EXPECT_EQ(s.affine_inverse(), Transform(Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f), Vector3(-1, -1, -1)));

	Transform r(Basis(Vector3(0, 0, 1), HALF_PI), Vector3(1, 2, 3));
	// The mapped point is (-4, 6, 9), where floats are nearly 1e-6 apart, hence the wider
	// tolerance.
	expect_near(r.inverse().xform(r.xform(Vector3(4, 5, 6))), Vector3(4, 5, 6), 1e-5f);
	expect_near(r.xform_inv(r.xform(Vector3(4, 5, 6))), Vector3(4, 5, 6), 1e-5f);

	// The rotation acts in the parent frame, about the parent's origin.
	expect_near(Transform(Basis(), Vector3(1, 0, 0)).rotated(Vector3(0, 0, 1), HALF_PI).origin, Vector3(0, 1, 0));
	EXPECT_EQ(Transform(Basis(), Vector3(1, 1, 1)).scaled(Vector3(2, 3, 4)), Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(2, 3, 4)));
	// The offset passes through the basis first: (1, 1, 1) becomes (2, 4, 8) and is added to the
	// origin (2, 4, 8).
	EXPECT_EQ(s.translated(Vector3(1, 1, 1)).origin, Vector3(4, 8, 16));

	Transform p = s * Transform(Basis(), Vector3(1, 0, 0));
	EXPECT_EQ(p.origin, Vector3(4, 4, 8));
	EXPECT_TRUE(s == s);
	EXPECT_FALSE(s.is_equal_approx(Transform(s.basis, Vector3(2, 4, 8.01f))));
}

TEST(Transform, PlanesAndBoxes) {
	Transform up(Basis(), Vector3(0, 0, 3));
	// The plane z = 0 moves up by 3: its normal stays and its distance goes from 0 to 3.
	Plane moved = up.xform(Plane(0, 0, 1, 0));
	EXPECT_EQ(moved, Plane(0, 0, 1, 3));
	EXPECT_EQ(up.xform_inv(moved), Plane(0, 0, 1, 0));

	Transform rot(Basis(Vector3(0, 0, 1), HALF_PI), Vector3());
	AABB box = rot.xform(AABB(Vector3(), Vector3(2, 1, 1)));
	expect_near(box.position, Vector3(-1, 0, 0));
	expect_near(box.size, Vector3(1, 2, 1));
	AABB back = rot.xform_inv(box);
	expect_near(back.position, Vector3(0, 0, 0), 1e-6f);
	expect_near(back.size, Vector3(2, 1, 1), 1e-6f);
}

TEST(Transform, InterpolateWith) {
	Transform from;
	Transform to(Basis(Vector3(0, 0, 1), HALF_PI).scaled(Vector3(2, 2, 2)), Vector3(2, 0, 0));
	Transform half = from.interpolate_with(to, 0.5f);
	float c = 1.5f * (float)std::sqrt(0.5);
	for (int i = 0; i < 3; i++) {
		// Indexing a Basis gives rows, unlike Transform2D, whose index gives an axis. The x axis
		// (c, c, 0) is therefore read down the first column.
		Vector3 expected_row[3] = { Vector3(c, -c, 0), Vector3(c, c, 0), Vector3(0, 0, 1.5f) };
		expect_near(half.basis[i], expected_row[i], 1e-5f);
	}
	expect_near(half.origin, Vector3(1, 0, 0));
	EXPECT_TRUE(from.interpolate_with(to, 0).is_equal_approx(from));
}

TEST(Quat, ProductsAndInterpolation) {
	EXPECT_EQ(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat(0, 0, 1, 0)); // i j = k
	EXPECT_EQ(Quat(0, 1, 0, 0) * Quat(1, 0, 0, 0), Quat(0, 0, -1, 0)); // j i = -k
	// Only the signs of x, y and z flip, with no division by the squared length 30, so this is a
	// true inverse for unit quaternions only.
	EXPECT_EQ(Quat(1, 2, 3, 4).inverse(), Quat(-1, -2, -3, 4));
	EXPECT_FLOAT_EQ(Quat(1, 1, 1, 1).length(), 2);
	// Unlike the vectors, a zero quaternion is not left alone: 0 / 0 gives NaN.
	EXPECT_TRUE(std::isnan(Quat(0, 0, 0, 0).normalized().w));

	Quat z90(Vector3(0, 0, 1), HALF_PI);
	expect_near(z90.xform(Vector3(1, 0, 0)), Vector3(0, 1, 0));

	// q and -q are the same rotation: slerp stays on q.
	Quat q = Quat(Vector3(1, 2, 3).normalized(), 0.7f);
	for (float t : { 0.0f, 0.3f, 1.0f }) {
		expect_near(q.slerp(-q, t), q);
	}
	// Halfway to 90 degrees is 45, and a quaternion stores the sine and cosine of half its angle,
	// hence pi / 8.
	float s8 = (float)std::sin(Math_PI / 8), c8 = (float)std::cos(Math_PI / 8);
	expect_near(Quat().slerp(z90, 0.5f), Quat(0, 0, s8, c8));
	// Nearly equal rotations blend linearly.
	EXPECT_EQ(Quat(0, 0, 0, 1).slerp(Quat(0, 0, 0.001f, 1), 0.5f), Quat(0, 0, 0.0005f, 1));

	// Equal inputs have an angle of 0, where sin θ cannot serve as a divisor.
	EXPECT_EQ(q.slerpni(q, 0.5f), q);
	expect_near(Quat().slerpni(z90, 0.5f), Quat(0, 0, s8, c8));
	expect_near(Quat().cubic_slerp(z90, Quat(), z90, 0), Quat());
	expect_near(Quat().cubic_slerp(z90, Quat(), z90, 1), z90);
	// Its factors are single-precision quotients, sin((1 - u)θ) / sin θ and
	// sin(uθ) / sin θ, to the last bit.
	const Quat pairs[][2] = {
		{ Quat(0.8f, 0, 0.6f, 1).normalized(), Quat(0.8f, -0.8f, 0.7f, 1).normalized() },
		{ Quat(0.7f, 0.4f, 0.4f, 1).normalized(), Quat(-0.7f, 0, 0.7f, 1).normalized() },
		{ Quat(), z90 },
	};
	for (const auto &pair : pairs) {
		for (float u : { 0.1f, 0.375f, 0.75f }) {
			const Quat &a = pair[0], &b = pair[1];
			// The expected value repeats the single-precision steps, since the comparison below is
			// exact and a double intermediate could change the last bit. The pairs lie roughly 29
			// to 65 degrees apart, which keeps sin θ well away from zero.
			const float theta = acosf(a.dot(b));
			const float sin_theta = sinf(theta);
			const float fa = sinf((1.0f - u) * theta) / sin_theta, fb = sinf(u * theta) / sin_theta;
			const Quat want(a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb, a.w * fa + b.w * fb);
			const Quat got = a.slerpni(b, u);
			EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.w == want.w) << u << " " << String(got).utf8().get_data() << " / " << String(want).utf8().get_data();
		}
	}

	Quat axis;
	// A zero axis gives all zeros, w included, and not the identity rotation.
	axis.set_axis_angle(Vector3(), 1);
	EXPECT_EQ(axis, Quat(0, 0, 0, 0));
	// The axis length 2 is divided out; half of pi then gives sine 1 for z and cosine 0 for w.
	axis.set_axis_angle(Vector3(0, 0, 2), (float)Math_PI);
	expect_near(axis, Quat(0, 0, 1, 0));
	EXPECT_TRUE(Quat(0, 0, 0, 1).is_equal_approx(Quat(0, 0, 0.000005f, 1)));
}

} // namespace

} // namespace QV_TEST_UNIT
