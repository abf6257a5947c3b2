// Layered texture files: raw and PNG-packed layers written byte by byte,
// the class chosen by the path's ending and checked against the magic, and
// files whose counts and sizes do not fit what they hold.

#include "scene/resources/texture_layered.h"
#include "scene/resources/texture_layered_file.h"

#include "drivers/png/image_loader_png.h"
#include "tests/scene/resources/texture_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string u32(uint32_t v) {
	return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}
std::string header(const char *magic, int w, int h, int d, uint32_t flags, int format, uint32_t compression) {
	return std::string(magic, 4) + u32(w) + u32(h) + u32(d) + u32(flags) + u32(format) + u32(compression);
}
std::string repeated(const std::string &p_text, int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++) {
		s += p_text;
	}
	return s;
}
std::string png_blob(const Ref<Image> &p_image) {
	PoolVector<uint8_t> png = ImageLoaderPNG::lossless_pack_png(p_image);
	PoolVector<uint8_t>::Read r = png.read();
	return u32(png.size()) + std::string((const char *)r.ptr(), png.size());
}

class LayeredFiles : public TextureFixture {
protected:
	TempDir dir;
	ImageLoaderPNG *png = nullptr;
	Ref<ResourceFormatLoaderTextureLayered> loader;

	void SetUp() override {
		TextureFixture::SetUp();
		png = memnew(ImageLoaderPNG);
		loader.instance();
	}
	void TearDown() override {
		memdelete(png);
		TextureFixture::TearDown();
	}
	Ref<TextureLayered> load(const std::string &p_name, const std::string &p_bytes, Error &r_err) {
		dir.write(p_name, p_bytes);
		return loader->load(dir.str(p_name), "", &r_err);
	}
};

