// The stream player in a real tree over the test driver: what each mix
// step adds to Master, and when "finished" comes.
#include "scene/audio/audio_stream_player.h"
#include "servers/audio/effects/audio_stream_generator.h"
#include "tests/scene/scene_fixture.h"
#include "tests/servers/audio/audio_test_driver.h"

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

namespace QV_TEST_UNIT {

namespace {

class AudioStreamPlayerTest : public SceneFixture {
protected:
	AudioTestDriver driver;
	AudioServer *audio = nullptr;
	Ref<AudioStreamGenerator> gen;
	AudioStreamPlayer *player = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		ClassDB::register_class<AudioStreamGenerator>();
		ClassDB::register_virtual_class<AudioStreamGeneratorPlayback>();
		ClassDB::register_class<AudioStreamPlayer>();
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
		gen.instance();
		gen->set_mix_rate(44100);
		player = memnew(AudioStreamPlayer);
		player->set_name("Player");
		root()->add_child(player);
		LogNode *log = add(root(), "Log");
		Vector<Variant> binds;
		binds.push_back("finished");
		player->connect("finished", log, "_on_signal", binds);
	}
	void TearDown() override {
		player->queue_delete();
		frame();
		gen.unref();
		memdelete(audio);
		SceneFixture::TearDown();
	}
	// Pushes p_frames frames of a constant into the playing generator.
	void feed(float p_value, int p_frames) {
		Ref<AudioStreamGeneratorPlayback> pb = player->get_stream_playback();
		for (int i = 0; i < p_frames; i++) {
			pb->push_frame(Vector2(p_value, p_value));
		}
	}
	// The left samples of one mix step as floats.
	std::vector<float> step() {
		const std::vector<int32_t> raw = driver.process(1024);
		std::vector<float> out;
		for (size_t i = 0; i < raw.size(); i += 2) {
			out.push_back((raw[i] >> 11) / 1048575.0f);
		}
		return out;
	}
	size_t finished_count() { return scene_log_with("finished").size(); }
};

TEST_F(AudioStreamPlayerTest, NewPlayerDefaults) {
	EXPECT_EQ(String(player->get_bus()), String("Master"));
	EXPECT_EQ(player->get_volume_db(), 0.0f);
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);
	EXPECT_EQ(player->get_mix_target(), AudioStreamPlayer::MIX_TARGET_STEREO);
	player->play();
	EXPECT_FALSE(player->is_playing()); // no stream: nothing happens
	ErrorCapture errs;
	player->set_pitch_scale(0);
	EXPECT_TRUE(errs.has("Condition \"p_pitch_scale <= 0.0\" is true."));
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);
}

TEST_F(AudioStreamPlayerTest, PlaysAtItsVolumeAndFadesOutOnStop) {
	player->set_stream(gen);
	player->set_volume_db(-6.0206f); // one half
	player->play();
	EXPECT_TRUE(player->is_playing());
	feed(0.8f, 8192);
	step(); // the start has no ramp; the resampler lags two frames
	const std::vector<float> playing = step();
	EXPECT_NEAR(playing[500], 0.4f, 1e-3);

	player->stop();
	EXPECT_FALSE(player->is_playing());
	const std::vector<float> fading = step();
	EXPECT_NEAR(fading[0], 0.4f, 2e-3); // a 128-frame ramp down, then silence
	// Under it, from frame 0 too, the step after the stop ramps up from
	// -80 dB over what the resampler still holds, and then silence.
	EXPECT_LT(std::fabs(fading[127]), 0.1f);
	EXPECT_EQ(fading[600], 0.0f);
	EXPECT_EQ(step()[0], 0.0f);
	EXPECT_EQ(finished_count(), 0u);
	frame();
	EXPECT_EQ(finished_count(), 1u);
	frame();
	EXPECT_EQ(finished_count(), 1u);
}

TEST_F(AudioStreamPlayerTest, BusChoiceAndMissingBus) {
	audio->add_bus();
	audio->set_bus_name(1, "Music");
	audio->set_bus_volume_db(1, -80); // what reaches Master through Music is muted
	player->set_stream(gen);
	player->set_bus("Music");
	EXPECT_EQ(String(player->get_bus()), String("Music"));
	player->play();
	feed(0.5f, 8192);
	step();
	EXPECT_LT(std::fabs(step()[500]), 1e-3);
	player->set_bus("Nowhere"); // unknown: Master
	EXPECT_EQ(String(player->get_bus()), String("Master"));
	EXPECT_NEAR(step()[500], 0.5f, 1e-3);

	List<PropertyInfo> props;
	player->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		if (p.name == "bus") {
			EXPECT_EQ(p.hint_string, String("Master,Music"));
		}
		if (p.name == "playing") {
			EXPECT_EQ(p.usage, (uint32_t)PROPERTY_USAGE_EDITOR);
		}
	}
}

TEST_F(AudioStreamPlayerTest, ReplacedStreamFadesAndFinishes) {
	player->set_stream(gen);
	player->play();
	feed(0.5f, 8192);
	step();
	step();
	Ref<AudioStreamGenerator> other;
	other.instance();
	player->set_stream(other);
	EXPECT_FALSE(player->is_playing());
	const std::vector<float> out = step();
	frame();
	EXPECT_EQ(finished_count(), 1u);
	EXPECT_NEAR(out[0], 0.5f, 2e-3);
	EXPECT_LT(std::fabs(out[511]), 0.01f);
	EXPECT_EQ(out[700], 0.0f);

	// Paused by the property: one fade-out, then silence until resumed.
	player->play();
	feed(0.5f, 8192);
	step();
	player->set_stream_paused(true);
	player->set_stream_paused(true);
	EXPECT_LT(std::fabs(step()[127]), 0.01f);
	EXPECT_EQ(step()[0], 0.0f);
	player->set_stream_paused(false);
	const std::vector<float> resumed = step();
	EXPECT_LT(resumed[0], 0.01f); // ramps up from -80 dB
	EXPECT_NEAR(step()[500], 0.5f, 1e-3);
}

// A paused tree fades a player that may not process out once, then keeps
// it silent; unpausing ramps it back up from -80 dB. A player that keeps
// processing through the pause plays on.
TEST_F(AudioStreamPlayerTest, TreePauseFadesAndResumes) {
	player->set_stream(gen);
	player->play();
	feed(0.5f, 16384);
	step();
	tree->set_pause(true);
	EXPECT_TRUE(player->get_stream_paused());
	const std::vector<float> fading = step();
	EXPECT_NEAR(fading[0], 0.5f, 2e-3);
	EXPECT_LT(std::fabs(fading[127]), 0.01f);
	EXPECT_EQ(fading[128], 0.0f);
	EXPECT_EQ(step()[500], 0.0f);
	tree->set_pause(false);
	EXPECT_FALSE(player->get_stream_paused());
	EXPECT_LT(step()[0], 0.01f);
	EXPECT_NEAR(step()[500], 0.5f, 1e-3);

	player->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);
	EXPECT_FALSE(player->get_stream_paused());
	EXPECT_NEAR(step()[500], 0.5f, 1e-3);
	tree->set_pause(false);
}

} // namespace

} // namespace QV_TEST_UNIT
