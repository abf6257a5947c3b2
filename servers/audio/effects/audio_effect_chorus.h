#ifndef QV_AUDIO_EFFECT_CHORUS_H
#define QV_AUDIO_EFFECT_CHORUS_H

// AudioEffectChorus: up to four delayed copies of the input, each with a
// delay swept by its own sine, a one-pole low-pass, a level and a pan,
// added to the input at the dry level. Work goes in chunks of 256 frames:
// the per-voice coefficients are computed once per chunk and the
// oscillator is realigned at each chunk's end. A voice never reads ahead
// of the write position (its delay is at least its swing + 10 frames).

#include "servers/audio/audio_effect.h"

class AudioEffectChorus;

class AudioEffectChorusInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectChorusInstance, AudioEffectInstance);
	friend class AudioEffectChorus;

	Ref<AudioEffectChorus> base;
	Vector<AudioFrame> input_ring; // a power of two long, 0.24 s or more
	uint32_t input_pos = 0; // used masked
	uint32_t input_mask = 0;
	AudioFrame voice_filter[4]; // each voice's low-pass state
	uint64_t voice_phase[4] = {}; // low 16 bits: position in the cycle, 1/65536 units

	void _process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count);
	void _mix_voice(int p_voice, AudioFrame *p_dst_frames, int p_frame_count, float p_rate);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectChorus : public AudioEffect {
	QVCLASS(AudioEffectChorus, AudioEffect);
	friend class AudioEffectChorusInstance;

public:
	enum {
		MAX_VOICES = 4,
		CYCLES_FRAC = 16,
		CYCLES_MASK = (1 << CYCLES_FRAC) - 1,
		MAX_CHANNELS = 4,
		MS_CUTOFF_MAX = 16000,
	};

private:
	struct Voice {
		float delay = 12.0f; // ms
		float rate = 1.0f; // Hz
		float depth = 0.0f; // ms
		float level = 0.0f; // dB
		float cutoff = MS_CUTOFF_MAX; // Hz; 0 silences the voice
		float pan = 0.0f; // -1..1
	} voice[MAX_VOICES];
	int voice_count = 2; // 1..MAX_VOICES
	float wet = 0.5f;
	float dry = 1.0f;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void set_voice_count(int p_voices);
	int get_voice_count() const { return voice_count; }
	void set_voice_delay_ms(int p_voice, float p_delay_ms);
	float get_voice_delay_ms(int p_voice) const;
	void set_voice_rate_hz(int p_voice, float p_rate_hz);
	float get_voice_rate_hz(int p_voice) const;
	void set_voice_depth_ms(int p_voice, float p_depth_ms);
	float get_voice_depth_ms(int p_voice) const;
	void set_voice_level_db(int p_voice, float p_level_db);
	float get_voice_level_db(int p_voice) const;
	void set_voice_cutoff_hz(int p_voice, float p_cutoff_hz);
	float get_voice_cutoff_hz(int p_voice) const;
	void set_voice_pan(int p_voice, float p_pan);
	float get_voice_pan(int p_voice) const;
	void set_wet(float p_amount) { wet = p_amount; }
	float get_wet() const { return wet; }
	void set_dry(float p_amount) { dry = p_amount; }
	float get_dry() const { return dry; }

	Ref<AudioEffectInstance> instance() override;

	AudioEffectChorus();
};

#endif // QV_AUDIO_EFFECT_CHORUS_H
