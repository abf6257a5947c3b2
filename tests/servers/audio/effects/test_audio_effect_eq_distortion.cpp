// The tone-shaping effects: the equalisers and the distortion curves.
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

class AudioEffectToneTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectEQ>();
		ClassDB::register_class<AudioEffectEQ6>();
		ClassDB::register_class<AudioEffectEQ10>();
		ClassDB::register_class<AudioEffectEQ21>();
		ClassDB::register_class<AudioEffectDistortion>();
	}
};

// Each band has gain 1 at its centre: a tone there passes its own band
// whole, and cutting that band removes most of it.
TEST_F(AudioEffectToneTest, EqualiserBandsShapeTheSpectrum) {
	struct Layout {
		Ref<AudioEffectEQ> eq;
		int bands;
		const char *first;
	} layouts[] = {
		{ memnew(AudioEffectEQ), 6, "band_db/32_hz" },
		{ memnew(AudioEffectEQ6), 6, "band_db/32_hz" },
		{ memnew(AudioEffectEQ10), 10, "band_db/31_hz" },
		{ memnew(AudioEffectEQ21), 21, "band_db/22_hz" },
	};
	for (Layout &l : layouts) {
		EXPECT_EQ(l.eq->get_band_count(), l.bands);
		bool valid = false;
		EXPECT_EQ((float)l.eq->get(l.first, &valid), 0.0f);
		EXPECT_TRUE(valid) << l.first;
	}
	Ref<AudioEffectEQ> eq6 = layouts[1].eq;
	const std::vector<AudioFrame> tone = sine_frames(22050, 1000);
	const double flat = tone_amplitude(run_effect(eq6, tone), 11025, 8820, 1000);
	EXPECT_GT(flat, 0.45); // its own band whole, the neighbours adding theirs
	EXPECT_LT(flat, 1.0);
	eq6->set("band_db/1000_hz", -60);
	const double cut = tone_amplitude(run_effect(eq6, tone), 11025, 8820, 1000);
	EXPECT_LT(cut, flat * 0.6);
	// A tone two bands away hardly notices.
	const std::vector<AudioFrame> low = sine_frames(22050, 100);
	eq6->set("band_db/1000_hz", 0);
	const double low_flat = tone_amplitude(run_effect(eq6, low), 11025, 8820, 100);
	eq6->set("band_db/1000_hz", -60);
	EXPECT_NEAR(tone_amplitude(run_effect(eq6, low), 11025, 8820, 100), low_flat, low_flat * 0.1);
	// Every band at -60 dB scales the whole output by 0.001.
	for (int b = 0; b < 6; b++) {
		eq6->set_band_gain_db(b, -60);
	}
	EXPECT_NEAR(tone_amplitude(run_effect(eq6, tone), 11025, 8820, 1000), flat * 0.001, flat * 1e-4);
	// Constant input dies away: every band has a zero at 0 Hz.
	for (int b = 0; b < 6; b++) {
		eq6->set_band_gain_db(b, 0);
	}
	EXPECT_NEAR(run_effect(eq6, const_frames(44100 * 4, 1, 1)).back().l, 0.0f, 0.02f);

	ErrorCapture errors;
	eq6->set_band_gain_db(6, 3);
	EXPECT_EQ(eq6->get_band_gain_db(-1), 0.0f);
	EXPECT_EQ(errors.count(), 2u);
	eq6->set("band_db/1000_hz", 30); // the range is a hint only
	EXPECT_EQ(eq6->get_band_gain_db(3), 30.0f);
	bool valid = true;
	eq6->set("band_db/33_hz", 1, &valid);
	EXPECT_FALSE(valid);
}

TEST_F(AudioEffectToneTest, DistortionCurves) {
	Ref<AudioEffectDistortion> d;
	d.instance();
	// A corner far above the audio: the whole sample is the shaped low part.
	d->set_keep_hf_hz(1e12f);
	struct Case {
		int mode;
		float drive, in, out;
	} cases[] = {
		{ AudioEffectDistortion::MODE_CLIP, 0, 4.0f, 1.0f },
		{ AudioEffectDistortion::MODE_CLIP, 0, -4.0f, -1.0f }, // odd, not NaN
		{ AudioEffectDistortion::MODE_CLIP, 0.5f, -0.25f, -0.5f },
		{ AudioEffectDistortion::MODE_LOFI, 1, 0.3f, 0.25f },
		{ AudioEffectDistortion::MODE_LOFI, 1, 0.4f, 0.5f },
		{ AudioEffectDistortion::MODE_WAVESHAPE, 0, 0.5f, 0.5f },
		{ AudioEffectDistortion::MODE_ATAN, 0, 0.01f, 0.01f },
		{ AudioEffectDistortion::MODE_OVERDRIVE, 0, 0.0f, 0.0f },
		{ 7, 0.3f, 0.7f, 0.7f }, // unknown: gains only
	};
	for (const Case &c : cases) {
		d->set_mode(c.mode);
		d->set_drive(c.drive);
		const std::vector<AudioFrame> out = run_effect(d, const_frames(8, c.in, c.in));
		EXPECT_NEAR(out[7].l, c.out, 1e-4) << c.mode << " " << c.in;
		EXPECT_NEAR(out[7].r, c.out, 1e-4) << c.mode << " " << c.in;
	}
	// A corner at 0 keeps everything in the untouched high part.
	d->set_keep_hf_hz(0);
	d->set_mode(AudioEffectDistortion::MODE_CLIP);
	d->set_pre_gain(40);
	EXPECT_FLOAT_EQ(run_effect(d, const_frames(8, 0.6f, 0.6f))[7].l, 0.6f);
	// After the input falls silent the low-pass state reaches exactly 0.
	d->set_keep_hf_hz(16000);
	std::vector<AudioFrame> in = sine_frames(2048, 440, 0.9f);
	in.resize(8192, AudioFrame(0, 0));
	EXPECT_EQ(run_effect(d, in).back().l, 0.0f);
}

} // namespace

} // namespace QV_TEST_UNIT
