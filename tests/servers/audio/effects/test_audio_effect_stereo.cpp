// The stereo-image effects: panner and stereo enhance.
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"
#include "tests/support/allocation_cap.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectStereoTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectPanner>();
		ClassDB::register_class<AudioEffectStereoEnhance>();
	}
};

// The linear law keeps the whole signal: what leaves one side goes to the other.
TEST_F(AudioEffectStereoTest, PannerMovesTheSignalWithoutLosingIt) {
	struct Case {
		float pan, l, r;
	} cases[] = {
		{ 0, 0.3f, 0.7f },
		{ 1, 0, 1.0f },
		{ -1, 1.0f, 0 },
		{ 0.5f, 0.15f, 0.15f + 0.7f },
		{ -0.25f, 0.3f + 0.25f * 0.7f, 0.75f * 0.7f },
		{ 3, 0, 1.0f }, // past the ends acts as the end
		{ -7, 1.0f, 0 },
	};
	Ref<AudioEffectPanner> pan;
	pan.instance();
	for (const Case &c : cases) {
		pan->set_pan(c.pan);
		EXPECT_EQ(pan->get_pan(), c.pan);
		const std::vector<AudioFrame> out = run_effect(pan, const_frames(3, 0.3f, 0.7f));
		EXPECT_NEAR(out[2].l, c.l, 1e-6) << c.pan;
		EXPECT_NEAR(out[2].r, c.r, 1e-6) << c.pan;
	}
}

TEST_F(AudioEffectStereoTest, StereoEnhanceWidensNarrowsAndDelays) {
	Ref<AudioEffectStereoEnhance> fx;
	fx.instance();
	// Frame i carries (i, -i / 2): each output frame tells which input it came from.
	std::vector<AudioFrame> in(3000);
	for (int i = 0; i < 3000; i++) {
		in[i] = AudioFrame((float)i, -(float)i / 2);
	}
	std::vector<AudioFrame> out = run_effect(fx, in); // defaults pass through
	EXPECT_NEAR(out[1000].l, 1000.0f, 1e-3);
	EXPECT_NEAR(out[1000].r, -500.0f, 1e-3);

	fx->set_pan_pullout(0); // mono: both sides the mid
	out = run_effect(fx, in);
	EXPECT_FLOAT_EQ(out[1000].l, 250.0f);
	EXPECT_FLOAT_EQ(out[1000].r, 250.0f);

	fx->set_pan_pullout(2); // twice the distance from the mid
	out = run_effect(fx, in);
	EXPECT_FLOAT_EQ(out[1000].l, 1750.0f);
	EXPECT_FLOAT_EQ(out[1000].r, -1250.0f);

	fx->set_pan_pullout(1);
	fx->set_time_pullout(10); // 441 frames at 44100 Hz
	out = run_effect(fx, in);
	EXPECT_FLOAT_EQ(out[2000].l, 2000.0f);
	EXPECT_FLOAT_EQ(out[2000].r, -(2000.0f - 441) / 2);
	EXPECT_EQ(out[100].r, 0.0f); // before the delay: silence, never stale memory

	fx->set_time_pullout(0);
	fx->set_surround(1); // mid added left, taken from the right, same frame
	out = run_effect(fx, in);
	EXPECT_FLOAT_EQ(out[1000].l, 1000.0f + 250.0f);
	EXPECT_FLOAT_EQ(out[1000].r, -500.0f - 250.0f);

	// Any delay stays inside the ring (taken modulo its size).
	fx->set_time_pullout(-1e9f);
	fx->set_surround(0);
	out = run_effect(fx, in);
	EXPECT_TRUE(std::isfinite(out[2999].r));
}

// At 10 MHz the ring would be 2^19 floats (2 MiB), over the cap: refused.
// The instance then has no delay line and must not write into the missing
// ring; the widening still holds and the delay and surround pass nothing.
TEST_F(AudioEffectStereoTest, StereoEnhanceWithItsRingRefusedOnlyWidens) {
	if (!in_allocation_capped_child("AudioEffectStereoTest.StereoEnhanceWithItsRingRefusedOnlyWidens")) {
		return;
	}
	driver.rate = 10000000;
	Ref<AudioEffectStereoEnhance> fx;
	fx.instance();
	fx->set_pan_pullout(2);
	fx->set_time_pullout(1);
	Ref<AudioEffectInstance> ins;
	{
		ErrorCapture errors;
		ins = fx->instance();
		EXPECT_GE(errors.count(), 1u); // the allocator's refusal
	}
	ASSERT_TRUE(ins.is_valid());
	std::vector<AudioFrame> in(3000);
	for (int i = 0; i < 3000; i++) {
		in[i] = AudioFrame((float)i, -(float)i / 2);
	}
	for (float surround : { 0.0f, 1.0f }) {
		fx->set_surround(surround);
		const std::vector<AudioFrame> out = run_instance(ins, in);
		EXPECT_FLOAT_EQ(out[2000].l, 3500.0f) << surround;
		EXPECT_FLOAT_EQ(out[2000].r, -2500.0f) << surround;
	}
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
