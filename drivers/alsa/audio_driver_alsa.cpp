#include "drivers/alsa/audio_driver_alsa.h"

#include "core/base/error_macros.h"
#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

Array AudioDriverALSA::get_device_list() {
	Array list;
	list.push_back("Default");
	void **hints = nullptr;
	if (snd_device_name_hint(-1, "pcm", &hints) < 0) {
		return list;
	}
	for (void **n = hints; *n != nullptr; n++) {
		char *name = snd_device_name_get_hint(*n, "NAME");
		char *desc = snd_device_name_get_hint(*n, "DESC");
		if (name != nullptr && !strncmp(name, "plughw", 6)) {
			if (desc) {
				list.push_back(String(name) + ";" + String(desc));
			} else {
				list.push_back(String(name));
			}
		}
		if (desc != nullptr) {
			free(desc);
		}
		if (name != nullptr) {
			free(name);
		}
	}
	snd_device_name_free_hint(hints);
	return list;
}

// Prints the refused parameter as the ALSA tools do, then fails the open.
#define CHECK_FAIL(m_cond)                                        \
	if (m_cond) {                                                 \
		fprintf(stderr, "ALSA ERR: %s\n", snd_strerror(status)); \
		if (pcm) {                                                \
			snd_pcm_close(pcm);                                   \
			pcm = nullptr;                                        \
		}                                                         \
		ERR_FAIL_COND_V(m_cond, ERR_CANT_OPEN);                   \
	}

