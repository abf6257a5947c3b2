// AudioStreamPlayer2D heard for real: the PulseAudio driver mixes on its own
// thread while the test runs physics frames on the main thread, and what
// reaches the test command's null sink is recorded from its monitor. Each
// placement of the player is held long enough to be heard; the level of
// each side is measured and compared with the pan law and the fall-off.

#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/audio/audio_stream_player_2d.h"
#include "tests/drivers/pulse_monitor_recorder.h"
#include "tests/scene/audio/side_levels.h"
#include "tests/scene/2d/physics_2d_fixture.h"
#include "tests/scene/audio/tone_stream.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

class AudioStreamPlayer2DPulse : public Physics2DFixture {
protected:
	AudioDriverPulseAudio pulse;
	AudioServer *audio = nullptr;
	Ref<ToneStream> tone;
	AudioStreamPlayer2D *player = nullptr;

	void SetUp() override {
		if (!getenv("PULSE_SERVER")) {
			GTEST_SKIP() << "no private PulseAudio server (scripts/test.sh starts one)";
		}
		Physics2DFixture::SetUp();
		ToneStream::register_once();
		// A longer buffer than a game's keeps a loaded machine from letting
		// the server run dry.
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", 60);
		AudioDriverManager::reset();
		AudioDriverManager::add_driver(&pulse);
		AudioDriverManager::initialize(0);
		audio = memnew(AudioServer);
		audio->init();
		root()->set_size(Size2(400, 300));
		tone.instance();
		tone->hz = 440;
		player = memnew(AudioStreamPlayer2D);
		player->set_stream(tone);
		root()->add_child(player);
	}
	void TearDown() override {
		if (!audio) {
			return;
		}
		player->queue_delete();
		frame();
		tone.unref();
		audio->finish();
		memdelete(audio);
		AudioDriverManager::reset();
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", 15);
		Physics2DFixture::TearDown();
	}
};

TEST_F(AudioStreamPlayer2DPulse, EachSideIsHeardAtThePanLawLevel) {
	ASSERT_TRUE(pulse.has_thread());
	MonitorRecorder recorder(44100 * 120);
	ASSERT_TRUE(recorder.ok());
	audio->add_bus();
	audio->set_bus_name(1, "Side");
	audio->set_bus_volume_db(1, -12.0f);

	const float side = 0.2511886f; // -12 dB
	struct Case {
		const char *what;
		std::function<void()> place;
		float left, right; // the pass's gains; both 0: not heard
		int bus;
		float bus_level; // what the bus does to it on the way to the sink
	};
	const float rms = 0.5f / std::sqrt(2.0f); // of the tone at full gain
	const Case cases[] = {
		{ "screen centre", [&] { player->set_position(Vector2(200, 150)); }, 0.5f, 0.5f, 0, 1 },
		{ "left of the screen", [&] { player->set_position(Vector2(-100, 150)); }, 0.85f, 0, 0, 1 },
		{ "a quarter across", [&] { player->set_position(Vector2(100, 150)); }, 0.75f * 0.95f, 0.25f * 0.95f, 0, 1 },
		{ "squared fall-off", [&] { player->set_attenuation(2); player->set_position(Vector2(200, 1150)); }, 0.125f, 0.125f, 0, 1 },
		{ "beyond hearing", [&] { player->set_max_distance(500); player->set_position(Vector2(200, 700)); }, 0, 0, 0, 1 },
		{ "inside an area overriding the bus", [&] {
			 player->set_max_distance(2000);
			 player->set_attenuation(1);
			 player->set_position(Vector2(200, 150));
			 Area2D *area = memnew(Area2D);
			 CollisionShape2D *shape = memnew(CollisionShape2D);
			 shape->set_shape(rect(Vector2(40, 40)));
			 area->add_child(shape);
			 area->set_position(Vector2(200, 150));
			 area->set_audio_bus_name("Side");
			 area->set_audio_bus_override(true);
			 root()->add_child(area); },
				0.5f, 0.5f, 1, side },
	};
	player->play();
	for (const Case &c : cases) {
		c.place();
		// A new pass runs once the mix has taken the last one: physics frames
		// go on, each after more has been heard, until one has run (for as
		// long as a loaded machine may hold the mix back).
		bool passed = false;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PASS_SECONDS);
		while (!passed && std::chrono::steady_clock::now() < end) {
			size_t seen = 0;
			recorder.wait_for([&](const std::vector<int16_t> &p_data) {
				if (!seen) {
					seen = p_data.size() + 1;
				}
				return p_data.size() >= seen + 512;
			});
			physics_frame();
			const AudioStreamPlayer2D::ListenerTable &t = player->get_last_listener_table();
			const bool silent = c.left == 0 && c.right == 0;
			passed = silent ? t.count == 0 : (t.count == 1 && t.outputs[0].bus_index == c.bus && std::fabs(t.outputs[0].gain.l - c.left) < 1e-4f && std::fabs(t.outputs[0].gain.r - c.right) < 1e-4f);
		}
		ASSERT_TRUE(passed) << c.what << ": no pass at these gains in " << PASS_SECONDS << " s";
		const bool silent = c.left == 0 && c.right == 0;
		SideLevels heard;
		ASSERT_TRUE(listen_until_level(recorder, silent, rms * c.left * c.bus_level, rms * c.right * c.bus_level, heard)) << c.what << ": the recording ended";
		if (silent) {
			EXPECT_EQ(heard.heard, 0) << c.what;
			continue;
		}
		ASSERT_GT(heard.heard, 5000) << c.what;
		EXPECT_NEAR(heard.left, rms * c.left * c.bus_level, 0.004) << c.what;
		EXPECT_NEAR(heard.right, rms * c.right * c.bus_level, 0.004) << c.what;
	}
	player->stop();
}

} // namespace

} // namespace QV_TEST_UNIT
