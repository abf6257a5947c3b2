// Stream texture files to the GPU: the image the QVST reader builds (raw
// and PNG-packed) uploaded into the GLES3 driver and drawn one texel per
// 2 x 2 pixels; every texel reads back exactly as the file stored it.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/io/file_access_memory.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture_stream.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef RasterizerCanvas::Item Item;

std::string u32(uint32_t v) {
	return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

// A 4 x 3 RGBA8 picture whose every texel differs.
std::string texels() {
	std::string px;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 4; x++) {
			px += { char(x * 60), char(y * 100), char(200 - x * 40 - y * 10), char(255) };
		}
	}
	return px;
}

Ref<Image> read_stex(const std::string &p_bytes) {
	FileAccessMemory file;
	file.open_custom((const uint8_t *)p_bytes.data(), int(p_bytes.size()));
	StreamTexture::Header header;
	Ref<Image> image;
	EXPECT_EQ(StreamTexture::_load_data(&file, header, image), OK);
	return image;
}

TEST_F(GLDriverTest, StreamTextureImagesDrawTheirStoredTexels) {
	ImageLoaderPNG *png = memnew(ImageLoaderPNG); // installs the unpacker
	const std::string header = std::string("QVST") + std::string("\x04\x00\x00\x00\x03\x00\x00\x00", 8) + u32(0);
	const std::string raw = header + u32(Image::FORMAT_RGBA8) + texels();

	PoolVector<uint8_t> px;
	px.resize(48);
	memcpy(px.write().ptr(), texels().data(), 48);
	Ref<Image> src;
	src.instance();
	src->create(4, 3, false, Image::FORMAT_RGBA8, px);
	PoolVector<uint8_t> packed = ImageLoaderPNG::lossless_pack_png(src);
	const std::string blob((const char *)packed.read().ptr(), packed.size());
	const std::string png_file = header + u32(1 << 20) + u32(1) + u32(uint32_t(blob.size())) + blob;

	for (const std::string &file : { raw, png_file }) {
		Ref<Image> image = read_stex(file);
		ASSERT_TRUE(image.is_valid());
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, image->get_width(), image->get_height(), 0, image->get_format(), RedoruRezize::TEXTURE_TYPE_2D, 0);
		storage->texture_set_data(texture, image, 0);
		const RID rt = begin_target(8, 6, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 6), Color(1, 1, 1, 1), texture);
		draw_items({ item });
		const std::vector<Pixel> out = read_target(rt, 8, 6);
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 4; x++) {
				const Pixel expected = { x * 60, y * 100, 200 - x * 40 - y * 10, 255 };
				EXPECT_TRUE(pixel_near(out[size_t(y * 2) * 8 + x * 2], expected, 0)) << x << "," << y;
			}
		}
		storage->free(rt);
		storage->free(texture);
	}
	memdelete(png);
}

} // namespace

// ---- cube maps, 2D arrays and 3D textures ----

namespace {
Ref<Image> solid_image(int p_width, int p_height, uint8_t p_r, uint8_t p_g) {
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < p_width * p_height; i++) {
			w[i * 4 + 0] = p_r;
			w[i * 4 + 1] = p_g;
			w[i * 4 + 2] = uint8_t(i);
			w[i * 4 + 3] = 255;
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	return image;
}
} // namespace

TEST_F(GLDriverTest, LayeredTexturesKeepEveryLayerOnTheirOwnTarget) {
	struct Case {
		RedoruRezize::TextureType type;
		int width, height, depth, layers;
		GLenum target;
	};
	const Case cases[] = {
		{ RedoruRezize::TEXTURE_TYPE_CUBEMAP, 4, 4, 0, 6, GL_TEXTURE_CUBE_MAP },
		{ RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 8, 4, 3, 3, GL_TEXTURE_2D_ARRAY },
		{ RedoruRezize::TEXTURE_TYPE_3D, 2, 2, 8, 8, GL_TEXTURE_3D },
	};
	const GLFunctions &gl = GLLoader::gl;
	// A clamped 2D texture on unit 0 must not take the wrap of the others.
	const RID plain = make_texture(1, 1, { 1, 2, 3, 255 });
	for (const Case &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, c.width, c.height, c.depth, Image::FORMAT_RGBA8, c.type, RedoruRezize::TEXTURE_FLAG_MIPMAPS);
		for (int layer = 0; layer < c.layers; layer++) {
			storage->texture_set_data(texture, solid_image(c.width, c.height, uint8_t(layer * 30), uint8_t(c.type)), layer);
		}
		for (int layer = 0; layer < c.layers; layer++) {
			const Ref<Image> back = storage->texture_get_data(texture, layer);
			ASSERT_TRUE(back.is_valid());
			const PoolVector<uint8_t> bytes = back->get_data();
			EXPECT_EQ(bytes.size(), c.width * c.height * 4);
			EXPECT_EQ(bytes.read()[0], uint8_t(layer * 30)) << "type " << int(c.type) << " layer " << layer;
			EXPECT_EQ(bytes.read()[(c.width * c.height - 1) * 4 + 2], uint8_t(c.width * c.height - 1));
		}
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		EXPECT_EQ(record->target, c.target);
		// Levels: layers that brought one level each are sampled from it,
		// the mipmaps flag notwithstanding.
		if (c.target != GL_TEXTURE_CUBE_MAP) {
			GLint max_level = -1;
			gl.BindTexture(c.target, record->tex_id);
			gl.GetTexParameteriv(c.target, GL_TEXTURE_MAX_LEVEL, &max_level);
			EXPECT_EQ(max_level, 0);
		}
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(plain));
		storage->texture_set_flags(texture, RedoruRezize::TEXTURE_FLAG_REPEAT);
		GLint wrap = 0;
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(plain));
		gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
		EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
		gl.BindTexture(c.target, record->tex_id);
		gl.GetTexParameteriv(c.target, GL_TEXTURE_WRAP_S, &wrap);
		EXPECT_EQ(wrap, c.target == GL_TEXTURE_CUBE_MAP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
		gl.BindTexture(c.target, 0);
		// The canvas never binds these on its 2D target.
		EXPECT_EQ(storage->texture_bind_id(texture), storage->resources.white_tex);
		errors->clear();
		storage->texture_set_data(texture, solid_image(c.width, c.height, 0, 0), c.layers);
		EXPECT_FALSE(errors->errors.empty());
		const std::string past = std::to_string(c.layers);
		if (c.target == GL_TEXTURE_CUBE_MAP) {
			EXPECT_TRUE(errors->has_from("texture_set_data", "Index p_layer = 6 is out of bounds (6 = 6)."));
			// Nor is there a seventh face to read.
			errors->clear();
			EXPECT_TRUE(storage->texture_get_data(texture, 6).is_null());
			EXPECT_TRUE(errors->has_from("texture_get_data", "Index p_layer = 6 is out of bounds (6 = 6).")) << errors->last();
		} else {
			// A layer past the storage is GL's to refuse.
			for (const CapturedError &e : errors->errors) {
				EXPECT_NE(e.error.find("GL ERROR"), std::string::npos) << e.error;
			}
			EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_INVALID_VALUE));
			errors->clear();
			EXPECT_TRUE(storage->texture_get_data(texture, c.layers).is_null());
			EXPECT_TRUE(errors->has_from("texture_get_data", "Index p_layer = " + past + " is out of bounds (texture->alloc_depth = " + past + ")."));
		}
		storage->free(texture);
	}
	storage->free(plain);
	EXPECT_EQ(storage->info.texture_memory, 0u);
}

