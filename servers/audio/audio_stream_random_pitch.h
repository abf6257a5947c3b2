#ifndef QV_AUDIO_STREAM_RANDOM_PITCH_H
#define QV_AUDIO_STREAM_RANDOM_PITCH_H

// AudioStreamRandomPitch: plays another stream at a pitch drawn evenly
// between 1/r and r at every start, so a sound played again and again
// varies. Its playback owns a playback of the wrapped stream and forwards
// every operation to it; a wrapped stream set meanwhile is taken at the
// next start. The swap of that next playback happens under the server
// lock, so it never meets a start on the audio thread half done.

#include "core/templates/set.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamRandomPitch;

class AudioStreamPlaybackRandomPitch : public AudioStreamPlayback {
	QVCLASS(AudioStreamPlaybackRandomPitch, AudioStreamPlayback);
	friend class AudioStreamRandomPitch;

	Ref<AudioStreamRandomPitch> owner_stream; // keeps the stream alive
	Ref<AudioStreamPlayback> next_playback; // of the wrapped stream; taken by start
	Ref<AudioStreamPlayback> current_playback; // in use since the last start
	float pitch_scale = 1.0f; // drawn by the last start

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;

	~AudioStreamPlaybackRandomPitch() override;
};

class AudioStreamRandomPitch : public AudioStream {
	QVCLASS(AudioStreamRandomPitch, AudioStream);
	friend class AudioStreamPlaybackRandomPitch;

	Set<AudioStreamPlaybackRandomPitch *> live_playbacks; // not counted: each removes itself
	Ref<AudioStream> audio_stream;
	std::atomic<float> random_pitch{ 1.1f }; // 1 or more

protected:
	static void _bind_methods();

public:
	void set_audio_stream(const Ref<AudioStream> &p_audio_stream);
	Ref<AudioStream> get_audio_stream() const { return audio_stream; }
	// Below 1 (or not a number) stores 1.
	void set_random_pitch(float p_pitch);
	float get_random_pitch() const { return random_pitch.load(std::memory_order_relaxed); }

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	float get_length() const override;
};

#endif // QV_AUDIO_STREAM_RANDOM_PITCH_H
