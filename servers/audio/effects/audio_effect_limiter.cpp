#include "servers/audio/effects/audio_effect_limiter.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

// Above the knee the level in decibels is scaled down towards the knee:
// the span from the knee to 25 dB over the ceiling maps onto the span from
// the knee to the ceiling, and the clamp takes what lies beyond. Adding the
// scaled level, as a factor, to the knee instead jumps from the knee to
// about twice it at the first sample above it, so everything over the knee
// came out at the ceiling: a hard clip at the knee, the curve never heard.
static QV_FORCE_INLINE float _limit(float p_x, float p_makeup, float p_knee, float p_knee_db, float p_ceiling, float p_scale) {
	float s = p_x * p_makeup;
	const float sign = s < 0.0f ? -1.0f : 1.0f;
	if (std::fabs(s) > p_knee) {
		s = sign * audio_db_to_linear(p_knee_db + (audio_linear_to_db(std::fabs(s)) - p_knee_db) * p_scale);
	}
	const float m = MIN(p_ceiling, std::fabs(s));
	return s < 0.0f ? -m : m;
}

void AudioEffectLimiterInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float ceil_db = base->get_ceiling_db();
	const float thr_db = base->get_threshold_db();
	const float clip_db = base->get_soft_clip_db();
	const float ceiling = audio_db_to_linear(ceil_db);
	const float makeup = audio_db_to_linear(ceil_db - thr_db);
	const float knee = audio_db_to_linear(-clip_db);
	const float scale = std::fabs((ceil_db + clip_db) / ((ceil_db + 25.0f) + clip_db));
	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i].l = _limit(p_src_frames[i].l, makeup, knee, -clip_db, ceiling, scale);
		p_dst_frames[i].r = _limit(p_src_frames[i].r, makeup, knee, -clip_db, ceiling, scale);
	}
}

Ref<AudioEffectInstance> AudioEffectLimiter::instance() {
	Ref<AudioEffectLimiterInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectLimiter>(this);
	return ins;
}

void AudioEffectLimiter::_bind_methods() {
	ClassDB::bind_method("set_ceiling_db", &AudioEffectLimiter::set_ceiling_db);
	ClassDB::bind_method("get_ceiling_db", &AudioEffectLimiter::get_ceiling_db);
	ClassDB::bind_method("set_threshold_db", &AudioEffectLimiter::set_threshold_db);
	ClassDB::bind_method("get_threshold_db", &AudioEffectLimiter::get_threshold_db);
	ClassDB::bind_method("set_soft_clip_db", &AudioEffectLimiter::set_soft_clip_db);
	ClassDB::bind_method("get_soft_clip_db", &AudioEffectLimiter::get_soft_clip_db);
	ClassDB::bind_method("set_soft_clip_ratio", &AudioEffectLimiter::set_soft_clip_ratio);
	ClassDB::bind_method("get_soft_clip_ratio", &AudioEffectLimiter::get_soft_clip_ratio);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ceiling_db", PROPERTY_HINT_RANGE, "-20,-0.1,0.1"), "set_ceiling_db", "get_ceiling_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "threshold_db", PROPERTY_HINT_RANGE, "-30,0,0.1"), "set_threshold_db", "get_threshold_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "soft_clip_db", PROPERTY_HINT_RANGE, "0,6,0.1"), "set_soft_clip_db", "get_soft_clip_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "soft_clip_ratio", PROPERTY_HINT_RANGE, "3,20,0.1"), "set_soft_clip_ratio", "get_soft_clip_ratio");
}
