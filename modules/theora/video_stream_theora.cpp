#include "modules/theora/video_stream_theora.h"

#include <cstdio>
#include <cstring>

#include "core/config/project_settings.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "modules/theora/yuv2rgb.h"
#include "scene/resources/texture_image.h"

namespace {

const int THEORA_READ_CHUNK = 4096;
const int THEORA_AUDIO_FLOATS = 4096; // one delivery chunk, interleaved
const int THEORA_MAX_FRAME_SIDE = 16384; // the image limit; larger frames are refused

} // namespace

VideoStreamPlaybackTheora::VideoStreamPlaybackTheora() {
	memset(&oy, 0, sizeof(oy));
	memset(&og, 0, sizeof(og));
	memset(&vo, 0, sizeof(vo));
	memset(&to, 0, sizeof(to));
	memset(&ti, 0, sizeof(ti));
	memset(&tc, 0, sizeof(tc));
	memset(&vi, 0, sizeof(vi));
	memset(&vd, 0, sizeof(vd));
	memset(&vb, 0, sizeof(vb));
	memset(&vc, 0, sizeof(vc));
	texture.instance();
}

VideoStreamPlaybackTheora::~VideoStreamPlaybackTheora() {
	clear();
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

int VideoStreamPlaybackTheora::buffer_data() {
	char *buffer = ogg_sync_buffer(&oy, THEORA_READ_CHUNK);
	if (!buffer) {
		return 0;
	}
	int bytes = file->get_buffer((uint8_t *)buffer, THEORA_READ_CHUNK);
	if (bytes < 0) {
		bytes = 0;
	}
	ogg_sync_wrote(&oy, bytes);
	return bytes;
}

// libogg keeps the page only in the stream state whose serial it carries.
void VideoStreamPlaybackTheora::queue_page(ogg_page *p_page) {
	if (theora_p) {
		ogg_stream_pagein(&to, p_page);
		if (to.e_o_s) {
			theora_eos = true;
		}
	}
	if (vorbis_p) {
		ogg_stream_pagein(&vo, p_page);
		if (vo.e_o_s) {
			vorbis_eos = true;
		}
	}
}

float VideoStreamPlaybackTheora::get_time() const {
	return (float)(time - delay_compensation);
}

Ref<Texture> VideoStreamPlaybackTheora::get_texture() const {
	return texture;
}

void VideoStreamPlaybackTheora::set_mix_callback(VideoMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_udata = p_userdata;
}

int VideoStreamPlaybackTheora::get_channels() const {
	return vorbis_p ? vi.channels : 0;
}

int VideoStreamPlaybackTheora::get_mix_rate() const {
	return vorbis_p ? (int)vi.rate : 0;
}

void VideoStreamPlaybackTheora::clear() {
	if (!file) {
		return;
	}
	if (vorbis_p) {
		ogg_stream_clear(&vo);
		if (vorbis_dsp_live) {
			vorbis_block_clear(&vb);
			vorbis_dsp_clear(&vd);
		}
		vorbis_p = 0;
	}
	if (vorbis_info_live) {
		vorbis_comment_clear(&vc);
		vorbis_info_clear(&vi);
	}
	if (theora_p) {
		ogg_stream_clear(&to);
		if (td) {
			th_decode_free(td);
			td = nullptr;
		}
	}
	if (theora_info_live) {
		th_comment_clear(&tc);
		th_info_clear(&ti);
	}
	if (sync_ready) {
		ogg_sync_clear(&oy);
	}
	vorbis_dsp_live = false;
	vorbis_info_live = false;
	theora_info_live = false;
	sync_ready = false;
	theora_p = 0;
	vorbis_p = 0;
	frame_time = 0;
	theora_eos = false;
	vorbis_eos = false;
	memdelete(file);
	file = nullptr;
	playing.store(false);
}

// Reads the first page of every stream and then the three header packets of
// the streams chosen: the first Theora one and the Vorbis one at the audio
// track's place among the Vorbis streams. False after a report and clear().
bool VideoStreamPlaybackTheora::_read_headers() {
	th_setup_info *ts = nullptr;
	int skip = audio_track;
	ogg_packet op;

	bool scanning = true;
	while (scanning) {
		if (buffer_data() == 0) {
			break;
		}
		while (ogg_sync_pageout(&oy, &og) > 0) {
			if (!ogg_page_bos(&og)) {
				queue_page(&og);
				scanning = false;
				break;
			}
			ogg_stream_state test;
			ogg_stream_init(&test, ogg_page_serialno(&og));
			ogg_stream_pagein(&test, &og);
			// A first page that holds no whole packet (a crafted file's)
			// gives nothing to look at: the stream is passed over. Looked
			// at anyway, op would be the packet of the page before, or
			// one in the memory of a stream just skipped and cleared, or,
			// on the file's first page, never set at all, and a header
			// parser would read it as this stream's.
			if (ogg_stream_packetout(&test, &op) != 1) {
				ogg_stream_clear(&test);
				continue;
			}
			if (!theora_p && th_decode_headerin(&ti, &tc, &ts, &op) >= 0) {
				memcpy(&to, &test, sizeof(test));
				theora_p = 1;
			} else if (!vorbis_p && vorbis_synthesis_headerin(&vi, &vc, &op) >= 0) {
				if (skip > 0) {
					vorbis_info_clear(&vi);
					vorbis_comment_clear(&vc);
					ogg_stream_clear(&test);
					vorbis_info_init(&vi);
					vorbis_comment_init(&vc);
					skip--;
				} else {
					memcpy(&vo, &test, sizeof(test));
					vorbis_p = 1;
				}
			} else {
				ogg_stream_clear(&test);
			}
		}
	}

	while ((theora_p && theora_p < 3) || (vorbis_p && vorbis_p < 3)) {
		int ret;
		while (theora_p && theora_p < 3 && (ret = ogg_stream_packetout(&to, &op))) {
			// A picture packet (0) or a damaged one (below 0) where a header
			// belongs. A header libtheora rejects is not counted as read:
			// taken as one, the damaged file would set up without a report,
			// get no decoder, and at its first update be read to its end
			// and stop, having shown nothing: a failure passed off as a
			// video played through.
			if (ret < 0 || th_decode_headerin(&ti, &tc, &ts, &op) <= 0) {
				fprintf(stderr, "Error parsing Theora stream headers; corrupt stream?\n");
				th_setup_free(ts);
				clear();
				return false;
			}
			theora_p++;
		}
		while (vorbis_p && vorbis_p < 3 && (ret = ogg_stream_packetout(&vo, &op))) {
			if (ret < 0 || vorbis_synthesis_headerin(&vi, &vc, &op) != 0) {
				fprintf(stderr, "Error parsing Vorbis stream headers; corrupt stream?\n");
				th_setup_free(ts);
				clear();
				return false;
			}
			vorbis_p++;
		}
		if (ogg_sync_pageout(&oy, &og) > 0) {
			queue_page(&og);
		} else if (buffer_data() == 0) {
			fprintf(stderr, "End of file while searching for codec headers.\n");
			th_setup_free(ts);
			clear();
			return false;
		}
	}

	if (theora_p) {
		// The coded frame, not the picture region inside it; an odd offset
		// widens it by the two columns the chroma pairing needs. Bounded
		// before the decoder or the picture buffer is sized from it.
		size.x = ((ti.pic_x + ti.frame_width + 1) & ~1) - (ti.pic_x & ~1);
		size.y = ((ti.pic_y + ti.frame_height + 1) & ~1) - (ti.pic_y & ~1);
		if (size.x > THEORA_MAX_FRAME_SIDE || size.y > THEORA_MAX_FRAME_SIDE) {
			ERR_PRINT("Theora frame of " + itos(size.x) + "x" + itos(size.y) + " in \"" + file_name + "\" is larger than the " + itos(THEORA_MAX_FRAME_SIDE) + " pixels a side an image can hold.");
			size = Point2i();
			th_setup_free(ts);
			clear();
			return false;
		}
		td = th_decode_alloc(&ti, ts);
		px_fmt = ti.pixel_fmt;
		if (px_fmt != TH_PF_420 && px_fmt != TH_PF_422 && px_fmt != TH_PF_444) {
			printf(" video\n  (UNKNOWN Chroma sampling!)\n");
		}
		if (td) {
			int pp = 0;
			th_decode_ctl(td, TH_DECCTL_SET_PPLEVEL, &pp, sizeof(pp));
		}
		texture->create(size.x, size.y, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	} else {
		th_info_clear(&ti);
		th_comment_clear(&tc);
		theora_info_live = false;
	}
	th_setup_free(ts);

	// A Vorbis stream whose decoder does not set up plays as no stream:
	// vorbis_block_init takes a set-up dsp state, and after a failed
	// vorbis_synthesis_init there is none, so the block and every packet
	// decoded through it would work on a state libvorbis never made.
	if (vorbis_p && vorbis_synthesis_init(&vd, &vi) == 0) {
		vorbis_block_init(&vd, &vb);
		vorbis_dsp_live = true;
	} else {
		if (vorbis_p) {
			ogg_stream_clear(&vo);
			vorbis_p = 0;
		}
		vorbis_info_clear(&vi);
		vorbis_comment_clear(&vc);
		vorbis_info_live = false;
	}
	return true;
}

void VideoStreamPlaybackTheora::set_file(const String &p_file) {
	// Reported by the flag's name, not the atomic's accessor.
	if (playing.load()) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"playing\" is true.");
		return;
	}
	file_name = p_file;
	if (file) {
		clear();
	}
	if (file) {
		memdelete(file);
		file = nullptr;
	}
	file = FileAccess::open(p_file, FileAccess::READ);
	ERR_FAIL_COND(!file);

	ogg_sync_init(&oy);
	sync_ready = true;
	vorbis_info_init(&vi);
	vorbis_comment_init(&vc);
	vorbis_info_live = true;
	th_comment_init(&tc);
	th_info_init(&ti);
	theora_info_live = true;
	theora_eos = false;
	vorbis_eos = false;

	if (!_read_headers()) {
		return;
	}
	time = 0;
	playing.store(false);
	audio_frames_wrote = 0;
}

