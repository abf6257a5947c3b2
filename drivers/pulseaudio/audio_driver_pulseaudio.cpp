#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/base/error_macros.h"
#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

// Device names go to libpulse through a fixed buffer of this size; longer
// names are refused rather than cut to a different device's name.
static const int DEVICE_NAME_MAX = 1024;

AudioDriverPulseAudio::AudioDriverPulseAudio() {
	pa_channel_map_init_stereo(&play_map);
	pa_channel_map_init_stereo(&record_map);
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
	finish();
	capture_finish_device();
	_close_connection();
}

void AudioDriverPulseAudio::pa_state_cb(pa_context *c, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	switch (pa_context_get_state(c)) {
		case PA_CONTEXT_READY:
			ad->context_ready = 1;
			break;
		case PA_CONTEXT_FAILED:
		case PA_CONTEXT_TERMINATED:
			ad->context_ready = -1;
			break;
		default:
			break;
	}
}

void AudioDriverPulseAudio::pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	// The wait ends on the operation's state, answered or not.
	ERR_FAIL_COND(!i);
	ad->server_default_source = i->default_source_name ? String(i->default_source_name) : String();
	ad->server_default_sink = i->default_sink_name ? String(i->default_sink_name) : String();
	ad->request_count++;
}

// An error ends a list with a negative mark and no entry: nothing to read.
void AudioDriverPulseAudio::pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		return;
	}
	ad->play_map = l->channel_map;
	ad->request_count++;
}

void AudioDriverPulseAudio::pa_source_info_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		return;
	}
	ad->record_map = l->channel_map;
	ad->request_count++;
}

void AudioDriverPulseAudio::pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		return;
	}
	ad->sink_names.push_back(String(l->name));
	ad->request_count++;
}

void AudioDriverPulseAudio::pa_sourcelist_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		return;
	}
	if (l->monitor_of_sink == PA_INVALID_INDEX) {
		ad->source_names.push_back(String(l->name));
	}
	ad->request_count++;
}

bool AudioDriverPulseAudio::_wait_request(pa_operation *p_op, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	if (!p_op) {
		return false;
	}
	// Waiting on the operation rather than on a counted answer also ends
	// on an error, an empty list, or a server that went away (libpulse
	// cancels the operation), none of which calls back with an entry.
	while (pa_operation_get_state(p_op) == PA_OPERATION_RUNNING) {
		if (pa_mainloop_iterate(pa_ml, 1, nullptr) < 0) {
			ERR_PRINT("pa_mainloop_iterate error");
			// As in the connect wait: a failed loop never answers, and
			// waiting on would hang the caller.
			break;
		}
		if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(pa_ctx))) {
			break;
		}
	}
	// A request given up on is cancelled: its answer, coming in a later
	// iteration, would add its entries to the list a later request fills.
	if (pa_operation_get_state(p_op) == PA_OPERATION_RUNNING) {
		pa_operation_cancel(p_op);
	}
	pa_operation_unref(p_op);
	return true;
}

