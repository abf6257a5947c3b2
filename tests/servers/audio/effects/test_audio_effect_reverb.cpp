/*
 * Feeds an impulse, a sine and a constant through reverb instances and checks the output frame by
 * frame, mostly for exact equality. The tests share one effect per fixture, whose settings add up
 * within a test, while each run takes a new instance and so starts with empty delay lines. The
 * last test compares one long block with the same frames split by the caller.
 */
#include "servers/audio/effects/audio_effect_reverb.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/allocation_probe.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectReverbTest : public AudioServerFixture {
protected:
	Ref<AudioEffectReverb> reverb;
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectReverb>();
		reverb.instance();
	}
	void TearDown() override {
		reverb.unref();
		AudioServerFixture::TearDown();
	}
	// Runs p_src through a new instance in 1024-frame blocks.
	std::vector<AudioFrame> run(const std::vector<AudioFrame> &p_src) {
		Ref<AudioEffectInstance> ins = reverb->instance();
		std::vector<AudioFrame> out(p_src.size());
		for (size_t i = 0; i < p_src.size(); i += 1024) {
			// Each call passes a full 1024 frames, so p_src must be a multiple of 1024 long: 4096
			// makes four blocks.
			ins->process(p_src.data() + i, out.data() + i, 1024);
		}
		return out;
	}
};

TEST_F(AudioEffectReverbTest, AnImpulseComesBackAfterTheShortestComb) {
	std::vector<AudioFrame> src(4096);
	src[0] = AudioFrame(1, 1);
	const std::vector<AudioFrame> out = run(src);
	EXPECT_EQ(out[0].l, 1.0f); // dry, exactly
	// Exact zeros: nothing wet may be heard until the shortest comb, 1116 frames, has gone round
	// once.
	for (int i = 1; i < 1116; i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
	EXPECT_NE(out[1116].l, 0.0f);
	// The right side's combs are 23 frames longer.
	for (int i = 1; i < 1116 + 23; i++) {
		ASSERT_EQ(out[i].r, 0.0f) << i;
	}
	EXPECT_NE(out[1116 + 23].r, 0.0f);
}

TEST_F(AudioEffectReverbTest, SettingsTable) {
	std::vector<AudioFrame> src(4096);
	for (size_t i = 0; i < src.size(); i++) {
		src[i] = AudioFrame(std::sin(i * 0.05f), std::sin(i * 0.05f));
	}
	reverb->set_wet(0);
	std::vector<AudioFrame> out = run(src);
	for (size_t i = 0; i < src.size(); i++) {
		ASSERT_EQ(out[i].l, src[i].l) << i; // dry 1, wet 0 passes through
	}
	// Wet must be raised again before the spread check: at 0 the sides would match whatever the
	// spread, as the input is the same on both.
	reverb->set_wet(0.5f);
	reverb->set_spread(0);
	out = run(src);
	for (size_t i = 0; i < src.size(); i++) {
		ASSERT_EQ(out[i].l, out[i].r) << i; // no spread: identical sides
	}
	// A spread past 1 is held at 1: the longer loops stay inside their buffers.
	reverb->set_spread(40);
	reverb->set_hpf(7);
	reverb->set_predelay_msec(100000);
	out = run(src);
	// The last frame is the one to check, since a NaN or infinity caught in a feedback loop would
	// carry on to it.
	EXPECT_TRUE(std::isfinite(out[4095].l));

	// The setter holds the value to 0 to 0.98, and the getter returns the held value. Below 1,
	// each pass round the loop is quieter than the last.
	reverb->set_predelay_feedback(1.5f);
	EXPECT_FLOAT_EQ(reverb->get_predelay_feedback(), 0.98f);
	reverb->set_predelay_feedback(-1);
	EXPECT_EQ(reverb->get_predelay_feedback(), 0.0f);
}

TEST_F(AudioEffectReverbTest, LongBlocksAreChunkedAndNothingIsAllocated) {
	std::vector<AudioFrame> src(2500, AudioFrame(0.25f, -0.25f));
	std::vector<AudioFrame> one(2500), blocks(2500);
	Ref<AudioEffectInstance> a = reverb->instance();
	Ref<AudioEffectInstance> b = reverb->instance();
	size_t largest = 0;
	{
		// The probe covers only this one process call; its result is copied out before the scope
		// ends.
		AllocationProbe probe;
		a->process(src.data(), one.data(), 2500);
		largest = probe.get_largest();
	}
	// The same frames as 1024 + 1024 + 452 = 2500. Both instances start fresh, so the outputs must
	// match exactly.
	b->process(src.data(), blocks.data(), 1024);
	b->process(src.data() + 1024, blocks.data() + 1024, 1024);
	b->process(src.data() + 2048, blocks.data() + 2048, 452);
	for (int i = 0; i < 2500; i++) {
		ASSERT_EQ(one[i].l, blocks[i].l) << i;
	}
	// Without a working probe the 0 would prove nothing, so the check is skipped.
	if (AllocationProbe::available()) {
		EXPECT_EQ(largest, 0u);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
