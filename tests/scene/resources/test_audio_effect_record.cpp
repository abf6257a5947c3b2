#include "scene/resources/audio_effect_record.h"
#include "scene/resources/audio_ima_adpcm.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectRecordTest : public AudioServerFixture {
protected:
	Ref<AudioEffectRecord> rec;
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioStreamSample>();
		ClassDB::register_class<AudioEffectRecord>();
		rec.instance();
	}
	void TearDown() override {
		rec.unref();
		AudioServerFixture::TearDown();
	}
	static std::vector<uint8_t> bytes(const Ref<AudioStreamSample> &p_s) {
		PoolVector<uint8_t> d = p_s->get_data();
		PoolVector<uint8_t>::Read r = d.read();
		return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
	}
};

// 1000 frames recorded through the IO thread come back in every format,
// the signal itself passing unchanged.
TEST_F(AudioEffectRecordTest, RecordsWhatPassesInEachFormat) {
	ErrorCapture errors;
	rec->set_recording_active(true);
	EXPECT_TRUE(errors.has("Recording should not be set as active before Quoven has initialized."));
	EXPECT_FALSE(rec->is_recording_active());

	Ref<AudioEffectInstance> ins = rec->instance();
	EXPECT_TRUE(ins->process_silence());
	rec->set_recording_active(true);
	std::vector<AudioFrame> in(1000), out(1000);
	for (int i = 0; i < 1000; i++) {
		in[i] = AudioFrame(i == 0 ? 1.0f : (i == 1 ? 2.0f : 0.5f), i == 0 ? -1.0f : -0.25f);
	}
	ins->process(in.data(), out.data(), 600);
	ins->process(in.data() + 600, out.data() + 600, 400);
	EXPECT_EQ(out[999].l, in[999].l);
	rec->set_recording_active(false);

	struct Case {
		int format;
		size_t size;
	} cases[] = {
		{ AudioStreamSample::FORMAT_8_BITS, 2000 },
		{ AudioStreamSample::FORMAT_16_BITS, 4000 },
		{ AudioStreamSample::FORMAT_IMA_ADPCM, 2 * (4 + 500) },
	};
	for (const Case &c : cases) {
		rec->set_format(c.format);
		Ref<AudioStreamSample> s = rec->get_recording();
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(bytes(s).size(), c.size) << c.format;
		EXPECT_TRUE(s->is_stereo());
		EXPECT_EQ(s->get_mix_rate(), 44100);
		EXPECT_EQ(s->get_format(), c.format);
	}
	rec->set_format(AudioStreamSample::FORMAT_16_BITS);
	const std::vector<uint8_t> b16 = bytes(rec->get_recording());
	const int16_t *v = (const int16_t *)b16.data();
	EXPECT_EQ(v[0], 32767); // 1.0
	EXPECT_EQ(v[1], -32768); // -1.0
	EXPECT_EQ(v[2], 32767); // 2.0 clamps
	EXPECT_EQ(v[4], 16384);
	EXPECT_EQ(v[5], -8192);
	rec->set_format(AudioStreamSample::FORMAT_8_BITS);
	const std::vector<uint8_t> b8 = bytes(rec->get_recording());
	EXPECT_EQ((int8_t)b8[0], 127);
	EXPECT_EQ((int8_t)b8[1], -128);

	errors.clear();
	rec->set_format(9);
	Ref<AudioStreamSample> odd = rec->get_recording();
	EXPECT_TRUE(errors.has_from("get_recording", "Format not implemented."));
	EXPECT_EQ(odd->get_data().size(), 0);

	// A new instance (a rebuilt bus) starts empty.
	ins = rec->instance();
	errors.clear();
	EXPECT_TRUE(rec->get_recording().is_null());
	EXPECT_TRUE(errors.has("Condition \"current_instance->recording_data.size() == 0\" is true. Returned: __null"));
}

TEST(AudioImaAdpcm, EncodesAsTheDecoderReads) {
	const float half[5] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
	PoolVector<uint8_t> enc = audio_ima_adpcm_encode(half, 5, 1);
	ASSERT_EQ(enc.size(), 7);
	const uint8_t want[7] = { 0, 0, 0, 0, 0x77, 0x77, 0xE7 };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(enc[i], want[i]) << i;
	}
	const float zero[4] = {};
	enc = audio_ima_adpcm_encode(zero, 4, 1);
	ASSERT_EQ(enc.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(enc[i], 0);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
