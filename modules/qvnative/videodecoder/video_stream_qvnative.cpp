/*
 * Ties video files to the decoders held by VideoDecoderServer, matched by lower-cased file
 * extension. Loading yields a stream that carries the path without asking for a decoder; the
 * lookup waits until a playback is made, so a stream that loaded can still give a null playback.
 */
#include "modules/qvnative/videodecoder/video_stream_qvnative.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "modules/qvnative/videodecoder/video_decoder_server.h"
#include "modules/qvnative/videodecoder/video_playback_qvnative.h"

Ref<VideoStreamPlayback> VideoStreamQVNative::instance_playback() {
	Ref<VideoStreamPlaybackQVNative> playback = memnew(VideoStreamPlaybackQVNative);
	// A file "intro.WEBM" is looked up as "webm"; a missing server gives the same null as an
	// extension without a decoder.
	const quoven_videodecoder_interface *decoder = VideoDecoderServer::instance ? VideoDecoderServer::instance->get_decoder(file.get_extension().to_lower()) : nullptr;
	if (!decoder) {
		return Ref<VideoStreamPlayback>();
	}
	playback->set_interface(decoder);
	// Passed on once, here: changing the stream's track later affects only playbacks made
	// afterwards.
	playback->set_audio_track(audio_track);
	if (!playback->open_file(file)) {
		return Ref<VideoStreamPlayback>();
	}
	return playback;
}

void VideoStreamQVNative::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamQVNative::set_file);
	ClassDB::bind_method("get_file", &VideoStreamQVNative::get_file);
	// Bit 20 marks the property internal.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "set_file", "get_file");
}

RES ResourceFormatLoaderVideoStreamQVNative::load(const String &p_path, const String &p_original_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return RES();
	}
	memdelete(f);
	Ref<VideoStreamQVNative> stream = memnew(VideoStreamQVNative);
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return stream;
}

void ResourceFormatLoaderVideoStreamQVNative::get_recognized_extensions(List<String> *p_extensions) const {
	if (!VideoDecoderServer::instance) {
		return;
	}
	for (const auto *E = VideoDecoderServer::instance->get_extensions().front(); E; E = E->next()) {
		p_extensions->push_back(E->key());
	}
}

bool ResourceFormatLoaderVideoStreamQVNative::handles_type(const String &p_type) const {
	// The second argument is the ancestor, so a request for a broader type such as Resource does
	// not match.
	return ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderVideoStreamQVNative::get_resource_type(const String &p_path) const {
	const String extension = p_path.get_extension().to_lower();
	// && binds tighter than ?:, so a missing server and an unknown extension both give the empty
	// type.
	return VideoDecoderServer::instance && VideoDecoderServer::instance->get_decoder(extension) ? "VideoStreamQVNative" : "";
}
