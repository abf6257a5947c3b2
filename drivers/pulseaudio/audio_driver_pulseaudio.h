#ifndef QV_AUDIO_DRIVER_PULSEAUDIO_H
#define QV_AUDIO_DRIVER_PULSEAUDIO_H

// AudioDriverPulseAudio: plays the mix on a PulseAudio sink and records
// from a source into the capture ring. It drives libpulse's non-threaded
// main loop itself: from the calling thread while it connects, then from
// its own thread, always under the driver lock once that thread exists.
//
// A server that is reachable but whose stream cannot open leaves the driver
// selected and silent (init answers OK, no thread). Every request to the
// server ends its wait on an answer, an error or the end of a list, so a
// server that goes away mid-game never hangs the thread.

#include "servers/audio_server.h"

#include <pulse/pulseaudio.h>

class Thread;

class AudioDriverPulseAudio : public AudioDriver {
	Thread *mix_thread = nullptr; // its presence is what finish tests
	Mutex *driver_mutex = nullptr; // recursive; the driver lock, live from just before the thread starts

	pa_mainloop *pa_ml = nullptr;
	pa_context *pa_ctx = nullptr;
	pa_stream *play_stream = nullptr;
	pa_stream *record_stream = nullptr; // released by capture_stop
	pa_channel_map play_map; // device channels (1..8) and positions
	pa_channel_map record_map;

	String current_device = "Default";
	String pending_device = "Default"; // taken over by the thread
	String server_default_sink;
	String current_capture_device;
	String pending_capture_device;
	String server_default_source;

	Vector<int32_t> mix_samples; // period_frames * mix_channels
	Vector<int16_t> out_samples; // out_buffer_size
	uint32_t mix_rate = 0;
	uint32_t period_frames = 0;
	uint32_t out_buffer_size = 0; // period_frames * device channels
	int mix_channels = 0; // always even

	int context_ready = 0; // 0 connecting, 1 ready, -1 failed
	int request_count = 0; // answers (or ends) seen by the request being waited on
	Array sink_names;
	Array source_names;

	std::atomic<bool> started{ false };
	std::atomic<bool> stop_requested{ false };
	float cached_latency = 0.0f;

	static void pa_state_cb(pa_context *c, void *userdata);
	static void pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata);
	static void pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);
	static void pa_source_info_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata);
	static void pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);
	static void pa_sourcelist_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata);

	// Waits for the request's callback (or its failure); false when no request
	// was issued. Its reports name p_function, the operation waiting.
	bool _wait_request(pa_operation *p_op, const char *p_function);
	void _release_play_stream();
	// Releases the playback stream, the context and the main loop.
	void _close_connection();
	Error init_device();
	void finish_device();
	Error capture_init_device();
	void capture_finish_device();
	void detect_channels(bool p_capture = false);
	void _fill_period();
	static void thread_func(void *p_udata);

public:
	const char *get_name() const override { return "PulseAudio"; }
	Error init() override;
	void start() override { started = true; }
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override;
	Array get_device_list() override;
	String get_device() override { return current_device; }
	void set_device(String p_device) override;
	void lock() override;
	void unlock() override;
	void finish() override;
	Error capture_start() override;
	Error capture_stop() override;
	void capture_set_device(const String &p_name) override;
	String capture_get_device() override;
	Array capture_get_device_list() override;
	float get_latency() override;

	// Read by tests.
	uint32_t get_period_frames() const { return period_frames; }
	bool has_thread() const { return mix_thread != nullptr; }

	AudioDriverPulseAudio();
	// Also closes what a driver selected but silent still holds, which
	// finish leaves to it.
	~AudioDriverPulseAudio() override;
};

#endif // QV_AUDIO_DRIVER_PULSEAUDIO_H
