#include "servers/audio/effects/audio_effect_delay.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"

#include "core/object/class_db.h"

#include <limits>

namespace QV_TEST_UNIT {

namespace {

class AudioEffectDelayTest : public AudioServerFixture {
protected:
	Ref<AudioEffectDelay> delay;
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectDelay>();
		delay.instance();
	}
	void TearDown() override {
		delay.unref();
		AudioServerFixture::TearDown();
	}
	// An impulse of (1, 1) at frame 0 through a new instance, p_frames long.
	std::vector<AudioFrame> impulse(int p_frames) {
		std::vector<AudioFrame> src(p_frames), out(p_frames);
		src[0] = AudioFrame(1, 1);
		Ref<AudioEffectInstance> ins = delay->instance();
		for (int i = 0; i < p_frames; i += 1024) {
			ins->process(src.data() + i, out.data() + i, MIN(1024, p_frames - i));
		}
		return out;
	}
};

TEST_F(AudioEffectDelayTest, TapsAtTheirFramesWithTheirPans) {
	const std::vector<AudioFrame> out = impulse(30000);
	EXPECT_EQ(out[0].l, 1.0f);
	EXPECT_NEAR(out[11025].l, 0.400950, 1e-6);
	EXPECT_NEAR(out[11025].r, 0.501187, 1e-6);
	EXPECT_NEAR(out[22050].l, 0.251189, 1e-6);
	EXPECT_NEAR(out[22050].r, 0.150713, 1e-6);
	int others = 0;
	for (int i = 1; i < 30000; i++) {
		others += i != 11025 && i != 22050 && (out[i].l != 0 || out[i].r != 0);
	}
	EXPECT_EQ(others, 0);
}

TEST_F(AudioEffectDelayTest, FeedbackRepeatsThroughItsLowPass) {
	delay->set_feedback_active(true);
	delay->set_tap1_active(false);
	delay->set_tap2_active(false);
	const std::vector<AudioFrame> out = impulse(31000);
	EXPECT_NEAR(out[14994].l, 0.449904, 1e-5);
	EXPECT_NEAR(out[14995].l, 0.046036, 1e-5);
	EXPECT_EQ(out[14993].l, 0.0f);
	EXPECT_GT(out[2 * 14994].l, 0.0f);
	// A level below the offered range is still that level.
	delay->set_feedback_level_db(-80.0f);
	EXPECT_NEAR(impulse(15000)[14994].l, 0.0001f * 0.897676f, 1e-8);
}

// A tap further back than the ring (or ahead of the write, when negative)
// reads the ring modulo its length: 262144 frames at 44100 Hz.
TEST_F(AudioEffectDelayTest, TapsBeyondTheRingReadItModuloItsLength) {
	delay->set_tap2_active(false);
	const struct {
		float ms;
		int frame;
	} cases[] = { { 10000.0f, 441000 - 262144 }, { -1000.0f, 262144 - 44100 } };
	for (const auto &c : cases) {
		delay->set_tap1_delay_ms(c.ms);
		const std::vector<AudioFrame> out = impulse(c.frame + 16);
		EXPECT_EQ(out[0].l, 1.0f) << c.ms;
		EXPECT_NEAR(out[c.frame].l, 0.400950, 1e-6) << c.ms;
	}
}

// Delays from a file or a script are held inside the rings: a feedback
// line longer than its buffer, or negative, would write past it.
TEST_F(AudioEffectDelayTest, DelaysOutsideTheRingStayInside) {
	const float cases[] = { 1e9f, -500.0f, std::numeric_limits<float>::quiet_NaN(), 3200.0f };
	for (float ms : cases) {
		delay->set_feedback_active(true);
		delay->set_feedback_delay_ms(ms);
		delay->set_tap1_delay_ms(ms);
		delay->set_tap2_delay_ms(-ms);
		const std::vector<AudioFrame> out = impulse(8192);
		EXPECT_TRUE(std::isfinite(out[8191].l)) << ms;
	}
	delay->set_tap1_pan(2);
	delay->set_tap1_delay_ms(0);
	delay->set_tap2_active(false);
	delay->set_feedback_active(false);
	const std::vector<AudioFrame> out = impulse(16);
	EXPECT_NEAR(out[0].l, 1.0f, 1e-6); // a pan past 1 acts as 1: no left
	EXPECT_NEAR(out[0].r, 1.0f + 0.501187f, 1e-6);
}

// Feedback levels above 0 dB from a file or a script act as 0 dB: each pass
// of the line would be louder than the last, and +1000 dB took the bus to
// infinity within a few hundred frames. A NaN level feeds nothing back. The
// stored value is kept as set.
TEST_F(AudioEffectDelayTest, FeedbackLevelsActAsSetAndTheLineStaysFinite) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct {
		float set, acts_as;
	} cases[] = {
		{ 1000.0f, -1000.0f }, // an infinite gain: what it feeds is flushed, so nothing comes back
		{ -1e9f, -1000.0f },
		{ nan, -1000.0f },
		{ -30.0f, -30.0f },
	};
	const std::vector<AudioFrame> sine = sine_frames(44100, 440.0);
	delay->set_feedback_active(true);
	delay->set_feedback_delay_ms(10); // 441 frames: a hundred passes in the run
	for (const auto &c : cases) {
		delay->set_feedback_level_db(c.acts_as);
		const std::vector<AudioFrame> want = run_effect(delay, sine);
		delay->set_feedback_level_db(c.set);
		const std::vector<AudioFrame> got = run_effect(delay, sine);
		int differing = 0, infinite = 0;
		for (size_t i = 0; i < got.size(); i++) {
			differing += got[i].l != want[i].l || got[i].r != want[i].r;
			infinite += !std::isfinite(got[i].l) || !std::isfinite(got[i].r);
		}
		EXPECT_EQ(differing, 0) << c.set;
		EXPECT_EQ(infinite, 0) << c.set;
		EXPECT_TRUE(std::isnan(c.set) ? std::isnan(delay->get_feedback_level_db()) : delay->get_feedback_level_db() == c.set);
	}

