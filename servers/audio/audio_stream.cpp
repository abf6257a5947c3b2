#include "servers/audio/audio_stream.h"

#include "core/object/class_db.h"
#include "servers/audio_server.h"

#include <cmath>

void AudioStreamPlaybackResampled::_begin_resample() {
	for (int i = 0; i < CUBIC_INTERP_HISTORY; i++) {
		internal_buffer[i] = AudioFrame(0, 0);
	}
	_mix_internal(internal_buffer + CUBIC_INTERP_HISTORY, INTERNAL_BUFFER_LEN);
	mix_offset = 0;
}

uint64_t AudioStreamPlaybackResampled::compute_step(float p_source_rate, float p_rate_scale, float p_output_rate, float p_global_scale) {
	const float num = p_source_rate * p_rate_scale;
	const float den = p_output_rate * p_global_scale;
	const double step = (double)num / (double)den * (double)FP_LEN;
	// Bounded so that one output frame's refills end in reasonable time: at
	// most 256 blocks (65,536 source frames, a pitch of 65,536 at equal rates).
	// Every pitch below that plays at its own speed. Unbounded, the step
	// reaches the 64-bit limit (a rate scale of 1e30 or a global scale of
	// 1e-30 give one), so a single frame would refill up to 2^40 blocks and
	// hold the audio thread, and the server lock with it, for days; past 2^64
	// the conversion to an integer would not even be defined.
	const double limit = 256.0 * INTERNAL_BUFFER_LEN * FP_LEN;
	if (!(num > 0.0f) || !(den > 0.0f) || !std::isfinite(step)) {
		return 0;
	}
	return step > limit ? (uint64_t)limit : (uint64_t)step;
}

void AudioStreamPlaybackResampled::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	AudioServer *as = AudioServer::get_singleton();
	const uint64_t increment = compute_step(get_stream_sampling_rate(), p_rate_scale, as->get_mix_rate(), as->get_global_rate_scale());
	for (int i = 0; i < p_frames; i++) {
		const uint32_t idx = CUBIC_INTERP_HISTORY + uint32_t(mix_offset >> FP_BITS);
		const float mu = (mix_offset & FP_MASK) / float(FP_LEN);
		const AudioFrame y0 = internal_buffer[idx - 3];
		const AudioFrame y1 = internal_buffer[idx - 2];
		const AudioFrame y2 = internal_buffer[idx - 1];
		const AudioFrame y3 = internal_buffer[idx - 0];
		const float mu2 = mu * mu;
		const AudioFrame a0 = y3 - y2 - y0 + y1;
		const AudioFrame a1 = y0 - y1 - a0;
		const AudioFrame a2 = y2 - y0;
		const AudioFrame a3 = y1;
		p_buffer[i] = (a0 * mu * mu2 + a1 * mu2 + a2 * mu + a3);

		mix_offset += increment;
		while ((mix_offset >> FP_BITS) >= INTERNAL_BUFFER_LEN) {
			for (int j = 0; j < CUBIC_INTERP_HISTORY; j++) {
				internal_buffer[j] = internal_buffer[INTERNAL_BUFFER_LEN + j];
			}
			if (is_playing()) {
				_mix_internal(internal_buffer + CUBIC_INTERP_HISTORY, INTERNAL_BUFFER_LEN);
			} else {
				for (int j = 0; j < INTERNAL_BUFFER_LEN; j++) {
					internal_buffer[j + CUBIC_INTERP_HISTORY] = AudioFrame(0, 0);
				}
			}
			mix_offset -= (INTERNAL_BUFFER_LEN << FP_BITS);
		}
	}
}

void AudioStream::_bind_methods() {
	ClassDB::bind_method("get_length", &AudioStream::get_length);
}
