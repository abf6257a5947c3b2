// Video and the small modules beside standard tools:
// - one 1080p 4:2:0 picture to RGBA, beside libyuv's I420ToABGR (the same
//   byte order) on the same planes; the engine keeps its own conversion
//   rule, so the pixels differ slightly;
// - whole decodes of 720p Theora, VP8 and VP9 files (made by ffmpeg at the
//   start), every picture converted to RGBA, beside ffmpeg's own decode to
//   RGBA into the null muxer ("rtime" of its -benchmark report). ffmpeg
//   uses libvpx for VP8 and VP9 as the playback does; for Theora it has
//   only its own decoder (it ships no libtheora decoder);
// - RegEx.search_all of \w+ over 1 MB of words, beside a plain PCRE2 loop
//   that reuses one match block;
// - a 512 x 512 noise image of three octaves, beside libnoise's Perlin
//   module with the same octaves sampled at the same points.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "modules/opensimplex/open_simplex_noise.h"
#include "modules/regex/regex.h"
#include "modules/theora/video_stream_theora.h"
#include "modules/theora/yuv2rgb.h"
#include "modules/webm/video_stream_webm.h"

#include <benchmark/benchmark.h>
#include <libnoise/noise.h>
#include <libyuv/convert_argb.h>
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int YUV_WIDTH = 1920;
const int YUV_HEIGHT = 1080;

// A 1080p picture as a decoder hands it over: ffmpeg's test pattern with
// grain, in 4:2:0 planes (random bytes where ffmpeg cannot run).
struct Planes {
	std::vector<uint8_t> y, u, v, rgba;
	Planes() :
			y(YUV_WIDTH * YUV_HEIGHT), u(YUV_WIDTH * YUV_HEIGHT / 4), v(YUV_WIDTH * YUV_HEIGHT / 4), rgba(YUV_WIDTH * YUV_HEIGHT * 4) {
		const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080,noise=alls=20 -frames:v 1 -pix_fmt yuv420p -f rawvideo -";
		FILE *pipe = popen(cmd.c_str(), "r");
		size_t got = 0;
		if (pipe) {
			got = fread(y.data(), 1, y.size(), pipe);
			got += fread(u.data(), 1, u.size(), pipe);
			got += fread(v.data(), 1, v.size(), pipe);
			pclose(pipe);
		}
		if (got == y.size() + u.size() + v.size()) {
			return;
		}
		uint32_t s = 12345;
		auto next = [&s]() { return (uint8_t)((s = s * 1103515245u + 12345u) >> 24); };
		for (uint8_t &b : y) {
			b = next();
		}
		for (size_t i = 0; i < u.size(); i++) {
			u[i] = next();
			v[i] = next();
		}
	}
};

void BM_Yuv420ToRgba_1080p(benchmark::State &state) {
	Planes p;
	for (auto _ : state) {
		yuv420_2_rgb8888(p.rgba.data(), p.y.data(), p.u.data(), p.v.data(), YUV_WIDTH, YUV_HEIGHT, YUV_WIDTH, YUV_WIDTH / 2, YUV_WIDTH * 4);
		benchmark::DoNotOptimize(p.rgba.data());
	}
}
BENCHMARK(BM_Yuv420ToRgba_1080p)->Unit(benchmark::kMillisecond);

void BM_LibyuvI420ToABGR_1080p(benchmark::State &state) {
	Planes p;
	for (auto _ : state) {
		libyuv::I420ToABGR(p.y.data(), YUV_WIDTH, p.u.data(), YUV_WIDTH / 2, p.v.data(), YUV_WIDTH / 2, p.rgba.data(), YUV_WIDTH * 4, YUV_WIDTH, YUV_HEIGHT);
		benchmark::DoNotOptimize(p.rgba.data());
	}
}
BENCHMARK(BM_LibyuvI420ToABGR_1080p)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Yuv420ToRgba_1080p", "BM_LibyuvI420ToABGR_1080p");

