// 3D GPU particle systems drawn by the GLES3 renderer and read back: each
// draw pass drawn once per live particle where the process material put
// it, in its colour and with its custom values, in the order the system
// asks for, in the emitter's space or the world's, and into shadow maps.

#include "tests/drivers/gles3/scene3d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;

namespace {

const int VIEW = 32; // pixels; the view spans -2..2 world units each way

// The pixel column (or row from the bottom) of a world x (or y).
int pixel_of_world(double p_world) {
	return int(std::floor((p_world + 2.0) / 4.0 * VIEW));
}

int srgb_byte(double p_linear) {
	const double c = std::min(std::max(p_linear, 0.0), 1.0);
	const double e = c < 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
	return int(std::lround(e * 255.0));
}

// Places particle INDEX on a line at y = 1 and paints it red, with its
// custom y a quarter per index from 0.25.
const char *const LINE_PROCESS = "shader_type particles;\n"
								 "void vertex() {\n"
								 "\tif (RESTART) {\n"
								 "\t\tTRANSFORM = mat4(vec4(1.0, 0.0, 0.0, 0.0), vec4(0.0, 1.0, 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0), vec4(float(INDEX) - 1.5, 1.0, 0.0, 1.0));\n"
								 "\t\tCOLOR = vec4(1.0, 0.0, 0.0, 1.0);\n"
								 "\t\tCUSTOM = vec4(0.0, 0.25 * float(INDEX + 1), 0.0, 0.0);\n"
								 "\t}\n"
								 "}\n";

// Particle 0 red and nearer the camera, particle 1 green and farther,
// both over the origin.
const char *const PAIR_PROCESS = "shader_type particles;\n"
								 "void vertex() {\n"
								 "\tif (RESTART) {\n"
								 "\t\tfloat z = INDEX == 0 ? 0.5 : -0.5;\n"
								 "\t\tTRANSFORM = mat4(vec4(1.0, 0.0, 0.0, 0.0), vec4(0.0, 1.0, 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 0.0, z, 1.0));\n"
								 "\t\tCOLOR = INDEX == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);\n"
								 "\t}\n"
								 "}\n";

// A particle one unit above the emitter, placed in the world by the
// emission transform (the identity for a system in local coordinates).
const char *const ABOVE_PROCESS = "shader_type particles;\n"
								  "void vertex() {\n"
								  "\tif (RESTART) {\n"
								  "\t\tTRANSFORM = EMISSION_TRANSFORM * mat4(vec4(1.0, 0.0, 0.0, 0.0), vec4(0.0, 1.0, 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 1.0, 0.0, 1.0));\n"
								  "\t}\n"
								  "}\n";

} // namespace

class GLParticlesDrawTest : public GLDarkViewTest {
protected:
	void SetUp() override {
		GLDarkViewTest::SetUp();
		if (scene) {
			begin_dark_view(VIEW);
		}
	}
	// A system drawing a box of half size 0.25 per particle, driven by
	// the process shader.
	RID system(int p_amount, float p_lifetime, const String &p_process, float p_explosiveness = 0) {
		const RID p = keep(storage->particles_create());
		storage->particles_set_amount(p, p_amount);
		storage->particles_set_lifetime(p, p_lifetime);
		storage->particles_set_explosiveness_ratio(p, p_explosiveness);
		storage->particles_set_process_material(p, material(p_process));
		storage->particles_set_draw_passes(p, 1);
		storage->particles_set_draw_pass_mesh(p, 0, box(0.25));
		storage->particles_set_emitting(p, true);
		return p;
	}
	// One frame of p_delta seconds in which the system was requested.
	void step(RID p_particles, float p_delta) {
		storage->frame.delta = p_delta;
		storage->particles_request_process(p_particles);
		storage->update_particles();
	}
	// An orthogonal camera at z = 5 looking down -Z over -2..2.
	std::vector<Pixel> render(std::vector<RasterizerScene::InstanceBase *> p_instances) {
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		driver->set_current_render_target(target);
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, p_instances.data(), int(p_instances.size()), nullptr, 0, nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
		return read_target(target, VIEW, VIEW);
	}
	// The pixel over a world point of the z = 0 plane.
	static const Pixel &at_world(const std::vector<Pixel> &p_pixels, double p_x, double p_y) {
		const int column = pixel_of_world(p_x);
		const int row = VIEW - 1 - pixel_of_world(p_y);
		return p_pixels[size_t(row) * VIEW + size_t(column)];
	}
};