// Offers what libvorbis holds, or decodes one more packet. False when the
// Vorbis stream has no packet ready (more pages must be read).
bool VideoStreamPlaybackTheora::_deliver_audio(bool &r_refused) {
	float **pcm;
	const int ret = vorbis_synthesis_pcmout(&vd, &pcm);
	if (ret > 0) {
		float aux[THEORA_AUDIO_FLOATS];
		const int channels = vi.channels;
		int to_read = ret;
		while (to_read > 0) {
			const int m = MIN(THEORA_AUDIO_FLOATS / channels, to_read);
			const int from = ret - to_read;
			int count = 0;
			for (int j = 0; j < m; j++) {
				for (int i = 0; i < channels; i++) {
					aux[count++] = pcm[i][from + j];
				}
			}
			if (mix_callback) {
				int mixed = mix_callback(mix_udata, aux, m);
				mixed = CLAMP(mixed, 0, m);
				to_read -= mixed;
				if (mixed != m) {
					r_refused = true;
					break;
				}
			} else {
				to_read -= m;
			}
		}
		vorbis_synthesis_read(&vd, ret - to_read);
		audio_frames_wrote += ret - to_read;
		return true;
	}
	ogg_packet op;
	if (ogg_stream_packetout(&vo, &op) > 0) {
		if (vorbis_synthesis(&vb, &op) == 0) {
			vorbis_synthesis_blockin(&vd, &vb);
		}
		return true;
	}
	return false;
}

