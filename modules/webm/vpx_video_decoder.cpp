/*
 * Wraps one libvpx context: the constructor picks the VP8 or VP9 interface from the track, decode
 * feeds it a packet, and get_image then hands out the resulting pictures one per call. The views
 * point into libvpx's own memory, so they hold only until the next decode.
 */
#include "modules/webm/vpx_video_decoder.h"

#include <vpx/vp8dx.h>

#include "modules/webm/webm_demuxer.h"

VpxVideoDecoder::VpxVideoDecoder(const WebmTrackReader &p_reader, int p_threads) :
		track_reader(&p_reader) {
	int threads = p_threads <= 0 ? 1 : (p_threads > 8 ? 8 : p_threads);
	vpx_codec_dec_cfg_t cfg = { (unsigned int)threads, 0, 0 };
	vpx_codec_iface_t *iface = nullptr;
	switch (p_reader.get_video_codec()) {
		case WebmTrackReader::VIDEO_VP8:
			iface = vpx_codec_vp8_dx();
			frame_delay = 0;
			break;
		case WebmTrackReader::VIDEO_VP9:
			iface = vpx_codec_vp9_dx();
			// Four threads give a delay of 3; one gives 0, and frame threading is then not
			// requested below.
			frame_delay = threads - 1;
			break;
		default:
			return;
	}
	codec_context = new vpx_codec_ctx_t;
	if (vpx_codec_dec_init(codec_context, iface, &cfg, frame_delay > 0 ? VPX_CODEC_USE_FRAME_THREADING : 0) != VPX_CODEC_OK) {
		// Null marks the decoder closed and keeps the destructor from destroying a context that
		// never initialised.
		delete codec_context;
		codec_context = nullptr;
	}
}

VpxVideoDecoder::~VpxVideoDecoder() {
	if (codec_context) {
		vpx_codec_destroy(codec_context);
		delete codec_context;
	}
}

bool VpxVideoDecoder::decode(const WebmPacket &p_packet) {
	// A null iterator makes get_image start at the first picture of this packet.
	frame_iterator = nullptr;
	return vpx_codec_decode(codec_context, p_packet.data, (unsigned int)p_packet.size, nullptr, 0) == VPX_CODEC_OK;
}

bool VpxVideoDecoder::get_image(VpxImageView &r_view) {
	const vpx_image_t *img = vpx_codec_get_frame(codec_context, &frame_iterator);
	if (!img) {
		return false;
	}
	// An image of unknown colour space takes the last known one.
	if (img->cs != VPX_CS_UNKNOWN) {
		colour_space = img->cs;
	}
	if ((img->fmt & (VPX_IMG_FMT_PLANAR | VPX_IMG_FMT_HAS_ALPHA | VPX_IMG_FMT_HIGHBITDEPTH)) != VPX_IMG_FMT_PLANAR) {
		return false;
	}
	if (img->stride[0] == 0 || img->stride[1] == 0 || img->stride[2] == 0) {
		return false;
	}
	// A stream that changes resolution midway gets false for those pictures.
	if ((int)img->d_w != track_reader->get_width() || (int)img->d_h != track_reader->get_height()) {
		return false;
	}
	r_view.w = img->d_w;
	r_view.h = img->d_h;
	r_view.chroma_shift_w = img->x_chroma_shift;
	r_view.chroma_shift_h = img->y_chroma_shift;
	r_view.cs = colour_space;
	const bool flip = (img->fmt & VPX_IMG_FMT_UV_FLIP) != 0;
	r_view.planes[0] = img->planes[0];
	r_view.linesize[0] = img->stride[0];
	r_view.planes[1] = img->planes[flip ? 2 : 1];
	r_view.linesize[1] = img->stride[flip ? 2 : 1];
	r_view.planes[2] = img->planes[flip ? 1 : 2];
	r_view.linesize[2] = img->stride[flip ? 1 : 2];
	return true;
}
