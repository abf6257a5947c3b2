// The GLES3 storage's texture records and what it answers of itself: the
// features it names, its built-in textures, allocation, the format
// translation and the read-backs.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

#include <vector>

namespace QV_TEST_UNIT {

namespace {
typedef RasterizerCanvas::Item Item;
typedef RedoruRezize RR;

GLint level_size(GLenum p_target, GLuint p_texture, int p_level, GLenum p_what) {
	GLint value = 0;
	GLLoader::gl.BindTexture(p_target, p_texture);
	GLLoader::gl.GetTexLevelParameteriv(p_target, p_level, p_what, &value);
	GLLoader::gl.BindTexture(p_target, 0);
	return value;
}
} // namespace

// Each compression feature follows its own capability flag; the debug
// texture listing leaves the list as it was; the wireframe switch is kept.
TEST_F(GLDriverTest, StorageAnswersItsFeaturesFromItsFlags) {
	EXPECT_TRUE(storage->config.s3tc_supported);
	EXPECT_FALSE(storage->config.etc2_supported);
	struct Row {
		const char *name;
		bool RasterizerStorageGLES3::Config::*flag;
	};
	const Row rows[] = {
		{ "s3tc", &RasterizerStorageGLES3::Config::s3tc_supported },
		{ "bptc", &RasterizerStorageGLES3::Config::bptc_supported },
		{ "etc", &RasterizerStorageGLES3::Config::etc_supported },
		{ "etc2", &RasterizerStorageGLES3::Config::etc2_supported },
		{ "pvrtc", &RasterizerStorageGLES3::Config::pvrtc_supported },
	};
	for (const Row &row : rows) {
		for (const bool on : { true, false }) {
			storage->config.*row.flag = on;
			EXPECT_EQ(storage->has_os_feature(row.name), on) << row.name;
		}
	}
	EXPECT_FALSE(storage->has_os_feature("astc"));

	make_texture(2, 2, std::vector<uint8_t>(16, 255));
	List<RR::TextureInfo> listed;
	RR::TextureInfo sentinel;
	sentinel.width = 77;
	listed.push_back(sentinel);
	storage->texture_debug_usage(&listed);
	ASSERT_EQ(listed.size(), 1);
	EXPECT_EQ(listed.front()->get().width, 77u);

	const RID gone = storage->texture_create();
	storage->free(gone);
	errors->clear();
	EXPECT_EQ(storage->texture_size_with_proxy(gone), Size2());
	EXPECT_TRUE(errors->has_from("texture_size_with_proxy", "Condition \"!texture\" is true. Returned: Size2()"));
	// A proxy base that names no texture has no list to join.
	const RID proxy = storage->texture_create();
	errors->clear();
	storage->texture_set_proxy(proxy, gone);
	EXPECT_TRUE(errors->has_from("texture_set_proxy", "Condition \"!proxy\" is true.")) << errors->last();
	EXPECT_EQ(storage->texture_size_with_proxy(proxy), Size2());
	storage->free(proxy);

	storage->set_debug_generate_wireframes(true);
	EXPECT_TRUE(storage->config.generate_wireframes);
}

// A canvas shader of an item without a texture samples the 8 × 8 white
// texture; the 3D and array samplers' defaults are 2 × 2 × 2 and 8 × 8 × 1.
TEST_F(GLDriverTest, BuiltInTexturesHaveTheirSizes) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; void fragment() { COLOR = vec4(vec2(textureSize(TEXTURE, 0)) / 255.0, float(textureSize(TEXTURE, 3).x) / 255.0, 1.0); }");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
	Item *item = new_item();
	item->material = material;
	add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { 8, 8, 1, 255 }, 0));
	storage->free(rt);
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}

	const struct {
		GLenum target;
		GLuint texture;
		GLint w, h, d;
	} built_in[] = {
		{ GL_TEXTURE_3D, storage->resources.white_tex_3d, 2, 2, 2 },
		{ GL_TEXTURE_2D_ARRAY, storage->resources.white_tex_array, 8, 8, 1 },
	};
	for (const auto &t : built_in) {
		EXPECT_EQ(level_size(t.target, t.texture, 0, GL_TEXTURE_WIDTH), t.w);
		EXPECT_EQ(level_size(t.target, t.texture, 0, GL_TEXTURE_HEIGHT), t.h);
		EXPECT_EQ(level_size(t.target, t.texture, 0, GL_TEXTURE_DEPTH), t.d);
	}
	EXPECT_EQ(level_size(GL_TEXTURE_2D_ARRAY, storage->resources.white_tex_array, 3, GL_TEXTURE_WIDTH), 1);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The GL formats of an image format by the capabilities: a compressed
