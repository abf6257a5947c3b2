#ifndef QV_TEST_AUDIO_TEST_DRIVER_H
#define QV_TEST_AUDIO_TEST_DRIVER_H

// AudioTestDriver: a driver without a thread, so a test runs the mix itself
// (process) and reads the exact 32-bit samples the server hands a device.
// AudioServerFixture makes it the driver in use and brings up a server with
// "Master" at 44100 Hz; SineSource is a mix callback that writes a known
// signal into one bus.

#include "core/config/project_settings.h"
#include "servers/audio_server.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

class AudioTestDriver : public AudioDriver {
public:
	int rate = 44100;
	SpeakerMode mode = SPEAKER_MODE_STEREO;
	int locks = 0; // lock calls not yet matched by unlock

	const char *get_name() const override { return "Test"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return rate; }
	SpeakerMode get_speaker_mode() const override { return mode; }
	void lock() override { locks++; }
	void unlock() override { locks--; }
	void finish() override {}

	// p_frames frames of 2 * (mode + 1) samples each.
	std::vector<int32_t> process(int p_frames) {
		std::vector<int32_t> out((size_t)p_frames * 2 * (mode + 1), 0x55555555);
		audio_server_process(p_frames, out.data());
		return out;
	}
	// Into the caller's buffer, so that the call itself allocates nothing.
	void process_into(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer); }
	void write_input(int32_t p_sample) { input_buffer_write(p_sample); }
	void reset_input(unsigned int p_frames) { reset_input_buffer(p_frames); }
};

// A constant or a sine written into one channel of one bus at every step.
struct SineSource {
	int bus = 0;
	int channel = 0;
	float amplitude = 0.5f;
	float hz = 0.0f; // 0: a constant of amplitude
	double phase = 0.0;
	int calls = 0;

	static void mix(void *p_self) {
		SineSource *s = (SineSource *)p_self;
		AudioServer *as = AudioServer::get_singleton();
		AudioFrame *buf = as->thread_get_channel_mix_buffer(s->bus, s->channel);
		s->calls++;
		for (uint32_t i = 0; i < as->get_mix_step_frames(); i++) {
			float v = s->amplitude;
			if (s->hz > 0) {
				v = s->amplitude * (float)std::sin(s->phase);
				s->phase += 2.0 * M_PI * s->hz / as->get_mix_rate();
			}
			buf[i] += AudioFrame(v, v);
		}
	}
};

class AudioServerFixture : public testing::Test {
protected:
	ProjectSettings *settings = nullptr; // owned when made here
	AudioTestDriver driver;
	AudioServer *server = nullptr;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		driver.set_singleton();
		server = memnew(AudioServer);
		server->init();
	}

	void TearDown() override {
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
};

#endif // QV_TEST_AUDIO_TEST_DRIVER_H
