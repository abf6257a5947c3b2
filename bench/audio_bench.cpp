// The audio mix and decoders beside what a user would otherwise pick:
// - one mix step of 1024 frames with 32 sample voices, 2 Ogg Vorbis tracks
//   and a reverb on "Master" (aim: under 1 ms, 5% of a core at 44.1 kHz),
//   beside a plain float loop that mixes 32 voices and two already decoded
//   tracks with no resampling, decoding or effect (the floor of the work);
// - decoding 60 s of q4 stereo Ogg Vorbis beside libvorbisfile;
// - each bus effect over 60 s beside the matching sox effect (a process,
//   timed as such; aim: within 2x).
// The sounds are made here with sox and oggenc (Debian), once per run.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "core/templates/pool_vector.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio_server.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace {

class BenchDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer); }
};

// The sounds of the run: a 60 s q4 stereo Ogg Vorbis file and its WAV.
struct Sounds {
	TempDir dir;
	std::vector<uint8_t> ogg_bytes; // engine containers would outlive the engine's teardown here
	bool ok = false;

	Sounds() {
		const std::string wav = dir.path("music.wav");
		const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 60 pluck 220 pluck 330 tremolo 3 vol 0.5 >/dev/null 2>&1 && oggenc -Q -q 4 -o '" + dir.path("music.ogg") + "' '" + wav + "' >/dev/null 2>&1";
		ok = system(cmd.c_str()) == 0;
		std::ifstream in(dir.path("music.ogg"), std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ogg_bytes.assign(bytes.begin(), bytes.end());
		ok = ok && !bytes.empty();
	}
	PoolVector<uint8_t> ogg() const {
		PoolVector<uint8_t> pv;
		pv.resize(ogg_bytes.size());
		memcpy(pv.write().ptr(), ogg_bytes.data(), ogg_bytes.size());
		return pv;
	}
	static Sounds &get() {
		static Sounds sounds;
		return sounds;
	}
};

// The server as a game runs it, without the driver's thread: the benchmark
// calls the mix itself.
struct Server {
	BenchDriver driver;
	ProjectSettings *settings = nullptr;
	AudioServer *server = nullptr;
	Server() {
		driver.set_singleton();
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		server = memnew(AudioServer);
		server->init();
	}
	~Server() {
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
};

// What a stream player does once per step: mix its playback and add it to "Master".
struct Voice {
	Ref<AudioStreamPlayback> playback;
	float volume = 0.05f;
	AudioFrame buffer[1024];

