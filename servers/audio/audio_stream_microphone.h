#ifndef QV_AUDIO_STREAM_MICROPHONE_H
#define QV_AUDIO_STREAM_MICROPHONE_H

// AudioStreamMicrophone: plays what the driver captures. Each playback
// starts and stops capture on the one driver (there is no count of users)
// and reads the driver's capture ring, under the driver's lock, at the
// driver's own rate: silent until 50 ms of input are there, then reading
// on from the oldest entry and wrapping round the ring by itself. Only a
// driver that captures (PulseAudio) lets it start; capture also needs the
// project setting "audio/enable_audio_input".

#include "core/templates/set.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamMicrophone;

class AudioStreamPlaybackMicrophone : public AudioStreamPlaybackResampled {
	QVCLASS(AudioStreamPlaybackMicrophone, AudioStreamPlaybackResampled);
	friend class AudioStreamMicrophone;

	std::atomic<bool> capturing{ false };
	uint32_t read_position = 0; // next ring entry; read under the driver lock
	Ref<AudioStreamMicrophone> owner_stream;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override { return capturing.load(std::memory_order_acquire); }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return 0; }
	void seek(float p_time) override {}

	~AudioStreamPlaybackMicrophone() override;
};

class AudioStreamMicrophone : public AudioStream {
	QVCLASS(AudioStreamMicrophone, AudioStream);
	friend class AudioStreamPlaybackMicrophone;

	Set<AudioStreamPlaybackMicrophone *> live_playbacks; // not counted: each removes itself

public:
	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return "Microphone"; }
	float get_length() const override { return 0; }
};

#endif // QV_AUDIO_STREAM_MICROPHONE_H
