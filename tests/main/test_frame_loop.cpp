// One frame of the frame loop, driven on the test platform's fake clock
// with recording servers and a recording main loop: the order of a physics
// step, the step cap after a stall, the fixed frame rate (and rates below
// 1, which are none), the frame-rate report, the drawing rules and the
// pacing.

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "core/os/main_loop.h"
#include "main/frame_timer.h"
#include "main/main.h"
#include "main/main_state.h"
#include "main/performance_monitors.h"
#include "servers/audio_server.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/logged_text.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The friend main.h names, so outside the file's own namespace.
struct MainTestAccess {
	static void reset(uint64_t p_last_ticks) {
		Main::frames = 0;
		Main::frame = 0;
		Main::last_ticks = p_last_ticks;
		Main::force_redraw_requested = false;
		MainState::auto_quit = false;
		MainState::print_fps = false;
		MainState::fixed_fps = -1;
		MainState::idle_process_max = 0;
		MainState::physics_process_max = 0;
		MainState::main_timer_sync = MainTimerSync();
		MainState::main_timer_sync.init(p_last_ticks);
	}
};

namespace QV_TEST_UNIT {

namespace {

std::vector<std::string> calls; // what the servers and the main loop were asked, in order

class RecordingPhysics : public PhysicsServerSW {
	QVCLASS(RecordingPhysics, PhysicsServerSW);

public:
	void step(float p_step) override {
		calls.push_back("3d step " + std::to_string(p_step));
		PhysicsServerSW::step(p_step);
	}
	void sync() override {
		calls.push_back("3d sync");
		PhysicsServerSW::sync();
	}
	void flush_queries() override {
		calls.push_back("3d flush");
		PhysicsServerSW::flush_queries();
	}
};

class RecordingPhysics2D : public Physics2DServerSW {
	QVCLASS(RecordingPhysics2D, Physics2DServerSW);

public:
	void step(float p_step) override {
		calls.push_back("2d step " + std::to_string(p_step));
		Physics2DServerSW::step(p_step);
	}
	void sync() override {
		calls.push_back("2d sync");
		Physics2DServerSW::sync();
	}
	void flush_queries() override {
		calls.push_back("2d flush");
		Physics2DServerSW::flush_queries();
	}
	void end_sync() override {
		calls.push_back("2d end_sync");
		Physics2DServerSW::end_sync();
	}
};

// The working server over the recording driver, with the frame calls the
// frame loop makes noted down.
class RecordingRendering : public RedoruRezizeRaster {
	QVCLASS(RecordingRendering, RedoruRezizeRaster);

public:
	bool changed = true; // what has_changed answers
	std::vector<double> drawn; // the frame step of every draw

	void draw(bool p_swap_buffers, double p_frame_step) override {
		drawn.push_back(p_frame_step);
		calls.push_back("draw");
	}
	void sync() override { calls.push_back("render sync"); }
	bool has_changed() const override { return changed; }
};

class RecordingLoop : public MainLoop {
	QVCLASS(RecordingLoop, MainLoop);

public:
	std::vector<float> iterations; // the step of every physics pass
	std::vector<float> idles; // the step of every idle pass
	int quit_at_iteration = -1; // the physics pass (counted from 0) that asks for the end

	bool iteration(float p_time) override {
		calls.push_back("iteration");
		iterations.push_back(p_time);
		return (int)iterations.size() - 1 == quit_at_iteration;
	}
	bool idle(float p_time) override {
		calls.push_back("idle");
		idles.push_back(p_time);
		return false;
	}
};

class FrameLoop : public testing::Test {
protected:
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	Engine *engine = nullptr; // owned when made here
	MessageQueue *message_queue = nullptr;
	ProjectSettings *settings = nullptr;
	Performance *performance = nullptr;
	AudioServer *audio = nullptr;
	RecordingPhysics *physics = nullptr;
	RecordingPhysics2D *physics_2d = nullptr;
	RecordingRendering *rendering = nullptr;
	RecordingLoop *loop = nullptr; // owned by the OS
	std::string printed;
	const uint64_t start_ticks = 10000000;

	void SetUp() override {
		calls.clear();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		if (!MessageQueue::get_singleton()) {
			message_queue = memnew(MessageQueue);
		}
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		GLOBAL_DEF("debug/settings/stdout/print_fps", false);
		performance = memnew(Performance);
		MainState::performance = performance;
		audio = memnew(AudioServer);
		physics = memnew(RecordingPhysics);
		physics_2d = memnew(RecordingPhysics2D);
		physics_2d->init();
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		rendering = memnew(RecordingRendering);
		loop = memnew(RecordingLoop);
		os->set_main_loop(loop);
		os->fake_time = true;
		os->fake_ticks = start_ticks;
		os->sleeps.clear();
		TestOS::pacing_target() = start_ticks;
		os->add_logger(memnew(LoggedText(&printed)));
		MainTestAccess::reset(start_ticks);
	}