TEST_F(GLParticlesDrawTest, EachLiveParticleDrawsThePassWhereItIsInItsColour) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = system(4, 1.0f, LINE_PROCESS);
	// Particles start as the phase passes i / 4: after 0.6 s the last one
	// has not started and its record is zero.
	step(p, 0.6f);
	Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
	instance->material_override = material("shader_type spatial; render_mode unshaded;\n"
										   "void vertex() { COLOR = vec4(COLOR.r, INSTANCE_CUSTOM.y, COLOR.b, 1.0); }\n"
										   "void fragment() { ALBEDO = COLOR.rgb; }\n");
	const std::vector<Pixel> px = render({ instance });
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(pixel_near(at_world(px, i - 1.5, 1.0), { 255, srgb_byte(0.25 * (i + 1)), 0, 255 })) << "particle " << i;
	}
	const Pixel black = { 0, 0, 0, 255 };
	EXPECT_TRUE(pixel_near(at_world(px, 1.5, 1.0), black)) << "the particle not started";
	EXPECT_TRUE(pixel_near(at_world(px, 0.05, 0.05), black)) << "the emitter's origin";
	EXPECT_TRUE(pixel_near(at_world(px, 0.05, 1.0), black)) << "between particles";
}

// A draw pass whose surface names a primitive past the seven kinds (kept
// as given) has no GL mode: the live particles show nothing.
TEST_F(GLParticlesDrawTest, APassOfAnUnknownPrimitiveDrawsNothing) {
	GL_TEST_REQUIRE_CONTEXT();
	for (const RR::PrimitiveType primitive : { RR::PRIMITIVE_MAX, RR::PrimitiveType(9) }) {
		const RID p = system(4, 1.0f, LINE_PROCESS);
		storage->particles_set_draw_pass_mesh(p, 0, box(0.25, 1, primitive));
		step(p, 0.6f);
		Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
		instance->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
		const std::vector<Pixel> px = render({ instance });
		for (int i = 0; i < 3; i++) {
			EXPECT_TRUE(pixel_near(at_world(px, i - 1.5, 1.0), { 0, 0, 0, 255 })) << "primitive " << int(primitive) << ", particle " << i;
		}
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

// A draw pass mesh without colours of its own reads the constant colour,
// which every 2D draw leaves white: after a blue rect drawn one by one the
// particle shows its own colour.
TEST_F(GLParticlesDrawTest, APassWithoutColoursShowsTheParticleColourAfterA2DDraw) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = system(4, 1.0f, LINE_PROCESS);
	step(p, 0.6f);
	Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
	instance->material_override = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = COLOR.rgb; }");
	const bool batching = canvas->bdata.settings.use_batching;
	canvas->bdata.settings.use_batching = false;
	const RID flat = begin_target(4, 4, Color(0, 0, 0, 1));
	add_rect(new_item(), Rect2(0, 0, 4, 4), Color(0, 0, 1, 1));
	draw_items(items);
	canvas->bdata.settings.use_batching = batching;
	EXPECT_TRUE(pixel_near(at_world(render({ instance }), -1.5, 1.0), { 255, 0, 0, 255 }));
	storage->free(flat);
}

TEST_F(GLParticlesDrawTest, TheDrawOrderDecidesWhichParticleBlendsOnTop) {
	GL_TEST_REQUIRE_CONTEXT();
	// Half-transparent particles over black: the one drawn last shows most.
	const struct {
		const char *name;
		RR::ParticlesDrawOrder order;
		bool red_on_top;
	} cases[] = {
		{ "index: particle 1 last", RR::PARTICLES_DRAW_ORDER_INDEX, false },
		// At phase 0.25 particle 1 is past the cycle's position: the
		// older of the two, drawn first.
		{ "lifetime: particle 0 last", RR::PARTICLES_DRAW_ORDER_LIFETIME, true },
		{ "view depth: the nearer particle 0 last", RR::PARTICLES_DRAW_ORDER_VIEW_DEPTH, true },
		{ "a number of no order draws by index", RR::ParticlesDrawOrder(5), false },
	};
	const RID glass = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = COLOR.rgb; ALPHA = 0.5; }");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID p = system(2, 1.0f, PAIR_PROCESS, 1.0f);
		storage->particles_set_draw_order(p, c.order);
		// Two updates: view depth draws the state before the last.
		step(p, 0.125f);
		step(p, 0.125f);
		Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
		instance->material_override = glass;
		const Pixel px = at_world(render({ instance }), 0.05, 0.05);
		const int high = srgb_byte(0.5), low = srgb_byte(0.25);
		EXPECT_TRUE(pixel_near(px, c.red_on_top ? Pixel{ high, low, 0, 255 } : Pixel{ low, high, 0, 255 })) << px.r << " " << px.g;
	}
}

