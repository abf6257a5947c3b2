// A multisampled 3D view read back against the same view drawn with one
// sample: resolving may only soften the silhouette, never lose the image.

#include "tests/drivers/gles3/scene3d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;

namespace {
const int MSAA_VIEW = 32;
}

class GLSceneMsaaTest : public GLDarkViewTest {
protected:
	// The scene in a fresh target with the given samples and effects,
	// from an orthogonal camera at z = 5 over -2..2.
	std::vector<Pixel> render(const std::vector<RasterizerScene::InstanceBase *> &p_instances, RID p_light, RR::ViewportMSAA p_msaa, bool p_effects) {
		const RID rt = keep(begin_target(MSAA_VIEW, MSAA_VIEW, Color(0, 0, 0, 1)));
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, !p_effects);
		storage->render_target_set_msaa(rt, p_msaa);
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		std::vector<RasterizerScene::InstanceBase *> culled = p_instances;
		driver->set_current_render_target(rt);
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, culled.data(), int(culled.size()), &p_light, 1, nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
		return read_target(rt, MSAA_VIEW, MSAA_VIEW);
	}
};

TEST_F(GLSceneMsaaTest, MultisampledViewIsTheSingleSampledOneButForItsEdges) {
	GL_TEST_REQUIRE_CONTEXT();
	begin_dark_view(MSAA_VIEW);
	scene->environment_set_bg_color(environment, Color(0.2f, 0.4f, 0.6f, 1));
	// Turned about the view axis, so that its edges cross pixels.
	Scene3DInstance *cube = instance_of(box(1), RR::INSTANCE_MESH, Transform(Basis(Vector3(0, 0, 1), 0.5f), Vector3()));
	cube->material_override = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID light = keep(storage->light_create(RR::LIGHT_DIRECTIONAL));
	const RID li = scene->light_instance_create(light);
	scene->light_instance_set_transform(li, Transform(Basis(Vector3(1, 0, 0), 1.0f), Vector3()));
	const struct {
		RR::ViewportMSAA msaa;
		bool effects;
	} cases[] = {
		{ RR::VIEWPORT_MSAA_2X, true },
		{ RR::VIEWPORT_MSAA_4X, true },
		{ RR::VIEWPORT_MSAA_2X, false },
		{ RR::VIEWPORT_MSAA_4X, false },
	};
	for (const auto &c : cases) {
		const std::vector<Pixel> plain = render({ cube }, li, RR::VIEWPORT_MSAA_DISABLED, c.effects);
		const std::vector<Pixel> px = render({ cube }, li, c.msaa, c.effects);
		const char *label = c.effects ? "effects" : "no effects";
		const size_t centre = size_t(MSAA_VIEW / 2) * MSAA_VIEW + MSAA_VIEW / 2;
		EXPECT_TRUE(pixel_near(px[centre], plain[centre])) << label << " " << int(c.msaa);
		EXPECT_TRUE(pixel_near(px[0], plain[0])) << label << " " << int(c.msaa);
		// Only the silhouette's pixels may differ (some must, or nothing was
		// multisampled), and the image as a whole keeps its brightness.
		int softened = 0;
		double plain_sum = 0, sum = 0;
		for (int y = 0; y < MSAA_VIEW; y++) {
			for (int x = 0; x < MSAA_VIEW; x++) {
				const size_t i = size_t(y) * MSAA_VIEW + x;
				plain_sum += plain[i].r + plain[i].g + plain[i].b;
				sum += px[i].r + px[i].g + px[i].b;
				if (pixel_near(px[i], plain[i])) {
					continue;
				}
				softened++;
				bool on_edge = false;
				for (const int d : { -1, 1, -MSAA_VIEW, MSAA_VIEW }) {
					const long j = long(i) + d;
					on_edge = on_edge || (j >= 0 && j < long(px.size()) && !pixel_near(plain[size_t(j)], plain[i]));
				}
				EXPECT_TRUE(on_edge) << label << " " << int(c.msaa) << " at " << x << "," << y;
			}
		}
		EXPECT_GT(softened, 0) << label << " " << int(c.msaa);
		EXPECT_NEAR(sum / (px.size() * 3), plain_sum / (px.size() * 3), 1.0) << label << " " << int(c.msaa);
	}
	scene->free(li);
}

} // namespace QV_TEST_UNIT
