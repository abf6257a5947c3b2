// Scalar functions of Math: stepping, easing, decimals, remainders, wrapping
// and approximate equality. Expected values are worked out by hand.

#include "core/math/math_funcs.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

TEST(MathFuncs, StepifyEaseAndDecimals) {
	struct {
		double value, step, expected;
	} stepify_cases[] = {
		{ 7.3, 2, 8 },
		{ -7, 2, -6 }, // halves round upwards
		{ 5.5, 0, 5.5 }, // a zero step leaves the value
		{ 1.26, 0.5, 1.5 },
	};
	for (auto &c : stepify_cases) {
		EXPECT_DOUBLE_EQ(Math::stepify(c.value, c.step), c.expected) << c.value << " by " << c.step;
	}

	// A positive curve is a power: 0.5^2 = 0.25. Negative curves ease in and out, mirrored around
	// 0.5, so 0.25 and 0.75 give 0.125 and 1 - 0.125.
	struct {
		double x, curve, expected;
	} ease_cases[] = {
		{ 0.5, 2, 0.25 },
		{ 0.5, 0.5, 0.75 },
		{ 0.25, -2, 0.125 },
		{ 0.75, -2, 0.875 },
		{ 0.7, 0, 0 },
		{ 1.5, 2, 1 }, // x is limited to [0, 1] first
		{ -3, 2, 0 },
	};
	for (auto &c : ease_cases) {
		EXPECT_DOUBLE_EQ(Math::ease(c.x, c.curve), c.expected) << c.x << " curve " << c.curve;
	}

	// The count runs to the first non-zero decimal, not the last: 0.125 gives 1 and 0.05 gives 2.
	// A step too small to place, such as 1e-12, gives 0.
	struct {
		double step;
		int decimals;
	} decimal_cases[] = {
		{ 0.5, 1 }, { 0.05, 2 }, { 0.125, 1 }, { 0.001, 3 }, { 1.0, 0 }, { 0.0001, 4 }, { 3, 0 }, { 2.5, 1 }, { -0.25, 1 }, { 1e-12, 0 }, { 1e12, 0 }, { NAN, 0 }
	};
	for (auto &c : decimal_cases) {
		EXPECT_EQ(Math::step_decimals(c.step), c.decimals) << c.step;
	}
	// Zero and negative steps give 16 here, while step_decimals ignores the sign.
	EXPECT_EQ(Math::range_step_decimals(0), 16);
	EXPECT_EQ(Math::range_step_decimals(-1), 16);
	EXPECT_EQ(Math::range_step_decimals(0.01), 2);
}

TEST(MathFuncs, FposmodGivesPositiveZero) {
	EXPECT_DOUBLE_EQ(Math::fposmod(-7.5, 2.0), 0.5);
	// The result takes the divisor's sign: fmod(7, -2) is 1, and 1 + -2 = -1.
	EXPECT_DOUBLE_EQ(Math::fposmod(7.0, -2.0), -1.0);
	EXPECT_DOUBLE_EQ(Math::fposmod(-1.5, 3.0), 1.5);
	// fmod(-3, 3) is -0; the result must print as "0", not "-0".
	double z = Math::fposmod(-3.0, 3.0);
	EXPECT_EQ(z, 0.0);
	// -0.0 == 0.0 holds, so only the sign bit can tell the two apart.
	EXPECT_FALSE(std::signbit(z));
	float zf = Math::fposmod(-2.0f, 2.0f);
	EXPECT_FALSE(std::signbit(zf));
	EXPECT_TRUE(std::isnan(Math::fposmod(1.0, 0.0)));
}

