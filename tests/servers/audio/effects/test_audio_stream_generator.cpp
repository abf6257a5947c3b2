#include "servers/audio/effects/audio_stream_generator.h"
#include "servers/audio/audio_stream_random_pitch.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

#include <limits>
namespace QV_TEST_UNIT {

namespace {

class AudioStreamGeneratorTest : public AudioServerFixture {
protected:
	Ref<AudioStreamGenerator> gen;
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioStreamGenerator>();
		ClassDB::register_virtual_class<AudioStreamGeneratorPlayback>();
		gen.instance();
	}
	void TearDown() override {
		gen.unref();
		AudioServerFixture::TearDown();
	}
	Ref<AudioStreamGeneratorPlayback> make() { return gen->instance_playback(); }
	// One raw block as the resampler pulls it.
	static std::vector<AudioFrame> pull(const Ref<AudioStreamGeneratorPlayback> &p_pb, int p_frames) {
		std::vector<AudioFrame> out(p_frames, AudioFrame(9, 9));
		struct Access : AudioStreamGeneratorPlayback {
			static void mix(AudioStreamGeneratorPlayback *p, AudioFrame *b, int n) { (p->*(&Access::_mix_internal))(b, n); }
		};
		Access::mix(p_pb.ptr(), out.data(), p_frames);
		return out;
	}
};

TEST_F(AudioStreamGeneratorTest, RingSizesFollowRateTimesLength) {
	struct Case {
		float rate, length;
		int available;
	} cases[] = {
		{ 44100, 0.5f, 32767 },
		{ 48000, 0.5f, 32767 },
		{ 44100, 0.1f, 8191 },
		{ 192000, 10, 2097151 },
		{ 20, 0.01f, 0 }, // n = 0: a ring with no usable slot
		{ 8000, 20, 262143 }, // past the offered 10 s: that length
		{ 44100, 200, 16777215 }, // past the offered 10 s: a ring as large as asked
		{ 192000, 1e9f, 0 }, // past any array: refused, no usable slot
		{ -5, 0.5f, 0 }, // a negative product: no usable slot
	};
	for (const Case &c : cases) {
		gen->set_mix_rate(c.rate);
		gen->set_buffer_length(c.length);
		ErrorCapture errors;
		EXPECT_EQ(make()->get_frames_available(), c.available) << c.rate << " x " << c.length;
		// Only the ring past any array is refused, and it says so.
		EXPECT_EQ(errors.has("A ring of that many frames would pass the largest array."), c.length == 1e9f) << c.rate << " x " << c.length;
	}
}

TEST_F(AudioStreamGeneratorTest, FramesComeOutInPushOrderAndGapsCountAsSkips) {
	gen->set_buffer_length(0.01f); // 441 frames: a 512-frame ring
	Ref<AudioStreamGeneratorPlayback> pb = make();
	EXPECT_EQ(pb->get_frames_available(), 511);
	int next_in = 0, next_out = 0;
	for (int round = 0; round < 6; round++) { // wraps the ring several times
		PoolVector2Array frames;
		for (int i = 0; i < 300; i++) {
			frames.push_back(Vector2((float)next_in, -(float)next_in));
			next_in++;
		}
		ASSERT_TRUE(pb->can_push_buffer(300));
		ASSERT_TRUE(pb->push_buffer(frames));
		for (const AudioFrame &f : pull(pb, 300)) {
			ASSERT_EQ(f.l, (float)next_out);
			ASSERT_EQ(f.r, -(float)next_out);
			next_out++;
		}
	}
	EXPECT_EQ(pb->get_skips(), 0);
	for (int i = 0; i < 100; i++) {
		ASSERT_TRUE(pb->push_frame(Vector2(1, 1)));
	}
	const std::vector<AudioFrame> out = pull(pb, 256);
	EXPECT_EQ(out[99].l, 1.0f);
	EXPECT_EQ(out[100].l, 0.0f);
	EXPECT_EQ(out[255].l, 0.0f);
	EXPECT_EQ(pb->get_skips(), 1);

	// A buffer one frame too large is refused whole.
	PoolVector2Array big;
	big.resize(512);
	EXPECT_FALSE(pb->push_buffer(big));
	EXPECT_EQ(pb->get_frames_available(), 511);
	for (int i = 0; i < 511; i++) {
		pb->push_frame(Vector2());
	}
	EXPECT_FALSE(pb->push_frame(Vector2()));
}

// A playback runs at the stored rate, also outside the offered range: the
// resampler pulls frames in blocks of 256, hence the tolerance; the
// position counts the frames taken at that rate. A rate that is not above 0
// leaves the resampler standing: nothing is taken after the first block.
TEST_F(AudioStreamGeneratorTest, PlaybackRunsAtItsRate) {
	const float rates[] = { 1e6f, 192000, 8000, 5, -1, std::numeric_limits<float>::quiet_NaN() };
	gen->set_buffer_length(1);
	for (float rate : rates) {
		gen->set_mix_rate(rate);
		Ref<AudioStreamGeneratorPlayback> pb = make();
		PoolVector2Array frames;
		frames.resize(pb->get_frames_available());
		ASSERT_TRUE(pb->push_buffer(frames));
		pb->start();
		const int at_start = pb->get_frames_available();
		std::vector<AudioFrame> out(1024);
		pb->mix(out.data(), 1.0f, 1024);
		const int taken = pb->get_frames_available() - at_start;
		if (rate > 0) {
			EXPECT_NEAR(taken, 1024.0 * rate / 44100.0, 256) << rate;
			EXPECT_NEAR(pb->get_playback_position(), taken / rate, 1e-4) << rate;
		} else {
			EXPECT_EQ(taken, 0) << rate;
		}
	}
}

// The stream that made a playback is not always held by whoever mixes it: a
// random-pitch stream given no stream lets the generator go while the
// playback it started is still mixed by its player. The playback holds its
// generator, so the rate each mix reads is still there.
TEST_F(AudioStreamGeneratorTest, PlaybackKeepsItsGeneratorPastAWrapperLettingGo) {
	ClassDB::register_class<AudioStreamRandomPitch>();
	Ref<AudioStreamRandomPitch> wrapper;
	wrapper.instance();
	wrapper->set_random_pitch(1);
	gen->set_mix_rate(22050);
	wrapper->set_audio_stream(gen);
	Ref<AudioStreamPlayback> pb = wrapper->instance_playback();
	pb->start();
	const ObjectID id = gen->get_instance_id();
	wrapper->set_audio_stream(Ref<AudioStream>());
	gen.unref();
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	std::vector<AudioFrame> out(1024);
	pb->mix(out.data(), 1.0f, 1024);
	EXPECT_GT(pb->get_playback_position(), 0.0f);
	EXPECT_LT(pb->get_playback_position(), 1.0f);
}

TEST_F(AudioStreamGeneratorTest, ClearOnlyWhileStopped) {
	Ref<AudioStreamGeneratorPlayback> pb = make();
	pb->push_frame(Vector2(1, 1));
	pb->start(5);
	EXPECT_TRUE(pb->is_playing());
	ErrorCapture errors;
	pb->clear_buffer();
	EXPECT_TRUE(errors.has("Condition \"active\" is true."));
	std::vector<AudioFrame> out(2048);
	pb->mix(out.data(), 1.0f, 2048);
	EXPECT_GT(pb->get_playback_position(), 0.0f);
	pb->stop();
	pb->clear_buffer();
	EXPECT_EQ(pb->get_frames_available(), 32767);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	EXPECT_EQ(gen->get_stream_name(), String("UserFeed"));
}

} // namespace

} // namespace QV_TEST_UNIT