	void TearDown() override {
		os->restore_terminal_logger();
		os->set_low_processor_usage_mode(false);
		os->drawable = true;
		os->fake_time = false;
		os->delete_main_loop();
		memdelete(rendering);
		if (physics_2d) {
			physics_2d->finish();
			memdelete(physics_2d);
		}
		MainState::delete_if_made(physics);
		memdelete(audio);
		memdelete(performance);
		MainState::performance = nullptr;
		Engine::get_singleton()->set_time_scale(1);
		Engine::get_singleton()->set_target_fps(0);
		if (settings) {
			memdelete(settings);
		}
		if (message_queue) {
			memdelete(message_queue);
		}
		if (engine) {
			memdelete(engine);
		}
	}

	// Lets p_usec pass, then runs one frame; whether the loop must end.
	bool frame_after(uint64_t p_usec) {
		os->fake_ticks += p_usec;
		return Main::iteration();
	}
};

} // namespace

TEST_F(FrameLoop, PhysicsStepOrderAndAnEarlyEnd) {
	Engine::get_singleton()->set_time_scale(2);
	loop->quit_at_iteration = 1;
	// Three steps' worth of time: the second step's pass asks for the end.
	EXPECT_TRUE(frame_after(50000));

	const float scaled_slice = (float)(1.0 / 60) * 2;
	const std::string s = std::to_string(scaled_slice);
	const std::vector<std::string> expected = {
		"3d sync", "3d flush", "2d sync", "2d flush", "iteration", "3d step " + s, "2d end_sync", "2d step " + s,
		"3d sync", "3d flush", "2d sync", "2d flush", "iteration", // the end: no step, no third pass
		"idle", "render sync", "draw",
		"render sync" // the end waits for the last frame's draw
	};
	EXPECT_EQ(calls, expected);
	ASSERT_EQ(loop->iterations.size(), 2u);
	EXPECT_EQ(loop->iterations[0], scaled_slice);
	EXPECT_FALSE(Engine::get_singleton()->is_in_physics_frame());
}

// A process whose registries held no physics server has none to step: the
// frames go on without them.
TEST_F(FrameLoop, PhysicsStepsWithoutPhysicsServersSkipThem) {
	physics_2d->finish();
	memdelete(physics_2d);
	physics_2d = nullptr;
	memdelete(physics);
	physics = nullptr;
	frame_after(50000); // about three steps' worth
	ASSERT_GE(loop->iterations.size(), 2u);
	std::vector<std::string> expected(loop->iterations.size(), "iteration");
	expected.insert(expected.end(), { "idle", "render sync", "draw" });
	EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoop, AStallRunsAtMostEightStepsAndShortensTheIdleStep) {
	for (int i = 0; i < 4; i++) {
		frame_after(16667);
	}
	MainTimerSync reference;
	reference.init(start_ticks);
	for (int i = 1; i <= 4; i++) {
		reference.set_ticks(start_ticks + 16667 * i);
		reference.advance(1.0f / 60, 60);
	}
	reference.set_ticks(os->fake_ticks + 500000);
	const FrameAdvance expected = reference.advance(1.0f / 60, 60);
	ASSERT_GT(expected.physics_steps, 8);

	loop->iterations.clear();
	rendering->drawn.clear();
	frame_after(500000);
	EXPECT_EQ(loop->iterations.size(), 8u);
	const double shortened = (double)expected.idle_step - (float)((expected.physics_steps - 8) * (1.0f / 60));
	EXPECT_FLOAT_EQ(loop->idles.back(), (float)shortened);
	// Drawing gets the whole step.
	ASSERT_EQ(rendering->drawn.size(), 1u);
	EXPECT_DOUBLE_EQ(rendering->drawn[0], (double)expected.idle_step);
}

TEST_F(FrameLoop, AFixedRateIgnoresTheClockTheQuitOptionAndThePacing) {
	MainState::fixed_fps = 30;
	MainState::auto_quit = true;
	Engine::get_singleton()->set_target_fps(60);
	EXPECT_FALSE(frame_after(16667)); // the timer's history settles
	for (int i = 0; i < 4; i++) {
		loop->iterations.clear();
		EXPECT_FALSE(frame_after(16667));
		EXPECT_EQ(loop->iterations.size(), 2u) << "frame " << i;
	}
	EXPECT_TRUE(os->sleeps.empty());
	// No cap either: a stall does not drop steps at a fixed rate.
	loop->iterations.clear();
	frame_after(1000000);
	EXPECT_EQ(loop->iterations.size(), 2u);
}

TEST_F(FrameLoop, FixedRatesBelowOneAreNoFixedRate) {
	for (int rate : { 0, -3 }) {
		MainTestAccess::reset(os->fake_ticks);
		MainState::fixed_fps = rate;
		MainState::auto_quit = true;
		loop->iterations.clear();
		EXPECT_TRUE(frame_after(16667)) << rate;
		loop->iterations.clear();
		frame_after(500000);
		EXPECT_EQ(loop->iterations.size(), 8u) << rate;
	}
}

TEST_F(FrameLoop, TheFrameRateIsReportedAfterMoreThanOneSecond) {
	MainState::print_fps = true;
	frame_after(999999);
	frame_after(1);
	EXPECT_EQ(printed, "");
	frame_after(1);
	EXPECT_EQ(printed, "Game FPS: 3\n");
	EXPECT_EQ(Engine::get_singleton()->get_frames_per_second(), 3);
	// The remainder (1 µs) counts towards the next report.
	frame_after(999999);
	EXPECT_EQ(printed, "Game FPS: 3\n");
	frame_after(1);
	EXPECT_EQ(printed, "Game FPS: 3\nGame FPS: 2\n");
}

TEST_F(FrameLoop, TheFirstFrameMeasuresFromTheClocksStart) {
	MainTestAccess::reset(0);
	MainState::main_timer_sync.init(os->fake_ticks);
	MainState::print_fps = true;
	frame_after(0);
	EXPECT_EQ(printed, "Game FPS: 1\n");
}

TEST_F(FrameLoop, TheFrameRateSettingPrintsToo) {
	ProjectSettings::get_singleton()->set_setting("debug/settings/stdout/print_fps", true);
	frame_after(1000001);
	ProjectSettings::get_singleton()->set_setting("debug/settings/stdout/print_fps", false);
	EXPECT_EQ(printed, "Game FPS: 1\n");
}

TEST_F(FrameLoop, LowProcessorModeDrawsOnlyWhatChanged) {
	os->set_low_processor_usage_mode(true);
	os->set_low_processor_usage_mode_sleep_usec(6900);
	const uint64_t drawn_before = Engine::get_singleton()->get_frames_drawn();

	rendering->changed = false;
	frame_after(16667);
	EXPECT_TRUE(rendering->drawn.empty());
	EXPECT_EQ(Engine::get_singleton()->get_frames_drawn(), drawn_before);

	rendering->changed = true;
	frame_after(16667);
	EXPECT_EQ(rendering->drawn.size(), 1u);

	// A repaint the platform asked for draws even without a change, once.
	rendering->changed = false;
	Main::force_redraw_requested = true;
	frame_after(16667);
	EXPECT_EQ(rendering->drawn.size(), 2u);
	EXPECT_FALSE(Main::force_redraw_requested);
	frame_after(16667);
	EXPECT_EQ(rendering->drawn.size(), 2u);
	EXPECT_EQ(Engine::get_singleton()->get_frames_drawn(), drawn_before + 2);
}

TEST_F(FrameLoop, AWindowThatCannotBeDrawnWaitsTheLowProcessorSleep) {
	os->drawable = false;
	os->set_low_processor_usage_mode_sleep_usec(6900);
	frame_after(1000);
	EXPECT_TRUE(rendering->drawn.empty());
	ASSERT_EQ(os->sleeps.size(), 1u);
	EXPECT_LE(os->sleeps[0], 6900u);
	EXPECT_GT(os->sleeps[0], 0u);
}

TEST_F(FrameLoop, NothingIsDrawnWithTheRenderLoopOff) {
	rendering->set_render_loop_enabled(false);
	frame_after(16667);
	EXPECT_TRUE(rendering->drawn.empty());
	EXPECT_EQ(loop->idles.size(), 1u);
}

TEST_F(FrameLoop, TheQuitOptionEndsTheLoopAfterTheFrameDelay) {
	MainState::auto_quit = true;
	Engine::get_singleton()->set_target_fps(100);
	EXPECT_TRUE(frame_after(1000));
	EXPECT_EQ(os->sleeps.size(), 1u);
}

} // namespace QV_TEST_UNIT
