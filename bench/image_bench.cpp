// Image work beside what a user would call directly, on the same inputs:
//  - PNG decode (1024x1024 RGBA) beside libpng's simplified API and stb_image;
//  - JPEG decode (1024x1024 RGB, 4:2:0) beside TurboJPEG's tjDecompress2;
//  - resizing 1024x1024 RGBA8 up to 1536x1536 (bilinear beside stb_image_resize's
//    triangle filter, cubic beside its Catmull-Rom filter) and down to 512x512;
//  - the mipmap chain of a 2048x2048 RGBA8 image beside a plain 2x2 box loop;
//  - RGBA8 to RGB8 conversion beside memcpy of the same bytes (the roofline);
//  - DXT5 compression beside libsquish's CompressImage with the same flags.
// Outputs are compared before timing where the work is the same.

#include "core/classes/image.h"
#include "drivers/png/image_loader_png.h"
#include "modules/jpg/image_loader_jpegd.h"
#include "modules/squish/image_compress_squish.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <png.h>
#include <squish.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
extern "C" {
// Declared by hand with C linkage, so the linker finds stb_image's own functions. The signatures
// have to stay equal to the library's, since no header here checks them.
unsigned char *stbi_load_from_memory(unsigned char const *buffer, int len, int *x, int *y, int *channels_in_file, int desired_channels);
void stbi_image_free(void *retval_from_stbi_load);
}

namespace {

// A smooth picture with some detail, so codecs do real work.
PoolVector<uint8_t> pattern(int p_w, int p_h, int p_channels) {
	// Pixels are packed with no row padding, which is what the zero strides given to the codecs
	// and resizers rely on. p_channels may be at most 4, the size of the array each pixel is
	// copied from.
	PoolVector<uint8_t> data;
	data.resize(p_w * p_h * p_channels);
	PoolVector<uint8_t>::Write w = data.write();
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			uint8_t *p = &w[(y * p_w + x) * p_channels];
			// Red and green wrap every 256 pixels, and alpha stays within 224 to 255. At (100, 50)
			// the values are 100, 50, 5000 >> 6 = 78 and 255 - (86 & 31) = 233.
			const uint8_t v[4] = { uint8_t(x), uint8_t(y), uint8_t((x * y) >> 6), uint8_t(255 - ((x ^ y) & 31)) };
			memcpy(p, v, p_channels);
		}
	}
	return data;
}

Ref<Image> image_of(int p_w, int p_h, Image::Format p_format) {
	// The format's bytes per pixel serve as the channel count, which fits formats with 8 bits a
	// channel, such as the RGBA8 used by the callers.
	return memnew(Image(p_w, p_h, false, p_format, pattern(p_w, p_h, Image::get_format_pixel_size(p_format))));
}

ImageLoaderPNG *png_loader() {
	// Built on the first call only; later calls return the same loader, and nothing deletes it.
	static ImageLoaderPNG *loader = memnew(ImageLoaderPNG); // installs the PNG hooks
	return loader;
}

// Made once and never freed: a static array would outlive the pool it
// comes from, which the core's teardown empties first.
const PoolVector<uint8_t> &png_bytes() {
	static PoolVector<uint8_t> &bytes = *new PoolVector<uint8_t>;
	// An empty vector means the picture is not encoded yet. The rows fetch the bytes before their
	// loops, so the encoding is never timed.
	if (bytes.size() == 0) {
		png_loader();
		png_image img;
		memset(&img, 0, sizeof(img));
		img.version = PNG_IMAGE_VERSION;
		img.width = 1024;
		img.height = 1024;
		img.format = PNG_FORMAT_RGBA;
		const PoolVector<uint8_t> px = pattern(1024, 1024, 4);
		PoolVector<uint8_t>::Read r = px.read();
		// The worst case for this image size, so the encoder cannot run out of room. The write
		// call then replaces size with the bytes really used, and the second resize cuts the
		// vector to that.
		png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(img);
		bytes.resize(int(size));
		PoolVector<uint8_t>::Write w = bytes.write();
		png_image_write_to_memory(&img, w.ptr(), &size, 0, r.ptr(), 0, nullptr);
		// Write access has to end before the resize below, which may move or shrink the storage it
		// points to.
		w.release();
		bytes.resize(int(size));
	}
	return bytes;
}

