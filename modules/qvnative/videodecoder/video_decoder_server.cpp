/*
 * Keeps decoder records in a vector, with a map from file extension to position in it, and offers
 * libraries C functions to register a decoder and to read and seek an engine file. Registration
 * checks a record, tags it with its library and claims its extensions. Removal rebuilds the map,
 * because positions shift.
 */
#include "modules/qvnative/videodecoder/video_decoder_server.h"

#include "core/io/file_access.h"
#include "modules/qvnative/qvnative.h"

VideoDecoderServer *VideoDecoderServer::instance = nullptr;

namespace {

// The pointer above is set to null by constant initialisation, which comes before this constructor
// runs, so it cannot wipe out the address stored there.
VideoDecoderServer video_decoder_server_static;

// Whether a record has every entry the engine calls.
bool video_decoder_complete(const quoven_videodecoder_interface *p_i) {
	return p_i->constructor && p_i->destructor && p_i->get_decoder_name && p_i->get_file_extensions && p_i->open_file &&
			p_i->get_length && p_i->get_playback_position && p_i->seek && p_i->set_audio_track && p_i->update &&
			p_i->get_video_frame && p_i->get_audio_frames && p_i->get_channels && p_i->get_mix_rate && p_i->get_frame_size;
}

} // namespace

VideoDecoderServer::VideoDecoderServer() {
	instance = this;
}

VideoDecoderServer::~VideoDecoderServer() {
	// Frees the server's own bookkeeping; the interface records belong to the libraries.
	for (int i = 0; i < decoders.size(); i++) {
		memdelete(decoders[i]);
	}
	decoders.resize(0);
	instance = nullptr;
}

void VideoDecoderServer::register_decoder(const quoven_videodecoder_interface *p_interface) {
	// Every entry is called without a test later: a record missing one is
	// refused now rather than crashing the first playback.
	ERR_FAIL_COND_MSG(!p_interface || !video_decoder_complete(p_interface), "A video decoder record with a missing entry is refused.");
	VideoDecoderQVNative *decoder = memnew(VideoDecoderQVNative);
	decoder->interface = p_interface;
	decoder->library = QVNative::library_holding(p_interface);
	decoder->name = String(p_interface->get_decoder_name());
	// Starts at zero so that a callback leaving it untouched yields no extensions. Such a decoder
	// is kept, but no lookup finds it.
	int count = 0;
	const char **names = p_interface->get_file_extensions(&count);
	for (int i = 0; names && i < count; i++) {
		decoder->file_extensions.push_back(String(names[i]));
	}
	const int index = decoders.size();
	for (int i = 0; i < decoder->file_extensions.size(); i++) {
		extensions[decoder->file_extensions[i]] = index;
	}
	decoders.push_back(decoder);
}

void VideoDecoderServer::remove_decoders_of(void *p_library) {
	// Null marks records whose library is unknown; as a key it would match all of those.
	if (!p_library) {
		return;
	}
	Vector<VideoDecoderQVNative *> kept;
	for (int i = 0; i < decoders.size(); i++) {
		if (decoders[i]->library == p_library) {
			memdelete(decoders[i]);
		} else {
			kept.push_back(decoders[i]);
		}
	}
	if (kept.size() == decoders.size()) {
		return;
	}
	// The remaining registrations claim their extensions again, in order.
	decoders = kept;
	// Suppose decoders 0 and 1 both claim "webm", so the map says 1. Removing decoder 1 rebuilds
	// the entry as 0 and the earlier one serves again; removing decoder 0 instead moves the other
	// down to 0, where the old entry would point past the end.
	extensions.clear();
	for (int i = 0; i < decoders.size(); i++) {
		for (int j = 0; j < decoders[i]->file_extensions.size(); j++) {
			extensions[decoders[i]->file_extensions[j]] = i;
		}
	}
}

const quoven_videodecoder_interface *VideoDecoderServer::get_decoder(const String &p_extension) const {
	const auto *E = extensions.find(p_extension);
	return E ? decoders[E->value()]->interface : nullptr;
}

extern "C" {

quoven_int quoven_videodecoder_file_read(void *p_file, uint8_t *p_buf, int p_size) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	// The file's own reader refuses a negative count.
	if (!file) {
		return -1;
	}
	return file->get_buffer(p_buf, p_size);
}

// Returns the new position, or -1 for a refused move, which leaves the file where it was. With 100
// bytes, whence 2 and offset -10 lands on 90, while -101 is refused; whence 1 at position 30
// refuses -31.
int64_t quoven_videodecoder_file_seek(void *p_file, int64_t p_offset, int p_whence) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	if (!file) {
		return -1;
	}
	const int64_t len = (int64_t)file->get_len();
	switch (p_whence) {
		case 0:
			if (p_offset < 0 || p_offset > len) {
				return -1;
			}
			file->seek(p_offset);
			break;
		case 1: {
			const int64_t pos = (int64_t)file->get_position();
			if (p_offset < 0 && -p_offset > pos) {
				return -1;
			}
			file->seek(pos + p_offset);
		} break;
		case 2:
			if (p_offset > 0 || -p_offset > len) {
				return -1;
			}
			file->seek_end(p_offset);
			break;
		default:
			// Another whence value moves nothing and answers with the length, so a decoder can
			// learn the size without losing its place.
			return len;
	}
	return (int64_t)file->get_position();
}

void quoven_videodecoder_register_decoder(const quoven_videodecoder_interface *p_interface) {
	// Before the server is constructed and after it is destroyed there is no instance, and the
	// registration is dropped.
	if (VideoDecoderServer::instance) {
		VideoDecoderServer::instance->register_decoder(p_interface);
	}
}
}
