/*
 * Feeds a constant signal through the amplify effect block by block and checks exact gains: a
 * volume change ramps over one 1024-frame block and then holds, while a new instance has no ramp.
 */
#include "servers/audio/effects/audio_effect_amplify.h"
#include "tests/servers/audio/audio_test_driver.h"

#include "core/object/class_db.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// With left at 1 the left output is the gain itself.
std::vector<AudioFrame> ones(int p_frames) {
	return std::vector<AudioFrame>(p_frames, AudioFrame(1.0f, -1.0f));
}

TEST(AudioEffectAmplifyTest, RampsOneBlockThenHolds) {
	ClassDB::register_class<AudioEffectAmplify>();
	Ref<AudioEffectAmplify> amp(memnew(AudioEffectAmplify));
	Ref<AudioEffectInstance> ins = amp->instance();
	const std::vector<AudioFrame> src = ones(1024);
	std::vector<AudioFrame> dst(1024);
	ins->process(src.data(), dst.data(), 1024);
	EXPECT_EQ(dst[700].l, 1.0f); // 0 dB is exactly 1
	EXPECT_EQ(dst[700].r, -1.0f);

	amp->set_volume_db(-80.0f);
	ins->process(src.data(), dst.data(), 1024);
	const float f = (float)std::exp(-80.0 * 0.11512925464970228);
	// At -80 dB f is about 0.0001, so each frame drops by about 0.00098. Frame 0 is still 1, and f
	// is first reached in the next block.
	const float step = (f - 1.0f) / 1024.0f;
	float level = 1.0f;
	for (int i = 0; i < 1024; i++) {
		ASSERT_EQ(dst[i].l, level) << i;
		// Summed step by step because the comparison is exact; 1 + i * step could round
		// differently.
		level += step;
	}
	ins->process(src.data(), dst.data(), 1024);
	EXPECT_EQ(dst[0].l, f);
	EXPECT_EQ(dst[1023].l, f);

	amp->set_volume_db(-6.0f); // a new instance starts at the current gain
	Ref<AudioEffectInstance> fresh = amp->instance();
	fresh->process(src.data(), dst.data(), 1024);
	EXPECT_EQ(dst[0].l, dst[1023].l);
	EXPECT_EQ(dst[0].l, (float)std::exp(-6.0 * 0.11512925464970228));
	amp->set("volume_db", 3.0f);
	EXPECT_EQ(amp->get_volume_db(), 3.0f);
}

} // namespace

} // namespace QV_TEST_UNIT