TEST_F(GLParticlesDrawTest, LocalParticlesFollowTheEmitterAndGlobalOnesStayInTheWorld) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID white = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0); }");
	for (bool local : { true, false }) {
		SCOPED_TRACE(local ? "local" : "global");
		const RID p = system(1, 10.0f, ABOVE_PROCESS);
		storage->particles_set_use_local_coordinates(p, local);
		step(p, 0.1f);
		// The emitter moves one unit right after its particle started.
		const Transform moved(Basis(), Vector3(1, 0, 0));
		storage->particles_set_emission_transform(p, moved);
		step(p, 0.1f);
		Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES, moved);
		instance->material_override = white;
		const std::vector<Pixel> px = render({ instance });
		const Pixel lit = { 255, 255, 255, 255 }, black = { 0, 0, 0, 255 };
		EXPECT_TRUE(pixel_near(at_world(px, 1.05, 1.0), local ? lit : black));
		EXPECT_TRUE(pixel_near(at_world(px, 0.05, 1.0), local ? black : lit));
	}
}

TEST_F(GLParticlesDrawTest, EverySurfaceOfEachFilledPassIsAnElementOwnedByTheSystem) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = system(2, 1.0f, LINE_PROCESS);
	storage->particles_set_draw_passes(p, 3);
	storage->particles_set_draw_pass_mesh(p, 0, box(0.25, 2));
	storage->particles_set_draw_pass_mesh(p, 2, keep(storage->mesh_create())); // no surfaces
	Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
	for (bool depth : { false, true }) {
		SCOPED_TRACE(depth ? "depth pass" : "colour pass");
		storage->update_dirty_resources();
		scene->render_list.clear();
		scene->render_pass++;
		RasterizerScene::InstanceBase *culled[] = { instance };
		scene->_fill_render_list(culled, 1, depth, false);
		ASSERT_EQ(scene->render_list.element_count, 2);
		const RasterizerStorageGLES3::Mesh *mesh = storage->mesh_owner.get_or_null(storage->particles_get_draw_pass_mesh(p, 0));
		for (int i = 0; i < 2; i++) {
			const RenderListGLES3::Element *e = scene->render_list.elements[i];
			EXPECT_EQ(e->owner, storage->particles_owner.get_or_null(p));
			EXPECT_EQ(e->geometry, mesh->surfaces[i]);
			EXPECT_EQ(e->sort_key >> RenderListGLES3::RL_KEY_BASE_TYPE_POS & 7, uint64_t(RR::INSTANCE_PARTICLES));
		}
	}
}

TEST_F(GLParticlesDrawTest, ParticlesCastShadowsWhereTheyAre) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = system(4, 1.0f, LINE_PROCESS);
	step(p, 0.6f); // particles 0 to 2 live
	Scene3DInstance *instance = instance_of(p, RR::INSTANCE_PARTICLES);
	instance->material_override = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");

	// A directional light travelling down -Z from z = 10, seeing -2..2.
	const RID l = keep(storage->light_create(RR::LIGHT_DIRECTIONAL));
	storage->light_set_shadow(l, true);
	storage->light_set_param(l, RR::LIGHT_PARAM_SHADOW_BIAS, 0);
	storage->light_set_param(l, RR::LIGHT_PARAM_SHADOW_NORMAL_BIAS, 0);
	storage->light_directional_set_shadow_mode(l, RR::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	const RID li = scene->light_instance_create(l);
	const Transform light_camera(Basis(), Vector3(0, 0, 10));
	scene->light_instance_set_transform(li, light_camera);
	CameraMatrix projection;
	projection.set_orthogonal(-2, 2, -2, 2, 0.1, 20);
	scene->set_scene_pass(1);
	scene->set_directional_shadow_count(1);
	scene->light_instance_set_shadow_transform(li, projection, light_camera, 20, 100, 0, 1);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, scene->directional_shadow.fbo);
	gl.DepthMask(GL_TRUE);
	gl.ClearDepth(1.0);
	gl.Clear(GL_DEPTH_BUFFER_BIT);
	storage->update_dirty_resources();
	RasterizerScene::InstanceBase *casters[] = { instance };
	scene->render_shadow(li, RID(), 0, casters, 1);

	const int size = scene->directional_shadow.size;
	auto depth_at = [&](double p_x, double p_y) {
		float d = 0;
		gl.BindFramebuffer(GL_FRAMEBUFFER, scene->directional_shadow.fbo);
		gl.ReadPixels(int((p_x + 2.0) / 4.0 * size), int((p_y + 2.0) / 4.0 * size), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		return double(d);
	};
	// The boxes' faces toward the light lie at z = 0.25.
	const double face = (10.0 - 0.25 - 0.1) / 19.9;
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(depth_at(i - 1.5, 1.0), face, 0.002) << "particle " << i;
	}
	EXPECT_EQ(depth_at(1.5, 1.0), 1.0) << "the particle not started";
	EXPECT_EQ(depth_at(0.05, 0.05), 1.0) << "the emitter's origin";
	scene->free(li);
}

} // namespace QV_TEST_UNIT
