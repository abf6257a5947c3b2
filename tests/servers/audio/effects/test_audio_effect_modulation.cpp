// The swept effects: chorus and phaser.
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

#include <limits>

namespace QV_TEST_UNIT {

namespace {

class AudioEffectModulationTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectChorus>();
		ClassDB::register_class<AudioEffectPhaser>();
	}
};

// One still voice is a pure delay: the impulse comes back whole at
// 12 ms (529 frames at 44100 Hz) and nowhere else.
TEST_F(AudioEffectModulationTest, ChorusVoiceIsADelayedCopy) {
	Ref<AudioEffectChorus> ch;
	ch.instance();
	ch->set_voice_count(1);
	ch->set("voice/1/depth_ms", 0);
	ch->set("voice/1/delay_ms", 12);
	ch->set("voice/1/cutoff_hz", 16000);
	ch->set("voice/1/pan", 0);
	ch->set_wet(1);
	ch->set_dry(0);
	std::vector<AudioFrame> in(2048, AudioFrame(0, 0));
	in[0] = AudioFrame(1, 1);
	const std::vector<AudioFrame> out = run_effect(ch, in);
	EXPECT_EQ(out[529].l, 1.0f);
	EXPECT_EQ(out[529].r, 1.0f);
	int others = 0;
	for (int i = 0; i < 2048; i++) {
		others += i != 529 && (out[i].l != 0 || out[i].r != 0);
	}
	EXPECT_EQ(others, 0);

	// Panned hard left, the copy leaves the right side.
	ch->set_voice_pan(0, -1);
	EXPECT_EQ(run_effect(ch, in)[529].r, 0.0f);
	ch->set_voice_pan(0, 0);
	// A delay past the offered 50 ms is that delay: 100 ms is 4410 frames.
	ch->set("voice/1/delay_ms", 100);
	std::vector<AudioFrame> longer(8192, AudioFrame(0, 0));
	longer[0] = AudioFrame(1, 1);
	EXPECT_EQ(run_effect(ch, longer)[4410].l, 1.0f);
	// A voice with no cutoff is silent.
	ch->set_voice_cutoff_hz(0, 0);
	EXPECT_EQ(run_effect(ch, longer)[4410].l, 0.0f);
}

// Delays of millions of frames still land on the frame they name, read
// modulo the 16384-frame ring. From 2^23 frames a float holds only whole
// numbers, so rounding that adds the half in single precision would push
// every odd count one frame late.
TEST_F(AudioEffectModulationTest, ChorusHugeDelaysRoundToTheirOwnFrame) {
	struct Case {
		float delay_ms;
		double frames; // delay_ms at 44100 Hz, as a float
		int echo_at; // the frame count rounded half away from zero, mod 16384
	};
	const Case cases[] = {
		{ 190217.891f, 8388609.0, 1 },
		{ 190217.938f, 8388611.0, 3 },
		{ 191332.547f, 8437765.0, 5 },
		{ 95108.9453f, 4194304.5, 1 },
		{ 95108.9688f, 4194305.5, 2 },
	};
	Ref<AudioEffectChorus> ch;
	ch.instance();
	ch->set_voice_count(1);
	ch->set_voice_depth_ms(0, 0);
	ch->set_voice_cutoff_hz(0, 16000);
	ch->set_voice_pan(0, 0);
	ch->set_wet(1);
	ch->set_dry(0);
	std::vector<AudioFrame> in(1024, AudioFrame(0, 0));
	in[0] = AudioFrame(1, 1);
	for (const Case &c : cases) {
		ASSERT_EQ((double)(float)((double)c.delay_ms / 1000.0 * 44100.0), c.frames) << c.delay_ms;
		ch->set_voice_delay_ms(0, c.delay_ms);
		const std::vector<AudioFrame> out = run_effect(ch, in);
		std::vector<int> heard;
		for (int i = 0; i < (int)out.size(); i++) {
			if (out[i].l != 0 || out[i].r != 0) {
				heard.push_back(i);
			}
		}
		EXPECT_EQ(heard, std::vector<int>{ c.echo_at }) << c.delay_ms << " ms";
	}
}