void VideoStreamPlaybackTheora::update(float p_delta) {
	if (!file || !playing.load() || paused.load()) {
		return;
	}
	time += p_delta;
	if (frame_time > get_time()) {
		return; // the picture shown is still current
	}

	bool frame_done = false;
	bool audio_done = !vorbis_p;
	bool exhausted = false;
	while (!frame_done || (!audio_done && !vorbis_eos)) {
		bool refused = false;
		while (vorbis_p && !audio_done && !refused) {
			// A pass that found nothing to hand over or decode leaves audio
			// done as it was and the loop reads on. Judged done there, from
			// sound already past the picture before, the update would end
			// once its picture was decoded with no sound handed over, and
			// with packets that outlast a picture the sound would fall
			// behind the pictures, updates going by without any.
			if (!_deliver_audio(refused)) {
				break;
			}
			audio_done = frame_time < ((float)audio_frames_wrote / (float)vi.rate);
		}

		bool ran_dry = false;
		while (theora_p && !frame_done) {
			ogg_packet op;
			if (ogg_stream_packetout(&to, &op) <= 0) {
				ran_dry = true;
				break;
			}
			if (!td) {
				continue;
			}
			if (op.granulepos >= 0) {
				th_decode_ctl(td, TH_DECCTL_SET_GRANPOS, &op.granulepos, sizeof(op.granulepos));
			}
			ogg_int64_t granulepos;
			if (th_decode_packetin(td, &op, &granulepos) == 0) {
				frame_time = th_granule_time(td, granulepos);
				// Late pictures are decoded (later ones depend on them) but not shown.
				frame_done = frame_time >= get_time();
			}
		}
		if (theora_p && ran_dry && theora_eos) {
			stop();
			return;
		}
		if (exhausted) {
			// No page is left to complete what is missing: the file ends
			// before its video does. Said so, since stopped without a word
			// a cut or damaged file would pass for one played to its end.
			if (!frame_done) {
				if (theora_p) {
					ERR_PRINT("Theora video ends before its last page; the file is cut short or damaged.");
				}
				stop();
				return;
			}
			break;
		}
		// A full mix callback takes nothing more in this call; reading on
		// would only pile the file up in memory.
		if (frame_done && refused) {
			break;
		}
		if (!frame_done || !audio_done) {
			if (buffer_data() == 0) {
				exhausted = true;
			}
			while (ogg_sync_pageout(&oy, &og) > 0) {
				queue_page(&og);
			}
		}
	}
	if (frame_done) {
		video_write();
	}
}