// format goes up as it is where its capability is on, else it is taken as
// RGBA8 (false); the sRGB form is taken where decoding can be switched or
// the flags ask for linear values, and the sRGB answer follows the format,
// whichever form was taken.
TEST_F(GLDriverTest, FormatTranslationFollowsTheCapabilities) {
	typedef RasterizerStorageGLES3::Config C;
	const struct Case {
		Image::Format format;
		bool C::*capability; // set on for the case, or null
		bool srgb_decode;
		uint32_t flags;
		bool translated;
		GLenum internal_format, format_gl;
		bool compressed, srgb;
	} cases[] = {
		{ Image::FORMAT_RGBA8, nullptr, false, 0, true, GL_RGBA8, GL_RGBA, false, true },
		{ Image::FORMAT_RGBA8, nullptr, false, RR::TEXTURE_FLAG_CONVERT_TO_LINEAR, true, GL_SRGB8_ALPHA8, GL_RGBA, false, true },
		{ Image::FORMAT_RGB8, nullptr, true, 0, true, GL_SRGB8, GL_RGB, false, true },
		{ Image::FORMAT_RG8, nullptr, true, 0, true, GL_RG8, GL_RG, false, false },
		{ Image::FORMAT_RGTC_R, nullptr, true, 0, true, GL_COMPRESSED_RED_RGTC1, GL_RGBA, true, false },
		{ Image::FORMAT_RGTC_RG, nullptr, false, 0, true, GL_COMPRESSED_RG_RGTC2, GL_RGBA, true, false },
		{ Image::FORMAT_ETC, &C::etc_supported, true, 0, true, 0x8D64, GL_RGBA, true, false },
		{ Image::FORMAT_ETC, nullptr, true, 0, false, 0, 0, false, false },
		{ Image::FORMAT_PVRTC4, &C::pvrtc_supported, false, 0, true, 0x8C00, GL_RGBA, true, true },
		{ Image::FORMAT_PVRTC2A, &C::pvrtc_supported, true, 0, true, 0x8A56, GL_RGBA, true, true },
		{ Image::FORMAT_ETC2_RG11S, &C::etc2_supported, false, 0, true, 0x9273, GL_RG, true, false },
		{ Image::FORMAT_ETC2_RGB8A1, &C::etc2_supported, true, 0, true, 0x9277, GL_RGBA, true, true },
		{ Image::FORMAT_ETC2_RGBA8, nullptr, true, 0, false, 0, 0, false, false },
	};
	const C saved = storage->config;
	for (const Case &c : cases) {
		storage->config = saved;
		storage->config.etc_supported = storage->config.pvrtc_supported = storage->config.etc2_supported = false;
		if (c.capability) {
			storage->config.*c.capability = true;
		}
		storage->config.srgb_decode_supported = c.srgb_decode;
		RasterizerStorageGLES3::FormatInfo info = { 0, 0, 0, false, false };
		ASSERT_EQ(storage->get_format_info(c.format, info, c.flags), c.translated) << c.format;
		if (!c.translated) {
			continue;
		}
		EXPECT_EQ(info.internal_format, c.internal_format) << c.format;
		EXPECT_EQ(info.format, c.format_gl) << c.format;
		EXPECT_EQ(info.compressed, c.compressed) << c.format;
		EXPECT_EQ(info.srgb, c.srgb) << c.format;
	}
	storage->config = saved;

	// An ETC2 image no decoder reads is said from the translation and not
	// uploaded.
	PoolVector<uint8_t> blocks;
	blocks.resize(Image::get_image_data_size(4, 4, Image::FORMAT_ETC2_RGBA8, false));
	memset(blocks.write().ptr(), 0, blocks.size());
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_ETC2_RGBA8, blocks);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 1, Image::FORMAT_ETC2_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	errors->clear();
	storage->texture_set_data(texture, image, 0);
	EXPECT_TRUE(errors->has_from("_get_gl_image_and_format", "Condition \"image->is_compressed()\" is true. Returned: image"));
	EXPECT_EQ(errors->count(), 1u);
	storage->free(texture);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

