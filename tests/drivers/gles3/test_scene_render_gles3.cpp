// 3D views drawn by the GLES3 renderer and read back: silhouettes, the
// colour background, each light type against its attenuation equations,
// and transparent drawing over opaque. The scene is lit in linear space;
// the view reaches the target through the linear tonemap (exposure 1),
// which encodes it as sRGB.

#include "tests/drivers/gles3/scene3d_fixture.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/drivers/omni_shadow_scene.h"

#include <algorithm>
#include <cmath>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;

namespace {

const int VIEW = 32; // pixels; the view spans -2..2 world units each way

// World x (or y) of the centre of pixel column p_i.
double world_of_pixel(int p_i) {
	return (p_i + 0.5) / VIEW * 4.0 - 2.0;
}

int byte_of(double p_value) {
	return int(std::lround(std::min(std::max(p_value, 0.0), 1.0) * 255.0));
}

// The byte the tonemap writes for a linear value.
int srgb_byte_of(double p_linear) {
	const double c = std::min(std::max(p_linear, 0.0), 1.0);
	return byte_of(c < 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}

// The linear form of an sRGB channel, as colours are turned before lighting.
double linear_of(double p_srgb) {
	return p_srgb < 0.04045 ? p_srgb / 12.92 : std::pow((p_srgb + 0.055) / 1.055, 2.4);
}

} // namespace

class GLSceneRenderTest : public GLDarkViewTest {
protected:
	void SetUp() override {
		GLDarkViewTest::SetUp();
		if (scene) {
			begin_dark_view(VIEW);
		}
	}
	void TearDown() override {
		if (scene) {
			for (RID li : light_instances) {
				scene->free(li);
			}
		}
		GLDarkViewTest::TearDown();
	}
	std::vector<RID> light_instances;

	RID light(RR::LightType p_type, const Transform &p_transform, float p_range, float p_spot_angle = 45, RID *r_light = nullptr) {
		const RID l = keep(storage->light_create(p_type));
		if (r_light) {
			*r_light = l;
		}
		storage->light_set_param(l, RR::LIGHT_PARAM_ENERGY, 1);
		storage->light_set_param(l, RR::LIGHT_PARAM_SPECULAR, 0);
		storage->light_set_param(l, RR::LIGHT_PARAM_RANGE, p_range);
		storage->light_set_param(l, RR::LIGHT_PARAM_ATTENUATION, 1);
		storage->light_set_param(l, RR::LIGHT_PARAM_SPOT_ANGLE, p_spot_angle);
		storage->light_set_param(l, RR::LIGHT_PARAM_SPOT_ATTENUATION, 1);
		const RID li = scene->light_instance_create(l);
		scene->light_instance_set_transform(li, p_transform);
		light_instances.push_back(li);
		return li;
	}
	// An orthogonal camera at z = 5 looking down -Z over -2..2.
	std::vector<Pixel> render(std::vector<RasterizerScene::InstanceBase *> p_instances, std::vector<RID> p_lights = {}, const Transform &p_camera = Transform(Basis(), Vector3(0, 0, 5)), RID p_shadow_atlas = RID()) {
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		driver->set_current_render_target(target);
		scene->render_scene(p_camera, projection, true, p_instances.data(), int(p_instances.size()), p_lights.data(), int(p_lights.size()), nullptr, 0, environment, p_shadow_atlas, RID(), RID(), -1);
		driver->set_current_render_target(RID());
		return read_target(target, VIEW, VIEW);
	}
	static const Pixel &at(const std::vector<Pixel> &p_pixels, int p_x, int p_y) { return p_pixels[size_t(p_y) * VIEW + size_t(p_x)]; }

	// Seen from above: a floor at y = -1 and a box over the origin, lit 45
	// degrees from the side, so the box's shadow falls on the floor at x
	// 0..2; the shadow pass as the scene server runs it, then a view with
	// an atlas (the frame samples shadows only then).
	std::vector<Pixel> directional_shadow_view(float p_bias = 0.05f) {
		const RID lit = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
		Scene3DInstance *ground = instance_of(floor_quad(2, -1));
		ground->material_override = lit;
		Scene3DInstance *caster = instance_of(box(0.5));
		caster->material_override = lit;
		const Vector3 travel = Vector3(1, -1, 0).normalized();
		const Transform light_transform(Transform().looking_at(travel, Vector3(0, 1, 0)).basis, Vector3());
		RID l;
		const RID li = light(RedoruRezize::LIGHT_DIRECTIONAL, light_transform, 4, 45, &l);
		storage->light_set_shadow(l, true);
		storage->light_set_param(l, RedoruRezize::LIGHT_PARAM_SHADOW_BIAS, p_bias);
		CameraMatrix light_projection;
		light_projection.set_orthogonal(-4, 4, -4, 4, 0.1, 20);
		scene->set_scene_pass(1);
		scene->set_directional_shadow_count(1);
		scene->light_instance_set_shadow_transform(li, light_projection, Transform(light_transform.basis, -travel * 10), 20, 100, 0, 1);
		std::vector<RasterizerScene::InstanceBase *> casters = { ground, caster };
		storage->update_dirty_resources();
		scene->render_shadow(li, RID(), 0, casters.data(), int(casters.size()));
		const RID atlas = scene->shadow_atlas_create();
		scene->shadow_atlas_set_size(atlas, 256);
		const Transform from_above(Transform().looking_at(Vector3(0, -1, 0), Vector3(0, 0, -1)).basis, Vector3(0, 5, 0));
		const std::vector<Pixel> px = render({ ground, caster }, { li }, from_above, atlas);
		scene->free(atlas);
		return px;
	}
};

TEST_F(GLSceneRenderTest, UnshadedBoxFillsItsSilhouetteOverTheBackgroundColour) {
	scene->environment_set_bg_color(environment, Color(0.5, 0.25, 1, 1));
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.5, 0.25); }");
	const std::vector<Pixel> px = render({ cube });
	// The box covers -1..1: pixels 8 to 23 each way.
	const Pixel inside = { 255, srgb_byte_of(0.5), srgb_byte_of(0.25), 255 };
	// The background is cleared to the linear form of its colour, which
	// the tonemap's encoding turns back into the colour.
	const Pixel background = { srgb_byte_of(0.214041), srgb_byte_of(0.050876), 255, 255 };
	for (int i = 0; i < VIEW; i++) {
		const bool in = i >= 8 && i < 24;
		EXPECT_TRUE(pixel_near(at(px, i, 16), in ? inside : background)) << "column " << i;
		EXPECT_TRUE(pixel_near(at(px, 16, i), in ? inside : background)) << "row " << i;
	}
	EXPECT_GT(storage->info.current_counts.draw_calls, 0u);
}

// A surface keeps the primitive it was given, one past the seven kinds
// too: drawn alone or as a multimesh's instance it has no GL mode, so it
// shows nothing, where a box of triangles shows.
TEST_F(GLSceneRenderTest, SurfacesOfAnUnknownPrimitiveDrawNothing) {
	const RID red = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	const struct {
		RR::PrimitiveType primitive;
		bool shown;
	} cases[] = { { RR::PRIMITIVE_TRIANGLES, true }, { RR::PRIMITIVE_MAX, false }, { RR::PrimitiveType(9), false } };
	for (const auto &c : cases) {
		const RID mesh = box(0.5, 1, c.primitive);
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << errors->last();
		EXPECT_EQ(storage->mesh_surface_get_primitive_type(mesh, 0), c.primitive);
		const RID mm = keep(storage->multimesh_create());
		storage->multimesh_set_mesh(mm, mesh);
		storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
		storage->multimesh_instance_set_transform(mm, 0, Transform(Basis(), Vector3(1, 0, 0)));
		Scene3DInstance *alone = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
		Scene3DInstance *instanced = instance_of(mm, RR::INSTANCE_MULTIMESH);
		alone->material_override = instanced->material_override = red;
		const std::vector<Pixel> px = render({ alone, instanced });
		// World x -1 and 1 are pixels 8 and 24.
		const Pixel expected = c.shown ? Pixel{ 255, 0, 0, 255 } : Pixel{ 0, 0, 0, 255 };
		EXPECT_TRUE(pixel_near(at(px, 8, 16), expected)) << "mesh, primitive " << int(c.primitive);
		EXPECT_TRUE(pixel_near(at(px, 24, 16), expected)) << "multimesh, primitive " << int(c.primitive);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneRenderTest, ViewsOneOrAFewPixelsWideShowWhatTheyLookAt) {
	// A box wider than the view, so every pixel of it sees the box; with
	// the environment and without, whose outputs take different ways.
	Scene3DInstance *cube = instance_of(box(3));
	cube->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.5, 0.25); }");
	const Pixel inside = { 255, srgb_byte_of(0.5), srgb_byte_of(0.25), 255 };
	const int sizes[][2] = { { 1, 1 }, { 1, 3 }, { 3, 1 }, { 2, 2 } };
	storage->update_dirty_resources();
	for (const auto &size : sizes) {
		for (bool with_environment : { true, false }) {
			SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + (with_environment ? " with the environment" : " without"));
			const RID small = keep(begin_target(size[0], size[1], Color(0, 0, 0, 1)));
			CameraMatrix projection;
			projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
			driver->set_current_render_target(small);
			RasterizerScene::InstanceBase *culled[] = { cube };
			scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, culled, 1, nullptr, 0, nullptr, 0, with_environment ? environment : RID(), RID(), RID(), RID(), -1);
			driver->set_current_render_target(RID());
			const std::vector<Pixel> px = read_target(small, size[0], size[1]);
			for (size_t i = 0; i < px.size(); i++) {
				EXPECT_TRUE(pixel_near(px[i], inside)) << "pixel " << i;
			}
		}
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneRenderTest, LitBoxFollowsEachLightsAttenuation) {
	// The face toward the camera is z = 1 with normal +Z; albedo 1, no
	// specular, no ambient: the byte is N.L times the light's attenuation.
	const double spot_cutoff = std::cos(20.0 * M_PI / 180.0);
	auto positional = [](double p_x, double p_y, bool p_spot, double p_cutoff) {
		const double dx = -p_x, dy = -p_y, dz = 2.0; // to the light at (0, 0, 3)
		const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
		double attenuation = std::max(1.0 - d / 4.0, 0.0);
		if (p_spot) {
			const double scos = std::max(dz / d, p_cutoff);
			const double rim = std::max(0.0001, (1.0 - scos) / (1.0 - p_cutoff));
			attenuation *= 1.0 - rim;
		}
		return attenuation * dz / d;
	};
	struct Case {
		const char *name;
		RR::LightType type;
		Transform transform;
		float spot_angle;
	};
	const Case cases[] = {
		// Travelling 60 degrees off the normal: N.L = 0.5 over the whole face.
		{ "directional", RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 45 },
		{ "omni", RR::LIGHT_OMNI, Transform(Basis(), Vector3(0, 0, 3)), 45 },
		{ "spot", RR::LIGHT_SPOT, Transform(Basis(), Vector3(0, 0, 3)), 20 },
	};
	const RID lit = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID mesh = box(1);
	const int columns[] = { 16, 19, 23 };
	for (const Case &c : cases) {
		Scene3DInstance *cube = instance_of(mesh);
		cube->material_override = lit;
		const RID li = light(c.type, c.transform, 4, c.spot_angle);
		cube->light_instances.push_back(li);
		const std::vector<Pixel> px = render({ cube }, { li });
		for (int x : columns) {
			const double wx = world_of_pixel(x);
			const double wy = -world_of_pixel(16); // row 16 from the top
			double expected = 0.5;
			if (c.type != RR::LIGHT_DIRECTIONAL) {
				expected = positional(wx, wy, c.type == RR::LIGHT_SPOT, c.type == RR::LIGHT_SPOT ? spot_cutoff : -1.0);
			}
			const int b = srgb_byte_of(expected);
			EXPECT_TRUE(pixel_near(at(px, x, 16), { b, b, b, 255 })) << c.name << " column " << x << " expects " << expected;
		}
		// Outside the box only the black background.
		EXPECT_TRUE(pixel_near(at(px, 2, 16), { 0, 0, 0, 255 })) << c.name;
	}
}

