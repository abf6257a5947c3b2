// qv_audio_wrap: turns sound made by the demo's audio script into the
// engine's own stream resources, which a scene loads directly.
//
//   qv_audio_wrap ogg <in.ogg> <out.oggstr> [loop]
//       an AudioStreamOGGVorbis holding the file's bytes (looping if asked)
//   qv_audio_wrap pcm16 <in.raw> <rate> <channels> <out.sample>
//       an AudioStreamSample of signed 16-bit little-endian frames
//
// The input is the script's own output; the bytes are stored, not parsed
// (the Ogg stream checks them when it is played).

#include "core/io/file_access.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/register_core_types.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_sample.h"
#include "tests/support/test_os.h"

#include <cstdio>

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
	if (p_args.size() >= 5 && p_args[0] == "pcm16") {
		Ref<AudioStreamSample> sample;
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_mix_rate((int)p_args[2].to_int());
		sample->set_stereo(p_args[3].to_int() == 2);
		sample->set_data(read_all(p_args[1], err));
		if (err != OK) {
			return 1;
		}
		return ResourceSaver::save(p_args[4], sample) == OK ? 0 : 1;
	}
	fprintf(stderr, "usage: qv_audio_wrap ogg <in.ogg> <out.oggstr> [loop] | pcm16 <in.raw> <rate> <channels> <out.sample>\n");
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
