// Canvas visual shaders drawn for real (Xvfb + llvmpipe, GLES3): a ColorRect
// whose material runs a generated shader shows the colour its graph makes,
// within 1/255: a constant, a uniform set on the material, the UV gradient.

#include "scene/gui/color_rect.h"
#include "scene/resources/material.h"
#include "scene/visual_shader/visual_shader.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "servers/visual/shader_types.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef VisualShader VS;

class VisualShaderPixels : public PixelsFixture {
	ShaderTypes *own_types = nullptr; // the shading language's tables, as start-up makes them

protected:
	ColorRect *rect = nullptr;
	Ref<ShaderMaterial> material;

	void SetUp() override {
		if (!ShaderTypes::get_singleton()) {
			own_types = memnew(ShaderTypes);
		}
		PixelsFixture::SetUp();
	}
	void TearDown() override {
		material.unref();
		PixelsFixture::TearDown();
		if (own_types) {
			memdelete(own_types);
		}
	}

	// A 64 x 64 ColorRect (red, which the shader replaces) drawn with p_shader.
	void show(const Ref<VisualShader> &p_shader) {
		rect = memnew(ColorRect);
		rect->set_frame_color(Color(1, 0, 0));
		rect->set_size(Size2(SIZE, SIZE));
		material.instance();
		material->set_shader(p_shader);
		rect->set_material(material);
		root()->add_child(rect);
		for (int i = 0; i < 2; i++) {
			frame();
		}
		render();
		for (const CapturedError &e : errors.errors) {
			ADD_FAILURE() << e.error << " " << e.message;
		}
	}
};

Ref<VisualShader> canvas_shader() {
	Ref<VisualShader> s = memnew(VisualShader);
	s->set_mode(Shader::MODE_CANVAS_ITEM);
	return s;
}

} // namespace

TEST_F(VisualShaderPixels, AConstantColourFillsTheRect) {
	Ref<VisualShader> s = canvas_shader();
	Ref<VisualShaderNodeColorConstant> c = memnew(VisualShaderNodeColorConstant);
	c->set_constant(Color(0.25, 0.5, 0.75, 1.0));
	s->add_node(VS::TYPE_FRAGMENT, c, Vector2(), 2);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 1, 0, 1), OK);
	show(s);
	for (int y : { 0, 31, 63 }) {
		EXPECT_TRUE(pixel_near(at(y, y), { 64, 128, 191, 255 }, 1)) << y;
	}
}

TEST_F(VisualShaderPixels, AUniformSetOnTheMaterialReachesThePixels) {
	Ref<VisualShader> s = canvas_shader();
	Ref<VisualShaderNodeColorUniform> u = memnew(VisualShaderNodeColorUniform);
	u->set_uniform_name("paint");
	s->add_node(VS::TYPE_FRAGMENT, u, Vector2(), 2);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 1, 0, 1), OK);
	show(s);
	material->set_shader_param("paint", Color(0.2, 0.4, 0.6, 1.0));
	render();
	EXPECT_TRUE(pixel_near(at(10, 50), { 51, 102, 153, 255 }, 1));
}

TEST_F(VisualShaderPixels, TheUvGradientGoesAcrossAndDown) {
	Ref<VisualShader> s = canvas_shader();
	Ref<VisualShaderNodeInput> uv = memnew(VisualShaderNodeInput);
	s->add_node(VS::TYPE_FRAGMENT, uv, Vector2(), 2);
	uv->set_input_name("uv");
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 0), OK);
	show(s);
	// Sampled at pixel centres: (x + 0.5) / 64 across, (y + 0.5) / 64 down.
	for (int x : { 0, 20, 63 }) {
		for (int y : { 0, 40, 63 }) {
			const int r = int((x + 0.5) / SIZE * 255 + 0.5);
			const int g = int((y + 0.5) / SIZE * 255 + 0.5);
			EXPECT_TRUE(pixel_near(at(x, y), { r, g, 0, 255 }, 1)) << x << "," << y;
		}
	}
}

} // namespace QV_TEST_UNIT
