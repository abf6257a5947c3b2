#include "modules/webm/webm_audio_decoder.h"

#include <opus/opus.h>

#include <cstring>

#include "modules/webm/webm_demuxer.h"

namespace {

// One Xiph lacing size: bytes added while they are 255, the first smaller
// one ending it. False when the data ends first.
bool webm_lacing_size(const std::vector<uint8_t> &p_data, size_t &r_pos, size_t &r_size) {
	r_size = 0;
	while (r_pos < p_data.size()) {
		const uint8_t b = p_data[r_pos++];
		r_size += b;
		if (b < 255) {
			return true;
		}
	}
	return false;
}

} // namespace

WebmAudioDecoder::WebmAudioDecoder(const WebmTrackReader &p_reader) {
	const WebmTrackReader::Track *track = p_reader.get_audio_track();
	if (!track || track->channels == 0 || track->channels > 255) {
		return;
	}
	channels = (int)track->channels;
	switch (p_reader.get_audio_codec()) {
		case WebmTrackReader::AUDIO_VORBIS:
			_open_vorbis(p_reader);
			break;
		case WebmTrackReader::AUDIO_OPUS: {
			const double rate = track->sampling_rate;
			if (!(rate >= 0 && rate <= 1000000)) {
				return;
			}
			int err = 0;
			opus = opus_decoder_create((int)rate, channels, &err);
			if (err != OPUS_OK) {
				opus = nullptr;
				return;
			}
			max_frames = (int)(rate * 0.06 + 0.5); // 60 ms, the longest Opus packet
		} break;
		default:
			break;
	}
}

bool WebmAudioDecoder::_open_vorbis(const WebmTrackReader &p_reader) {
	const WebmTrackReader::Track *track = p_reader.get_audio_track();
	const std::vector<uint8_t> &cp = track->codec_private;
	// Three header packets, Xiph laced: the count less one, two sizes, the data.
	if (cp.size() <= 2 || cp[0] != 2) {
		return false;
	}
	size_t pos = 1;
	size_t sizes[2];
	if (!webm_lacing_size(cp, pos, sizes[0]) || !webm_lacing_size(cp, pos, sizes[1])) {
		return false;
	}
	if (sizes[0] > cp.size() - pos || sizes[1] > cp.size() - pos - sizes[0]) {
		return false;
	}
	const size_t lengths[3] = { sizes[0], sizes[1], cp.size() - pos - sizes[0] - sizes[1] };

	vorbis = new VorbisState();
	vorbis_info_init(&vorbis->info);
	vorbis_comment comment;
	vorbis_comment_init(&comment);
	bool ok = true;
	size_t at = pos;
	for (int i = 0; i < 3 && ok; i++) {
		ogg_packet op;
		memset(&op, 0, sizeof(op));
		op.packet = const_cast<unsigned char *>(cp.data() + at);
		op.bytes = (long)lengths[i];
		op.b_o_s = i == 0;
		op.packetno = i;
		ok = vorbis_synthesis_headerin(&vorbis->info, &comment, &op) == 0;
		at += lengths[i];
	}
	vorbis_comment_clear(&comment);
	if (ok) {
		ok = vorbis_synthesis_init(&vorbis->dsp, &vorbis->info) == 0;
		vorbis->has_dsp = ok;
	}
	ok = ok && vorbis->info.channels == channels && (double)vorbis->info.rate == track->sampling_rate;
	if (ok) {
		ok = vorbis_block_init(&vorbis->dsp, &vorbis->block) == 0;
		vorbis->has_block = ok;
	}
	if (!ok) {
		_close_vorbis();
		return false;
	}
	memset(&vorbis->packet, 0, sizeof(vorbis->packet));
	// Room for the largest block too, so a packet's frames always fit (more
	// than 4096 floats with many channels or long blocks): with frames of
	// the last block left unread, vorbis_synthesis_blockin answers OV_EINVAL
	// (though its documentation allows leaving them), so every later packet
	// would be refused and the rest of the sound lost.
	max_frames = 4096 / channels;
	const int long_half = vorbis_info_blocksize(&vorbis->info, 1) / 2;
	if (long_half > max_frames) {
		max_frames = long_half;
	}
	return true;
}

void WebmAudioDecoder::_close_vorbis() {
	if (!vorbis) {
		return;
	}
	if (vorbis->has_block) {
		vorbis_block_clear(&vorbis->block);
	}
	if (vorbis->has_dsp) {
		vorbis_dsp_clear(&vorbis->dsp);
	}
	vorbis_info_clear(&vorbis->info);
	delete vorbis;
	vorbis = nullptr;
}

WebmAudioDecoder::~WebmAudioDecoder() {
	_close_vorbis();
	if (opus) {
		opus_decoder_destroy(opus);
	}
}

bool WebmAudioDecoder::decode(const WebmPacket &p_packet, float *p_buffer, int &r_frames) {
	r_frames = 0;
	if (vorbis) {
		vorbis->packet.packet = p_packet.data;
		vorbis->packet.bytes = (long)p_packet.size;
		if (vorbis_synthesis(&vorbis->block, &vorbis->packet) != 0) {
			return false;
		}
		if (vorbis_synthesis_blockin(&vorbis->dsp, &vorbis->block) != 0) {
			return false;
		}
		float **pcm;
		int n = vorbis_synthesis_pcmout(&vorbis->dsp, &pcm);
		if (n < 0) {
			n = 0;
		}
		if (n > max_frames) {
			n = max_frames; // the rest stays in libvorbis
		}
		for (int i = 0; i < n; i++) {
			for (int c = 0; c < channels; c++) {
				p_buffer[i * channels + c] = pcm[c][i];
			}
		}
		vorbis_synthesis_read(&vorbis->dsp, n);
		r_frames = n;
		return true;
	}
	if (opus) {
		const int n = opus_decode_float(opus, p_packet.data, (opus_int32)p_packet.size, p_buffer, max_frames, 0);
		if (n < 0) {
			return false;
		}
		r_frames = n;
		return true;
	}
	return false;
}