Error AudioDriverALSA::init_device() {
	// Only asked of the device below, which answers the rate it runs at.
	mix_rate = audio_mix_rate_as_set();
	mix_channels = 2;

	if (current_device != "Default" && get_device_list().find(current_device) == -1) {
		current_device = "Default";
		pending_device = "Default";
	}

	const int semicolon = current_device.find(";");
	const String device = current_device == "Default" ? String("default") : semicolon == -1 ? current_device : current_device.substr(0, semicolon);
	int status = snd_pcm_open(&pcm, device.utf8().get_data(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	if (status < 0) {
		pcm = nullptr;
	}
	ERR_FAIL_COND_V(status < 0, ERR_CANT_OPEN);

	snd_pcm_hw_params_t *hwparams;
	snd_pcm_hw_params_alloca(&hwparams);
	status = snd_pcm_hw_params_any(pcm, hwparams);
	CHECK_FAIL(status < 0);
	status = snd_pcm_hw_params_set_access(pcm, hwparams, SND_PCM_ACCESS_RW_INTERLEAVED);
	CHECK_FAIL(status < 0);
	status = snd_pcm_hw_params_set_format(pcm, hwparams, SND_PCM_FORMAT_S16_LE);
	CHECK_FAIL(status < 0);
	status = snd_pcm_hw_params_set_channels(pcm, hwparams, 2);
	CHECK_FAIL(status < 0);
	unsigned int rate = mix_rate;
	status = snd_pcm_hw_params_set_rate_near(pcm, hwparams, &rate, nullptr);
	CHECK_FAIL(status < 0);
	// The latency text below divides by the rate: a device answering a rate
	// of 0 would end the game with an integer division by zero. The setting
	// then becomes the rate itself, and the asked value may be 0 too (it is
	// handed to the device unchecked), so it is checked as the drivers that
	// take it as their rate check it.
	mix_rate = rate ? rate : audio_mix_rate_setting();

	unsigned int periods = 2;
	const uint32_t latency = (uint32_t)audio_output_latency_setting();
	period_frames = audio_nearest_power_of_2(latency * mix_rate / 1000);
	device_buffer_size = period_frames * periods;
	status = snd_pcm_hw_params_set_buffer_size_near(pcm, hwparams, &device_buffer_size);
	CHECK_FAIL(status < 0);
	status = snd_pcm_hw_params_set_period_size_near(pcm, hwparams, &period_frames, nullptr);
	CHECK_FAIL(status < 0);
	print_verbose("Audio buffer frames: " + itos(period_frames) + " calculated latency: " + itos(period_frames * 1000 / mix_rate) + "ms");
	status = snd_pcm_hw_params_set_periods_near(pcm, hwparams, &periods, nullptr);
	CHECK_FAIL(status < 0);
	status = snd_pcm_hw_params(pcm, hwparams);
	CHECK_FAIL(status < 0);

	snd_pcm_sw_params_t *swparams;
	snd_pcm_sw_params_alloca(&swparams);
	status = snd_pcm_sw_params_current(pcm, swparams);
	CHECK_FAIL(status < 0);
	status = snd_pcm_sw_params_set_avail_min(pcm, swparams, period_frames);
	CHECK_FAIL(status < 0);
	status = snd_pcm_sw_params_set_start_threshold(pcm, swparams, 1);
	CHECK_FAIL(status < 0);
	status = snd_pcm_sw_params(pcm, swparams);
	CHECK_FAIL(status < 0);

	mix_samples.resize(period_frames * mix_channels);
	out_samples.resize(period_frames * mix_channels);
	return OK;
}

Error AudioDriverALSA::init() {
	// A driver started again without a finish (an OS set up twice in one
	// process) would have two threads on one device, and the first one's
	// thread and PCM would never be joined or closed.
	finish();
	started = false;
	stop_requested = false;
	const Error err = init_device();
	if (err == OK) {
		driver_mutex = Mutex::create(true);
		mix_thread = Thread::create(AudioDriverALSA::thread_func, this);
	}
	return err;
}

void AudioDriverALSA::_write_period() {
	QV_REPORTS_AS("thread_func"); // one pass of the driver thread
	const int samples = (int)period_frames * mix_channels;
	int16_t *out = out_samples.ptrw();
	if (started) {
		int32_t *mix = mix_samples.ptrw();
		audio_server_process((int)period_frames, mix);
		for (int i = 0; i < samples; i++) {
			out[i] = mix[i] >> 16;
		}
	} else {
		for (int i = 0; i < samples; i++) {
			out[i] = 0;
		}
	}

	snd_pcm_uframes_t remaining = period_frames;
	int written = 0;
	while (remaining && !stop_requested) {
		const snd_pcm_sframes_t n = snd_pcm_writei(pcm, out_samples.ptr() + written * mix_channels, remaining);
		if (n > 0) {
			written += n;
			remaining -= n;
		} else if (n == -EAGAIN) {
			unlock();
			OS::get_singleton()->delay_usec(1000);
			lock();
		} else {
			const int err = snd_pcm_recover(pcm, n, 0);
			if (err < 0) {
				ERR_PRINT("ALSA: Failed and can't recover: " + String(snd_strerror(err)));
				started = false;
				stop_requested = true;
			}
		}
	}
}

void AudioDriverALSA::thread_func(void *p_udata) {
	AudioDriverALSA *ad = (AudioDriverALSA *)p_udata;
	while (!ad->stop_requested) {
		ad->lock();
		ad->_write_period();
		if (ad->current_device != ad->pending_device) {
			ad->current_device = ad->pending_device;
			snd_pcm_close(ad->pcm);
			ad->pcm = nullptr;
			if (ad->init_device() != OK) {
				ERR_PRINT("ALSA: init_device error");
				ad->current_device = "Default";
				ad->pending_device = "Default";
				if (ad->init_device() != OK) {
					ad->started = false;
					ad->stop_requested = true;
				}
			}
		}
		ad->unlock();
	}
}

void AudioDriverALSA::set_device(String p_device) {
	lock();
	pending_device = p_device;
	unlock();
}

void AudioDriverALSA::lock() {
	if (driver_mutex) {
		driver_mutex->lock();
	}
}

void AudioDriverALSA::unlock() {
	if (driver_mutex) {
		driver_mutex->unlock();
	}
}

void AudioDriverALSA::finish() {
	if (mix_thread) {
		stop_requested = true;
		Thread::wait_to_finish(mix_thread);
		memdelete(mix_thread);
		mix_thread = nullptr;
	}
	if (driver_mutex) {
		memdelete(driver_mutex);
		driver_mutex = nullptr;
	}
	if (pcm) {
		snd_pcm_close(pcm);
		pcm = nullptr;
	}
}
