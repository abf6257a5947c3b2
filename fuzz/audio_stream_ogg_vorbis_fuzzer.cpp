// The Ogg Vorbis stream on outside bytes: set_data probes and stores them
// (or refuses them and keeps nothing), and a playback of what it accepted
// decodes, seeks and loops without a crash, a hang or an unwritten frame.

#include "fuzz/audio_fuzz_support.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using audio_fuzz::UNWRITTEN;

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
	audio_fuzz::initialize();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size == 0 || size > (1 << 18)) {
		return 0;
	}
	audio_fuzz::with_audio_server(_play, data, size);
	return 0;
}
