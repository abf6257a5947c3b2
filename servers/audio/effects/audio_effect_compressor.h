#ifndef QV_AUDIO_EFFECT_COMPRESSOR_H
#define QV_AUDIO_EFFECT_COMPRESSOR_H

// AudioEffectCompressor: lowers a channel while its peak (or the same
// channel of a sidechain bus, chosen by name) rises above the threshold.
// The overshoot in dB is scaled by a fixed 2.08136898 and smoothed by a
// one-pole envelope with separate attack and release, then mixed dry/wet.
// A sidechain name that names no bus reads the first bus ("Master"), as
// the server's lookup answers 0 for an unknown name.

#include "core/string/string_name.h"
#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectCompressor;

class AudioEffectCompressorInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectCompressorInstance, AudioEffectInstance);
	friend class AudioEffectCompressor;

	Ref<AudioEffectCompressor> base;
	float envelope_db = 0.0f; // smoothed overshoot, never negative
	int channel_index = -1; // the bus channel served; set by the server after instance()

public:
	void set_channel_index(int p_index) { channel_index = p_index; }
	int get_channel_index() const { return channel_index; }
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};

class AudioEffectCompressor : public AudioEffect {
	QVCLASS(AudioEffectCompressor, AudioEffect);
	friend class AudioEffectCompressorInstance;

	std::atomic<float> threshold{ 0.0f }; // dB
	std::atomic<float> ratio{ 4.0f };
	std::atomic<float> gain{ 0.0f }; // makeup, dB
	std::atomic<float> attack_us{ 20.0f };
	std::atomic<float> release_ms{ 250.0f };
	std::atomic<float> mix{ 1.0f }; // share of the wet path
	StringName sidechain; // written under the server lock, read by the mix under it

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	Ref<AudioEffectInstance> instance() override;
	void set_threshold(float p_v) { threshold.store(p_v, std::memory_order_relaxed); }
	float get_threshold() const { return threshold.load(std::memory_order_relaxed); }
	void set_ratio(float p_v) { ratio.store(p_v, std::memory_order_relaxed); }
	float get_ratio() const { return ratio.load(std::memory_order_relaxed); }
	void set_gain(float p_v) { gain.store(p_v, std::memory_order_relaxed); }
	float get_gain() const { return gain.load(std::memory_order_relaxed); }
	void set_attack_us(float p_v) { attack_us.store(p_v, std::memory_order_relaxed); }
	float get_attack_us() const { return attack_us.load(std::memory_order_relaxed); }
	void set_release_ms(float p_v) { release_ms.store(p_v, std::memory_order_relaxed); }
	float get_release_ms() const { return release_ms.load(std::memory_order_relaxed); }
	void set_mix(float p_v) { mix.store(p_v, std::memory_order_relaxed); }
	float get_mix() const { return mix.load(std::memory_order_relaxed); }
	void set_sidechain(const StringName &p_bus);
	StringName get_sidechain() const;
};

#endif // QV_AUDIO_EFFECT_COMPRESSOR_H
