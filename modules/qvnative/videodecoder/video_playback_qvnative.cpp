/*
 * Plays a video through a library's decoder record, passing audio to a mix callback and frames to
 * a texture. set_interface comes first, then open_file, play and repeated update calls; cleanup
 * undoes the first two and also runs on destruction. update advances clock and seek sets it, and
 * the picture is fetched until it catches up. pending_index and pending_frames track decoded audio
 * the mixer has not taken, with -1 for none.
 */
#include "modules/qvnative/videodecoder/video_playback_qvnative.h"

#include "core/base/memory.h"
#include "core/classes/image.h"
#include "modules/qvnative/qvnative.h"

#include <cstring>

namespace {

const char *const video_playback_source = "modules/qvnative/videodecoder/video_stream_qvnative";

void video_playback_report(const char *p_function, const char *p_error) {
	_err_print_error(p_function, video_playback_source, __LINE__, p_error);
}

} // namespace

VideoStreamPlaybackQVNative::VideoStreamPlaybackQVNative() {
	texture.instance();
}

VideoStreamPlaybackQVNative::~VideoStreamPlaybackQVNative() {
	cleanup();
}

void VideoStreamPlaybackQVNative::set_interface(const quoven_videodecoder_interface *p_interface) {
	if (!p_interface) {
		video_playback_report("set_interface", "Condition \"p_interface == __null\" is true.");
		return;
	}
	if (interface) {
		// The old decoder must be destroyed through its own record, and its library let go, before
		// both fields are overwritten.
		cleanup();
	}
	interface = p_interface;
	// Held before the first call into the record, so the library stays loaded until cleanup
	// releases it.
	library = QVNative::hold_library(p_interface);
	decoder_data = interface->constructor(this);
}

