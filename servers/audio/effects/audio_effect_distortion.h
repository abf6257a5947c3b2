#ifndef QV_AUDIO_EFFECT_DISTORTION_H
#define QV_AUDIO_EFFECT_DISTORTION_H

// AudioEffectDistortion: a one-pole low-pass splits each sample into a low
// part, which is raised by the pre gain, shaped by one of five curves and
// scaled by the post gain, and a high part (above keep_hf_hz) added back
// untouched. The clip curve is odd: a negative sample bends like its
// mirror image (a plain power of a negative base would be NaN and silence
// the whole bus).

#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectDistortion;

class AudioEffectDistortionInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectDistortionInstance, AudioEffectInstance);
	friend class AudioEffectDistortion;

	Ref<AudioEffectDistortion> base;
	float lowpass_state[2] = { 0.0f, 0.0f }; // previous low-pass output, left and right

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectDistortion : public AudioEffect {
	QVCLASS(AudioEffectDistortion, AudioEffect);

public:
	enum Mode {
		MODE_CLIP,
		MODE_ATAN,
		MODE_LOFI,
		MODE_OVERDRIVE,
		MODE_WAVESHAPE,
	};

private:
	std::atomic<int> mode{ MODE_CLIP }; // any value; unknown ones shape nothing
	std::atomic<float> pre_gain{ 0.0f }; // dB
	std::atomic<float> post_gain{ 0.0f }; // dB
	std::atomic<float> keep_hf_hz{ 16000.0f };
	std::atomic<float> drive{ 0.0f }; // nominally 0..1

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_mode(int p_mode) { mode.store(p_mode, std::memory_order_relaxed); }
	int get_mode() const { return mode.load(std::memory_order_relaxed); }
	void set_pre_gain(float p_v) { pre_gain.store(p_v, std::memory_order_relaxed); }
	float get_pre_gain() const { return pre_gain.load(std::memory_order_relaxed); }
	void set_keep_hf_hz(float p_v) { keep_hf_hz.store(p_v, std::memory_order_relaxed); }
	float get_keep_hf_hz() const { return keep_hf_hz.load(std::memory_order_relaxed); }
	void set_drive(float p_v) { drive.store(p_v, std::memory_order_relaxed); }
	float get_drive() const { return drive.load(std::memory_order_relaxed); }
	void set_post_gain(float p_v) { post_gain.store(p_v, std::memory_order_relaxed); }
	float get_post_gain() const { return post_gain.load(std::memory_order_relaxed); }
};

#endif // QV_AUDIO_EFFECT_DISTORTION_H