TEST_F(AudioEffectModulationTest, ChorusSweepsItsDelayAndGuardsItsSettings) {
	Ref<AudioEffectChorus> ch;
	ch.instance();
	// The default voices: a tone comes out with the dry path plus two
	// swept copies, still mostly at its own pitch.
	const std::vector<AudioFrame> out = run_effect(ch, sine_frames(44100, 440));
	EXPECT_GT(tone_amplitude(out, 22050, 8820, 440), 0.4);
	EXPECT_LT(tone_amplitude(out, 22050, 8820, 1500), 0.02);

	ErrorCapture errors;
	ch->set_voice_count(0);
	ch->set_voice_count(5);
	EXPECT_EQ(ch->get_voice_count(), 2);
	EXPECT_TRUE(errors.has("Condition \"p_voices < 1 || p_voices > MAX_VOICES\" is true."));
	EXPECT_EQ(ch->get_voice_rate_hz(4), 0.0f);
	ch->set_voice_pan(-1, 0.3f);
	// Voices past the count are hidden from saving, not lost.
	ch->set_voice_level_db(3, -6);
	List<PropertyInfo> props;
	ch->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		if (p.name.begins_with("voice/3/") || p.name.begins_with("voice/4/")) {
			EXPECT_EQ(p.usage, 0u) << p.name.utf8().get_data();
		} else if (p.name.begins_with("voice/")) {
			EXPECT_NE(p.usage, 0u);
		}
	}
	EXPECT_EQ(ch->get_voice_level_db(3), -6.0f);
	// A huge delay from a file stays inside the ring.
	ch->set_voice_delay_ms(0, 1e9f);
	ch->set_voice_depth_ms(0, 1e9f);
	const std::vector<AudioFrame> wild = run_effect(ch, sine_frames(4096, 440));
	EXPECT_TRUE(std::isfinite(wild[4095].l));
}

TEST_F(AudioEffectModulationTest, PhaserChainIsAllPass) {
	Ref<AudioEffectPhaser> ph;
	ph.instance();
	// Depth 0: the chain is not heard.
	ph->set_depth(0);
	std::vector<AudioFrame> in = sine_frames(4096, 1000);
	std::vector<AudioFrame> out = run_effect(ph, in);
	EXPECT_EQ(out[4000].l, in[4000].l);
	// No feedback, depth 1: all-pass stages keep a constant's level, so the
	// output settles at twice the input.
	ph->set_depth(1);
	ph->set_feedback(0);
	out = run_effect(ph, const_frames(8192, 0.25f, -0.25f));
	EXPECT_NEAR(out[8191].l, 0.5f, 1e-3);
	EXPECT_NEAR(out[8191].r, -0.5f, 1e-3);
	// With a still sweep, a tone at the notch is cut while one far off passes.
	ph->set_rate_hz(0);
	ph->set_range_min_hz(1000);
	ph->set_range_max_hz(1000);
	double lo = 1e9, hi = 0;
	for (double hz = 200; hz < 8000; hz *= 1.05) {
		const double a = tone_amplitude(run_effect(ph, sine_frames(8192, hz)), 4096, 4096, hz);
		lo = MIN(lo, a);
		hi = MAX(hi, a);
	}
	EXPECT_LT(lo, 0.25);
	EXPECT_GT(hi, 0.9);
}

// A sweep rate from a file or a script far past any audible one still lets
// a block through: the phase wraps at once instead of one cycle at a time.
// After a rate that is not a number, the same instance mixes again once
// the rate is set back.
TEST_F(AudioEffectModulationTest, PhaserRatesPastAnyCycleStillMix) {
	Ref<AudioEffectPhaser> ph;
	ph.instance();
	const float rates[] = { 1e20f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
	for (float rate : rates) {
		const Ref<AudioEffectInstance> fx = ph->instance();
		ph->set_rate_hz(rate);
		EXPECT_TRUE(std::isfinite(run_instance(fx, sine_frames(2048, 440))[2047].l)) << rate;
		ph->set_rate_hz(0.5f);
		EXPECT_TRUE(std::isfinite(run_instance(fx, sine_frames(2048, 440))[2047].l)) << rate << ", then 0.5";
	}
}

// Past a cycle the phase loses exactly what taking 2π off in float steps,
// one cycle at a time, loses: sweeps past 16 cycles a frame (rates above
// about 0.7 MHz) are wrapped as at any other rate. Phases the plain loop
// could never lower come back inside a cycle too.
TEST_F(AudioEffectModulationTest, PhaserPhaseWrapsAsCycleByCycle) {
	const float phases[] = { 6.0f, 6.2831855f, 7.0f, 100.6f, 1001.3f, 4245.76f, 98765.43f, 3.3e6f, 1.2e7f, 6.7e7f };
	for (float phase : phases) {
		float expected = phase;
		while ((double)expected >= Math_TAU) {
			expected = (float)((double)expected - Math_TAU);
		}
		EXPECT_EQ(audio_phaser_wrap_phase(phase), expected) << phase;
	}
	const float beyond[] = { 1.4e8f, 1e20f, 3e38f, std::numeric_limits<float>::infinity() };
	for (float phase : beyond) {
		const float wrapped = audio_phaser_wrap_phase(phase);
		EXPECT_TRUE(wrapped >= 0.0f && (double)wrapped < Math_TAU) << phase << " " << wrapped;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