TEST_F(GLSceneRenderTest, ColouredOmniGrazingAWallIsLitInLinearSpace) {
	// An omni just in front of the face z = 1, near its right edge, lights
	// it at ever flatter angles further left. Light colour and albedo are
	// both turned linear before lighting and only the sum is encoded, so
	// each channel is srgb(linear albedo x linear colour x energy x N.L x
	// attenuation): the 2.1 renderer lights the colours as given instead.
	const Color colour(1, 0.85f, 0.6f);
	const Color albedo(0.25f, 0.45f, 0.8f);
	const double energy = 1.5, range = 3, exponent = 2;
	const Vector3 lamp(0.8f, 0, 1.2f);
	const RID lit = material("shader_type spatial; render_mode diffuse_lambert, specular_disabled; uniform vec4 albedo : hint_color; void fragment() { ALBEDO = albedo.rgb; }");
	storage->material_set_param(lit, "albedo", albedo);
	Scene3DInstance *wall = instance_of(box(1));
	wall->material_override = lit;
	RID l;
	const RID li = light(RR::LIGHT_OMNI, Transform(Basis(), lamp), float(range), 45, &l);
	storage->light_set_color(l, colour);
	storage->light_set_param(l, RR::LIGHT_PARAM_ENERGY, float(energy));
	storage->light_set_param(l, RR::LIGHT_PARAM_ATTENUATION, float(exponent));
	wall->light_instances.push_back(li);
	const std::vector<Pixel> px = render({ wall }, { li });
	for (int x : { 9, 14, 19, 23 }) {
		const Vector3 to = lamp - Vector3(float(world_of_pixel(x)), float(-world_of_pixel(16)), 1);
		const double shade = energy * std::pow(1.0 - to.length() / range, exponent) * to.z / to.length();
		int channel[3];
		for (int c = 0; c < 3; c++) {
			channel[c] = srgb_byte_of(linear_of(albedo[c]) * linear_of(colour[c]) * shade);
		}
		EXPECT_TRUE(pixel_near(at(px, x, 16), { channel[0], channel[1], channel[2], 255 })) << "column " << x << " shade " << shade;
	}
}

TEST_F(GLSceneRenderTest, TransparentDrawsOverOpaqueFarthestFirst) {
	// A transparent square in front, listed first; an opaque box behind it.
	Scene3DInstance *glass = instance_of(floor_quad(1, 0), RR::INSTANCE_MESH, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 2)), Vector3(-1, 0, 2)));
	glass->material_override = material("shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = vec3(0.0, 0.0, 1.0); ALPHA = 0.5; }");
	glass->depth = 3;
	Scene3DInstance *wall = instance_of(box(1));
	wall->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	wall->depth = 4;
	const std::vector<Pixel> px = render({ glass, wall });
	// Glass spans x -2..0 (columns 0..15), the wall x -1..1 (columns 8..23).
	const int half = srgb_byte_of(0.5);
	EXPECT_TRUE(pixel_near(at(px, 12, 16), { half, 0, half, 255 })); // both
	EXPECT_TRUE(pixel_near(at(px, 4, 16), { 0, 0, half, 255 })); // glass over the background
	EXPECT_TRUE(pixel_near(at(px, 20, 16), { 255, 0, 0, 255 })); // wall alone
}