// A 4 x 4 RGBA8 image with its 2 x 2 and 1 x 1 levels, each level one
// colour: green tells the level, red the layer it was made for.
Ref<Image> levelled_image(uint8_t p_layer_mark, std::vector<uint8_t> &r_bytes) {
	r_bytes.clear();
	for (int level = 0, side = 4; level < 3; level++, side /= 2) {
		for (int i = 0; i < side * side; i++) {
			r_bytes.insert(r_bytes.end(), { p_layer_mark, uint8_t(level * 100), 7, 255 });
		}
	}
	PoolVector<uint8_t> data;
	data.resize(int(r_bytes.size()));
	memcpy(data.write().ptr(), r_bytes.data(), r_bytes.size());
	Ref<Image> image;
	image.instance();
	image->create(4, 4, true, Image::FORMAT_RGBA8, data);
	return image;
}

// A layer of an array or a volume reads back in its own format, exactly as
// it was set: a half of a float texture stays 0.5.
TEST_F(GLDriverTest, LayersReadBackInTheirOwnFormatExactly) {
	const RedoruRezize::TextureType types[] = { RedoruRezize::TEXTURE_TYPE_2D_ARRAY, RedoruRezize::TEXTURE_TYPE_3D };
	for (const RedoruRezize::TextureType type : types) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 2, 2, 2, Image::FORMAT_RF, type, 0);
		for (int layer = 0; layer < 2; layer++) {
			PoolVector<uint8_t> data;
			data.resize(4 * sizeof(float));
			{
				PoolVector<uint8_t>::Write w = data.write();
				const float value = layer == 0 ? 0.25f : 0.5f;
				for (int i = 0; i < 4; i++) {
					memcpy(w.ptr() + i * sizeof(float), &value, sizeof(float));
				}
			}
			Ref<Image> image;
			image.instance();
			image->create(2, 2, false, Image::FORMAT_RF, data);
			storage->texture_set_data(texture, image, layer);
		}
		const Ref<Image> back = storage->texture_get_data(texture, 1);
		ASSERT_TRUE(back.is_valid()) << "type " << int(type);
		EXPECT_EQ(back->get_format(), Image::FORMAT_RF) << "type " << int(type);
		const PoolVector<uint8_t> got = back->get_data();
		ASSERT_EQ(got.size(), int(4 * sizeof(float))) << "type " << int(type);
		for (int i = 0; i < 4; i++) {
			float value = 0;
			memcpy(&value, got.read().ptr() + i * sizeof(float), sizeof(float));
			EXPECT_EQ(value, 0.5f) << "type " << int(type) << " texel " << i;
		}
		storage->free(texture);
	}
}

// The levels a cube face's or an array layer's image brings are what each
// level of that layer holds; a 3D texture takes the image's first level
// and makes its own levels across the slices.
TEST_F(GLDriverTest, LayeredTexturesKeepTheLevelsTheirImagesBring) {
	struct Case {
		RedoruRezize::TextureType type;
		int depth, layers;
		bool own_levels;
	};
	const Case cases[] = {
		{ RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0, 6, true },
		{ RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 2, 2, true },
		{ RedoruRezize::TEXTURE_TYPE_3D, 4, 4, false },
	};
	const GLFunctions &gl = GLLoader::gl;
	for (const Case &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 4, 4, c.depth, Image::FORMAT_RGBA8, c.type, RedoruRezize::TEXTURE_FLAG_MIPMAPS);
		std::vector<uint8_t> bytes;
		errors->clear();
		for (int layer = 0; layer < c.layers; layer++) {
			storage->texture_set_data(texture, levelled_image(uint8_t(layer * 40), bytes), layer);
		}
		EXPECT_TRUE(errors->errors.empty()) << "type " << int(c.type);
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		const int last = c.layers - 1;
		if (c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP) {
			// A face reads back with its levels.
			const Ref<Image> back = storage->texture_get_data(texture, last);
			ASSERT_TRUE(back.is_valid());
			EXPECT_TRUE(back->has_mipmaps());
			const PoolVector<uint8_t> got = back->get_data();
			ASSERT_EQ(size_t(got.size()), bytes.size());
			EXPECT_EQ(memcmp(got.read().ptr(), bytes.data(), bytes.size()), 0);
		}
		// The last level of the last layer, as GL holds it.
		const int level2_texels = c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP ? 1 : (c.type == RedoruRezize::TEXTURE_TYPE_2D_ARRAY ? c.depth : MAX(1, c.depth >> 2));
		std::vector<uint8_t> level2(4 * size_t(level2_texels));
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(record->target, record->tex_id);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.GetTexImage(c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_Z : record->target, 2, GL_RGBA, GL_UNSIGNED_BYTE, level2.data());
		gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
		gl.BindTexture(record->target, 0);
		const size_t last_texel = c.type == RedoruRezize::TEXTURE_TYPE_2D_ARRAY ? 4 * size_t(last) : 0;
		if (c.own_levels) {
			EXPECT_EQ(level2[last_texel + 0], uint8_t(last * 40)) << "type " << int(c.type);
			EXPECT_EQ(level2[last_texel + 1], 200) << "type " << int(c.type);
		} else {
			// GL's box filter of the first levels: no trace of the image's own green.
			EXPECT_EQ(level2[1], 0) << "type " << int(c.type);
		}
		storage->free(texture);
	}
}