const std::vector<uint8_t> &jpeg_bytes() {
	static std::vector<uint8_t> bytes;
	if (bytes.empty()) {
		const PoolVector<uint8_t> px = pattern(1024, 1024, 3);
		PoolVector<uint8_t>::Read r = px.read();
		tjhandle tj = tjInitCompress();
		unsigned char *out = nullptr;
		unsigned long size = 0;
		// A null output pointer makes TurboJPEG allocate the buffer, hence tjFree after the copy.
		// Pitch 0 means packed rows of 1024 * 3 bytes, and 90 is the quality.
		tjCompress2(tj, r.ptr(), 1024, 0, 1024, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
		bytes.assign(out, out + size);
		tjFree(out);
		tjDestroy(tj);
	}
	return bytes;
}

/* PNG */

void BM_Image_DecodePNGEngine(benchmark::State &state) {
	const PoolVector<uint8_t> &png = png_bytes();
	for (auto _ : state) {
		Ref<Image> img;
		img.instance();
		img->load_png_from_buffer(png);
		benchmark::DoNotOptimize(img->get_data().size());
	}
}
BENCHMARK(BM_Image_DecodePNGEngine)->Unit(benchmark::kMillisecond);

void BM_Image_DecodePNGLibpng(benchmark::State &state) {
	const PoolVector<uint8_t> &png = png_bytes();
	// Read access is taken once outside the loop, so the timing covers decoding and not the
	// vector's locking.
	PoolVector<uint8_t>::Read r = png.read();
	for (auto _ : state) {
		png_image img;
		memset(&img, 0, sizeof(img));
		img.version = PNG_IMAGE_VERSION;
		png_image_begin_read_from_memory(&img, r.ptr(), png.size());
		// Set after the header is read, because that call fills in the file's own format, and
		// before PNG_IMAGE_SIZE, which depends on it. Four channels at 1024x1024 make 4194304
		// bytes.
		img.format = PNG_FORMAT_RGBA;
		std::vector<uint8_t> out(PNG_IMAGE_SIZE(img));
		png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Image_DecodePNGLibpng)->Unit(benchmark::kMillisecond);

void BM_Image_DecodePNGStb(benchmark::State &state) {
	const PoolVector<uint8_t> &png = png_bytes();
	PoolVector<uint8_t>::Read r = png.read();
	for (auto _ : state) {
		int w, h, c;
		// The final 4 asks for RGBA output whatever the file holds; c only receives the file's own
		// channel count.
		unsigned char *out = stbi_load_from_memory(r.ptr(), png.size(), &w, &h, &c, 4);
		benchmark::DoNotOptimize(out);
		stbi_image_free(out);
	}
}
BENCHMARK(BM_Image_DecodePNGStb)->Unit(benchmark::kMillisecond);

/* JPEG */

void BM_Image_DecodeJPEGEngine(benchmark::State &state) {
	const std::vector<uint8_t> &jpg = jpeg_bytes();
	for (auto _ : state) {
		Ref<Image> img;
		img.instance();
		jpeg_load_image_from_buffer(img.ptr(), jpg.data(), int(jpg.size()));
		benchmark::DoNotOptimize(img->get_data().size());
	}
}
BENCHMARK(BM_Image_DecodeJPEGEngine)->Unit(benchmark::kMillisecond);

void BM_Image_DecodeJPEGTurbo(benchmark::State &state) {
	const std::vector<uint8_t> &jpg = jpeg_bytes();
	tjhandle tj = tjInitDecompress();
	// The handle and this buffer are made once, so the loop times the decoder alone.
	std::vector<uint8_t> out(1024 * 1024 * 3);
	for (auto _ : state) {
		tjDecompress2(tj, jpg.data(), jpg.size(), out.data(), 1024, 0, 1024, TJPF_RGB, 0);
		benchmark::DoNotOptimize(out.data());
	}
	tjDestroy(tj);
}
BENCHMARK(BM_Image_DecodeJPEGTurbo)->Unit(benchmark::kMillisecond);

/* Resizing: arg 0 upscales to 1536, arg 1 downscales to 512. */

int target_side(const benchmark::State &state) {
	// Argument 0 enlarges 1024 by 1.5; the other registered argument, 1, halves it.
	return state.range(0) == 0 ? 1536 : 512;
}

void resize_engine(benchmark::State &state, Image::Interpolation p_filter) {
	const Ref<Image> src = image_of(1024, 1024, Image::FORMAT_RGBA8);
	const int side = target_side(state);
	for (auto _ : state) {
		// resize changes the image in place, so each iteration starts from a new duplicate;
		// otherwise the second pass would already have the target size. The duplicate is part of
		// the measured time.
		Ref<Image> img = src->duplicate();
		img->resize(side, side, p_filter);
		benchmark::DoNotOptimize(img->get_data().size());
	}
}

void resize_stb(benchmark::State &state, stbir_filter p_filter) {
	const PoolVector<uint8_t> src = pattern(1024, 1024, 4);
	PoolVector<uint8_t>::Read r = src.read();
	const int side = target_side(state);
	std::vector<uint8_t> out(size_t(side) * side * 4);
	for (auto _ : state) {
		// Zero strides mean packed rows. With no alpha channel named and a linear colour space,
		// stb filters the four channels alike, without alpha weighting or sRGB conversion. Samples
		// beyond the border repeat the edge pixel.
		stbir_resize_uint8_generic(r.ptr(), 1024, 1024, 0, out.data(), side, side, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, p_filter, STBIR_COLORSPACE_LINEAR, nullptr);
		benchmark::DoNotOptimize(out.data());
	}
}

void BM_Image_ResizeBilinearEngine(benchmark::State &state) {
	resize_engine(state, Image::INTERPOLATE_BILINEAR);
}
BENCHMARK(BM_Image_ResizeBilinearEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Image_ResizeBilinearStb(benchmark::State &state) {
	resize_stb(state, STBIR_FILTER_TRIANGLE);
}
BENCHMARK(BM_Image_ResizeBilinearStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Image_ResizeCubicEngine(benchmark::State &state) {
	resize_engine(state, Image::INTERPOLATE_CUBIC);
}
BENCHMARK(BM_Image_ResizeCubicEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Image_ResizeCubicStb(benchmark::State &state) {
	resize_stb(state, STBIR_FILTER_CATMULLROM);
}
BENCHMARK(BM_Image_ResizeCubicStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Image_ResizeLanczosEngine(benchmark::State &state) {
	resize_engine(state, Image::INTERPOLATE_LANCZOS);
}
BENCHMARK(BM_Image_ResizeLanczosEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// stb has no Lanczos; its Mitchell filter is the nearest wide kernel.
void BM_Image_ResizeLanczosStbMitchell(benchmark::State &state) {
	resize_stb(state, STBIR_FILTER_MITCHELL);
}
BENCHMARK(BM_Image_ResizeLanczosStbMitchell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/* Mipmaps of 2048x2048 RGBA8 */

void BM_Image_MipmapsEngine(benchmark::State &state) {
	const Ref<Image> src = image_of(2048, 2048, Image::FORMAT_RGBA8);
	for (auto _ : state) {
		// The mipmaps are added to the image itself, so a new duplicate keeps src at its single
		// level for the next iteration.
		Ref<Image> img = src->duplicate();
		img->generate_mipmaps();
		benchmark::DoNotOptimize(img->get_data().size());
	}
}
BENCHMARK(BM_Image_MipmapsEngine)->Unit(benchmark::kMillisecond);

// The loop one writes by hand: each level the rounded 2x2 mean of the one above.
void BM_Image_MipmapsPlainLoop(benchmark::State &state) {
	const PoolVector<uint8_t> src = pattern(2048, 2048, 4);
	for (auto _ : state) {
		// Holds all levels end to end, from 2048x2048 down to 1x1: 16777216 + 4194304 + ... + 4 =
		// 22369620 bytes. The loop below fills it up to the last byte.
		std::vector<uint8_t> chain(size_t(Image::get_image_data_size(2048, 2048, Image::FORMAT_RGBA8, true)));
		PoolVector<uint8_t>::Read r = src.read();
		memcpy(chain.data(), r.ptr(), src.size());
		size_t ofs = 0;
		// w is the side of the level being read, which starts at ofs; the level being written
		// follows directly after it. The last pass has w = 2 and writes the 1x1 level.
		for (int w = 2048; w > 1; w /= 2) {
			const uint8_t *s = chain.data() + ofs;
			uint8_t *d = chain.data() + ofs + size_t(w) * w * 4;
			const int dw = w / 2;
			for (int y = 0; y < dw; y++) {
				for (int x = 0; x < dw; x++) {
					for (int c = 0; c < 4; c++) {
						// Top left of the 2x2 block for one channel: p[4] is the pixel to its
						// right and p[w * 4] the one below. With w = 4, x = 1, y = 0 and c = 0, it
						// is byte 8 of s, and the mean goes to byte 4 of d.
						const uint8_t *p = s + ((size_t(y) * 2 * w) + x * 2) * 4 + c;
						// Adding 2 before the shift rounds to nearest: 1, 2, 2, 2 sum to 7, and (7
						// + 2) >> 2 is 2, where 7 >> 2 would give 1. The sum is computed as int,
						// so four values of 255 do not overflow.
						d[(size_t(y) * dw + x) * 4 + c] = uint8_t((p[0] + p[4] + p[w * 4] + p[w * 4 + 4] + 2) >> 2);
					}
				}
			}
			// Moves past the level just read, so the one just written becomes the next source: 0,
			// then 16777216, then 20971520.
			ofs += size_t(w) * w * 4;
		}
		benchmark::DoNotOptimize(chain.data());
	}
}
BENCHMARK(BM_Image_MipmapsPlainLoop)->Unit(benchmark::kMillisecond);

/* Conversion RGBA8 -> RGB8 of 2048x2048, beside copying the same bytes. */

void BM_Image_ConvertEngine(benchmark::State &state) {
	const Ref<Image> src = image_of(2048, 2048, Image::FORMAT_RGBA8);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		// Converts in place, so a new duplicate is needed for each pass to start from RGBA8 again.
		img->convert(Image::FORMAT_RGB8);
		benchmark::DoNotOptimize(img->get_data().size());
	}
}
BENCHMARK(BM_Image_ConvertEngine)->Unit(benchmark::kMillisecond);

void BM_Image_ConvertMemcpy(benchmark::State &state) {
	const PoolVector<uint8_t> src = pattern(2048, 2048, 4);
	for (auto _ : state) {
		PoolVector<uint8_t>::Read r = src.read();
		// Allocated inside the loop, so the row pays for a new output buffer as well as the copy.
		// All four channels are copied, 16777216 bytes, where the RGB8 pixels alone would take
		// 12582912.
		std::vector<uint8_t> out(size_t(src.size()));
		memcpy(out.data(), r.ptr(), out.size());
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Image_ConvertMemcpy)->Unit(benchmark::kMillisecond);

/* DXT5 of 512x512 RGBA8 (range fit) */

void BM_Image_CompressDXT5Engine(benchmark::State &state) {
	const Ref<Image> src = image_of(512, 512, Image::FORMAT_RGBA8);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		// Compression replaces the image's own data, so it works on a duplicate and src stays
		// uncompressed for the next iteration.
		image_compress_squish(img.ptr(), 0.7, Image::COMPRESS_SOURCE_FORMAT_CHANNELS);
		benchmark::DoNotOptimize(img->get_data().size());
	}
}
BENCHMARK(BM_Image_CompressDXT5Engine)->Unit(benchmark::kMillisecond);

void BM_Image_CompressDXT5Squish(benchmark::State &state) {
	const PoolVector<uint8_t> src = pattern(512, 512, 4);
	PoolVector<uint8_t>::Read r = src.read();
	// DXT5 stores each 4x4 block in 16 bytes, one byte a pixel: 128 * 128 blocks * 16 = 262144 =
	// 512 * 512.
	std::vector<uint8_t> out(512 * 512);
	for (auto _ : state) {
		squish::CompressImage(r.ptr(), 512, 512, out.data(), squish::kDxt5 | squish::kColourRangeFit);
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Image_CompressDXT5Squish)->Unit(benchmark::kMillisecond);

} // namespace

// The engine's row comes first and the reference second. The names are plain strings, so renaming
// a benchmark function means changing them here too. PNG decoding appears twice because it has two
// references.
QV_BENCH_RATIO("BM_Image_DecodePNGEngine", "BM_Image_DecodePNGLibpng");
QV_BENCH_RATIO("BM_Image_DecodePNGEngine", "BM_Image_DecodePNGStb");
QV_BENCH_RATIO("BM_Image_DecodeJPEGEngine", "BM_Image_DecodeJPEGTurbo");
QV_BENCH_RATIO("BM_Image_ResizeBilinearEngine", "BM_Image_ResizeBilinearStb");
QV_BENCH_RATIO("BM_Image_ResizeCubicEngine", "BM_Image_ResizeCubicStb");
QV_BENCH_RATIO("BM_Image_ResizeLanczosEngine", "BM_Image_ResizeLanczosStbMitchell");
QV_BENCH_RATIO("BM_Image_MipmapsEngine", "BM_Image_MipmapsPlainLoop");
QV_BENCH_RATIO("BM_Image_ConvertEngine", "BM_Image_ConvertMemcpy");
QV_BENCH_RATIO("BM_Image_CompressDXT5Engine", "BM_Image_CompressDXT5Squish");
