// Reading a 64 MB file through FileAccess (64 KiB blocks, a get_32 loop, a
// get_line loop) beside fread and read(2) on the same file, and copying a
// 100 MB file with DirAccess::copy beside the cp program. The files are made
// once in TMPDIR (or /tmp) and removed at exit; all rows read from the page
// cache, so the ratios show the per-byte cost of each layer.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Each row reopens its file or repeats its copy in every iteration, so opening and closing are
// part of the time, and reports throughput from the fixed file sizes. The rows share one Fixtures
// object, reached through fixtures(), which writes both source files on first use and deletes them
// when the program ends. The reading rows add up what they read and hand the total to
// DoNotOptimize, which keeps the compiler from dropping the work.
extern char **environ;

namespace {

const size_t READ_SIZE = 64 * 1024 * 1024;
const size_t COPY_SIZE = 100 * 1024 * 1024;
const int BLOCK = 64 * 1024;

// Text lines of 20 to 140 bytes, so the line reader has real work.
void write_fixture(const std::string &p_path, size_t p_size) {
	FILE *f = fopen(p_path.c_str(), "wb");
	std::string chunk;
	// A fixed seed makes the text the same on each run, so results can be compared between runs.
	uint32_t seed = 12345;
	while (chunk.size() < 1024 * 1024) {
		seed = seed * 1103515245 + 12345;
		// The high bits of the seed choose the length, from 20 to 139 letters before the newline.
		// The first step gives seed 3554416254, whose upper half is 54236; 54236 % 120 is 116, so
		// the first line has 136 letters.
		int len = 20 + (seed >> 16) % 120;
		for (int i = 0; i < len; i++) {
			chunk += char('a' + (seed >> (i % 16)) % 26);
		}
		chunk += '\n';
	}
	// The loop above overshoots by part of a line. Cutting to exactly 1 MiB makes 64 writes give
	// READ_SIZE and 100 give COPY_SIZE; the cut line simply runs on into the next chunk's first
	// line.
	chunk.resize(1024 * 1024);
	for (size_t done = 0; done < p_size; done += chunk.size()) {
		fwrite(chunk.data(), 1, chunk.size(), f);
	}
	fclose(f);
}

struct Fixtures {
	std::string dir;
	std::string read_path;
	std::string copy_src;
	std::string copy_dst;

	Fixtures() {
		const char *tmp = getenv("TMPDIR");
		// An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so it needs this
		// writable string and not a literal.
		std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-XXXXXX";
		dir = mkdtemp(&templ[0]);
		read_path = dir + "/read.bin";
		copy_src = dir + "/copy_src.bin";
		copy_dst = dir + "/copy_dst.bin";
		write_fixture(read_path, READ_SIZE);
		write_fixture(copy_src, COPY_SIZE);
	}
	// rmdir removes only an empty directory, so the files go first. The copy target may not exist
	// if no copy row ran, and the unlink result is ignored.
	~Fixtures() {
		unlink(read_path.c_str());
		unlink(copy_src.c_str());
		unlink(copy_dst.c_str());
		rmdir(dir.c_str());
	}
};

Fixtures &fixtures() {
	// Built on the first call and kept across rows, because the library may call a benchmark
	// function several times and the files should not be rewritten each time.
	static Fixtures f;
	return f;
}

String qstr(const std::string &p_path) {
	return String(p_path.c_str());
}

} // namespace

