#include "servers/audio/effects/audio_effect_phaser.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

float AudioEffectPhaserInstance::_chain(int p_side, float p_in, float p_coeff) {
	float x = p_in;
	for (int s = 0; s < STAGES; s++) {
		const float y = x * -p_coeff + state[p_side][s];
		state[p_side][s] = y * p_coeff + x;
		x = y;
	}
	return x;
}

// Gives exactly what taking 2π off in float steps, one cycle at a time,
// gives, in a few steps for each power of two the phase passes through: a
// rate from a file or a script can put the phase so far past a cycle that
// the one-at-a-time loop would hold the mix for good. Within a power of two
// every float step takes off the same amount, so a run of them is one
// multiplication. Where a step no longer lowers the phase (past about 2^27)
// the loop would never end; there the true remainder is taken, and an
// infinite phase starts again at 0. So does a NaN phase, from a NaN rate: no
// comparison lowers it, so left alone it would stay NaN, and with it every
// stage and the output, for good, even once the rate is set back.
float audio_phaser_wrap_phase(float p_phase) {
	if (!std::isfinite(p_phase)) {
		return 0.0f;
	}
	double phase = p_phase;
	while (phase >= Math_TAU) {
		const double next = (float)(phase - Math_TAU);
		const double step = phase - next;
		if (step <= 0.0) {
			return (float)std::fmod(phase, Math_TAU);
		}
		// The run stops two steps above the power of two (or 2π) below the
		// phase, where the grid changes; single steps cross it.
		const double floor = MAX(std::ldexp(1.0, std::ilogb(phase)), Math_TAU) + 2.0 * step;
		if (next > floor) {
			phase -= std::floor((phase - floor) / step) * step;
		} else {
			phase = next;
		}
	}
	return (float)phase;
}

void AudioEffectPhaserInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectPhaser *b = base.ptr();
	const float r = audio_effect_mix_rate();
	const float dmin = (float)((double)b->get_range_min_hz() / ((double)r * 0.5));
	const float dmax = (float)((double)b->get_range_max_hz() / ((double)r * 0.5));
	const float width = dmax - dmin;
	const float increment = (float)((double)(b->get_rate_hz() / r) * Math_TAU);
	for (int i = 0; i < p_frame_count; i++) {
		phase += increment;
		phase = audio_phaser_wrap_phase(phase);
		const float s = std::sin(phase);
		const float d = ((1.0f + s) * 0.5f) * width + dmin;
		const float coeff = (1.0f - d) / (d + 1.0f);
		const float fb = b->get_feedback();
		const float depth = b->get_depth();
		const AudioFrame in = p_src_frames[i];
		last_out.l = _chain(0, last_out.l * fb + in.l, coeff);
		last_out.r = _chain(1, last_out.r * fb + in.r, coeff);
		p_dst_frames[i].l = last_out.l * depth + in.l;
		p_dst_frames[i].r = last_out.r * depth + in.r;
	}
}

Ref<AudioEffectInstance> AudioEffectPhaser::instance() {
	Ref<AudioEffectPhaserInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectPhaser>(this);
	return ins;
}

void AudioEffectPhaser::_bind_methods() {
	ClassDB::bind_method("set_range_min_hz", &AudioEffectPhaser::set_range_min_hz);
	ClassDB::bind_method("get_range_min_hz", &AudioEffectPhaser::get_range_min_hz);
	ClassDB::bind_method("set_range_max_hz", &AudioEffectPhaser::set_range_max_hz);
	ClassDB::bind_method("get_range_max_hz", &AudioEffectPhaser::get_range_max_hz);
	ClassDB::bind_method("set_rate_hz", &AudioEffectPhaser::set_rate_hz);
	ClassDB::bind_method("get_rate_hz", &AudioEffectPhaser::get_rate_hz);
	ClassDB::bind_method("set_feedback", &AudioEffectPhaser::set_feedback);
	ClassDB::bind_method("get_feedback", &AudioEffectPhaser::get_feedback);
	ClassDB::bind_method("set_depth", &AudioEffectPhaser::set_depth);
	ClassDB::bind_method("get_depth", &AudioEffectPhaser::get_depth);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_min_hz", PROPERTY_HINT_RANGE, "10,10000"), "set_range_min_hz", "get_range_min_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_max_hz", PROPERTY_HINT_RANGE, "10,10000"), "set_range_max_hz", "get_range_max_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rate_hz", PROPERTY_HINT_RANGE, "0.01,20"), "set_rate_hz", "get_rate_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback", PROPERTY_HINT_RANGE, "0.1,0.9,0.1"), "set_feedback", "get_feedback");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_depth", "get_depth");
}
