// The samplers of canvas materials: a slot without a texture reads the
// default its hint names, a shader's default texture fills a slot the
// material leaves empty, and a given texture reads as its bytes. Drawn with
// real GL and read back.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

class GLCanvasMaterialTextureTest : public GLDriverTest {
protected:
	// Non-null only while this fixture owns the ShaderTypes singleton. When one already exists,
	// SetUp leaves this null, so TearDown does not delete an instance made elsewhere.
	ShaderTypes *types = nullptr;

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		// Undoes SetUp in reverse order: the ShaderTypes made after the base setup goes before the
		// base teardown.
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLDriverTest::TearDown();
	}
};

TEST_F(GLCanvasMaterialTextureTest, SamplerSlotsReadTheirTextureOrTheDefaultOfTheirHint) {
	// A single texel gives the same colour at whatever UV the probed pixel has, so the expected
	// value does not depend on filtering or orientation.
	const RID texture = make_texture(1, 1, { 30, 90, 160, 255 });
	enum Source {
		NONE,
		MATERIAL,
		SHADER_DEFAULT,
	};
	const struct {
		const char *hint;
		// Says who supplies the texture for slot t: nobody, the material's parameter, or the
		// shader's default parameter. Both supplied cases use hint_black, so a fallback to the
		// hint's default would show black rather than 30, 90, 160.
		Source source;
		Pixel shown;
	} cases[] = {
		{ "", NONE, { 255, 255, 255, 255 } },
		{ " : hint_albedo", NONE, { 255, 255, 255, 255 } },
		{ " : hint_black", NONE, { 0, 0, 0, 255 } },
		{ " : hint_black_albedo", NONE, { 0, 0, 0, 255 } },
		{ " : hint_normal", NONE, { 128, 128, 255, 255 } },
		{ " : hint_aniso", NONE, { 255, 128, 0, 255 } },
		{ " : hint_black", MATERIAL, { 30, 90, 160, 255 } },
		{ " : hint_black", SHADER_DEFAULT, { 30, 90, 160, 255 } },
	};
	for (const auto &c : cases) {
		const RID shader = storage->shader_create();
		// Two samplers: the one under test is the second slot.
		storage->shader_set_code(shader, String("shader_type canvas_item; uniform sampler2D first; uniform sampler2D t") + c.hint + "; void fragment() { COLOR = texture(t, UV) * texture(first, UV); }");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		// With NONE neither branch runs, so t stays empty and the hint alone decides what is read.
		// The slot called first is left empty in every case and has no hint; it reads white, so
		// multiplying by it leaves t's colour unchanged.
		if (c.source == MATERIAL) {
			storage->material_set_param(material, "t", texture);
		} else if (c.source == SHADER_DEFAULT) {
			storage->shader_set_default_texture_param(shader, "t", texture);
		}
		// Grey behind, so that black is seen to be drawn.
		const RID rt = begin_target(4, 4, Color(0.25, 0.25, 0.25, 1));
		Item *item = new_item();
		item->material = material;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ item });
		// Index 5 in a target 4 pixels wide is x = 1, y = 1 (1 * 4 + 1), a pixel inside the
		// rectangle that covers the whole target. Each channel may be off by 1 for rounding.
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], c.shown, 1)) << c.hint << " source " << int(c.source);
		storage->free(rt);
		storage->free(material);
		storage->free(shader);
	}
	// The texture is shared by all the cases, so it is freed only after the loop.
	storage->free(texture);
}