void VideoStreamPlaybackTheora::video_write() {
	th_ycbcr_buffer yuv;
	if (!td || th_decode_ycbcr_out(td, yuv) != 0) {
		return;
	}
	void (*convert)(uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, int, int, int, int, int) = nullptr;
	int chroma_shift_x = 0;
	int chroma_shift_y = 0;
	switch (px_fmt) {
		case TH_PF_444:
			convert = yuv444_2_rgb8888;
			break;
		case TH_PF_422:
			convert = yuv422_2_rgb8888;
			chroma_shift_x = 1;
			break;
		case TH_PF_420:
			convert = yuv420_2_rgb8888;
			chroma_shift_x = 1;
			chroma_shift_y = 1;
			break;
		default:
			break; // no converter: the picture is handed on as it is, zero (transparent black) when new
	}
	const int w = size.x;
	const int h = size.y;
	frame_data.resize(w * h * 4);
	if (convert) {
		// libtheora's planes hold the coded frame inside a border of its
		// own in the same buffer: the stride shows its width (what a
		// row holds past the plane, split between the two sides), and it
		// keeps at least as much above and below. The two columns or rows
		// an odd offset adds to the picture lie in that border and are
		// converted from it. Only a picture that would also pass the border
		// (a decoder that keeps none) is clipped, so as not to read past
		// the planes' memory; what is clipped off keeps what it had.
		auto reach = [](const th_img_plane &p_plane, bool p_rows) {
			return (p_rows ? p_plane.height : p_plane.width) + MAX(p_plane.stride - p_plane.width, 0) / 2;
		};
		int cw = MIN(w, reach(yuv[0], false));
		int ch = MIN(h, reach(yuv[0], true));
		cw = MIN(cw, reach(yuv[1], false) << chroma_shift_x);
		ch = MIN(ch, reach(yuv[1], true) << chroma_shift_y);
		PoolVector<uint8_t>::Write wr = frame_data.write();
		convert(wr.ptr(), yuv[0].data, yuv[1].data, yuv[2].data, cw, ch, yuv[0].stride, yuv[1].stride, w * 4);
	}
	Ref<Image> img = memnew(Image(w, h, false, Image::FORMAT_RGBA8, frame_data));
	texture->set_data(img);
}

void VideoStreamPlaybackTheora::play() {
	if (playing.load()) {
		stop();
	} else {
		time = 0;
	}
	// A playback whose file did not open (or set up) has nothing to play:
	// it stays stopped. Marked as playing it would say so for ever while
	// update does nothing, a failure passed off as a playback: a script
	// waiting for its end would wait for ever, and the next stop would
	// try to reopen the file while still marked as playing.
	if (!file) {
		return;
	}
	playing.store(true);
	delay_compensation = double(ProjectSettings::get_singleton()->get("audio/video_delay_compensation_ms")) / 1000.0;
}

void VideoStreamPlaybackTheora::stop() {
	if (playing.load()) {
		clear();
		set_file(file_name);
	}
	playing.store(false);
	time = 0;
}

Ref<VideoStreamPlayback> VideoStreamTheora::instance_playback() {
	Ref<VideoStreamPlaybackTheora> pb = memnew(VideoStreamPlaybackTheora);
	pb->set_audio_track(audio_track);
	pb->set_file(file);
	return pb;
}

void VideoStreamTheora::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamTheora::set_file);
	ClassDB::bind_method("get_file", &VideoStreamTheora::get_file);
	// Stored, never shown: 1 << 20 marks the property internal.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "set_file", "get_file");
}

RES ResourceFormatLoaderTheora::load(const String &p_path, const String &p_original_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return RES();
	}
	Ref<VideoStreamTheora> stream = memnew(VideoStreamTheora);
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	memdelete(f);
	return stream;
}

void ResourceFormatLoaderTheora::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ogv");
}

bool ResourceFormatLoaderTheora::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderTheora::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "ogv" ? "VideoStreamTheora" : "";
}