TEST_F(GLSceneRenderTest, ShadowPassesWriteCasterDepthIntoTheLightsRectangleOnly) {
	// A floor at y = -1 and a box over the origin, seen by a light that
	// travels 45 degrees down from the side, from 10 units back.
	const RID lit = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");
	Scene3DInstance *ground = instance_of(floor_quad(2, -1));
	ground->material_override = lit;
	Scene3DInstance *caster = instance_of(box(0.5));
	caster->material_override = lit;
	const Vector3 travel = Vector3(1, -1, 0).normalized();
	const Transform light_transform(Transform().looking_at(travel, Vector3(0, 1, 0)).basis, Vector3());
	RID l;
	const RID li = light(RR::LIGHT_DIRECTIONAL, light_transform, 4, 45, &l);
	storage->light_set_shadow(l, true);
	storage->light_set_param(l, RR::LIGHT_PARAM_SHADOW_BIAS, 0);
	storage->light_set_param(l, RR::LIGHT_PARAM_SHADOW_NORMAL_BIAS, 0);
	storage->light_directional_set_shadow_mode(l, RR::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);

	const GLFunctions &gl = GLLoader::gl;
	const int size = scene->directional_shadow.size;
	gl.BindFramebuffer(GL_FRAMEBUFFER, scene->directional_shadow.fbo);
	gl.DepthMask(GL_TRUE); // a view's post-processing leaves depth writes off
	gl.ClearDepth(1.0);
	gl.Clear(GL_DEPTH_BUFFER_BIT);

	// Two directional shadows share the texture: this light's is the lower
	// half, and its second split the upper quarter of that.
	CameraMatrix light_projection;
	light_projection.set_orthogonal(-4, 4, -4, 4, 0.1, 20);
	const Transform light_camera(light_transform.basis, -travel * 10);
	scene->set_scene_pass(7);
	scene->set_directional_shadow_count(2);
	scene->light_instance_set_shadow_transform(li, light_projection, light_camera, 20, 100, 1, 1);
	std::vector<RasterizerScene::InstanceBase *> casters = { ground, caster };
	storage->update_dirty_resources();
	scene->render_shadow(li, RID(), 1, casters.data(), int(casters.size()));
	const RasterizerSceneGLES3::LightInstance *record = scene->light_instance_owner.get_or_null(li);
	EXPECT_EQ(record->directional_rect, Rect2(0, 0, size, size / 2));
	EXPECT_EQ(scene->directional_shadow.current_light, 1);
	// Another pass of the light in the same scene keeps its place.
	scene->render_shadow(li, RID(), 1, casters.data(), int(casters.size()));
	EXPECT_EQ(scene->directional_shadow.current_light, 1);

	auto depth_at = [&](int p_x, int p_y) {
		float d = 0;
		gl.BindFramebuffer(GL_FRAMEBUFFER, scene->directional_shadow.fbo);
		gl.ReadPixels(p_x, p_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		return double(d);
	};
	// An orthogonal light stores (distance along its axis - near) / (far - near).
	// Rows size/4 .. size/2 hold the split; its middle row looks along the
	// ray through the origin, its columns along world z (8 units across).
	const int row = size / 4 + size / 8;
	// The ray through (0, 0, z) meets the floor at y = -1 sqrt(2) further
	// along than the origin.
	const double floor_expected = (10.0 + std::sqrt(2.0) - 0.1) / 19.9;
	const int beside = size / 2 + int(1.5 / 8.0 * size); // z = 1.5: past the box
	EXPECT_NEAR(depth_at(beside, row), floor_expected, 0.002);
	EXPECT_NEAR(depth_at(size - beside, row), floor_expected, 0.002);
	// The box is nearer the light than the floor behind it.
	EXPECT_LT(depth_at(size / 2, row), floor_expected - 0.02);
	// The first split and the other light's half keep their clear.
	EXPECT_EQ(depth_at(size / 2, size / 8), 1.0);
	EXPECT_EQ(depth_at(size / 2, size - 8), 1.0);
}

TEST_F(GLSceneRenderTest, DirectionalShadowDarkensTheFloorBehindACaster) {
	const std::vector<Pixel> px = directional_shadow_view();
	// The lit floor has N.L = cos 45; the shadow is the light's shadow
	// colour (black) with no ambient.
	const int lit_byte = srgb_byte_of(std::sqrt(0.5));
	EXPECT_TRUE(pixel_near(at(px, 4, 16), { lit_byte, lit_byte, lit_byte, 255 })); // x = -1.44
	EXPECT_TRUE(pixel_near(at(px, 26, 16), { 0, 0, 0, 255 })); // x = 1.31, behind the box
	EXPECT_TRUE(pixel_near(at(px, 26, 2), { lit_byte, lit_byte, lit_byte, 255 })); // z = -1.69, beside the shadow
}

TEST_F(GLSceneRenderTest, ShadowFilterModeOfTheProjectSoftensTheShadowsEdgeFromTheNextFrame) {
	// A directional shadow map of 64 texels over 8 units: a texel is a
	// pixel of the view, so each wider filter (none, PCF5, PCF13) reaches
	// further past the shadow's sides (rows 12 to 19) and darkens the lit
	// floor beside them a little more, while the shadow's middle and the
	// floor away from it stay as they are. (The bias is large enough that
	// the wide filters find no shadow on the lit floor itself.)
	ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 64);
	restart_dark_view(VIEW);
	const int lit_byte = srgb_byte_of(std::sqrt(0.5));
	std::vector<Pixel> shots[3];
	for (int mode : { 0, 1, 2 }) {
		SCOPED_TRACE(mode);
		ProjectSettings::get_singleton()->set("rendering/quality/shadows/filter_mode", mode);
		driver->begin_frame(0.016);
		shots[mode] = directional_shadow_view(0.3f);
		EXPECT_TRUE(pixel_near(at(shots[mode], 2, 16), { lit_byte, lit_byte, lit_byte, 255 }));
		EXPECT_TRUE(pixel_near(at(shots[mode], 26, 16), { 0, 0, 0, 255 }));
		EXPECT_TRUE(pixel_near(at(shots[mode], 26, 2), { lit_byte, lit_byte, lit_byte, 255 }));
	}
	EXPECT_TRUE(pixel_near(at(shots[0], 26, 11), { lit_byte, lit_byte, lit_byte, 255 }));
	for (int row : { 11, 20 }) {
		SCOPED_TRACE(row);
		EXPECT_LT(at(shots[1], 26, row).r, at(shots[0], 26, row).r - 8) << "PCF5 against no filter";
		EXPECT_LT(at(shots[2], 26, row).r, at(shots[1], 26, row).r - 4) << "PCF13 against PCF5";
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneRenderTest, OmniShadowDarkensTheFloorBehindTheCasterAndNowhereElseInEveryModeAndDetail) {
	namespace oss = omni_shadow_scene;
	const RID lit = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	Scene3DInstance *ground = instance_of(floor_quad(oss::FLOOR_HALF, oss::FLOOR_Y));
	ground->material_override = lit;
	Scene3DInstance *caster = instance_of(box(oss::CASTER_HALF), RR::INSTANCE_MESH, Transform(Basis(), oss::CASTER_AT));
	caster->material_override = lit;
	RID l;
	const RID li = light(RR::LIGHT_OMNI, Transform(), oss::RANGE, 45, &l);
	storage->light_set_param(l, RR::LIGHT_PARAM_SHADOW_BIAS, 0.05);
	ground->light_instances.push_back(li);
	caster->light_instances.push_back(li);
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, oss::ATLAS_SIZE);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 1.0f, 1));
	const Transform from_above(Transform().looking_at(Vector3(0, -1, 0), Vector3(0, 0, -1)).basis, Vector3(0, 5, 0));
	RasterizerScene::InstanceBase *casters[] = { caster };
	for (const oss::Case &c : oss::CASES) {
		SCOPED_TRACE(c.name);
		storage->light_omni_set_shadow_mode(l, c.mode);
		storage->light_omni_set_shadow_detail(l, c.detail);
		storage->light_set_shadow(l, false);
		const std::vector<Pixel> unshadowed = render({ ground, caster }, { li }, from_above, atlas);
		storage->light_set_shadow(l, true);
		oss::draw_passes(scene, li, atlas, c.mode, casters, 1);
		const std::vector<Pixel> shadowed = render({ ground, caster }, { li }, from_above, atlas);
		const oss::FloorCheck check = oss::check_floor(shadowed, unshadowed, VIEW);
		EXPECT_GT(check.in_shadow, 20);
		EXPECT_GT(check.lit, VIEW * VIEW / 2);
		EXPECT_EQ(check.faults, "");
	}
	scene->free(atlas);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, SkyFillsTheFarPlaneBehindALitCube) {
	// A flat blue panorama at energy 0.5; the cube in front lit at N.L = 0.5.
	std::vector<uint8_t> blue;
	for (int i = 0; i < 8 * 4; i++) {
		blue.insert(blue.end(), { 0, 0, 255, 255 });
	}
	const RID panorama = keep(make_texture(8, 4, blue));
	const RID sky = keep(storage->sky_create());
	storage->sky_owner.get_or_null(sky)->panorama = panorama;
	scene->environment_set_background(environment, RR::ENV_BG_SKY);
	scene->environment_set_sky(environment, sky);
	scene->environment_set_bg_energy(environment, 0.5);
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID li = light(RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 4);
	cube->light_instances.push_back(li);
	const std::vector<Pixel> px = render({ cube }, { li });
	const int half = srgb_byte_of(0.5);
	EXPECT_TRUE(pixel_near(at(px, 16, 16), { half, half, half, 255 }));
	for (int i : { 0, 4, 27, 31 }) {
		EXPECT_TRUE(pixel_near(at(px, i, 16), { 0, 0, half, 255 })) << "column " << i;
		EXPECT_TRUE(pixel_near(at(px, 16, i), { 0, 0, half, 255 })) << "row " << i;
	}
}

TEST_F(GLSceneRenderTest, DepthFogMixesTheLitColourTowardsTheFogByDistance) {
	// The lit face (0.5 everywhere) takes smoothstep(0, 8, distance) of the
	// fog colour; distance from an orthogonal camera is the length of the
	// view-space position, 4 units deep here.
	scene->environment_set_fog(environment, true, Color(0.5, 0.5, 0.5, 1), Color(0, 0, 0, 1), 0);
	scene->environment_set_fog_depth(environment, true, 0, 8, 1, false, 1);
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID li = light(RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 4);
	cube->light_instances.push_back(li);
	const std::vector<Pixel> px = render({ cube }, { li });
	const double fog = 0.214041; // the fog colour, decoded
	for (int x : { 8, 16, 23 }) {
		const double wx = world_of_pixel(x), wy = -world_of_pixel(16);
		const double t = std::sqrt(wx * wx + wy * wy + 16.0) / 8.0;
		const double amount = t * t * (3.0 - 2.0 * t);
		const int b = srgb_byte_of(0.5 * (1.0 - amount) + fog * amount);
		EXPECT_TRUE(pixel_near(at(px, x, 16), { b, b, b, 255 })) << "column " << x << " fog " << amount;
	}
	// The background is not fogged.
	EXPECT_TRUE(pixel_near(at(px, 2, 16), { 0, 0, 0, 255 }));
}

TEST_F(GLSceneRenderTest, TonemapAndAdditiveGlowMapAnEvenBackgroundByTheirEquations) {
	// An even image blurs to itself, so the glow of each pixel is the
	// image times exposure and strength squared (bloom 1 lets all of it
	// through), added after both are tonemapped and encoded.
	scene->environment_set_bg_color(environment, Color(0.5, 0.25, 0.1, 1));
	RasterizerSceneGLES3::Environment *env = scene->environment_owner.get_or_null(environment);
	env->tone_mapper = RR::ENV_TONE_MAPPER_REINHARD;
	env->tone_mapper_exposure = 2;
	env->tone_mapper_exposure_white = 4;
	const double linear[3] = { 0.214041, 0.050876, 0.010023 }; // the background, decoded
	auto reinhard = [](double p_x, double p_white) { return (p_white * p_x + p_x) / (p_x * p_white + p_white); };
	auto encode = [](double p_c) {
		const double c = std::min(std::max(p_c, 0.0), 1.0);
		return c < 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
	};
	for (bool glow : { false, true }) {
		env->glow_enabled = glow;
		env->glow_levels = 1 << 0;
		env->glow_intensity = 0.05f;
		env->glow_strength = 0.8f;
		env->glow_bloom = 1;
		env->glow_blend_mode = RR::GLOW_BLEND_MODE_ADDITIVE;
		const std::vector<Pixel> px = render({});
		int expected[3];
		for (int c = 0; c < 3; c++) {
			double v = encode(reinhard(linear[c] * 2, 4));
			if (glow) {
				v += encode(reinhard(linear[c] * 2 * 0.8 * 0.8 * 0.05, 4));
			}
			expected[c] = byte_of(v);
		}
		for (int i : { 0, 16, 31 }) {
			EXPECT_TRUE(pixel_near(at(px, i, i), { expected[0], expected[1], expected[2], 255 })) << "glow " << glow << " at " << i;
		}
	}
}

