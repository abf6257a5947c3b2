#ifndef QV_AUDIO_FILTER_SW_H
#define QV_AUDIO_FILTER_SW_H

// AudioFilterSW: a biquad's description (mode, cutoff, resonance, gain,
// rate, cascade stages) and the five normalised coefficients it makes; the
// feedback pair is stored negated so the recursion is a plain sum.
// Processor runs one channel through them, optionally gliding from one
// coefficient set to the next over a chunk. Plain values: no allocation,
// no lock, no server.

#include "core/base/typedefs.h"

class AudioFilterSW {
public:
	struct Coeffs {
		float a1 = 0, a2 = 0;
		float b0 = 0, b1 = 0, b2 = 0;
	};

	enum Mode {
		MODE_BAND_PASS,
		MODE_HIGH_PASS,
		MODE_LOW_PASS,
		MODE_NOTCH,
		MODE_PEAK,
		MODE_BAND_LIMIT,
		MODE_LOW_SHELF,
		MODE_HIGH_SHELF
	};

	class Processor {
		AudioFilterSW *filter = nullptr; // not owned; may be null
		Coeffs coeffs;
		float y1 = 0, y2 = 0; // the last output and the one before
		float x1 = 0, x2 = 0; // the last input and the one before
		Coeffs coeffs_step;

	public:
		void bind_filter(AudioFilterSW *p_filter, bool p_clear_history = true);
		void process(float *p_samples, int p_amount, int p_stride = 1, bool p_interpolate = false);
		void update_coefficients(int p_interp_frames = 0);
		QV_FORCE_INLINE void process_sample(float &p_sample);
		QV_FORCE_INLINE void process_sample_interpolated(float &p_sample);
		const Coeffs &get_coeffs() const { return coeffs; }
	};

private:
	float cutoff = 5000;
	float resonance = 0.5f; // Q; in band-limit mode a second frequency in Hz
	float gain = 1.0f; // linear, for peak and shelves
	float sampling_rate = 44100;
	int stages = 1;
	Mode mode = MODE_LOW_PASS;

public:
	void set_mode(Mode p_mode) { mode = p_mode; }
	void set_cutoff(float p_cutoff) { cutoff = p_cutoff; }
	void set_resonance(float p_resonance) { resonance = p_resonance; }
	void set_gain(float p_gain) { gain = p_gain; }
	void set_sampling_rate(float p_srate) { sampling_rate = p_srate; }
	void set_stages(int p_stages) { stages = p_stages; }

	void prepare_coefficients(Coeffs *p_coeffs);
};

QV_FORCE_INLINE void AudioFilterSW::Processor::process_sample(float &p_sample) {
	const float pre = p_sample;
	p_sample = (p_sample * coeffs.b0 + x1 * coeffs.b1 + x2 * coeffs.b2 + y1 * coeffs.a1 + y2 * coeffs.a2);
	y2 = y1;
	x2 = x1;
	x1 = pre;
	y1 = p_sample;
}

QV_FORCE_INLINE void AudioFilterSW::Processor::process_sample_interpolated(float &p_sample) {
	process_sample(p_sample);
	coeffs.b0 += coeffs_step.b0;
	coeffs.b1 += coeffs_step.b1;
	coeffs.b2 += coeffs_step.b2;
	coeffs.a1 += coeffs_step.a1;
	coeffs.a2 += coeffs_step.a2;
}

#endif // QV_AUDIO_FILTER_SW_H
