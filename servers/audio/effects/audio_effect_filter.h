#ifndef QV_AUDIO_EFFECT_FILTER_H
#define QV_AUDIO_EFFECT_FILTER_H

// AudioEffectFilter and its seven mode classes: each side of a channel
// through one to four identical biquad sections (6 to 24 dB slopes). The
// slope setting is held within the four it names: any other value would
// leave the output unwritten.

#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_filter_sw.h"

class AudioEffectFilter;

class AudioEffectFilterInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectFilterInstance, AudioEffectInstance);
	friend class AudioEffectFilter;

	Ref<AudioEffectFilter> base;
	AudioFilterSW filter;
	AudioFilterSW::Processor filter_process[2][4]; // side, section

	template <int S>
	void _process_filter(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectFilter : public AudioEffect {
	QVCLASS(AudioEffectFilter, AudioEffect);

public:
	enum FilterDB {
		FILTER_6DB,
		FILTER_12DB,
		FILTER_18DB,
		FILTER_24DB,
	};

private:
	friend class AudioEffectFilterInstance;

	AudioFilterSW::Mode mode; // fixed by the class
	float cutoff = 2000;
	float resonance = 0.5f;
	float gain = 1.0f;
	int db = FILTER_6DB; // any stored integer; processing holds it within 0..3

protected:
	static void _bind_methods();
	// The classes whose mode has no gain keep it off the editor and out of files.
	void _hide_gain(PropertyInfo &p_property) const;

public:
	void set_cutoff(float p_freq) { cutoff = p_freq; }
	float get_cutoff() const { return cutoff; }
	void set_resonance(float p_amount) { resonance = p_amount; }
	float get_resonance() const { return resonance; }
	void set_gain(float p_amount) { gain = p_amount; }
	float get_gain() const { return gain; }
	void set_db(int p_db) { db = p_db; }
	int get_db() const { return db; }

	Ref<AudioEffectInstance> instance() override;

	explicit AudioEffectFilter(AudioFilterSW::Mode p_mode = AudioFilterSW::MODE_LOW_PASS) :
			mode(p_mode) {}
};

#define QV_AUDIO_FILTER_CLASS(m_class, m_mode, m_hide_gain)                                      \
	class m_class : public AudioEffectFilter {                                                   \
		QVCLASS(m_class, AudioEffectFilter);                                                     \
                                                                                                 \
	protected:                                                                                   \
		void _validate_property(PropertyInfo &p_property) const override {                      \
			if (m_hide_gain) {                                                                   \
				_hide_gain(p_property);                                                          \
			}                                                                                    \
		}                                                                                        \
                                                                                                 \
	public:                                                                                      \
		m_class() :                                                                              \
				AudioEffectFilter(AudioFilterSW::m_mode) {}                                      \
	};

QV_AUDIO_FILTER_CLASS(AudioEffectLowPassFilter, MODE_LOW_PASS, true)
QV_AUDIO_FILTER_CLASS(AudioEffectHighPassFilter, MODE_HIGH_PASS, true)
QV_AUDIO_FILTER_CLASS(AudioEffectBandPassFilter, MODE_BAND_PASS, true)
QV_AUDIO_FILTER_CLASS(AudioEffectNotchFilter, MODE_NOTCH, false)
QV_AUDIO_FILTER_CLASS(AudioEffectBandLimitFilter, MODE_BAND_LIMIT, false)
QV_AUDIO_FILTER_CLASS(AudioEffectLowShelfFilter, MODE_LOW_SHELF, false)
QV_AUDIO_FILTER_CLASS(AudioEffectHighShelfFilter, MODE_HIGH_SHELF, false)

#endif // QV_AUDIO_EFFECT_FILTER_H
