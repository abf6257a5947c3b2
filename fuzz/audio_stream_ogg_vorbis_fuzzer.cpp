// The Ogg Vorbis stream on outside bytes: set_data probes and stores them
// (or refuses them and keeps nothing), and a playback of what it accepted
// decodes, seeks and loops without a crash, a hang or an unwritten frame.

#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "servers/audio_server.h"
#include "tests/support/test_os.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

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
};

void _play(const uint8_t *data, size_t size) {
	Ref<AudioStreamOGGVorbis> ogg;
	ogg.instance();
	PoolVector<uint8_t> bytes;
	bytes.resize(size);
	if (size) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data, size);
	}
	ogg->set_data(bytes);
	Ref<AudioStreamPlayback> pb = ogg->instance_playback();
	if (pb.is_null()) {
		return;
	}
	// The last byte picks the loop and its offset, so both roads are taken.
	ogg->set_loop(data[size - 1] & 1);
	ogg->set_loop_offset((data[size - 1] >> 1) / 64.0f - 0.5f);
	pb->start();
	AudioFrame buffer[1024];
	for (int step = 0; step < 16 && pb->is_playing(); step++) {
		for (int i = 0; i < 1024; i++) {
			buffer[i] = AudioFrame(UNWRITTEN, UNWRITTEN);
		}
		pb->mix(buffer, step & 1 ? 1.5f : 1.0f, 1024);
		for (int i = 0; i < 1024; i++) {
			if (buffer[i].l == UNWRITTEN && buffer[i].r == UNWRITTEN) {
				__builtin_trap(); // a frame left unwritten
			}
		}
		if (step == 7) {
			pb->seek(0.05f);
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size == 0 || size > (1 << 18)) {
		return 0;
	}
	FuzzDriver driver;
	driver.set_singleton();
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	AudioServer *server = memnew(AudioServer);
	server->init();
	_play(data, size);
	memdelete(server);
	if (settings) {
		memdelete(settings);
	}
	return 0;
}
