/*
 * Calls process directly on filter instances and judges them by output peaks and property lists. A
 * tone of about 6300 Hz goes through a 500 Hz low-pass at several slope settings, and the peaks
 * are compared with each other instead of with fixed numbers. A second test checks how gain is
 * listed for two filter types, and that it can still be set where it is hidden.
 */
#include "servers/audio/effects/audio_effect_filter.h"
#include "tests/servers/audio/audio_test_driver.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectFilterTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectFilter>();
		ClassDB::register_class<AudioEffectLowPassFilter>();
		ClassDB::register_class<AudioEffectNotchFilter>();
	}
};

TEST_F(AudioEffectFilterTest, SlopesCascadeAndOutOfRangeSlopesStillWriteEveryFrame) {
	Ref<AudioEffectFilter> lp(memnew(AudioEffectLowPassFilter));
	lp->set_cutoff(500);
	std::vector<AudioFrame> src(1024), out(1024);
	for (int i = 0; i < 1024; i++) {
		src[i] = AudioFrame(std::sin(i * 0.9f), 0.0f); // about 6300 Hz, left only
	}
	std::vector<float> peaks;
	// The order fixes the indices into peaks: 0 to 3 are the valid slopes, 4 is the setting 9 and
	// 5 is -2.
	for (int db : { 0, 1, 2, 3, 9, -2 }) {
		lp->set_db(db);
		// A new instance per slope starts with no filter history, so equal slopes can be compared
		// exactly.
		Ref<AudioEffectInstance> ins = lp->instance();
		// Prefilled with 7 so that a frame process leaves unwritten shows up: in the checked half,
		// right must be exactly 0.
		for (AudioFrame &f : out) {
			f = AudioFrame(7, 7);
		}
		ins->process(src.data(), out.data(), 1024);
		float peak = 0;
		// The first half is left out so that the filter's start-up does not count towards the
		// peak.
		for (int i = 512; i < 1024; i++) {
			peak = MAX(peak, std::fabs(out[i].l));
			ASSERT_EQ(out[i].r, 0.0f) << db; // the sides never mix
		}
		peaks.push_back(peak);
	}
	EXPECT_GT(peaks[0], peaks[1]);
	EXPECT_GT(peaks[1], peaks[2]);
	EXPECT_GT(peaks[2], peaks[3]);
	EXPECT_EQ(peaks[4], peaks[3]); // above 24 dB reads as 24 dB
	EXPECT_EQ(peaks[5], peaks[0]); // below 6 dB reads as 6 dB
}

TEST_F(AudioEffectFilterTest, GainIsHiddenWhereTheModeHasNone) {
	auto usage_of_gain = [](Object *p_object) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next()) {
			if (e->get().name == "gain") {
				return (int)e->get().usage;
			}
		}
		// -1 means not listed at all, as distinct from 0, listed with no usage flags.
		return -1;
	};
	Ref<AudioEffectFilter> lp(memnew(AudioEffectLowPassFilter));
	Ref<AudioEffectFilter> notch(memnew(AudioEffectNotchFilter));
	EXPECT_EQ(usage_of_gain(lp.ptr()), 0);
	EXPECT_EQ(usage_of_gain(notch.ptr()), (int)PROPERTY_USAGE_DEFAULT);
	lp->set("gain", 2.0f);
	EXPECT_EQ(lp->get_gain(), 2.0f);
	EXPECT_EQ(ClassDB::get_integer_constant("AudioEffectFilter", "FILTER_24DB"), 3);
}

} // namespace

} // namespace QV_TEST_UNIT