// A layer of another size than the texture goes up at its own size: an
// array layer into the corner of the storage made at allocation (one
// larger than that storage GL refuses, and nothing changes), a cube face
// taking that size, which it reads back with, and with its own chain of
// levels after a later upload to another face brought a longer one.
TEST_F(GLDriverTest, LayersOfAnotherSizeGoUpAtTheirOwnSize) {
	// Forgets what GL's own debug output reported of a call GL refused.
	auto forget_gl_refusals = [&]() {
		while (GLLoader::gl.GetError() != GL_NO_ERROR) {
		}
		errors->errors.erase(std::remove_if(errors->errors.begin(), errors->errors.end(), [](const CapturedError &e) { return e.error.find("GL ERROR") != std::string::npos; }), errors->errors.end());
	};
	// A square RGBA8 image with its whole chain: red marks the image,
	// green the level.
	auto chained = [](int p_side, uint8_t p_mark) {
		PoolVector<uint8_t> data;
		data.resize(Image::get_image_data_size(p_side, p_side, Image::FORMAT_RGBA8, true));
		PoolVector<uint8_t>::Write w = data.write();
		int at = 0;
		for (int side = p_side, level = 0; side >= 1; side /= 2, level++) {
			for (int i = 0; i < side * side; i++, at += 4) {
				w[at] = p_mark;
				w[at + 1] = uint8_t(level * 50);
				w[at + 2] = 0;
				w[at + 3] = 255;
			}
		}
		w = PoolVector<uint8_t>::Write();
		Ref<Image> image;
		image.instance();
		image->create(p_side, p_side, true, Image::FORMAT_RGBA8, data);
		return image;
	};

	const RID array = storage->texture_create();
	storage->texture_allocate(array, 4, 4, 2, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 0);
	storage->texture_set_data(array, solid_image(4, 4, 10, 0), 1);
	storage->texture_set_data(array, solid_image(2, 2, 20, 0), 1);
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	storage->texture_set_data(array, solid_image(8, 8, 30, 0), 1);
	forget_gl_refusals();
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	Ref<Image> layer = storage->texture_get_data(array, 1);
	ASSERT_TRUE(layer.is_valid());
	ASSERT_EQ(layer->get_width(), 4);
	const PoolVector<uint8_t> texels = layer->get_data();
	auto red_at = [&](int p_x, int p_y) { return int(texels.read()[(p_y * 4 + p_x) * 4]); };
	EXPECT_EQ(red_at(1, 1), 20); // the 2x2 image, in the corner
	EXPECT_EQ(red_at(2, 0), 10); // the 4x4 image around it
	EXPECT_EQ(red_at(3, 3), 10);
	storage->free(array);

	const RID cube = storage->texture_create();
	storage->texture_allocate(cube, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
	storage->texture_set_data(cube, solid_image(2, 2, 40, 0), 0);
	storage->texture_set_data(cube, solid_image(8, 8, 50, 0), 1);
	storage->texture_set_data(cube, solid_image(4, 4, 60, 0), 2);
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	const struct {
		int face, side, red;
	} faces[] = { { 0, 2, 40 }, { 1, 8, 50 }, { 2, 4, 60 } };
	for (const auto &f : faces) {
		const Ref<Image> back = storage->texture_get_data(cube, f.face);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_width(), f.side) << "face " << f.face;
		EXPECT_EQ(back->get_height(), f.side) << "face " << f.face;
		const PoolVector<uint8_t> bytes = back->get_data();
		ASSERT_EQ(bytes.size(), f.side * f.side * 4);
		EXPECT_EQ(bytes.read()[0], f.red) << "face " << f.face;
		EXPECT_EQ(bytes.read()[(f.side * f.side - 1) * 4 + 2], uint8_t(f.side * f.side - 1)) << "face " << f.face;
	}
	storage->free(cube);

	const RID chain = storage->texture_create();
	storage->texture_allocate(chain, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, RedoruRezize::TEXTURE_FLAG_MIPMAPS);
	storage->texture_set_data(chain, chained(8, 1), 0);
	storage->texture_set_data(chain, chained(4, 2), 0);
	storage->texture_set_data(chain, chained(8, 3), 1); // the last upload brought four levels
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	const Ref<Image> face = storage->texture_get_data(chain, 0);
	ASSERT_TRUE(face.is_valid());
	EXPECT_EQ(face->get_width(), 4);
	EXPECT_TRUE(face->has_mipmaps());
	// The 4x4 chain's bytes (84), its first level as given.
	const PoolVector<uint8_t> got = face->get_data();
	const Ref<Image> expected = chained(4, 2);
	ASSERT_EQ(got.size(), expected->get_data().size());
	EXPECT_EQ(memcmp(got.read().ptr(), expected->get_data().read().ptr(), 4 * 4 * 4), 0);
	storage->free(chain);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

// A texel picture: texel i holds (i * 10, 255 - i * 10, 0, 255).
Ref<Image> counted_image(int p_width, int p_height) {
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < p_width * p_height; i++) {
			w[i * 4 + 0] = uint8_t(i * 10);
			w[i * 4 + 1] = uint8_t(255 - i * 10);
			w[i * 4 + 2] = 0;
			w[i * 4 + 3] = 255;
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	return image;
}

// A partial upload writes its rectangle of the image into the texture's
// storage, within the allocated size, and nothing else.
TEST_F(GLDriverTest, PartialUploadsWriteTheirRectangleInsideTheStorage) {
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	storage->texture_set_data(texture, solid_image(4, 4, 0, 0), 0);
	// Texels (2, 1) .. (3, 2) of a 4 x 3 picture to (1, 1).
	storage->texture_set_data_partial(texture, counted_image(4, 3), 2, 1, 2, 2, 1, 1, 0, 0);
	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	const PoolVector<uint8_t> bytes = back->get_data();
	auto red_at = [&](int p_x, int p_y) { return bytes.read()[(p_y * 4 + p_x) * 4]; };
	EXPECT_EQ(red_at(1, 1), 60); // texel 6 of the picture
	EXPECT_EQ(red_at(2, 1), 70);
	EXPECT_EQ(red_at(1, 2), 100);
	EXPECT_EQ(red_at(2, 2), 110);
	EXPECT_EQ(red_at(0, 0), 0); // outside the rectangle
	EXPECT_EQ(red_at(3, 3), 0);

	const struct {
		int src_x, src_y, src_w, src_h, dst_x, dst_y, mip;
		const char *refusal; // null: accepted
	} cases[] = {
		{ 0, 0, 2, 2, 2, 2, 0, nullptr }, // reaches the last column and row exactly
		{ 0, 0, 2, 2, 3, 0, 0, "Condition \"dst_x < 0 || dst_y < 0 || dst_x + src_w > texture->alloc_width || dst_y + src_h > texture->alloc_height\" is true." },
		{ 0, 0, 0, 2, 0, 0, 0, "Condition \"src_w <= 0 || src_h <= 0\" is true." },
		{ 3, 0, 2, 2, 0, 0, 0, "Condition \"src_x < 0 || src_y < 0 || src_x + src_w > p_image->get_width() || src_y + src_h > p_image->get_height()\" is true." },
		{ 0, 0, 1, 1, 0, 0, 1, "Condition \"p_dst_mip < 0 || p_dst_mip >= texture->mipmaps\" is true." },
	};
	for (const auto &c : cases) {
		errors->clear();
		storage->texture_set_data_partial(texture, counted_image(4, 3), c.src_x, c.src_y, c.src_w, c.src_h, c.dst_x, c.dst_y, c.mip, 0);
		if (c.refusal) {
			EXPECT_TRUE(errors->has(c.refusal)) << c.refusal;
		} else {
			EXPECT_TRUE(errors->errors.empty());
		}
	}
	errors->clear();
	storage->texture_set_data_partial(texture, counted_image(4, 3), 0, 0, 1, 1, 0, 0, 0, 0);
	EXPECT_TRUE(errors->errors.empty());
	storage->free(texture);
}

const char *const PARTIAL_PAST_ALLOCATION = "Condition \"dst_x < 0 || dst_y < 0 || dst_x + src_w > texture->alloc_width || dst_y + src_h > texture->alloc_height\" is true.";

// An image of another size than the allocation goes up at its own size,
// and the record keeps the allocated one: a partial upload is bounded by
// it. The read-back gives what the level holds, at the image's size and
// with its texels (read at the allocated size, a larger level would be
// written past the buffer, a smaller one come back as the wrong image).
TEST_F(GLDriverTest, UploadsOfAnotherSizeKeepTheAllocatedSize) {
	const struct {
		int alloc_side, image_side;
	} cases[] = { { 4, 8 }, { 4, 2 }, { 4, 4 } };
	for (const auto &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, c.alloc_side, c.alloc_side, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
		const Ref<Image> image = counted_image(c.image_side, c.image_side);
		storage->texture_set_data(texture, image, 0);
		errors->clear();
		storage->texture_set_data_partial(texture, counted_image(1, 1), 0, 0, 1, 1, c.alloc_side, 0, 0, 0);
		EXPECT_TRUE(errors->has(PARTIAL_PAST_ALLOCATION)) << "image " << c.image_side << ": " << errors->last();
		errors->clear();
		const Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_width(), c.image_side);
		EXPECT_EQ(back->get_height(), c.image_side);
		const PoolVector<uint8_t> got = back->get_data();
		const PoolVector<uint8_t> given = image->get_data();
		ASSERT_EQ(got.size(), given.size()) << "image " << c.image_side;
		EXPECT_EQ(memcmp(got.read().ptr(), given.read().ptr(), given.size()), 0) << "image " << c.image_side;
		EXPECT_EQ(errors->count(), 0u) << errors->last();
		storage->free(texture);
	}
}

