// A sample stream built from outside bytes (as a ".sample" resource would
// restore it): a 16-byte header chooses format, channels, loop mode, loop
// points, rates and the rate scale, the rest is the data. Mixing it in
// steps of every size must stay inside the data block, never hang, and
// write every frame it is asked for.

#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "scene/resources/audio_stream_sample.h"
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

struct Header {
	uint8_t format, flags;
	int16_t loop_begin, loop_end;
	uint16_t mix_rate;
	uint8_t scale_code;
	uint8_t seek_code;
	uint8_t steps[8];
};

} // namespace

static void _mix_sample(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < sizeof(Header) || size > (1 << 16)) {
		return 0;
	}
	FuzzDriver driver;
	driver.set_singleton();
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	AudioServer *server = memnew(AudioServer);
	server->init();
	_mix_sample(data, size);
	memdelete(server);
	if (settings) {
		memdelete(settings);
	}
	return 0;
}

static void _mix_sample(const uint8_t *data, size_t size) {
	Header h;
	memcpy(&h, data, sizeof(h));

	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(h.format % 4); // 3 is no format at all
	sample->set_stereo(h.flags & 1);
	sample->set_loop_mode((h.flags >> 1) % 5); // 4 is no mode at all
	sample->set_loop_begin(h.loop_begin);
	sample->set_loop_end(h.loop_end);
	sample->set_mix_rate(h.mix_rate ? h.mix_rate : 1);
	PoolVector<uint8_t> bytes;
	bytes.resize(size - sizeof(Header));
	if (bytes.size()) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data + sizeof(Header), bytes.size());
	}
	sample->set_data(bytes);

	// Scales from 1/16 to 16, and two that are not numbers to play at.
	float scale = std::ldexp(1.0f, (h.scale_code % 9) - 4);
	if (h.scale_code == 255) {
		scale = NAN;
	} else if (h.scale_code == 254) {
		scale = -2.0f;
	}
	Ref<AudioStreamPlayback> pb = sample->instance_playback();
	pb->start(h.seek_code / 16.0f);
	AudioFrame buffer[1024];
	for (int i = 0; i < 8; i++) {
		const int frames = (h.steps[i] * 4) % 1025;
		for (int f = 0; f < frames; f++) {
			buffer[f] = AudioFrame(UNWRITTEN, UNWRITTEN);
		}
		pb->mix(buffer, scale, frames);
		for (int f = 0; f < frames; f++) {
			if (buffer[f].l == UNWRITTEN || buffer[f].r == UNWRITTEN) {
				__builtin_trap(); // a frame left unwritten
			}
		}
	}
	pb->get_playback_position();
	pb->seek(h.seek_code / 8.0f);
}
