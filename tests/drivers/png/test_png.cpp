// The PNG glue: decoding every PNG layout libpng delivers to its 8-bit
// engine format, the memory hook and the "PNG " packed form, encoding back,
// damaged and oversized streams, the image loader table and ".image" raw
// image resources. Fixtures come from Pillow, made in the test.

#include "core/classes/image.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/png_driver_common.h"
#include "drivers/png/resource_saver_png.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Registers the PNG loader (and its hooks) for one test.
class PNGTest : public ::testing::Test {
protected:
	ImageLoaderPNG *loader = nullptr;
	Ref<ResourceSaverPNG> saver;
	TempDir dir;

	void SetUp() override {
		loader = memnew(ImageLoaderPNG);
		ImageLoader::add_image_format_loader(loader);
		saver.instance();
	}
	void TearDown() override {
		ImageLoader::remove_image_format_loader(loader);
		memdelete(loader);
	}
};

std::vector<uint8_t> bytes_of(const Ref<Image> &img) {
	PoolVector<uint8_t> d = img->get_data();
	PoolVector<uint8_t>::Read r = d.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
}

} // namespace

TEST_F(PNGTest, DecodesEveryLayoutToItsEngineFormat) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
Image.frombytes('RGBA', (2, 1), bytes([255, 0, 0, 255, 0, 255, 0, 128])).save('rgba.png')
p = Image.new('P', (2, 1)); p.putpalette([10, 20, 30, 40, 50, 60]); p.putdata([0, 1]); p.save('palette.png')
Image.frombytes('I;16', (2, 1), bytes([0, 0, 0xff, 0xff])).save('gray16.png')
Image.frombytes('L', (2, 1), bytes([7, 9])).save('gray_trns.png', transparency=9)
Image.frombytes('LA', (1, 1), bytes([5, 6])).save('la.png')
)"));
	struct Case {
		const char *file;
		Image::Format format;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{ "rgba.png", Image::FORMAT_RGBA8, { 255, 0, 0, 255, 0, 255, 0, 128 } },
		{ "palette.png", Image::FORMAT_RGB8, { 10, 20, 30, 40, 50, 60 } },
		{ "gray16.png", Image::FORMAT_L8, { 0, 255 } },
		{ "gray_trns.png", Image::FORMAT_LA8, { 7, 255, 9, 0 } },
		{ "la.png", Image::FORMAT_LA8, { 5, 6 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		img.instance();
		EXPECT_EQ(img->load(dir.str(c.file)), OK) << c.file;
		EXPECT_EQ(img->get_format(), c.format) << c.file;
		EXPECT_FALSE(img->has_mipmaps());
		EXPECT_EQ(bytes_of(img), c.bytes) << c.file;

		// The same through the memory entry points.
		Ref<Image> mem;
		mem.instance();
		EXPECT_EQ(mem->load_png_from_buffer(pool_of(dir.read(c.file))), OK);
		EXPECT_EQ(bytes_of(mem), c.bytes);
	}
}

TEST_F(PNGTest, RefusesDamagedAndOversizedStreams) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
Image.new('RGB', (4, 4), (1, 2, 3)).save('ok.png')
import zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
ihdr = struct.pack('>IIBBBBB', 20000, 20000, 8, 2, 0, 0, 0)
idat = zlib.compress(b'\0' * 64)
open('huge.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', idat) + chunk(b'IEND', b''))
# 57 bytes whose sPLT chunk declares a gigabyte.
small = chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))
open('splt.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + small + struct.pack('>I', 0x3FFFFFF0) + b'sPLT' + b'pal\0\x08' + bytes(11))
# The same declaring 100 MB; one whose IEND lost its checksum; one cut
# inside its image data.
open('splt100.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + small + struct.pack('>I', 100 << 20) + b'sPLT' + b'pal\0\x08' + bytes(11))
whole = b'\x89PNG\r\n\x1a\n' + small + chunk(b'IDAT', zlib.compress(b'\0' + bytes(3))) + chunk(b'IEND', b'')
open('no_iend_crc.png', 'wb').write(whole[:-4])
open('cut_idat.png', 'wb').write(whole[:len(whole) - 12 - 6])
)"));
	const std::string good = dir.read("ok.png");
	ErrorCapture errors;
	Ref<Image> img = memnew(Image(2, 2, false, Image::FORMAT_L8));

	// A header claiming 20000 x 20000 is refused before anything is allocated.
	const std::string huge = dir.read("huge.png");
	const std::string cases[] = { "", "not a png at all", good.substr(0, good.size() / 2), huge };
	for (const std::string &bytes : cases) {
		const Error err = bytes.empty() ? img->load_png_from_buffer(PoolVector<uint8_t>()) : img->load_png_from_buffer(pool_of(bytes));
		EXPECT_NE(err, OK);
		EXPECT_EQ(img->get_size(), Vector2(2, 2)); // kept
	}

	// A chunk declaring more than the stream holds is refused before libpng
	// sizes a buffer by it: handed to libpng, 57 bytes cost what they declare.
	errors.clear();
	EXPECT_NE(img->load(dir.str("splt.png")), OK);
	EXPECT_TRUE(errors.has("PNG chunk longer than the data after it.")) << errors.last();
	const std::string splt100 = dir.read("splt100.png");
	const int status = run_in_child([&]() {
		struct rusage before, after;
		getrusage(RUSAGE_SELF, &before);
		png_image direct;
		memset(&direct, 0, sizeof(direct));
		direct.version = PNG_IMAGE_VERSION;
		png_image_begin_read_from_memory(&direct, splt100.data(), splt100.size());
		png_image_free(&direct);
		getrusage(RUSAGE_SELF, &after);
		return after.ru_maxrss - before.ru_maxrss > (90 << 10) ? 0 : 1; // kB
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
	errors.clear();
	EXPECT_NE(img->load(dir.str("splt100.png")), OK);
	EXPECT_TRUE(errors.has("PNG chunk longer than the data after it.")) << errors.last();

	// The image data and the checksums are libpng's to judge: a stream whose
	// end lost its checksum loads, one cut inside its image data fails there.
	errors.clear();
	Ref<Image> tail = memnew(Image);
	EXPECT_EQ(tail->load(dir.str("no_iend_crc.png")), OK) << errors.last();
	EXPECT_EQ(tail->get_size(), Vector2(1, 1));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(tail->load(dir.str("cut_idat.png")), ERR_FILE_CORRUPT);
	EXPECT_FALSE(errors.has("PNG chunk longer than the data after it."));
	EXPECT_TRUE(errors.has_from("png_to_image", "Condition \"!success\" is true. Returned: ERR_FILE_CORRUPT")) << errors.last();

	// The packed form checks its prefix.
	errors.clear();
	EXPECT_TRUE(Image::lossless_unpacker(pool_of("PNG")).is_null());
	EXPECT_EQ(errors.last(), "Condition \"len < 4\" is true. Returned: Ref<Image>()");
	EXPECT_TRUE(Image::lossless_unpacker(pool_of("XXXX" + good)).is_null());
	EXPECT_EQ(errors.last(), "Condition \"r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' '\" is true. Returned: Ref<Image>()");
	Ref<Image> unpacked = Image::lossless_unpacker(pool_of("PNG " + good));
	ASSERT_TRUE(unpacked.is_valid());
	EXPECT_EQ(unpacked->get_format(), Image::FORMAT_RGB8);
}

// A file of 4 GiB and 100 bytes (sparse) that starts with a good picture: cut
// to an int its length is 100, and the picture alone would be read as the file.
TEST_F(PNGTest, AFilePastTheLargestBufferIsRefused) {
	ASSERT_TRUE(make_image_fixtures(dir, "Image.new('RGB', (4, 4), (1, 2, 3)).save('ok.png')"));
	const std::string good = dir.read("ok.png");
	ASSERT_LT(good.size(), 100u);
	const std::string path = dir.path("big.png");
	dir.write("big.png", good);
	ASSERT_EQ(truncate(path.c_str(), (off_t(1) << 32) + 100), 0);
	ErrorCapture errors;
	Ref<Image> img = memnew(Image(2, 2, false, Image::FORMAT_L8));
	EXPECT_EQ(img->load(dir.str("big.png")), ERR_FILE_CORRUPT);
	EXPECT_TRUE(errors.has("Condition \"left > uint64_t((2147483647))\" is true. Returned: ERR_FILE_CORRUPT")) << errors.last();
	EXPECT_EQ(img->get_size(), Vector2(2, 2));
}

// Each side is checked against the image limit before anything is decoded:
// a stream one pixel past it is refused with the decoder's own report, not
// decoded for the image to refuse afterwards.
TEST_F(PNGTest, SidesPastTheImageLimitAreRefusedBeforeDecoding) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
for w, h in ((16384, 1), (1, 16384), (16385, 1), (1, 16385)):
    Image.new('L', (w, h), 5).save('%dx%d.png' % (w, h))
)"));
	struct Case {
		const char *file;
		bool loads;
	} cases[] = {
		{ "16384x1.png", true },
		{ "1x16384.png", true },
		{ "16385x1.png", false },
		{ "1x16385.png", false },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		Ref<Image> img = memnew(Image(2, 2, false, Image::FORMAT_LA8));
		const Error err = img->load(dir.str(c.file));
		if (c.loads) {
			EXPECT_EQ(err, OK) << c.file;
			EXPECT_EQ(img->get_width() * img->get_height(), 16384) << c.file;
			EXPECT_EQ(errors.count(), 0u) << c.file << ": " << errors.last();
		} else {
			EXPECT_NE(err, OK) << c.file;
			EXPECT_EQ(img->get_format(), Image::FORMAT_LA8) << c.file; // kept
			EXPECT_TRUE(errors.has("PNG image too large or empty.")) << c.file << ": " << errors.last();

			// Into a new empty image, as a script's Image.new() gives: decoded
			// regardless, Image::create would refuse the side and leave it
			// empty, and the load would answer OK with no image.
			Ref<Image> fresh;
			fresh.instance();
			EXPECT_NE(fresh->load(dir.str(c.file)), OK) << c.file << ": a load answering OK with no image";
			EXPECT_TRUE(fresh->empty()) << c.file;
		}
	}
}

