#ifndef QV_VPX_VIDEO_DECODER_H
#define QV_VPX_VIDEO_DECODER_H

// VP8 and VP9 through libvpx, handing out checked 8-bit planar pictures of
// the track's exact size.

#include <vpx/vpx_decoder.h>

class WebmTrackReader;
struct WebmPacket;

struct VpxImageView {
	int w = 0;
	int h = 0;
	int chroma_shift_w = 0;
	int chroma_shift_h = 0;
	int cs = 0; // libvpx colour space
	const unsigned char *planes[3] = { nullptr, nullptr, nullptr }; // Y, U, V
	int linesize[3] = { 0, 0, 0 };
};

class VpxVideoDecoder {
	const WebmTrackReader *track_reader;
	vpx_codec_ctx_t *codec_context = nullptr; // owned; null: closed
	vpx_codec_iter_t frame_iterator = nullptr; // reset before each decode
	int frame_delay = 0; // VP9: threads - 1
	int colour_space = 0; // the last non-zero colour space an image carried

public:
	bool is_open() const { return codec_context != nullptr; }
	int get_frame_delay() const { return frame_delay; }
	bool decode(const WebmPacket &p_packet);
	// The next picture of the last decode; false for none, high bit depth,
	// alpha, a non-planar layout, a zero stride or another size.
	bool get_image(VpxImageView &r_view);

	// Threads are clamped to 1..8.
	VpxVideoDecoder(const WebmTrackReader &p_reader, int p_threads);
	VpxVideoDecoder(const VpxVideoDecoder &) = delete;
	VpxVideoDecoder &operator=(const VpxVideoDecoder &) = delete;
	~VpxVideoDecoder();
};

#endif // QV_VPX_VIDEO_DECODER_H
