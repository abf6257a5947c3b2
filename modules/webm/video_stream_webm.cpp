/*
 * Plays a WebM file into a texture and passes its sound to a mix callback. open_file builds the
 * reader, decoders and buffers; update advances the clock, queues video packets while decoding the
 * audio read along with them, then decodes queued video until a picture is shown or the queue is
 * empty. The queue is one array of reusable packets: the first queued_video_packets entries wait
 * in reading order, the rest are spare. Restarting means tearing all this down and opening the
 * file again. The stream resource creates playbacks, and the loader creates streams from paths.
 */
#include "modules/webm/video_stream_webm.h"

#include <cstring>

#include "core/config/project_settings.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "modules/theora/yuv2rgb.h"
#include "modules/webm/vpx_video_decoder.h"
#include "modules/webm/webm_audio_decoder.h"
#include "modules/webm/webm_demuxer.h"
#include "scene/resources/texture_image.h"

namespace {

const int WEBM_MAX_PICTURE_SIDE = 16384; // the image limit; larger tracks are refused
const int WEBM_CS_SRGB = 7; // libvpx's colour space of RGB pictures stored as GBR planes

// 4:4:4 planes that hold G, B and R: copied, not converted.
void webm_copy_gbr(uint8_t *p_dst, const VpxImageView &p_view) {
	for (int y = 0; y < p_view.h; y++) {
		// Rows are found through linesize, which may be larger than the width. Plane values G 10,
		// B 20, R 30 become the bytes 30, 10, 20, 255.
		const uint8_t *g = p_view.planes[0] + (ptrdiff_t)y * p_view.linesize[0];
		const uint8_t *b = p_view.planes[1] + (ptrdiff_t)y * p_view.linesize[1];
		const uint8_t *r = p_view.planes[2] + (ptrdiff_t)y * p_view.linesize[2];
		uint8_t *d = p_dst + (ptrdiff_t)y * p_view.w * 4;
		for (int x = 0; x < p_view.w; x++) {
			d[x * 4 + 0] = r[x];
			d[x * 4 + 1] = g[x];
			d[x * 4 + 2] = b[x];
			d[x * 4 + 3] = 255;
		}
	}
}

} // namespace

VideoStreamPlaybackWebm::VideoStreamPlaybackWebm() {
	// Made once and kept for the whole life of the playback, so a texture handed out earlier still
	// shows the pictures after the file is reopened.
	texture.instance();
}

VideoStreamPlaybackWebm::~VideoStreamPlaybackWebm() {
	delete_pointers();
}

