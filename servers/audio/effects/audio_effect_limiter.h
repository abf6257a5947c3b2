#ifndef QV_AUDIO_EFFECT_LIMITER_H
#define QV_AUDIO_EFFECT_LIMITER_H

// AudioEffectLimiter: lifts a channel by (ceiling - threshold) dB, bends
// every sample above the soft-clip knee along a logarithmic curve that
// rises from the knee to the ceiling (reached 25 dB over it), then clamps
// at the ceiling. Sample by sample, each side on its own, with no
// state between blocks. soft_clip_ratio is kept for files and scripts but
// takes no part in the sound.

#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectLimiter;

class AudioEffectLimiterInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectLimiterInstance, AudioEffectInstance);
	friend class AudioEffectLimiter;

	Ref<AudioEffectLimiter> base; // the settings, read once per block

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectLimiter : public AudioEffect {
	QVCLASS(AudioEffectLimiter, AudioEffect);

	std::atomic<float> threshold{ 0.0f }; // dB
	std::atomic<float> ceiling{ -0.1f }; // dB
	std::atomic<float> soft_clip{ 2.0f }; // dB below 0 of the knee
	std::atomic<float> soft_clip_ratio{ 10.0f }; // stored only

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_threshold_db(float p_v) { threshold.store(p_v, std::memory_order_relaxed); }
	float get_threshold_db() const { return threshold.load(std::memory_order_relaxed); }
	void set_ceiling_db(float p_v) { ceiling.store(p_v, std::memory_order_relaxed); }
	float get_ceiling_db() const { return ceiling.load(std::memory_order_relaxed); }
	void set_soft_clip_db(float p_v) { soft_clip.store(p_v, std::memory_order_relaxed); }
	float get_soft_clip_db() const { return soft_clip.load(std::memory_order_relaxed); }
	void set_soft_clip_ratio(float p_v) { soft_clip_ratio.store(p_v, std::memory_order_relaxed); }
	float get_soft_clip_ratio() const { return soft_clip_ratio.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_LIMITER_H
