/*
 * Scales each block by a factor that moves in equal steps from the previous block's gain to the
 * current setting, with mix_volume_db carrying the gain between blocks.
 */
#include "servers/audio/effects/audio_effect_amplify.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

void AudioEffectAmplifyInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float target_db = base->get_volume_db();
	float level = audio_db_to_linear(mix_volume_db);
	// From 0 dB to about -6.02 dB over 512 frames the factor goes from 1 to 0.5 in steps of
	// -0.5/512. The last frame is one step short of the target, which the next block starts at.
	const float step = (audio_db_to_linear(target_db) - level) / float(p_frame_count);
	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i].l = p_src_frames[i].l * level;
		p_dst_frames[i].r = p_src_frames[i].r * level;
		level += step;
	}
	// Stores the value read at the top, not a fresh read, so a change made during the block is
	// ramped in the next one.
	mix_volume_db = target_db;
}

Ref<AudioEffectInstance> AudioEffectAmplify::instance() {
	Ref<AudioEffectAmplifyInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectAmplify>(this);
	ins->mix_volume_db = get_volume_db();
	return ins;
}

void AudioEffectAmplify::_bind_methods() {
	ClassDB::bind_method("set_volume_db", &AudioEffectAmplify::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioEffectAmplify::get_volume_db);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
}
