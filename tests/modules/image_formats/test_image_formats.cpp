// The image format modules: JPEG (compared by PSNR), WebP, TGA, BMP and
// Radiance HDR, through the loader table and the memory hooks; their
// formats, sizes and error codes exactly, and the damaged files each must
// refuse without reading outside what it holds. Fixtures are made in the
// test by Pillow, cwebp, byte-exact Python writers and, for the chroma
// subsamplings Pillow does not write, libjpeg's own encoder.

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "modules/bmp/image_loader_bmp.h"
#include "modules/hdr/image_loader_hdr.h"
#include "modules/jpg/image_loader_jpegd.h"
#include "modules/tga/image_loader_tga.h"
#include "modules/webp/image_loader_webp.h"
#include "tests/support/error_capture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace QV_TEST_UNIT {

namespace {

class ImageFormats : public ::testing::Test {
protected:
	std::vector<ImageFormatLoader *> loaders;
	TempDir dir;

	void SetUp() override {
		loaders = { memnew(ImageLoaderPNG), memnew(ImageLoaderBMP), memnew(ImageLoaderHDR), memnew(ImageLoaderJPG), memnew(ImageLoaderTGA), memnew(ImageLoaderWEBP) };
		for (ImageFormatLoader *l : loaders) {
			ImageLoader::add_image_format_loader(l);
		}
	}
	void TearDown() override {
		for (ImageFormatLoader *l : loaders) {
			ImageLoader::remove_image_format_loader(l);
			memdelete(l);
		}
	}

	Error load(const char *p_file, Ref<Image> &r_image) {
		r_image.instance();
		return r_image->load(dir.str(p_file));
	}
};

std::vector<uint8_t> bytes_of(const Ref<Image> &img) {
	PoolVector<uint8_t> d = img->get_data();
	PoolVector<uint8_t>::Read r = d.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
	if (a.size() != b.size() || a.empty()) {
		return 0;
	}
	double se = 0;
	for (size_t i = 0; i < a.size(); i++) {
		const double d = double(a[i]) - b[i];
		se += d * d;
	}
	return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / a.size()));
}

// A smooth 32x24 test picture, as Python source and as the bytes it makes.
const char *GRADIENT = "px = bytes(v for y in range(24) for x in range(32) for v in ((x * 8) % 256, (y * 10) % 256, ((x + y) * 4) % 256))\n";

std::vector<uint8_t> gradient_rgb() {
	std::vector<uint8_t> px;
	for (int y = 0; y < 24; y++) {
		for (int x = 0; x < 32; x++) {
			px.push_back(uint8_t((x * 8) % 256));
			px.push_back(uint8_t((y * 10) % 256));
			px.push_back(uint8_t(((x + y) * 4) % 256));
		}
	}
	return px;
}

// A JPEG of a w x h picture given as Y, Cb and Cr bytes (3 a pixel), its
// chroma sampled p_h_samp x p_v_samp times coarser than luma, at quality
// 100: flat 8 x 8 blocks come back exactly.
std::string ycbcr_jpeg(const std::vector<uint8_t> &p_ycc, int p_w, int p_h, int p_h_samp, int p_v_samp, bool p_progressive) {
	jpeg_compress_struct c;
	jpeg_error_mgr err;
	c.err = jpeg_std_error(&err);
	jpeg_create_compress(&c);
	unsigned char *out = nullptr;
	unsigned long out_size = 0;
	jpeg_mem_dest(&c, &out, &out_size);
	c.image_width = JDIMENSION(p_w);
	c.image_height = JDIMENSION(p_h);
	c.input_components = 3;
	c.in_color_space = JCS_YCbCr;
	jpeg_set_defaults(&c);
	jpeg_set_quality(&c, 100, TRUE);
	c.comp_info[0].h_samp_factor = p_h_samp;
	c.comp_info[0].v_samp_factor = p_v_samp;
	if (p_progressive) {
		jpeg_simple_progression(&c);
	}
	jpeg_start_compress(&c, TRUE);
	while (c.next_scanline < c.image_height) {
		JSAMPROW row = const_cast<uint8_t *>(p_ycc.data()) + size_t(c.next_scanline) * p_w * 3;
		jpeg_write_scanlines(&c, &row, 1);
	}
	jpeg_finish_compress(&c);
	jpeg_destroy_compress(&c);
	std::string bytes((const char *)out, out_size);
	free(out);
	return bytes;
}

// The RGB a decoder makes of Y, Cb and Cr (the JFIF conversion).
void ycbcr_to_rgb(double p_y, double p_cb, double p_cr, double r_rgb[3]) {
	r_rgb[0] = p_y + 1.402 * (p_cr - 128);
	r_rgb[1] = p_y - 0.344136 * (p_cb - 128) - 0.714136 * (p_cr - 128);
	r_rgb[2] = p_y + 1.772 * (p_cb - 128);
	for (int i = 0; i < 3; i++) {
		r_rgb[i] = r_rgb[i] < 0 ? 0 : (r_rgb[i] > 255 ? 255 : r_rgb[i]);
	}
}

} // namespace

