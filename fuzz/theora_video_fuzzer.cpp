// Ogg Theora video files on arbitrary bytes: pages, stream choice, the
// codec headers, pictures and sound through a playback played to its end;
// never a crash, a hang or a playback that never ends.

#include "fuzz/video_fuzz_support.h"
#include "modules/theora/video_stream_theora.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	video_fuzz::initialize();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > video_fuzz::MAX_INPUT) {
		return 0;
	}
	static FuzzTempFile file("input.ogv"); // one file for the run, rewritten by each input
	const String path = file.write(data, size);
	if (path.empty()) {
		return 0;
	}
	fuzz_exit::kept<video_fuzz::Servers>();
	for (int track = 0; track < 2; track++) {
		Ref<VideoStreamTheora> stream = memnew(VideoStreamTheora);
		stream->set_file(path);
		stream->set_audio_track(track);
		video_fuzz::play(stream);
	}
	return 0;
}
