// Vector2, Vector2i and Vector3: normalisation, rounding, remainders,
// rotation, interpolation and the axis tie rules. Values worked out by hand.

#include "core/math/basis.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Checks the float vectors and the wrapping integer vector against hand-worked values, including
// signed zeros, ties, zero lengths and infinities. These two macros compare components within
// EXPECT_FLOAT_EQ's four units in the last place; that leaves almost no slack around zero, so a
// zero left over from trigonometry goes to EXPECT_NEAR. Where even the sign of a zero counts,
// float_bits compares raw bits instead. The tests keep no shared state.
#define EXPECT_V2(m_v, m_x, m_y)     \
	do {                             \
		Vector2 _v = (m_v);          \
		EXPECT_FLOAT_EQ(_v.x, m_x);  \
		EXPECT_FLOAT_EQ(_v.y, m_y);  \
	} while (0)

// The local copy evaluates the argument once, and do / while (0) makes the macro a single
// statement, so it can stand in an unbraced if.
#define EXPECT_V3(m_v, m_x, m_y, m_z) \
	do {                              \
		Vector3 _v = (m_v);           \
		EXPECT_FLOAT_EQ(_v.x, m_x);   \
		EXPECT_FLOAT_EQ(_v.y, m_y);   \
		EXPECT_FLOAT_EQ(_v.z, m_z);   \
	} while (0)

TEST(Vector2, NormalisationAndRounding) {
	EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
	// A zero vector comes back unchanged, with no division by its length.
	EXPECT_EQ(Vector2(0, 0).normalized(), Vector2(0, 0));
	// Squares that underflow to 0 leave the vector as it is.
	EXPECT_EQ(Vector2(1e-30f, 0).normalized(), Vector2(1e-30f, 0));
	EXPECT_TRUE(Vector2(0.6f, 0.8f).is_normalized());
	EXPECT_FALSE(Vector2(1, 1).is_normalized());

	EXPECT_EQ(Vector2(-2.5f, 2.5f).round(), Vector2(-3, 3));
	// Rounding adds 0.5 in double: in float 0.49999997 + 0.5 would round up to 1.
	EXPECT_EQ(Vector2(0x1.fffffep-2f, -0x1.fffffep-2f).round(), Vector2(0, 0));
	EXPECT_EQ(Vector3(0x1.fffffep-2f, 0, 0).round(), Vector3(0, 0, 0));
	// Zero counts as positive: sign() never gives 0 for it.
	EXPECT_EQ(Vector2(0, -0.5f).sign(), Vector2(1, -1));
	EXPECT_EQ(Vector2(-1.5f, 1.5f).floor(), Vector2(-2, 1));
	EXPECT_EQ(Vector2(-1.5f, 1.5f).ceil(), Vector2(-1, 2));
	// A step of 0 leaves that component alone. For the other, 1.3 / 0.5 = 2.6 rounds to 3, and 3 *
	// 0.5 = 1.5.
	EXPECT_EQ(Vector2(1.3f, 1.3f).snapped(Vector2(0, 0.5f)), Vector2(1.3f, 1.5f));
	// Snapping runs in double: 0.45f / 0.1f is 4.4999998..., so 0.4 (in
	// float the quotient would round to 4.5 and give 0.5).
	EXPECT_EQ(Vector2(0.45f, 0).snapped(Vector2(0.1f, 1)), Vector2(0x1.99999ap-2f, 0));
	EXPECT_EQ(Vector3(0.45f, 0, 0).snapped(Vector3(0.1f, 1, 1)), Vector3(0x1.99999ap-2f, 0, 0));

	Vector2 pm = Vector2(-2, 3).posmod(2);
	EXPECT_EQ(pm, Vector2(0, 1));
	// The comparison above cannot see this, because -0 == 0; a plain fmod(-2, 2) would give -0.
	EXPECT_FALSE(std::signbit(pm.x)); // a positive zero
	// The result takes the sign of the divisor: the remainder 1 plus -2 is -1.
	EXPECT_EQ(Vector2(3, 0).posmod(-2), Vector2(-1, 0));
	EXPECT_EQ(Vector2(5, -5).posmodv(Vector2(3, 4)), Vector2(2, 3));
}

