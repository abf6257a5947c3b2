// StreamTexture and its file: headers written byte by byte, raw and packed
// data (one PNG, a PNG mip chain), the custom size, opacity through the
// alpha cache, the loader's registry answers, and files that lie about
// their sizes and counts.

#include "scene/resources/texture_stream.h"

#include "drivers/png/image_loader_png.h"
#include "tests/scene/resources/texture_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace QV_TEST_UNIT {

namespace {

// Little-endian fields, as the file stores them.
std::string u16(int v) {
	return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF) };
}
std::string u32(uint32_t v) {
	return u16(v & 0xFFFF) + u16(v >> 16);
}
std::string header(int w, int cw, int h, int ch, uint32_t flags, uint32_t format) {
	return "QVST" + u16(w) + u16(cw) + u16(h) + u16(ch) + u32(flags) + u32(format);
}
std::string bytes_of(const PoolVector<uint8_t> &p_data) {
	PoolVector<uint8_t>::Read r = p_data.read();
	return std::string((const char *)r.ptr(), p_data.size());
}
// One packed image: its length, then "PNG " and the stream.
std::string png_entry(const Ref<Image> &p_image) {
	const std::string png = bytes_of(ImageLoaderPNG::lossless_pack_png(p_image));
	return u32(uint32_t(png.size())) + png;
}

const uint32_t LOSSLESS = 1 << 20;
const uint32_t MIPMAPS = 1 << 23;
const uint32_t DETECT_BITS = 7 << 24; // set in shipped files, never read

class StreamTextureTest : public TextureFixture {
protected:
	TempDir dir;
	ImageLoaderPNG *png = nullptr; // installs the PNG unpacker
	Ref<StreamTexture> tex;

	void SetUp() override {
		TextureFixture::SetUp();
		png = memnew(ImageLoaderPNG);
		tex.instance();
	}
	void TearDown() override {
		tex.unref();
		memdelete(png);
		TextureFixture::TearDown();
	}
	String file(const std::string &p_name, const std::string &p_bytes) {
		dir.write(p_name, p_bytes);
		return dir.str(p_name);
	}
	Ref<Image> server_image() { return server->texture_get_data(tex->get_rid()); }
};

TEST_F(StreamTextureTest, RawImageWithoutMipmaps) {
	const std::string data = "\x10\x20\x30\x40";
	ASSERT_EQ(tex->load(file("raw.stex", header(2, 0, 2, 0, 4, Image::FORMAT_L8) + data)), OK);
	EXPECT_EQ(tex->get_size(), Vector2(2, 2));
	EXPECT_EQ(tex->get_flags(), 4u);
	EXPECT_EQ(server->texture_get_flags(tex->get_rid()), 4u);
	EXPECT_EQ(server->texture_get_path(tex->get_rid()), dir.str("raw.stex"));
	EXPECT_EQ(bytes_of(server_image()->get_data()), data);
	EXPECT_FALSE(server_image()->has_mipmaps());
	EXPECT_EQ(tex->get_load_path(), dir.str("raw.stex"));
	tex->draw(item, Vector2(1, 1));
	EXPECT_EQ(last_rect()->rect, Rect2(1, 1, 2, 2));
}

TEST_F(StreamTextureTest, RawMipmapChainCutShortIsZeroFilled) {
	// 2x2 RGBA8 with its chain is 16 + 4 bytes; the file stops 2 bytes into level 1.
	const std::string level0(16, '\x55');
	ASSERT_EQ(tex->load(file("mips.stex", header(2, 0, 2, 0, 5, MIPMAPS | Image::FORMAT_RGBA8) + level0 + "\x01\x02")), OK);
	Ref<Image> img = server_image();
	EXPECT_TRUE(img->has_mipmaps());
	EXPECT_EQ(bytes_of(img->get_data()), level0 + std::string("\x01\x02\x00\x00", 4));
}

