// Settings far outside their hints (from a file or a script): NaN, infinite
// or huge delays and cutoffs still give the sound the finite cases lead to.
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "servers/audio/effects/reverb.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"

#include "core/object/class_db.h"

#include <limits>

namespace QV_TEST_UNIT {

namespace {

const float INF = std::numeric_limits<float>::infinity();
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

class AudioEffectWildSettingsTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectChorus>();
		ClassDB::register_class<AudioEffectStereoEnhance>();
	}
};

// A NaN cutoff passes the voice unfiltered; it must not leave NaN in the
// voice's filter memory, which no later cutoff could clear.
TEST_F(AudioEffectWildSettingsTest, ChorusNaNCutoffBypassesTheFilterAndLeavesNoTrace) {
	Ref<AudioEffectChorus> ch;
	ch.instance();
	ch->set_voice_count(1);
	ch->set_voice_depth_ms(0, 0);
	ch->set_voice_delay_ms(0, 12); // 529 frames
	ch->set_voice_pan(0, 0);
	ch->set_voice_cutoff_hz(0, NAN_F);
	ch->set_wet(1);
	ch->set_dry(0);
	Ref<AudioEffectInstance> ins = ch->instance();
	std::vector<AudioFrame> in(2048, AudioFrame(0, 0));
	in[0] = AudioFrame(1, 1);
	std::vector<AudioFrame> out = run_instance(ins, in);
	EXPECT_EQ(out[529].l, 1.0f);
	EXPECT_EQ(out[529].r, 1.0f);
	EXPECT_EQ(out[1000].l, 0.0f);

	// The same instance, the cutoff set back to a filtering one.
	ch->set_voice_cutoff_hz(0, 8000);
	out = run_instance(ins, in);
	int finite = 0;
	for (const AudioFrame &f : out) {
		finite += std::isfinite(f.l) && std::isfinite(f.r);
	}
	EXPECT_EQ(finite, 2048);
	EXPECT_GT(out[529].l, 0.5f);
	EXPECT_LT(out[529].l, 1.0f);
}

// The frame the predelay copy of an impulse enters the room at: the run
// with predelay feedback first differs from the one without it one
// shortest comb (1116 frames) after that.
int predelay_echo_frame(float p_predelay_msec) {
	const int frames = 24 * 1024;
	std::vector<float> outs[2];
	const float feedbacks[2] = { 0.0f, 0.98f };
	for (int k = 0; k < 2; k++) {
		Reverb r;
		r.set_mix_rate(44100);
		r.set_wet(1);
		r.set_dry(0);
		r.set_predelay(p_predelay_msec);
		r.set_predelay_feedback(feedbacks[k]);
		std::vector<float> src(frames, 0.0f);
		src[0] = 1;
		outs[k].resize(frames);
		for (int i = 0; i < frames; i += 1024) {
			r.process(src.data() + i, outs[k].data() + i, 1024);
		}
	}
	for (int i = 0; i < frames; i++) {
		if (outs[0][i] != outs[1][i]) {
			return i - 1116;
		}
	}
	return -1;
}

// The line is 22051 entries at 44100 Hz: any longer predelay is its
// longest, 22050 frames, and anything under 10 frames is 10.
TEST(ReverbPredelay, FrameCountStaysWithinTheLine) {
	struct Case {
		float msec;
		int frame;
	} cases[] = {
		{ 100, 4410 },
		{ 1000, 22050 },
		{ 1e8f, 22050 }, // past the int range in frames
		{ INF, 22050 },
		{ -1e8f, 10 },
		{ -INF, 10 },
		{ 0, 10 },
		{ NAN_F, 10 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(predelay_echo_frame(c.msec), c.frame) << c.msec;
	}
}

// The delay in frames is taken modulo 2^32 and then the 4096-frame ring
// (at 44100 Hz), however large: 1e8 ms is 4,410,000,000 frames, 640 past a
// multiple of the ring. NaN and infinite have no frame count and delay nothing.
TEST_F(AudioEffectWildSettingsTest, StereoEnhanceHugeDelayWrapsTheRing) {
	struct Case {
		float msec;
		int delay;
	} cases[] = {
		{ 10, 441 },
		{ 1e8f, 640 },
		{ -1e8f, 4096 - 640 },
		{ 1e6f, 44100000 % 4096 }, // within the int range
		{ INF, 0 },
		{ -INF, 0 },
		{ NAN_F, 0 },
	};
	Ref<AudioEffectStereoEnhance> fx;
	fx.instance();
	// Frame i carries (i, -i / 2): the right output tells which frame it came from.
	std::vector<AudioFrame> in(5000);
	for (int i = 0; i < 5000; i++) {
		in[i] = AudioFrame((float)i, -(float)i / 2);
	}
	for (const Case &c : cases) {
		fx->set_time_pullout(c.msec);
		const std::vector<AudioFrame> out = run_effect(fx, in);
		EXPECT_FLOAT_EQ(out[4500].l, 4500.0f) << c.msec;
		EXPECT_FLOAT_EQ(out[4500].r, -(4500.0f - c.delay) / 2) << c.msec;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
