#ifndef QV_AUDIO_EFFECT_AMPLIFY_H
#define QV_AUDIO_EFFECT_AMPLIFY_H

// AudioEffectAmplify: a gain in decibels. A change becomes a linear ramp of
// the factor over one block, so it never clicks; a new instance starts at
// the current gain with no ramp.

#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectAmplify;

class AudioEffectAmplifyInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectAmplifyInstance, AudioEffectInstance);
	friend class AudioEffectAmplify;

	Ref<AudioEffectAmplify> base;
	float mix_volume_db = 0.0f; // the gain the next block starts at

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectAmplify : public AudioEffect {
	QVCLASS(AudioEffectAmplify, AudioEffect);
	friend class AudioEffectAmplifyInstance;

	std::atomic<float> volume_db{ 0.0f }; // any value; read once per block

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_volume_db(float p_volume) { volume_db.store(p_volume, std::memory_order_relaxed); }
	float get_volume_db() const { return volume_db.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_AMPLIFY_H
