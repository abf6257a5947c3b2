#ifndef QV_TEST_EFFECT_SIGNAL_H
#define QV_TEST_EFFECT_SIGNAL_H

// Signals for the effect tests: a run of frames through one new instance in
// the server's 1024-frame blocks, sines and constants, and the amplitude of
// one frequency in a stretch of output (a single-bin DFT), so tests check
// what an effect does to the sound rather than how it computes it.

#include "servers/audio/audio_effect.h"

#include <cmath>
#include <vector>

inline std::vector<AudioFrame> run_instance(const Ref<AudioEffectInstance> &p_ins, const std::vector<AudioFrame> &p_in) {
	std::vector<AudioFrame> out(p_in.size(), AudioFrame(99, 99));
	for (size_t i = 0; i < p_in.size(); i += 1024) {
		const int n = (int)std::min<size_t>(1024, p_in.size() - i);
		p_ins->process(p_in.data() + i, out.data() + i, n);
	}
	return out;
}

inline std::vector<AudioFrame> run_effect(const Ref<AudioEffect> &p_fx, const std::vector<AudioFrame> &p_in) {
	return run_instance(p_fx->instance(), p_in);
}

inline std::vector<AudioFrame> sine_frames(int p_frames, double p_hz, float p_amp = 0.5f, double p_rate = 44100.0) {
	std::vector<AudioFrame> out(p_frames);
	for (int i = 0; i < p_frames; i++) {
		const float v = p_amp * (float)std::sin(2.0 * M_PI * p_hz * i / p_rate);
		out[i] = AudioFrame(v, v);
	}
	return out;
}

inline std::vector<AudioFrame> const_frames(int p_frames, float p_l, float p_r) {
	return std::vector<AudioFrame>(p_frames, AudioFrame(p_l, p_r));
}

// Amplitude of p_hz in the left side of frames [p_from, p_from + p_len).
inline double tone_amplitude(const std::vector<AudioFrame> &p_frames, int p_from, int p_len, double p_hz, double p_rate = 44100.0) {
	double re = 0, im = 0;
	for (int i = 0; i < p_len; i++) {
		const double ph = 2.0 * M_PI * p_hz * i / p_rate;
		re += p_frames[p_from + i].l * std::cos(ph);
		im += p_frames[p_from + i].l * std::sin(ph);
	}
	return 2.0 * std::sqrt(re * re + im * im) / p_len;
}

#endif // QV_TEST_EFFECT_SIGNAL_H
