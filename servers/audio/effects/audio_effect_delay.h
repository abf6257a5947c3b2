#ifndef QV_AUDIO_EFFECT_DELAY_H
#define QV_AUDIO_EFFECT_DELAY_H

// AudioEffectDelay: two panned taps and a feedback line with a low-pass in
// its loop. Each instance keeps 3.1 s of input (a power-of-two ring, read
// by mask) and a feedback ring of the same length. Delays from files or
// scripts are held within the ring: a feedback delay past it (or negative)
// would walk the line off the end of its buffer.

#include "servers/audio/audio_effect.h"

class AudioEffectDelay;

class AudioEffectDelayInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectDelayInstance, AudioEffectInstance);
	friend class AudioEffectDelay;

	Ref<AudioEffectDelay> base;
	Vector<AudioFrame> ring; // input history, a power of two long
	unsigned int ring_pos = 0; // used masked
	unsigned int ring_mask = 0;
	Vector<AudioFrame> feedback_buffer; // as long as ring
	unsigned int feedback_buffer_pos = 0; // below the feedback delay, so inside the ring
	AudioFrame h; // the feedback low-pass state

	void _process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectDelay : public AudioEffect {
	QVCLASS(AudioEffectDelay, AudioEffect);
	friend class AudioEffectDelayInstance;

	float dry = 1.0f;
	bool tap_1_active = true;
	float tap_1_delay_ms = 250;
	float tap_1_level = -6;
	float tap_1_pan = 0.2f;
	bool tap_2_active = true;
	float tap_2_delay_ms = 500;
	float tap_2_level = -12;
	float tap_2_pan = -0.4f;
	bool feedback_active = false;
	float feedback_delay_ms = 340;
	float feedback_level = -6;
	float feedback_lowpass = 16000;

protected:
	static void _bind_methods();

public:
	void set_dry(float p_dry) { dry = p_dry; }
	float get_dry() const { return dry; }
	void set_tap1_active(bool p_active) { tap_1_active = p_active; }
	bool is_tap1_active() const { return tap_1_active; }
	void set_tap1_delay_ms(float p_ms) { tap_1_delay_ms = p_ms; }
	float get_tap1_delay_ms() const { return tap_1_delay_ms; }
	void set_tap1_level_db(float p_db) { tap_1_level = p_db; }
	float get_tap1_level_db() const { return tap_1_level; }
	void set_tap1_pan(float p_pan) { tap_1_pan = p_pan; }
	float get_tap1_pan() const { return tap_1_pan; }
	void set_tap2_active(bool p_active) { tap_2_active = p_active; }
	bool is_tap2_active() const { return tap_2_active; }
	void set_tap2_delay_ms(float p_ms) { tap_2_delay_ms = p_ms; }
	float get_tap2_delay_ms() const { return tap_2_delay_ms; }
	void set_tap2_level_db(float p_db) { tap_2_level = p_db; }
	float get_tap2_level_db() const { return tap_2_level; }
	void set_tap2_pan(float p_pan) { tap_2_pan = p_pan; }
	float get_tap2_pan() const { return tap_2_pan; }
	void set_feedback_active(bool p_active) { feedback_active = p_active; }
	bool is_feedback_active() const { return feedback_active; }
	void set_feedback_delay_ms(float p_ms) { feedback_delay_ms = p_ms; }
	float get_feedback_delay_ms() const { return feedback_delay_ms; }
	void set_feedback_level_db(float p_db) { feedback_level = p_db; }
	float get_feedback_level_db() const { return feedback_level; }
	void set_feedback_lowpass(float p_hz) { feedback_lowpass = p_hz; }
	float get_feedback_lowpass() const { return feedback_lowpass; }

	Ref<AudioEffectInstance> instance() override;
};

#endif // QV_AUDIO_EFFECT_DELAY_H