Error AudioDriverPulseAudio::init() {
	// A driver started again without a finish (an OS set up twice in one
	// process) would have two threads on one device; a silent one, whose
	// finish does nothing, would leave its first connection open beside the
	// new one.
	finish();
	_close_connection();
	started = false;
	stop_requested = false;
	mix_rate = audio_mix_rate_setting();

	pa_ml = pa_mainloop_new();
	// NULL, so the reports read "pa_ml == __null" and "pa_ctx == __null".
	ERR_FAIL_COND_V(pa_ml == NULL, ERR_CANT_OPEN);
	pa_ctx = pa_context_new(pa_mainloop_get_api(pa_ml), "Quoven");
	ERR_FAIL_COND_V(pa_ctx == NULL, ERR_CANT_OPEN);

	context_ready = 0;
	pa_context_set_state_callback(pa_ctx, pa_state_cb, this);
	if (pa_context_connect(pa_ctx, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
		pa_context_unref(pa_ctx);
		pa_mainloop_free(pa_ml);
		pa_ctx = nullptr;
		pa_ml = nullptr;
		return ERR_CANT_OPEN;
	}
	while (context_ready == 0) {
		if (pa_mainloop_iterate(pa_ml, 1, nullptr) < 0) {
			ERR_PRINT("pa_mainloop_iterate error");
			// The loop fails when it was quit or its poll broke, and a quit
			// loop fails on every later iteration: waiting on would hang the
			// start-up and repeat the report without end.
			context_ready = -1;
		}
	}
	if (context_ready < 0) {
		pa_context_disconnect(pa_ctx);
		pa_context_unref(pa_ctx);
		pa_mainloop_free(pa_ml);
		pa_ctx = nullptr;
		pa_ml = nullptr;
		return ERR_CANT_OPEN;
	}

	if (init_device() == OK) {
		// The lock works from the moment the mutex exists: the thread may
		// run before mix_thread is assigned, and must not meet the main
		// thread inside the main loop.
		driver_mutex = Mutex::create(true);
		mix_thread = Thread::create(AudioDriverPulseAudio::thread_func, this);
	}
	return OK;
}

void AudioDriverPulseAudio::detect_channels(bool p_capture) {
	pa_channel_map_init_stereo(p_capture ? &record_map : &play_map);
	const String device = p_capture ? current_capture_device : current_device;
	String name = device;
	if (device == "Default") {
		if (!_wait_request(pa_context_get_server_info(pa_ctx, pa_server_info_cb, this), "detect_channels")) {
			ERR_PRINT("pa_context_get_server_info error");
		}
		name = p_capture ? server_default_source : server_default_sink;
	}
	const CharString utf8 = name.utf8();
	ERR_FAIL_COND_MSG(utf8.length() >= DEVICE_NAME_MAX, "PulseAudio: device name too long: " + itos(utf8.length()) + " bytes.");
	if (p_capture) {
		if (!_wait_request(pa_context_get_source_info_by_name(pa_ctx, utf8.get_data(), pa_source_info_cb, this), "detect_channels")) {
			ERR_PRINT("pa_context_get_source_info_by_name error");
		}
	} else {
		if (!_wait_request(pa_context_get_sink_info_by_name(pa_ctx, utf8.get_data(), pa_sink_info_cb, this), "detect_channels")) {
			ERR_PRINT("pa_context_get_sink_info_by_name error");
		}
	}
}

Error AudioDriverPulseAudio::init_device() {
	if (current_device != "Default" && get_device_list().find(current_device) == -1) {
		current_device = "Default";
		pending_device = "Default";
	}
	detect_channels();
	const int n = play_map.channels;
	if (n >= 1 && n <= 8) {
		mix_channels = n % 2 ? n + 1 : n;
	} else {
		ERR_PRINT("PulseAudio: Unsupported number of channels: " + itos(n));
		pa_channel_map_init_stereo(&play_map);
		mix_channels = 2;
	}

	const uint32_t latency = (uint32_t)audio_output_latency_setting();
	period_frames = audio_nearest_power_of_2(latency * mix_rate / 1000);
	out_buffer_size = period_frames * play_map.channels;
	print_verbose("PulseAudio: detected " + itos(play_map.channels) + " channels");
	print_verbose("PulseAudio: audio buffer frames: " + itos(period_frames) + " calculated latency: " + itos(period_frames * 1000 / mix_rate) + "ms");

	pa_sample_spec spec;
	spec.format = PA_SAMPLE_S16LE;
	spec.rate = mix_rate;
	spec.channels = play_map.channels;
	static const pa_channel_position_t positions[8] = {
		PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
		PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT,
		PA_CHANNEL_POSITION_SIDE_LEFT, PA_CHANNEL_POSITION_SIDE_RIGHT
	};
	for (int i = 0; i < 8; i++) {
		play_map.map[i] = positions[i];
	}

	play_stream = pa_stream_new(pa_ctx, "Sound", &spec, &play_map);
	if (!play_stream) {
		ERR_PRINT("PulseAudio: pa_stream_new error: " + String(pa_strerror(pa_context_errno(pa_ctx))));
		ERR_FAIL_V(ERR_CANT_OPEN);
	}

	pa_buffer_attr attr;
	attr.maxlength = (uint32_t)-1;
	attr.tlength = out_buffer_size * sizeof(int16_t) * 4;
	attr.prebuf = (uint32_t)-1;
	attr.minreq = (uint32_t)-1;
	attr.fragsize = (uint32_t)-1;
	const CharString dev = current_device.utf8();
	const int error_code = pa_stream_connect_playback(play_stream, current_device == "Default" ? nullptr : dev.get_data(), &attr,
			(pa_stream_flags_t)(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE), nullptr, nullptr);
	ERR_FAIL_COND_V(error_code < 0, ERR_CANT_OPEN);

	mix_samples.resize(period_frames * mix_channels);
	out_samples.resize(out_buffer_size);
	input_position = 0;
	input_fill = 0;
	return OK;
}

void AudioDriverPulseAudio::_release_play_stream() {
	if (play_stream) {
		pa_stream_disconnect(play_stream);
		pa_stream_unref(play_stream);
		play_stream = nullptr;
	}
}

// Mixes one period and converts it to the device's channels.
void AudioDriverPulseAudio::_fill_period() {
	int16_t *out = out_samples.ptrw();
	if (!started) {
		for (uint32_t i = 0; i < out_buffer_size; i++) {
			out[i] = 0;
		}
		return;
	}
	int32_t *mix = mix_samples.ptrw();
	audio_server_process(period_frames, mix);
	const int device_channels = play_map.channels;
	if (mix_channels == device_channels) {
		for (uint32_t i = 0; i < out_buffer_size; i++) {
			out[i] = mix[i] >> 16;
		}
		return;
	}
	// An odd device: the last two mix channels fold into its last one.
	int m = 0;
	int o = 0;
	for (uint32_t f = 0; f < period_frames; f++) {
		for (int c = 0; c < device_channels - 1; c++) {
			out[o++] = mix[m++] >> 16;
		}
		const int32_t a = (int16_t)(mix[m] >> 16);
		const int32_t b = (int16_t)(mix[m + 1] >> 16);
		out[o++] = (int16_t)((a + b) >> 1);
		m += 2;
	}
}

void AudioDriverPulseAudio::thread_func(void *p_udata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)p_udata;
	uint32_t last_default_check = OS::get_singleton()->get_ticks_msec();
	size_t pending_bytes = 0;
	size_t write_offset = 0;

	while (!ad->stop_requested) {
		if (pending_bytes == 0) {
			ad->lock();
			ad->_fill_period();
			pending_bytes = ad->out_buffer_size * sizeof(int16_t);
			write_offset = 0;
			ad->unlock();
		}

		ad->lock();
		while (pa_mainloop_iterate(ad->pa_ml, 0, nullptr) > 0) {
		}

		size_t written = 0;
		if (pending_bytes > 0 && pa_stream_get_state(ad->play_stream) == PA_STREAM_READY) {
			const size_t n = pa_stream_writable_size(ad->play_stream);
			if (n > 0 && n != (size_t)-1) {
				const size_t k = MIN(n, pending_bytes);
				const int ret = pa_stream_write(ad->play_stream, (const uint8_t *)ad->out_samples.ptr() + write_offset, k, nullptr, 0LL, PA_SEEK_RELATIVE);
				if (ret) {
					ERR_PRINT("PulseAudio: pa_stream_write error: " + String(pa_strerror(ret)));
				} else {
					pending_bytes -= k;
					write_offset += k;
					written = k;
				}
			}
		}

		if (ad->current_device != ad->pending_device) {
			ad->current_device = ad->pending_device;
			ad->_release_play_stream();
			Error err = ad->init_device();
			if (err != OK) {
				ERR_PRINT("PulseAudio: init_device error");
				ad->current_device = "Default";
				ad->pending_device = "Default";
				ad->_release_play_stream();
				err = ad->init_device();
				if (err != OK) {
					ad->started = false;
					ad->stop_requested = true;
					ad->unlock();
					break;
				}
			}
			pending_bytes = 0;
			write_offset = 0;
		}

		const uint32_t now = OS::get_singleton()->get_ticks_msec();
		// Polled about once a second; a server that went away answers no
		// request, which is reported each time.
		if (ad->current_device == "Default" && now > last_default_check + 1000) {
			const String old_default = ad->server_default_sink;
			if (!ad->_wait_request(pa_context_get_server_info(ad->pa_ctx, pa_server_info_cb, ad), "thread_func")) {
				ERR_PRINT("pa_context_get_server_info error");
			}
			if (old_default != ad->server_default_sink) {
				ad->_release_play_stream();
				if (ad->init_device() != OK) {
					ERR_PRINT("PulseAudio: init_device error");
					ad->started = false;
					ad->stop_requested = true;
					ad->unlock();
					break;
				}
				pending_bytes = 0;
				write_offset = 0;
			}
			last_default_check = now;
		}

		size_t read = 0;
		if (ad->record_stream && pa_stream_get_state(ad->record_stream) == PA_STREAM_READY) {
			size_t bytes = pa_stream_readable_size(ad->record_stream);
			if (bytes > 0 && bytes != (size_t)-1) {
				const void *ptr = nullptr;
				bytes = MIN(bytes, (size_t)ad->input_buffer.size() * 2);
				const int ret = pa_stream_peek(ad->record_stream, &ptr, &bytes);
				if (ret != 0) {
					ERR_PRINT("pa_stream_peek error");
				} else {
					// A hole (no data) is dropped without being read.
					if (ptr) {
						const int16_t *srcptr = (const int16_t *)ptr;
						for (size_t i = bytes >> 1; i > 0; i--) {
							const int32_t sample = int32_t(*srcptr++) << 16;
							ad->input_buffer_write(sample);
							if (ad->record_map.channels == 1) {
								ad->input_buffer_write(sample);
							}
						}
					}
					if (bytes > 0 && pa_stream_drop(ad->record_stream) != 0) {
						ERR_PRINT("pa_stream_drop error");
					}
					read = bytes;
				}
			}
			if (ad->current_capture_device != ad->pending_capture_device) {
				ad->current_capture_device = ad->pending_capture_device;
				ad->capture_finish_device();
				if (ad->capture_init_device() != OK) {
					ERR_PRINT("PulseAudio: capture_init_device error");
					ad->current_capture_device = "Default";
					ad->pending_capture_device = "Default";
					ad->capture_finish_device();
					if (ad->capture_init_device() != OK) {
						ad->started = false;
						ad->stop_requested = true;
						ad->unlock();
						break;
					}
				}
			}
		}

		ad->unlock();
		if (written + read == 0) {
			OS::get_singleton()->delay_usec(1000);
		}
	}
}

