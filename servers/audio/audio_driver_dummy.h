#ifndef QV_AUDIO_DRIVER_DUMMY_H
#define QV_AUDIO_DRIVER_DUMMY_H

// AudioDriverDummy: the driver that always starts. Its thread mixes a
// period in real time and throws the samples away, so players and effects
// advance as with a device. Without a thread factory there is no thread;
// lock and unlock then do nothing, and a caller may drive the mix itself.

#include "servers/audio_server.h"

class Thread;

class AudioDriverDummy : public AudioDriver {
	Thread *mix_thread = nullptr; // null before init and after finish
	Mutex *driver_mutex = nullptr; // recursive, behind lock/unlock
	int32_t *sample_buffer = nullptr; // period_frames * output_channels entries, or null
	uint32_t period_frames = 0;
	uint32_t mix_rate = 0;
	int output_channels = 2;
	std::atomic<bool> started{ false }; // the thread mixes only while set
	std::atomic<bool> thread_done{ false };
	std::atomic<bool> stop_requested{ false };

	static void thread_func(void *p_udata);

public:
	const char *get_name() const override { return "Dummy"; }
	Error init() override;
	void start() override { started = true; }
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override;
	void unlock() override;
	void finish() override;

	uint32_t get_period_frames() const { return period_frames; }
	bool has_thread() const { return mix_thread != nullptr; }

	~AudioDriverDummy() override { finish(); }
};

#endif // QV_AUDIO_DRIVER_DUMMY_H