TEST_F(GLSceneRenderTest, TransparentMaterialsReadThisFramesScreenAndDepth) {
	// A square over x -2..0 in front of a red box over x -1..1, drawn after
	// the opaque pass from the screen copy (channels turned) or the depth.
	struct Case {
		const char *code;
		Pixel over_box, over_background;
	};
	// An orthogonal camera stores (distance - near) / (far - near): the
	// box's face is 4 units away, the far plane clears to 1.
	const int box_depth = srgb_byte_of((4.0 - 0.1) / 9.9);
	const Case cases[] = {
		{ "void fragment() { ALBEDO = textureLod(SCREEN_TEXTURE, SCREEN_UV, 0.0).gbr; ALPHA = 1.0; }", { 0, 0, 255, 255 }, { 0, 0, 0, 255 } },
		{ "void fragment() { ALBEDO = vec3(textureLod(DEPTH_TEXTURE, SCREEN_UV, 0.0).r); ALPHA = 1.0; }", { box_depth, box_depth, box_depth, 255 }, { 255, 255, 255, 255 } },
	};
	const RID red = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	const RID quad = floor_quad(1, 0);
	const RID mesh = box(1);
	for (const Case &c : cases) {
		Scene3DInstance *reader = instance_of(quad, RR::INSTANCE_MESH, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 2)), Vector3(-1, 0, 2)));
		reader->material_override = material(String("shader_type spatial; render_mode unshaded, cull_disabled; ") + c.code);
		reader->depth = 3;
		Scene3DInstance *wall = instance_of(mesh);
		wall->material_override = red;
		wall->depth = 4;
		const std::vector<Pixel> px = render({ reader, wall });
		EXPECT_TRUE(pixel_near(at(px, 12, 16), c.over_box)) << c.code;
		EXPECT_TRUE(pixel_near(at(px, 4, 16), c.over_background)) << c.code;
		EXPECT_TRUE(pixel_near(at(px, 20, 16), { 255, 0, 0, 255 })) << c.code;
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, EveryWayThroughTheFrameGivesTheSameLitImage) {
	// The lit face (N.L = 0.5) and the background read the same whichever
	// buffers the frame draws through, when the effects on the way leave
	// an even face alone.
	struct Case {
		const char *what;
		RasterizerStorage::RenderTargetFlags flag; // RENDER_TARGET_FLAG_MAX: none
		RR::ViewportMSAA msaa;
		bool fxaa;
		bool far_blur; // its distance lies beyond the far plane
	};
	const Case cases[] = {
		{ "the 3D buffers, one target", RasterizerStorage::RENDER_TARGET_FLAG_MAX, RR::VIEWPORT_MSAA_DISABLED, false, false },
		{ "multiple targets for the effects", RasterizerStorage::RENDER_TARGET_FLAG_MAX, RR::VIEWPORT_MSAA_DISABLED, false, true },
		{ "no 3D buffers", RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, RR::VIEWPORT_MSAA_DISABLED, false, false },
		{ "multisampled, no effects", RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, RR::VIEWPORT_MSAA_4X, false, false },
		{ "multisampled with effects", RasterizerStorage::RENDER_TARGET_FLAG_MAX, RR::VIEWPORT_MSAA_4X, false, true },
		{ "FXAA", RasterizerStorage::RENDER_TARGET_FLAG_MAX, RR::VIEWPORT_MSAA_DISABLED, true, false },
	};
	const RID lit = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID mesh = box(1);
	RasterizerSceneGLES3::Environment *env = scene->environment_owner.get_or_null(environment);
	const int half = srgb_byte_of(0.5);
	for (const Case &c : cases) {
		target = keep(storage->render_target_create());
		if (c.flag != RasterizerStorage::RENDER_TARGET_FLAG_MAX) {
			storage->render_target_set_flag(target, c.flag, true);
		}
		storage->render_target_set_msaa(target, c.msaa);
		storage->render_target_set_use_fxaa(target, c.fxaa);
		storage->render_target_set_size(target, VIEW, VIEW);
		env->dof_blur_far_enabled = c.far_blur;
		env->dof_blur_far_distance = 50;
		Scene3DInstance *cube = instance_of(mesh);
		cube->material_override = lit;
		const RID li = light(RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 4);
		cube->light_instances.push_back(li);
		const std::vector<Pixel> px = render({ cube }, { li });
		for (int i : { 12, 16, 20 }) {
			EXPECT_TRUE(pixel_near(at(px, i, 16), { half, half, half, 255 })) << c.what << " column " << i;
		}
		EXPECT_TRUE(pixel_near(at(px, 2, 16), { 0, 0, 0, 255 })) << c.what;
		EXPECT_TRUE(pixel_near(at(px, 16, 29), { 0, 0, 0, 255 })) << c.what;
	}
	EXPECT_EQ(errors->count(), 0u);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, ContactShadowsRunThePrepassAndFindNoOccluderOnAnOpenFace) {
	// Above the threshold the frame runs the depth pre-pass and binds its
	// depth for the contact shadows, which leave an open lit face as lit.
	const RID lit = material("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
	const RID mesh = box(1);
	const int half = srgb_byte_of(0.5);
	for (float size : { 0.00002f, 0.00001f }) {
		Scene3DInstance *cube = instance_of(mesh);
		cube->material_override = lit;
		RID l;
		const RID li = light(RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 4, 45, &l);
		storage->light_set_param(l, RR::LIGHT_PARAM_CONTACT_SHADOW_SIZE, size);
		cube->light_instances.push_back(li);
		const std::vector<Pixel> px = render({ cube }, { li });
		const bool on = size > 0.00001f;
		EXPECT_EQ(scene->state.used_depth_prepass, on) << size;
		EXPECT_EQ(scene->state.bound_depth_texture, on) << size;
		EXPECT_EQ(scene->state.used_contact_shadows, on) << size;
		for (int i : { 10, 16, 21 }) {
			EXPECT_TRUE(pixel_near(at(px, i, 16), { half, half, half, 255 })) << size << " column " << i;
		}
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, VisibleLightsPastTheLimitAreReportedByTheFrame) {
	Scene3DInstance *cube = instance_of(box(1));
	const int limit = scene->render_list.max_lights;
	scene->render_list.max_lights = 1;
	const RID near_light = light(RR::LIGHT_OMNI, Transform(Basis(), Vector3(0, 0, 2)), 4);
	const RID far_light = light(RR::LIGHT_OMNI, Transform(Basis(), Vector3(0, 0, 3)), 4);
	errors->clear();
	render({ cube }, { near_light, far_light });
	scene->render_list.max_lights = limit;
	EXPECT_TRUE(errors->has_from("render_scene", "Condition \"i >= render_list.max_lights\" is true. Breaking."));
	errors->clear();
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, FramesWithOrWithoutThePrepassDrawTheSameImageIntoTheTargetsBuffer) {
	// Two turned boxes, one partly behind the other. The pre-pass runs
	// where the setting asks for it, for materials lit per vertex too, or
	// for contact shadows (no occluder on a shadowless light's open faces).
	// Every frame draws the view into the target's 3D buffer, and each way
	// through must give the image of the first way.
	struct Case {
		const char *what;
		bool per_vertex;
		bool prepass_setting;
		float contact_shadow;
		bool prepass; // expected
	};
	const Case cases[] = {
		{ "per vertex, no pre-pass asked for", true, false, 0, false },
		{ "per vertex, pre-pass asked for", true, true, 0, true },
		{ "per vertex, contact shadows", true, true, 0.5f, true },
		{ "per pixel, no pre-pass asked for", false, false, 0, false },
		{ "per pixel, pre-pass asked for", false, true, 0, true },
		{ "per pixel, contact shadows", false, false, 0.5f, true },
	};
	const RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(target);
	ASSERT_TRUE(rt->buffers.active);
	const GLFunctions &gl = GLLoader::gl;
	const RID mesh = box(0.75f);
	const Basis turn(Vector3(1, 1, 0).normalized(), 0.5f);
	std::vector<Pixel> first[2];
	for (const Case &c : cases) {
		const String mode = c.per_vertex ? "vertex_lighting, " : "";
		const RID near_material = material("shader_type spatial; render_mode " + mode + "specular_disabled; void fragment() { ALBEDO = vec3(1.0, 0.5, 0.25); ROUGHNESS = 1.0; }");
		const RID far_material = material("shader_type spatial; render_mode " + mode + "specular_disabled; void fragment() { ALBEDO = vec3(0.25, 0.5, 1.0); ROUGHNESS = 1.0; }");
		scene->depth_prepass_enabled = c.prepass_setting;
		RID l;
		const RID li = light(RR::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 3)), Vector3()), 4, 45, &l);
		storage->light_set_param(l, RR::LIGHT_PARAM_CONTACT_SHADOW_SIZE, c.contact_shadow);
		Scene3DInstance *near_box = instance_of(mesh, RR::INSTANCE_MESH, Transform(turn, Vector3(-0.5f, 0, 0)));
		Scene3DInstance *far_box = instance_of(mesh, RR::INSTANCE_MESH, Transform(turn, Vector3(0.5f, 0, -0.5f)));
		near_box->material_override = near_material;
		far_box->material_override = far_material;
		near_box->depth = 5;
		far_box->depth = 5.5f;
		for (Scene3DInstance *b : { near_box, far_box }) {
			b->light_instances.push_back(li);
		}
		// A marker where the background will be, which the view covers.
		const float marker[4] = { 1, 0, 1, 1 };
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		gl.ClearBufferfv(GL_COLOR, 0, marker);
		gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		const std::vector<Pixel> px = render({ far_box, near_box }, { li });
		EXPECT_EQ(scene->state.used_depth_prepass, c.prepass) << c.what;
		float rgba[4] = {};
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, rgba);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		EXPECT_LT(rgba[0], 0.5f) << c.what;
		std::vector<Pixel> &reference = first[c.per_vertex];
		if (reference.empty()) {
			reference = px;
			// Both boxes show, and the background around them.
			EXPECT_GT(at(px, 8, 16).r, at(px, 8, 16).b) << c.what;
			EXPECT_GT(at(px, 22, 16).b, at(px, 22, 16).r) << c.what;
			EXPECT_TRUE(pixel_near(at(px, 1, 1), { 0, 0, 0, 255 })) << c.what;
			continue;
		}
		int differing = 0;
		for (size_t i = 0; i < px.size(); i++) {
			const Pixel &a = px[i], &b = reference[i];
			differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
		}
		EXPECT_EQ(differing, 0) << c.what;
	}
	scene->depth_prepass_enabled = false;
	EXPECT_EQ(errors->count(), 0u);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, CanvasBackgroundShowsWhatTheCanvasDrewBehindTheView) {
	// The canvas so far: its clear, with a red rectangle over the left
	// quarter; the view draws a green cube over it.
	RasterizerCanvas::Item *item = new_item();
	add_rect(item, Rect2(0, 0, VIEW / 4, VIEW), Color(1, 0, 0, 1));
	draw_items({ item });
	scene->environment_set_background(environment, RR::ENV_BG_CANVAS);
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }");
	const std::vector<Pixel> px = render({ cube });
	EXPECT_TRUE(pixel_near(at(px, 3, 16), { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(px, 28, 16), { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(px, 16, 16), { 0, 255, 0, 255 }));
}

// A frame whose clear nothing has drawn over yet: the canvas background is
// that clear (blue), not the picture the target kept from the frame before
// (red).
TEST_F(GLSceneRenderTest, CanvasBackgroundOfAFrameStillOwingItsClearShowsTheClear) {
	RasterizerCanvas::Item *item = new_item();
	add_rect(item, Rect2(0, 0, VIEW, VIEW), Color(1, 0, 0, 1));
	driver->set_current_render_target(target);
	draw_items({ item });
	scene->environment_set_background(environment, RR::ENV_BG_CANVAS);
	Scene3DInstance *cube = instance_of(box(0.5));
	cube->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }");
	storage->update_dirty_resources();
	driver->set_current_render_target(target);
	driver->clear_render_target(Color(0, 0, 1, 1));
	CameraMatrix projection;
	projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
	std::vector<RasterizerScene::InstanceBase *> instances = { cube };
	scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, instances.data(), 1, nullptr, 0, nullptr, 0, environment, RID(), RID(), RID(), -1);
	driver->set_current_render_target(RID());
	const std::vector<Pixel> px = read_target(target, VIEW, VIEW);
	EXPECT_TRUE(pixel_near(at(px, 2, 16), { 0, 0, 255, 255 }));
	EXPECT_TRUE(pixel_near(at(px, 16, 16), { 0, 255, 0, 255 }));
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, ViewOfATargetWithNeitherBuffersNorSamplingIsRefusedOnce) {
	// Without 3D buffers the view draws into the target's screen copy; a
	// target made without sampling has none, so nothing is drawn into it.
	target = keep(storage->render_target_create());
	storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true);
	storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, true);
	storage->render_target_set_size(target, VIEW, VIEW);
	driver->set_current_render_target(target);
	driver->clear_render_target(Color(0, 0, 1, 1));
	driver->set_current_render_target(RID());
	scene->environment_set_bg_color(environment, Color(0, 1, 0, 1));
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	const char *refusal = "Can't use canvas background mode in a render target configured without sampling";
	for (int frame = 0; frame < 2; frame++) {
		errors->clear();
		const std::vector<Pixel> px = render({ cube });
		EXPECT_EQ(errors->has_from("render_scene", refusal), frame == 0) << "reported once, frame " << frame;
		for (int x : { 2, 16 }) {
			EXPECT_TRUE(pixel_near(at(px, x, 16), { 0, 0, 255, 255 })) << "frame " << frame << " column " << x;
		}
	}
	errors->clear();
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, ScreenTextureReaderOnATargetWithoutAFullScreenCopyFinishesTheFrame) {
	// 3D buffers with no screen copy (made without sampling), or with a
	// screen copy but no half-size chain to blur into (one pixel wide). The
	// frame must still finish.
	const struct {
		const char *what;
		bool no_sampling;
		int width;
		int screen_copy_levels;
	} cases[] = {
		{ "no sampling", true, VIEW, 0 },
		{ "one pixel wide", false, 1, 1 },
	};
	const RID reader_material = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = textureLod(SCREEN_TEXTURE, SCREEN_UV, 0.0).rgb; ALPHA = 1.0; }");
	const RID red = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		target = keep(storage->render_target_create());
		storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, c.no_sampling);
		storage->render_target_set_size(target, c.width, VIEW);
		ASSERT_TRUE(storage->render_target_owner.get_or_null(target)->buffers.active);
		ASSERT_EQ(storage->render_target_owner.get_or_null(target)->effects.mip_maps[0].sizes.size(), c.screen_copy_levels);
		ASSERT_EQ(storage->render_target_owner.get_or_null(target)->effects.mip_maps[1].sizes.size(), 0);
		Scene3DInstance *reader = instance_of(floor_quad(1, 0), RR::INSTANCE_MESH, Transform(Basis(Vector3(1, 0, 0), float(M_PI / 2)), Vector3(0, 0, 2)));
		reader->material_override = reader_material;
		Scene3DInstance *wall = instance_of(box(1));
		wall->material_override = red;
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		driver->set_current_render_target(target);
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, std::vector<RasterizerScene::InstanceBase *>{ reader, wall }.data(), 2, nullptr, 0, nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
		EXPECT_TRUE(scene->state.used_screen_texture);
		errors->clear();
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// A chunk records a colour only for the vertices after it was first given,
// so its colour array can be shorter than its vertices. Drawn, the array
// keeps its colours for the last vertices and the ones before take its
// first colour. Uploaded short from vertex 0, the last corners would take
// the next colour or the blue the chunk before left in the buffer.
TEST_F(GLSceneRenderTest, AColourFirstGivenAfterAVertexColoursThatVertexToo) {
	const Color none(-1, -1, -1);
	const Color red(1, 0, 0), green(0, 1, 0);
	const struct {
		const char *order;
		Color before[3]; // the colour given before each vertex, or none
		int expect[3]; // the channel that is all but full at each corner
	} cases[] = {
		{ "vertex, red, vertex, green, vertex", { none, red, green }, { 0, 0, 1 } },
		{ "vertex, red, vertex, vertex", { none, red, none }, { 0, 0, 0 } },
		{ "vertex, vertex, green, vertex", { none, none, green }, { 1, 1, 1 } },
	};
	const Vector3 corners[3] = { Vector3(-2, -2, 0), Vector3(2, -2, 0), Vector3(-2, 2, 0) };
	const int corner_pixels[3][2] = { { 1, 30 }, { 29, 30 }, { 1, 2 } };
	const RID shader_colour = material("shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = COLOR.rgb; }");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.order);
		const RID im = keep(storage->immediate_create());
		storage->immediate_begin(im, RR::PRIMITIVE_TRIANGLES, RID());
		for (int k = 0; k < 3; k++) {
			storage->immediate_color(im, Color(0, 0, 1));
			storage->immediate_vertex(im, Vector3(50 + k, 50, 0)); // outside the view
		}
		storage->immediate_end(im);
		storage->immediate_begin(im, RR::PRIMITIVE_TRIANGLES, RID());
		for (int k = 0; k < 3; k++) {
			if (c.before[k] != none) {
				storage->immediate_color(im, c.before[k]);
			}
			storage->immediate_vertex(im, corners[k]);
		}
		storage->immediate_end(im);
		Scene3DInstance *instance = instance_of(im, RR::INSTANCE_IMMEDIATE);
		instance->material_override = shader_colour;
		errors->clear();
		const std::vector<Pixel> px = render({ instance });
		// Near each corner its own colour is nearly all.
		for (int k = 0; k < 3; k++) {
			const Pixel &p = at(px, corner_pixels[k][0], corner_pixels[k][1]);
			const int channels[3] = { p.r, p.g, p.b };
			EXPECT_GT(channels[c.expect[k]], 200) << "corner " << k;
			EXPECT_LT(p.b, 60) << "corner " << k;
		}
		EXPECT_EQ(errors->count(), 0u) << errors->last();
	}
}

