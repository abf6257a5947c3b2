#ifndef QV_AUDIO_EFFECT_EQ_H
#define QV_AUDIO_EFFECT_EQ_H

// AudioEffectEQ and its 6-, 10- and 21-band forms: the sum of every band's
// band-pass output, each scaled by its gain (no dry path). The layout and
// its coefficients are fixed at construction, at the server's mix rate of
// that moment. Each band is also a property "band_db/<Hz>_hz".

#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/eq.h"

class AudioEffectEQ;

class AudioEffectEQInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectEQInstance, AudioEffectInstance);
	friend class AudioEffectEQ;

	Ref<AudioEffectEQ> base;
	Vector<EQ::BandProcess> bands[2]; // left, right; one per band
	Vector<float> gains; // linear, refreshed every block

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectEQ : public AudioEffect {
	QVCLASS(AudioEffectEQ, AudioEffect);
	friend class AudioEffectEQInstance;

	EQ eq;
	Vector<float> gain; // dB per band, stored unclamped
	Map<StringName, int> band_property_index; // property name to band
	Vector<String> band_property_names; // band order

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_band_gain_db(int p_band, float p_volume);
	float get_band_gain_db(int p_band) const;
	int get_band_count() const;

	explicit AudioEffectEQ(EQ::Preset p_preset = EQ::PRESET_6_BANDS);
};

class AudioEffectEQ6 : public AudioEffectEQ {
	QVCLASS(AudioEffectEQ6, AudioEffectEQ);

public:
	AudioEffectEQ6() :
			AudioEffectEQ(EQ::PRESET_6_BANDS) {}
};

class AudioEffectEQ10 : public AudioEffectEQ {
	QVCLASS(AudioEffectEQ10, AudioEffectEQ);

public:
	AudioEffectEQ10() :
			AudioEffectEQ(EQ::PRESET_10_BANDS) {}
};

class AudioEffectEQ21 : public AudioEffectEQ {
	QVCLASS(AudioEffectEQ21, AudioEffectEQ);

public:
	AudioEffectEQ21() :
			AudioEffectEQ(EQ::PRESET_21_BANDS) {}
};

#endif // QV_AUDIO_EFFECT_EQ_H
