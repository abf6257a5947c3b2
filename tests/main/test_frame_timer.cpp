// The fixed-step timer: steady, slow, alternating and disturbed frame
// times and a fixed frame rate, each followed frame by frame; and a fixed
// rate below 1, which means none.

#include "core/os/engine.h"
#include "main/frame_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

const float SLICE = 1.0f / 60.0f;

// Runs frames of the given lengths (µs) after init at 0, at 60 steps per
// second unless p_ips says otherwise.
std::vector<FrameAdvance> run(const std::vector<uint64_t> &p_frames, int p_fixed_fps = -1, int p_ips = 60) {
	MainTimerSync timer;
	uint64_t ticks = 0;
	timer.init(ticks);
	std::vector<FrameAdvance> out;
	const float slice = p_ips == 60 ? SLICE : float(1.0 / p_ips);
	for (uint64_t frame : p_frames) {
		ticks += frame;
		timer.set_ticks(ticks);
		timer.set_fixed_fps(p_fixed_fps);
		out.push_back(timer.advance(slice, p_ips));
	}
	return out;
}

class FrameTimer : public testing::Test {
protected:
	Engine engine; // its jitter fix, 0.5
};

TEST_F(FrameTimer, SteadySixtiethsRunOneStepEachWithTheIdleStepOfTheAverage) {
	const std::vector<FrameAdvance> frames = run(std::vector<uint64_t>(120, 16667));
	for (size_t i = 0; i < frames.size(); i++) {
		ASSERT_EQ(frames[i].physics_steps, 1) << "frame " << i;
		ASSERT_EQ(frames[i].idle_step, SLICE) << "frame " << i;
		ASSERT_GE(frames[i].interpolation_fraction, 0.0f);
		ASSERT_LT(frames[i].interpolation_fraction, 1.0f);
	}
}

TEST_F(FrameTimer, SteadyFramesJustShortOfASixtiethDriftIntoAFrameWithoutAStep) {
	const std::vector<FrameAdvance> frames = run(std::vector<uint64_t>(30, 16666));
	int first_without = -1;
	for (size_t i = 0; i < frames.size(); i++) {
		if (frames[i].physics_steps == 0) {
			first_without = (int)i;
			break;
		}
		ASSERT_EQ(frames[i].physics_steps, 1);
	}
	EXPECT_EQ(first_without, 11) << "the twelfth frame runs no step";
}

TEST_F(FrameTimer, ThirtiethsRunTwoStepsAfterTheFirst) {
	const std::vector<FrameAdvance> frames = run(std::vector<uint64_t>(60, 33333));
	EXPECT_EQ(frames[0].physics_steps, 1);
	for (size_t i = 1; i < frames.size(); i++) {
		ASSERT_EQ(frames[i].physics_steps, 2) << "frame " << i;
	}
}

TEST_F(FrameTimer, AlternatingFramesAreEvenedOut) {
	std::vector<uint64_t> lengths;
	for (int i = 0; i < 11; i++) {
		lengths.push_back(i % 2 ? 21333 : 12000);
	}
	MainTimerSync timer;
	timer.init(0);
	uint64_t ticks = 0;
	float largest_deficit = 0;
	for (size_t i = 0; i < lengths.size(); i++) {
		ticks += lengths[i];
		timer.set_ticks(ticks);
		timer.set_fixed_fps(-1);
		const FrameAdvance frame = timer.advance(SLICE, 60);
		ASSERT_EQ(frame.physics_steps, 1) << "frame " << i;
		ASSERT_NEAR(frame.idle_step, SLICE, 1e-6) << "frame " << i;
		// The deficit carried: what the idle steps so far lag the clock.
		const float deficit = (float)(ticks / 1e6) - (float)(i + 1) * SLICE;
		largest_deficit = std::fmax(largest_deficit, std::fabs(deficit));
	}
	EXPECT_NEAR(largest_deficit, 0.0047f, 0.0002f);
}

TEST_F(FrameTimer, OneLongFrameIsCarriedNotStepped) {
	std::vector<uint64_t> lengths(30, 16667);
	lengths[20] = 25000;
	const std::vector<FrameAdvance> frames = run(lengths);
	EXPECT_EQ(frames[20].physics_steps, 1);
	EXPECT_NEAR(frames[20].idle_step, SLICE, 1e-5);
}

// Two long frames among short ones: the time handed out ahead during the
// long ones is more than a short frame holds. No idle step is negative, and
// what a step could not take off is taken off later ones: the idle steps
// keep adding up to the clock.
TEST_F(FrameTimer, ShortFramesAfterLongOnesGetNoNegativeIdleStep) {
	std::vector<uint64_t> lengths;
	for (int i = 0; i < 400; i++) {
		lengths.push_back(i % 8 == 3 || i % 8 == 4 ? 29000 : 1500);
	}
	const std::vector<FrameAdvance> frames = run(lengths);
	double clock = 0;
	double handed_out = 0;
	for (size_t i = 0; i < frames.size(); i++) {
		ASSERT_GE(frames[i].idle_step, 0.0f) << "frame " << i;
		clock += lengths[i] / 1e6;
		handed_out += frames[i].idle_step;
		// The accumulator stays within one step (up to float rounding).
		ASSERT_GE(frames[i].interpolation_fraction, 0.0f) << "frame " << i;
		ASSERT_LE(frames[i].interpolation_fraction, 1.0f + 1e-6f) << "frame " << i;
	}
	EXPECT_NEAR(handed_out, clock, SLICE);
}

TEST_F(FrameTimer, AFixedRateReplacesTheClock) {
	// Whatever the clock says, frames of a thirtieth.
	std::vector<uint64_t> ragged;
	for (int i = 0; i < 40; i++) {
		ragged.push_back(1000 + 7919 * (i % 5));
	}
	const std::vector<FrameAdvance> fixed = run(ragged, 30);
	const std::vector<FrameAdvance> steady = run(std::vector<uint64_t>(40, 0), 30);
	for (size_t i = 0; i < fixed.size(); i++) {
		ASSERT_EQ(fixed[i].physics_steps, steady[i].physics_steps) << "frame " << i;
		ASSERT_EQ(fixed[i].idle_step, steady[i].idle_step) << "frame " << i;
	}
	EXPECT_EQ(fixed[1].physics_steps, 2);
}

// A physics rate a project or script may set, near 2^31 steps a second: a
// frame of a second holds more steps than an int, and twelve frames of
// history more still. The counts stay whole numbers of steps, never negative.
TEST_F(FrameTimer, AHugePhysicsRateAfterAStallCountsSteps) {
	std::vector<uint64_t> lengths(20, 16667);
	lengths[5] = 1200000;
	const std::vector<FrameAdvance> frames = run(lengths, -1, 2000000000);
	for (size_t i = 0; i < frames.size(); i++) {
		ASSERT_GT(frames[i].physics_steps, 0) << "frame " << i;
		ASSERT_TRUE(std::isfinite(frames[i].idle_step)) << "frame " << i;
	}
}

TEST_F(FrameTimer, AFixedRateBelowOneMeansNone) {
	for (int rate : { 0, -5 }) {
		const std::vector<FrameAdvance> frames = run(std::vector<uint64_t>(10, 16667), rate);
		for (const FrameAdvance &frame : frames) {
			ASSERT_TRUE(std::isfinite(frame.idle_step)) << rate;
			ASSERT_EQ(frame.physics_steps, 1) << rate;
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
