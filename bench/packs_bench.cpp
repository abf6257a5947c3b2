// Packs beside plain files: opening and reading 10,000 small packed files
// against fopen of the same files on disk; reading a 64 MB packed file in
// 64 KiB blocks against fread of a plain file; reading a ZIP entry through
// the ZIP pack source against minizip on its own. The fixtures are made once
// in TMPDIR (or /tmp), removed at exit, and read from the page cache, so the
// ratios show what each layer adds.

#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/pck_packer.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int SMALL_FILES = 10000;
const size_t BIG_SIZE = 64 * 1024 * 1024;
const size_t ZIP_SIZE = 16 * 1024 * 1024;
const int BLOCK = 64 * 1024;

std::string bytes_of(size_t p_size, uint32_t p_seed) {
	std::string out(p_size, '\0');
	for (size_t i = 0; i < p_size; i++) {
		p_seed = p_seed * 1103515245u + 12345u;
		out[i] = (i % 64 < 40) ? char('a' + i % 13) : char(p_seed >> 16); // partly compressible
	}
	return out;
}

// In blocks of p_block bytes (0: all at once). How a file was written
// shapes its pages in the page cache, and a freshly written file written in
// 64 KiB blocks reads up to several times slower than one written in one
// call: the big plain file is written in the packer's blocks, so the two
// big-file rows read alike-made files.
void write_file(const std::string &p_path, const std::string &p_bytes, size_t p_block = 0) {
	FILE *f = fopen(p_path.c_str(), "wb");
	const size_t block = p_block ? p_block : p_bytes.size();
	for (size_t at = 0; at < p_bytes.size(); at += block) {
		fwrite(p_bytes.data() + at, 1, std::min(block, p_bytes.size() - at), f);
	}
	fclose(f);
}

int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	return ::remove(p_path);
}

struct Fixtures {
	std::string dir;
	std::vector<std::string> disk_paths; // the small files on disk
	Vector<String> packed_paths; // the same files in the pack
	std::string big_path; // 64 MB plain file
	std::string zip_path; // one deflated entry of 16 MB
	PackedData *packs = nullptr;

	Fixtures() {
		const char *tmp = getenv("TMPDIR");
		std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-XXXXXX";
		dir = mkdtemp(&templ[0]);
		mkdir((dir + "/small").c_str(), 0755);

		Ref<PCKPacker> packer;
		packer.instance();
		packer->pck_start((dir + "/game.pck").c_str(), 16);
		for (int i = 0; i < SMALL_FILES; i++) {
			const std::string name = "small/f" + std::to_string(i) + ".tres";
			disk_paths.push_back(dir + "/" + name);
			write_file(disk_paths.back(), bytes_of(100 + i % 400, i));
			packed_paths.push_back(String("res://") + name.c_str());
			packer->add_file(packed_paths[i], disk_paths.back().c_str());
		}
		big_path = dir + "/big.bin";
		write_file(big_path, bytes_of(BIG_SIZE, 7), 64 * 1024); // as the packer copies
		packer->add_file("res://big.bin", big_path.c_str());
		packer->flush();

		zip_path = dir + "/game.zip";
		const std::string zip_data = bytes_of(ZIP_SIZE, 9);
		zipFile zf = zipOpen64(zip_path.c_str(), APPEND_STATUS_CREATE);
		zip_fileinfo info = {};
		zipOpenNewFileInZip64(zf, "entry.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
		zipWriteInFileInZip(zf, zip_data.data(), (unsigned)zip_data.size());
		zipCloseFileInZip(zf);
		zipClose(zf, nullptr);

		packs = memnew(PackedData);
		packs->add_pack_source(ZipArchive::get_singleton());
		packs->add_pack((dir + "/game.pck").c_str(), true, 0);
		packs->add_pack(zip_path.c_str(), true, 0);
	}
	~Fixtures() {
		memdelete(packs);
		nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
};

Fixtures &fixtures() {
	static Fixtures f;
	return f;
}

void BM_SmallFiles_Pack(benchmark::State &state) {
	Fixtures &fx = fixtures();
	uint8_t buf[1024];
	for (auto _ : state) {
		for (int i = 0; i < SMALL_FILES; i++) {
			FileAccess *f = FileAccess::open(fx.packed_paths[i], FileAccess::READ);
			benchmark::DoNotOptimize(f->get_buffer(buf, sizeof(buf)));
			memdelete(f);
		}
	}
	state.SetItemsProcessed(state.iterations() * SMALL_FILES);
}

void BM_SmallFiles_fopen(benchmark::State &state) {
	Fixtures &fx = fixtures();
	uint8_t buf[1024];
	for (auto _ : state) {
		for (int i = 0; i < SMALL_FILES; i++) {
			FILE *f = fopen(fx.disk_paths[i].c_str(), "rb");
			benchmark::DoNotOptimize(fread(buf, 1, sizeof(buf), f));
			fclose(f);
		}
	}
	state.SetItemsProcessed(state.iterations() * SMALL_FILES);
}

void BM_BigFile_Pack(benchmark::State &state) {
	fixtures();
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		FileAccess *f = FileAccess::open("res://big.bin", FileAccess::READ);
		while (f->get_buffer(buf.data(), BLOCK) == BLOCK) {
		}
		memdelete(f);
	}
	state.SetBytesProcessed(state.iterations() * BIG_SIZE);
}

void BM_BigFile_fread(benchmark::State &state) {
	Fixtures &fx = fixtures();
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		FILE *f = fopen(fx.big_path.c_str(), "rb");
		while (fread(buf.data(), 1, BLOCK, f) == (size_t)BLOCK) {
		}
		fclose(f);
	}
	state.SetBytesProcessed(state.iterations() * BIG_SIZE);
}

void BM_ZipEntry_Pack(benchmark::State &state) {
	fixtures();
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		FileAccess *f = FileAccess::open("res://entry.bin", FileAccess::READ);
		while (f->get_buffer(buf.data(), BLOCK) == BLOCK) {
		}
		memdelete(f);
	}
	state.SetBytesProcessed(state.iterations() * ZIP_SIZE);
}

void BM_ZipEntry_minizip(benchmark::State &state) {
	Fixtures &fx = fixtures();
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		unzFile zf = unzOpen64(fx.zip_path.c_str());
		unzLocateFile(zf, "entry.bin", 0);
		unzOpenCurrentFile(zf);
		while (unzReadCurrentFile(zf, buf.data(), BLOCK) == BLOCK) {
		}
		unzCloseCurrentFile(zf);
		unzClose(zf);
	}
	state.SetBytesProcessed(state.iterations() * ZIP_SIZE);
}

} // namespace

BENCHMARK(BM_SmallFiles_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFiles_fopen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFile_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFile_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipEntry_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipEntry_minizip)->Unit(benchmark::kMillisecond);

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_SmallFiles_Pack", "BM_SmallFiles_fopen");
QV_BENCH_RATIO("BM_BigFile_Pack", "BM_BigFile_fread");
QV_BENCH_RATIO("BM_ZipEntry_Pack", "BM_ZipEntry_minizip");
