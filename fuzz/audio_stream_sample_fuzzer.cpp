// A sample stream built from outside bytes (as a ".sample" resource would
// restore it): a 16-byte header chooses format, channels, loop mode, loop
// points, rates and the rate scale, the rest is the data. Mixing it in
// steps of every size must stay inside the data block, never hang, and
// write every frame it is asked for.

#include "fuzz/audio_fuzz_support.h"
#include "scene/resources/audio_stream_sample.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using audio_fuzz::UNWRITTEN;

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
	audio_fuzz::initialize();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < sizeof(Header) || size > (1 << 16)) {
		return 0;
	}
	audio_fuzz::with_audio_server(_mix_sample, data, size);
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
	// Read as signed, so negative rates (which the setter stores) are mixed too.
	sample->set_mix_rate(h.mix_rate ? (int16_t)h.mix_rate : 1);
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