// The video files, made once per run in a private folder.
struct VideoFiles {
	std::string dir;
	VideoFiles() {
		char tmpl[] = "/tmp/qv_video_bench_XXXXXX";
		dir = mkdtemp(tmpl) ? tmpl : "/tmp";
		const std::string src = " -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 ";
		const char *const recipes[][2] = {
			{ "clip.ogv", "-c:v libtheora -q:v 7" },
			{ "vp8.webm", "-c:v libvpx -b:v 3M" },
			{ "vp9.webm", "-c:v libvpx-vp9 -b:v 3M -row-mt 1" },
		};
		for (const auto &r : recipes) {
			const std::string cmd = "ffmpeg" + src + r[1] + " " + path(r[0]);
			if (std::system(cmd.c_str()) != 0) {
				fprintf(stderr, "video bench: could not make %s\n", r[0]);
			}
		}
	}
	~VideoFiles() {
		const std::string cmd = "rm -rf " + dir;
		(void)std::system(cmd.c_str());
	}
	std::string path(const char *p_name) const { return dir + "/" + p_name; }
	static VideoFiles &get() {
		static VideoFiles files;
		return files;
	}
};

// Plays the whole file at 25 updates a second of stream time, each update
// decoding and converting the picture that became due.
template <class T>
void bench_playback(benchmark::State &state, const char *p_name) {
	const std::string file = VideoFiles::get().path(p_name);
	BenchScene scene;
	ProjectSettings::get_singleton()->set_setting("audio/video_delay_compensation_ms", 0);
	for (auto _ : state) {
		const auto t0 = std::chrono::steady_clock::now();
		Ref<T> stream = memnew(T);
		stream->set_file(String(file.c_str()));
		Ref<VideoStreamPlayback> pb = stream->instance_playback();
		if (pb.is_null()) {
			state.SkipWithError("no playback");
			return;
		}
		pb->play();
		int updates = 0;
		while (pb->is_playing() && updates < 1000) {
			pb->update(0.04f);
			updates++;
		}
		benchmark::DoNotOptimize(pb->get_texture().ptr());
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
	}
}

// ffmpeg's own timing of its decode ("bench: ... rtime=1.234s"), without
// its start-up.
void bench_ffmpeg(benchmark::State &state, const char *p_name, const char *p_decoder) {
	const std::string file = VideoFiles::get().path(p_name);
	std::string cmd = "ffmpeg -nostdin -hide_banner -benchmark ";
	if (p_decoder[0]) {
		cmd += std::string("-c:v ") + p_decoder + " ";
	}
	cmd += "-i " + file + " -pix_fmt rgba -f null - 2>&1";
	for (auto _ : state) {
		FILE *pipe = popen(cmd.c_str(), "r");
		double rtime = -1;
		char line[512];
		while (pipe && fgets(line, sizeof(line), pipe)) {
			const char *at = strstr(line, "rtime=");
			if (at) {
				rtime = atof(at + 6);
			}
		}
		if (pipe) {
			pclose(pipe);
		}
		if (rtime < 0) {
			state.SkipWithError("ffmpeg gave no timing");
			return;
		}
		state.SetIterationTime(rtime);
	}
}

