#include "servers/audio/audio_driver_dummy.h"

#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/os/os.h"

Error AudioDriverDummy::init() {
	// A driver started again without a finish (an OS set up twice in one
	// process) would have two threads on one device.
	finish();
	started = false;
	thread_done = false;
	stop_requested = false;
	sample_buffer = nullptr;

	mix_rate = audio_mix_rate_setting();
	output_channels = 2;
	period_frames = audio_nearest_power_of_2(mix_rate * (uint32_t)audio_output_latency_setting() / 1000);

	if (period_frames * output_channels != 0) {
		sample_buffer = (int32_t *)memalloc(sizeof(int32_t) * period_frames * output_channels);
	}
	driver_mutex = Mutex::create(true);
	mix_thread = Thread::create(AudioDriverDummy::thread_func, this);
	return OK;
}

void AudioDriverDummy::thread_func(void *p_udata) {
	AudioDriverDummy *ad = (AudioDriverDummy *)p_udata;
	// A zero rate would make the period infinite; the setting is refused
	// elsewhere, this keeps the thread sane if it slips through.
	const uint32_t usec = ad->mix_rate ? (uint32_t)((float)ad->period_frames / (float)ad->mix_rate * 1000000.0f) : 1000;
	while (!ad->stop_requested) {
		// A period of 0 frames (a latency below one frame) has no buffer,
		// and the mix is still called: the server takes 0 frames as nothing
		// to mix, and its clock of the last mix moves on.
		if (ad->started) {
			ad->lock();
			// Without its buffer (the allocator refused it) the period is
			// mixed as no frames: nothing is written, and the clock of the
			// last mix still moves.
			ad->audio_server_process(ad->sample_buffer ? ad->period_frames : 0, ad->sample_buffer);
			ad->unlock();
		}
		// A period of 0 frames would make a delay of 0 us, and this loop
		// would spin a core doing nothing: it waits 1 ms instead.
		OS::get_singleton()->delay_usec(usec ? usec : 1000);
	}
	ad->thread_done = true;
}

void AudioDriverDummy::lock() {
	if (driver_mutex) {
		driver_mutex->lock();
	}
}

void AudioDriverDummy::unlock() {
	if (driver_mutex) {
		driver_mutex->unlock();
	}
}

void AudioDriverDummy::finish() {
	if (!mix_thread) {
		if (driver_mutex) {
			memdelete(driver_mutex);
			driver_mutex = nullptr;
		}
		if (sample_buffer) {
			memfree(sample_buffer);
			sample_buffer = nullptr;
		}
		return;
	}
	stop_requested = true;
	Thread::wait_to_finish(mix_thread);
	if (sample_buffer) {
		memfree(sample_buffer);
		sample_buffer = nullptr;
	}
	memdelete(mix_thread);
	mix_thread = nullptr;
	memdelete(driver_mutex);
	driver_mutex = nullptr;
}