// A texture made but given no storage yet reads as its slot's default, and
// being drawn so leaves its GL name unbound: the cube map it becomes later
// still gets its faces.
TEST_F(GLCanvasMaterialTextureTest, ATextureWithoutStorageReadsAsTheDefaultAndCanStillBecomeACubeMap) {
	const struct {
		const char *hint;
		Pixel shown;
	} cases[] = {
		{ "", { 255, 255, 255, 255 } },
		{ " : hint_white", { 255, 255, 255, 255 } },
		{ " : hint_black", { 0, 0, 0, 255 } },
	};
	const GLFunctions &gl = GLLoader::gl;
	for (const auto &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item; uniform sampler2D t") + c.hint + "; void fragment() { COLOR = texture(t, UV); }");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		// Only the name is created here; texture_allocate comes after the draw, so the material
		// holds a texture with no size, format or type yet.
		const RID texture = storage->texture_create();
		storage->material_set_param(material, "t", texture);
		const RID rt = begin_target(4, 4, Color(0.25, 0.25, 0.25, 1));
		Item *item = new_item();
		item->material = material;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], c.shown, 1)) << c.hint;

		// GL fixes a texture name's target the first time it is bound. Had the draw above bound
		// this name as GL_TEXTURE_2D, binding it as a cube map would now raise
		// GL_INVALID_OPERATION, which the next check would catch.
		storage->texture_allocate(texture, 4, 4, 1, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
		EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << c.hint;
		Ref<Image> face;
		face.instance();
		face->create(4, 4, false, Image::FORMAT_RGBA8);
		face->fill(Color(1, 0, 0, 1));
		// The same red 4x4 image goes to layers 0 to 5, one for each face of the cube.
		for (int i = 0; i < 6; i++) {
			storage->texture_set_data(texture, face, i);
		}
		EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << c.hint;
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		// Both start at values the checks below reject, so a query that writes nothing cannot pass
		// as a success.
		GLint bound = 0, width = -1;
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->tex_id);
		// A rejected bind leaves the previous binding in place, so reading the binding back proves
		// that GL accepts this name as a cube map.
		gl.GetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
		// Negative Z is the last of the six face targets, so a width of 4 there shows that the
		// allocation reached the end of the cube.
		gl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &width);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
		EXPECT_EQ(GLuint(bound), record->tex_id) << c.hint;
		EXPECT_EQ(width, 4) << c.hint;
		storage->free(rt);
		storage->free(material);
		storage->free(shader);
		storage->free(texture);
	}
}

TEST_F(GLCanvasMaterialTextureTest, TheItemsTexturesTheMaterialsAndItsBlockTakeTheirUnitsAndBinding) {
	// Unit 0 the item's texture, 1 its normal map, 2 and up the material's
	// samplers; the material's values at block binding 2.
	const RID shader = storage->shader_create();
	// Each sampler and the tint contribute to COLOR because GL may drop unused uniforms, and a
	// dropped sampler would have location -1 below.
	storage->shader_set_code(shader, "shader_type canvas_item; uniform vec4 tint; uniform sampler2D first; uniform sampler2D second; void fragment() { COLOR = texture(TEXTURE, UV) * texture(first, UV) * texture(second, UV) * tint + texture(NORMAL_TEXTURE, UV) * tint.w; }");
	// Brings the pending shader up to date before its record is checked for validity and its
	// code_id is used to select the program.
	storage->update_dirty_shaders_and_materials();
	const RasterizerStorageGLES3::Shader *record = storage->shader_owner.get_or_null(shader);
	ASSERT_TRUE(record && record->valid);
	CanvasShaderGLES3 &program = canvas->state.canvas_shader;
	// The selection takes effect at bind, so get_program is asked for the id only after both
	// calls.
	program.select_custom_code(record->code_id);
	program.bind();
	ASSERT_TRUE(program.is_bound());
	const GLFunctions &gl = GLLoader::gl;
	const GLuint id = program.get_program();
	const struct {
		const char *sampler;
		GLint unit;
	} units[] = { { "color_texture", 0 }, { "normal_texture", 1 }, { "m_first", 2 }, { "m_second", 3 } };
	for (const auto &u : units) {
		const GLint location = gl.GetUniformLocation(id, u.sampler);
		ASSERT_NE(location, -1) << u.sampler;
		// Starts at -1 because 0 is a real expected unit, that of color_texture; a failed query
		// must not look like it.
		GLint unit = -1;
		gl.GetUniformiv(id, location, &unit);
		EXPECT_EQ(unit, u.unit) << u.sampler;
	}
	const GLuint block = gl.GetUniformBlockIndex(id, "UniformData");
	ASSERT_NE(block, GLuint(GL_INVALID_INDEX));
	GLint binding = -1;
	gl.GetActiveUniformBlockiv(id, block, GL_UNIFORM_BLOCK_BINDING, &binding);
	EXPECT_EQ(binding, 2);
	// Goes back to the program without custom code, so the shader freed next is no longer the one
	// selected and bound.
	program.select_custom_code(0);
	program.bind();
	storage->free(shader);
}

} // namespace QV_TEST_UNIT
