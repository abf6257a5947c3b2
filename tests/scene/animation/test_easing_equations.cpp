// The 44 easing curves against values worked out independently (in double
// precision) from their formulas, at both ends, around the middle and close
// to the end, plus the shapes the game relies on: back's dip and overshoot,
// bounce touching the end value, expo's small offsets.

#include "scene/animation/easing_equations.h"
#include "scene/animation/tween.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

// Start 1, change 2, duration 2 seconds.
const float B = 1, C = 2, D = 2;
const float TIMES[5] = { 0.3f, 0.5f, 1.0f, 1.4f, 1.9f };

struct EasingCase {
	Tween::TransitionType trans;
	Tween::EaseType ease;
	float expected[5]; // at TIMES
};

const EasingCase EASING_CASES[] = {
#include "tests/scene/animation/easing_golden.inc"
};

real_t ease(int p_trans, int p_ease, float p_t, float p_b = B, float p_c = C, float p_d = D) {
	return easing::interpolaters[p_trans][p_ease](p_t, p_b, p_c, p_d);
}

TEST(EasingEquations, EveryCellMatchesItsFormula) {
	ASSERT_EQ(sizeof(EASING_CASES) / sizeof(EASING_CASES[0]), size_t(Tween::TRANS_COUNT * Tween::EASE_COUNT));
	for (const EasingCase &c : EASING_CASES) {
		for (int i = 0; i < 5; i++) {
			EXPECT_NEAR(ease(c.trans, c.ease, TIMES[i]), c.expected[i], 2e-5f)
					<< "transition " << c.trans << " ease " << c.ease << " t " << TIMES[i];
		}
	}
}

// The cubic, back and bounce curves take the power first, c * (u * u * u)
// and k * (w * w), in single precision. Multiplying left to right instead,
// ((c * u) * u) * u, lands one unit in the last place off for many inputs,
// and a tween shows the difference; these inputs catch it in every cell
// that has a power next to a factor.
TEST(EasingEquations, PowersComeBeforeTheirFactorToTheLastBit) {
	struct Exact {
		Tween::TransitionType trans;
		Tween::EaseType ease;
		float t, b, c;
		float expected; // duration 1
	};
	const float C1 = 973.340942f;
	const Exact cases[] = {
		{ Tween::TRANS_CUBIC, Tween::EASE_IN, 0.999108195f, -84.7381592f, -500.046326f, -0x1.23b954p+9f },
		{ Tween::TRANS_CUBIC, Tween::EASE_IN, 0.01f, 0, C1, 0x1.fe4f9cp-11f },
		{ Tween::TRANS_CUBIC, Tween::EASE_IN_OUT, 0.01f, 0, C1, 0x1.fe4f9cp-9f },
		{ Tween::TRANS_CUBIC, Tween::EASE_OUT_IN, 0.82f, 0, C1, 0x1.331fc6p+9f },
		{ Tween::TRANS_BACK, Tween::EASE_IN, 0.01f, 0, C1, -0x1.4dcedap-3f },
		{ Tween::TRANS_BACK, Tween::EASE_IN_OUT, 0.316421926f, 0, C1, -0x1.f2cbcap+5f },
		{ Tween::TRANS_BACK, Tween::EASE_OUT_IN, 0.65f, 0, C1, 0x1.bfa3c4p+8f },
		{ Tween::TRANS_BOUNCE, Tween::EASE_IN, 0.29f, 0, C1, 0x1.604cep+5f },
		{ Tween::TRANS_BOUNCE, Tween::EASE_OUT, 0.3f, 0, C1, 0x1.4b3d78p+9f }, // first arc
		{ Tween::TRANS_BOUNCE, Tween::EASE_OUT, 0.382f, 0, C1, 0x1.cf55b4p+9f }, // second
		{ Tween::TRANS_BOUNCE, Tween::EASE_OUT, 0.732f, 0, C1, 0x1.e396ep+9f }, // third
		{ Tween::TRANS_BOUNCE, Tween::EASE_IN_OUT, 0.32f, 0, C1, 0x1.35e94p+3f },
		{ Tween::TRANS_BOUNCE, Tween::EASE_OUT_IN, 0.01f, 0, C1, 0x1.78e0acp+0f },
	};
	for (const Exact &c : cases) {
		EXPECT_EQ(ease(c.trans, c.ease, c.t, c.b, c.c, 1), c.expected)
				<< "transition " << c.trans << " ease " << c.ease << " t " << c.t;
	}
}

TEST(EasingEquations, EndsAreTheStartAndTheEndValue) {
	for (int t = 0; t < Tween::TRANS_COUNT; t++) {
		for (int e = 0; e < Tween::EASE_COUNT; e++) {
			float start = B, end = B + C;
			if (t == Tween::TRANS_EXPO && e == Tween::EASE_IN) {
				end = B + 0.999f * C; // its offset stays at the end
			} else if (t == Tween::TRANS_EXPO && e == Tween::EASE_OUT_IN) {
				end = B + 0.9995f * C;
			}
			EXPECT_NEAR(ease(t, e, 0), start, 1e-5f) << t << "/" << e;
			EXPECT_NEAR(ease(t, e, D), end, 1e-5f) << t << "/" << e;
			// The middle of out_in is the second half's start: half way.
			if (e == Tween::EASE_OUT_IN) {
				EXPECT_NEAR(ease(t, e, D / 2), B + C / 2, 1e-5f) << t;
			}
		}
	}
}

TEST(EasingEquations, ShapesOfBackBounceAndExpo) {
	// Back dips 0.1 c below the start near u = 0.42 and overshoots the end by as much.
	EXPECT_NEAR(ease(Tween::TRANS_BACK, Tween::EASE_IN, 0.42f * D), B - 0.1f * C, 0.002f * C);
	EXPECT_NEAR(ease(Tween::TRANS_BACK, Tween::EASE_OUT, 0.58f * D), B + 1.1f * C, 0.002f * C);
	// Bounce touches the end value at each of its landings.
	for (float u : { 1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f, 1.0f }) {
		EXPECT_NEAR(ease(Tween::TRANS_BOUNCE, Tween::EASE_OUT, u * D), B + C, 1e-5f) << u;
	}
	// Expo in starts just below the start value; in_out steps over its middle.
	EXPECT_NEAR(ease(Tween::TRANS_EXPO, Tween::EASE_IN, 1e-6f), B - 0.0000234f * C, 1e-6f);
	EXPECT_NEAR(ease(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, D / 2 - 1e-6f), B + 0.4995f * C, 1e-4f);
	EXPECT_NEAR(ease(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, D / 2), B + 0.50025f * C, 1e-5f);
	// A zero duration is left to the callers: ends are decided first.
	EXPECT_EQ(ease(Tween::TRANS_ELASTIC, Tween::EASE_IN, 0, B, C, 0), B);
	EXPECT_TRUE(std::isnan(ease(Tween::TRANS_CUBIC, Tween::EASE_IN, 0, B, C, 0)));
}

} // namespace QV_TEST_UNIT
