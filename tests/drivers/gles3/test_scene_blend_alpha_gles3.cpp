// What blended surfaces leave in the alpha of a 3D view's own buffer, read
// back from it after the view is drawn.

#include "tests/drivers/gles3/scene3d_fixture.h"

namespace QV_TEST_UNIT {

namespace {
const int VIEW = 8;
} // namespace

class GLSceneBlendAlphaTest : public GLDarkViewTest {
protected:
	void SetUp() override {
		GLDarkViewTest::SetUp();
		if (scene) {
			begin_dark_view(VIEW);
		}
	}
	// The alpha of the view's 3D buffer at its middle once p_material's
	// quad, a quarter opaque, was drawn over the cleared background.
	float alpha_over_background(const char *p_mode) {
		Scene3DInstance *glass = instance_of(floor_quad(4, 0), RedoruRezize::INSTANCE_MESH, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
		glass->material_override = material(String("shader_type spatial; render_mode unshaded, cull_disabled, ") + p_mode + "; void fragment() { ALBEDO = vec3(1.0); ALPHA = 0.25; }");
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		driver->set_current_render_target(target);
		std::vector<RasterizerScene::InstanceBase *> instances = { glass };
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, instances.data(), 1, nullptr, 0, nullptr, 0, environment, RID(), RID(), RID(), -1);
		const RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(target);
		float rgba[4] = { 0, 0, 0, 0 };
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		gl.ReadPixels(VIEW / 2, VIEW / 2, 1, 1, GL_RGBA, GL_FLOAT, rgba);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		driver->set_current_render_target(RID());
		return rgba[3];
	}
};

// On an opaque target glass blends its alpha like its colour: over the
// cleared alpha of 1, mix leaves 0.25 x 0.25 + 0.75 and subtraction
// 1 - 0.25 x 0.25. (What the target shows never has these: the view's
// copy to it writes alpha 1.)
TEST_F(GLSceneBlendAlphaTest, GlassOnAnOpaqueTargetBlendsItsAlphaLikeItsColour) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *mode;
		float alpha;
	} cases[] = {
		{ "blend_mix", 0.8125f },
		{ "blend_sub", 0.9375f },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(alpha_over_background(c.mode), c.alpha, 0.01f) << c.mode;
		EXPECT_EQ(read_target(target, VIEW, VIEW)[(VIEW / 2) * VIEW + VIEW / 2].a, 255) << c.mode;
	}
}

} // namespace QV_TEST_UNIT