bool VideoStreamPlaybackWebm::open_file(const String &p_file) {
	file_path = p_file;
	track_reader = new WebmTrackReader(new MkvReader(file_path), 0, audio_track);
	if (!track_reader->get_is_open()) {
		delete track_reader;
		track_reader = nullptr;
		return false;
	}
	const int w = track_reader->get_width();
	const int h = track_reader->get_height();
	video_decoder = new VpxVideoDecoder(*track_reader, OS::get_singleton() ? OS::get_singleton()->get_processor_count() : 1);
	// The file sets the size of the picture buffer allocated below: a side
	// past what an image can hold (or past an int, read as negative) is
	// refused like a missing decoder. Taken as it is, w x h x 4 would ask
	// for as much as the file says, and past 2^31 it overflows the int the
	// buffer is sized by. A side of 0 opens: no picture matches it, so
	// each is refused as it comes and the playback plays to its end.
	const bool size_ok = w >= 0 && h >= 0 && w <= WEBM_MAX_PICTURE_SIDE && h <= WEBM_MAX_PICTURE_SIDE;
	if (!video_decoder->is_open() || !size_ok) {
		delete video_decoder;
		video_decoder = nullptr;
		delete track_reader;
		track_reader = nullptr;
		return false;
	}
	// Audio is optional: if its decoder does not open, the file plays silently, and the null
	// audio_decoder tells the other methods so.
	audio_decoder = new WebmAudioDecoder(*track_reader);
	if (audio_decoder->is_open()) {
		audio_packet = new WebmPacket;
		// Room for the longest decode of one packet, with the channels interleaved: 2 channels and
		// 5760 frames would take 11520 floats.
		pcm_buffer = new float[(size_t)track_reader->get_channels() * audio_decoder->get_max_frames()];
	} else {
		delete audio_decoder;
		audio_decoder = nullptr;
	}
	// A picture the allocator refuses room for (reported there) is refused
	// as one the images cannot hold; its frames were converted into the
	// null pointer the refused array gave.
	if (frame_pixels.resize(w * h * 4) != OK) {
		delete_pointers();
		return false;
	}
	texture->create(w, h, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	return true;
}

// Also cleans up after a partly completed open. Everything is nulled and both counts are zeroed,
// so a second call, such as the destructor's, finds nothing to free. The decoders were built from
// the reader and go before it.
void VideoStreamPlaybackWebm::delete_pointers() {
	delete[] pcm_buffer;
	delete audio_packet;
	for (int i = 0; i < video_packet_slots; i++) {
		delete video_packets[i];
	}
	// The array comes from memrealloc and the packets in it from new, so each is released in its
	// own way.
	if (video_packets) {
		memfree(video_packets);
	}
	delete video_decoder;
	delete audio_decoder;
	delete track_reader;
	pcm_buffer = nullptr;
	audio_packet = nullptr;
	video_packets = nullptr;
	video_decoder = nullptr;
	audio_decoder = nullptr;
	track_reader = nullptr;
	video_packet_slots = 0;
	queued_video_packets = 0;
}

Ref<Texture> VideoStreamPlaybackWebm::get_texture() const {
	return texture;
}

void VideoStreamPlaybackWebm::set_mix_callback(VideoMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_udata = p_userdata;
}

int VideoStreamPlaybackWebm::get_channels() const {
	// audio_decoder exists only alongside track_reader, so this one test covers both pointers.
	return audio_decoder ? track_reader->get_channels() : 0;
}

int VideoStreamPlaybackWebm::get_mix_rate() const {
	return audio_decoder ? (int)track_reader->get_sample_rate() : 0;
}

float VideoStreamPlaybackWebm::get_length() const {
	return track_reader ? (float)track_reader->get_length() : 0;
}

// Adds one spare packet at the end. On failure the array and its count stay as they were.
bool VideoStreamPlaybackWebm::_grow_slots() {
	WebmPacket **video_frames_new = (WebmPacket **)memrealloc(video_packets, sizeof(WebmPacket *) * (video_packet_slots + 1));
	if (!video_frames_new) {
		return false; // update reports it
	}
	video_packets = video_frames_new;
	video_packets[video_packet_slots++] = new WebmPacket;
	return true;
}

bool VideoStreamPlaybackWebm::_read_packet() {
	// Writes into the first spare slot, so the caller must make sure there is one. Without an
	// audio decoder, null is passed in place of the audio packet.
	if (!track_reader->read_packets(video_packets[queued_video_packets], audio_decoder ? audio_packet : nullptr)) {
		return false;
	}
	// A read that brought no video leaves size at 0; the slot is then not counted and the next
	// read reuses it.
	if (video_packets[queued_video_packets]->size > 0) {
		queued_video_packets++;
	}
	return true;
}

// Converts the decoded picture into the texture; false when its layout has no converter.
bool VideoStreamPlaybackWebm::_present(const WebmPacket &p_packet) {
	VpxImageView view;
	if (!video_decoder->get_image(view)) {
		return false;
	}
	{
		PoolVector<uint8_t>::Write wr = frame_pixels.write();
		uint8_t *dst = wr.ptr();
		const int span = view.w * 4;
		// A shift of 1 halves the chroma in that direction: 1 and 1 is 4:2:0, 1 and 0 is 4:2:2, 0
		// and 0 is 4:4:4.
		if (view.chroma_shift_w == 1 && view.chroma_shift_h == 1) {
			yuv420_2_rgb8888(dst, view.planes[0], view.planes[1], view.planes[2], view.w, view.h, view.linesize[0], view.linesize[1], span);
		} else if (view.chroma_shift_w == 1 && view.chroma_shift_h == 0) {
			yuv422_2_rgb8888(dst, view.planes[0], view.planes[1], view.planes[2], view.w, view.h, view.linesize[0], view.linesize[1], span);
		} else if (view.chroma_shift_w == 0 && view.chroma_shift_h == 0) {
			if (view.cs == WEBM_CS_SRGB) {
				webm_copy_gbr(dst, view);
			} else {
				yuv444_2_rgb8888(dst, view.planes[0], view.planes[1], view.planes[2], view.w, view.h, view.linesize[0], view.linesize[1], span);
			}
		} else {
			return false;
		}
	}
	Ref<Image> img = memnew(Image(view.w, view.h, false, Image::FORMAT_RGBA8, frame_pixels));
	texture->set_data(img);
	return true;
}

void VideoStreamPlaybackWebm::update(float p_delta) {
	if (!playing.load() || paused.load() || !video_decoder) {
		return;
	}
	clock += p_delta;
	if (last_frame_time > clock) {
		return; // the last decoded picture is still ahead
	}
	const int channels = get_channels();
	bool audio_full = false;
	// Samples the mixer had no room for go first, because the next decode overwrites pcm_buffer.
	// With 960 frames decoded and 400 taken, the offset is 400 and 560 frames are offered now.
	if (pending_frame_offset >= 0) {
		const int offered = decoded_frames - pending_frame_offset;
		int taken = mix_callback ? mix_callback(mix_udata, pcm_buffer + (size_t)pending_frame_offset * channels, offered) : offered;
		// The callback's answer is clamped so that a wrong count cannot move the offset outside
		// the decoded samples.
		taken = CLAMP(taken, 0, offered);
		if (taken == offered) {
			pending_frame_offset = -1;
		} else {
			pending_frame_offset += taken;
			audio_full = true;
		}
	}
	const bool audio_active = audio_decoder && mix_callback;
	// A positive compensation moves the due time ahead of the clock: at clock 2.0 with 100 ms,
	// pictures before 2.1 are decoded but not shown.
	const double due = clock + delay_compensation;

	bool present = false;
	for (;;) {
		// With the mixer full no more audio may be decoded, as the rest still sits in pcm_buffer;
		// video already queued can go on.
		if (audio_active && audio_full) {
			present = queued_video_packets > 0;
			break;
		}
		if (audio_active) {
			// Reading goes on until the newest queued picture reaches the due time, so the audio
			// stored before it is decoded on the way.
			if (queued_video_packets > 0 && video_packets[queued_video_packets - 1]->time >= due) {
				present = true;
				break;
			}
			int n = 0;
			if (audio_packet->size > 0 && audio_decoder->decode(*audio_packet, pcm_buffer, n)) {
				decoded_frames = n;
				if (n > 0) {
					int taken = mix_callback(mix_udata, pcm_buffer, n);
					taken = CLAMP(taken, 0, n);
					if (taken < n) {
						pending_frame_offset = taken;
						audio_full = true;
					}
				}
			}
		} else if (queued_video_packets > 0) {
			// Without audio there is no reason to read ahead: one queued picture ends the reading.
			present = true;
			break;
		}
		if (video_packet_slots <= queued_video_packets && !_grow_slots()) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!video_frames_new\" is true.");
			return;
		}
		if (!_read_packet()) {
			present = queued_video_packets > 0;
			break;
		}
	}

	while (present) {
		WebmPacket *packet = video_packets[0];
		bool shown = false;
		// Late packets are decoded too, since later pictures are predicted from them; only showing
		// is skipped. With due 0.09 and times 0.03, 0.07 and 0.10, the third is shown, and update
		// then waits until the clock reaches 0.10.
		if (video_decoder->decode(*packet) && packet->time >= due) {
			shown = _present(*packet);
		}
		last_frame_time = packet->time;
		// Moves the queue up by one and puts the used packet just behind it as a spare: A B C
		// becomes B C A with two queued.
		memmove(video_packets, video_packets + 1, sizeof(WebmPacket *) * (queued_video_packets - 1));
		queued_video_packets--;
		video_packets[queued_video_packets] = packet;
		if (queued_video_packets == 0) {
			break;
		}
		if (shown) {
			return;
		}
	}
	// The end of the file alone is not enough: pictures still queued have to be played first.
	if (queued_video_packets == 0 && track_reader->is_end_of_stream()) {
		stop();
	}
}

