// Loading a stream texture beside decoding the same image with libpng's
// simplified API from memory (the work a user would otherwise do): a
// 1024x1024 RGBA image packed as one PNG in a "QVST" file.
//  - the whole load from a file, handing the image to the rendering server
//    (recording driver: the upload is the hand-over, no GPU copy);
//  - the file reader alone, from memory.
// Outputs are compared before timing.

#include "core/config/project_settings.h"
#include "core/io/file_access_memory.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture_stream.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int SIDE = 1024;

// A smooth picture with some detail, so the codec does real work.
std::vector<uint8_t> pattern() {
	std::vector<uint8_t> px(SIDE * SIDE * 4);
	for (int y = 0; y < SIDE; y++) {
		for (int x = 0; x < SIDE; x++) {
			uint8_t *p = &px[(y * SIDE + x) * 4];
			p[0] = uint8_t(x);
			p[1] = uint8_t(y);
			p[2] = uint8_t((x * y) >> 6);
			p[3] = uint8_t(255 - ((x ^ y) & 31));
		}
	}
	return px;
}

const std::vector<uint8_t> &png_bytes() {
	static std::vector<uint8_t> *bytes = nullptr;
	if (!bytes) {
		const std::vector<uint8_t> px = pattern();
		png_image img;
		memset(&img, 0, sizeof(img));
		img.version = PNG_IMAGE_VERSION;
		img.width = SIDE;
		img.height = SIDE;
		img.format = PNG_FORMAT_RGBA;
		png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(img);
		bytes = new std::vector<uint8_t>(size);
		png_image_write_to_memory(&img, bytes->data(), &size, 0, px.data(), 0, nullptr);
		bytes->resize(size);
	}
	return *bytes;
}

void put32(std::vector<uint8_t> &r_out, uint32_t p_v) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(uint8_t(p_v >> (i * 8)));
	}
}

// The stream texture file: header, one image, "PNG " and the stream.
const std::vector<uint8_t> &stex_bytes() {
	static std::vector<uint8_t> *bytes = nullptr;
	if (!bytes) {
		bytes = new std::vector<uint8_t>{ 'Q', 'V', 'S', 'T', SIDE & 0xFF, SIDE >> 8, 0, 0, SIDE & 0xFF, SIDE >> 8, 0, 0 };
		put32(*bytes, 4); // filter
		put32(*bytes, 1 << 20); // packed lossless
		put32(*bytes, 1);
		const std::vector<uint8_t> &png = png_bytes();
		put32(*bytes, uint32_t(png.size() + 4));
		bytes->insert(bytes->end(), { 'P', 'N', 'G', ' ' });
		bytes->insert(bytes->end(), png.begin(), png.end());
	}
	return *bytes;
}

// The file, written once and removed when the program ends.
struct ScratchFile {
	std::string path;
	~ScratchFile() {
		if (!path.empty()) {
			remove(path.c_str());
		}
	}
} scratch;

const std::string &stex_path() {
	static std::string *path = &scratch.path;
	if (path->empty()) {
		*path = "/tmp/qv_texture_bench_" + std::to_string(getpid()) + ".stex";
		FILE *f = fopen(path->c_str(), "wb");
		fwrite(stex_bytes().data(), 1, stex_bytes().size(), f);
		fclose(f);
	}
	return *path;
}

RedoruRezize *server() {
	static RedoruRezize *rs = nullptr;
	if (!rs) {
		static ImageLoaderPNG *png = memnew(ImageLoaderPNG); // installs the unpacker
		(void)png;
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		rs = memnew(RedoruRezizeRaster);
		rs->init();
	}
	return rs;
}

std::vector<uint8_t> libpng_decode() {
	const std::vector<uint8_t> &png = png_bytes();
	png_image img;
	memset(&img, 0, sizeof(img));
	img.version = PNG_IMAGE_VERSION;
	png_image_begin_read_from_memory(&img, png.data(), png.size());
	img.format = PNG_FORMAT_RGBA;
	std::vector<uint8_t> out(PNG_IMAGE_SIZE(img));
	png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
	return out;
}

bool same_pixels(const Ref<Image> &p_image) {
	const std::vector<uint8_t> ref = libpng_decode();
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return p_image->get_format() == Image::FORMAT_RGBA8 && size_t(data.size()) == ref.size() && memcmp(r.ptr(), ref.data(), ref.size()) == 0;
}

void BM_StreamTexture_LoadFile(benchmark::State &state) {
	server();
	Ref<StreamTexture> tex;
	tex.instance();
	const String path = String(stex_path().c_str());
	if (tex->load(path) != OK || !same_pixels(tex->get_data())) {
		state.SkipWithError("the texture does not hold the image");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(tex->load(path));
	}
}
BENCHMARK(BM_StreamTexture_LoadFile)->Unit(benchmark::kMillisecond);

void BM_StreamTexture_ReadMemory(benchmark::State &state) {
	server();
	const std::vector<uint8_t> &bytes = stex_bytes();
	for (auto _ : state) {
		FileAccessMemory file;
		file.open_custom(bytes.data(), int(bytes.size()));
		StreamTexture::Header header;
		Ref<Image> image;
		benchmark::DoNotOptimize(StreamTexture::_load_data(&file, header, image));
		benchmark::DoNotOptimize(image.ptr());
	}
}
BENCHMARK(BM_StreamTexture_ReadMemory)->Unit(benchmark::kMillisecond);

void BM_Libpng_DecodeMemory(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<uint8_t> out = libpng_decode();
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Libpng_DecodeMemory)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_StreamTexture_LoadFile", "BM_Libpng_DecodeMemory");
QV_BENCH_RATIO("BM_StreamTexture_ReadMemory", "BM_Libpng_DecodeMemory");
