// The video player in a real tree over the test audio driver, driving a
// scripted playback: its settings, its ticks on the wall clock, what its
// mix steps add to the buses (hold-off, fade, volume, routing, surround),
// and what stop, pause and a new stream do to the buffered audio.

#include "scene/gui/video_player.h"
#include "scene/resources/video_stream.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/test_os.h"

#include "core/object/class_db.h"

#include <cmath>

namespace QV_TEST_UNIT {

// A texture of a fixed size that is not an image texture.
class VideoPlayerTestTexture : public Texture {
	QVCLASS(VideoPlayerTestTexture, Texture);

public:
	RID get_rid() const override { return RID(); }
	int get_width() const override { return 32; }
	int get_height() const override { return 16; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

// A playback that plays for a set time and offers a constant sound at each
// update; it records what the player asks of it.
class VideoPlayerTestPlayback : public VideoStreamPlayback {
	QVCLASS(VideoPlayerTestPlayback, VideoStreamPlayback);

public:
	bool playing = false, paused = false, loop = true;
	bool starts = true; // false: play() leaves it stopped, as a file that did not open
	float position = 0;
	float length = 1.0f; // stops playing once the position reaches it
	int channels = 2;
	int rate = 44100;
	float level = 0.5f; // every sample offered
	int offer = 4096; // frames offered at each update
	std::vector<float> deltas; // every update's delta
	std::vector<float> seeks;
	Ref<Texture> texture;
	VideoMixCallback callback = nullptr;
	void *userdata = nullptr;

	void stop() override {
		playing = false;
		position = 0;
	}
	void play() override { playing = starts; }
	bool is_playing() const override { return playing; }
	void set_paused(bool p_paused) override { paused = p_paused; }
	bool is_paused() const override { return paused; }
	void set_loop(bool p_enable) override { loop = p_enable; }
	bool has_loop() const override { return loop; }
	float get_length() const override { return length; }
	float get_playback_position() const override { return position; }
	void seek(float p_time) override { seeks.push_back(p_time); }
	void set_audio_track(int p_idx) override {}
	Ref<Texture> get_texture() const override { return texture; }
	void update(float p_delta) override {
		deltas.push_back(p_delta);
		position += p_delta;
		if (callback && offer > 0) {
			std::vector<float> samples((size_t)offer * channels, level);
			callback(userdata, samples.data(), offer);
		}
		if (position >= length) {
			playing = false;
		}
	}
	void set_mix_callback(VideoMixCallback p_callback, void *p_userdata) override {
		callback = p_callback;
		userdata = p_userdata;
	}
	int get_channels() const override { return channels; }
	int get_mix_rate() const override { return rate; }
};

class VideoPlayerTestStream : public VideoStream {
	QVCLASS(VideoPlayerTestStream, VideoStream);

public:
	int track = -1;
	int channels = 2;
	Ref<Texture> texture;
	Ref<VideoPlayerTestPlayback> last; // the playback made last

	void set_audio_track(int p_track) override { track = p_track; }
	Ref<VideoStreamPlayback> instance_playback() override {
		last.instance();
		last->channels = channels;
		last->texture = texture;
		return last;
	}
};


class VideoPlayerTest : public Canvas2DFixture {
protected:
	TestOS *os = (TestOS *)OS::get_singleton();
	AudioTestDriver driver;
	AudioServer *audio = nullptr;
	VideoPlayer *player = nullptr;
	Ref<VideoPlayerTestStream> stream;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		ClassDB::register_class<VideoPlayerTestStream>();
		ClassDB::register_class<VideoPlayerTestPlayback>();
		os->fake_time = true;
		os->fake_ticks = 5000000;
		start_audio(AudioDriver::SPEAKER_MODE_STEREO);
		stream.instance();
		stream->set_name("clip");
		player = memnew(VideoPlayer);
		player->set_name("Video");
		root()->add_child(player);
		LogNode *log = add(root(), "Log");
		Vector<Variant> binds;
		binds.push_back("finished");
		player->connect("finished", log, "_on_signal", binds);
	}
	void TearDown() override {
		player->queue_delete();
		frame();
		stream.unref();
		memdelete(audio);
		os->fake_time = false;
		SceneFixture::TearDown();
	}
	void start_audio(AudioDriver::SpeakerMode p_mode) {
		if (audio) {
			memdelete(audio);
		}
		driver.mode = p_mode;
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
	}
	// One tree frame after p_seconds of wall clock.
	void tick(double p_seconds) {
		os->fake_ticks += (uint64_t)llround(p_seconds * 1000000.0);
		frame();
	}
	// Plays the stream and takes the first tick, which only notes the time.
	Ref<VideoPlayerTestPlayback> start() {
		player->set_stream(stream);
		player->play();
		tick(0.01);
		return stream->last;
	}
	// One mix step: the left sample of channel pair p_pair at each frame.
	std::vector<float> step(int p_pair = 0) {
		const std::vector<int32_t> raw = driver.process(1024);
		const int stride = 2 * (driver.mode + 1);
		std::vector<float> out;
		for (size_t i = 2 * p_pair; i < raw.size(); i += stride) {
			out.push_back((raw[i] >> 11) / 1048575.0f);
		}
		return out;
	}
	size_t finished_count() { return scene_log_with("finished").size(); }
};

TEST_F(VideoPlayerTest, ANewPlayerAndItsVolumeInDecibels) {
	VideoPlayer *fresh = memnew(VideoPlayer);
	EXPECT_EQ(fresh->get_volume(), 1.0f);
	EXPECT_EQ(fresh->get_volume_db(), 0.0f);
	EXPECT_TRUE(fresh->has_expand());
	EXPECT_FALSE(fresh->has_autoplay());
	EXPECT_FALSE(fresh->is_paused());
	EXPECT_EQ(fresh->get_buffering_msec(), 500);
	EXPECT_EQ(fresh->get_audio_track(), 0);
	EXPECT_EQ(String(fresh->get_bus()), "Master");
	EXPECT_EQ(fresh->get_stream_name(), "<No Stream>");
	EXPECT_EQ(fresh->get_minimum_size(), Size2());
	EXPECT_FALSE(fresh->is_playing());
	EXPECT_EQ(fresh->get_stream_position(), 0.0f);
	EXPECT_TRUE(fresh->get_video_texture().is_null());

	// Outside the tree: stop says nothing, play reports.
	errors.clear();
	fresh->stop();
	EXPECT_EQ(errors.count(), 0u);
	fresh->play();
	EXPECT_EQ(errors.count(), 1u);
	memdelete(fresh);

	const struct {
		float db, volume, back_db;
	} cases[] = {
		{ -79.5f, 0.0f, -80.0f },
		{ -80.0f, 0.0f, -80.0f },
		{ -79.0f, 0.000112202f, -79.0f },
		{ 0.0f, 1.0f, 0.0f },
		{ 6.0f, 1.9952623f, 6.0f },
	};
	for (const auto &c : cases) {
		player->set_volume_db(c.db);
		EXPECT_NEAR(player->get_volume(), c.volume, c.volume * 1e-5) << c.db;
		EXPECT_NEAR(player->get_volume_db(), c.back_db, 1e-4) << c.db;
	}
	player->set_volume(-2); // unclamped
	EXPECT_EQ(player->get_volume(), -2.0f);
}

TEST_F(VideoPlayerTest, SettingAStreamMakesAStoppedPlaybackWithTheChosenTrack) {
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create(640, 360, Image::FORMAT_RGBA8);
	stream->texture = tex;
	player->set_audio_track(3);
	player->set_paused(true);
	player->set_stream(stream);
	EXPECT_EQ(stream->track, 3);
	Ref<VideoPlayerTestPlayback> pb = stream->last;
	ASSERT_TRUE(pb.is_valid());
	EXPECT_FALSE(pb->loop);
	EXPECT_TRUE(pb->paused);
	EXPECT_FALSE(pb->playing);
	EXPECT_NE(pb->callback, nullptr); // two channels: it gets the callback
	EXPECT_EQ(player->get_stream_name(), "clip");
	EXPECT_EQ(player->get_video_texture(), Ref<Texture>(tex));
	EXPECT_EQ(player->get_minimum_size(), Size2()); // expanded
	player->set_expand(false);
	EXPECT_EQ(player->get_minimum_size(), Size2(640, 360));

	player->set_stream_position(2.5f);
	ASSERT_EQ(pb->seeks.size(), 1u);
	EXPECT_EQ(pb->seeks[0], 2.5f);

	// The same stream again: a fresh playback. Without sound: no callback.
	stream->channels = 0;
	player->set_stream(stream);
	EXPECT_NE(stream->last, pb);
	EXPECT_EQ(stream->last->callback, nullptr);

	// A texture that is not an image texture is not drawn nor measured.
	Ref<VideoPlayerTestStream> other;
	other.instance();
	other->texture = Ref<Texture>(memnew(VideoPlayerTestTexture));
	player->set_stream(other);
	EXPECT_EQ(player->get_minimum_size(), Size2());
	EXPECT_EQ(player->get_video_texture(), other->texture);

	player->set_stream(Ref<VideoStream>());
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_stream_position(), 0.0f);
}

TEST_F(VideoPlayerTest, ThePictureIsDrawnStretchedOrAtItsOwnSize) {
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create(640, 360, Image::FORMAT_RGBA8);
	stream->texture = tex;
	player->set_size(Size2(800, 600));
	player->set_stream(stream);
	const struct {
		bool expand;
		Rect2 rect;
	} cases[] = { { true, Rect2(0, 0, 800, 600) }, { false, Rect2(0, 0, 640, 360) } };
	for (const auto &c : cases) {
		player->set_expand(c.expand);
		frame();
		ASSERT_EQ(command_count(player), 1) << c.expand;
		const RasterizerCanvas::Item::CommandRect *r = command<RasterizerCanvas::Item::CommandRect>(player, 0);
		ASSERT_EQ(r->type, RasterizerCanvas::Item::Command::TYPE_RECT);
		EXPECT_EQ(r->rect, c.rect) << c.expand;
		EXPECT_EQ(r->texture, tex->get_rid());
		EXPECT_EQ(r->modulate, Color(1, 1, 1, 1));
		EXPECT_EQ(int(r->flags), 0);
	}
	// Not an image texture, or none: nothing is drawn.
	stream->texture = Ref<Texture>(memnew(VideoPlayerTestTexture));
	player->set_stream(stream);
	frame();
	EXPECT_EQ(command_count(player), 0);
	player->set_stream(Ref<VideoStream>());
	frame();
	EXPECT_EQ(command_count(player), 0);
}

TEST_F(VideoPlayerTest, TicksFollowTheWallClockAndTheEndIsReportedOnce) {
	stream->channels = 0;
	Ref<VideoPlayerTestPlayback> pb = start();
	EXPECT_TRUE(player->is_playing());
	EXPECT_TRUE(pb->deltas.empty()); // the first tick only notes the time
	tick(0.04);
	tick(0.25); // however long the frame took
	ASSERT_EQ(pb->deltas.size(), 2u);
	EXPECT_NEAR(pb->deltas[0], 0.04f, 1e-6);
	EXPECT_NEAR(pb->deltas[1], 0.25f, 1e-6);

	// Pausing stops the updates; resuming starts again with a time note.
	player->set_paused(true);
	tick(0.1);
	player->set_paused(false);
	tick(0.1);
	EXPECT_EQ(pb->deltas.size(), 2u);
	tick(0.1);
	EXPECT_EQ(pb->deltas.size(), 3u);

	tick(0.8); // past the end
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(finished_count(), 1u);
	tick(0.1);
	tick(0.1);
	EXPECT_EQ(finished_count(), 1u);
	EXPECT_EQ(pb->deltas.size(), 4u);
	EXPECT_TRUE(player->is_processing_internal()); // only stop, pause and a new stream switch it off

	// A playback that never started was never updated, so it has no end to
	// report: it stays silent however many ticks pass.
	player->set_stream(stream);
	stream->last->starts = false;
	player->play();
	for (int i = 0; i < 4; i++) {
		tick(0.1);
	}
	EXPECT_FALSE(player->is_playing());
	EXPECT_TRUE(stream->last->deltas.empty());
	EXPECT_EQ(finished_count(), 1u);
	EXPECT_TRUE(player->is_processing_internal());

	// Autoplay starts a stream as the player enters the tree.
	VideoPlayer *auto_player = memnew(VideoPlayer);
	auto_player->set_autoplay(true);
	auto_player->set_stream(stream);
	root()->add_child(auto_player);
	EXPECT_TRUE(auto_player->is_playing());
	auto_player->queue_delete();
}

TEST_F(VideoPlayerTest, SoundWaitsTwoShortStepsThenPlaysWhatThereIsFaded) {
	player->set_volume(0.5f);
	Ref<VideoPlayerTestPlayback> pb = start();
	pb->offer = 3 * 1024 + 300;
	tick(0.04);
	const std::vector<float> full = step();
	EXPECT_NEAR(full[500], 0.25f, 1e-4);
	EXPECT_NEAR(full[1023], 0.25f, 1e-4);

	// Two more full steps; then 300 frames are too few for a step.
	EXPECT_NEAR(step()[1023], 0.25f, 1e-4);
	EXPECT_NEAR(step()[1023], 0.25f, 1e-4);
	const std::vector<float> hold1 = step();
	const std::vector<float> hold2 = step();
	EXPECT_EQ(hold1[500], 0.0f);
	EXPECT_EQ(hold2[500], 0.0f);
	const std::vector<float> faded = step();
	EXPECT_NEAR(faded[0], 0.25f, 1e-3);
	EXPECT_LT(faded[290], faded[10]); // fading out
	EXPECT_EQ(faded[1000], 0.0f);
	// And the count starts again.
	EXPECT_EQ(step()[0], 0.0f);
}

TEST_F(VideoPlayerTest, SoundTheRingCannotTakeIsRefusedNotReadAsTheOldLayout) {
	stream->channels = 6;
	Ref<VideoPlayerTestPlayback> pb = start();
	tick(0.04);
	EXPECT_NEAR(step()[500], 0.5f, 1e-4);
	// Three channels: the ring keeps its six-channel layout, and frames
	// read by that layout would run past the decoder's block.
	stream->channels = 3;
	errors.clear();
	pb = start();
	EXPECT_EQ(errors.count(), 1u);
	ASSERT_NE(pb->callback, nullptr);
	const std::vector<float> samples((size_t)pb->offer * pb->channels, pb->level);
	EXPECT_EQ(pb->callback(pb->userdata, samples.data(), pb->offer), 0);
	tick(0.04);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(step()[500], 0.0f) << i;
	}
}

