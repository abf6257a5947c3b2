#ifndef QV_AUDIO_FUZZ_SUPPORT_H
#define QV_AUDIO_FUZZ_SUPPORT_H

// What the audio stream fuzz targets share: a silent driver the server mixes
// for, a marker value no decoder or resampler writes, the one-time core
// set-up, and the settings and an audio server, made for the first input and
// kept for the run: the inputs' playbacks mix on their own and leave nothing
// in the server, while making the settings cost far more than most inputs.

#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_at_exit.h"
#include "servers/audio_server.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

namespace audio_fuzz {

// No decoder or resampler writes this value.
const float UNWRITTEN = 12345.678f;

class FuzzDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Fuzz"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
	// One mix step as a device thread would ask for it.
	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer); }
};

inline void initialize() {
	static TestOS os;
	os.initialize_core();
	register_core_types();
}

// The settings and the audio server over the fuzz driver.
struct Kept {
	FuzzDriver driver;
	ProjectSettings *settings = nullptr;
	AudioServer *server = nullptr;

	Kept() {
		driver.set_singleton();
		settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(AudioServer);
		server->init();
	}
	~Kept() {
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
};

// Runs p_body on the input with the kept audio server over the fuzz driver.
inline void with_audio_server(void (*p_body)(const uint8_t *, size_t), const uint8_t *p_data, size_t p_size) {
	fuzz_exit::kept<Kept>();
	p_body(p_data, p_size);
}

} // namespace audio_fuzz

#endif // QV_AUDIO_FUZZ_SUPPORT_H
