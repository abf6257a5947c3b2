#ifndef QV_AUDIO_EFFECT_PHASER_H
#define QV_AUDIO_EFFECT_PHASER_H

// AudioEffectPhaser: six first-order all-pass stages per side, swept
// between two frequencies by one sine shared by both sides, with feedback
// from the chain's output to its input; the chain's output times depth is
// added to the dry signal, which moves notches through the spectrum.

#include "servers/audio/audio_effect.h"

#include <atomic>

// The sweep's phase with its whole cycles taken off (see the .cpp).
float audio_phaser_wrap_phase(float p_phase);

class AudioEffectPhaser;

class AudioEffectPhaserInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectPhaserInstance, AudioEffectInstance);
	friend class AudioEffectPhaser;

	enum {
		STAGES = 6
	};

	Ref<AudioEffectPhaser> base;
	float phase = 0.0f; // radians, kept below 2 pi (wrapped downward only)
	AudioFrame last_out; // each side's chain output of the previous frame
	float state[2][STAGES] = {}; // the stages' one sample of memory, left then right

	float _chain(int p_side, float p_in, float p_coeff);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectPhaser : public AudioEffect {
	QVCLASS(AudioEffectPhaser, AudioEffect);

	std::atomic<float> range_min{ 440.0f }; // Hz
	std::atomic<float> range_max{ 1600.0f }; // Hz
	std::atomic<float> rate{ 0.5f }; // Hz of the sweep
	std::atomic<float> feedback{ 0.7f };
	std::atomic<float> depth{ 1.0f };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_range_min_hz(float p_v) { range_min.store(p_v, std::memory_order_relaxed); }
	float get_range_min_hz() const { return range_min.load(std::memory_order_relaxed); }
	void set_range_max_hz(float p_v) { range_max.store(p_v, std::memory_order_relaxed); }
	float get_range_max_hz() const { return range_max.load(std::memory_order_relaxed); }
	void set_rate_hz(float p_v) { rate.store(p_v, std::memory_order_relaxed); }
	float get_rate_hz() const { return rate.load(std::memory_order_relaxed); }
	void set_feedback(float p_v) { feedback.store(p_v, std::memory_order_relaxed); }
	float get_feedback() const { return feedback.load(std::memory_order_relaxed); }
	void set_depth(float p_v) { depth.store(p_v, std::memory_order_relaxed); }
	float get_depth() const { return depth.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_PHASER_H
