// The level effects: limiter and compressor, by what reaches the output.
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectDynamicsTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectLimiter>();
		ClassDB::register_class<AudioEffectCompressor>();
	}
};

TEST_F(AudioEffectDynamicsTest, LimiterKeepsEverySampleUnderItsCeiling) {
	struct Case {
		float ceiling, threshold, soft_clip, in, out;
	} cases[] = {
		{ -0.1f, 0, 2, 0.5f, 0.4942766f }, // makeup only
		{ -0.1f, 0, 2, -0.5f, -0.4942766f },
		{ -0.1f, 0, 2, 0.8f, 0.7908425f }, // still under the knee
		// Above the knee the curve goes on from the knee without a jump and
		// reaches the ceiling 25 dB over it; the clamp takes the rest.
		{ -0.1f, 0, 2, 0.8036065f, 0.7943338f },
		{ -0.1f, 0, 2, 0.9f, 0.8007152f },
		{ -0.1f, 0, 2, 1.5f, 0.8301331f },
		{ -0.1f, 0, 2, -0.9f, -0.8007152f },
		{ -0.1f, 0, 2, 20.0f, 0.9885531f },
		{ -0.1f, 0, 0, 0.98f, 0.9687821f }, // knee at 1
		{ -0.1f, 0, 0, 2.0f, 0.9885531f },
		{ -0.1f, 0, 2, 0.0f, 0.0f },
		{ -0.1f, -30, 2, 0.01f, 0.3126f }, // threshold -30 lifts quiet material
	};
	Ref<AudioEffectLimiter> lim;
	lim.instance();
	for (const Case &c : cases) {
		lim->set_ceiling_db(c.ceiling);
		lim->set_threshold_db(c.threshold);
		lim->set_soft_clip_db(c.soft_clip);
		lim->set_soft_clip_ratio(3); // stored, never heard
		const std::vector<AudioFrame> out = run_effect(lim, const_frames(4, c.in, -c.in));
		EXPECT_NEAR(out[3].l, c.out, 1e-4) << c.in << " soft clip " << c.soft_clip;
		EXPECT_NEAR(out[3].r, -c.out, 1e-4) << c.in;
	}
	// A sine lifted far over the ceiling never passes it.
	lim->set_soft_clip_db(2);
	lim->set_threshold_db(-30);
	float peak = 0;
	for (const AudioFrame &f : run_effect(lim, sine_frames(4096, 440, 1.0f))) {
		peak = MAX(peak, std::fabs(f.l));
	}
	EXPECT_LE(peak, 0.98855311f);
	EXPECT_GT(peak, 0.98f);

	// With no makeup a limiter never makes a sample louder, and a louder
	// input never comes out quieter. A curve that starts again from the
	// ceiling just over the knee lifts 0.8 to the ceiling, a jump every
	// signal crossing the knee is clipped by.
	lim->set_threshold_db(0);
	lim->set_soft_clip_db(2);
	float last = 0;
	for (int i = 1; i <= 200; i++) {
		const float in = i * 0.01f;
		const float out = run_effect(lim, const_frames(2, in, in))[1].l;
		EXPECT_LE(out, in) << in;
		EXPECT_GE(out, last) << in;
		last = out;
	}
}

TEST_F(AudioEffectDynamicsTest, CompressorSettlesOnItsRatio) {
	Ref<AudioEffectCompressor> comp;
	comp.instance();
	struct Case {
		float ratio, mix, gain_db, in, settled;
	} cases[] = {
		{ 4, 1, 0, 2.0f, 0.678f }, // over = 2.08 x 6.02 dB, reduced by 3/4
		{ 1, 1, 0, 2.0f, 2.0f }, // ratio 1: unity
		{ 4, 0, 6, 2.0f, 2.0f }, // mix 0: dry only, the gain never heard
		{ 4, 1, 0, 0.5f, 0.5f }, // under the threshold
		{ 4, 1, 0, 0.0f, 0.0f },
	};
	for (const Case &c : cases) {
		comp->set_ratio(c.ratio);
		comp->set_mix(c.mix);
		comp->set_gain(c.gain_db);
		const std::vector<AudioFrame> out = run_effect(comp, const_frames(44100, c.in, c.in));
		EXPECT_NEAR(out.back().l, c.settled, 2e-3) << c.ratio << " " << c.mix << " " << c.in;
	}
}

// A threshold so low its linear value rounds to 0 makes silence 0/0 and sound
// x/0 = infinity at the detector. Silence counts as no overshoot, so it stays
// silence; sound is as far over as any overshoot can be, so it is reduced to
// nothing on the wet path and passes on the dry one. Neither leaves the
// envelope NaN for everything after it.
TEST_F(AudioEffectDynamicsTest, CompressorThresholdBelowFloatRangeStaysFinite) {
	Ref<AudioEffectCompressor> comp;
	comp.instance();
	comp->set_threshold(-1000);
	const std::vector<AudioFrame> silent = run_effect(comp, const_frames(2048, 0.0f, 0.0f));
	for (size_t i = 0; i < silent.size(); i++) {
		ASSERT_EQ(silent[i].l, 0.0f) << i;
		ASSERT_EQ(silent[i].r, 0.0f) << i;
	}
	comp->set_mix(0.75f);
	const std::vector<AudioFrame> loud = run_effect(comp, const_frames(2048, 0.5f, -0.5f));
	for (size_t i = 0; i < loud.size(); i++) {
		ASSERT_FLOAT_EQ(loud[i].l, 0.125f) << i;
		ASSERT_FLOAT_EQ(loud[i].r, -0.125f) << i;
	}
}

// The detector reads the same channel of the sidechain bus; the output is
// still made of the effect's own input.
TEST_F(AudioEffectDynamicsTest, SidechainBusDrivesTheReduction) {
	server->add_bus();
	server->set_bus_name(1, "Side");
	Ref<AudioEffectCompressor> comp;
	comp.instance();
	comp->set_sidechain("Side");
	EXPECT_EQ(driver.locks, 0);
	server->add_bus_effect(0, comp);
	Ref<AudioEffectCompressorInstance> ins = server->get_bus_effect_instance(0, 0, 0);
	ASSERT_TRUE(ins.is_valid());
	EXPECT_EQ(ins->get_channel_index(), 0);

	driver.process(1024); // a step places the buses for the mix-thread lookups
	AudioFrame *side = server->thread_get_channel_mix_buffer(1, 0);
	for (uint32_t i = 0; i < server->get_mix_step_frames(); i++) {
		side[i] = AudioFrame(2.0f, 2.0f);
	}
	std::vector<AudioFrame> in = const_frames(1024, 0.1f, 0.1f), out(1024);
	ins->process(in.data(), out.data(), 1024);
	EXPECT_NEAR(out[1023].l, 0.1f * 0.339f, 2e-3);

	// A fresh instance (channel not yet assigned) listens to itself.
	Ref<AudioEffectInstance> loose = comp->instance();
	loose->process(in.data(), out.data(), 1024);
	EXPECT_FLOAT_EQ(out[1023].l, 0.1f);

	List<PropertyInfo> props;
	comp->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		if (p.name == "sidechain") {
			EXPECT_EQ(p.hint_string, String(",Master,Side"));
			found = true;
		}
	}
	EXPECT_TRUE(found);
}

} // namespace

} // namespace QV_TEST_UNIT