// Bits tell -0 from 0 and let a NaN match itself, which == does not. memcpy reads them without
// breaking the aliasing rules.
uint32_t float_bits(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

// Rounding keeps the result of halves away from zero in double, bit for
// bit: the sign of a zero, whole numbers from 2^23 up, NaN and infinity.
TEST(Vector2, RoundingIsExactForEveryKindOfFloat) {
	const float inf = std::numeric_limits<float>::infinity();
	// A zero result is negative only if the input was below zero: -0.3f gives -0, but -0.0f gives
	// +0. The values around 8388608 (2^23) sit where floats stop having a fractional part.
	const struct {
		float value;
		float rounded;
	} cases[] = {
		{ 0.5f, 1 }, { 1.5f, 2 }, { 2.5f, 3 }, { -0.5f, -1 }, { -1.5f, -2 }, { -2.5f, -3 },
		{ 0x1.fffffep-2f, 0 }, { -0x1.fffffep-2f, -0.0f }, { -0.3f, -0.0f },
		{ 0.0f, 0 }, { -0.0f, 0 }, { 1e-40f, 0 }, { -1e-40f, -0.0f },
		{ 8388607.5f, 8388608 }, { -8388607.5f, -8388608 }, { 8388606.5f, 8388607 },
		{ 8388608, 8388608 }, { -8388609, -8388609 }, { 16777216, 16777216 },
		{ 3e38f, 3e38f }, { -3e38f, -3e38f }, { inf, inf }, { -inf, -inf },
	};
	for (const auto &c : cases) {
		const Vector2 r = Vector2(c.value, -c.value).round();
		EXPECT_EQ(float_bits(r.x), float_bits(c.rounded)) << c.value;
		const float negated = -c.value;
		// y holds the negated input, so its expected value is derived. Below zero the result flips
		// sign; otherwise abs() clears a minus sign, so -0.3f, negated to 0.3, expects +0.
		EXPECT_EQ(float_bits(r.y), float_bits(negated < 0 ? -c.rounded : Math::abs(c.rounded))) << negated;
	}

	// Every exponent and sign, NaNs among them (their sign is what the
	// rounding in double leaves), against the rounding in double.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	std::vector<float> values = { nan, -nan };
	// The counter is 64 bits wide because a 32-bit one would wrap and never pass UINT32_MAX. The
	// step is far smaller than the 2^23 patterns of one exponent, so each exponent gets about 128
	// samples, and being odd it varies the low bits too.
	for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521) {
		const uint32_t b = uint32_t(bits);
		float value;
		memcpy(&value, &b, sizeof(value));
		values.push_back(value);
	}
	for (float value : values) {
		const float expected = float(Math::round(double(value)));
		// ASSERT stops at the first mismatch instead of reporting thousands, and the input is
		// printed as bits so that NaNs can be told apart.
		ASSERT_EQ(float_bits(Vector2(value, 0).round().x), float_bits(expected)) << float_bits(value);
		if (std::isnan(value)) {
			ASSERT_TRUE(std::isnan(expected));
		}
	}
}

TEST(Vector2, DistancesAnglesAndProducts) {
	EXPECT_FLOAT_EQ(Vector2(3, 4).length(), 5);
	EXPECT_FLOAT_EQ(Vector2(1, 1).distance_to(Vector2(4, 5)), 5);
	EXPECT_FLOAT_EQ(Vector2(1, 1).distance_squared_to(Vector2(4, 5)), 25);
	EXPECT_FLOAT_EQ(Vector2(2, 3).dot(Vector2(4, 5)), 23);
	EXPECT_FLOAT_EQ(Vector2(2, 3).cross(Vector2(4, 5)), -2);
	EXPECT_FLOAT_EQ(Vector2(0, 1).angle(), (float)(Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, 1)), (float)(Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, -1)), (float)(-Math_PI / 2));
	// The angle is that of the vector from the argument to this point: (1, 1) - (0, 1) = (1, 0),
	// so 0. The opposite direction would give pi.
	EXPECT_FLOAT_EQ(Vector2(1, 1).angle_to_point(Vector2(0, 1)), 0);
	EXPECT_EQ(Vector2(3, 4).tangent(), Vector2(4, -3));
	EXPECT_FLOAT_EQ(Vector2(3, 4).aspect(), 0.75f);
	// Coinciding points have no direction and give the zero vector.
	EXPECT_EQ(Vector2(2, 2).direction_to(Vector2(2, 2)), Vector2());
	EXPECT_V2(Vector2(2, 2).direction_to(Vector2(5, 6)), 0.6f, 0.8f);
	// The dot product 6 over the squared length 4 scales (0, 2) by 1.5, so the length of the
	// target does not matter.
	EXPECT_V2(Vector2(2, 3).project(Vector2(0, 2)), 0, 3);

	// slide, bounce and reflect against the unit normal (0, 1).
	Vector2 n(0, 1);
	EXPECT_EQ(Vector2(2, -3).slide(n), Vector2(2, 0));
	EXPECT_EQ(Vector2(2, -3).bounce(n), Vector2(2, 3));
	// reflect() is the negative of bounce(): it keeps the part along the normal and flips the
	// rest.
	EXPECT_EQ(Vector2(2, -3).reflect(n), Vector2(-2, -3));

	EXPECT_EQ(Vector2(3, 4).clamped(10), Vector2(3, 4));
	EXPECT_V2(Vector2(3, 4).clamped(2.5f), 1.5f, 2);
	EXPECT_EQ(Vector2(0, 0).clamped(1), Vector2(0, 0));
}