static void BM_FileAccess_GetBuffer64K(benchmark::State &state) {
	std::string buf(BLOCK, 0);
	for (auto _ : state) {
		FileAccess *f = FileAccess::open(qstr(fixtures().read_path), FileAccess::READ);
		size_t total = 0;
		int got;
		// A full pass is 1024 blocks of 64 KiB, then one more call that returns nothing and ends
		// the loop.
		while ((got = f->get_buffer((uint8_t *)&buf[0], BLOCK)) > 0) {
			total += got;
		}
		memdelete(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_FileAccess_GetBuffer64K)->Unit(benchmark::kMillisecond);

static void BM_FileAccess_Get32Loop(benchmark::State &state) {
	for (auto _ : state) {
		FileAccess *f = FileAccess::open(qstr(fixtures().read_path), FileAccess::READ);
		uint32_t sum = 0;
		// One call for each four bytes, 16,777,216 in all, so the cost of the call itself
		// dominates. The unsigned sum may wrap, which does no harm.
		for (size_t i = 0; i < READ_SIZE / 4; i++) {
			sum += f->get_32();
		}
		memdelete(f);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_FileAccess_Get32Loop)->Unit(benchmark::kMillisecond);

static void BM_FileAccess_GetLine(benchmark::State &state) {
	for (auto _ : state) {
		FileAccess *f = FileAccess::open(qstr(fixtures().read_path), FileAccess::READ);
		size_t chars = 0;
		while (!f->eof_reached()) {
			chars += f->get_line().length();
		}
		memdelete(f);
		benchmark::DoNotOptimize(chars);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_FileAccess_GetLine)->Unit(benchmark::kMillisecond);

static void BM_Stdio_Fread64K(benchmark::State &state) {
	std::string buf(BLOCK, 0);
	for (auto _ : state) {
		FILE *f = fopen(fixtures().read_path.c_str(), "rb");
		size_t total = 0;
		size_t got;
		while ((got = fread(&buf[0], 1, BLOCK, f)) > 0) {
			total += got;
		}
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_Stdio_Fread64K)->Unit(benchmark::kMillisecond);

static void BM_Posix_Read64K(benchmark::State &state) {
	std::string buf(BLOCK, 0);
	for (auto _ : state) {
		int fd = open(fixtures().read_path.c_str(), O_RDONLY);
		size_t total = 0;
		// Signed, because read returns -1 on error; both that and 0 at the end of the file stop
		// the loop.
		ssize_t got;
		while ((got = read(fd, &buf[0], BLOCK)) > 0) {
			total += got;
		}
		close(fd);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_Posix_Read64K)->Unit(benchmark::kMillisecond);

// The C library's own line reader, beside get_line.
static void BM_Stdio_Getline(benchmark::State &state) {
	for (auto _ : state) {
		FILE *f = fopen(fixtures().read_path.c_str(), "rb");
		char *line = nullptr;
		size_t cap = 0;
		size_t chars = 0;
		ssize_t len;
		// getline grows a single buffer through line and cap and reuses it for later lines, so it
		// is freed once, after the loop. The length it returns includes the newline.
		while ((len = getline(&line, &cap, f)) > 0) {
			chars += len;
		}
		free(line);
		fclose(f);
		benchmark::DoNotOptimize(chars);
	}
	state.SetBytesProcessed(state.iterations() * READ_SIZE);
}
BENCHMARK(BM_Stdio_Getline)->Unit(benchmark::kMillisecond);

static void BM_DirAccess_Copy100MB(benchmark::State &state) {
	// Created once outside the loop, so the row times the copying and not the setup. From the
	// second iteration on, the copy replaces an existing target.
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	for (auto _ : state) {
		Error err = da->copy(qstr(fixtures().copy_src), qstr(fixtures().copy_dst));
		benchmark::DoNotOptimize(err);
	}
	memdelete(da);
	state.SetBytesProcessed(state.iterations() * COPY_SIZE);
}
BENCHMARK(BM_DirAccess_Copy100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole cp process, started and waited for each time.
static void BM_Cp_Process100MB(benchmark::State &state) {
	std::string src = fixtures().copy_src;
	std::string dst = fixtures().copy_dst;
	// The argument array takes non-const pointers and must end in null, hence the local copies of
	// the two paths, which have to outlive the loop.
	char *argv[] = { (char *)"cp", &src[0], &dst[0], nullptr };
	for (auto _ : state) {
		pid_t pid;
		posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ);
		int status;
		// Waiting puts the whole copy inside the timing and reaps the child, so that finished
		// processes do not pile up.
		waitpid(pid, &status, 0);
		benchmark::DoNotOptimize(status);
	}
	state.SetBytesProcessed(state.iterations() * COPY_SIZE);
}
// Wall-clock time is needed because the work happens in a child process, whose CPU time is not
// counted in this one's.
BENCHMARK(BM_Cp_Process100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_FileAccess_GetBuffer64K", "BM_Stdio_Fread64K");
// The same engine row is set against both standard readers, once with stdio's buffering and once
// with bare system calls.
QV_BENCH_RATIO("BM_FileAccess_GetBuffer64K", "BM_Posix_Read64K");
QV_BENCH_RATIO("BM_FileAccess_GetLine", "BM_Stdio_Getline");
QV_BENCH_RATIO("BM_DirAccess_Copy100MB", "BM_Cp_Process100MB");
