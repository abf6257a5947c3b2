// WebM video files on arbitrary bytes: the container through libwebm's
// parser, track choice, VP8/VP9 pictures and Vorbis/Opus sound (Xiph-laced
// headers from the file) through a playback played to its end; never a
// crash, a hang or a playback that never ends.

#include "fuzz/video_fuzz_support.h"
#include "modules/webm/video_stream_webm.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	video_fuzz::initialize();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > video_fuzz::MAX_INPUT) {
		return 0;
	}
	static FuzzTempFile file("input.webm"); // one file for the run, rewritten by each input
	const String path = file.write(data, size);
	if (path.empty()) {
		return 0;
	}
	fuzz_exit::kept<video_fuzz::Servers>();
	for (int track = 0; track < 2; track++) {
		Ref<VideoStreamWebm> stream = memnew(VideoStreamWebm);
		stream->set_file(path);
		stream->set_audio_track(track);
		video_fuzz::play(stream);
	}
	return 0;
}