// A mipmapped texture uploaded as one level has its other levels from GL,
// made from the level 0 of that upload, whenever anything samples it:
// drawn (minified, from its smallest level) or handed out by name it has
// them; a partial write after the upload changes level 0 only, as GL made
// the levels at the upload. An upload that brings its own levels before
// anything sampled the texture owes none: they are drawn as they came.
TEST_F(GLDriverTest, GeneratedLevelsComeFromTheUploadBeforeAnythingSamplesThem) {
	const GLFunctions &gl = GLLoader::gl;
	const uint32_t flags = RedoruRezize::TEXTURE_FLAG_MIPMAPS | RedoruRezize::TEXTURE_FLAG_FILTER;
	const auto level_width = [&](RID p_texture, int p_level) {
		GLint width = 0;
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_owner.get_or_null(p_texture)->tex_id);
		gl.GetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_WIDTH, &width);
		gl.BindTexture(GL_TEXTURE_2D, 0);
		return int(width);
	};
	const auto drawn = [&](RID p_texture, int p_side) {
		const RID rt = begin_target(p_side, p_side, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, p_side, p_side), Color(1, 1, 1, 1), p_texture);
		draw_items({ item });
		const Pixel corner = read_target(rt, p_side, p_side)[0];
		storage->free(rt);
		return corner;
	};
	std::vector<uint8_t> orange, teal;
	for (int i = 0; i < 16; i++) {
		orange.insert(orange.end(), { 240, 120, 0, 255 });
		teal.insert(teal.end(), { 0, 130, 140, 255 });
	}
	const Pixel orange_px = { 240, 120, 0, 255 }, teal_px = { 0, 130, 140, 255 };

	const RID drawn_first = make_texture(4, 4, orange, flags);
	EXPECT_TRUE(pixel_near(drawn(drawn_first, 1), orange_px)); // from level 2
	EXPECT_EQ(level_width(drawn_first, 1), 2);
	EXPECT_EQ(level_width(drawn_first, 2), 1);

	const RID written_after = make_texture(4, 4, orange, flags);
	PoolVector<uint8_t> data;
	data.resize(64);
	memcpy(data.write().ptr(), teal.data(), 64);
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGBA8, data);
	storage->texture_set_data_partial(written_after, image, 0, 0, 4, 4, 0, 0, 0, 0);
	EXPECT_TRUE(pixel_near(drawn(written_after, 4), teal_px));
	EXPECT_TRUE(pixel_near(drawn(written_after, 1), orange_px));

	const RID named = make_texture(4, 4, orange, flags);
	EXPECT_NE(storage->texture_get_texid(named), 0u);
	EXPECT_EQ(level_width(named, 1), 2);

	const RID uploaded_again = make_texture(4, 4, orange, flags);
	std::vector<uint8_t> levels;
	storage->texture_set_data(uploaded_again, levelled_image(90, levels), 0);
	EXPECT_TRUE(pixel_near(drawn(uploaded_again, 1), Pixel{ 90, 200, 7, 255 })); // its own level 2
	EXPECT_TRUE(pixel_near(drawn(uploaded_again, 4), Pixel{ 90, 0, 7, 255 }));

	for (const RID texture : { drawn_first, written_after, named, uploaded_again }) {
		storage->free(texture);
	}
	EXPECT_TRUE(errors->errors.empty());
}

