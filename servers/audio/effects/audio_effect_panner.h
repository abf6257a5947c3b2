#ifndef QV_AUDIO_EFFECT_PANNER_H
#define QV_AUDIO_EFFECT_PANNER_H

// AudioEffectPanner: moves a stereo channel left or right with a linear law
// that keeps the whole signal: the side panned away from fades out of its
// own output and its share goes to the other side. A pan past +-1 acts as
// +-1 (the gains are clamped), so no side is ever inverted.

#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectPanner;

class AudioEffectPannerInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectPannerInstance, AudioEffectInstance);
	friend class AudioEffectPanner;

	Ref<AudioEffectPanner> base; // the settings, read once per block

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectPanner : public AudioEffect {
	QVCLASS(AudioEffectPanner, AudioEffect);

	std::atomic<float> pan{ 0.0f }; // -1 left .. 1 right; stored unclamped

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_pan(float p_pan) { pan.store(p_pan, std::memory_order_relaxed); }
	float get_pan() const { return pan.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_PANNER_H