bool VideoStreamPlaybackQVNative::open_file(const String &p_file) {
	if (!interface) {
		video_playback_report("open_file", "Condition \"interface == __null\" is true. Returned: false");
		return false;
	}
	file = FileAccess::open(p_file, FileAccess::READ);
	if (!interface->open_file(decoder_data, file)) {
		return false;
	}
	channels = interface->get_channels(decoder_data);
	mix_rate = interface->get_mix_rate(decoder_data);
	const quoven_vector2 size = interface->get_frame_size(decoder_data);
	float wh[2];
	// The C type is copied bytewise as two floats, width and then height.
	memcpy(wh, &size, sizeof(wh));
	frame_size = Vector2(wh[0], wh[1]);
	if (channels > 0) {
		// Channels are interleaved: frame n begins at float n * channels, so a stereo buffer has
		// two floats for each frame.
		sample_buffer = (float *)memalloc(sizeof(float) * channels * SAMPLE_BUFFER_FRAMES);
		memset(sample_buffer, 0, sizeof(float) * channels * SAMPLE_BUFFER_FRAMES);
	}
	pending_index = -1;
	pending_frames = 0;
	texture->create((int)frame_size.x, (int)frame_size.y, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	return true;
}

void VideoStreamPlaybackQVNative::cleanup() {
	// The decoder goes first, while the file it was given is still open and its library still
	// held. The resets further down let a second cleanup find nothing to free.
	if (decoder_data) {
		interface->destructor(decoder_data);
	}
	if (sample_buffer) {
		memfree(sample_buffer);
	}
	if (file) {
		file->close();
		memdelete(file);
		file = nullptr;
	}
	channels = -1;
	clock = 0;
	sample_buffer = nullptr;
	interface = nullptr;
	decoder_data = nullptr;
	// Last: letting go may unload the library.
	void *held = library;
	library = nullptr;
	QVNative::release_library(held);
}

void VideoStreamPlaybackQVNative::update_texture() {
	const quoven_pool_byte_array *frame = interface->get_video_frame(decoder_data);
	// No frame ends playback, which also stops the fetch loop in update.
	if (!frame) {
		playing = false;
		return;
	}
	// The C type is read as the engine's own byte pool. RGBA8 takes four bytes a pixel, so a 640
	// by 360 frame means 921600 bytes.
	const PoolVector<uint8_t> &pixels = *reinterpret_cast<const PoolVector<uint8_t> *>(frame);
	Ref<Image> image = memnew(Image((int)frame_size.x, (int)frame_size.y, false, Image::FORMAT_RGBA8, pixels));
	texture->set_data(image);
}

void VideoStreamPlaybackQVNative::update(float p_delta) {
	// Returning before clock advances means a pause adds no time to catch up on afterwards.
	if (!playing || paused || !file) {
		return;
	}
	clock += p_delta;
	if (!interface) {
		video_playback_report("update", "Condition \"interface == __null\" is true.");
		return;
	}
	interface->update(decoder_data, p_delta);
	if (mix_callback && channels > 0) {
		// Leftovers go out first. If 100 stereo frames were decoded and 60 taken, pending_index is
		// 60 and pending_frames 40, so this call starts at float 120; once those 40 are taken, the
		// next batch is decoded in the same update.
		if (pending_index >= 0) {
			const int taken = mix_callback(mix_udata, sample_buffer + pending_index * channels, pending_frames);
			if (taken >= pending_frames) {
				pending_index = -1;
			} else {
				pending_frames -= taken;
				pending_index += taken;
			}
		}
		// Decoding writes from the start of the buffer, so it has to wait until nothing is
		// pending, or untaken frames would be overwritten.
		if (pending_index < 0) {
			pending_frames = interface->get_audio_frames(decoder_data, sample_buffer, SAMPLE_BUFFER_FRAMES);
			// A decoder claiming more frames than the buffer holds is held to the buffer.
			pending_frames = CLAMP(pending_frames, 0, (int)SAMPLE_BUFFER_FRAMES);
			const int taken = mix_callback(mix_udata, sample_buffer, pending_frames);
			if (taken >= pending_frames) {
				pending_index = -1;
			} else {
				pending_index = taken;
				pending_frames -= taken;
			}
		}
	}
	// After a jump back the decoder may already stand at or beyond clock, so the loop below would
	// fetch nothing and leave the old picture; one frame is fetched regardless.
	if (seek_backward) {
		update_texture();
		seek_backward = false;
	}
	// Each fetch replaces the texture, so the last one is what remains visible. The cap bounds the
	// work of one update, and a decoder further behind catches up over the following ones.
	for (int fetched = 0; fetched < MAX_FRAMES_PER_UPDATE && playing && interface->get_playback_position(decoder_data) < clock; fetched++) {
		update_texture();
	}
}

void VideoStreamPlaybackQVNative::seek(float p_time) {
	if (!interface) {
		video_playback_report("seek", "Condition \"interface == __null\" is true.");
		return;
	}
	interface->seek(decoder_data, p_time);
	// Compared before clock is overwritten: going from 10 to 4 sets the flag, while 4 to 10 leaves
	// the catching up to update's loop.
	if (p_time < clock) {
		seek_backward = true;
	}
	clock = p_time;
	if (sample_buffer) {
		memset(sample_buffer, 0, sizeof(float) * channels * SAMPLE_BUFFER_FRAMES);
	}
	// Audio decoded for the old position is discarded, not mixed after the jump.
	pending_index = -1;
	pending_frames = 0;
}

void VideoStreamPlaybackQVNative::stop() {
	// Rewinds only a running playback. As play calls this first, playing again while running
	// restarts at 0, whereas a seek to 3 made while stopped is kept and play begins there.
	if (playing) {
		seek(0);
	}
	playing = false;
}

void VideoStreamPlaybackQVNative::play() {
	stop();
	playing = true;
}

float VideoStreamPlaybackQVNative::get_length() const {
	if (!interface) {
		video_playback_report("get_length", "Condition \"interface == __null\" is true. Returned: 0");
		return 0;
	}
	return interface->get_length(decoder_data);
}

float VideoStreamPlaybackQVNative::get_playback_position() const {
	if (!interface) {
		video_playback_report("get_playback_position", "Condition \"interface == __null\" is true. Returned: 0");
		return 0;
	}
	return interface->get_playback_position(decoder_data);
}

void VideoStreamPlaybackQVNative::set_audio_track(int p_idx) {
	if (!interface) {
		video_playback_report("set_audio_track", "Condition \"interface == __null\" is true.");
		return;
	}
	interface->set_audio_track(decoder_data, p_idx);
}

void VideoStreamPlaybackQVNative::set_mix_callback(AudioMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_udata = p_userdata;
}

int VideoStreamPlaybackQVNative::get_channels() const {
	if (!interface) {
		video_playback_report("get_channels", "Condition \"interface == __null\" is true. Returned: 0");
		return 0;
	}
	// Until a file is opened the field is -1, which callers see as 0.
	return channels < 0 ? 0 : channels;
}

int VideoStreamPlaybackQVNative::get_mix_rate() const {
	if (!interface) {
		video_playback_report("get_mix_rate", "Condition \"interface == __null\" is true. Returned: 0");
		return 0;
	}
	return mix_rate;
}
