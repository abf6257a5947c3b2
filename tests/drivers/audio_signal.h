#ifndef QV_TEST_AUDIO_SIGNAL_H
#define QV_TEST_AUDIO_SIGNAL_H

// PilotSine: a mix callback writing a known stereo signal into "Master":
// `lead` frames of silence (a sound server may drop the first moments of a
// new stream before its monitor passes them on), a ramp of PILOT frames
// that occurs nowhere else, then a sine (left) and its negation (right). A capture of the device is aligned by searching for the
// ramp, then compared sample for sample with what the server's conversion
// makes of the same floats (one voice: bit-exact).

#include "servers/audio_server.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct PilotSine {
	static const int PILOT = 64;
	double hz = 440.0;
	double rate = 44100.0;
	float amplitude = 0.5f;
	int64_t lead = 0; // frames of silence before the pilot
	int64_t frame = 0; // next frame to write, driver thread only

	float value(int64_t p_frame) const {
		if (p_frame < PILOT) {
			return (float)(p_frame + 1) / (PILOT + 2) - 0.75f;
		}
		return amplitude * (float)std::sin(2.0 * M_PI * hz * (double)(p_frame - PILOT) / rate);
	}
	// The 16-bit sample a device receives for p_frame, left (0) or right (1).
	int16_t device_sample(int64_t p_frame, int p_channel) const {
		const float v = p_channel == 0 ? value(p_frame) : -value(p_frame);
		return (int16_t)(AudioServer::sample_to_int32(v) >> 16);
	}

	static void mix(void *p_self) {
		PilotSine *s = (PilotSine *)p_self;
		AudioServer *as = AudioServer::get_singleton();
		AudioFrame *buf = as->thread_get_channel_mix_buffer(0, 0);
		for (uint32_t i = 0; i < as->get_mix_step_frames(); i++) {
			const int64_t f = s->frame++ - s->lead;
			const float v = f < 0 ? 0.0f : s->value(f);
			buf[i] += AudioFrame(v, -v);
		}
	}

	// Index of the frame in p_capture (interleaved stereo) where the pilot
	// starts, or -1.
	int64_t find_pilot(const std::vector<int16_t> &p_capture) const {
		const int64_t frames = (int64_t)p_capture.size() / 2;
		for (int64_t f = 0; f + PILOT <= frames; f++) {
			bool match = true;
			for (int i = 0; i < PILOT && match; i++) {
				match = p_capture[(f + i) * 2] == device_sample(i, 0) && p_capture[(f + i) * 2 + 1] == device_sample(i, 1);
			}
			if (match) {
				return f;
			}
		}
		return -1;
	}

	// Frames from p_start that differ from the signal (both channels checked).
	int64_t mismatches(const std::vector<int16_t> &p_capture, int64_t p_start, int64_t p_frames) const {
		int64_t bad = 0;
		for (int64_t i = 0; i < p_frames; i++) {
			const int64_t at = (p_start + i) * 2;
			bad += p_capture[at] != device_sample(i, 0) || p_capture[at + 1] != device_sample(i, 1);
		}
		return bad;
	}

	// How far a capture matched the signal in order (see match_in_order).
	struct InOrder {
		int64_t next = -1; // capture frame to look at next; -1: not begun
		int64_t matched = 0; // signal frames found so far
		int64_t gaps = 0; // silent frames skipped so far
		bool broken = false; // a frame was neither the next one nor silence
	};

	// Goes on matching the signal's first p_frames frames in order in
	// p_capture from p_start, skipping silent frames a sound server inserts
	// when a busy machine lets it run dry (an underrun delays the stream; it
	// loses and changes nothing). Stops at the end of the capture, at the
	// signal's end, or at the first frame that is neither the next one of
	// the signal nor silence; called again on a longer capture, it resumes.
	void match_in_order(const std::vector<int16_t> &p_capture, int64_t p_start, int64_t p_frames, InOrder &r_state) const {
		if (r_state.next < 0) {
			r_state.next = p_start;
		}
		for (; r_state.next < (int64_t)p_capture.size() / 2 && r_state.matched < p_frames && !r_state.broken; r_state.next++) {
			const int16_t l = p_capture[r_state.next * 2];
			const int16_t r = p_capture[r_state.next * 2 + 1];
			if (l == device_sample(r_state.matched, 0) && r == device_sample(r_state.matched, 1)) {
				r_state.matched++;
			} else if (l == 0 && r == 0) {
				r_state.gaps++;
			} else {
				r_state.broken = true;
			}
		}
	}
};

// Rising zero crossings of the left channel per second, and its RMS level
// as a fraction of full scale, over p_frames frames from p_start.
struct SignalMeasure {
	double hz = 0.0;
	double rms = 0.0;

	SignalMeasure(const std::vector<int16_t> &p_capture, int64_t p_start, int64_t p_frames, double p_rate) {
		int crossings = 0;
		double sum = 0.0;
		for (int64_t i = 0; i < p_frames; i++) {
			const int16_t s = p_capture[(p_start + i) * 2];
			sum += (double)s * s;
			if (i > 0 && p_capture[(p_start + i - 1) * 2] < 0 && s >= 0) {
				crossings++;
			}
		}
		hz = crossings * p_rate / p_frames;
		rms = std::sqrt(sum / p_frames) / 32768.0;
	}
};

#endif // QV_TEST_AUDIO_SIGNAL_H