AudioDriver::SpeakerMode AudioDriverPulseAudio::get_speaker_mode() const {
	switch (mix_channels) {
		case 4:
			return SPEAKER_SURROUND_31;
		case 6:
			return SPEAKER_SURROUND_51;
		case 8:
			return SPEAKER_SURROUND_71;
		default:
			return SPEAKER_MODE_STEREO;
	}
}

Array AudioDriverPulseAudio::get_device_list() {
	sink_names.clear();
	sink_names.push_back("Default");
	if (!pa_ctx) {
		return sink_names;
	}
	lock();
	if (!_wait_request(pa_context_get_sink_info_list(pa_ctx, pa_sinklist_cb, this), "get_device_list")) {
		ERR_PRINT("pa_context_get_sink_info_list error");
	}
	unlock();
	return sink_names;
}

void AudioDriverPulseAudio::set_device(String p_device) {
	lock();
	pending_device = p_device;
	unlock();
}

void AudioDriverPulseAudio::lock() {
	if (driver_mutex) {
		driver_mutex->lock();
	}
}

void AudioDriverPulseAudio::unlock() {
	if (driver_mutex) {
		driver_mutex->unlock();
	}
}

void AudioDriverPulseAudio::finish_device() {
	_release_play_stream();
}

void AudioDriverPulseAudio::_close_connection() {
	_release_play_stream();
	if (pa_ctx) {
		pa_context_disconnect(pa_ctx);
		pa_context_unref(pa_ctx);
		pa_ctx = nullptr;
	}
	if (pa_ml) {
		pa_mainloop_free(pa_ml);
		pa_ml = nullptr;
	}
}