	static void mix(void *p_self) {
		Voice *v = (Voice *)p_self;
		v->playback->mix(v->buffer, 1.0f, 1024);
		AudioFrame *out = AudioServer::get_singleton()->thread_get_channel_mix_buffer(0, 0);
		for (int i = 0; i < 1024; i++) {
			out[i] += v->buffer[i] * v->volume;
		}
	}
};

PoolVector<uint8_t> sine_sample(int p_frames, float p_hz) {
	PoolVector<uint8_t> bytes;
	bytes.resize(p_frames * 2);
	PoolVector<uint8_t>::Write w = bytes.write();
	for (int i = 0; i < p_frames; i++) {
		const int16_t v = (int16_t)(12000 * std::sin(2 * M_PI * p_hz * i / 44100.0));
		memcpy(w.ptr() + i * 2, &v, 2);
	}
	return bytes;
}

void BM_AudioMixStep_32Samples2OggReverb(benchmark::State &state) {
	if (!Sounds::get().ok) {
		state.SkipWithError("sox or oggenc missing");
		return;
	}
	Server s;
	std::vector<Voice> voices(34);
	for (int i = 0; i < 32; i++) {
		Ref<AudioStreamSample> sample(memnew(AudioStreamSample));
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_mix_rate(22050 + i * 700); // resampled, as game sounds are
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_end(44100);
		sample->set_data(sine_sample(44100, 200 + i * 20));
		voices[i].playback = sample->instance_playback();
	}
	Ref<AudioStreamOGGVorbis> ogg(memnew(AudioStreamOGGVorbis));
	ogg->set_data(Sounds::get().ogg());
	ogg->set_loop(true);
	voices[32].playback = ogg->instance_playback();
	voices[33].playback = ogg->instance_playback();
	for (Voice &v : voices) {
		v.playback->start(0.0f);
		s.server->add_callback(Voice::mix, &v);
	}
	s.server->add_bus_effect(0, Ref<AudioEffect>(memnew(AudioEffectReverb)));
	std::vector<int32_t> out(1024 * 2);
	for (auto _ : state) {
		s.driver.process(1024, out.data());
		benchmark::DoNotOptimize(out.data());
	}
	state.counters["ogg_playback_bytes"] = ogg->get_decoder_work_size();
	for (Voice &v : voices) {
		s.server->remove_callback(Voice::mix, &v);
	}
}
BENCHMARK(BM_AudioMixStep_32Samples2OggReverb)->Unit(benchmark::kMicrosecond);

// The floor: the same number of sources summed by a plain loop, with no
// resampling, decoding, effect or conversion.
void BM_PlainLoop_MixStep_32Samples2Ogg(benchmark::State &state) {
	std::vector<std::vector<int16_t>> samples(32, std::vector<int16_t>(44100));
	for (int v = 0; v < 32; v++) {
		for (int i = 0; i < 44100; i++) {
			samples[v][i] = (int16_t)(12000 * std::sin(2 * M_PI * (200 + v * 20) * i / 44100.0));
		}
	}
	std::vector<float> tracks(2 * 44100 * 2, 0.1f);
	std::vector<float> out(2048);
	size_t pos = 0;
	for (auto _ : state) {
		std::fill(out.begin(), out.end(), 0.0f);
		for (int v = 0; v < 32; v++) {
			const int16_t *src = samples[v].data();
			for (int i = 0; i < 1024; i++) {
				const float x = src[(pos + i) % 44100] * (0.05f / 32767.0f);
				out[i * 2] += x;
				out[i * 2 + 1] += x;
			}
		}
		for (int t = 0; t < 2; t++) {
			const float *src = tracks.data() + t * 88200;
			for (int i = 0; i < 2048; i++) {
				out[i] += src[(pos * 2 + i) % 88200] * 0.05f;
			}
		}
		pos = (pos + 1024) % 44100;
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_PlainLoop_MixStep_32Samples2Ogg)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_AudioMixStep_32Samples2OggReverb", "BM_PlainLoop_MixStep_32Samples2Ogg");

void BM_OggVorbisDecode60s(benchmark::State &state) {
	if (!Sounds::get().ok) {
		state.SkipWithError("sox or oggenc missing");
		return;
	}
	Server s;
	Ref<AudioStreamOGGVorbis> ogg(memnew(AudioStreamOGGVorbis));
	ogg->set_data(Sounds::get().ogg());
	std::vector<AudioFrame> out(4096);
	for (auto _ : state) {
		Ref<AudioStreamPlayback> pb = ogg->instance_playback();
		pb->start(0.0f);
		while (pb->is_playing()) {
			pb->mix(out.data(), 1.0f, 4096); // at the file's own rate: no interpolation work
		}
	}
}
BENCHMARK(BM_OggVorbisDecode60s)->Unit(benchmark::kMillisecond);

struct MemoryFile {
	const uint8_t *data;
	size_t size, pos;
	static size_t read(void *p_ptr, size_t p_size, size_t p_n, void *p_src) {
		MemoryFile *f = (MemoryFile *)p_src;
		const size_t n = std::min(p_size * p_n, f->size - f->pos);
		memcpy(p_ptr, f->data + f->pos, n);
		f->pos += n;
		return p_size ? n / p_size : 0;
	}
};

void BM_Vorbisfile_Decode60s(benchmark::State &state) {
	if (!Sounds::get().ok) {
		state.SkipWithError("sox or oggenc missing");
		return;
	}
	const std::vector<uint8_t> &bytes = Sounds::get().ogg_bytes;
	for (auto _ : state) {
		MemoryFile file = { bytes.data(), bytes.size(), 0 };
		OggVorbis_File vf;
		ov_callbacks callbacks = { MemoryFile::read, nullptr, nullptr, nullptr };
		if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) {
			state.SkipWithError("libvorbisfile refused the file");
			return;
		}
		float **pcm;
		int section;
		while (ov_read_float(&vf, &pcm, 4096, &section) > 0) {
			benchmark::DoNotOptimize(pcm);
		}
		ov_clear(&vf);
	}
}
BENCHMARK(BM_Vorbisfile_Decode60s)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_OggVorbisDecode60s", "BM_Vorbisfile_Decode60s");

// Each bus effect over 60 s of audio beside the matching sox effect (a
// process reading and writing the same 60 s stereo WAV, its start included).
struct EffectRow {
	const char *engine_row; // registered names, static
	const char *sox_row;
	Ref<AudioEffect> (*make)();
	const char *sox_effect; // sox's arguments for the same kind of work
};

template <class T>
Ref<AudioEffect> make_effect() {
	return Ref<AudioEffect>(memnew(T));
}

Ref<AudioEffect> make_eq6() {
	return Ref<AudioEffect>(memnew(AudioEffectEQ6));
}

const EffectRow effect_rows[] = {
	{ "BM_ReverbEffect60s", "BM_Sox_Reverb60s", make_effect<AudioEffectReverb>, "reverb" },
	{ "BM_ChorusEffect60s", "BM_Sox_Chorus60s", make_effect<AudioEffectChorus>, "chorus 0.7 0.9 55 0.4 0.25 2 -t 60 0.32 0.4 2.3 -t" },
	{ "BM_PhaserEffect60s", "BM_Sox_Phaser60s", make_effect<AudioEffectPhaser>, "phaser 0.8 0.74 3 0.4 0.5 -s" },
	{ "BM_CompressorEffect60s", "BM_Sox_Compand60s", make_effect<AudioEffectCompressor>, "compand 0.00002,0.25 6:-60,-60,0,0 0 -90 0" },
	{ "BM_EQ6Effect60s", "BM_Sox_Equalizer6_60s", make_eq6, "equalizer 32 1q 0 equalizer 100 1q 0 equalizer 320 1q 0 equalizer 1000 1q 0 equalizer 3200 1q 0 equalizer 10000 1q 0" },
	{ "BM_DelayEffect60s", "BM_Sox_Echo60s", make_effect<AudioEffectDelay>, "echo 1 1 250 0.5 500 0.25" },
	{ "BM_PitchShiftEffect60s", "BM_Sox_Pitch60s", make_effect<AudioEffectPitchShift>, "pitch 300" },
	{ "BM_DistortionEffect60s", "BM_Sox_Overdrive60s", make_effect<AudioEffectDistortion>, "overdrive 20" },
};

void run_effect_60s(benchmark::State &state, const EffectRow *p_row) {
	Server s;
	Ref<AudioEffect> fx = p_row->make();
	Ref<AudioEffectInstance> ins = fx->instance();
	std::vector<AudioFrame> src(1024), dst(1024);
	for (int i = 0; i < 1024; i++) {
		src[i] = AudioFrame(std::sin(i * 0.05f), std::cos(i * 0.05f));
	}
	const int blocks = 60 * 44100 / 1024;
	for (auto _ : state) {
		for (int b = 0; b < blocks; b++) {
			ins->process(src.data(), dst.data(), 1024);
		}
		benchmark::DoNotOptimize(dst.data());
	}
}

void run_sox_60s(benchmark::State &state, const EffectRow *p_row) {
	if (!Sounds::get().ok) {
		state.SkipWithError("sox missing");
		return;
	}
	const std::string cmd = "sox '" + Sounds::get().dir.path("music.wav") + "' -t wav /dev/null " + p_row->sox_effect + " >/dev/null 2>&1";
	for (auto _ : state) {
		if (system(cmd.c_str()) != 0) {
			state.SkipWithError("sox failed");
			return;
		}
	}
}

int register_effect_rows() {
	for (const EffectRow &row : effect_rows) {
		benchmark::RegisterBenchmark(row.engine_row, run_effect_60s, &row)->Unit(benchmark::kMillisecond)->UseRealTime();
		benchmark::RegisterBenchmark(row.sox_row, run_sox_60s, &row)->Unit(benchmark::kMillisecond)->UseRealTime();
		qv_bench_ratio(row.engine_row, row.sox_row);
	}
	return 0;
}
const int effect_rows_registered = register_effect_rows();

} // namespace