namespace {
Ref<Image> rgba_image(int p_width, int p_height, uint8_t p_red) {
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height * 4);
	for (int i = 0; i < p_width * p_height; i++) {
		PoolVector<uint8_t>::Write w = data.write();
		w[i * 4] = p_red;
		w[i * 4 + 1] = w[i * 4 + 2] = 0;
		w[i * 4 + 3] = 255;
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	return image;
}
} // namespace

// Allocation stores the size asked, depth too, and counts no memory: 2D
// textures and cube maps get their storage with their data (a streamed 2D
// texture reserves its first level at once), and each upload counts its
// bytes for every allocated layer.
TEST_F(GLDriverTest, AllocationStoresTheSizeAndUploadsCountTheMemory) {
	const struct Case {
		RR::TextureType type;
		int width, height, depth;
		uint32_t flags;
		GLenum query_target; // level 0 of this holds the storage
		int width_at_allocation; // of that level, before any upload
		uint64_t counted_after_one_upload;
	} cases[] = {
		{ RR::TEXTURE_TYPE_2D, 4, 4, 1, 0, GL_TEXTURE_2D, 0, 64 },
		{ RR::TEXTURE_TYPE_2D, 4, 4, 1, RR::TEXTURE_FLAG_USED_FOR_STREAMING, GL_TEXTURE_2D, 4, 64 },
		{ RR::TEXTURE_TYPE_CUBEMAP, 16, 16, 1, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 1024 },
		{ RR::TEXTURE_TYPE_2D_ARRAY, 8, 4, 3, 0, GL_TEXTURE_2D_ARRAY, 8, 3 * 128 },
	};
	const GLFunctions &gl = GLLoader::gl;
	for (const Case &c : cases) {
		const uint64_t before = storage->info.texture_memory;
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, c.width, c.height, c.depth, Image::FORMAT_RGBA8, c.type, c.flags);
		EXPECT_EQ(storage->texture_get_depth(texture), uint32_t(c.depth)) << c.type;
		EXPECT_EQ(storage->info.texture_memory, before) << c.type;
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(record->target, record->tex_id);
		GLint width = -1;
		gl.GetTexLevelParameteriv(c.query_target, 0, GL_TEXTURE_WIDTH, &width);
		gl.BindTexture(record->target, 0);
		EXPECT_EQ(width, c.width_at_allocation) << c.type;
		storage->texture_set_data(texture, rgba_image(c.width, c.height, 9), 0);
		EXPECT_EQ(storage->info.texture_memory, before + c.counted_after_one_upload) << c.type;
		storage->free(texture);
		EXPECT_EQ(storage->info.texture_memory, before) << c.type;
	}
}

// A mipmapped cube map samples one level until its sixth face arrives, and
// then has the levels GL makes of its faces.
TEST_F(GLDriverTest, CubeMapLevelsAreMadeOnceEveryFaceIsThere) {
	const RID cube = storage->texture_create();
	storage->texture_allocate(cube, 8, 8, 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_CUBEMAP, RR::TEXTURE_FLAG_MIPMAPS);
	const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(cube);
	const GLFunctions &gl = GLLoader::gl;
	for (int face = 0; face < 6; face++) {
		storage->texture_set_data(cube, rgba_image(8, 8, uint8_t(face * 40)), face);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->tex_id);
		GLint max_level = -1, second = -1;
		gl.GetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &max_level);
		gl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 1, GL_TEXTURE_WIDTH, &second);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
		EXPECT_EQ(max_level == 0, face < 5) << face;
		EXPECT_EQ(second, face < 5 ? 0 : 4) << face;
	}
	EXPECT_EQ(record->uploaded_layers, 0x3F);
	storage->free(cube);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The anisotropic flag sets the project's level with or without mipmaps.
