// The streams made of other sources: random pitch over a wrapped stream,
// and the microphone over the driver's capture ring.
#include "servers/audio/audio_stream_microphone.h"
#include "servers/audio/audio_stream_random_pitch.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

// A playback that records what its player asks of it.
class ProbePlayback : public AudioStreamPlayback {
	QVCLASS(ProbePlayback, AudioStreamPlayback);

public:
	float last_scale = 0;
	float started_at = -1;
	bool playing = false;
	void start(float p_from_pos) override {
		started_at = p_from_pos;
		playing = true;
	}
	void stop() override { playing = false; }
	bool is_playing() const override { return playing; }
	int get_loop_count() const override { return 3; }
	float get_playback_position() const override { return 1.5f; }
	void seek(float p_time) override {}
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override {
		last_scale = p_rate_scale;
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0.25f, 0.25f);
		}
	}
};

class ProbeStream : public AudioStream {
	QVCLASS(ProbeStream, AudioStream);

public:
	int made = 0;
	ProbePlayback *last = nullptr; // the playback made last (owned by its holder)
	Ref<AudioStreamPlayback> instance_playback() override {
		made++;
		last = memnew(ProbePlayback);
		return Ref<AudioStreamPlayback>(last);
	}
	String get_stream_name() const override { return "Probe"; }
	float get_length() const override { return 2.0f; }
};

class AudioStreamWrapperTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioStreamRandomPitch>();
		ClassDB::register_class<AudioStreamMicrophone>();
	}
};

TEST_F(AudioStreamWrapperTest, RandomPitchDrawsEachStartBetweenItsBounds) {
	Ref<AudioStreamRandomPitch> rp(memnew(AudioStreamRandomPitch));
	EXPECT_EQ(rp->get_stream_name(), String("RandomPitch"));
	Ref<AudioStreamPlayback> pb = rp->instance_playback();
	AudioFrame buf[4] = { AudioFrame(9, 9), AudioFrame(9, 9), AudioFrame(9, 9), AudioFrame(9, 9) };
	pb->start(0);
	pb->mix(buf, 1.0f, 4); // nothing wrapped: silence
	EXPECT_EQ(buf[3].l, 0.0f);
	EXPECT_FALSE(pb->is_playing());

	Ref<ProbeStream> probe(memnew(ProbeStream));
	probe->set_name("Step");
	rp->set_audio_stream(probe);
	EXPECT_EQ(rp->get_stream_name(), String("Random: Step"));
	EXPECT_EQ(rp->get_length(), 2.0f);
	EXPECT_EQ(probe->made, 1); // the live playback got one
	ProbePlayback *first = probe->last;
	Math::seed(7);
	float lo = 10, hi = 0;
	for (int i = 0; i < 400; i++) {
		pb->start(2.5f);
		pb->mix(buf, 2.0f, 4); // the wrapped playback sees 2 x the drawn scale
		lo = MIN(lo, first->last_scale / 2);
		hi = MAX(hi, first->last_scale / 2);
	}
	EXPECT_EQ(first->started_at, 2.5f);
	EXPECT_GE(lo, 1.0f / 1.1f - 1e-6f);
	EXPECT_LE(hi, 1.1f + 1e-6f);
	EXPECT_LT(lo, 0.93f); // spread over the range
	EXPECT_GT(hi, 1.08f);
	EXPECT_EQ(buf[0].l, 0.25f);
	EXPECT_TRUE(pb->is_playing());
	EXPECT_EQ(pb->get_loop_count(), 3);

	rp->set_random_pitch(1);
	pb->start(0);
	pb->mix(buf, 1.0f, 4);
	EXPECT_EQ(first->last_scale, 1.0f);
	rp->set_random_pitch(0.5f);
	EXPECT_EQ(rp->get_random_pitch(), 1.0f);
	rp->set_random_pitch(NAN);
	EXPECT_EQ(rp->get_random_pitch(), 1.0f);
	rp->set_random_pitch(20);
	EXPECT_EQ(rp->get_random_pitch(), 20.0f);

	// A new wrapped stream is taken at the next start; until then the old plays on.
	rp->set_audio_stream(probe);
	ProbePlayback *second = probe->last;
	EXPECT_NE(second, first);
	pb->mix(buf, 1.0f, 4);
	EXPECT_EQ(second->last_scale, 0.0f);
	pb->start(0);
	pb->mix(buf, 1.0f, 4);
	EXPECT_NE(second->last_scale, 0.0f);
}

// A driver that captures: the test fills its ring by hand.
class CaptureDriver : public AudioTestDriver {
public:
	int starts = 0, stops = 0;
	Error capture_start() override {
		starts++;
		return OK;
	}
	Error capture_stop() override {
		stops++;
		return OK;
	}
};

class AudioStreamMicrophoneTest : public AudioStreamWrapperTest {
protected:
	CaptureDriver capture;
	void SetUp() override {
		AudioStreamWrapperTest::SetUp();
		capture.set_singleton();
	}
	void TearDown() override {
		driver.set_singleton();
		AudioStreamWrapperTest::TearDown();
	}
};

TEST_F(AudioStreamMicrophoneTest, ReadsTheCaptureRingAfterFiftyMilliseconds) {
	Ref<AudioStreamMicrophone> mic(memnew(AudioStreamMicrophone));
	EXPECT_EQ(mic->get_stream_name(), String("Microphone"));
	Ref<AudioStreamPlayback> pb = mic->instance_playback();
	{
		ErrorCapture errors;
		pb->start(0);
		EXPECT_TRUE(errors.has("Need to enable Project settings > Audio > Enable Audio Input option to use capturing."));
	}
	EXPECT_FALSE(pb->is_playing());
	ProjectSettings::get_singleton()->set("audio/enable_audio_input", true);

	capture.reset_input(8192); // a ring of 65536 entries
	pb->start(0);
	EXPECT_TRUE(pb->is_playing());
	EXPECT_EQ(capture.starts, 1);
	pb->start(0); // a second start changes nothing
	EXPECT_EQ(capture.starts, 1);

	std::vector<AudioFrame> out(1024);
	pb->mix(out.data(), 1.0f, 1024);
	EXPECT_EQ(out[1000].l, 0.0f); // under 4410 entries: silence
	// 2205 frames: left 16384 << 16 (0.5), right -32768 << 16 (-1.0), low bits ignored.
	for (int i = 0; i < 2205; i++) {
		capture.write_input((16384 << 16) | 0x1234);
		capture.write_input((int32_t)(0x80000000u | 0x7fff));
	}
	pb->mix(out.data(), 1.0f, 1024);
	pb->mix(out.data(), 1.0f, 1024);
	EXPECT_FLOAT_EQ(out[500].l, 0.5f);
	EXPECT_FLOAT_EQ(out[500].r, -1.0f);
	pb->stop();
	EXPECT_EQ(capture.stops, 1);
	EXPECT_FALSE(pb->is_playing());
	pb.unref(); // a stopped playback does not stop capture twice
	EXPECT_EQ(capture.stops, 1);
	ProjectSettings::get_singleton()->set("audio/enable_audio_input", false);
}

} // namespace

} // namespace QV_TEST_UNIT
