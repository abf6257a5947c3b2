#ifndef QV_AUDIO_EFFECT_PITCH_SHIFT_H
#define QV_AUDIO_EFFECT_PITCH_SHIFT_H

// AudioEffectPitchShift: moves a channel's pitch by a factor without
// changing its speed, through one phase-vocoder shifter per side working
// in place on the interleaved frames. The frame size is fixed when the
// instance is made; the oversampling is used at most up to the frame size
// (a larger one would make a hop of 0 samples, which never fills the
// output: the channel would go silent for good). An instance is large
// (two shifters, about 0.7 MB) and
// allocates nothing after creation.

#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/smb_pitch_shift.h"

#include <atomic>

class AudioEffectPitchShift;

class AudioEffectPitchShiftInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectPitchShiftInstance, AudioEffectInstance);
	friend class AudioEffectPitchShift;

	Ref<AudioEffectPitchShift> base;
	int frame_samples = 2048; // from the size table at creation
	SMBPitchShift shift_l;
	SMBPitchShift shift_r;

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectPitchShift : public AudioEffect {
	QVCLASS(AudioEffectPitchShift, AudioEffect);

public:
	enum FFT_Size {
		FFT_SIZE_256,
		FFT_SIZE_512,
		FFT_SIZE_1024,
		FFT_SIZE_2048,
		FFT_SIZE_4096,
		FFT_SIZE_MAX
	};

private:
	std::atomic<float> pitch_scale{ 1.0f }; // above 0
	std::atomic<int> oversampling{ 4 }; // 4 or more
	FFT_Size fft_size = FFT_SIZE_2048; // inside the table

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const { return pitch_scale.load(std::memory_order_relaxed); }
	void set_oversampling(int p_oversampling);
	int get_oversampling() const { return oversampling.load(std::memory_order_relaxed); }
	void set_fft_size(int p_fft_size);
	int get_fft_size() const { return fft_size; }
};

#endif // QV_AUDIO_EFFECT_PITCH_SHIFT_H