TEST_F(GLDriverTest, AnisotropyFollowsItsFlagAlone) {
	if (!storage->config.support_anisotropic_filter) {
		GTEST_SKIP() << "no anisotropic filtering";
	}
	const uint32_t aniso = RR::TEXTURE_FLAG_ANISOTROPIC_FILTER | RR::TEXTURE_FLAG_FILTER;
	for (const uint32_t flags : { aniso, aniso | RR::TEXTURE_FLAG_MIPMAPS, uint32_t(RR::TEXTURE_FLAG_MIPMAPS) }) {
		const RID texture = make_texture(4, 4, std::vector<uint8_t>(64, 200), flags);
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		GLint level = 0;
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, record->tex_id);
		GLLoader::gl.GetTexParameteriv(GL_TEXTURE_2D, 0x84FE, &level); // GL_TEXTURE_MAX_ANISOTROPY_EXT
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(level, (flags & RR::TEXTURE_FLAG_ANISOTROPIC_FILTER) ? GLint(storage->config.anisotropic_level) : 1) << flags;
		storage->free(texture);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// A 2D upload of another size keeps the size reported and is read back
// whole; a layer number given to a 2D texture is taken as it is.
TEST_F(GLDriverTest, A2DUploadOfAnotherSizeKeepsTheAllocatedSize) {
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	errors->clear();
	storage->texture_set_data(texture, rgba_image(16, 8, 77), 3);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	EXPECT_EQ(storage->texture_get_width(texture), 4u);
	EXPECT_EQ(storage->texture_get_height(texture), 4u);
	EXPECT_EQ(storage->texture_size_with_proxy(texture), Size2(4, 4));
	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_width(), 16);
	EXPECT_EQ(back->get_height(), 8);
	EXPECT_EQ(back->get_data().read()[(16 * 8 - 1) * 4], 77);
	storage->free(texture);
}

// A target's colour buffer reads back in the format the target stores it
// in: half floats for an HDR target; the ten-bit channels of a target
// without 3D effects as their top eight bits.
TEST_F(GLDriverTest, TargetTexturesReadBackInTheirOwnFormat) {
	typedef RasterizerStorage S;
	const struct {
		S::RenderTargetFlags flag;
		Image::Format format;
		float red; // cleared to
		int red_byte; // of RGBA8 read-backs
	} cases[] = {
		{ S::RENDER_TARGET_FLAG_HDR, Image::FORMAT_RGBAH, 2.5f, -1 },
		{ S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, Image::FORMAT_RGBA8, 3.0f / 1023.0f, 0 },
		{ S::RENDER_TARGET_FLAG_NO_3D, Image::FORMAT_RGBA8, 0.5f, 128 },
	};
	for (const auto &c : cases) {
		const RID rt = storage->render_target_create();
		storage->render_target_set_flag(rt, S::RENDER_TARGET_FLAG_HDR, false);
		storage->render_target_set_flag(rt, c.flag, true);
		storage->render_target_set_size(rt, 2, 2);
		driver->set_current_render_target(rt);
		driver->clear_render_target(Color(c.red, 0, 0, 1));
		draw_items({});
		const Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(rt), 0);
		ASSERT_TRUE(image.is_valid());
		EXPECT_EQ(image->get_format(), c.format) << c.flag;
		image->lock();
		if (c.red_byte < 0) {
			EXPECT_EQ(image->get_pixel(1, 1).r, c.red) << c.flag;
		} else {
			EXPECT_EQ(image->get_data().read()[0], c.red_byte) << c.flag;
			EXPECT_EQ(image->get_data().read()[3], 255) << c.flag;
		}
		image->unlock();
		storage->free(rt);
	}
}

} // namespace QV_TEST_UNIT
