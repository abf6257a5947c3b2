// The speaker shares of a source at the listener, bit for bit: each
// speaker's normaliser adds double terms to a float sum, rounding once per
// addition, which leaves the rear left speaker one step below the rear
// right in 5.1.

#include "scene/audio/audio_stream_player_3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

void spcap_volumes_3d(int p_speakers, const Vector3 &p_direction, float *r_volumes);

namespace QV_TEST_UNIT {

namespace {

uint32_t bits(float p_value) {
	uint32_t b;
	memcpy(&b, &p_value, sizeof(b));
	return b;
}

TEST(AudioSpeakerShares, SurroundNormalisersRoundOncePerAddition) {
	float volumes[7];
	spcap_volumes_3d(5, Vector3(), volumes);
	const uint32_t expected[5] = { 0x3ec9c37f, 0x3ec9c37f, 0x3ebfea1a, 0x3f061d8e, 0x3f061d90 };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(bits(volumes[i]), expected[i]) << i;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
