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

void AudioEffectPhaserInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectPhaser *b = base.ptr();
	const float r = audio_effect_mix_rate();
	const float dmin = (float)((double)b->get_range_min_hz() / ((double)r * 0.5));
	const float dmax = (float)((double)b->get_range_max_hz() / ((double)r * 0.5));
	const float width = dmax - dmin;
	const float increment = (float)((double)(b->get_rate_hz() / r) * Math_TAU);
	for (int i = 0; i < p_frame_count; i++) {
		phase += increment;
		if ((double)phase >= Math_TAU) {
			// A rate from a file or a script can put the phase so far past a
			// cycle (or at infinity) that taking cycles off one at a time
			// would hold the mix for good; such a phase is wrapped at once.
			if (!std::isfinite(phase)) {
				phase = 0.0f;
			} else if ((double)phase >= 16.0 * Math_TAU) {
				phase = (float)std::fmod((double)phase, Math_TAU);
			}
			while ((double)phase >= Math_TAU) {
				phase = (float)((double)phase - Math_TAU);
			}
		}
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
