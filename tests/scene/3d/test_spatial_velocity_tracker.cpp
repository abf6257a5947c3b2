// SpatialVelocityTracker: samples stamped by the idle clock or the physics
// frame count, one per frame, at most four, and the estimate over the
// newest intervals that fit in 0.2 seconds with the newest sample's age.

#include "core/os/engine.h"
#include "scene/3d/spatial_velocity_tracker.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

class VelocityTrackerTest : public testing::Test {
protected:
	Engine *engine = Engine::get_singleton();
	uint64_t saved_ticks = 0;
	int saved_ips = 0;
	Ref<SpatialVelocityTracker> tracker;

	void SetUp() override {
		saved_ticks = engine->get_frame_ticks();
		saved_ips = engine->get_iterations_per_second();
		tracker.instance();
	}
	void TearDown() override {
		engine->_set_frame_ticks(saved_ticks);
		engine->set_iterations_per_second(saved_ips);
	}
	void at(double p_seconds) { engine->_set_frame_ticks(uint64_t(p_seconds * 1000000.0 + 0.5)); }
};

} // namespace

TEST_F(VelocityTrackerTest, TheIdleClockAveragesWhatFitsTheWindow) {
	at(0);
	EXPECT_EQ(tracker->get_tracked_linear_velocity(), Vector3());
	tracker->update_position(Vector3(5, 5, 5));
	tracker->update_position(Vector3(0, 0, 0)); // same frame: replaces
	EXPECT_EQ(tracker->get_tracked_linear_velocity(), Vector3()); // one sample
	at(0.05);
	tracker->update_position(Vector3(1, 0, 0));

	struct Case {
		double read_at;
		Vector3 velocity;
	};
	const Case cases[] = {
		{ 0.05, Vector3(20, 0, 0) },
		{ 0.2, Vector3(20, 0, 0) }, // age 0.15 + interval 0.05 is not above 0.2
		{ 0.21, Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.read_at);
		at(c.read_at);
		const Vector3 v = tracker->get_tracked_linear_velocity();
		EXPECT_NEAR(v.x, c.velocity.x, 1e-3);
		EXPECT_EQ(v.y, 0);
	}

	at(0.3);
	tracker->reset(Vector3(9, 9, 9));
	EXPECT_EQ(tracker->get_tracked_linear_velocity(), Vector3());
}

TEST_F(VelocityTrackerTest, ThePhysicsClockCountsFramesAndKeepsFourSamples) {
	tracker->set_track_physics_step(true);
	engine->set_iterations_per_second(60);
	for (int i = 0; i < 5; i++) {
		tracker->update_position(Vector3(0, 0, float(i)));
		engine->_add_physics_frame();
	}
	// Read in the frame of the last update: three intervals of 1/60 s.
	tracker->update_position(Vector3(0, 0, 5));
	const Vector3 v = tracker->get_tracked_linear_velocity();
	EXPECT_NEAR(v.z, 60, 1e-3);

	// After many frames the samples are too old.
	for (int i = 0; i < 20; i++) {
		engine->_add_physics_frame();
	}
	EXPECT_EQ(tracker->get_tracked_linear_velocity(), Vector3());
}

} // namespace QV_TEST_UNIT