TEST_F(VideoPlayerTest, PauseKeepsTheBufferedSoundStopEmptiesIt) {
	Ref<VideoPlayerTestPlayback> pb = start();
	tick(0.04);
	player->set_paused(true);
	EXPECT_EQ(step()[500], 0.0f); // paused: nothing mixed
	player->set_paused(false);
	EXPECT_NEAR(step()[500], 0.5f, 1e-4); // what was buffered

	player->stop();
	EXPECT_FALSE(pb->playing);
	player->play();
	// Nothing buffered: two steps held, the third mixes silence.
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(step()[500], 0.0f) << i;
	}
}

TEST_F(VideoPlayerTest, BusIsANameResolvedAtEachTick) {
	audio->add_bus();
	audio->set_bus_name(1, "Music");
	audio->set_bus_volume_db(1, -80); // what reaches Master through Music is muted
	List<PropertyInfo> props;
	player->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "bus") {
			EXPECT_EQ(E->get().hint_string, "Master,Music");
		}
	}

	player->set_bus("Sfx");
	EXPECT_EQ(String(player->get_bus()), "Master");
	Ref<VideoPlayerTestPlayback> pb = start();
	tick(0.04);
	EXPECT_NEAR(step()[500], 0.5f, 1e-4); // unknown: bus 0

	audio->add_bus();
	audio->set_bus_name(2, "Sfx");
	audio->set_bus_volume_db(2, -80);
	EXPECT_EQ(String(player->get_bus()), "Sfx");
	EXPECT_NEAR(step()[500], 0.5f, 1e-4); // still bus 0 until the next tick
	tick(0.04);
	EXPECT_LT(std::fabs(step()[500]), 1e-3);

	audio->set_bus_name(2, "Renamed");
	EXPECT_EQ(String(player->get_bus()), "Master");
	tick(0.04);
	EXPECT_NEAR(step()[500], 0.5f, 1e-4);
}