TEST_F(GLSceneRenderTest, ImmediateChunksDrawInTheirColoursAndOneTooLargeForTheBufferIsSkipped) {
	// Chunk 1: the left half, its colour given only from the second vertex
	// on (the first takes that colour too). Chunk 2: more vertices than the immediate
	// buffer holds, all far outside the view. Chunk 3: the top right
	// quarter in blue, drawn after the skipped one.
	const RID im = keep(storage->immediate_create());
	auto quad = [&](float p_x0, float p_y0, float p_x1, float p_y1, const Color &p_color, bool p_late_colour) {
		storage->immediate_begin(im, RR::PRIMITIVE_TRIANGLES, RID());
		const Vector3 corners[6] = { Vector3(p_x0, p_y0, 0), Vector3(p_x1, p_y0, 0), Vector3(p_x1, p_y1, 0), Vector3(p_x0, p_y0, 0), Vector3(p_x1, p_y1, 0), Vector3(p_x0, p_y1, 0) };
		for (int k = 0; k < 6; k++) {
			if (!p_late_colour || k > 0) {
				storage->immediate_color(im, p_color);
			}
			storage->immediate_vertex(im, corners[k]);
		}
		storage->immediate_end(im);
	};
	quad(-2, -2, 0, 2, Color(1, 0, 0), true);
	storage->immediate_begin(im, RR::PRIMITIVE_POINTS, RID());
	const int too_many = 2048 * 1024 / 12 + 1; // past the default 2048 kB of positions
	for (int k = 0; k < too_many; k++) {
		storage->immediate_vertex(im, Vector3(50, 50, 0));
	}
	storage->immediate_end(im);
	quad(0, 0, 2, 2, Color(0, 0, 1), false);

	Scene3DInstance *instance = instance_of(im, RR::INSTANCE_IMMEDIATE);
	instance->material_override = material("shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = COLOR.rgb; }");
	errors->clear();
	const std::vector<Pixel> px = render({ instance });
	EXPECT_TRUE(pixel_near(at(px, 8, 20), { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(px, 24, 8), { 0, 0, 255, 255 }));
	EXPECT_TRUE(pixel_near(at(px, 24, 24), { 0, 0, 0, 255 }));
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR));
	const std::string skipped = "An immediate geometry chunk of " + std::to_string(too_many) + " vertices needs " + std::to_string(too_many * 12) + " bytes, more than the immediate buffer holds (rendering/limits/buffers/immediate_buffer_size_kb); it is not drawn.";
	EXPECT_TRUE(errors->has(skipped)) << skipped;
	errors->clear();
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, PanoramaOfSrgbBytesShowsThoseBytesThroughTheLinearFrame) {
	// The panorama is read decoded to linear and the tonemap encodes the
	// frame back, so its bytes come out as they went in.
	if (!storage->config.srgb_decode_supported) {
		GTEST_SKIP() << "no GL_EXT_texture_sRGB_decode";
	}
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 8 * 4; i++) {
		bytes.insert(bytes.end(), { 128, 64, 200, 255 });
	}
	const RID panorama = keep(make_texture(8, 4, bytes));
	const RasterizerStorageGLES3::Texture *texture = storage->texture_owner.get_or_null(panorama);
	EXPECT_FALSE(texture->srgb_decode_on);
	const RID sky = keep(storage->sky_create());
	storage->sky_owner.get_or_null(sky)->panorama = panorama;
	scene->environment_set_background(environment, RR::ENV_BG_SKY);
	scene->environment_set_sky(environment, sky);
	scene->environment_set_bg_energy(environment, 1);
	for (int frame = 0; frame < 2; frame++) {
		const std::vector<Pixel> px = render({});
		for (int i : { 3, 16, 28 }) {
			EXPECT_TRUE(pixel_near(at(px, i, i), { 128, 64, 200, 255 })) << "frame " << frame << " at " << i;
		}
		EXPECT_TRUE(texture->srgb_decode_on) << "frame " << frame;
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, MaterialSamplersWithoutATextureReadTheDefaultOfTheirTypeAndHint) {
	const int mid = srgb_byte_of(128 / 255.0);
	const struct {
		const char *uniform, *read;
		Pixel shown;
	} cases[] = {
		{ "sampler2D t", "texture(t, vec2(0.5))", { 255, 255, 255, 255 } },
		{ "sampler2D t : hint_black", "texture(t, vec2(0.5))", { 0, 0, 0, 255 } },
		{ "sampler2D t : hint_normal", "texture(t, vec2(0.5))", { mid, mid, 255, 255 } },
		{ "sampler2D t : hint_aniso", "texture(t, vec2(0.5))", { 255, mid, 0, 255 } },
		{ "sampler2DArray t", "texture(t, vec3(0.5, 0.5, 0.0))", { 255, 255, 255, 255 } },
		{ "sampler3D t", "texture(t, vec3(0.5))", { 255, 255, 255, 255 } },
	};
	const RID mesh = box(1);
	for (const auto &c : cases) {
		Scene3DInstance *cube = instance_of(mesh);
		cube->material_override = material(String("shader_type spatial; render_mode unshaded; uniform ") + c.uniform + "; void fragment() { ALBEDO = " + c.read + ".rgb; }");
		const std::vector<Pixel> px = render({ cube });
		EXPECT_TRUE(pixel_near(at(px, 16, 16), c.shown)) << c.uniform;
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// A colour texture of one grey byte, 188 in sRGB: 0.50 once decoded to
// linear, which the tonemap encodes back to 188; read as its bytes it is
// 0.74 linear and comes out brighter.
class GLSceneSrgbSamplerTest : public GLSceneRenderTest {
protected:
	const int decoded = 188;
	const int raw = srgb_byte_of(188 / 255.0);

	void SetUp() override {
		GLSceneRenderTest::SetUp();
		if (scene && !storage->config.srgb_decode_supported) {
			GTEST_SKIP() << "no GL_EXT_texture_sRGB_decode";
		}
	}
	RID grey_texture(uint32_t p_flags = 0) {
		std::vector<uint8_t> bytes;
		for (int i = 0; i < 4; i++) {
			bytes.insert(bytes.end(), { 188, 188, 188, 255 });
		}
		return keep(make_texture(2, 2, bytes, p_flags));
	}
	RID sampling(const char *p_hint, RID p_texture) {
		const RID m = material(String("shader_type spatial; render_mode unshaded; uniform sampler2D t") + p_hint + "; void fragment() { ALBEDO = texture(t, vec2(0.5)).rgb; }");
		storage->material_set_param(m, "t", p_texture);
		return m;
	}
	Scene3DInstance *box_at(float p_x, RID p_material) {
		Scene3DInstance *cube = instance_of(box(0.75), RR::INSTANCE_MESH, Transform(Basis(), Vector3(p_x, 0, 0)));
		cube->material_override = p_material;
		return cube;
	}
	const RasterizerStorageGLES3::Texture *record(RID p_texture) { return storage->texture_owner.get_or_null(p_texture); }
	Pixel grey(int p_v) const { return { p_v, p_v, p_v, 255 }; }
};

TEST_F(GLSceneSrgbSamplerTest, AlbedoSamplersDecodeAndOthersReadTheBytesWhateverTheFlags) {
	const uint32_t linear = RR::TEXTURE_FLAG_CONVERT_TO_LINEAR;
	const struct {
		uint32_t flags;
		const char *hint;
		bool decodes;
	} cases[] = {
		{ 0, "", false },
		{ 0, " : hint_albedo", true },
		{ 0, " : hint_black_albedo", true },
		{ 0, " : hint_normal", false },
		{ linear, "", false },
		{ linear, " : hint_albedo", true },
	};
	for (const auto &c : cases) {
		const RID texture = grey_texture(c.flags);
		const std::vector<Pixel> px = render({ box_at(0, sampling(c.hint, texture)) });
		EXPECT_TRUE(pixel_near(at(px, 16, 16), grey(c.decodes ? decoded : raw))) << "flags " << c.flags << c.hint;
		EXPECT_EQ(record(texture)->srgb_decode_on, c.decodes) << "flags " << c.flags << c.hint;
	}
}

TEST_F(GLSceneSrgbSamplerTest, MaterialsSharingATextureSwitchItsDecodingBackAndForth) {
	const RID texture = grey_texture();
	const RID albedo = sampling(" : hint_albedo", texture);
	const RID plain = sampling("", texture);
	// Left box at pixel 8, right box at pixel 24; both in one frame, then
	// each alone, then both again.
	const struct {
		RID left, right;
	} frames[] = {
		{ albedo, plain },
		{ plain, RID() },
		{ albedo, RID() },
		{ plain, albedo },
	};
	int n = 0;
	for (const auto &f : frames) {
		std::vector<RasterizerScene::InstanceBase *> boxes = { box_at(-1, f.left) };
		if (f.right.is_valid()) {
			boxes.push_back(box_at(1, f.right));
		}
		const std::vector<Pixel> px = render(boxes);
		EXPECT_TRUE(pixel_near(at(px, 8, 16), grey(f.left == albedo ? decoded : raw))) << "frame " << n;
		if (f.right.is_valid()) {
			EXPECT_TRUE(pixel_near(at(px, 24, 16), grey(f.right == albedo ? decoded : raw))) << "frame " << n;
		}
		n++;
	}
}

TEST_F(GLSceneSrgbSamplerTest, CanvasMaterialsReadTheBytesOfATextureA3DMaterialDecodes) {
	const RID texture = grey_texture();
	Scene3DInstance *cube = box_at(0, sampling(" : hint_albedo", texture));
	// Even through an albedo sampler the canvas reads the bytes: decoded,
	// they would show as 128.
	const RID canvas_material = material("shader_type canvas_item; uniform sampler2D t : hint_albedo; void fragment() { COLOR = texture(t, UV); }");
	storage->material_set_param(canvas_material, "t", texture);
	for (int round = 0; round < 2; round++) {
		EXPECT_TRUE(pixel_near(at(render({ cube }), 16, 16), grey(decoded))) << "round " << round;
		ASSERT_TRUE(record(texture)->srgb_decode_on);
		const RID rt = keep(begin_target(4, 4, Color(0, 0, 0, 1)));
		RasterizerCanvas::Item *item = new_item();
		item->material = canvas_material;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], grey(188), 1)) << "round " << round;
		EXPECT_FALSE(record(texture)->srgb_decode_on) << "round " << round;
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// A texture that asks for redraws while visible (a video frame, a camera
// feed) keeps the server drawing frames wherever it is drawn: through a 3D
// material, through a proxy, and on the canvas's texture bind.
using GLSceneTextureRedrawTest = GLSceneSrgbSamplerTest;

TEST_F(GLSceneTextureRedrawTest, DrawingATextureThatWantsRedrawsAsksForTheNextFrame) {
	const RID texture = grey_texture();
	const RID proxy = keep(storage->texture_create());
	storage->texture_set_proxy(proxy, texture);
	const struct {
		bool wants;
		bool through_proxy;
	} cases[] = { { false, false }, { true, false }, { true, true } };
	for (const auto &c : cases) {
		storage->texture_set_force_redraw_if_visible(c.through_proxy ? proxy : texture, c.wants);
		const RID shown = c.through_proxy ? proxy : texture;
		const int before_3d = RedoruRezizeRaster::change_count();
		render({ box_at(0, sampling("", shown)) });
		EXPECT_EQ(RedoruRezizeRaster::change_count() > before_3d, c.wants) << "3D, proxy " << c.through_proxy;
		const int before_2d = RedoruRezizeRaster::change_count();
		EXPECT_NE(storage->texture_bind_id(shown), 0u);
		EXPECT_EQ(RedoruRezizeRaster::change_count() > before_2d, c.wants) << "canvas, proxy " << c.through_proxy;
		storage->texture_set_force_redraw_if_visible(c.through_proxy ? proxy : texture, false);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, EachDrawLightsWithTheKindsThatReachItAloneOrBesideOthers) {
	// Six boxes in one frame, each reached by its own omni or spot (in
	// front of it), the red-ambient interior probe around them all, some
	// of those or none. A draw's program has the loops of the kinds that
	// reach it only, so each box must show alone what it shows among the
	// others, whatever kinds the draw before it had; lit per pixel and per
	// vertex.
	struct Reach {
		bool omni, spot, probe;
	};
	const Reach reaches[] = {
		{ true, false, false }, { false, true, false }, { false, false, true },
		{ true, true, false }, { true, true, true }, { false, false, false },
	};
	const int count = 6;
	const RID atlas = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas, 256);
	scene->reflection_atlas_set_subdivision(atlas, 1);
	const RID probe = keep(storage->reflection_probe_create());
	storage->reflection_probe_set_as_interior(probe, true);
	storage->reflection_probe_set_interior_ambient(probe, Color(1, 0, 0));
	storage->reflection_probe_set_interior_ambient_energy(probe, 1);
	storage->reflection_probe_set_interior_ambient_probe_contribution(probe, 0);
	storage->reflection_probe_set_intensity(probe, 0); // its atlas image unread
	storage->reflection_probe_set_extents(probe, Vector3(3, 3, 3));
	RID probe_instance = scene->reflection_probe_instance_create(probe);
	scene->reflection_probe_instance_set_transform(probe_instance, Transform());
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(probe_instance, atlas));

	const RID mesh = box(0.3f);
	const Vector3 centres[count] = { { -1.3f, 0.8f, 0 }, { 0, 0.8f, 0 }, { 1.3f, 0.8f, 0 }, { -1.3f, -0.8f, 0 }, { 0, -0.8f, 0 }, { 1.3f, -0.8f, 0 } };
	const int pixel_x[count] = { 5, 16, 26, 5, 16, 26 }, pixel_y[count] = { 9, 9, 9, 22, 22, 22 };
	std::vector<RID> lights;
	std::vector<RID> omni(count), spot(count);
	for (int i = 0; i < count; i++) {
		const Transform in_front(Basis(), centres[i] + Vector3(0, 0, 1.5f));
		RID l[2];
		omni[i] = light(RR::LIGHT_OMNI, in_front, 3, 45, &l[0]);
		spot[i] = light(RR::LIGHT_SPOT, in_front, 3, 30, &l[1]);
		for (RID each : l) {
			storage->light_set_param(each, RR::LIGHT_PARAM_ENERGY, 0.3f); // both on the probe's red stay below white
		}
		lights.push_back(omni[i]);
		lights.push_back(spot[i]);
	}
	for (const char *mode : { "", "vertex_lighting, " }) {
		SCOPED_TRACE(mode);
		const RID lit = material(String("shader_type spatial; render_mode ") + mode + "specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
		std::vector<RasterizerScene::InstanceBase *> boxes;
		for (int i = 0; i < count; i++) {
			Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), centres[i]));
			b->material_override = lit;
			if (reaches[i].omni) {
				b->light_instances.push_back(omni[i]);
			}
			if (reaches[i].spot) {
				b->light_instances.push_back(spot[i]);
			}
			if (reaches[i].probe) {
				b->reflection_probe_instances.push_back(probe_instance);
			}
			boxes.push_back(b);
		}
		auto shoot = [&](std::vector<RasterizerScene::InstanceBase *> p_boxes) {
			storage->update_dirty_resources();
			CameraMatrix projection;
			projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
			driver->set_current_render_target(target);
			scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, p_boxes.data(), int(p_boxes.size()), lights.data(), int(lights.size()), &probe_instance, 1, environment, RID(), atlas, RID(), -1);
			driver->set_current_render_target(RID());
			return read_target(target, VIEW, VIEW);
		};
		const std::vector<Pixel> together = shoot(boxes);
		for (int i = 0; i < count; i++) {
			SCOPED_TRACE("box " + std::to_string(i));
			const std::vector<Pixel> alone = shoot({ boxes[i] });
			const Pixel &centre = at(alone, pixel_x[i], pixel_y[i]);
			// The lights are white, the probe's ambient red.
			const bool lit_by_light = reaches[i].omni || reaches[i].spot;
			EXPECT_EQ(centre.g > 40, lit_by_light) << int(centre.g);
			EXPECT_EQ(centre.r > centre.g + 40, reaches[i].probe) << int(centre.r) << " " << int(centre.g);
			if (!lit_by_light && !reaches[i].probe) {
				EXPECT_TRUE(pixel_near(centre, { 0, 0, 0, 255 }));
			}
			for (int dy = -2; dy <= 2; dy++) {
				for (int dx = -2; dx <= 2; dx++) {
					const Pixel &a = at(alone, pixel_x[i] + dx, pixel_y[i] + dy), &t = at(together, pixel_x[i] + dx, pixel_y[i] + dy);
					EXPECT_TRUE(a.r == t.r && a.g == t.g && a.b == t.b) << "at " << dx << ", " << dy;
				}
			}
		}
	}
	scene->free(probe_instance);
	scene->free(atlas);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, MetalMirrorsTheSkyInEitherRadianceLayout) {
	// A flat panorama filtered into the sky's radiance, then a metal box
	// face seen head on: it mirrors the sky straight behind the camera,
	// the panorama's colour (the box is white, so the mirror takes the
	// whole of the light), in the layout the project starts with.
	const char *const array_setting = "rendering/quality/reflections/texture_array_reflections";
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 16 * 8; i++) {
		bytes.insert(bytes.end(), { 64, 160, 96, 255 });
	}
	for (bool array : { true, false }) {
		SCOPED_TRACE(array ? "texture arrays" : "mip levels");
		ProjectSettings::get_singleton()->set(array_setting, array);
		restart_dark_view(VIEW);
		const RID panorama = keep(make_texture(16, 8, bytes, RR::TEXTURE_FLAG_FILTER));
		const RID sky = keep(storage->sky_create());
		storage->sky_set_texture(sky, panorama, 32);
		scene->environment_set_background(environment, RR::ENV_BG_SKY);
		scene->environment_set_sky(environment, sky);
		scene->environment_set_bg_energy(environment, 1);
		Scene3DInstance *cube = instance_of(box(1));
		cube->material_override = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.2; }");
		const std::vector<Pixel> px = render({ cube });
		EXPECT_TRUE(pixel_near(at(px, 2, 2), { 64, 160, 96, 255 })) << "the sky itself";
		EXPECT_TRUE(pixel_near(at(px, 16, 16), { 64, 160, 96, 255 }, 12)) << "the mirror";
		EXPECT_EQ(errors->count(), 0u) << errors->last();
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, HighQualityConeTracingOfTheProjectBuildsTheSceneProgramWithItFromTheNextFrame) {
	// The setting chooses the six-cone set of the GI probe lookup over the
	// four-cone one: it is a define of every scene program variant drawn
	// after the frame start that read it.
	const char *const setting = "rendering/quality/voxel_cone_tracing/high_quality";
	Scene3DInstance *cube = instance_of(box(1));
	cube->material_override = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");
	for (bool high : { true, false, true }) {
		SCOPED_TRACE(high);
		ProjectSettings::get_singleton()->set(setting, high);
		driver->begin_frame(0.016);
		render({ cube });
		const std::string source = gl_program_source(scene->state.scene_program.get_program());
		ASSERT_FALSE(source.empty());
		EXPECT_EQ(source.find("#define VCT_QUALITY_HIGH\n") != std::string::npos, high);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLSceneRenderTest, AReflectionProbeKeepsEachSideOfTheSceneOnItsOwnSide) {
	// A red box west (-X) of the probe and a green one east (+X): the six
	// faces rendered as the scene server renders them, the cell filtered,
	// then the cell read where the reflection lookup reads west and east,
	// just off the horizon (the halves above and below it).
	const RID atlas = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas, 256);
	scene->reflection_atlas_set_subdivision(atlas, 1);
	const RID probe = keep(storage->reflection_probe_create());
	storage->reflection_probe_set_extents(probe, Vector3(5, 5, 5));
	const RID probe_instance = scene->reflection_probe_instance_create(probe);
	scene->reflection_probe_instance_set_transform(probe_instance, Transform());
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(probe_instance, atlas));

	const RID mesh = box(1);
	Scene3DInstance *west = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-3, 0, 0)));
	west->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	Scene3DInstance *east = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(3, 0, 0)));
	east->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }");
	std::vector<RasterizerScene::InstanceBase *> boxes = { west, east };
	storage->update_dirty_resources();

	// The server's passes: looking along -X, +X, -Y, +Y, -Z, +Z.
	const Vector3 normals[6] = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, { 0, 0, 1 } };
	const Vector3 ups[6] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0, 0, 1 }, { 0, -1, 0 }, { 0, -1, 0 } };
	CameraMatrix face_camera;
	face_camera.set_perspective(90, 1, 0.01, 10, false);
	// With the depth pre-pass on and a view's target current, as when the
	// probe renders after an off-screen view: the faces take no pre-pass.
	scene->depth_prepass_enabled = true;
	driver->set_current_render_target(target);
	for (int pass = 0; pass < 6; pass++) {
		Transform view;
		view.set_look_at(Vector3(), normals[pass], ups[pass]);
		scene->render_scene(view, face_camera, false, boxes.data(), int(boxes.size()), nullptr, 0, nullptr, 0, environment, RID(), atlas, probe_instance, pass);
	}
	driver->set_current_render_target(RID());
	for (int step = 0; step < 6; step++) {
		scene->reflection_probe_instance_postprocess_step(probe_instance);
	}

	// Where the scene program looks a direction up in a probe's cell.
	auto cell_pixel = [](Vector3 p_dir) {
		Vector3 n = p_dir.normalized();
		const float z = n.z;
		n.x /= 1 + std::fabs(z);
		n.y /= 1 + std::fabs(z);
		Vector2 uv(n.x * 0.5f + 0.5f, n.y * 0.25f + 0.25f);
		if (z > 0) {
			uv.y = 1 - uv.y;
		}
		return Vector2(uv.x * 256, uv.y * 256);
	};
	const RasterizerSceneGLES3::ReflectionAtlas *cells = scene->reflection_atlas_owner.get_or_null(atlas);
	ASSERT_TRUE(cells);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, cells->fbo[0]);
	struct Look {
		Vector3 dir;
		bool red;
	};
	const Look looks[] = { { { -1, 0, -0.3f }, true }, { { -1, 0, 0.3f }, true }, { { 1, 0, -0.3f }, false }, { { 1, 0, 0.3f }, false } };
	for (const Look &look : looks) {
		const Vector2 p = cell_pixel(look.dir);
		float rgba[4] = {};
		GLLoader::gl.ReadPixels(int(p.x), int(p.y), 1, 1, GL_RGBA, GL_FLOAT, rgba);
		SCOPED_TRACE("looking along " + std::to_string(look.dir.x) + ", " + std::to_string(look.dir.z));
		EXPECT_NEAR(rgba[0], look.red ? 1.0f : 0.0f, 0.05f);
		EXPECT_NEAR(rgba[1], look.red ? 0.0f : 1.0f, 0.05f);
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	scene->free(probe_instance);
	scene->free(atlas);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneRenderTest, FacesPassesAndRecordsNoCallerMakesAreReportedNotFollowed) {
	// What the server never asks for, asked for anyway: each would read
	// past an array, divide by zero or follow a missing record. Each is
	// reported and the call draws nothing.
	const RID atlas = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas, 256);
	scene->reflection_atlas_set_subdivision(atlas, 1);
	const RID probe_instance = scene->reflection_probe_instance_create(keep(storage->reflection_probe_create()));
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(probe_instance, atlas));
	CameraMatrix face_camera;
	face_camera.set_perspective(90, 1, 0.01, 10, false);
	auto face = [&](int p_pass) {
		scene->render_scene(Transform(), face_camera, false, nullptr, 0, nullptr, 0, nullptr, 0, environment, RID(), atlas, probe_instance, p_pass);
	};
	face(6);
	EXPECT_EQ(errors->last(), "Index p_reflection_probe_pass = 6 is out of bounds (6 = 6).");
	RasterizerSceneGLES3::ReflectionAtlas *cells = scene->reflection_atlas_owner.get_or_null(atlas);
	cells->subdivision = 0;
	face(0);
	EXPECT_EQ(errors->last(), "Condition \"reflection_cubemaps.empty() || !ref_atlas->subdivision\" is true.");
	cells->subdivision = 1;

	// Shadow passes: past the six faces of a cube, and below 0. A
	// directional light takes passes past its four splits as its last one.
	RID omni_light;
	const RID omni = light(RR::LIGHT_OMNI, Transform(), 4, 45, &omni_light);
	storage->light_omni_set_shadow_mode(omni_light, RR::LIGHT_OMNI_SHADOW_CUBE);
	const RID cube_atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(cube_atlas, 256);
	scene->shadow_atlas_set_quadrant_subdivision(cube_atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(cube_atlas, omni, 1.0f, 1));
	scene->render_shadow(omni, cube_atlas, 6, nullptr, 0);
	EXPECT_EQ(errors->last(), "Index p_pass = 6 is out of bounds (6 = 6).");
	scene->render_shadow(omni, cube_atlas, -1, nullptr, 0);
	EXPECT_EQ(errors->last(), "Condition \"p_pass < 0\" is true.");
	const RID sun = light(RR::LIGHT_DIRECTIONAL, Transform(), 4);
	scene->set_directional_shadow_count(1);
	errors->clear();
	scene->render_shadow(sun, RID(), 5, nullptr, 0);
	scene->render_shadow(sun, RID(), 7, nullptr, 0);
	EXPECT_EQ(errors->count(), 0u) << errors->last();

	scene->_draw_sky_panorama(nullptr, face_camera, Transform(), 0, 1, Basis());
	EXPECT_EQ(errors->last(), "Condition \"!p_sky\" is true.");
	driver->set_current_render_target(RID());
	scene->_render_mrts(nullptr, face_camera);
	EXPECT_EQ(errors->last(), "Condition \"!rt || !p_env\" is true.");

	// A light instance listing an atlas that is gone gives back the slots
	// of the others only.
	RasterizerSceneGLES3::LightInstance *li = scene->light_instance_owner.get_or_null(omni);
	li->shadow_atlases.insert(atlas); // not a shadow atlas
	EXPECT_TRUE(scene->free(omni));
	EXPECT_EQ(errors->last(), "Condition \"!shadow_atlas\" is true. Continuing.");
	light_instances.erase(std::find(light_instances.begin(), light_instances.end(), omni));

	// A slot whose owner is gone when its quadrant is regridded: the
	// regrid reports it and goes on.
	const RID shadows = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(shadows, 256);
	scene->shadow_atlas_set_quadrant_subdivision(shadows, 0, 1);
	RasterizerSceneGLES3::ShadowAtlas *slots = scene->shadow_atlas_owner.get_or_null(shadows);
	slots->quadrants[0].shadows.write[0].owner = omni;
	slots->shadow_owners[omni] = 0;
	scene->shadow_atlas_set_quadrant_subdivision(shadows, 0, 4);
	EXPECT_TRUE(errors->has_from("shadow_atlas_set_quadrant_subdivision", "Condition \"!li\" is true. Continuing.")) << errors->last();
	EXPECT_TRUE(slots->shadow_owners.empty());
	scene->free(shadows);
	scene->free(cube_atlas);
	scene->free(probe_instance);
	scene->free(atlas);
}

