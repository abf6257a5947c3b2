/*
 * Turns a filter's settings into biquad coefficients and runs them in place over a channel of
 * floats. A processor reads its bound filter only in update_coefficients, so a changed setting is
 * not heard until the next call. The order is bind, update, then process; with no filter bound,
 * the last two do nothing. For a glide, the frame count given to the update must match the number
 * of samples then processed with interpolation.
 */
#include "servers/audio/audio_filter_sw.h"

#include <cmath>

void AudioFilterSW::prepare_coefficients(Coeffs *p_coeffs) {
	const int sr_limit = (int)(sampling_rate * 0.5f + 512);
	float fc = (float)sr_limit < cutoff ? (float)sr_limit : cutoff;
	// Keeps omega above zero when the cutoff is 0 or negative.
	if (fc < 1) {
		fc = 1;
	}
	const double omega = 2.0 * M_PI * (double)fc / (double)sampling_rate;
	const double sin_v = std::sin(omega);
	const double cos_v = std::cos(omega);

	// Alpha divides by Q, so a resonance of 0 or below becomes a tiny positive value.
	double Q = resonance > 0 ? (double)resonance : 0.0001;
	if (mode == MODE_BAND_PASS) {
		Q *= 2.0;
	} else if (mode == MODE_PEAK) {
		Q *= 3.0;
	}
	double tmpgain = gain >= 0.001f ? (double)gain : 0.001;
	// Cascaded stages multiply their responses, so each takes a root of the peak: a Q of 4 over
	// two stages becomes 2. A Q of 1 or less stays as it is.
	if (stages > 1) {
		if (Q > 1.0) {
			Q = std::pow(Q, 1.0 / stages);
		}
		tmpgain = std::pow(tmpgain, 1.0 / (stages + 1));
	}
	const double alpha = sin_v / (2 * Q);
	double a0 = 1.0 + alpha;
	float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

	switch (mode) {
		// At 0 Hz the b terms and the a terms both sum to 2 - 2 * cos_v, so a constant input
		// passes at unity whatever the Q.
		case MODE_LOW_PASS:
			b0 = (float)((1.0 - cos_v) / 2.0);
			b1 = (float)(1.0 - cos_v);
			b2 = (float)((1.0 - cos_v) / 2.0);
			a1 = (float)(-2.0 * cos_v);
			a2 = (float)(1.0 - alpha);
			break;
		case MODE_HIGH_PASS:
			b0 = (float)((1.0 + cos_v) / 2.0);
			b1 = (float)(-(1.0 + cos_v));
			b2 = (float)((1.0 + cos_v) / 2.0);
			a1 = (float)(-2.0 * cos_v);
			a2 = (float)(1.0 - alpha);
			break;
		case MODE_BAND_PASS:
			b0 = (float)(std::sqrt(Q + 1) * alpha);
			b1 = 0.0f;
			b2 = (float)(-std::sqrt(Q + 1) * alpha);
			a1 = (float)(-2.0 * cos_v);
			a2 = (float)(1.0 - alpha);
			break;
		case MODE_NOTCH:
			b0 = 1.0f;
			b1 = (float)(-2.0 * cos_v);
			b2 = 1.0f;
			a1 = (float)(-2.0 * cos_v);
			a2 = (float)(1.0 - alpha);
			break;
		case MODE_PEAK:
			b0 = (float)(1.0 + alpha * tmpgain);
			b1 = (float)(-2.0 * cos_v);
			b2 = (float)(1.0 - alpha * tmpgain);
			a1 = (float)(-2.0 * cos_v);
			a2 = (float)(1.0 - alpha / tmpgain);
			break;
		case MODE_BAND_LIMIT: {
			// The resonance is a frequency here; one of 0 or below has no
			// logarithm, so it is read as the smallest Q is.
			const double lower = resonance > 0 ? (double)resonance : 0.0001;
			// Works from the raw cutoff, not fc: cutoff 3000 with resonance 1000 gives a centre of
			// 2000 and a bandwidth of one octave.
			const double hicutoff = (double)(float)(cutoff + (float)lower);
			const double centercutoff = hicutoff / 2.0;
			const double bandwidth = (std::log(centercutoff) - std::log(lower)) / std::log(2.0);
			const double omega2 = 2.0 * M_PI * centercutoff / (double)sampling_rate;
			const double alpha2 = std::sin(omega2) * std::sinh(std::log(2.0) / 2.0 * bandwidth * omega2 / std::sin(omega2));
			a0 = 1.0 + alpha2;
			b0 = (float)alpha2;
			b1 = 0.0f;
			b2 = (float)-alpha2;
			a1 = (float)(-2.0 * std::cos(omega2));
			a2 = (float)(1.0 - alpha2);
		} break;
		// The shelves scale a0 with the gain too. At gain 1 the b and a sets are equal, so the
		// signal passes unchanged.
		case MODE_LOW_SHELF: {
			const double tmpq = std::sqrt(Q);
			const double beta = std::sqrt(tmpgain) / tmpq;
			a0 = (tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = (float)(tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v));
			b1 = (float)(2.0 * tmpgain * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v));
			b2 = (float)(tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v));
			a1 = (float)(-2.0 * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v));
			a2 = (float)((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;
		case MODE_HIGH_SHELF: {
			const double tmpq = std::sqrt(Q);
			const double beta = std::sqrt(tmpgain) / tmpq;
			a0 = (tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = (float)(tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v));
			b1 = (float)(-2.0 * tmpgain * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v));
			b2 = (float)(tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v));
			a1 = (float)(2.0 * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v));
			a2 = (float)((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;
	}

	p_coeffs->b0 = (float)((double)b0 / a0);
	p_coeffs->b1 = (float)((double)b1 / a0);
	p_coeffs->b2 = (float)((double)b2 / a0);
	// The negative divisor lets process_sample add the feedback terms.
	p_coeffs->a1 = (float)((double)a1 / -a0);
	p_coeffs->a2 = (float)((double)a2 / -a0);
}

