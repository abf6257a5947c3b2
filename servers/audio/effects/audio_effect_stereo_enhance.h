#ifndef QV_AUDIO_EFFECT_STEREO_ENHANCE_H
#define QV_AUDIO_EFFECT_STEREO_ENHANCE_H

// AudioEffectStereoEnhance: scales each side's distance from the mid
// signal (pan pullout), then either delays the right side (time pullout)
// or, with surround on, adds a delayed mid to the left and takes it from
// the right. The delay ring covers 52 ms at the rate of instance(); a
// longer or negative delay is taken modulo the ring, so it never reads
// outside it. Cells not yet written read as silence. Without a ring (its
// allocation refused) only the widening applies.

#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectStereoEnhance;

class AudioEffectStereoEnhanceInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectStereoEnhanceInstance, AudioEffectInstance);
	friend class AudioEffectStereoEnhance;

	Ref<AudioEffectStereoEnhance> base;
	Vector<float> delay_ring; // ring_mask + 1 entries, zeroed at creation; empty if refused
	uint32_t ring_pos = 0; // position of the next block's first frame; used masked
	uint32_t ring_mask = 0;

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectStereoEnhance : public AudioEffect {
	QVCLASS(AudioEffectStereoEnhance, AudioEffect);

	std::atomic<float> pan_pullout{ 1.0f }; // gain on each side's difference from the mid
	std::atomic<float> time_pullout{ 0.0f }; // ms
	std::atomic<float> surround{ 0.0f }; // gain of the delayed mid; 0 delays the right side instead

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_pan_pullout(float p_v) { pan_pullout.store(p_v, std::memory_order_relaxed); }
	float get_pan_pullout() const { return pan_pullout.load(std::memory_order_relaxed); }
	void set_time_pullout(float p_v) { time_pullout.store(p_v, std::memory_order_relaxed); }
	float get_time_pullout() const { return time_pullout.load(std::memory_order_relaxed); }
	void set_surround(float p_v) { surround.store(p_v, std::memory_order_relaxed); }
	float get_surround() const { return surround.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_STEREO_ENHANCE_H