// A raw file that stops early loads with the missing bytes zero, as long as
// what it lacks is no more than what it holds plus 1 MiB: past that, the
// header alone would size the allocation.
TEST_F(StreamTextureTest, RawDataCutShortLoadsZeroFilledWithinABound) {
	const int MIB = 1 << 20;
	const struct {
		const char *name;
		int w, h;
		uint32_t format;
		int stored; // bytes the file holds after the header
		int size; // the image's full byte size
	} loads[] = {
		{ "one byte short", 4, 4, Image::FORMAT_RGBA8, 63, 64 },
		{ "chain cut inside level 0", 4, 4, MIPMAPS | Image::FORMAT_RGBA8, 42, 84 },
		{ "three bytes of sixteen", 4, 4, Image::FORMAT_L8, 3, 16 },
		{ "lacking what it holds plus 1 MiB", 2048, 1024, Image::FORMAT_L8, MIB / 2, 2 * MIB },
	};
	for (const auto &c : loads) {
		std::string data(c.stored, '\0');
		for (int i = 0; i < c.stored; i++) {
			data[i] = char(1 + i % 250);
		}
		ErrorCapture errors;
		ASSERT_EQ(tex->load(file("short.stex", header(c.w, 0, c.h, 0, 0, c.format) + data)), OK) << c.name << ": " << errors.last();
		EXPECT_EQ(tex->get_size(), Vector2(c.w, c.h)) << c.name;
		Ref<Image> img = server_image();
		EXPECT_EQ(img->has_mipmaps(), bool(c.format & MIPMAPS)) << c.name;
		EXPECT_TRUE(bytes_of(img->get_data()) == data + std::string(c.size - c.stored, '\0')) << c.name;
	}

	const struct {
		const char *name;
		int w, h;
		uint32_t format;
		int stored;
	} refused[] = {
		{ "one byte past the bound", 2048, 1024, Image::FORMAT_L8, MIB / 2 - 1 },
		{ "64 MiB claimed by 3 bytes", 4096, 4096, Image::FORMAT_RGBA8, 3 },
		{ "chain of 16384 squared claimed by 3 bytes", 16384, 16384, MIPMAPS | Image::FORMAT_RGBA8, 3 },
	};
	for (const auto &c : refused) {
		ErrorCapture errors;
		EXPECT_EQ(tex->load(file("short.stex", header(c.w, 0, c.h, 0, 0, c.format) + std::string(c.stored, 'x'))), ERR_FILE_CORRUPT) << c.name;
		ASSERT_GE(errors.count(), 1u) << c.name;
		EXPECT_EQ(errors.errors.back().message, "Stream texture far shorter than its image.") << c.name;
	}
}

TEST_F(StreamTextureTest, CustomSizeIsReportedAndOverridden) {
	const std::string pixels(1024 * 1024, '\0');
	ASSERT_EQ(tex->load(file("big.stex", header(1024, 512, 1024, 256, 7, Image::FORMAT_L8) + pixels)), OK);
	EXPECT_EQ(tex->get_size(), Vector2(512, 256));
	EXPECT_EQ(server_image()->get_width(), 1024);
	tex->draw(item, Vector2());
	EXPECT_EQ(last_rect()->rect, Rect2(0, 0, 512, 256));
}

TEST_F(StreamTextureTest, PackedPngOfTheShippedKind) {
	Ref<Image> src = rgba_image(185, 204, [](int x, int y) { return (x + y) & 0xFF; });
	ASSERT_EQ(tex->load(file("icon.stex", header(185, 0, 204, 0, 4, LOSSLESS | DETECT_BITS) + u32(1) + png_entry(src))), OK);
	EXPECT_EQ(tex->get_size(), Vector2(185, 204));
	EXPECT_EQ(tex->get_flags(), 4u);
	EXPECT_EQ(bytes_of(server_image()->get_data()), bytes_of(src->get_data()));
	EXPECT_FALSE(tex->has_alpha()); // whatever the pixels hold

	// One image under a smaller header: the image as decoded, the header's size reported.
	ASSERT_EQ(tex->load(file("one.stex", header(32, 0, 32, 0, 0, LOSSLESS) + u32(1) + png_entry(opaque_image(64, 64)))), OK);
	EXPECT_EQ(server_image()->get_width(), 64);
	EXPECT_EQ(tex->get_size(), Vector2(32, 32));
}