void AudioFilterSW::Processor::bind_filter(AudioFilterSW *p_filter, bool p_clear_history) {
	// Coefficients survive a rebind; keeping the history as well lets a running signal continue
	// without a reset.
	if (p_clear_history) {
		y1 = y2 = x1 = x2 = 0;
	}
	filter = p_filter;
}

void AudioFilterSW::Processor::update_coefficients(int p_interp_frames) {
	if (!filter) {
		return;
	}
	if (p_interp_frames) {
		// The new set is computed only to get the steps, then the old one is restored as the
		// start. A b0 going from 0.2 to 0.6 over 4 frames moves 0.1 after each sample; nothing
		// stops it at the target.
		const Coeffs old = coeffs;
		filter->prepare_coefficients(&coeffs);
		coeffs_step.a1 = (coeffs.a1 - old.a1) / p_interp_frames;
		coeffs_step.a2 = (coeffs.a2 - old.a2) / p_interp_frames;
		coeffs_step.b0 = (coeffs.b0 - old.b0) / p_interp_frames;
		coeffs_step.b1 = (coeffs.b1 - old.b1) / p_interp_frames;
		coeffs_step.b2 = (coeffs.b2 - old.b2) / p_interp_frames;
		coeffs = old;
	} else {
		filter->prepare_coefficients(&coeffs);
	}
}

void AudioFilterSW::Processor::process(float *p_samples, int p_amount, int p_stride, bool p_interpolate) {
	if (!filter) {
		return;
	}
	for (int i = 0; i < p_amount; i++) {
		if (p_interpolate) {
			process_sample_interpolated(*p_samples);
		} else {
			process_sample(*p_samples);
		}
		// A stride of 2 filters one side of interleaved stereo; p_amount counts filtered samples,
		// not floats spanned.
		p_samples += p_stride;
	}
}