TEST_F(LayeredFiles, RawLayers) {
	const std::string layers = std::string(32, '\x01') + std::string(32, '\x02') + std::string(32, '\x03');
	Error err = FAILED;
	Ref<TextureLayered> t = load("a.texarr", header("QVAT", 4, 2, 3, 4, Image::FORMAT_RGBA8, 1) + layers + "trailing", err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(t->get_class(), "TextureArray");
	EXPECT_EQ(t->get_depth(), 3u);
	EXPECT_EQ(server->texture_get_type(t->get_rid()), RedoruRezize::TEXTURE_TYPE_2D_ARRAY);
	PoolVector<uint8_t> layer = server->texture_get_data(t->get_rid())->get_data();
	EXPECT_EQ(layer.size(), 32);

	// With FLAG_MIPMAPS each layer holds its chain: 32 + 8 + 4 bytes.
	t = load("b.tex3d", header("QV3T", 4, 2, 1, 5, Image::FORMAT_RGBA8, 1) + std::string(44, '\x07'), err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_class(), "Texture3D");
	EXPECT_TRUE(server->texture_get_data(t->get_rid())->has_mipmaps());

	// Depth 0: allocated empty, nothing read.
	t = load("mytex3d", header("QV3T", 4, 2, 0, 4, Image::FORMAT_RGBA8, 1), err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_depth(), 0u);
}

TEST_F(LayeredFiles, PackedLayers) {
	Ref<Image> small = opaque_image(8, 8);
	Error err = FAILED;
	// One image is the layer as it is, whatever the header's size.
	Ref<TextureLayered> t = load("p.texarr", header("QVAT", 16, 16, 1, 4, Image::FORMAT_RGBA8, 0) + u32(1) + png_blob(small), err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(server->texture_get_data(t->get_rid())->get_width(), 8);

	// Several images become one mipmapped layer of the header's size.
	t = load("m.texarr", header("QVAT", 2, 2, 1, 4, Image::FORMAT_RGBA8, 0) + u32(2) + png_blob(opaque_image(2, 2)) + png_blob(opaque_image(1, 1)), err);
	ASSERT_TRUE(t.is_valid());
	Ref<Image> layer = server->texture_get_data(t->get_rid());
	EXPECT_TRUE(layer->has_mipmaps());
	EXPECT_EQ(layer->get_data().size(), 20);
}

// A packed layer of no level, or of levels short of its header's chain, is
// the header's mipmapped layer: the levels' bytes from its start, zero after
// them.
TEST_F(LayeredFiles, PackedLayersShortOfTheirChainAreZeroFilled) {
	const Ref<Image> level2 = opaque_image(2, 2);
	const Ref<Image> level1 = opaque_image(1, 1);
	const Ref<Image> small = opaque_image(4, 2);
	const struct {
		const char *name;
		std::string bytes;
		int width, height, depth;
		std::vector<Ref<Image>> levels; // at the start of each layer
	} cases[] = {
		{ "none.texarr", header("QVAT", 2, 2, 1, 4, 5, 0) + u32(0), 2, 2, 1, {} },
		{ "negative.texarr", header("QVAT", 4, 2, 1, 4, 5, 0) + u32(-1), 4, 2, 1, {} },
		{ "tail.texarr", header("QVAT", 4, 4, 1, 4, 5, 0) + u32(2) + png_blob(level2) + png_blob(level1), 4, 4, 1, { level2, level1 } },
		{ "wide.texarr", header("QVAT", 64, 64, 1, 4, 5, 0) + u32(2) + png_blob(small) + png_blob(small), 64, 64, 1, { small, small } },
		// 1,048,572 blank bytes, within what a file of 40 bytes may leave.
		{ "three.texarr", header("QVAT", 256, 256, 3, 4, 5, 0) + u32(0) + u32(0) + u32(0), 256, 256, 3, {} },
	};
	for (const auto &c : cases) {
		Error err = FAILED;
		Ref<TextureLayered> t = load(c.name, c.bytes, err);
		EXPECT_EQ(err, OK) << c.name;
		if (t.is_null() || t->get_depth() != uint32_t(c.depth)) {
			ADD_FAILURE() << c.name << " did not load with its " << c.depth << " layers";
			continue;
		}
		for (int layer = 0; layer < c.depth; layer++) {
			Ref<Image> img = server->texture_get_data(t->get_rid(), layer);
			ASSERT_TRUE(img.is_valid()) << c.name;
			EXPECT_EQ(img->get_width(), c.width) << c.name;
			EXPECT_EQ(img->get_height(), c.height) << c.name;
			EXPECT_TRUE(img->has_mipmaps()) << c.name;
			PoolVector<uint8_t> data = img->get_data();
			ASSERT_EQ(data.size(), Image::get_image_data_size(c.width, c.height, Image::FORMAT_RGBA8, true)) << c.name;
			std::string expected;
			for (const Ref<Image> &level : c.levels) {
				PoolVector<uint8_t> bytes = level->get_data();
				expected += std::string((const char *)bytes.read().ptr(), bytes.size());
			}
			expected.resize(data.size(), '\0');
			EXPECT_EQ(std::string((const char *)data.read().ptr(), data.size()), expected) << c.name << " layer " << layer;
		}
	}
}

// The header's values are not the loader's to judge: they reach the
// texture, and a layer that does not depend on them loads.
TEST_F(LayeredFiles, HeaderValuesGoOnUnchecked) {
	Error err = FAILED;
	Ref<TextureLayered> t = load("none.tex3d", header("QV3T", 4, 2, 0, 4, 99, 1), err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(t->get_depth(), 0u);
	EXPECT_EQ(int(t->get_format()), 99);

	t = load("zero.texarr", header("QVAT", 0, 0, 1, 4, Image::FORMAT_RGBA8, 0) + u32(1) + png_blob(opaque_image(8, 8)), err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(t->get_width(), 0u);
	EXPECT_EQ(server->texture_get_data(t->get_rid())->get_width(), 8);
}

TEST_F(LayeredFiles, RefusedFiles) {
	const std::string raw_layer(32, '\x01');
	const std::string png = png_blob(opaque_image(4, 2));
	const struct {
		const char *name;
		std::string bytes;
		Error err;
		const char *report; // the last report
		// Refused where the file's values would load as an unusable texture
		// with OK: the last report names the file and says why.
		const char *reason = nullptr;
	} cases[] = {
		{ "a.tex3d", header("QVAT", 4, 2, 1, 4, 5, 1) + raw_layer, ERR_CANT_OPEN, "Condition \"texarr.is_null()\" is true. Returned: RES()" },
		{ "a.texarr", header("QV3T", 4, 2, 1, 4, 5, 1) + raw_layer, ERR_CANT_OPEN, "Condition \"tex3d.is_null()\" is true. Returned: RES()" },
		{ "a.TEX3D", header("QV3T", 4, 2, 1, 4, 5, 1) + raw_layer, ERR_CANT_OPEN, "Method failed. Returning: RES()" },
		{ "b.texarr", header("QVXT", 4, 2, 1, 4, 5, 1) + raw_layer, ERR_CANT_OPEN, "Method failed. Returning: RES()" },
		{ "c.texarr", header("QVAT", 4, 2, 1, 4, 5, 1) + raw_layer.substr(1), ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "d.texarr", header("QVAT", 4, 2, 1, 4, 5, 0) + u32(1) + u32(8) + "JUNKJUNK", ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "e.texarr", header("QVAT", 4, 2, 1, 4, Image::FORMAT_L8, 0) + u32(1) + png, ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		// Counts and sizes the file cannot hold are refused before anything is allocated.
		{ "f.texarr", header("QVAT", 4, 2, 0x7FFFFFFF, 4, 5, 1) + raw_layer, ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "g.texarr", header("QVAT", 4, 2, 1, 4, 5, 0) + u32(0x7FFFFFFF) + png, ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "h.texarr", header("QVAT", 4, 2, 1, 4, 5, 0) + u32(1) + u32(0xFFFFFFF0), ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "i.texarr", header("QVAT", 16384, 16384, 1, 5, Image::FORMAT_RGBAF, 1) + raw_layer, ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "j.texarr", header("QVAT", 4, 2, 1, 4, 99, 1) + raw_layer, ERR_FILE_CORRUPT, "", "image format 99 does not exist" },
		{ "k.texarr", header("QVAT", 0, 2, 1, 4, 5, 1) + raw_layer, ERR_FILE_CORRUPT, "", "a layer of 0x2 pixels is no image (1 to 16384 a side)" },
		{ "k2.texarr", header("QVAT", 4, 0, 1, 4, 5, 1) + raw_layer, ERR_FILE_CORRUPT, "", "a layer of 4x0 pixels is no image (1 to 16384 a side)" },
		{ "k3.texarr", header("QVAT", 16385, 1, 1, 4, 5, 1) + std::string(16385 * 4, '\x01'), ERR_FILE_CORRUPT, "", "a layer of 16385x1 pixels is no image (1 to 16384 a side)" },
		// Blank chains beyond what the file may leave: one 1024x1024 chain
		// (5.6 MB), or a fourth 256x256 one after three that fit.
		{ "l.texarr", header("QVAT", 1024, 1024, 1, 4, 5, 0) + u32(0), ERR_FILE_CORRUPT, "", "its packed layers leave more bytes blank than the file's size and 1 MiB" },
		{ "l2.texarr", header("QVAT", 256, 256, 4, 4, 5, 0) + u32(0) + u32(0) + u32(0) + u32(0), ERR_FILE_CORRUPT, "", "its packed layers leave more bytes blank than the file's size and 1 MiB" },
		{ "m.texarr", std::string("QVAT") + u32(4), ERR_FILE_CORRUPT, "", "the file is shorter than its header" }, // cut inside the header
		{ "m2.texarr", header("QVAT", 2, 2, 2, 4, 5, 0) + u32(0), ERR_FILE_CORRUPT, "", "the file ends before a packed layer's record" }, // cut after a layer
		{ "n.texarr", header("QVAT", 4, 2, -3, 4, 5, 1) + raw_layer, ERR_FILE_CORRUPT, "", "the layer count -3 is negative" },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load(c.name, c.bytes, err).is_null()) << c.name;
		EXPECT_EQ(err, c.err) << c.name;
		if (c.reason) {
			ASSERT_FALSE(errors.errors.empty()) << c.name;
			EXPECT_EQ(errors.errors.back().message, "Layered texture file '" + std::string(dir.str(c.name).utf8().get_data()) + "' refused: " + c.reason + ".") << c.name;
		} else {
			EXPECT_EQ(errors.last(), c.report) << c.name;
		}
		// One failure, one report from the loader.
		int own = 0;
		for (const CapturedError &e : errors.errors) {
			own += e.file.find("scene/resources/texture_") != std::string::npos;
		}
		EXPECT_EQ(own, 1) << c.name;
	}
	ErrorCapture errors;
	Error err = OK;
	EXPECT_TRUE(loader->load(dir.str("none.texarr"), "", &err).is_null());
	EXPECT_EQ(errors.last(), "Condition \"!f\" is true. Returned: RES()");
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

// All layers are held until the last is read, each in a block of the
// shared pool, which has 65,536 records: 70,000 layers of one pixel, raw or
// packed with no level, run out of them. The refused block was written
// through (a crash); the load is refused now, and once the layers are
// dropped a small file loads again.
TEST_F(LayeredFiles, LayersThePoolCannotHoldAreRefused) {
	const int depth = 70000;
	const struct {
		const char *name;
		std::string bytes;
	} cases[] = {
		{ "raw.texarr", header("QVAT", 1, 1, depth, 4, Image::FORMAT_L8, 1) + std::string(depth, '\x01') },
		{ "packed.texarr", header("QVAT", 1, 1, depth, 4, Image::FORMAT_L8, 0) + repeated(u32(0), depth) },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load(c.name, c.bytes, err).is_null()) << c.name;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.name;
		const std::string refused = "Layered texture file '" + std::string(dir.str(c.name).utf8().get_data()) + "' refused: no memory is left for layer ";
		ASSERT_FALSE(errors.errors.empty()) << c.name;
		EXPECT_EQ(errors.errors.back().message.compare(0, refused.size(), refused), 0) << errors.errors.back().message;
		EXPECT_TRUE(load("small.texarr", header("QVAT", 1, 1, 1, 4, Image::FORMAT_L8, 1) + "\x01", err).is_valid()) << c.name;
	}
}

// Packed layers are decoded by the PNG module's decoder: without one there
// is no function to call, and the load is refused.
TEST_F(LayeredFiles, PackedLayersWithoutTheDecoderAreUnavailable) {
	const decltype(Image::lossless_unpacker) lossless = Image::lossless_unpacker;
	Image::lossless_unpacker = nullptr;
	Error err = OK;
	ErrorCapture errors;
	EXPECT_TRUE(load("a.texarr", header("QVAT", 4, 2, 1, 4, 5, 0) + u32(1) + png_blob(opaque_image(4, 2)), err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.count(), 2u) << errors.last(); // the decoder's absence, then the load's failure
	Image::lossless_unpacker = lossless;
}

TEST_F(LayeredFiles, RegistryAnswers) {
	List<String> ext;
	loader->get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 2);
	EXPECT_EQ(ext.front()->get(), "tex3d");
	EXPECT_EQ(ext.back()->get(), "texarr");
	EXPECT_TRUE(loader->handles_type("Texture3D"));
	EXPECT_TRUE(loader->handles_type("TextureArray"));
	EXPECT_FALSE(loader->handles_type("TextureLayered"));
	EXPECT_EQ(loader->get_resource_type("a/b.TEX3D"), "Texture3D");
	EXPECT_EQ(loader->get_resource_type("a/b.texarr"), "TextureArray");
	EXPECT_EQ(loader->get_resource_type("a/b.png"), "");
}

} // namespace

} // namespace QV_TEST_UNIT
