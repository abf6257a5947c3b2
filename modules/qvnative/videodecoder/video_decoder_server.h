#ifndef QV_NATIVE_VIDEO_DECODER_SERVER_H
#define QV_NATIVE_VIDEO_DECODER_SERVER_H

// VideoDecoderServer: the video decoders native libraries registered, by
// file extension. It lives for the whole process; the last decoder to claim
// an extension serves it. A library's records leave with the library, and
// each playback holds the library that made it loaded until it is released,
// so no stream ever calls into code that was unloaded.

#include "core/string/ustring.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "modules/qvnative/include/quoven_native.h"

struct VideoDecoderQVNative {
	const quoven_videodecoder_interface *interface = nullptr; // the library's, never copied
	void *library = nullptr; // the loader's handle of the library holding the record, null when unknown
	String name;
	Vector<String> file_extensions; // as the library gave them
};

class VideoDecoderServer {
	Vector<VideoDecoderQVNative *> decoders; // registration order; the position is the index
	Map<String, int> extensions; // extension to decoder index

public:
	static VideoDecoderServer *instance;

	void register_decoder(const quoven_videodecoder_interface *p_interface);
	// The decoder serving p_extension (compared exactly), or null.
	const quoven_videodecoder_interface *get_decoder(const String &p_extension) const;
	const Map<String, int> &get_extensions() const { return extensions; }
	// Forgets the records of the library the loader handle names (once it is
	// unloaded: the handle serves only as their key).
	void remove_decoders_of(void *p_library);

	VideoDecoderServer();
	~VideoDecoderServer();
};

extern "C" {
quoven_int quoven_videodecoder_file_read(void *p_file, uint8_t *p_buf, int p_size);
int64_t quoven_videodecoder_file_seek(void *p_file, int64_t p_offset, int p_whence);
void quoven_videodecoder_register_decoder(const quoven_videodecoder_interface *p_interface);
}

#endif // QV_NATIVE_VIDEO_DECODER_SERVER_H
