#ifndef QV_AUDIO_DRIVER_ALSA_H
#define QV_AUDIO_DRIVER_ALSA_H

// AudioDriverALSA: plays the stereo mix on an ALSA playback PCM from a
// thread of its own. The PCM is non-blocking: a full device answers
// -EAGAIN and the thread waits 1 ms with the lock released, so the main
// thread can take the lock while the device drains. No capture.

#include "servers/audio_server.h"

#include <alsa/asoundlib.h>

class Thread;

class AudioDriverALSA : public AudioDriver {
	Thread *mix_thread = nullptr;
	Mutex *driver_mutex = nullptr; // recursive; the driver lock
	snd_pcm_t *pcm = nullptr; // open playback PCM or null

	String current_device = "Default";
	String pending_device = "Default"; // taken over by the thread

	Vector<int32_t> mix_samples; // period_frames * mix_channels
	Vector<int16_t> out_samples;
	uint32_t mix_rate = 0; // as the device accepted it
	snd_pcm_uframes_t device_buffer_size = 0;
	snd_pcm_uframes_t period_frames = 0; // as the device returned it
	int mix_channels = 2;

	std::atomic<bool> started{ false };
	std::atomic<bool> stop_requested{ false };

	Error init_device();
	void _write_period();
	static void thread_func(void *p_udata);

public:
	const char *get_name() const override { return "ALSA"; }
	Error init() override;
	void start() override { started = true; }
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	Array get_device_list() override;
	String get_device() override { return current_device; }
	void set_device(String p_device) override;
	void lock() override;
	void unlock() override;
	void finish() override;

	// Read by tests.
	uint32_t get_period_frames() const { return (uint32_t)period_frames; }
	bool has_thread() const { return mix_thread != nullptr; }

	~AudioDriverALSA() override { finish(); }
};

#endif // QV_AUDIO_DRIVER_ALSA_H
