#ifndef QV_AUDIO_EFFECT_REVERB_H
#define QV_AUDIO_EFFECT_REVERB_H

// AudioEffectReverb: room reverberation, one Reverb per side. The right
// side's filters are 0.000521 s longer; `spread` (kept within 0..1) says how
// much of that difference is in use. Buffers follow the mix rate at the
// moment the instance is made.

#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/reverb.h"

class AudioEffectReverb;

class AudioEffectReverbInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectReverbInstance, AudioEffectInstance);
	friend class AudioEffectReverb;

	Ref<AudioEffectReverb> base;
	float tmp_src[Reverb::INPUT_BUFFER_MAX_SIZE];
	float tmp_dst[Reverb::INPUT_BUFFER_MAX_SIZE];
	Reverb reverb[2]; // left, right

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectReverb : public AudioEffect {
	QVCLASS(AudioEffectReverb, AudioEffect);
	friend class AudioEffectReverbInstance;

	float predelay = 150;
	float predelay_fb = 0.4f; // 0..0.98
	float hpf = 0;
	float room_size = 0.8f;
	float damping = 0.5f;
	float spread = 1.0f;
	float dry = 1.0f;
	float wet = 0.5f;

protected:
	static void _bind_methods();

public:
	void set_predelay_msec(float p_msec) { predelay = p_msec; }
	float get_predelay_msec() const { return predelay; }
	void set_predelay_feedback(float p_feedback);
	float get_predelay_feedback() const { return predelay_fb; }
	void set_room_size(float p_size) { room_size = p_size; }
	float get_room_size() const { return room_size; }
	void set_damping(float p_damping) { damping = p_damping; }
	float get_damping() const { return damping; }
	void set_spread(float p_spread) { spread = p_spread; }
	float get_spread() const { return spread; }
	void set_dry(float p_dry) { dry = p_dry; }
	float get_dry() const { return dry; }
	void set_wet(float p_wet) { wet = p_wet; }
	float get_wet() const { return wet; }
	void set_hpf(float p_hpf) { hpf = p_hpf; }
	float get_hpf() const { return hpf; }

	Ref<AudioEffectInstance> instance() override;
};

#endif // QV_AUDIO_EFFECT_REVERB_H