TEST_F(PNGTest, EncodesAndSavesThroughTheHooks) {
	struct Case {
		Image::Format format;
		Image::Format decoded;
	} cases[] = {
		{ Image::FORMAT_L8, Image::FORMAT_L8 },
		{ Image::FORMAT_LA8, Image::FORMAT_LA8 },
		{ Image::FORMAT_RGBA8, Image::FORMAT_RGBA8 },
		{ Image::FORMAT_RH, Image::FORMAT_RGB8 },
		{ Image::FORMAT_RGBAF, Image::FORMAT_RGB8 },
		{ Image::FORMAT_RGBA4444, Image::FORMAT_RGB8 },
	};
	for (const Case &c : cases) {
		Ref<Image> img = memnew(Image(3, 2, true, c.format));
		img->lock();
		img->set_pixel(2, 1, Color(1, 0.5, 0, 0.5));
		img->unlock();
		const PoolVector<uint8_t> png = img->save_png_to_buffer();
		ASSERT_GT(png.size(), 8) << c.format;
		Ref<Image> back;
		back.instance();
		ASSERT_EQ(back->load_png_from_buffer(png), OK);
		EXPECT_EQ(back->get_format(), c.decoded);
		EXPECT_EQ(back->get_size(), Vector2(3, 2));
		EXPECT_FALSE(back->has_mipmaps());
		EXPECT_EQ(img->get_format(), c.format); // the caller's image is untouched
	}

	Ref<Image> rgba = memnew(Image(2, 2, false, Image::FORMAT_RGBA8));
	rgba->fill(Color(0.2, 0.4, 0.6, 0.8));
	const PoolVector<uint8_t> packed = ImageLoaderPNG::lossless_pack_png(rgba);
	Ref<Image> unpacked = Image::lossless_unpacker(packed);
	ASSERT_TRUE(unpacked.is_valid());
	EXPECT_EQ(bytes_of(unpacked), bytes_of(rgba));

	EXPECT_EQ(rgba->save_png(dir.str("out.png")), OK);
	Ref<Image> loaded;
	loaded.instance();
	EXPECT_EQ(loaded->load(dir.str("out.png")), OK);
	EXPECT_EQ(bytes_of(loaded), bytes_of(rgba));
	EXPECT_EQ(dir.read("out.png.tmp"), "<missing>");

	// A save that cannot write everything keeps the old file.
	const std::string before = dir.read("out.png");
	const int status = run_with_file_size_limit(before.size() + 64, [&]() {
		Ref<Image> noise = memnew(Image(64, 64, false, Image::FORMAT_RGBA8));
		noise->lock();
		for (int i = 0; i < 64 * 64; i++) {
			const uint32_t v = uint32_t(i) * 2654435761u;
			noise->set_pixel(i % 64, i / 64, Color((v & 255) / 255.0, ((v >> 8) & 255) / 255.0, ((v >> 16) & 255) / 255.0, 1));
		}
		noise->unlock();
		return noise->save_png(dir.str("out.png")) == ERR_CANT_CREATE ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status));
	EXPECT_EQ(dir.read("out.png"), before);
	EXPECT_EQ(dir.read("out.png.tmp"), "<missing>");

	// Saving into a folder that does not exist leaves nothing behind.
	ErrorCapture errors;
	EXPECT_NE(rgba->save_png(dir.str("no/such/out.png")), OK);

	// An image without pixels goes to libpng, which refuses it.
	PoolVector<uint8_t> nothing;
	errors.clear();
	EXPECT_EQ(PNGDriverCommon::image_to_png(memnew(Image), nothing), FAILED);
	EXPECT_TRUE(errors.has_from("check_error", "png_image_write_to_memory: invalid argument"));
	EXPECT_TRUE(errors.has_from("image_to_png", "Condition \"compressed_size <= png_size_estimate\" is true. Returned: FAILED"));

	// Only image textures are the saver's; an image is not one.
	List<String> exts;
	saver->get_recognized_extensions(rgba, &exts);
	EXPECT_EQ(exts.size(), 0);
	EXPECT_FALSE(saver->recognize(rgba));
	EXPECT_EQ(saver->save(dir.str("x.png"), rgba), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last(), "Condition \"!texture.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER");
}

