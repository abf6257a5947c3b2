// AudioStreamPlayer3D heard for real: the PulseAudio driver mixes on its own
// thread while the test runs physics frames on the main thread, and what
// reaches the test command's null sink is recorded from its monitor. Each
// placement of the player is held long enough to be heard; the level of
// each side is measured and compared with the speaker panning and the
// distance laws.

#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "scene/3d/camera.h"
#include "scene/audio/audio_stream_player_3d.h"
#include "scene/main/viewport.h"
#include "tests/drivers/pulse_monitor_recorder.h"
#include "tests/scene/audio/side_levels.h"
#include "tests/scene/audio/tone_stream.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

class AudioStreamPlayer3DPulse : public Physics3DFixture {
protected:
	AudioDriverPulseAudio pulse;
	AudioServer *audio = nullptr;
	Ref<ToneStream> tone;
	AudioStreamPlayer3D *player = nullptr;

	void SetUp() override {
		if (!getenv("PULSE_SERVER")) {
			GTEST_SKIP() << "no private PulseAudio server (scripts/test.sh starts one)";
		}
		Physics3DFixture::SetUp();
		ToneStream::register_once();
		// A longer buffer than a game's keeps a loaded machine from letting
		// the server run dry.
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", 60);
		AudioDriverManager::reset();
		AudioDriverManager::add_driver(&pulse);
		AudioDriverManager::initialize(0);
		audio = memnew(AudioServer);
		audio->init();
		root()->set_as_audio_listener(true);
		Camera *camera = memnew(Camera);
		root()->add_child(camera);
		camera->make_current();
		tone.instance();
		tone->hz = 440;
		player = memnew(AudioStreamPlayer3D);
		player->set_stream(tone);
		player->set_attenuation_filter_db(0);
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
		Physics3DFixture::TearDown();
	}
};

TEST_F(AudioStreamPlayer3DPulse, EachSideIsHeardAtThePanningAndDistanceLevel) {
	ASSERT_TRUE(pulse.has_thread());
	MonitorRecorder recorder(44100 * 120);
	ASSERT_TRUE(recorder.ok());

	const float h = 0.70710678f;
	// The stereo pan of a source straight to the left: (1 + 1/sqrt 2)^4
	// against (1 - 1/sqrt 2)^4, normalised.
	const double gl = std::pow(1.0 + h, 4.0), gr = std::pow(1.0 - h, 4.0);
	const float left_l = float(gl / std::sqrt(gl * gl + gr * gr)), left_r = float(gr / std::sqrt(gl * gl + gr * gr));
	const auto level = [](double p_distance) { return float(std::exp(8.685889638065037 * std::log(1.0 / (p_distance + 0.00001)) * 0.11512925464970228)); };
	struct Case {
		const char *what;
		std::function<void()> place;
		float left, right; // the pass's gains; both 0: not heard
	};
	const float rms = 0.5f / std::sqrt(2.0f); // of the tone at full gain
	const Case cases[] = {
		{ "ahead", [&] { player->set_translation(Vector3(0, 0, -1)); }, h * level(1), h * level(1) },
		{ "to the left, 2 away", [&] { player->set_translation(Vector3(-2, 0, 0)); }, left_l * level(2), left_r * level(2) },
		{ "inverse square law", [&] { player->set_attenuation_model(AudioStreamPlayer3D::ATTENUATION_INVERSE_SQUARE_DISTANCE); player->set_translation(Vector3(0, 0, -1.5f)); }, h * level(2.25), h * level(2.25) },
		{ "half of max_distance", [&] { player->set_attenuation_model(AudioStreamPlayer3D::ATTENUATION_DISABLED); player->set_max_distance(3); }, h * 0.5f, h * 0.5f },
		{ "beyond max_distance", [&] { player->set_translation(Vector3(0, 0, -4)); }, 0, 0 },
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
			const AudioStreamPlayer3D::ListenerTable &t = player->get_last_listener_table();
			passed = t.count == 1 && std::fabs(t.outputs[0].channel_gains[0].l - c.left) < 1e-4f && std::fabs(t.outputs[0].channel_gains[0].r - c.right) < 1e-4f;
		}
		ASSERT_TRUE(passed) << c.what << ": no pass at these gains in " << PASS_SECONDS << " s";
		const bool silent = c.left == 0 && c.right == 0;
		SideLevels heard;
		ASSERT_TRUE(listen_until_level(recorder, silent, rms * c.left, rms * c.right, heard)) << c.what << ": the recording ended";
		if (silent) {
			EXPECT_EQ(heard.heard, 0) << c.what;
			continue;
		}
		ASSERT_GT(heard.heard, 5000) << c.what;
		EXPECT_NEAR(heard.left, rms * c.left, 0.004) << c.what;
		EXPECT_NEAR(heard.right, rms * c.right, 0.004) << c.what;
	}
	player->stop();
}

} // namespace

} // namespace QV_TEST_UNIT
