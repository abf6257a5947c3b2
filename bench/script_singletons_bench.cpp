// The script singletons beside standard tools doing the same work:
//  - JSON.parse of a 5 MB document (the String a script holds) into a parse
//    result, beside RapidJSON parsing the same text as UTF-8 bytes into its
//    DOM (not in situ);
//  - Marshalls' Base64 of 16 MB, both ways, beside coreutils `base64` (and
//    `base64 -d`): the tool runs as a whole process reading a file and
//    writing to /dev/null, our row does the same work in process (read the
//    file, convert, write the text to /dev/null); both are wall time;
//  - Geometry.make_atlas of 10,000 rectangles beside stb_rect_pack packing
//    them into an atlas as wide as the one ours chose.

#include "core/bind/geometry_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/io/file_access.h"
#include "core/math/random_pcg.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <stb/stb_rect_pack.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// glibc gives the top of the heap back after each large free, so every
// iteration of a row that builds large values would pay the page faults of
// fresh memory again; the tools keep their buffers. Kept for all rows.
const int heap_kept = (mallopt(M_TRIM_THRESHOLD, 512 << 20), mallopt(M_MMAP_THRESHOLD, 64 << 20), 0);

/* JSON */

// Records of numbers, escaped strings, nested objects and arrays.
const std::string &json_document() {
	static std::string doc;
	if (doc.empty()) {
		uint32_t seed = 1;
		doc = "[";
		for (int i = 0; doc.size() < 5 * 1024 * 1024; i++) {
			seed = seed * 1103515245 + 12345;
			if (i) {
				doc += ",";
			}
			doc += "{\"id\":" + std::to_string(i) + ",\"score\":" + std::to_string((seed % 100000) / 7.0) +
				   ",\"name\":\"dish \\\"" + std::to_string(seed % 97) + "\\\"\\n\\u00e9\",\"tags\":[\"hot\",\"sweet\",null,true]" +
				   ",\"pos\":{\"x\":" + std::to_string(seed % 640) + ",\"y\":-" + std::to_string(seed % 480) + "}}";
		}
		doc += "]";
	}
	return doc;
}

const String &json_text() {
	static String text;
	if (text.empty()) {
		text.parse_utf8(json_document().data(), (int)json_document().size());
	}
	return text;
}

void BM_JSONSingleton_Parse5MB(benchmark::State &state) {
	_JSON json;
	json_text(); // made before the timing
	for (auto _ : state) {
		Ref<JSONParseResult> result = json.parse(json_text());
		benchmark::DoNotOptimize(result->get_error());
	}
	state.SetBytesProcessed(state.iterations() * json_document().size());
}
BENCHMARK(BM_JSONSingleton_Parse5MB)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_Parse5MB(benchmark::State &state) {
	const std::string &doc = json_document();
	for (auto _ : state) {
		rapidjson::Document d;
		d.Parse(doc.data(), doc.size());
		benchmark::DoNotOptimize(d.HasParseError());
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_RapidJSON_Parse5MB)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_JSONSingleton_Parse5MB", "BM_RapidJSON_Parse5MB");

/* Base64 */

const int BASE64_BYTES = 16 * 1024 * 1024;

// A temporary folder with the raw bytes and their Base64 text, made once.
struct Base64Files {
	std::string dir;
	std::string raw;
	std::string text;

	Base64Files() {
		char templ[] = "/tmp/qv_base64_bench_XXXXXX";
		dir = mkdtemp(templ) ? templ : "/tmp";
		raw = dir + "/raw.bin";
		text = dir + "/raw.b64";
		PoolVector<uint8_t> bytes;
		bytes.resize(BASE64_BYTES);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			uint32_t x = 7;
			for (int i = 0; i < BASE64_BYTES; i++) {
				x = x * 1664525 + 1013904223;
				w[i] = uint8_t(x >> 24);
			}
		}
		FileAccess *f = FileAccess::open(raw.c_str(), FileAccess::WRITE);
		f->store_buffer(bytes.read().ptr(), bytes.size());
		memdelete(f);
		const CharString encoded = _Marshalls().raw_to_base64(bytes).ascii();
		f = FileAccess::open(text.c_str(), FileAccess::WRITE);
		f->store_buffer((const uint8_t *)encoded.get_data(), encoded.length());
		memdelete(f);
	}
	~Base64Files() {
		unlink(raw.c_str());
		unlink(text.c_str());
		rmdir(dir.c_str());
	}
};

const Base64Files &base64_files() {
	static Base64Files files;
	return files;
}

PoolVector<uint8_t> read_all(const std::string &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path.c_str());
	PoolVector<uint8_t> out;
	out.resize(bytes.size());
	memcpy(out.write().ptr(), bytes.ptr(), bytes.size());
	return out;
}