TEST(Vector2, RotationAndInterpolation) {
	Vector2 r = Vector2(2, 0).rotated((float)(Math_PI / 2));
	EXPECT_NEAR(r.x, 0, 1e-6);
	EXPECT_FLOAT_EQ(r.y, 2);
	EXPECT_EQ(Vector2().rotated(1), Vector2());

	// slerp keeps this length and turns towards b's direction.
	Vector2 s = Vector2(2, 0).slerp(Vector2(0, 5), 0.5f);
	// Half of the 90 degrees at length 2 gives 2 * cos 45° = 1.4142; the length 5 of the other
	// vector plays no part.
	EXPECT_FLOAT_EQ(s.x, (float)std::sqrt(2.0));
	EXPECT_FLOAT_EQ(s.y, (float)std::sqrt(2.0));

	Vector2 a(1, 2), b(5, -2), pre(0, 0), post(9, 9);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 0), a);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 1), b);
	// Midpoint: 0.5 * (2 p1 + (p2 - p0) t + (2p0 - 5p1 + 4p2 - p3) t^2 + (-p0 + 3p1 - 3p2 + p3) t^3)
	// x: 0.5 * (2 + 2.5 + (0 - 5 + 20 - 9) * 0.25 + (0 + 3 - 15 + 9) * 0.125) = 2.8125
	EXPECT_FLOAT_EQ(a.cubic_interpolate(b, pre, post, 0.5f).x, 2.8125f);
	EXPECT_EQ(a.linear_interpolate(b, 0.25f), Vector2(2, 1));

	// The step 10 exceeds the distance 5, and without a stop at the target the result would be (6,
	// 8).
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(3, 4), 10), Vector2(3, 4)); // exactly the target
	EXPECT_V2(Vector2(0, 0).move_toward(Vector2(3, 4), 2.5f), 1.5f, 2);
	// A step of 0 still lands on the target, because the remaining distance of about 1e-6 counts
	// as arrived.
	EXPECT_EQ(Vector2(1, 1).move_toward(Vector2(1, 1.000001f), 0), Vector2(1, 1.000001f));
}

TEST(Vector2, ComparisonAndApproximateEquality) {
	EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
	// y decides only when the x values are equal.
	EXPECT_TRUE(Vector2(1, 0) < Vector2(1, 5));
	EXPECT_FALSE(Vector2(1, 5) < Vector2(1, 5));
	// The tolerance grows with the values: 0.009 passes at 1000, while 0.00002 fails next to 0.
	EXPECT_TRUE(Vector2(1000, 0).is_equal_approx(Vector2(1000.009f, 0)));
	EXPECT_FALSE(Vector2(0, 0).is_equal_approx(Vector2(0.00002f, 0)));
	// The difference of two infinities is NaN, so equal values must be accepted before any
	// subtraction is judged.
	EXPECT_TRUE(Vector2(INFINITY, 1).is_equal_approx(Vector2(INFINITY, 1)));
}

TEST(Vector2i, WrapsAround) {
	// Overflow must wrap as in two's complement, which plain signed int arithmetic does not
	// promise in C++. The negative of INT_MIN is INT_MIN itself.
	EXPECT_EQ(Vector2i(INT_MAX, 1) + Vector2i(1, 2), Vector2i(INT_MIN, 3));
	EXPECT_EQ(Vector2i(INT_MIN, 0) - Vector2i(1, 0), Vector2i(INT_MAX, 0));
	EXPECT_EQ(-Vector2i(INT_MIN, 5), Vector2i(INT_MIN, -5));
}

