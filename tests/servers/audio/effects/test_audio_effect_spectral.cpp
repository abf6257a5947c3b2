// The transform-based effects: the FFT, the phase-vocoder pitch shift and
// the spectrum analyzer.
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/smb_pitch_shift.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/servers/audio/effects/effect_signal.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include "core/object/class_db.h"

#include <memory>
#include <string>

namespace QV_TEST_UNIT {

namespace {

class AudioEffectSpectralTest : public AudioServerFixture {
protected:
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectPitchShift>();
		ClassDB::register_class<AudioEffectSpectrumAnalyzer>();
		ClassDB::register_virtual_class<AudioEffectSpectrumAnalyzerInstance>();
	}
};

TEST(SmbFft, ImpulseIsFlatAndRoundTripScalesByN) {
	for (int n : { 8, 256, 4096 }) {
		std::vector<float> buf(2 * n, 0.0f);
		buf[0] = 1;
		smbFft(buf.data(), n, -1);
		for (int k = 0; k < n; k++) {
			ASSERT_NEAR(buf[2 * k], 1.0f, 1e-5) << n;
			ASSERT_NEAR(buf[2 * k + 1], 0.0f, 1e-5) << n;
		}
		std::vector<float> sig(2 * n), orig;
		for (int i = 0; i < 2 * n; i++) {
			sig[i] = (float)std::sin(i * 0.37) + (i % 5) * 0.1f;
		}
		orig = sig;
		smbFft(sig.data(), n, -1);
		smbFft(sig.data(), n, 1);
		for (int i = 0; i < 2 * n; i++) {
			ASSERT_NEAR(sig[i], orig[i] * n, 2e-3 * n) << n;
		}
	}
}

// The output starts with hop exact zeros and a sound comes out a whole
// frame later; a doubled pitch moves a tone an octave up.
TEST_F(AudioEffectSpectralTest, PitchShiftMovesAToneAndKeepsItsLatency) {
	Ref<AudioEffectPitchShift> ps;
	ps.instance();
	const std::vector<AudioFrame> tone = sine_frames(44100, 441);
	std::vector<AudioFrame> out = run_effect(ps, tone);
	for (int i = 0; i < 512; i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
	EXPECT_NE(out[600].l, 0.0f); // the first frame went out after one hop
	// The lag follows from the buffering: a sample waits a hop for its
	// frame to be transformed, then the frame's overlap-add goes out one
	// hop at a time, and the sample sits at frame - hop in it. So an
	// impulse comes out frame samples later (2048 at the defaults), as an
	// impulse, wherever it falls within a hop.
	const struct {
		int fft_size, frame, at;
	} impulses[] = {
		{ AudioEffectPitchShift::FFT_SIZE_2048, 2048, 0 },
		{ AudioEffectPitchShift::FFT_SIZE_2048, 2048, 300 },
		{ AudioEffectPitchShift::FFT_SIZE_256, 256, 1000 },
	};
	for (const auto &c : impulses) {
		SCOPED_TRACE(std::to_string(c.frame) + " frame, impulse at " + std::to_string(c.at));
		Ref<AudioEffectPitchShift> fresh;
		fresh.instance();
		fresh->set_fft_size((AudioEffectPitchShift::FFT_Size)c.fft_size);
		std::vector<AudioFrame> in(8192, AudioFrame(0, 0));
		in[c.at] = AudioFrame(1, 1);
		const std::vector<AudioFrame> heard = run_effect(fresh, in);
		int peak = 0;
		for (int i = 1; i < (int)heard.size(); i++) {
			peak = std::fabs(heard[i].l) > std::fabs(heard[peak].l) ? i : peak;
		}
		EXPECT_EQ(peak, c.at + c.frame);
		EXPECT_GT(std::fabs(heard[peak].l), 1.0f);
		for (int i = 0; i < (int)heard.size(); i++) {
			if (i != peak) {
				ASSERT_LT(std::fabs(heard[i].l), 0.05f) << i;
			}
		}
	}
	// Factor 1 keeps the tone at its pitch.
	EXPECT_GT(tone_amplitude(out, 8192, 22050, 441), 0.3);
	EXPECT_LT(tone_amplitude(out, 8192, 22050, 882), 0.02);

	ps->set_pitch_scale(2);
	out = run_effect(ps, tone);
	EXPECT_GT(tone_amplitude(out, 8192, 22050, 882), 0.3);
	EXPECT_LT(tone_amplitude(out, 8192, 22050, 441), 0.05);
	ps->set_pitch_scale(0.5f);
	out = run_effect(ps, tone);
	EXPECT_GT(tone_amplitude(out, 8192, 22050, 220.5), 0.3);

	ErrorCapture errors;
	ps->set_pitch_scale(0);
	ps->set_pitch_scale(-1);
	EXPECT_EQ(ps->get_pitch_scale(), 0.5f);
	EXPECT_TRUE(errors.has("Condition \"p_pitch_scale <= 0.0\" is true."));
	ps->set_oversampling(3);
	EXPECT_TRUE(errors.has("Condition \"p_oversampling < 4\" is true."));
	ps->set_fft_size(AudioEffectPitchShift::FFT_SIZE_MAX);
	ps->set_fft_size(-1);
	EXPECT_EQ(ps->get_fft_size(), AudioEffectPitchShift::FFT_SIZE_2048);
	// 256-sample frames: a hop of 64 with oversampling 4.
	ps->set_pitch_scale(1);
	ps->set_fft_size(0);
	out = run_effect(ps, tone);
	EXPECT_EQ(out[63].l, 0.0f);
	EXPECT_NE(out[100].l, 0.0f);
	// A huge factor still sounds as itself: only the lowest bin stays, moved
	// by the factor, so two such factors differ; one past what a bin index
	// holds is held there, with a finite result.
	{
		const std::vector<AudioFrame> low_tone = sine_frames(1024, 50);
		ps->set_pitch_scale(8192);
		const std::vector<AudioFrame> at_8192 = run_effect(ps, low_tone);
		ps->set_pitch_scale(9999);
		const std::vector<AudioFrame> at_9999 = run_effect(ps, low_tone);
		int differ = 0;
		for (size_t i = 0; i < at_8192.size(); i++) {
			differ += at_8192[i].l != at_9999[i].l;
		}
		EXPECT_GT(differ, 0);
		ps->set_fft_size(AudioEffectPitchShift::FFT_SIZE_4096); // the most bins
		ps->set_pitch_scale(1e30f);
		const std::vector<AudioFrame> huge = run_effect(ps, sine_frames(8192, 50));
		for (const AudioFrame &f : huge) {
			ASSERT_TRUE(std::isfinite(f.l) && std::isfinite(f.r));
		}
		ps->set_pitch_scale(1);
		ps->set_fft_size(0);
	}
	// An oversampling beyond the frame is held at the frame: still a
	// bounded amount of work and a finite result.
	ps->set_oversampling(1 << 20);
	EXPECT_EQ(ps->get_oversampling(), 1 << 20);
	out = run_effect(ps, sine_frames(1024, 441));
	EXPECT_TRUE(std::isfinite(out[1023].l));
}

TEST_F(AudioEffectSpectralTest, SpectrumAnalyzerFindsTheTone) {
	Ref<AudioEffectSpectrumAnalyzer> sa;
	sa.instance();
	sa->set_buffer_length(0.1f);
	sa->set_tap_back_pos(0);
	Ref<AudioEffectSpectrumAnalyzerInstance> ins = sa->instance();
	EXPECT_EQ(ins->get_magnitude_for_frequency_range(0, 20000), Vector2());
	// Bin 40 of a 1024-bin analysis: 40 * 44100 / 2048 Hz, left side only.
	const double hz = 40 * 44100.0 / 2048;
	std::vector<AudioFrame> in = sine_frames(2048 * 12, hz, 1.0f);
	for (AudioFrame &f : in) {
		f.r = 0;
	}
	const std::vector<AudioFrame> out = run_instance(ins, in);
	EXPECT_EQ(out[777].l, in[777].l); // the signal passes untouched
	const float bin = 44100.0f / 2048;
	const Vector2 peak = ins->get_magnitude_for_frequency_range(40 * bin, 40 * bin + 1);
	EXPECT_NEAR(peak.x, 0.5f, 0.01f);
	EXPECT_EQ(peak.y, 0.0f);
	EXPECT_NEAR(ins->get_magnitude_for_frequency_range(42 * bin, 42 * bin + 1).x, 0.25f, 0.01f);
	EXPECT_LT(ins->get_magnitude_for_frequency_range(100 * bin, 400 * bin).x, 0.01f);
	// Reversed and out-of-range bands are put in order and clamped.
	EXPECT_EQ(ins->get_magnitude_for_frequency_range(40 * bin + 1, 40 * bin), peak);
	EXPECT_NEAR(ins->get_magnitude_for_frequency_range(0, 1e6, AudioEffectSpectrumAnalyzerInstance::MAGNITUDE_AVERAGE).x, 1.0f / 1024, 0.002);
	// Infinite frequencies, and ones whose bin overflows a float, clamp to
	// the first or last bin as any other out-of-range one; a frequency that
	// is no number reads the lowest bin, never outside the bins.
	const struct {
		float from, to; // the band asked for
		float same_from, same_to; // a band of finite frequencies it reads as
	} bands[] = {
		{ 0, INFINITY, 0, 1e6 },
		{ INFINITY, 0, 0, 1e6 },
		{ -INFINITY, 40 * bin + 1, 0, 40 * bin + 1 },
		{ INFINITY, INFINITY, 1e6, 1e6 },
		{ 1e38f, 1e38f, 1e6, 1e6 },
		{ -1e38f, 40 * bin + 1, 0, 40 * bin + 1 },
		{ NAN, NAN, 0, 0 },
		{ NAN, INFINITY, 0, 1e6 },
	};
	for (const auto &b : bands) {
		SCOPED_TRACE(std::to_string(b.from) + " .. " + std::to_string(b.to));
		for (int mode : { AudioEffectSpectrumAnalyzerInstance::MAGNITUDE_AVERAGE, AudioEffectSpectrumAnalyzerInstance::MAGNITUDE_MAX }) {
			EXPECT_EQ(ins->get_magnitude_for_frequency_range(b.from, b.to, mode), ins->get_magnitude_for_frequency_range(b.same_from, b.same_to, mode)) << mode;
		}
	}
	EXPECT_EQ(ins->get_magnitude_for_frequency_range(0, INFINITY), peak); // the tone is in the band

	ErrorCapture errors;
	sa->set_fft_size(5);
	sa->set_fft_size(-1);
	EXPECT_EQ(sa->get_fft_size(), AudioEffectSpectrumAnalyzer::FFT_SIZE_1024);
	// A negative length from a file still makes a usable ring.
	sa->set_buffer_length(-3);
	Ref<AudioEffectSpectrumAnalyzerInstance> small = sa->instance();
	run_instance(small, in);
	EXPECT_NEAR(small->get_magnitude_for_frequency_range(40 * bin, 40 * bin + 1).x, 0.5f, 0.01f);

	// A length under the offered 0.1 s is that length: 0.05 s keeps three
	// entries (0.05 / (1024 / 44100) + 1). After the tone and two silent
	// blocks, four steps back from the newest entry reads a silent one in a
	// ring of three, where one of five would still hold the tone.
	sa->set_buffer_length(0.05f);
	sa->set_tap_back_pos(0.105f);
	Ref<AudioEffectSpectrumAnalyzerInstance> short_ring = sa->instance();
	run_instance(short_ring, in);
	run_instance(short_ring, const_frames(4096, 0, 0));
	EXPECT_EQ(short_ring->get_magnitude_for_frequency_range(40 * bin, 40 * bin + 1).x, 0.0f);
}

// The entry a query reads is the one a walk of single-precision steps of
// 1024 / 44100 s lands on, also for ages of many laps round the 87 entries
// of the default 2 s history (the ages sit near entry boundaries, where
// folding whole laps off first reads the neighbouring entry). Ages at which
// a step no longer changes the age still end. The clock is held still so
// the age is the tap-back alone; entry e holds a constant of e / 100 (the
// newest block went to entry 0).
TEST_F(AudioEffectSpectralTest, SpectrumQueryOfAnOldAgeReadsTheEntryItsStepsReach) {
	TestOS *os = (TestOS *)OS::get_singleton();
	struct ClockHeld {
		TestOS *os;
		~ClockHeld() { os->fake_time = false; }
	} held{ os };
	os->fake_time = true;
	os->fake_ticks = 5000000;
	Ref<AudioEffectSpectrumAnalyzer> sa;
	sa.instance();
	Ref<AudioEffectSpectrumAnalyzerInstance> ins = sa->instance();
	for (int e = 1; e <= 87; e++) {
		run_instance(ins, const_frames(2048, (float)(e % 87) / 100, 0));
	}
	const struct {
		double age;
		int entry;
	} cases[] = {
		{ 1.5, 23 },
		{ 10.0, 5 },
		{ 32.345470519434855, 0 },
		{ 39.61337224975687, 35 },
		{ 50.596379845778024, 84 },
		{ 51.89680717739188, 28 },
		{ 52.19861251215538, 15 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.age));
		sa->set_tap_back_pos((float)c.age);
		EXPECT_NEAR(ins->get_magnitude_for_frequency_range(0, 1).x, (float)c.entry / 100, 0.002f);
	}
	for (float stuck : { 1e6f, 1e30f, INFINITY }) {
		sa->set_tap_back_pos(stuck);
		const float v = ins->get_magnitude_for_frequency_range(0, 1).x;
		EXPECT_TRUE(v >= 0.0f && v <= 0.87f) << stuck << " read " << v;
	}
}

// A history is as long as its length asks, also past 2^23 frames: 200 s
// keeps 8614 entries of 1024 bins (200 / (1024 / 44100) + 1). Twenty tone
// blocks fill the newest entries of a ring otherwise never written; a
// tap-back of one lap plus ten steps reads a tone entry, and one of 8192
// entries plus ten steps reads one never written. Only a history past the
// largest array is refused, with a report, and keeps one entry.
TEST_F(AudioEffectSpectralTest, SpectrumHistoryIsAsLongAsItsLengthAsks) {
	Ref<AudioEffectSpectrumAnalyzer> sa;
	sa.instance();
	const float bin = 44100.0f / 2048;
	const std::vector<AudioFrame> tone = sine_frames(2048 * 20, 40 * bin, 1.0f);
	const float step = 1024.0f / 44100.0f;
	const auto read_back = [&](const Ref<AudioEffectSpectrumAnalyzerInstance> &p_ins, int p_steps) {
		sa->set_tap_back_pos(step * ((float)p_steps + 0.5f));
		return p_ins->get_magnitude_for_frequency_range(40 * bin, 40 * bin + 1).x;
	};
	ErrorCapture errors;
	sa->set_buffer_length(200);
	Ref<AudioEffectSpectrumAnalyzerInstance> ins = sa->instance();
	run_instance(ins, tone);
	EXPECT_NEAR(read_back(ins, 8614 + 10), 0.5f, 0.01f);
	EXPECT_EQ(read_back(ins, 8192 + 10), 0.0f);
	EXPECT_EQ(errors.count(), 0u);

	sa->set_buffer_length(1e9f);
	Ref<AudioEffectSpectrumAnalyzerInstance> refused = sa->instance();
	EXPECT_TRUE(errors.has("A history of that many entries would pass the largest array."));
	run_instance(refused, tone);
	EXPECT_NEAR(read_back(refused, 0), 0.5f, 0.01f);
	EXPECT_NEAR(read_back(refused, 5), 0.5f, 0.01f); // one entry: every step back lands on it
}

} // namespace

} // namespace QV_TEST_UNIT