// A size override changes the size drawn and reported, never the storage:
// a region is measured in the overriding pixels. The texture's GL name
// and binding are the record's own.
TEST_F(GLDriverTest, SizeOverrideMeasuresRegionsAndKeepsTheStorage) {
	const RID texture = make_texture(2, 1, { 255, 0, 0, 255, 0, 255, 0, 255 });
	const struct {
		int width, height;
		bool accepted;
	} cases[] = { { 16384, 4, true }, { 16385, 4, false }, { 0, 4, false }, { 4, 16385, false }, { 4, 2, true } };
	for (const auto &c : cases) {
		errors->clear();
		storage->texture_set_size_override(texture, c.width, c.height, 0);
		EXPECT_EQ(errors->errors.empty(), c.accepted) << c.width << " x " << c.height;
	}
	EXPECT_EQ(storage->texture_get_width(texture), 4u);
	EXPECT_EQ(storage->texture_get_height(texture), 2u);
	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_width(), 2);

	// The left half of the override's 4 x 2 pixels is the red texel.
	const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
	Item *item = new_item();
	Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1), texture);
	rect->source = Rect2(0, 0, 2, 2);
	rect->flags |= Item::FLAG_REGION;
	draw_items({ item });
	for (const Pixel &p : read_target(rt, 2, 2)) {
		EXPECT_TRUE(pixel_near(p, { 255, 0, 0, 255 }, 0));
	}
	storage->free(rt);

	const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
	EXPECT_EQ(storage->texture_get_texid(texture), record->tex_id);
	storage->texture_bind(texture, 3);
	GLint bound = 0;
	GLLoader::gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), record->tex_id);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);

	const RID target = storage->render_target_create();
	errors->clear();
	storage->texture_set_size_override(storage->render_target_get_texture(target), 8, 8, 0);
	EXPECT_TRUE(errors->has("Condition \"texture->render_target\" is true."));
	storage->free(target);
	storage->free(texture);
}

// An image of another format, or one without data, is refused with the
// upload's own reports; the one without data leaves nothing to read back.
TEST_F(GLDriverTest, UploadsOfTheWrongFormatOrOfNoDataAreRefused) {
	Ref<Image> empty;
	empty.instance();
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 2, 2, 0, empty->get_format(), RedoruRezize::TEXTURE_TYPE_2D, 0);
	Ref<Image> other = solid_image(2, 2, 0, 0);
	ASSERT_NE(other->get_format(), empty->get_format());
	struct Case {
		Ref<Image> image;
		const char *report;
	};
	const Case cases[] = {
		{ other, "Condition \"texture->format != p_image->get_format()\" is true." },
		{ empty, "Condition \"!read.ptr()\" is true." },
	};
	for (const Case &c : cases) {
		errors->clear();
		storage->texture_set_data(texture, c.image, 0);
		ASSERT_EQ(errors->count(), 1u) << c.report;
		EXPECT_EQ(errors->errors[0].function, "texture_set_data");
		EXPECT_EQ(errors->errors[0].error, c.report);
	}
	errors->clear();
	EXPECT_TRUE(storage->texture_get_data(texture, 0).is_null());
	EXPECT_TRUE(errors->has("Condition \"texture->data_size == 0 && !texture->render_target\" is true. Returned: Ref<Image>()"));
	errors->clear();
	storage->free(texture);
}