void BM_Video_DecodeTheora720p(benchmark::State &state) {
	bench_playback<VideoStreamTheora>(state, "clip.ogv");
}
void BM_Video_DecodeVp8720p(benchmark::State &state) {
	bench_playback<VideoStreamWebm>(state, "vp8.webm");
}
void BM_Video_DecodeVp9720p(benchmark::State &state) {
	bench_playback<VideoStreamWebm>(state, "vp9.webm");
}
void BM_Ffmpeg_DecodeTheora720p(benchmark::State &state) {
	bench_ffmpeg(state, "clip.ogv", "");
}
void BM_Ffmpeg_DecodeVp8720p(benchmark::State &state) {
	bench_ffmpeg(state, "vp8.webm", "libvpx");
}
void BM_Ffmpeg_DecodeVp9720p(benchmark::State &state) {
	bench_ffmpeg(state, "vp9.webm", "libvpx-vp9");
}
BENCHMARK(BM_Video_DecodeTheora720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Ffmpeg_DecodeTheora720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Video_DecodeVp8720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Ffmpeg_DecodeVp8720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Video_DecodeVp9720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Ffmpeg_DecodeVp9720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
QV_BENCH_RATIO("BM_Video_DecodeTheora720p", "BM_Ffmpeg_DecodeTheora720p");
QV_BENCH_RATIO("BM_Video_DecodeVp8720p", "BM_Ffmpeg_DecodeVp8720p");
QV_BENCH_RATIO("BM_Video_DecodeVp9720p", "BM_Ffmpeg_DecodeVp9720p");

// About 1 MB of words and spaces.
std::string regex_subject() {
	static const char *const words[] = { "alpha", "be", "gamma", "delta42", "e", "zeta_eta", "theta", "iota" };
	std::string s;
	for (int i = 0; s.size() < 1024 * 1024; i++) {
		s += words[(i * 5) % 8];
		s += (i % 11 == 10) ? ", " : " ";
	}
	return s;
}

void BM_RegEx_SearchAllWords1MB(benchmark::State &state) {
	ClassDB::register_class<RegExMatch>();
	ClassDB::register_class<RegEx>();
	const String subject = String(regex_subject().c_str());
	Ref<RegEx> re;
	re.instance();
	re->compile("\\w+");
	for (auto _ : state) {
		const Array all = re->search_all(subject);
		benchmark::DoNotOptimize(all.size());
	}
}
BENCHMARK(BM_RegEx_SearchAllWords1MB)->Unit(benchmark::kMillisecond);

void BM_Pcre2_SearchAllWords1MB(benchmark::State &state) {
	const std::string text = regex_subject();
	const std::u32string subject(text.begin(), text.end());
	const PCRE2_UCHAR32 pattern[] = { '\\', 'w', '+', 0 };
	int err = 0;
	PCRE2_SIZE err_at = 0;
	// The options RegEx compiles with.
	pcre2_code *code = pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, PCRE2_DUPNAMES, &err, &err_at, nullptr);
	pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
	for (auto _ : state) {
		// Each match's range copied out, as search_all hands out each match.
		std::vector<std::pair<size_t, size_t>> found;
		PCRE2_SIZE at = 0;
		while (pcre2_match(code, (PCRE2_SPTR)subject.data(), subject.size(), at, 0, md, nullptr) >= 0) {
			const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
			found.emplace_back(ov[0], ov[1]);
			if (ov[1] == ov[0]) {
				break;
			}
			at = ov[1];
		}
		benchmark::DoNotOptimize(found.size());
	}
	pcre2_match_data_free(md);
	pcre2_code_free(code);
}
BENCHMARK(BM_Pcre2_SearchAllWords1MB)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_RegEx_SearchAllWords1MB", "BM_Pcre2_SearchAllWords1MB");

void BM_Noise_Image512Octaves3(benchmark::State &state) {
	ClassDB::register_class<OpenSimplexNoise>();
	Ref<OpenSimplexNoise> noise;
	noise.instance();
	for (auto _ : state) {
		const Ref<Image> img = noise->get_image(512, 512);
		benchmark::DoNotOptimize(img.ptr());
	}
}
BENCHMARK(BM_Noise_Image512Octaves3)->Unit(benchmark::kMillisecond);

void BM_Libnoise_Image512Octaves3(benchmark::State &state) {
	noise::module::Perlin perlin;
	perlin.SetOctaveCount(3);
	perlin.SetPersistence(0.5);
	perlin.SetLacunarity(2.0);
	perlin.SetFrequency(1.0 / 64.0);
	perlin.SetNoiseQuality(noise::QUALITY_STD);
	std::vector<uint8_t> pixels(512 * 512 * 4);
	for (auto _ : state) {
		for (int i = 0; i < 512; i++) {
			for (int j = 0; j < 512; j++) {
				const double v = perlin.GetValue(i, j, 0.0);
				const double s = (v * 0.5 + 0.5) * 255.0;
				const uint8_t b = s < 0 ? 0 : s > 255 ? 255 : (uint8_t)s;
				uint8_t *p = &pixels[(i * 512 + j) * 4];
				p[0] = p[1] = p[2] = b;
				p[3] = 255;
			}
		}
		benchmark::DoNotOptimize(pixels.data());
	}
}
BENCHMARK(BM_Libnoise_Image512Octaves3)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Noise_Image512Octaves3", "BM_Libnoise_Image512Octaves3");

} // namespace
