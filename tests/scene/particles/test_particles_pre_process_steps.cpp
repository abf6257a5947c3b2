// The step count of a particle pre-process, shared by the CPU nodes and the
// GPU storage: the same as the single-precision loop always gave for
// ordinary times, and bounded for any time, lifetime, speed or rate.

#include "servers/particles_steps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

using particles_steps::pre_process_steps;

// A step, then the step off the time left, until it is below 0: the loop the
// count has to match, stopped at p_limit so that it ends for any input.
int float_loop_steps(float p_time, float p_step, int p_limit = 1 << 26) {
	float left = p_time;
	int steps = 0;
	do {
		steps++;
		left -= p_step;
	} while (left >= 0 && steps < p_limit);
	return steps;
}

const float STEP_30 = 1.0f / 30.0f; // the rate without a fixed one

} // namespace

TEST(ParticlesPreProcessSteps, OrdinaryTimesRunTheStepsTheyAlwaysRan) {
	// Where rounding lands the time left on 0 or just above, the loop runs
	// one step more than exact arithmetic would.
	const struct {
		float time;
		float step;
		int steps;
	} known[] = {
		{ 1.0f, STEP_30, 30 },
		{ 0.1f, float(1.0 / 60), 7 },
		{ 0.1f, float(1.0 / 20), 3 },
		{ 0.2f, STEP_30, 7 },
		{ 0.05f, STEP_30, 2 },
		{ 0.52f, float(1.0 / 20), 11 },
	};
	for (const auto &c : known) {
		EXPECT_EQ(pre_process_steps(c.time, c.step, 1, 1), c.steps) << c.time << " at " << c.step;
	}

	const float steps[] = { STEP_30, float(1.0 / 20), float(1.0 / 24), float(1.0 / 60), float(1.0 / 144), float(1.0 / 1000) };
	const float times[] = { 0.001f, 0.01f, 0.1f, 0.25f, 0.3f, 0.5f, 1, 1.5f, 2, 2.5f, 3.25f, 10, 37.7f, 60, 100, 333.3f, 599.99f, 600 };
	for (float step : steps) {
		for (float time : times) {
			EXPECT_EQ(pre_process_steps(time, step, 1, 1), float_loop_steps(time, step)) << time << " at " << step;
		}
	}
	// Within four cycles of the clock, a long lifetime runs in full too.
	EXPECT_EQ(pre_process_steps(2000, STEP_30, 1000, 1), float_loop_steps(2000, STEP_30));
}

TEST(ParticlesPreProcessSteps, TimesPastTheSteadyStateRunUntilIt) {
	// The longer of 600 s and four cycles (lifetime / speed scale) runs.
	const struct {
		const char *name;
		float time;
		float step;
		float lifetime;
		float speed_scale;
		float runs_as;
	} cases[] = {
		{ "a time whose step no longer counts", 20000000, STEP_30, 1, 1, 600 },
		{ "just past 600 s", 600.5f, STEP_30, 1, 1, 600 },
		{ "an endless time", INFINITY, STEP_30, 1, 1, 600 },
		{ "at a fixed rate", 1e9f, float(1.0 / 1000), 2, 1, 600 },
		{ "a long lifetime", 20000000, STEP_30, 1000, 1, 4000 },
		{ "a slow clock", 20000000, STEP_30, 200, 0.5f, 1600 },
		{ "a fast clock", 20000000, STEP_30, 200, 4, 600 },
		{ "a stopped clock", 20000000, STEP_30, 1, 0, 600 },
		{ "a clock running back", 20000000, STEP_30, 1, -1, 600 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(pre_process_steps(c.time, c.step, c.lifetime, c.speed_scale), float_loop_steps(c.runs_as, c.step)) << c.name;
	}
}

TEST(ParticlesPreProcessSteps, NoTimeRunsMoreThanTheCeiling) {
	// Lifetimes of hours or a clock all but stopped would settle only after
	// far more steps; rates so fast their steps vanish against the time.
	const struct {
		const char *name;
		float time;
		float step;
		float lifetime;
		float speed_scale;
	} cases[] = {
		{ "an endless time and lifetime", INFINITY, STEP_30, INFINITY, 1 },
		{ "a huge lifetime", 1e30f, STEP_30, 1e30f, 1 },
		{ "a clock all but stopped", 20000000, STEP_30, 1, 1e-30f },
		{ "a step that vanishes", 600, float(1.0 / 2000000000), 1, 1 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(pre_process_steps(c.time, c.step, c.lifetime, c.speed_scale), particles_steps::MAX_PRE_PROCESS_STEPS) << c.name;
	}
	// The longest time the inspector offers, at its fastest rate, is below it.
	EXPECT_LT(float_loop_steps(600, float(1.0 / 1000)), particles_steps::MAX_PRE_PROCESS_STEPS);
}

// What the nodes and the storage run: every time the step lowers in full,
// past 600 s, four cycles and the settled ceiling alike; a time the step
// cannot lower, whose loop would never end, settles.
TEST(ParticlesPreProcessSteps, ATimeTheStepLowersRunsInFull) {
	using particles_steps::full_pre_process_steps;
	const struct {
		const char *name;
		float time;
		float step;
		float lifetime;
	} in_full[] = {
		{ "an ordinary time", 2.5f, STEP_30, 1 },
		{ "past 600 s and four cycles", 2000.5f, STEP_30, 1 },
		{ "past four long cycles", 4500, STEP_30, 1000 },
		{ "more steps than the settled ceiling", 2000, float(1.0 / 1000), 1 },
		{ "2^20 s, which the step still lowers", 1048576, STEP_30, 1 },
	};
	for (const auto &c : in_full) {
		EXPECT_EQ(full_pre_process_steps(c.time, c.step, c.lifetime, 1), float_loop_steps(c.time, c.step)) << c.name;
	}
	EXPECT_GT(float_loop_steps(2000, float(1.0 / 1000)), particles_steps::MAX_PRE_PROCESS_STEPS);
	for (float time : { 20000000.0f, float(INFINITY) }) {
		EXPECT_EQ(full_pre_process_steps(time, STEP_30, 1, 1), pre_process_steps(time, STEP_30, 1, 1)) << time;
	}
}

} // namespace QV_TEST_UNIT