// The server's upload switches: with originals kept, a cube face reads
// back as the very image given; with the shrink on, each upload halves
// the storage and the image with it, the size drawn staying.
TEST_F(GLDriverTest, KeptOriginalsAndHalvedUploads) {
	storage->textures_keep_original(true);
	const RID cube = storage->texture_create();
	storage->texture_allocate(cube, 2, 2, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
	const Ref<Image> face = solid_image(2, 2, 9, 9);
	storage->texture_set_data(cube, face, 4);
	EXPECT_EQ(storage->texture_get_data(cube, 4).ptr(), face.ptr());
	storage->textures_keep_original(false);
	storage->free(cube);

	storage->texture_set_shrink_all_x2_on_set_data(true);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 8, 8, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	const struct {
		int image_side, stored_side;
	} uploads[] = { { 8, 4 }, { 8, 2 } }; // shrunk once, then resized
	for (const auto &u : uploads) {
		storage->texture_set_data(texture, solid_image(u.image_side, u.image_side, 50, 60), 0);
		const Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_width(), u.stored_side);
		EXPECT_EQ(back->get_height(), u.stored_side);
		EXPECT_EQ(back->get_data().read()[0], 50);
		EXPECT_EQ(storage->texture_get_width(texture), 8u);
	}
	storage->texture_set_shrink_all_x2_on_set_data(false);
	storage->free(texture);
}

// With the shrink on, each upload halves the allocated size of a 2D
// texture, from what it was, not from the image's size: a float image that
// is neither twice that size nor resizable goes up at its own size, and
// stays as the caller gave it at every upload; partial uploads are bounded
// by the halved size, and the read-back gives the image as it went up.
TEST_F(GLDriverTest, ShrinkingUploadsHalveTheAllocatedSizeEachTime) {
	storage->texture_set_shrink_all_x2_on_set_data(true);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 16, 16, 0, Image::FORMAT_RGBAF, RedoruRezize::TEXTURE_TYPE_2D, 0);
	const int side = 10;
	PoolVector<uint8_t> data;
	data.resize(side * side * 4 * int(sizeof(float)));
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < side * side * 4; i++) {
			const float value = float(i) / 8.0f;
			memcpy(w.ptr() + i * sizeof(float), &value, sizeof(float));
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(side, side, false, Image::FORMAT_RGBAF, data);
	const int allocated[] = { 8, 4 }; // after the first upload, then the second
	for (const int alloc : allocated) {
		storage->texture_set_data(texture, image, 0);
		EXPECT_EQ(image->get_width(), side) << "alloc " << alloc;
		EXPECT_EQ(image->get_height(), side) << "alloc " << alloc;
		errors->clear();
		storage->texture_set_data_partial(texture, image, 0, 0, 1, 1, alloc - 1, alloc - 1, 0, 0);
		EXPECT_TRUE(errors->errors.empty()) << "alloc " << alloc << ": " << errors->last();
		storage->texture_set_data_partial(texture, image, 0, 0, 1, 1, alloc, 0, 0, 0);
		EXPECT_TRUE(errors->has(PARTIAL_PAST_ALLOCATION)) << "alloc " << alloc << ": " << errors->last();
		errors->clear();
	}
	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_width(), side);
	EXPECT_EQ(back->get_height(), side);
	ASSERT_EQ(back->get_data().size(), data.size());
	// The last texel is as given; the partial writes changed texels
	// (7, 7) and (3, 3) only.
	const int last = (side * side - 1) * 4 * int(sizeof(float));
	EXPECT_EQ(memcmp(back->get_data().read().ptr() + last, data.read().ptr() + last, 4 * sizeof(float)), 0);
	storage->texture_set_shrink_all_x2_on_set_data(false);
	storage->free(texture);
}

// The shrink leaves a cube map's faces and an array's or a volume's layers
// whole: halving at each layer's upload, the faces would come out of
// different sizes (an incomplete cube map) and a layer would fill only the
// corner of the storage made at allocation.
TEST_F(GLDriverTest, ShrinkingUploadsLeaveLayersWhole) {
	storage->texture_set_shrink_all_x2_on_set_data(true);
	const struct {
		RedoruRezize::TextureType type;
		int depth, layers;
	} cases[] = {
		{ RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0, 6 },
		{ RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 2, 2 },
		{ RedoruRezize::TEXTURE_TYPE_3D, 2, 2 },
	};
	for (const auto &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 4, 4, c.depth, Image::FORMAT_RGBA8, c.type, 0);
		const Ref<Image> image = counted_image(4, 4);
		const PoolVector<uint8_t> given = image->get_data();
		for (int layer = 0; layer < c.layers; layer++) {
			storage->texture_set_data(texture, image, layer);
		}
		EXPECT_EQ(image->get_width(), 4) << "type " << int(c.type);
		for (int layer = 0; layer < c.layers; layer++) {
			const Ref<Image> back = storage->texture_get_data(texture, layer);
			ASSERT_TRUE(back.is_valid());
			EXPECT_EQ(back->get_width(), 4) << "type " << int(c.type) << " layer " << layer;
			const PoolVector<uint8_t> got = back->get_data();
			EXPECT_EQ(got.size(), given.size()) << "type " << int(c.type) << " layer " << layer;
			EXPECT_TRUE(got.size() == given.size() && memcmp(got.read().ptr(), given.read().ptr(), given.size()) == 0) << "type " << int(c.type) << " layer " << layer;
		}
		storage->free(texture);
	}
	storage->texture_set_shrink_all_x2_on_set_data(false);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