TEST_F(ImageFormats, JPEGBaselineProgressiveGrayAndRefusals) {
	ASSERT_TRUE(make_image_fixtures(dir, std::string(GRADIENT) + R"(
img = Image.frombytes('RGB', (32, 24), px)
img.save('base.jpg', quality=95)
img.save('prog.jpeg', quality=95, progressive=True)
img.save('sub.jpg', quality=95, subsampling=2)
Image.frombytes('L', (32, 24), px[0::3]).save('gray.jpg', quality=95)
img.convert('CMYK').save('cmyk.jpg')
open('empty.jpg', 'wb').close()
open('text.jpg', 'w').write('no jpeg here')
data = open('base.jpg', 'rb').read()
open('cut.jpg', 'wb').write(data[:len(data) * 9 // 10])
# Sampled 3, 2 and 1 across: a plane at two thirds of the largest.
img.save('s444.jpg', quality=95, subsampling=0)
d = bytearray(open('s444.jpg', 'rb').read())
at = d.find(b'\xff\xc0')
d[at + 11], d[at + 14], d[at + 17] = 0x31, 0x21, 0x11
open('fract.jpg', 'wb').write(bytes(d))
)"));
	const std::vector<uint8_t> rgb = gradient_rgb();
	std::vector<uint8_t> gray;
	for (size_t i = 0; i < rgb.size(); i += 3) {
		gray.push_back(rgb[i]);
	}
	struct Case {
		const char *file;
		Image::Format format;
		const std::vector<uint8_t> *reference;
	} cases[] = {
		{ "base.jpg", Image::FORMAT_RGB8, &rgb },
		{ "prog.jpeg", Image::FORMAT_RGB8, &rgb },
		{ "sub.jpg", Image::FORMAT_RGB8, &rgb },
		{ "gray.jpg", Image::FORMAT_L8, &gray },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		ASSERT_EQ(load(c.file, img), OK) << c.file;
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(img->get_size(), Vector2(32, 24));
		EXPECT_GT(psnr(bytes_of(img), *c.reference), 28.0) << c.file;
	}

	ErrorCapture errors;
	struct Bad {
		const char *file;
		Error error;
	} bads[] = { { "cmyk.jpg", ERR_FILE_CORRUPT }, { "empty.jpg", ERR_FILE_CORRUPT }, { "text.jpg", ERR_CANT_OPEN }, { "cut.jpg", ERR_FILE_CORRUPT }, { "fract.jpg", ERR_CANT_OPEN } };
	for (const Bad &b : bads) {
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(img->load(dir.str(b.file)), b.error) << b.file;
		EXPECT_EQ(img->get_size(), Vector2(1, 1)) << b.file;
	}
	EXPECT_TRUE(errors.has_from("load_image", "Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT"));

	// The memory constructor falls back to JPEG when PNG leaves it empty.
	const std::string jpg = dir.read("base.jpg");
	Ref<Image> mem = memnew(Image((const uint8_t *)jpg.data(), int(jpg.size())));
	EXPECT_EQ(mem->get_format(), Image::FORMAT_RGB8);
	Ref<Image> buffer;
	buffer.instance();
	EXPECT_EQ(buffer->load_jpg_from_buffer(pool_of(jpg)), OK);
	EXPECT_EQ(buffer->load_jpg_from_buffer(pool_of("junk")), ERR_PARSE_ERROR);
}

// Chroma sampled coarser than luma comes back interpolated between
// neighbouring samples, linearly at each pixel's centre (at 2x: weights 3
// and 1; at 4x: 5:3 and 7:1), for every sampling the loader takes, across
// and down, baseline and progressive: at a sharp chroma edge of an even
// grey (Cb changing across at x = edge, Cr down at y = edge) the pixels
// beside it blend the two sides, where replicated samples would jump at
// the edge. The edge lies on a chroma block's side at every sampling, and
// on a side of the bands of rows the stream is decoded in; the last
// samples of a row and of a column cover part of their span only. Planes
// two samples wide (a picture four pixels wide at 2x) blend as well. Each
// stream cut short is refused.
TEST_F(ImageFormats, JPEGChromaIsInterpolatedAtEverySampling) {
	const uint8_t low = 64, high = 192;
	const struct {
		int h_samp, v_samp;
		bool progressive;
		int w = 125, h = 109, edge = 96;
	} cases[] = {
		{ 1, 1, false },
		{ 2, 1, false },
		{ 2, 2, false },
		{ 4, 1, false },
		{ 4, 1, true },
		{ 2, 1, true },
		{ 1, 2, false },
		{ 4, 2, false },
		{ 1, 4, false },
		{ 2, 4, false },
		{ 2, 4, true },
		{ 3, 1, false },
		{ 1, 3, false },
		{ 3, 2, false },
		{ 2, 1, false, 4, 4, 2 },
		{ 2, 2, false, 4, 4, 2 },
	};
	for (const auto &c : cases) {
		const std::string name = std::to_string(c.h_samp) + "x" + std::to_string(c.v_samp) + (c.progressive ? "p" : "") + "_" + std::to_string(c.w) + ".jpg";
		SCOPED_TRACE(name);
		std::vector<uint8_t> ycc;
		for (int y = 0; y < c.h; y++) {
			for (int x = 0; x < c.w; x++) {
				ycc.insert(ycc.end(), { 128, x < c.edge ? low : high, y < c.edge ? high : low });
			}
		}
		dir.write(name, ycbcr_jpeg(ycc, c.w, c.h, c.h_samp, c.v_samp, c.progressive));
		Ref<Image> img;
		ASSERT_EQ(load(name.c_str(), img), OK);
		ASSERT_EQ(img->get_size(), Vector2(c.w, c.h));
		ASSERT_EQ(img->get_format(), Image::FORMAT_RGB8);
		const std::vector<uint8_t> px = bytes_of(img);
		// The value at pixel p of a plane sampled p_factor times coarser, of
		// samples from p_before to p_after at the edge.
		auto chroma = [&](int p, int p_size, int p_factor, double p_before, double p_after) {
			const int samples = (p_size + p_factor - 1) / p_factor;
			// Where the pixel's centre falls among the samples' centres.
			const double at = std::min(std::max((p + 0.5) / p_factor - 0.5, 0.0), double(samples - 1));
			const int k = int(at);
			const double t = at - k;
			const double here = k * p_factor < c.edge ? p_before : p_after;
			const double next = (k + 1) * p_factor < c.edge ? p_before : p_after;
			return here + t * (next - here);
		};
		int worst = 0, blended_columns = 0, blended_rows = 0;
		for (int x = 0; x < c.w; x++) {
			const double cb = chroma(x, c.w, c.h_samp, low, high);
			blended_columns += cb != low && cb != high;
		}
		for (int y = 0; y < c.h; y++) {
			const double cr = chroma(y, c.h, c.v_samp, high, low);
			blended_rows += cr != low && cr != high;
			for (int x = 0; x < c.w; x++) {
				double rgb[3];
				ycbcr_to_rgb(128, chroma(x, c.w, c.h_samp, low, high), cr, rgb);
				for (int i = 0; i < 3; i++) {
					worst = std::max(worst, int(std::lround(std::abs(px[(y * c.w + x) * 3 + i] - rgb[i]))));
				}
			}
		}
		// Half-sample offsets leave an odd sampling's middle pixel on its sample.
		EXPECT_EQ(blended_columns, c.h_samp / 2 * 2);
		EXPECT_EQ(blended_rows, c.v_samp / 2 * 2);
		EXPECT_LE(worst, 2);
		// Cut short, the stream is refused, whichever way it is upsampled.
		const std::string whole = dir.read(name);
		dir.write("cut_" + name, whole.substr(0, whole.size() - 4)); // the end marker and the last bytes of the scan
		Ref<Image> cut;
		EXPECT_EQ(load(("cut_" + name).c_str(), cut), ERR_FILE_CORRUPT);
		EXPECT_TRUE(cut->empty());
	}
}

// Stray bytes between a stream's segments, as some writers leave before
// the end marker or between header segments, are only a warning of the
// library's, which skips them and decodes the stream whole: it loads as the
// clean stream does, baseline or progressive (which reads up to the end
// marker before its first line). So does a JFIF revision the library does
// not know. Cut scan data still refuses the load.
TEST_F(ImageFormats, JPEGWarningsLoadAndCutScansAreRefused) {
	ASSERT_TRUE(make_image_fixtures(dir, std::string(GRADIENT) + R"(
img = Image.frombytes('RGB', (32, 24), px)
img.save('base.jpg', quality=95)
img.save('prog.jpg', quality=95, progressive=True)
for name in ('base', 'prog'):
    data = open(name + '.jpg', 'rb').read()
    assert data.endswith(b'\xff\xd9')
    # More than the few bytes the scan's bit reader takes in ahead.
    open(name + '_stray.jpg', 'wb').write(data[:-2] + bytes(range(1, 17)) + data[-2:])
    tables = data.index(b'\xff\xdb')
    open(name + '_stray_head.jpg', 'wb').write(data[:tables] + b'\x00\x17\x2a' + data[tables:])
    open(name + '_cut.jpg', 'wb').write(data[:len(data) * 9 // 10])
    assert data[6:13] == b'JFIF\x00\x01\x01'
    open(name + '_jfif2.jpg', 'wb').write(data[:11] + b'\x02' + data[12:])
)"));
	const struct {
		const char *file;
		const char *clean; // the file it decodes as; null: refused
	} cases[] = {
		{ "base_stray.jpg", "base.jpg" },
		{ "prog_stray.jpg", "prog.jpg" },
		{ "base_stray_head.jpg", "base.jpg" },
		{ "prog_stray_head.jpg", "prog.jpg" },
		{ "prog_jfif2.jpg", "prog.jpg" }, // a JFIF revision the library does not know
		{ "base_cut.jpg", nullptr },
		{ "prog_cut.jpg", nullptr },
	};
	for (const auto &c : cases) {
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		ErrorCapture errors;
		const Error err = img->load(dir.str(c.file));
		if (!c.clean) {
			EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.file;
			EXPECT_EQ(img->get_size(), Vector2(1, 1)) << c.file;
			continue;
		}
		EXPECT_EQ(err, OK) << c.file;
		Ref<Image> clean;
		ASSERT_EQ(load(c.clean, clean), OK) << c.clean;
		EXPECT_TRUE(err != OK || bytes_of(img) == bytes_of(clean)) << c.file;
	}
}

// A file handed over at its end, as a container with an empty payload
// hands it: the JPEG and WebP loaders take the whole file's length, as for
// any file, and decode that many bytes, none of them read (zeros), so the
// decoder refuses them.
TEST_F(ImageFormats, JPEGAndWebPFileLoadersTakeTheFilesLength) {
	const struct {
		const char *file;
		Error error;
	} cases[] = { { "header_only.jpg", ERR_CANT_OPEN }, { "header_only.webp", ERR_FILE_CORRUPT } };
	for (const auto &c : cases) {
		dir.write(c.file, "a container's header");
		ErrorCapture errors;
		FileAccess *f = FileAccess::open(dir.str(c.file), FileAccess::READ);
		ASSERT_NE(f, nullptr);
		f->seek_end(0);
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(ImageLoader::load_image(dir.str(c.file), img, f), c.error) << c.file;
		EXPECT_FALSE(errors.has("Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT")) << c.file;
		EXPECT_EQ(img->get_size(), Vector2(1, 1));
		memdelete(f);
	}
}

TEST_F(ImageFormats, WebPFilesBuffersAndThePackedForm) {
	ASSERT_TRUE(make_image_fixtures(dir, std::string(GRADIENT) + R"(
Image.frombytes('RGB', (32, 24), px).save('rgb.png')
)"));
	ASSERT_TRUE(run_in_dir(dir, "cwebp -q 90 rgb.png -o rgb.webp"));
	Ref<Image> img;
	ASSERT_EQ(load("rgb.webp", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGB8);
	EXPECT_GT(psnr(bytes_of(img), gradient_rgb()), 28.0);

	Ref<Image> buffer;
	buffer.instance();
	EXPECT_EQ(buffer->load_webp_from_buffer(pool_of(dir.read("rgb.webp"))), OK);
	EXPECT_EQ(buffer->get_size(), Vector2(32, 24));

	ErrorCapture errors;
	dir.write("empty.webp", "");
	Ref<Image> empty = memnew(Image(1, 1, false, Image::FORMAT_L8));
	EXPECT_EQ(empty->load(dir.str("empty.webp")), ERR_FILE_CORRUPT);
	EXPECT_EQ(empty->load_webp_from_buffer(pool_of("RIFF....WEBPjunk")), ERR_PARSE_ERROR);
	EXPECT_EQ(empty->get_size(), Vector2(1, 1));

	// Packed: "WEBP" + a lossy stream; opaque pixels pack without alpha.
	Ref<Image> opaque = memnew(Image(8, 8, false, Image::FORMAT_RGBA8));
	opaque->fill(Color(1, 0, 0, 1));
	const PoolVector<uint8_t> packed = _webp_lossy_pack(opaque, 0.75);
	ASSERT_GT(packed.size(), 4);
	Ref<Image> unpacked = Image::lossy_unpacker(packed);
	ASSERT_TRUE(unpacked.is_valid());
	EXPECT_EQ(unpacked->get_format(), Image::FORMAT_RGB8);
	errors.clear();
	EXPECT_TRUE(Image::lossy_unpacker(pool_of("WEBP")).is_null());
	EXPECT_EQ(errors.last(), "Condition \"size <= 0\" is true. Returned: Ref<Image>()");
	EXPECT_TRUE(Image::lossy_unpacker(pool_of(dir.read("rgb.webp"))).is_null());
	EXPECT_EQ(errors.last(), "Condition \"r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P'\" is true. Returned: Ref<Image>()");
	EXPECT_EQ(_webp_lossy_pack(Ref<Image>(), 0.5).size(), 0);
	// A block-compressed image the conversion cannot take: nothing is
	// packed (its 32 bytes are no 8 x 8 RGBA pixels).
	errors.clear();
	Ref<Image> dxt = memnew(Image(8, 8, false, Image::FORMAT_DXT1));
	EXPECT_EQ(_webp_lossy_pack(dxt, 0.5).size(), 0);
	EXPECT_GE(errors.count(), 1u);
}

TEST_F(ImageFormats, TGAOriginsRunsPalettesAndRefusals) {
	// Byte-exact writer: header fields in file order, then id, map, pixels.
	ASSERT_TRUE(make_image_fixtures(dir, R"(
def tga(name, itype, w, h, depth, desc, pixels, cmap=b'', idfield=b'', cmap_type=None, cmap_len=None, cmap_depth=24):
    ct = (1 if cmap else 0) if cmap_type is None else cmap_type
    cl = (len(cmap) // 3) if cmap_len is None else cmap_len
    hdr = struct.pack('<BBBHHBHHHHBB', len(idfield), ct, itype, 0, cl, cmap_depth if cmap else 0, 0, 0, w, h, depth, desc)
    # Trailing bytes: a file under 24 bytes is refused whatever it holds.
    open(name, 'wb').write(hdr + idfield + cmap + pixels + bytes(8))
A, B, C, D = bytes([1, 2, 3]), bytes([4, 5, 6]), bytes([7, 8, 9]), bytes([10, 11, 12])
# Pixels in file order for each origin corner; all decode to rows [A B] [C D].
tga('bl.tga', 2, 2, 2, 24, 0x00, C + D + A + B)
tga('br.tga', 2, 2, 2, 24, 0x10, D + C + B + A)
tga('tl.tga', 2, 2, 2, 24, 0x20, A + B + C + D, idfield=b'hello')
tga('tr.tga', 2, 2, 2, 24, 0x30, B + A + D + C)
tga('rle.tga', 10, 2, 2, 24, 0x20, bytes([0x83]) + A)
tga('rle_raw.tga', 10, 2, 2, 24, 0x20, bytes([0x02]) + A + B + C + bytes([0x00]) + D)
tga('gray.tga', 3, 2, 1, 8, 0x20, bytes([200, 0]))
tga('pal.tga', 1, 2, 1, 8, 0x20, bytes([1, 0]), cmap=bytes([1, 2, 3, 30, 20, 10]))
tga('rgba.tga', 2, 1, 1, 32, 0x20, bytes([10, 20, 30, 40]))
tga('short.tga', 2, 4, 4, 24, 0x20, A)
tga('runover.tga', 10, 2, 1, 24, 0x20, bytes([0x85]) + A)
tga('rawover.tga', 10, 2, 1, 24, 0x20, bytes([0x05]) + A + B)
tga('index.tga', 1, 2, 1, 8, 0x20, bytes([5, 0]), cmap=bytes([1, 2, 3]))
tga('nomap.tga', 2, 2, 1, 8, 0x20, bytes([1, 0]))
tga('type0.tga', 0, 2, 2, 24, 0x20, A + B + C + D)
tga('map_on_rgb.tga', 2, 2, 1, 24, 0x20, A + B, cmap_type=1, cmap_len=0)
tga('bigmap.tga', 1, 2, 1, 8, 0x20, bytes([0, 0]), cmap=bytes(257 * 3))
tga('depth16.tga', 2, 2, 1, 16, 0x20, bytes(4))
tga('type5.tga', 5, 2, 1, 24, 0x20, A + B)
tga('rle_huge.tga', 10, 32768, 32769, 32, 0x20, bytes([0xFF, 1, 2, 3, 4]) * 300)
tga('type223.tga', 223, 2, 1, 24, 0x20, A + B)
# Sides at and past the image limit of 16384.
tga('wide_edge.tga', 3, 16384, 1, 8, 0x20, bytes(16384))
tga('tall_edge.tga', 3, 1, 16384, 8, 0x20, bytes(16384))
tga('wide.tga', 3, 16385, 1, 8, 0x20, bytes(16385))
tga('tall.tga', 3, 1, 16385, 8, 0x20, bytes(16385))
# Runs that really hold 65535 x 16385 gray pixels: four bytes a pixel
# wrap a 32-bit count to 196604.
n = 65535 * 16385
tga('rle_wrap.tga', 11, 65535, 16385, 8, 0x20, bytes([0xFF, 7]) * (n // 128) + bytes([0x80 + n % 128 - 1, 7]))
open('tiny.tga', 'wb').write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 24, 0) + b'\0\0')
)"));
	const std::vector<uint8_t> abcd = { 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255 };
	struct Case {
		const char *file;
		std::vector<uint8_t> rgba;
	} cases[] = {
		{ "bl.tga", abcd },
		{ "br.tga", abcd },
		{ "tl.tga", abcd },
		{ "tr.tga", abcd },
		{ "rle.tga", { 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255 } },
		{ "rle_raw.tga", abcd },
		{ "gray.tga", { 200, 200, 200, 255, 0, 0, 0, 255 } },
		{ "pal.tga", { 10, 20, 30, 255, 3, 2, 1, 255 } },
		{ "rgba.tga", { 30, 20, 10, 40 } },
		// Types that are neither colour-mapped, grey nor run-length encoded
		// are read raw, by their pixel depth alone.
		{ "type5.tga", { 3, 2, 1, 255, 6, 5, 4, 255 } },
		{ "type223.tga", { 3, 2, 1, 255, 6, 5, 4, 255 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		ASSERT_EQ(load(c.file, img), OK) << c.file;
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(bytes_of(img), c.rgba) << c.file;
	}
	for (const char *edge : { "wide_edge.tga", "tall_edge.tga" }) {
		Ref<Image> img;
		ASSERT_EQ(load(edge, img), OK) << edge;
		EXPECT_EQ(img->get_width() * img->get_height(), 16384) << edge;
		EXPECT_EQ(img->get_data().size(), 16384 * 4) << edge;
	}
	Ref<Image> mem;
	mem.instance();
	EXPECT_EQ(mem->load_tga_from_buffer(pool_of(dir.read("tl.tga"))), OK);
	EXPECT_EQ(bytes_of(mem), abcd);

	ErrorCapture errors;
	const struct {
		const char *file;
		Error error;
	} bads[] = {
		{ "short.tga", ERR_FILE_CORRUPT },
		{ "runover.tga", ERR_FILE_CORRUPT },
		{ "rawover.tga", ERR_FILE_CORRUPT },
		{ "index.tga", ERR_FILE_CORRUPT },
		{ "nomap.tga", ERR_INVALID_DATA },
		{ "type0.tga", FAILED },
		{ "map_on_rgb.tga", FAILED },
		{ "bigmap.tga", FAILED },
		{ "depth16.tga", FAILED },
		{ "rle_huge.tga", ERR_FILE_CORRUPT }, // 2^32 + 2^17 bytes: far more than its runs hold
		{ "tiny.tga", ERR_FILE_CORRUPT },
		{ "wide.tga", ERR_FILE_CORRUPT },
		{ "tall.tga", ERR_FILE_CORRUPT },
		{ "rle_wrap.tga", ERR_FILE_CORRUPT },
	};
	for (const auto &b : bads) {
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(img->load(dir.str(b.file)), b.error) << b.file;
		EXPECT_EQ(img->get_format(), Image::FORMAT_L8) << b.file;
	}
	errors.clear();
	mem->load_tga_from_buffer(pool_of(dir.read("tiny.tga")));
	EXPECT_TRUE(errors.has("Condition \"src_image_len < (int)sizeof(tga_header_s)\" is true. Returned: ERR_FILE_CORRUPT"));
}

TEST_F(ImageFormats, BMPBitCountsRowsAndRefusals) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
def bmp(name, w, h, bits, rows, table=b'', compression=0, planes=1, header_size=40, file_size=None):
    offset = 14 + header_size + len(table)
    data = b''.join(rows)
    size = offset + len(data) if file_size is None else file_size
    info = struct.pack('<IiiHHIIiiII', header_size, w, h, planes, bits, compression, len(data), 0, 0, 0, 0)
    info += bytes(header_size - 40)
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', size, 0, 0, offset) + info + table + data)
# 24-bit 3x2: rows of 9 bytes + 3 fill, bottom row first.
bmp('rgb24.bmp', 3, 2, 24, [bytes([1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0]), bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0])])
bmp('rgb32.bmp', 1, 1, 32, [bytes([10, 20, 30, 40])])
bw = bytes([0, 0, 0, 0, 255, 255, 255, 0])
bmp('mono.bmp', 8, 8, 1, [bytes([0b10000001, 0, 0, 0])] * 8, bw)
bmp('mono12.bmp', 12, 8, 1, [bytes(4)] * 8, bw)
bmp('four32.bmp', 3, 2, 4, [bytes(4)] * 2, bytes(64))
bmp('four23.bmp', 2, 3, 4, [bytes(4)] * 3, bytes(64))
bmp('idx8.bmp', 2, 2, 8, [bytes([1, 0, 0, 0]), bytes([0, 1, 0, 0])], bytes([0, 0, 0, 0, 9, 8, 7, 0]) + bytes(1016), header_size=124)
bmp('rle8.bmp', 2, 2, 8, [bytes(4)] * 2, bytes(1024), compression=1)
# 16 colours where 256 are read: the end of the file cuts the table short.
bmp('table16.bmp', 2, 2, 8, [bytes([1, 15, 0, 0]), bytes([3, 2, 0, 0])], b''.join(bytes([i * 16] * 3 + [0]) for i in range(16)))
bmp('b16.bmp', 2, 2, 16, [bytes(4)] * 2)
bmp('topdown.bmp', 2, -2, 24, [bytes(8)] * 2)
bmp('short.bmp', 64, 64, 24, [bytes(12)])
bmp('liar.bmp', 2, 2, 24, [bytes(8)] * 2, file_size=58)
bmp('planes.bmp', 2, 2, 24, [bytes(8)] * 2, planes=2)
bmp('bits7.bmp', 2, 2, 7, [bytes(8)] * 2, bytes(512))
bmp('wide0.bmp', 0, 2, 24, [bytes(4)])
bmp('tall0.bmp', 2, 0, 24, [bytes(8)])
bmp('wide.bmp', 16385, 1, 8, [bytes(16388)], bytes(1024))
bmp('wide0tall.bmp', 0, 20000, 24, [bytes(4)])
open('mb.bmp', 'wb').write(b'MB' + bytes(60))
open('tiny.bmp', 'wb').write(b'BM' + bytes(52))
Image.new('RGB', (5, 3), (200, 100, 50)).save('pillow.bmp')
)"));
	struct Case {
		const char *file;
		std::vector<uint8_t> rgba;
	} cases[] = {
		{ "rgb24.bmp", { 30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255 } },
		{ "rgb32.bmp", { 30, 20, 10, 40 } },
		{ "idx8.bmp", { 0, 0, 0, 255, 7, 8, 9, 255, 7, 8, 9, 255, 0, 0, 0, 255 } },
		{ "table16.bmp", { 48, 48, 48, 255, 32, 32, 32, 255, 16, 16, 16, 255, 240, 240, 240, 255 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		ASSERT_EQ(load(c.file, img), OK) << c.file;
		EXPECT_EQ(bytes_of(img), c.rgba) << c.file;
	}
	Ref<Image> mono;
	ASSERT_EQ(load("mono.bmp", mono), OK);
	mono->lock();
	EXPECT_EQ(mono->get_pixel(0, 0), Color(1, 1, 1, 1));
	EXPECT_EQ(mono->get_pixel(1, 0), Color(0, 0, 0, 1));
	EXPECT_EQ(mono->get_pixel(7, 7), Color(1, 1, 1, 1));
	mono->unlock();
	Ref<Image> pillow;
	ASSERT_EQ(load("pillow.bmp", pillow), OK);
	EXPECT_EQ(pillow->get_size(), Vector2(5, 3));
	EXPECT_EQ(bytes_of(pillow)[0], 200);

	ErrorCapture errors;
	const struct {
		const char *file;
		Error error;
		const char *message;
	} bads[] = {
		{ "mono12.bmp", ERR_UNAVAILABLE, "Condition \"width % 8 != 0\" is true. Returned: ERR_UNAVAILABLE" },
		{ "four32.bmp", ERR_UNAVAILABLE, "Condition \"width % 2 != 0\" is true. Returned: ERR_UNAVAILABLE" },
		{ "four23.bmp", ERR_UNAVAILABLE, "Condition \"height % 2 != 0\" is true. Returned: ERR_UNAVAILABLE" },
		{ "rle8.bmp", ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE" },
		{ "b16.bmp", ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE" },
		{ "planes.bmp", ERR_FILE_CORRUPT, "Condition \"bmp_header.bmp_info_header.bmp_planes != 1\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "topdown.bmp", ERR_FILE_CORRUPT, nullptr },
		{ "short.bmp", ERR_FILE_CORRUPT, nullptr },
		{ "liar.bmp", ERR_FILE_CORRUPT, nullptr },
		{ "bits7.bmp", ERR_UNAVAILABLE, nullptr },
		{ "wide0.bmp", ERR_BUG, "Condition \"data_len == 0\" is true. Returned: ERR_BUG" },
		{ "tall0.bmp", ERR_BUG, "Condition \"data_len == 0\" is true. Returned: ERR_BUG" },
		{ "wide0tall.bmp", ERR_BUG, "Condition \"data_len == 0\" is true. Returned: ERR_BUG" }, // no pixels before too tall
		{ "wide.bmp", ERR_FILE_CORRUPT, "Condition \"width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "mb.bmp", ERR_INVALID_DATA, nullptr },
		{ "tiny.bmp", ERR_INVALID_DATA, nullptr },
	};
	for (const auto &b : bads) {
		errors.clear();
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(img->load(dir.str(b.file)), b.error) << b.file;
		if (b.message) {
			EXPECT_TRUE(errors.has(b.message)) << b.file;
		}
		EXPECT_EQ(img->get_format(), Image::FORMAT_L8);
	}
}

// A file of 2 GiB or more is read into an array whose size is an int: its
// length would wrap. Such files are refused before anything is read (the
// padding is sparse and takes no disk).
TEST_F(ImageFormats, FilesLargerThanAnArrayHoldsAreRefused) {
	for (const char *file : { "big.jpg", "big.webp", "big.tga" }) {
		dir.write(file, "");
		ASSERT_EQ(::truncate(dir.path(file).c_str(), (off_t(1) << 31) + 64), 0) << file;
		ErrorCapture errors;
		Ref<Image> img = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(img->load(dir.str(file)), ERR_FILE_CORRUPT) << file << ": " << errors.last();
		EXPECT_EQ(img->get_format(), Image::FORMAT_L8) << file;
	}
}

TEST_F(ImageFormats, RadianceHDRFlatRunLengthAndRefusals) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
def hdr(name, w, h, body, head=b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n', res=None):
    res = res if res is not None else b'-Y %d +X %d\n' % (h, w)
    open(name, 'wb').write(head + res + body)
px = bytes([128, 64, 32, 129])
hdr('flat.hdr', 4, 2, px * 8)
hdr('rgbe.hdr', 1, 1, px, head=b'#?RGBE\nEXPOSURE=1.0\n# comment\n\n')
# Run-length 8x1: each channel one run of 8.
hdr('rle.hdr', 8, 1, bytes([2, 2, 0, 8]) + bytes([136, 128, 136, 64, 136, 32, 136, 129]))
# Flat line inside a run-length width: first bytes are not 2 2.
hdr('flatline.hdr', 8, 1, px * 8)
hdr('zero.hdr', 1, 1, bytes([0, 0, 0, 0]))
hdr('xyze.hdr', 1, 1, px, head=b'#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n')
hdr('plusy.hdr', 1, 1, px, res=b'+Y 1 +X 1\n')
hdr('badlen.hdr', 8, 1, bytes([2, 2, 2, 0x58]))
hdr('runover.hdr', 8, 1, bytes([2, 2, 0, 8]) + bytes([200, 1]))
# The same 8x1 with literal packets of count 0 before, inside and after the
# channels' runs: they copy nothing.
hdr('zeropackets.hdr', 8, 1, bytes([2, 2, 0, 8]) + bytes([0, 132, 128, 0, 132, 128, 0, 0, 136, 64, 0, 8] + [32] * 8 + [0, 136, 129]))
# Nothing but zero-count packets: only the end of the data stops them.
hdr('zerocount.hdr', 8, 1, bytes([2, 2, 0, 8]) + bytes([0] * 40))
hdr('cut.hdr', 8, 4, bytes([2, 2, 0, 8]) + bytes([136, 1] * 4))
hdr('huge.hdr', 100000, 100000, b'')
# One side past what an Image holds, its pixels all there (flat lines).
hdr('wide.hdr', 16385, 1, px * 16385)
open('notradiance.hdr', 'wb').write(b'P6\n1 1\n255\n\0\0\0')
open('noend.hdr', 'wb').write(b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n')
open('crlf.hdr', 'wb').write(b'#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 1\r\n' + px)
)"));
	ErrorCapture errors;
	Ref<Image> img;
	ASSERT_EQ(load("flat.hdr", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBE9995);
	EXPECT_EQ(img->get_size(), Vector2(4, 2));
	const std::vector<uint8_t> flat = bytes_of(img);
	EXPECT_EQ(flat[3] >> 3, 16); // the exponent field of (1.004, 0.502, 0.251)
	img->lock();
	EXPECT_NEAR(img->get_pixel(3, 1).r, 1.004, 0.004);
	EXPECT_NEAR(img->get_pixel(3, 1).b, 0.251, 0.002);
	img->unlock();

	const char *same[] = { "rgbe.hdr", "rle.hdr", "flatline.hdr" };
	for (const char *f : same) {
		Ref<Image> other;
		ASSERT_EQ(load(f, other), OK) << f;
		const std::vector<uint8_t> got = bytes_of(other);
		EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), std::vector<uint8_t>(flat.begin(), flat.begin() + 4)) << f;
	}
	EXPECT_TRUE(errors.has("Ignoring unsupported header information in HDR: EXPOSURE=1.0."));
	{
		Ref<Image> rle, padded;
		ASSERT_EQ(load("rle.hdr", rle), OK);
		EXPECT_EQ(load("zeropackets.hdr", padded), OK) << errors.last();
		EXPECT_EQ(padded->get_size(), Vector2(8, 1));
		EXPECT_EQ(bytes_of(padded), bytes_of(rle));

		errors.clear();
		Ref<Image> bad;
		EXPECT_EQ(load("zerocount.hdr", bad), ERR_FILE_CORRUPT);
		EXPECT_TRUE(errors.has_from("load_image", "Condition \"f->eof_reached()\" is true. Returned: ERR_FILE_CORRUPT")) << errors.last();
	}
	Ref<Image> zero;
	ASSERT_EQ(load("zero.hdr", zero), OK);
	EXPECT_EQ(bytes_of(zero), std::vector<uint8_t>(4, 0));

	Ref<Image> linear;
	linear.instance();
	ASSERT_EQ(ImageLoader::load_image(dir.str("flat.hdr"), linear, nullptr, true), OK);
	linear->lock();
	EXPECT_NEAR(linear->get_pixel(0, 0).g, 0.2158, 0.002); // sRGB 0.502 decoded
	linear->unlock();

	const struct {
		const char *file;
		Error error;
	} bads[] = {
		{ "xyze.hdr", ERR_FILE_UNRECOGNIZED },
		{ "plusy.hdr", ERR_FILE_CORRUPT },
		{ "badlen.hdr", ERR_FILE_CORRUPT },
		{ "runover.hdr", ERR_FILE_CORRUPT },
		{ "zerocount.hdr", ERR_FILE_CORRUPT },
		{ "cut.hdr", ERR_FILE_CORRUPT },
		{ "huge.hdr", ERR_FILE_CORRUPT },
		{ "wide.hdr", ERR_FILE_CORRUPT },
		{ "notradiance.hdr", ERR_FILE_UNRECOGNIZED },
		{ "noend.hdr", ERR_FILE_UNRECOGNIZED },
		{ "crlf.hdr", ERR_FILE_CORRUPT },
	};
	for (const auto &b : bads) {
		Ref<Image> bad = memnew(Image(1, 1, false, Image::FORMAT_L8));
		EXPECT_EQ(bad->load(dir.str(b.file)), b.error) << b.file;
		EXPECT_EQ(bad->get_format(), Image::FORMAT_L8);
	}
	// badlen.hdr: a run-length line header whose length is not the width.
	EXPECT_TRUE(errors.has_from("load_image", "Condition \"len != width\" is true. Returned: ERR_FILE_CORRUPT"));
}

} // namespace QV_TEST_UNIT
