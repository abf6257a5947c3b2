// A video player heard for real: a VP8 + Vorbis file with a 440 Hz tone
// plays in a scene tree while the PulseAudio driver mixes on its own
// thread, and what reaches the test command's null sink is recorded from
// its monitor. Frames are run as the recording grows, so the player's wall
// clock moves as a game's would; the tone must be heard at its level and
// pitch, the pictures must arrive and "finished" must come once.

#include "core/object/message_queue.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "modules/webm/video_stream_webm.h"
#include "scene/gui/video_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "tests/drivers/pulse_monitor_recorder.h"
#include "tests/modules/theora/video_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace QV_TEST_UNIT {

class VideoPlayerPulse : public VideoFixture {
protected:
	AudioDriverPulseAudio pulse;
	AudioServer *audio = nullptr;
	MessageQueue *queue = nullptr;
	SceneTree *tree = nullptr;
	bool made_names = false; // the scene's string names were made here

	void SetUp() override {
		if (!getenv("PULSE_SERVER")) {
			GTEST_SKIP() << "no private PulseAudio server (scripts/test.sh starts one)";
		}
		VideoFixture::SetUp();
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		ClassDB::register_class<VideoStreamWebm>();
		ClassDB::register_class<VideoPlayer>();
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", 60);
		AudioDriverManager::reset();
		AudioDriverManager::add_driver(&pulse);
		AudioDriverManager::initialize(0);
		audio = memnew(AudioServer);
		audio->init();
		made_names = !SceneStringNames::get_singleton();
		SceneStringNames::create();
		Node::init_node_hrcr();
		tree = memnew(SceneTree);
		tree->init();
	}
	void TearDown() override {
		if (!audio) {
			return;
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		if (made_names) {
			SceneStringNames::free();
		}
		audio->finish();
		memdelete(audio);
		AudioDriverManager::reset();
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", 15);
		if (queue) {
			memdelete(queue);
		}
		VideoFixture::TearDown();
	}
};

// Counts "finished".
class VideoPulseFinished : public Object {
	QVCLASS(VideoPulseFinished, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("on_finished", &VideoPulseFinished::on_finished); }

public:
	int count = 0;
	void on_finished() { count++; }
};

TEST_F(VideoPlayerPulse, TheToneIsHeardAndThePicturesArrive) {
	ASSERT_TRUE(pulse.has_thread());
	ClassDB::register_class<VideoPulseFinished>();
	MonitorRecorder recorder(44100 * 120);
	ASSERT_TRUE(recorder.ok());
	Ref<VideoStreamWebm> stream;
	stream.instance();
	stream->set_file(String(video_fixture("vp8_vorbis.webm").c_str()));
	VideoPlayer *player = memnew(VideoPlayer);
	VideoPulseFinished finished;
	player->connect("finished", &finished, "on_finished");
	tree->get_root()->add_child(player);
	player->set_stream(stream);
	ASSERT_TRUE(player->get_video_texture().is_valid());

	size_t start = 0;
	recorder.wait_for([&](const std::vector<int16_t> &p_data) {
		start = p_data.size() / 2;
		return true;
	});
	player->play();
	bool pictures = false;
	// Frames until the clip has played out, for at most half the recording
	// (a frame on a loaded machine may take long; the clip keeps the wall
	// clock, so it ends in its own time all the same).
	const int seconds = 60;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (player->is_playing() && std::chrono::steady_clock::now() < end) {
		// About one game frame of sound between two frames.
		size_t seen = 0;
		recorder.wait_for([&](const std::vector<int16_t> &p_data) {
			if (!seen) {
				seen = p_data.size() / 2 + 1;
			}
			return p_data.size() / 2 >= seen + 700;
		});
		tree->iteration(0.016f);
		tree->idle(0.016f);
		pictures = pictures || player->get_video_texture()->get_data().is_valid();
	}
	EXPECT_FALSE(player->is_playing()) << "still playing after " << seconds << " s";
	EXPECT_TRUE(pictures);
	tree->iteration(0.016f);
	tree->idle(0.016f);
	EXPECT_EQ(finished.count, 1);

	// The loudest half second of what was recorded since play.
	const std::vector<int16_t> capture = recorder.wait_for([&](const std::vector<int16_t> &p_data) {
		return p_data.size() / 2 >= start + 44100 * 2;
	});
	const size_t window = 22050;
	double best = 0;
	size_t best_at = start;
	for (size_t at = start; at + window <= capture.size() / 2; at += 2205) {
		double sum = 0;
		for (size_t f = at; f < at + window; f++) {
			sum += double(capture[f * 2]) * capture[f * 2];
		}
		if (sum > best) {
			best = sum;
			best_at = at;
		}
	}
	// The level of the same half second as ffmpeg decodes it.
	const std::vector<float> decoded = video_samples(video_fixture("vp8_vorbis.webm"), 2);
	ASSERT_GT(decoded.size(), window * 2 * 2);
	double expected = 0;
	for (size_t f = window / 2; f < window / 2 + window; f++) {
		expected += double(decoded[f * 2]) * decoded[f * 2];
	}
	const double rms = std::sqrt(best / window) / 32768.0;
	EXPECT_NEAR(rms, std::sqrt(expected / window), 0.005);
	// 440 Hz: 880 sign changes a second, one every 50.1 frames. The pitch is
	// read from the usual spacing of the changes, which a short dropout of a
	// loaded machine's sound server does not move; most of the half second
	// must still carry the tone.
	std::vector<size_t> spacing;
	size_t last = 0;
	for (size_t f = best_at + 1; f < best_at + window; f++) {
		if ((capture[(f - 1) * 2] < 0) != (capture[f * 2] < 0)) {
			if (last) {
				spacing.push_back(f - last);
			}
			last = f;
		}
	}
	ASSERT_GT(spacing.size(), 400u);
	std::nth_element(spacing.begin(), spacing.begin() + spacing.size() / 2, spacing.end());
	EXPECT_NEAR(double(spacing[spacing.size() / 2]), 44100.0 / 880.0, 1.5);
	// Both sides carry it.
	double right = 0;
	for (size_t f = best_at; f < best_at + window; f++) {
		right += double(capture[f * 2 + 1]) * capture[f * 2 + 1];
	}
	EXPECT_NEAR(std::sqrt(right / window) / 32768.0, rms, 0.01);

	player->queue_delete();
	tree->iteration(0.016f);
	tree->idle(0.016f);
}

} // namespace QV_TEST_UNIT