// An external texture is allocated as a 2D texture whose contents come
// from outside through its GL name; the canvas draws what was put there.
TEST_F(GLDriverTest, ExternalTexturesDrawWhatTheirGLNameHolds) {
	const RID texture = storage->texture_create();
	errors->clear();
	storage->texture_allocate(texture, 1, 1, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_EXTERNAL, 0);
	EXPECT_TRUE(errors->errors.empty());
	EXPECT_EQ(storage->texture_get_type(texture), RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	const GLFunctions &gl = GLLoader::gl;
	const uint8_t magenta[4] = { 255, 0, 255, 255 };
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_get_texid(texture));
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
	add_rect(new_item(), Rect2(0, 0, 2, 2), Color(1, 1, 1, 1), texture);
	draw_items(items);
	EXPECT_TRUE(pixel_near(read_target(rt, 2, 2)[3], { 255, 0, 255, 255 }, 0));
	// The driver never uploads into it.
	errors->clear();
	storage->texture_set_data(texture, solid_image(1, 1, 0, 0), 0);
	EXPECT_TRUE(errors->has("Condition \"texture->type == RedoruRezize::TEXTURE_TYPE_EXTERNAL\" is true."));
	storage->free(rt);
	storage->free(texture);
}

// A DXT1 image of 4 x 4 texels with its 2 x 2 and 1 x 1 levels, one block
// each, every texel of a level the block's first colour: red, green, blue.
Ref<Image> dxt1_levels(std::vector<uint8_t> &r_bytes) {
	r_bytes.clear();
	const uint16_t colours[3] = { 0xF800, 0x07E0, 0x001F }; // RGB565
	for (uint16_t c : colours) {
		r_bytes.insert(r_bytes.end(), { uint8_t(c & 0xFF), uint8_t(c >> 8), 0, 0, 0, 0, 0, 0 });
	}
	PoolVector<uint8_t> data;
	data.resize(int(r_bytes.size()));
	memcpy(data.write().ptr(), r_bytes.data(), r_bytes.size());
	Ref<Image> image;
	image.instance();
	image->create(4, 4, true, Image::FORMAT_DXT1, data);
	return image;
}

// Block-compressed cube maps and 2D arrays are kept with their images'
// levels: a face reads back as its blocks, an array layer as GL
// decompresses it; a compressed 3D texture is refused.
TEST_F(GLDriverTest, CompressedCubeMapsAndArraysKeepTheirBlocks) {
	if (!storage->config.s3tc_supported) {
		GTEST_SKIP() << "no S3TC";
	}
	std::vector<uint8_t> blocks;
	const Ref<Image> image = dxt1_levels(blocks);
	ASSERT_EQ(image->get_data().size(), int(blocks.size()));
	const GLFunctions &gl = GLLoader::gl;
	const struct {
		RedoruRezize::TextureType type;
		int depth, layers;
	} cases[] = { { RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0, 6 }, { RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 2, 2 } };
	for (const auto &c : cases) {
		const RID texture = storage->texture_create();
		errors->clear();
		storage->texture_allocate(texture, 4, 4, c.depth, Image::FORMAT_DXT1, c.type, RedoruRezize::TEXTURE_FLAG_MIPMAPS);
		for (int layer = 0; layer < c.layers; layer++) {
			storage->texture_set_data(texture, image, layer);
		}
		EXPECT_TRUE(errors->errors.empty()) << "type " << int(c.type);
		const Ref<Image> back = storage->texture_get_data(texture, c.layers - 1);
		ASSERT_TRUE(back.is_valid()) << "type " << int(c.type);
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		if (c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP) {
			EXPECT_EQ(back->get_format(), Image::FORMAT_DXT1);
			EXPECT_TRUE(back->has_mipmaps());
			const PoolVector<uint8_t> got = back->get_data();
			ASSERT_EQ(size_t(got.size()), blocks.size());
			EXPECT_EQ(memcmp(got.read().ptr(), blocks.data(), blocks.size()), 0);
		} else {
			EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
			EXPECT_EQ(back->get_data().read()[0], 255); // red
			EXPECT_EQ(back->get_data().read()[1], 0);
		}
		// The last level of the last layer is the image's own blue one.
		std::vector<uint8_t> level2(4 * size_t(MAX(1, c.depth)));
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(record->target, record->tex_id);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.GetTexImage(c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_Z : record->target, 2, GL_RGBA, GL_UNSIGNED_BYTE, level2.data());
		gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
		gl.BindTexture(record->target, 0);
		const size_t last = c.type == RedoruRezize::TEXTURE_TYPE_CUBEMAP ? 0 : 4 * size_t(c.layers - 1);
		EXPECT_EQ(level2[last + 0], 0) << "type " << int(c.type);
		EXPECT_EQ(level2[last + 2], 255) << "type " << int(c.type);
		storage->free(texture);
	}
}

namespace {
// Stands in for the PVRTC decoder module: every texel decodes blue.
void decode_pvrtc_as_blue(Image *p_image) {
	const int w = p_image->get_width(), h = p_image->get_height();
	PoolVector<uint8_t> data;
	data.resize(w * h * 4);
	{
		PoolVector<uint8_t>::Write px = data.write();
		for (int i = 0; i < w * h; i++) {
			px[i * 4 + 0] = 0;
			px[i * 4 + 1] = 0;
			px[i * 4 + 2] = 255;
			px[i * 4 + 3] = 255;
		}
	}
	p_image->create(w, h, false, Image::FORMAT_RGBA8, data);
}
} // namespace