	// Above 0 dB every pass through the line is louder than the last, by the
	// level's gain: +3 dB is 1.4125 times as much signal a pass.
	delay->set_tap1_active(false);
	delay->set_tap2_active(false);
	delay->set_feedback_level_db(3);
	const std::vector<AudioFrame> echoes = impulse(441 * 21);
	const auto pass = [&](int p_pass) {
		double sum = 0;
		for (int i = 441 * p_pass; i < 441 * (p_pass + 1); i++) {
			sum += echoes[i].l;
		}
		return sum;
	};
	EXPECT_NEAR(pass(20) / pass(19), 1.41254, 1e-3);
	EXPECT_NEAR(pass(2) / pass(1), 1.41254, 1e-3);
	delay->set_tap1_active(true);
	delay->set_tap2_active(true);

	// The same on a bus of a running server.
	SineSource source;
	source.hz = 440;
	server->add_callback(SineSource::mix, &source);
	delay->set_feedback_level_db(1000);
	server->add_bus_effect(0, delay);
	driver.process(44100);
	EXPECT_TRUE(std::isfinite(server->get_bus_peak_volume_left_db(0, 0)));
	server->remove_callback(SineSource::mix, &source);
}

// An infinite tap (a level of +1000 dB) meets a feedback level of 0 in the
// loop: the NaN it made stayed in the line and silenced the bus for good.
TEST_F(AudioEffectDelayTest, AnInfiniteTapLeavesNothingInTheLine) {
	delay->set_tap2_active(false);
	delay->set_tap1_delay_ms(1);
	delay->set_tap1_level_db(1000);
	Ref<AudioEffectInstance> ins = delay->instance();
	std::vector<AudioFrame> src = const_frames(1024, 0.0f, 0.0f);
	src[0] = AudioFrame(1, 1);
	std::vector<AudioFrame> out = run_instance(ins, src);
	EXPECT_FALSE(std::isfinite(out[44].l)); // the tap itself, 44 frames on
	delay->set_tap1_level_db(-6);
	out = run_instance(ins, const_frames(16384, 0.0f, 0.0f));
	int silent = 0;
	for (const AudioFrame &f : out) {
		silent += f.l == 0.0f && f.r == 0.0f;
	}
	EXPECT_EQ(silent, 16384);
}

} // namespace

} // namespace QV_TEST_UNIT
