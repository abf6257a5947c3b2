#ifndef QV_AUDIO_STREAM_GENERATOR_H
#define QV_AUDIO_STREAM_GENERATOR_H

// AudioStreamGenerator: a stream whose frames a script pushes at run time.
// Each playback owns a single-producer single-consumer ring: the script
// thread writes frames and then publishes the write position; the audio
// thread copies frames out and then publishes the read position, so a push
// never overwrites unmixed frames. Running dry plays silence and counts a
// skip. The ring is sized once at instance_playback from rate x length (a
// ring that cannot be had is refused with a report and has no usable slot),
// and one slot always stays free; the playback runs at the stored rate.

#include "core/variant/variant.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamGenerator;

class AudioStreamGeneratorPlayback : public AudioStreamPlaybackResampled {
	QVCLASS(AudioStreamGeneratorPlayback, AudioStreamPlaybackResampled);
	friend class AudioStreamGenerator;

	Vector<AudioFrame> buffer; // a power of two long
	uint32_t mask = 0; // buffer size - 1
	std::atomic<uint32_t> read_pos{ 0 }; // written by the audio thread only
	std::atomic<uint32_t> write_pos{ 0 }; // written by the pushing thread only
	std::atomic<int> skips{ 0 };
	std::atomic<bool> active{ false };
	std::atomic<float> mixed_time{ 0.0f }; // seconds handed to the resampler since start or clear
	// Held, so the rate read at every mix stays valid: whoever mixes the
	// playback need not hold the generator (a random-pitch stream given no
	// stream lets it go while its player goes on mixing this playback).
	Ref<AudioStreamGenerator> generator;

	uint32_t _waiting() const;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;
	static void _bind_methods();

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override { return active.load(std::memory_order_acquire); }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return mixed_time.load(std::memory_order_relaxed); }
	void seek(float p_time) override {}

	bool push_frame(const Vector2 &p_frame);
	bool can_push_buffer(int p_frames) const;
	bool push_buffer(const PoolVector2Array &p_frames);
	int get_frames_available() const;
	int get_skips() const { return skips.load(std::memory_order_relaxed); }
	void clear_buffer();
};

class AudioStreamGenerator : public AudioStream {
	QVCLASS(AudioStreamGenerator, AudioStream);

	std::atomic<float> mix_rate{ 44100.0f }; // Hz as set, any value; playbacks read it at every mix
	float buffer_length = 0.5f; // seconds; read when a playback is made

protected:
	static void _bind_methods();

public:
	void set_mix_rate(float p_mix_rate) { mix_rate.store(p_mix_rate, std::memory_order_relaxed); }
	float get_mix_rate() const { return mix_rate.load(std::memory_order_relaxed); }
	void set_buffer_length(float p_seconds) { buffer_length = p_seconds; }
	float get_buffer_length() const { return buffer_length; }

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return "UserFeed"; }
	float get_length() const override { return 0; }
};

#endif // QV_AUDIO_STREAM_GENERATOR_H