// The tool's output goes to /dev/null through stdio; so does ours.
void write_to_null(const uint8_t *p_data, int p_size) {
	FILE *f = fopen("/dev/null", "wb");
	if (f) {
		fwrite(p_data, 1, p_size, f);
		fclose(f);
	}
}

void BM_Marshalls_Base64EncodeFile(benchmark::State &state) {
	const Base64Files &files = base64_files();
	_Marshalls marshalls;
	for (auto _ : state) {
		const CharString text = marshalls.raw_to_base64(read_all(files.raw)).ascii();
		write_to_null((const uint8_t *)text.get_data(), text.length());
	}
	state.SetBytesProcessed(state.iterations() * BASE64_BYTES);
}
BENCHMARK(BM_Marshalls_Base64EncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Marshalls_Base64DecodeFile(benchmark::State &state) {
	const Base64Files &files = base64_files();
	_Marshalls marshalls;
	for (auto _ : state) {
		const PoolVector<uint8_t> text = read_all(files.text);
		String s;
		s.parse_utf8((const char *)text.read().ptr(), text.size());
		const PoolVector<uint8_t> raw = marshalls.base64_to_raw(s);
		write_to_null(raw.read().ptr(), raw.size());
	}
	state.SetBytesProcessed(state.iterations() * BASE64_BYTES);
}
BENCHMARK(BM_Marshalls_Base64DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs coreutils base64 on the file, its output to /dev/null.
void run_base64_tool(const std::string &p_input, bool p_decode) {
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	std::vector<char *> argv = { (char *)"base64" };
	if (p_decode) {
		argv.push_back((char *)"-d");
	}
	argv.push_back((char *)p_input.c_str());
	argv.push_back(nullptr);
	pid_t pid = 0;
	if (posix_spawnp(&pid, "base64", &actions, nullptr, argv.data(), environ) == 0) {
		int status = 0;
		waitpid(pid, &status, 0);
	}
	posix_spawn_file_actions_destroy(&actions);
}

void BM_Coreutils_Base64EncodeFile(benchmark::State &state) {
	const Base64Files &files = base64_files();
	for (auto _ : state) {
		run_base64_tool(files.raw, false);
	}
	state.SetBytesProcessed(state.iterations() * BASE64_BYTES);
}
BENCHMARK(BM_Coreutils_Base64EncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Coreutils_Base64DecodeFile(benchmark::State &state) {
	const Base64Files &files = base64_files();
	for (auto _ : state) {
		run_base64_tool(files.text, true);
	}
	state.SetBytesProcessed(state.iterations() * BASE64_BYTES);
}
BENCHMARK(BM_Coreutils_Base64DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
QV_BENCH_RATIO("BM_Marshalls_Base64EncodeFile", "BM_Coreutils_Base64EncodeFile");
QV_BENCH_RATIO("BM_Marshalls_Base64DecodeFile", "BM_Coreutils_Base64DecodeFile");

/* Atlas packing */

const int ATLAS_RECTS = 10000;

const Vector<Vector2> &atlas_sizes() {
	static Vector<Vector2> sizes;
	if (sizes.empty()) {
		Pcg32Generator rng;
		rng.set_seed(11);
		for (int i = 0; i < ATLAS_RECTS; i++) {
			sizes.push_back(Vector2(4 + rng.randi() % 61, 4 + rng.randi() % 61));
		}
	}
	return sizes;
}

void BM_Geometry_MakeAtlas10k(benchmark::State &state) {
	_Geometry geometry;
	for (auto _ : state) {
		const Dictionary atlas = geometry.make_atlas(atlas_sizes());
		benchmark::DoNotOptimize(atlas.size());
	}
	state.SetItemsProcessed(state.iterations() * ATLAS_RECTS);
}
BENCHMARK(BM_Geometry_MakeAtlas10k)->Unit(benchmark::kMillisecond);

void BM_StbRectPack_Atlas10k(benchmark::State &state) {
	const Vector<Vector2> &sizes = atlas_sizes();
	// As wide as the atlas ours chooses, and tall enough for any packing.
	const int width = (int)Vector2(_Geometry().make_atlas(sizes)["size"]).x;
	std::vector<stbrp_node> nodes(width);
	std::vector<stbrp_rect> rects(sizes.size());
	for (auto _ : state) {
		for (int i = 0; i < sizes.size(); i++) {
			rects[i] = stbrp_rect();
			rects[i].id = i;
			rects[i].w = (int)sizes[i].x;
			rects[i].h = (int)sizes[i].y;
		}
		stbrp_context context;
		stbrp_init_target(&context, width, 1 << 20, nodes.data(), (int)nodes.size());
		benchmark::DoNotOptimize(stbrp_pack_rects(&context, rects.data(), (int)rects.size()));
	}
	state.SetItemsProcessed(state.iterations() * ATLAS_RECTS);
}
BENCHMARK(BM_StbRectPack_Atlas10k)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Geometry_MakeAtlas10k", "BM_StbRectPack_Atlas10k");

} // namespace