void VideoStreamPlaybackWebm::play() {
	stop();
	// The setting is in milliseconds, the clock in seconds. It is read at each start, so a change
	// takes effect with the next play.
	delay_compensation = double(ProjectSettings::get_singleton()->get("audio/video_delay_compensation_ms")) / 1000.0;
	playing.store(true);
}

void VideoStreamPlaybackWebm::stop() {
	// Only a running playback has moved on in the file, so only then is it reopened. The pending
	// offset must be reset with it, because it points into the freed pcm_buffer. If reopening
	// fails, video_decoder stays null and update returns at once.
	if (playing.load()) {
		delete_pointers();
		open_file(file_path);
		decoded_frames = 0;
		pending_frame_offset = -1;
		last_frame_time = 0;
	}
	clock = 0;
	playing.store(false);
}

Ref<VideoStreamPlayback> VideoStreamWebm::instance_playback() {
	Ref<VideoStreamPlaybackWebm> pb = memnew(VideoStreamPlaybackWebm);
	// Must come before open, because the track reader is built with this number.
	pb->set_audio_track(audio_track);
	if (pb->open(file)) {
		return pb;
	}
	return Ref<VideoStreamPlayback>();
}

void VideoStreamWebm::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamWebm::set_file);
	ClassDB::bind_method("get_file", &VideoStreamWebm::get_file);
	// Stored, never shown: 1 << 20 marks the property internal.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "set_file", "get_file");
}

RES ResourceFormatLoaderWebm::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// Opened only to find out whether the file can be read. Its content is not parsed here, so a
	// damaged file shows up when a playback is created.
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return RES();
	}
	Ref<VideoStreamWebm> stream = memnew(VideoStreamWebm);
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	memdelete(f);
	return stream;
}

void ResourceFormatLoaderWebm::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webm");
}

bool ResourceFormatLoaderWebm::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderWebm::get_resource_type(const String &p_path) const {
	// The extension is compared in lower case, so "CLIP.WEBM" is recognised as well.
	return p_path.get_extension().to_lower() == "webm" ? "VideoStreamWebm" : "";
}