TEST_F(VideoPlayerTest, SurroundGetsTheSameStereoOnEveryPair) {
	player->queue_delete();
	frame();
	start_audio(AudioDriver::SPEAKER_SURROUND_51);
	player = memnew(VideoPlayer);
	root()->add_child(player);
	Ref<VideoPlayerTestPlayback> pb = start();
	tick(0.04);
	const std::vector<int32_t> raw = driver.process(1024);
	for (int pair = 0; pair < 3; pair++) {
		const float v = (raw[500 * 6 + pair * 2] >> 11) / 1048575.0f;
		EXPECT_NEAR(v, 0.5f, 1e-4) << pair;
	}
}

// A mode the player does not know is reported by the mix step and played as
// stereo.
TEST_F(VideoPlayerTest, AnUnknownSpeakerModeIsReportedAndPlayedAsStereo) {
	Ref<VideoPlayerTestPlayback> pb = start();
	tick(0.04);
	errors.clear();
	driver.mode = AudioDriver::SpeakerMode(7);
	const std::vector<int32_t> raw = driver.process(1024);
	// The server reports the mode as well, from its own channel count.
	EXPECT_TRUE(errors.has_from("_mix_audio", "Unknown speaker mode."));
	EXPECT_NEAR((raw[500 * 2] >> 11) / 1048575.0f, 0.5f, 1e-4);
}

} // namespace QV_TEST_UNIT
