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
