// The load road beside what a program would do without it: a binary load of
// a 10 MB resource (one byte array) against fread of the same file into a
// buffer; ResourceLoader::load of a cached path against a std::unordered_map
// lookup under a std::shared_mutex read lock that copies a shared_ptr; and a
// load that misses the cache (a small file read and parsed) against fopen
// and fread of that file. The files sit in a project folder of their own in
// TMPDIR (or /tmp), read from the page cache, and are removed at exit.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/pool_vector.h"
#include "tests/support/rooted_settings.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace {

const int BIG_SIZE = 10 * 1024 * 1024;

int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	return ::remove(p_path);
}

struct Fixtures {
	std::string dir;
	std::unique_ptr<RootedSettings> settings;
	RES held; // keeps res://hit.res cached

	Fixtures() {
		const char *tmp = getenv("TMPDIR");
		std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-res-XXXXXX";
		dir = mkdtemp(&templ[0]);
		settings.reset(new RootedSettings(dir.c_str()));

		Ref<Resource> big;
		big.instance();
		PoolByteArray data;
		data.resize(BIG_SIZE);
		{
			PoolByteArray::Write w = data.write();
			uint32_t seed = 1;
			for (int i = 0; i < BIG_SIZE; i++) {
				seed = seed * 1103515245u + 12345u;
				w[i] = seed >> 16;
			}
		}
		big->set_meta("data", data);
		ResourceSaver::save("res://big.res", big);

		Ref<Resource> small;
		small.instance();
		small->set_name("small");
		ResourceSaver::save("res://hit.res", small);
		ResourceSaver::save("res://miss.res", small);
		held = ResourceLoader::load("res://hit.res");
	}
	~Fixtures() {
		held = RES();
		settings.reset();
		nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
	std::string path(const char *p_name) const { return dir + "/" + p_name; }
};

Fixtures &fixtures() {
	static Fixtures f;
	return f;
}

// The whole file into a buffer of its size, as a reader without the engine would.
size_t fread_file(const std::string &p_path) {
	FILE *f = fopen(p_path.c_str(), "rb");
	fseek(f, 0, SEEK_END);
	const long len = ftell(f);
	fseek(f, 0, SEEK_SET);
	std::unique_ptr<uint8_t[]> buffer(new uint8_t[len]); // not cleared, as the engine's arrays are not
	size_t got = fread(buffer.get(), 1, len, f);
	fclose(f);
	benchmark::DoNotOptimize(buffer.get());
	return got;
}

void BM_BinaryLoad10MB_Engine(benchmark::State &state) {
	fixtures();
	for (auto _ : state) {
		RES res = ResourceLoader::load("res://big.res", "", true);
		benchmark::DoNotOptimize(res.ptr());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)BIG_SIZE);
}
BENCHMARK(BM_BinaryLoad10MB_Engine)->Unit(benchmark::kMillisecond);

void BM_BinaryLoad10MB_fread(benchmark::State &state) {
	const std::string path = fixtures().path("big.res");
	for (auto _ : state) {
		benchmark::DoNotOptimize(fread_file(path));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)BIG_SIZE);
}
BENCHMARK(BM_BinaryLoad10MB_fread)->Unit(benchmark::kMillisecond);

void BM_CacheHit_Engine(benchmark::State &state) {
	fixtures();
	const String path = "res://hit.res";
	for (auto _ : state) {
		RES res = ResourceLoader::load(path);
		benchmark::DoNotOptimize(res.ptr());
	}
}
BENCHMARK(BM_CacheHit_Engine);

void BM_CacheHit_UnorderedMapSharedMutex(benchmark::State &state) {
	std::unordered_map<std::string, std::shared_ptr<std::string>> cache;
	std::shared_mutex lock;
	for (int i = 0; i < 100; i++) {
		cache["res://other" + std::to_string(i) + ".res"] = std::make_shared<std::string>("other");
	}
	cache["res://hit.res"] = std::make_shared<std::string>("small");
	const std::string path = "res://hit.res";
	for (auto _ : state) {
		std::shared_ptr<std::string> res;
		{
			std::shared_lock<std::shared_mutex> read(lock);
			auto found = cache.find(path);
			if (found != cache.end()) {
				res = found->second;
			}
		}
		benchmark::DoNotOptimize(res.get());
	}
}
BENCHMARK(BM_CacheHit_UnorderedMapSharedMutex);

void BM_CacheMiss_Engine(benchmark::State &state) {
	fixtures();
	const String path = "res://miss.res";
	for (auto _ : state) {
		RES res = ResourceLoader::load(path); // cached, then freed again
		benchmark::DoNotOptimize(res.ptr());
	}
}
BENCHMARK(BM_CacheMiss_Engine);

void BM_CacheMiss_fread(benchmark::State &state) {
	const std::string path = fixtures().path("miss.res");
	for (auto _ : state) {
		benchmark::DoNotOptimize(fread_file(path));
	}
}
BENCHMARK(BM_CacheMiss_fread);

} // namespace

QV_BENCH_RATIO("BM_BinaryLoad10MB_Engine", "BM_BinaryLoad10MB_fread");
QV_BENCH_RATIO("BM_CacheHit_Engine", "BM_CacheHit_UnorderedMapSharedMutex");
QV_BENCH_RATIO("BM_CacheMiss_Engine", "BM_CacheMiss_fread");