// A compressed format the GPU cannot sample is kept decompressed: the
// image goes up as RGBA8 (the caller's image untouched) and reads back so;
// without a decoder for it the upload is refused.
TEST_F(GLDriverTest, CompressedFormatsTheGPULacksAreKeptDecompressed) {
	PoolVector<uint8_t> blocks;
	blocks.resize(Image::get_image_data_size(8, 8, Image::FORMAT_PVRTC4, false));
	memset(blocks.write().ptr(), 0, blocks.size());
	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_PVRTC4, blocks);
	const RID texture = storage->texture_create();
	errors->clear();
	storage->texture_allocate(texture, 8, 8, 0, Image::FORMAT_PVRTC4, RedoruRezize::TEXTURE_TYPE_2D, 0);
	EXPECT_TRUE(errors->errors.empty());

	void (*decoder)(Image *) = Image::_image_decompress_pvrtc;
	Image::_image_decompress_pvrtc = nullptr;
	storage->texture_set_data(texture, image, 0);
	EXPECT_FALSE(errors->errors.empty()); // nothing could decode it
	errors->clear();
	Image::_image_decompress_pvrtc = decode_pvrtc_as_blue;
	storage->texture_set_data(texture, image, 0);
	Image::_image_decompress_pvrtc = decoder;
	EXPECT_TRUE(errors->errors.empty());
	EXPECT_EQ(image->get_format(), Image::FORMAT_PVRTC4);

	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(back->get_data().read()[2], 255);
	const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
	add_rect(new_item(), Rect2(0, 0, 2, 2), Color(1, 1, 1, 1), texture);
	draw_items(items);
	EXPECT_TRUE(pixel_near(read_target(rt, 2, 2)[0], { 0, 0, 255, 255 }, 0));
	storage->free(rt);
	storage->free(texture);
}

// Uploads and read-backs leave the pixel store alignment they last set, 1
// for rows of texels and 4 for compressed blocks, and the texture bound on
// unit 0; a read of a layer leaves the caller's alignment as it was.
TEST_F(GLDriverTest, UploadsAndReadBacksLeaveTheAlignmentTheyLastSet) {
	const GLFunctions &gl = GLLoader::gl;
	const RID flat = storage->texture_create();
	storage->texture_allocate(flat, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	const RID array = storage->texture_create();
	storage->texture_allocate(array, 4, 4, 2, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D_ARRAY, 0);
	const RID cube = storage->texture_create();
	storage->texture_allocate(cube, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
	std::vector<uint8_t> blocks;
	const Ref<Image> dxt1 = dxt1_levels(blocks);
	const RID compressed = storage->texture_create();
	storage->texture_allocate(compressed, 4, 4, 0, Image::FORMAT_DXT1, RedoruRezize::TEXTURE_TYPE_2D, RedoruRezize::TEXTURE_FLAG_MIPMAPS);
	const bool s3tc = storage->config.s3tc_supported;
	const struct {
		const char *label;
		GLenum store; // GL_UNPACK_ALIGNMENT or GL_PACK_ALIGNMENT
		std::function<void()> call;
		GLint left; // the alignment afterwards
		RID bound; // on unit 0 afterwards
		GLenum binding;
		bool needs_s3tc;
	} cases[] = {
		{ "2D upload", GL_UNPACK_ALIGNMENT, [&] { storage->texture_set_data(flat, solid_image(4, 4, 1, 2), 0); }, 1, flat, GL_TEXTURE_BINDING_2D, false },
		{ "array layer", GL_UNPACK_ALIGNMENT, [&] { storage->texture_set_data(array, solid_image(4, 4, 1, 2), 1); }, 1, array, GL_TEXTURE_BINDING_2D_ARRAY, false },
		{ "cube face", GL_UNPACK_ALIGNMENT, [&] { storage->texture_set_data(cube, solid_image(4, 4, 1, 2), 3); }, 1, cube, GL_TEXTURE_BINDING_CUBE_MAP, false },
		{ "partial", GL_UNPACK_ALIGNMENT, [&] { storage->texture_set_data_partial(flat, counted_image(4, 3), 0, 0, 2, 2, 1, 1, 0, 0); }, 1, flat, GL_TEXTURE_BINDING_2D, false },
		{ "2D read-back", GL_PACK_ALIGNMENT, [&] { EXPECT_TRUE(storage->texture_get_data(flat, 0).is_valid()); }, 1, flat, GL_TEXTURE_BINDING_2D, false },
		{ "layer read-back", GL_PACK_ALIGNMENT, [&] { EXPECT_TRUE(storage->texture_get_data(array, 1).is_valid()); }, 8, array, GL_TEXTURE_BINDING_2D_ARRAY, false },
		{ "compressed upload", GL_UNPACK_ALIGNMENT, [&] { storage->texture_set_data(compressed, dxt1, 0); }, 4, compressed, GL_TEXTURE_BINDING_2D, true },
		{ "compressed read-back", GL_PACK_ALIGNMENT, [&] { EXPECT_TRUE(storage->texture_get_data(compressed, 0).is_valid()); }, 4, compressed, GL_TEXTURE_BINDING_2D, true },
	};
	for (const auto &c : cases) {
		if (c.needs_s3tc && !s3tc) {
			continue;
		}
		// Neither value is one the call would set.
		gl.PixelStorei(c.store, 8);
		gl.ActiveTexture(GL_TEXTURE3);
		c.call();
		GLint alignment = 0, active = 0, bound = 0;
		gl.GetIntegerv(c.store, &alignment);
		gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
		gl.GetIntegerv(c.binding, &bound);
		EXPECT_EQ(alignment, c.left) << c.label;
		EXPECT_EQ(active, GL_TEXTURE0) << c.label;
		EXPECT_EQ(GLuint(bound), storage->texture_owner.get_or_null(c.bound)->tex_id) << c.label;
	}
	gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	for (const RID &texture : { flat, array, cube, compressed }) {
		storage->free(texture);
	}
}

} // namespace QV_TEST_UNIT