TEST_F(PNGTest, RawImageResources) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
Image.new('RGB', (3, 1), (9, 8, 7)).save('inner.png')
)"));
	const std::string png = dir.read("inner.png");
	auto container = [&](const std::string &ext, const std::string &body) {
		std::string s = "QVIM";
		const uint32_t n = uint32_t(ext.size());
		s += std::string((const char *)&n, 4) + ext + body;
		return s;
	};
	dir.write("a.image", container("png", png));
	dir.write("b.image", container("PNG", png));
	dir.write("c.image", container("", png));
	dir.write("d.image", "QVIX" + png);
	dir.write("e.image", container("png", "garbage"));
	std::string huge_len = "QVIM\xff\xff\xff\x7fpng";
	dir.write("f.image", huge_len);

	Ref<ResourceFormatLoaderImage> raw;
	raw.instance();
	struct Case {
		const char *file;
		Error error;
	} cases[] = {
		{ "a.image", OK },
		{ "b.image", OK },
		{ "c.image", ERR_FILE_UNRECOGNIZED },
		{ "d.image", ERR_FILE_UNRECOGNIZED },
		{ "e.image", ERR_FILE_CORRUPT },
		{ "f.image", ERR_FILE_UNRECOGNIZED },
		{ "missing.image", ERR_CANT_OPEN },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		Error err = ERR_BUG;
		RES res = raw->load(dir.str(c.file), "", &err);
		EXPECT_EQ(err, c.error) << c.file;
		EXPECT_EQ(res.is_valid(), c.error == OK) << c.file;
		if (res.is_valid()) {
			Ref<Image> img = res;
			EXPECT_EQ(bytes_of(img), std::vector<uint8_t>({ 9, 8, 7, 9, 8, 7, 9, 8, 7 }));
		}
	}
	EXPECT_EQ(raw->get_resource_type("x.IMAGE"), "Image");
	EXPECT_EQ(raw->get_resource_type("x.png"), "");
	EXPECT_TRUE(raw->handles_type("Image"));
}

TEST_F(PNGTest, MemoryConstructorTriesPNGFirst) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
Image.new('L', (5, 3), 77).save('l.png')
)"));
	const std::string png = dir.read("l.png");
	Ref<Image> img = memnew(Image((const uint8_t *)png.data(), int(png.size())));
	EXPECT_EQ(img->get_size(), Vector2(5, 3));
	EXPECT_EQ(img->get_format(), Image::FORMAT_L8);
}

} // namespace QV_TEST_UNIT
