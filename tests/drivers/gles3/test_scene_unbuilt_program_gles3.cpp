// A material whose scene program GL refuses to build, drawn frame after
// frame among boxes that build: the failure is reported when each variant
// is built and never again, the broken boxes are not drawn (nothing set or
// drawn with no program in use) and the boxes after them draw as usual.

#include "tests/drivers/gles3/scene3d_fixture.h"

#include <string>

namespace QV_TEST_UNIT {

namespace {

const int VIEW = 32; // pixels over -2..2 world units each way

size_t reports_with(const ErrorCapture &p_errors, const std::string &p_text) {
	size_t n = 0;
	for (const CapturedError &e : p_errors.errors) {
		n += e.error.find(p_text) != std::string::npos ? 1 : 0;
	}
	return n;
}

} // namespace

class GLSceneUnbuiltProgramTest : public GLDarkViewTest {};

TEST_F(GLSceneUnbuiltProgramTest, ABrokenMaterialIsReportedOnceAndSkippedEveryFrame) {
	begin_dark_view(VIEW);
	const RID broken_shader = keep(storage->shader_create());
	storage->shader_set_code(broken_shader, "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }");
	const RID broken = keep(storage->material_create());
	storage->material_set_shader(broken, broken_shader);
	storage->update_dirty_resources();
	// Code the shader language took but GL does not: every variant of this
	// block fails to compile.
	ShaderGLES3::CustomCode refused;
	refused.vertex = "this is not GLSL;\n";
	scene->state.scene_program.set_custom_shader_code(storage->shader_owner.get_or_null(broken_shader)->code_id, refused);

	const RID lit = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	// Three broken boxes down the left, one that builds on the right.
	const RID small = box(0.25);
	std::vector<RasterizerScene::InstanceBase *> drawn;
	for (int i = 0; i < 3; i++) {
		Scene3DInstance *b = instance_of(small, RedoruRezize::INSTANCE_MESH, Transform(Basis(), Vector3(-1, float(i) - 1, 0)));
		b->material_override = broken;
		drawn.push_back(b);
	}
	Scene3DInstance *good = instance_of(small, RedoruRezize::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
	good->material_override = lit;
	drawn.push_back(good);

	CameraMatrix projection;
	projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
	auto render = [&](std::vector<RasterizerScene::InstanceBase *> &p_culled) {
		storage->update_dirty_resources();
		storage->info.current_counts.vertices = 0;
		storage->info.current_counts.draw_calls = 0;
		driver->set_current_render_target(target);
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, p_culled.data(), int(p_culled.size()), nullptr, 0, nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
	};
	// The good box alone: the draws the whole view should count.
	std::vector<RasterizerScene::InstanceBase *> good_only = { good };
	render(good_only);
	const uint32_t good_draws = storage->info.current_counts.draw_calls;
	EXPECT_GT(good_draws, 0u);
	errors->clear();
	for (int frame = 0; frame < 3; frame++) {
		SCOPED_TRACE("frame " + std::to_string(frame));
		const size_t failures = reports_with(*errors, "SceneShaderGLES3: Vertex Program Compilation Failed:");
		render(drawn);
		const std::vector<Pixel> px = read_target(target, VIEW, VIEW);
		// The broken boxes leave the background; the good one is red.
		for (int i = 0; i < 3; i++) {
			const int row = 24 - 8 * i;
			EXPECT_TRUE(pixel_near(px[size_t(row) * VIEW + 8], Pixel{ 0, 0, 0, 255 })) << "broken box " << i;
		}
		EXPECT_TRUE(pixel_near(px[16 * VIEW + 24], Pixel{ 255, 0, 0, 255 }));
		// Only the good box's 36 vertices were drawn.
		EXPECT_EQ(storage->info.current_counts.vertices, 36u);
		// The draw-call figure counts the list's elements, the skipped
		// boxes' included: four times the good box's alone.
		EXPECT_EQ(storage->info.current_counts.draw_calls, uint32_t(drawn.size()) * good_draws);
		// Each failed variant reported its build when it was built, in the
		// first frame; a later frame builds nothing and reports nothing.
		if (frame == 0) {
			EXPECT_GT(reports_with(*errors, "SceneShaderGLES3: Vertex Program Compilation Failed:"), failures);
		} else {
			EXPECT_EQ(errors->count(), 0u) << errors->last();
		}
		// No report per uniform of the unbuilt program.
		EXPECT_FALSE(errors->has_from("_get_uniform", "Condition \"!version\" is true. Returned: -1"));
		errors->clear();
	}
}

} // namespace QV_TEST_UNIT
