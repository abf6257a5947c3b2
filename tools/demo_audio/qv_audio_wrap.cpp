// qv_audio_wrap: turns sound made by the demo's audio script into the
// engine's own stream resources, which a scene loads directly.
//
//   qv_audio_wrap ogg <in.ogg> <out.oggstr> [loop]
//       an AudioStreamOGGVorbis holding the file's bytes (looping if asked)
//   qv_audio_wrap wav <in.wav> <out.sample> [loop]
//       an AudioStreamSample of the wave file's 16-bit PCM frames, at its
//       rate and channel count (mono or stereo), looping over all of them
//       if asked
//
// The input is the script's own output. Ogg bytes are stored, not parsed
// (the Ogg stream checks them when it is loaded); a wave file is read as far
// as its format and data chunks, and anything but 16-bit PCM in one or two
// channels is refused.

#include "core/io/file_access.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/register_core_types.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_sample.h"
#include "tests/support/test_os.h"

#include <cstdio>
#include <cstring>

static PoolVector<uint8_t> read_all(const String &p_path, Error &r_err) {
	PoolVector<uint8_t> bytes;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &r_err);
	if (!f) {
		return bytes;
	}
	const uint64_t len = f->get_len();
	if (len > (64u << 20)) { // far beyond any demo sound
		r_err = ERR_FILE_CORRUPT;
		memdelete(f);
		return bytes;
	}
	bytes.resize((int)len);
	PoolVector<uint8_t>::Write w = bytes.write();
	f->get_buffer(w.ptr(), len);
	memdelete(f);
	return bytes;
}

static uint32_t le32(const uint8_t *p) {
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The frames of a RIFF wave file of 16-bit PCM; r_err is set on anything else.
static PoolVector<uint8_t> wav_frames(const PoolVector<uint8_t> &p_file, int &r_rate, int &r_channels, Error &r_err) {
	PoolVector<uint8_t> frames;
	PoolVector<uint8_t>::Read r = p_file.read();
	const uint8_t *bytes = r.ptr();
	const uint32_t size = (uint32_t)p_file.size();
	r_err = ERR_FILE_CORRUPT;
	if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
		return frames;
	}
	bool format_ok = false;
	for (uint32_t at = 12; at + 8 <= size;) {
		const uint32_t length = le32(bytes + at + 4);
		const uint8_t *body = bytes + at + 8;
		if (length > size - at - 8) {
			return frames;
		}
		if (memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16) {
			const int tag = body[0] | body[1] << 8;
			r_channels = body[2] | body[3] << 8;
			r_rate = (int)le32(body + 4);
			const int bits = body[14] | body[15] << 8;
			// 1: PCM; 0xfffe: the extensible header, whose samples are PCM here.
			format_ok = (tag == 1 || tag == 0xfffe) && bits == 16 && (r_channels == 1 || r_channels == 2) && r_rate > 0;
		} else if (memcmp(bytes + at, "data", 4) == 0 && format_ok) {
			frames.resize((int)length);
			memcpy(frames.write().ptr(), body, length);
			r_err = OK;
			return frames;
		}
		at += 8 + length + (length & 1); // chunks are padded to an even size
	}
	return frames;
}

static int wrap(const Vector<String> &p_args) {
	Error err = OK;
	if (p_args.size() >= 3 && p_args[0] == "ogg") {
		Ref<AudioStreamOGGVorbis> ogg;
		ogg.instance();
		ogg->set_data(read_all(p_args[1], err));
		if (err != OK) {
			return 1;
		}
		ogg->set_loop(p_args.size() > 3 && p_args[3] == "loop");
		return ResourceSaver::save(p_args[2], ogg) == OK ? 0 : 1;
	}
	if (p_args.size() >= 3 && p_args[0] == "wav") {
		const PoolVector<uint8_t> file = read_all(p_args[1], err);
		int rate = 0, channels = 0;
		const PoolVector<uint8_t> frames = err == OK ? wav_frames(file, rate, channels, err) : PoolVector<uint8_t>();
		if (err != OK) {
			fprintf(stderr, "qv_audio_wrap: \"%s\" is no wave file of 16-bit PCM in one or two channels\n", p_args[1].utf8().get_data());
			return 1;
		}
		Ref<AudioStreamSample> sample;
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_mix_rate(rate);
		sample->set_stereo(channels == 2);
		sample->set_data(frames);
		if (p_args.size() > 3 && p_args[3] == "loop") {
			sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
			sample->set_loop_begin(0);
			sample->set_loop_end(frames.size() / (2 * channels));
		}
		return ResourceSaver::save(p_args[2], sample) == OK ? 0 : 1;
	}
	fprintf(stderr, "usage: qv_audio_wrap ogg <in.ogg> <out.oggstr> [loop] | wav <in.wav> <out.sample> [loop]\n");
	return 2;
}

int main(int argc, char **argv) {
	TestOS os;
	os.initialize_core();
	register_core_types();
	ClassDB::register_class<AudioStreamOGGVorbis>();
	ClassDB::register_class<AudioStreamSample>();

	Vector<String> args;
	for (int i = 1; i < argc; i++) {
		String arg;
		if (arg.parse_utf8(argv[i])) {
			arg = String(argv[i]);
		}
		args.push_back(arg);
	}
	const int code = wrap(args);

	unregister_core_types();
	os.finalize_core();
	return code;
}