// A spot light has one shadow pass: whatever pass number it is given, it
// draws the view its first shadow transform holds into its slot.
TEST_F(GLSceneRenderTest, ASpotShadowDrawsItsOnePassWhateverPassItIsGiven) {
	Scene3DInstance *ground = instance_of(floor_quad(4, -1));
	const Transform down(Transform().looking_at(Vector3(0, -1, 0), Vector3(0, 0, -1)).basis, Vector3(0, 1, 0));
	RID l;
	const RID spot = light(RR::LIGHT_SPOT, down, 4, 45, &l);
	storage->light_set_shadow(l, true);
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 256);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, spot, 1.0f, 1));
	CameraMatrix cone;
	cone.set_perspective(90, 1, 0.01, 4, false);
	scene->light_instance_set_shadow_transform(spot, cone, down, 4, 0, 0, 1);
	// Its slot: the one of quadrant 0, the atlas's lower-left 128 x 128.
	const RasterizerSceneGLES3::ShadowAtlas *slots = scene->shadow_atlas_owner.get_or_null(atlas);
	ASSERT_EQ(slots->shadow_owners[spot], 0u);
	storage->update_dirty_resources();
	const GLFunctions &gl = GLLoader::gl;
	RasterizerScene::InstanceBase *casters[] = { ground };
	for (const int pass : { 0, 6, 9 }) {
		SCOPED_TRACE("pass " + std::to_string(pass));
		gl.BindFramebuffer(GL_FRAMEBUFFER, slots->fbo);
		gl.DepthMask(GL_TRUE);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		errors->clear();
		scene->render_shadow(spot, atlas, pass, casters, 1);
		EXPECT_EQ(errors->count(), 0u) << errors->last();
		// The floor 2 units straight below, on the slot's middle.
		float depth = 1;
		gl.BindFramebuffer(GL_FRAMEBUFFER, slots->fbo);
		gl.ReadPixels(64, 64, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
		gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		EXPECT_LT(depth, 0.999f);
	}
	scene->free(atlas);
}

} // namespace QV_TEST_UNIT