TEST(Vector3, AxesAndProducts) {
	struct {
		Vector3 v;
		int min_axis, max_axis;
	} axis_cases[] = {
		{ Vector3(1, 1, 2), 1, 2 }, // min ties go to the later axis
		{ Vector3(1, 1, 1), 2, 0 }, // max ties go to the earlier axis
		{ Vector3(2, 2, 1), 2, 0 },
		{ Vector3(3, 1, 2), 1, 0 },
		{ Vector3(0, 5, 5), 0, 1 },
	};
	// Both rules show in (2, 2, 1) and (0, 5, 5): the tied maximum goes to x in the first and to y
	// in the second.
	for (auto &c : axis_cases) {
		EXPECT_EQ(c.v.min_axis(), c.min_axis) << c.v.x << "," << c.v.y << "," << c.v.z;
		EXPECT_EQ(c.v.max_axis(), c.max_axis) << c.v.x << "," << c.v.y << "," << c.v.z;
	}

	EXPECT_EQ(Vector3(1, 0, 0).cross(Vector3(0, 1, 0)), Vector3(0, 0, 1));
	EXPECT_EQ(Vector3(2, 3, 4).cross(Vector3(5, 6, 7)), Vector3(-3, 6, -3));
	EXPECT_FLOAT_EQ(Vector3(2, 3, 4).dot(Vector3(5, 6, 7)), 56);
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(-1, 0, 0)), (float)Math_PI);
	// This is the reciprocal of each component, not the negated vector.
	EXPECT_EQ(Vector3(2, 4, -8).inverse(), Vector3(0.5f, 0.25f, -0.125f));

	// Row i is component i of the left vector times the whole right vector: 2 * (4, 5, 6) gives
	// (8, 10, 12).
	Basis o = Vector3(1, 2, 3).outer(Vector3(4, 5, 6));
	EXPECT_EQ(o, Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	EXPECT_EQ(Vector3(1, 2, 3).to_diagonal_matrix(), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	EXPECT_TRUE(Vector3(1, 2, 3) < Vector3(1, 2, 4));
	EXPECT_TRUE(Vector3(1, 2, 9) < Vector3(1, 3, 0));
	EXPECT_FALSE(Vector3(1, 2, 3) < Vector3(1, 2, 3));
}

TEST(Vector3, NormaliseRoundAndSnap) {
	EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
	EXPECT_EQ(Vector3().normalized(), Vector3());
	EXPECT_EQ(Vector3(2.5f, -2.5f, 0.49f).round(), Vector3(3, -3, 0));
	EXPECT_EQ(Vector3(0, -0.5f, 3).sign(), Vector3(1, -1, 1));
	EXPECT_EQ(Vector3(-1, 2, -3).abs(), Vector3(1, 2, 3));
	// In z, 7 / 5 = 1.4 rounds to 1, giving 5.
	EXPECT_EQ(Vector3(1.3f, 1.3f, 7).snapped(Vector3(0, 0.5f, 5)), Vector3(1.3f, 1.5f, 5));
	EXPECT_EQ(Vector3(-2, 3, -1).posmod(2), Vector3(0, 1, 1));
	EXPECT_TRUE(Vector3(0, 0, 1).is_normalized());
	EXPECT_TRUE(Vector3(1, 2, 3).is_equal_approx(Vector3(1.000005f, 2, 3)));
	// 0.0001 is too much at a magnitude of 3, while 0.000005 passes at 1.
	EXPECT_FALSE(Vector3(1, 2, 3).is_equal_approx(Vector3(1, 2, 3.0001f)));
}

TEST(Vector3, RotationAndInterpolation) {
	Vector3 v(1, 0, 0);
	// rotate() changes v in place, so the checks below read v itself.
	v.rotate(Vector3(0, 0, 1), (float)(Math_PI / 2));
	EXPECT_NEAR(v.x, 0, 1e-6);
	EXPECT_FLOAT_EQ(v.y, 1);
	EXPECT_FLOAT_EQ(v.z, 0);

	// slerp turns about the common normal and keeps this length.
	Vector3 s = Vector3(2, 0, 0).slerp(Vector3(0, 3, 0), 0.5f);
	EXPECT_FLOAT_EQ(s.x, (float)std::sqrt(2.0));
	EXPECT_FLOAT_EQ(s.y, (float)std::sqrt(2.0));
	EXPECT_NEAR(s.z, 0, 1e-7);
	// Parallel vectors give the zero axis: no turn at all.
	EXPECT_EQ(Vector3(1, 0, 0).slerp(Vector3(2, 0, 0), 0.5f), Vector3(1, 0, 0));

	Vector3 a(1, 2, 3), b(4, 5, 6);
	EXPECT_EQ(a.cubic_interpolate(b, Vector3(), Vector3(9, 9, 9), 0), a);
	EXPECT_EQ(a.cubic_interpolate(b, Vector3(), Vector3(9, 9, 9), 1), b);
	EXPECT_EQ(a.linear_interpolate(b, 0.5f), Vector3(2.5f, 3.5f, 4.5f));
	EXPECT_EQ(a.move_toward(b, 100), b);
	// The distance is 5, so a step of 1 covers a fifth of (0, 3, 4).
	EXPECT_V3(Vector3().move_toward(Vector3(0, 3, 4), 1), 0, 0.6f, 0.8f);
	EXPECT_EQ(Vector3(2, -3, 1).bounce(Vector3(0, 1, 0)), Vector3(2, 3, 1));
	EXPECT_EQ(Vector3(2, -3, 1).slide(Vector3(0, 1, 0)), Vector3(2, 0, 1));
	// The dot product 2 over the squared length 4 halves (2, 0, 0).
	EXPECT_EQ(Vector3(1, 1, 0).project(Vector3(2, 0, 0)), Vector3(1, 0, 0));
}

} // namespace

} // namespace QV_TEST_UNIT
