/*
 * Mixes each stereo frame into a new one with gains worked out once per block, so a pan change is
 * heard from the next block on.
 */
#include "servers/audio/effects/audio_effect_panner.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"

void AudioEffectPannerInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float pan = base->get_pan();
	// At pan 0.5, lvol is 0.5 and rvol is 1.5 clamped to 1: left gives 0.5 l, right gives 0.5 l +
	// r. At 0 both gains are 1 and the frame passes unchanged.
	const float lvol = CLAMP(1.0f - pan, 0.0f, 1.0f);
	const float rvol = CLAMP(1.0f + pan, 0.0f, 1.0f);
	for (int i = 0; i < p_frame_count; i++) {
		// Both inputs are read before either output is written, since each output needs both, even
		// when the two buffers are the same.
		const float l = p_src_frames[i].l;
		const float r = p_src_frames[i].r;
		p_dst_frames[i].l = (float)((double)(l * lvol) + (double)r * (1.0 - (double)rvol));
		p_dst_frames[i].r = (float)((double)l * (1.0 - (double)lvol) + (double)(r * rvol));
	}
}

Ref<AudioEffectInstance> AudioEffectPanner::instance() {
	Ref<AudioEffectPannerInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectPanner>(this);
	return ins;
}

void AudioEffectPanner::_bind_methods() {
	ClassDB::bind_method("set_pan", &AudioEffectPanner::set_pan);
	ClassDB::bind_method("get_pan", &AudioEffectPanner::get_pan);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_pan", "get_pan");
}
