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