TEST_F(StreamTextureTest, PackedMipChainBecomesOneImage) {
	Ref<Image> l0 = rgba_image(4, 2, [](int x, int) { return 10 + x; });
	Ref<Image> l1 = rgba_image(2, 1, [](int x, int) { return 20 + x; });
	Ref<Image> l2 = rgba_image(1, 1, [](int, int) { return 30; });
	const std::string body = u32(3) + png_entry(l0) + png_entry(l1) + png_entry(l2);
	ASSERT_EQ(tex->load(file("chain.stex", header(4, 0, 2, 0, 5, LOSSLESS | MIPMAPS | DETECT_BITS) + body)), OK);
	Ref<Image> img = server_image();
	EXPECT_TRUE(img->has_mipmaps());
	EXPECT_EQ(bytes_of(img->get_data()), bytes_of(l0->get_data()) + bytes_of(l1->get_data()) + bytes_of(l2->get_data()));
}

TEST_F(StreamTextureTest, FilesThatDoNotHoldWhatTheySay) {
	const std::string png = png_entry(opaque_image(4, 4));
	const struct {
		const char *name;
		std::string bytes;
		Error err;
		const char *report; // the last report, when exact
		const char *image_report = nullptr; // the Image's own refusal of the header's size
	} cases[] = {
		{ "magic", "QVSX" + header(2, 0, 2, 0, 0, 0).substr(4) + "abcd", ERR_FILE_CORRUPT,
				"Condition \"magic[0] != 'Q' || magic[1] != 'V' || magic[2] != 'S' || magic[3] != 'T'\" is true. Returned: ERR_FILE_CORRUPT" },
		// Sizes the Image cannot take reach it, which refuses them.
		{ "short header", "QVST\x02\x00", ERR_FILE_CORRUPT, nullptr, "Condition \"p_height <= 0\" is true." },
		{ "no images", header(4, 0, 4, 0, 0, LOSSLESS) + u32(0), ERR_FILE_CORRUPT, nullptr },
		// The first image the file does not hold ends the read.
		{ "count past the file", header(4, 0, 4, 0, 0, LOSSLESS) + u32(0x40000000) + png, ERR_FILE_CORRUPT,
				"Condition \"img.is_null() || img->empty()\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "length past the file", header(4, 0, 4, 0, 0, LOSSLESS) + u32(1) + u32(0xFFFFFFF0) + "PNG ", ERR_FILE_CORRUPT,
				"Condition \"img.is_null() || img->empty()\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "not a png", header(4, 0, 4, 0, 0, LOSSLESS) + u32(1) + u32(8) + "PNG junk", ERR_FILE_CORRUPT,
				"Condition \"img.is_null() || img->empty()\" is true. Returned: ERR_FILE_CORRUPT" },
		// Levels past the chain are the Image's to refuse; every level is
		// still decoded, and one that does not decode says so.
		{ "levels beyond the chain", header(2, 0, 2, 0, 0, LOSSLESS) + u32(2) + png + png, ERR_FILE_CORRUPT, nullptr, "Condition \"p_data.size() != size\" is true." },
		{ "levels short of the chain", header(8, 0, 8, 0, 0, LOSSLESS) + u32(2) + png + png, ERR_FILE_CORRUPT, nullptr, "Condition \"p_data.size() != size\" is true." },
		{ "beyond the chain, then a level that does not decode", header(2, 0, 2, 0, 0, LOSSLESS) + u32(3) + png + png + u32(8) + "PNG junk",
				ERR_FILE_CORRUPT, "Condition \"img.is_null() || img->empty()\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "unknown raw format", header(2, 0, 2, 0, 0, 40) + "abcd", ERR_FILE_CORRUPT, nullptr },
		{ "zero size", header(0, 0, 0, 0, 0, Image::FORMAT_L8), ERR_FILE_CORRUPT, nullptr, "Condition \"p_width <= 0\" is true." },
		// A mipmap chain whose size comes out as nothing.
		{ "mipmapped, zero width", header(0, 0, 4, 0, 0, MIPMAPS | Image::FORMAT_L8) + "abcd", ERR_FILE_CORRUPT, "Method failed. Returning: ERR_FILE_CORRUPT" },
		{ "mipmapped, unknown format", header(2, 0, 2, 0, 0, MIPMAPS | 40) + "abcd", ERR_FILE_CORRUPT, "Method failed. Returning: ERR_FILE_CORRUPT" },
		{ "side over 16384", header(20000, 0, 1, 0, 0, Image::FORMAT_L8) + std::string(20000, 'x'), ERR_FILE_CORRUPT, nullptr, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ "chain of a side over 16384", header(20000, 0, 1, 0, 0, LOSSLESS) + u32(2) + png + png, ERR_FILE_CORRUPT, nullptr, "Condition \"p_width > MAX_WIDTH\" is true." },
		// A huge chain claimed by a tiny file allocates nothing.
		{ "raw base level short", header(16384, 0, 16384, 0, 0, MIPMAPS | Image::FORMAT_RGBAF) + "abc", ERR_FILE_CORRUPT, nullptr },
	};
	// A texture loaded before keeps its state through every failure.
	ASSERT_EQ(tex->load(file("good.stex", header(2, 0, 2, 0, 4, Image::FORMAT_L8) + "abcd")), OK);
	for (const auto &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(tex->load(file("bad.stex", c.bytes)), c.err) << c.name;
		EXPECT_GE(errors.count(), 1u) << c.name;
		for (const CapturedError &e : errors.errors) {
			if (e.file.find("scene/resources/texture_") != std::string::npos) {
				EXPECT_EQ(e.function, "_load_data") << c.name << ": " << e.error;
			}
		}
		if (c.image_report) {
			EXPECT_TRUE(errors.has(c.image_report)) << c.name << ": " << errors.last();
		}
		if (c.report) {
			EXPECT_EQ(errors.last(), c.report) << c.name;
			EXPECT_EQ(errors.errors.back().function, "_load_data") << c.name;
		}
		EXPECT_EQ(tex->get_size(), Vector2(2, 2)) << c.name;
		EXPECT_EQ(tex->get_load_path(), dir.str("good.stex")) << c.name;
	}
	ErrorCapture errors;
	EXPECT_EQ(tex->load(dir.str("missing.stex")), ERR_CANT_OPEN);
	EXPECT_EQ(errors.last(), "Condition \"!f\" is true. Returned: ERR_CANT_OPEN");
}

// Packed data are decoded by the image module that installed its decoder:
// without one there is no function to call, and the load is refused.
TEST_F(StreamTextureTest, PackedDataWithoutTheirDecoderAreUnavailable) {
	const decltype(Image::lossless_unpacker) lossless = Image::lossless_unpacker;
	const decltype(Image::lossy_unpacker) lossy = Image::lossy_unpacker;
	Image::lossless_unpacker = nullptr;
	Image::lossy_unpacker = nullptr;
	const std::string entry = u32(1) + png_entry(opaque_image(4, 4));
	for (const uint32_t kind : { LOSSLESS, uint32_t(StreamTexture::FORMAT_BIT_LOSSY) }) {
		ErrorCapture errors;
		EXPECT_EQ(tex->load(file("p.stex", header(4, 0, 4, 0, 0, kind) + entry)), ERR_UNAVAILABLE) << kind;
		EXPECT_EQ(errors.count(), 1u) << kind;
	}
	Image::lossless_unpacker = lossless;
	Image::lossy_unpacker = lossy;
}

TEST_F(StreamTextureTest, OpacityScalesTheCustomSizeOntoTheStoredImage) {
	Ref<Image> src = rgba_image(50, 50, [](int x, int y) { return x == 49 && y == 49 ? 255 : 0; });
	ASSERT_EQ(tex->load(file("mask.stex", header(50, 100, 50, 100, 0, Image::FORMAT_RGBA8) + bytes_of(src->get_data()))), OK);
	EXPECT_TRUE(tex->is_pixel_opaque(99, 99));
	EXPECT_TRUE(tex->is_pixel_opaque(100, 100));
	EXPECT_FALSE(tex->is_pixel_opaque(97, 97));
	EXPECT_FALSE(tex->is_pixel_opaque(-5, 0));
}

TEST_F(StreamTextureTest, NeverLoaded) {
	EXPECT_EQ(tex->get_size(), Vector2(0, 0));
	EXPECT_EQ(tex->get_flags(), 0u);
	tex->draw(item, Vector2());
	tex->draw_rect(item, Rect2(0, 0, 1, 1), false);
	tex->draw_rect_region(item, Rect2(0, 0, 1, 1), Rect2(0, 0, 1, 1));
	EXPECT_EQ(command_count(), 0);
	EXPECT_TRUE(tex->is_pixel_opaque(0, 0));
}

TEST_F(StreamTextureTest, LoaderAndProperties) {
	Ref<ResourceFormatLoaderStreamTexture> loader;
	loader.instance();
	EXPECT_EQ(loader->get_resource_type("res://a/b.STEX"), "StreamTexture");
	EXPECT_EQ(loader->get_resource_type("res://a/b.png"), "");
	EXPECT_TRUE(loader->handles_type("StreamTexture"));
	EXPECT_FALSE(loader->handles_type("Texture"));
	List<String> ext;
	loader->get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "stex");

	const String path = file("p.stex", header(2, 0, 1, 0, 2, Image::FORMAT_L8) + "ab");
	Error err = FAILED;
	RES res = loader->load(path, "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(Ref<StreamTexture>(res).is_valid());
	// A failed load hands the reading routine's error on, with its report alone.
	const struct {
		String path;
		Error err;
		const char *report;
	} failures[] = {
		{ dir.str("none.stex"), ERR_CANT_OPEN, "Condition \"!f\" is true. Returned: ERR_CANT_OPEN" },
		{ file("cut.stex", header(4, 0, 4, 0, 0, LOSSLESS) + u32(1) + u32(900) + "PNG "), ERR_FILE_CORRUPT,
				"Condition \"img.is_null() || img->empty()\" is true. Returned: ERR_FILE_CORRUPT" },
	};
	for (const auto &f : failures) {
		ErrorCapture errors;
		EXPECT_TRUE(loader->load(f.path, "", &err).is_null());
		EXPECT_EQ(err, f.err);
		ASSERT_EQ(errors.count(), 1u) << errors.last();
		EXPECT_EQ(errors.last(), f.report);
		EXPECT_EQ(errors.errors.back().function, "_load_data");
	}

	// "load_path" loads at once; "flags" is stored but not shown.
	tex->set("load_path", path);
	EXPECT_EQ(tex->get_size(), Vector2(2, 1));
	EXPECT_EQ(String(tex->get("load_path")), path);
	List<PropertyInfo> props;
	tex->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "flags") {
			EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_NOEDITOR));
		}
	}
	ChangeCounter changes;
	changes.watch(tex.ptr());
	tex->set_flags(1);
	EXPECT_EQ(changes.count, 1);
	EXPECT_EQ(server->texture_get_flags(tex->get_rid()), 1u);
}

} // namespace

} // namespace QV_TEST_UNIT