void AudioDriverPulseAudio::finish() {
	// A driver selected but silent (no thread) keeps its connection.
	if (!mix_thread) {
		return;
	}
	stop_requested = true;
	Thread::wait_to_finish(mix_thread);
	// A record stream still open stays for capture_stop to release.
	finish_device();
	_close_connection();
	memdelete(mix_thread);
	mix_thread = nullptr;
	memdelete(driver_mutex);
	driver_mutex = nullptr;
}

Error AudioDriverPulseAudio::capture_init_device() {
	if (current_capture_device != "Default" && capture_get_device_list().find(current_capture_device) == -1) {
		current_capture_device = "Default";
		pending_capture_device = "Default";
	}
	// The first start has no device chosen yet.
	if (current_capture_device.empty()) {
		current_capture_device = "Default";
		pending_capture_device = "Default";
	}
	detect_channels(true);
	if (record_map.channels != 1 && record_map.channels != 2) {
		ERR_PRINT("PulseAudio: Unsupported number of input channels: " + itos(record_map.channels));
		pa_channel_map_init_stereo(&record_map);
	}
	pa_sample_spec spec;
	spec.format = PA_SAMPLE_S16LE;
	spec.rate = mix_rate;
	spec.channels = record_map.channels;

	const uint32_t input_buffer_frames = audio_nearest_power_of_2(30 * mix_rate / 1000);
	const uint32_t input_buffer_size = input_buffer_frames * spec.channels;

	// A second start replaces the first stream instead of leaving it
	// connected and unread.
	capture_finish_device();
	record_stream = pa_stream_new(pa_ctx, "Record", &spec, &record_map);
	if (!record_stream) {
		ERR_PRINT("PulseAudio: pa_stream_new error: " + String(pa_strerror(pa_context_errno(pa_ctx))));
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	pa_buffer_attr attr;
	attr.fragsize = input_buffer_size * sizeof(int16_t);
	attr.maxlength = (uint32_t)-1;
	attr.tlength = (uint32_t)-1;
	attr.prebuf = (uint32_t)-1;
	attr.minreq = (uint32_t)-1;
	const CharString dev = current_capture_device.utf8();
	const int error_code = pa_stream_connect_record(record_stream, current_capture_device == "Default" ? nullptr : dev.get_data(), &attr,
			(pa_stream_flags_t)(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE));
	if (error_code < 0) {
		ERR_PRINT("PulseAudio: pa_stream_connect_record error: " + String(pa_strerror(error_code)));
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	reset_input_buffer(input_buffer_frames);
	print_verbose("PulseAudio: detected " + itos(spec.channels) + " input channels");
	print_verbose("PulseAudio: input buffer frames: " + itos(input_buffer_frames) + " calculated latency: " + itos(input_buffer_frames * 1000 / mix_rate) + "ms");
	return OK;
}

void AudioDriverPulseAudio::capture_finish_device() {
	if (record_stream) {
		const int ret = pa_stream_disconnect(record_stream);
		if (ret != 0) {
			ERR_PRINT("PulseAudio: pa_stream_disconnect error: " + String(pa_strerror(ret)));
		}
		pa_stream_unref(record_stream);
		record_stream = nullptr;
	}
}

Error AudioDriverPulseAudio::capture_start() {
	// Without a connection (never made, or closed by finish) there is no
	// context to make a stream on; libpulse aborts the process on a null one.
	if (!pa_ctx) {
		return ERR_UNAVAILABLE;
	}
	lock();
	const Error err = capture_init_device();
	unlock();
	return err;
}

Error AudioDriverPulseAudio::capture_stop() {
	lock();
	capture_finish_device();
	unlock();
	return OK;
}

void AudioDriverPulseAudio::capture_set_device(const String &p_name) {
	lock();
	pending_capture_device = p_name;
	unlock();
}

String AudioDriverPulseAudio::capture_get_device() {
	lock();
	const String name = current_capture_device;
	unlock();
	return name;
}

Array AudioDriverPulseAudio::capture_get_device_list() {
	source_names.clear();
	source_names.push_back("Default");
	if (!pa_ctx) {
		return source_names;
	}
	lock();
	if (!_wait_request(pa_context_get_source_info_list(pa_ctx, pa_sourcelist_cb, this), "capture_get_device_list")) {
		ERR_PRINT("pa_context_get_source_info_list error");
	}
	unlock();
	return source_names;
}

float AudioDriverPulseAudio::get_latency() {
	if (cached_latency != 0.0f) {
		return cached_latency;
	}
	lock();
	if (play_stream && pa_stream_get_state(play_stream) == PA_STREAM_READY) {
		pa_usec_t usec = 0;
		int negative = 0;
		if (pa_stream_get_latency(play_stream, &usec, &negative) >= 0 && !negative && usec) {
			cached_latency = (float)((double)usec / 1000000.0);
		}
	}
	unlock();
	return cached_latency;
}