TEST(MathFuncs, PosmodNeverTraps) {
	// A remainder whose sign differs from the divisor's is moved by one divisor: -7 % 3 is -1, and
	// -1 + 3 = 2.
	struct {
		int64_t x, y, expected;
	} cases[] = {
		{ -7, 3, 2 },
		{ 7, -3, -2 },
		{ -1, 3, 2 },
		{ 6, 3, 0 },
		{ INT64_MIN, -1, 0 }, // the hardware division would trap
		{ INT_MIN, -1, 0 },
		{ INT64_MIN, 3, 1 },
	};
	for (auto &c : cases) {
		EXPECT_EQ(Math::posmod(c.x, c.y), c.expected) << c.x << " mod " << c.y;
	}

	// Installed after the loop, so the single expected error belongs to the zero divisor.
	ErrorCapture capture;
	EXPECT_EQ(Math::posmod(5, 0), 0);
	ASSERT_EQ(capture.count(), 1u);
	// The text quotes the condition as written in the source, so renaming that parameter changes
	// it.
	EXPECT_EQ(capture.last(), "Condition \"p_y == 0\" is true. Returned: 0");
	EXPECT_EQ(capture.errors[0].function, "posmod");
}

TEST(MathFuncs, WrapAndInterpolate) {
	EXPECT_EQ(Math::wrapi(-1, 0, 3), 2);
	EXPECT_EQ(Math::wrapi(5, 2, 2), 2);
	EXPECT_EQ(Math::wrapi(7, 0, 3), 1);
	EXPECT_EQ(Math::wrapi(INT64_MIN, 0, -1), 0);
	// The span, 2^64 - 1, does not fit in int64_t. The upper bound is exclusive, so the maximum
	// wraps to the minimum.
	EXPECT_EQ(Math::wrapi(INT64_MAX, INT64_MIN, INT64_MAX), INT64_MIN);
	EXPECT_DOUBLE_EQ(Math::wrapf(5.5, 1, 1), 1);
	EXPECT_DOUBLE_EQ(Math::wrapf(-0.5, 0, 2), 1.5);
	EXPECT_DOUBLE_EQ(Math::smoothstep(0, 1, 0.5), 0.5);
	EXPECT_DOUBLE_EQ(Math::smoothstep(1, 1, 7), 1);
	EXPECT_DOUBLE_EQ(Math::move_toward(1, 5, 10), 5);
	EXPECT_DOUBLE_EQ(Math::move_toward(5, 1, 1.5), 3.5);
	// Moves towards zero by 1 * 2, keeping the sign: -3 becomes -1.
	EXPECT_DOUBLE_EQ(Math::dectime(-3, 1, 2), -1);
	// Halves go away from zero here, unlike stepify, which takes -7 by 2 up to -6.
	EXPECT_DOUBLE_EQ(Math::round(-2.5), -3);
	EXPECT_DOUBLE_EQ(Math::round(2.5), 3);
	EXPECT_EQ(Math::nearest_power_of_2(5), 8u);
	EXPECT_EQ(Math::nearest_power_of_2(0), 0u);
	// The next power would be 2^32, which 32 bits cannot hold.
	EXPECT_EQ(Math::nearest_power_of_2(0x80000001u), 0u);
	EXPECT_EQ(Math::abs(INT_MIN), INT_MIN); // no overflow trap
}

TEST(MathFuncs, IsEqualApprox) {
	// At 1000 the tolerance is 1000 * 0.00001 = 0.01, so a gap of 0.009 passes. Equal infinities
	// need an exact comparison, as their difference is NaN.
	struct {
		float a, b;
		bool equal;
	} cases[] = {
		{ 1.0f, 1.000009f, true },
		{ 1.0f, 1.00002f, false },
		{ 0.0f, 0.000009f, true }, // the tolerance never falls below 0.00001
		{ 0.0f, 0.00002f, false },
		{ 1000.0f, 1000.009f, true }, // relative to the first value
		{ INFINITY, INFINITY, true },
		{ NAN, NAN, false },
	};
	for (auto &c : cases) {
		EXPECT_EQ(Math::is_equal_approx(c.a, c.b), c.equal) << c.a << " vs " << c.b;
	}
	// The gap of 0.05 lies between the two tolerances given.
	EXPECT_TRUE(Math::is_equal_approx_eps(1.0f, 1.05f, 0.1));
	EXPECT_FALSE(Math::is_equal_approx_eps(1.0f, 1.05f, 0.01));
}

} // namespace

} // namespace QV_TEST_UNIT
