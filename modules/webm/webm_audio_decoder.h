#ifndef QV_WEBM_AUDIO_DECODER_H
#define QV_WEBM_AUDIO_DECODER_H

// Vorbis (libvorbis, headers from the track's Xiph-laced private data) or
// Opus (libopus) packets into interleaved float frames.

#include <vorbis/codec.h>

class WebmTrackReader;
struct WebmPacket;
struct OpusDecoder;

class WebmAudioDecoder {
	struct VorbisState {
		vorbis_info info;
		vorbis_dsp_state dsp;
		vorbis_block block;
		ogg_packet packet;
		bool has_dsp = false;
		bool has_block = false;
	};

	VorbisState *vorbis = nullptr; // owned
	OpusDecoder *opus = nullptr; // owned
	int max_frames = 0; // frames per channel the caller's buffer holds
	int channels = 0;

	bool _open_vorbis(const WebmTrackReader &p_reader);
	void _close_vorbis();

public:
	bool is_open() const { return vorbis || opus; }
	int get_max_frames() const { return max_frames; }
	// Decodes into channels * max_frames floats; false when the packet does not decode.
	bool decode(const WebmPacket &p_packet, float *p_buffer, int &r_frames);

	WebmAudioDecoder(const WebmTrackReader &p_reader);
	WebmAudioDecoder(const WebmAudioDecoder &) = delete;
	WebmAudioDecoder &operator=(const WebmAudioDecoder &) = delete;
	~WebmAudioDecoder();
};

#endif // QV_WEBM_AUDIO_DECODER_H
