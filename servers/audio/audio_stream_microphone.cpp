/*
 * Feeds captured input into the mix. start turns the driver's capture on, _mix_internal turns ring
 * entries into stereo frames, and stop, which the destructor also calls, turns capture off. The
 * capturing flag doubles as the playing state and makes repeated calls of start or stop harmless.
 */
#include "servers/audio/audio_stream_microphone.h"

#include "core/config/project_settings.h"
#include "servers/audio_server.h"

void AudioStreamPlaybackMicrophone::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	AudioDriver *driver = AudioDriver::get_singleton();
	driver->lock();
	const Vector<int32_t> ring = driver->get_input_buffer();
	const uint32_t fill = driver->get_input_fill();
	const int rate = driver->get_mix_rate();
	const uint32_t size = (uint32_t)ring.size();
	// Counted in ring entries, two to a frame: at 44100 Hz, 2 * 2205 = 4410. The cap at half the
	// ring keeps the threshold within reach of a short ring.
	uint32_t delay = 2 * (uint32_t)(rate / 20);
	delay = MIN(delay, size >> 1);
	if (delay > fill) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		read_position = 0;
	} else {
		const int32_t *data = ring.ptr();
		for (int i = 0; i < p_frames; i++) {
			// With an empty ring, delay and fill can both be 0; this test then keeps data from
			// being read.
			if (read_position < fill && read_position < size) {
				float side[2];
				for (int c = 0; c < 2; c++) {
					// The top 16 bits scale to -1 up to just under 1: 0x40000000 gives 16384, then
					// 0.5.
					side[c] = (float)(data[read_position] >> 16) / 32768.0f;
					read_position++;
					if (read_position >= size) {
						read_position = 0;
					}
				}
				p_buffer[i] = AudioFrame(side[0], side[1]);
			} else {
				p_buffer[i] = AudioFrame(0, 0);
			}
		}
	}
	driver->unlock();
}

float AudioStreamPlaybackMicrophone::get_stream_sampling_rate() {
	return (float)AudioDriver::get_singleton()->get_mix_rate();
}

void AudioStreamPlaybackMicrophone::start(float p_from_pos) {
	if (capturing.load()) {
		return;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !(bool)settings->get("audio/enable_audio_input")) {
		WARN_PRINT("Need to enable Project settings > Audio > Enable Audio Input option to use capturing.");
		return;
	}
	read_position = 0;
	if (AudioDriver::get_singleton()->capture_start() != OK) {
		return;
	}
	// Set last, so a failed capture_start leaves the playback stopped and free to try again.
	capturing.store(true, std::memory_order_release);
	_begin_resample();
}

void AudioStreamPlaybackMicrophone::stop() {
	if (capturing.load()) {
		AudioDriver::get_singleton()->capture_stop();
		capturing.store(false, std::memory_order_release);
	}
}

AudioStreamPlaybackMicrophone::~AudioStreamPlaybackMicrophone() {
	if (owner_stream.is_valid()) {
		owner_stream->live_playbacks.erase(this);
	}
	stop();
}

Ref<AudioStreamPlayback> AudioStreamMicrophone::instance_playback() {
	Ref<AudioStreamPlaybackMicrophone> playback;
	playback.instance();
	live_playbacks.insert(playback.ptr());
	playback->owner_stream = Ref<AudioStreamMicrophone>(this);
	return playback;
}
