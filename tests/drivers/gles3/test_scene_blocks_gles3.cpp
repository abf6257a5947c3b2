// The scene program's per-frame blocks as uploaded: SceneData from the
// camera and environment, the omni and spot arrays, and the directional
// light block, read back from their GL buffers.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

// Runs the scene renderer's per-frame setup steps directly and checks the bytes they leave in GL
// uniform buffers, without drawing anything. The fixture builds a scene on the storage from the
// base fixture; a test then creates lights, probes or an environment, calls the matching _setup_
// method and reads its buffer back. Expected values are tied to byte offsets and array strides, so
// a change to the layout of a block on the C++ side has to be repeated here. Renderer state such
// as light counts, indices and pass stamps is checked next to the bytes.
typedef RedoruRezize RR;

namespace {

// The offset is in bytes but the count is in floats, hence the factor of 4. Words are copied bit
// for bit, whatever type the block gives them, and the generic uniform buffer binding is left at
// 0.
std::vector<float> buffer_floats(GLuint p_buffer, int p_offset, int p_count) {
	std::vector<float> out(p_count);
	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, p_buffer);
	GLLoader::gl.GetBufferSubData(GL_UNIFORM_BUFFER, p_offset, p_count * 4, out.data());
	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	return out;
}

::testing::AssertionResult floats_near(const std::vector<float> &p_actual, const std::vector<float> &p_expected) {
	// The expected list sets how many components are compared, so the actual one must be at least
	// as long. The tolerance is absolute.
	for (size_t i = 0; i < p_expected.size(); i++) {
		if (std::fabs(p_actual[i] - p_expected[i]) > 1e-4f) {
			return ::testing::AssertionFailure() << "component " << i << ": " << p_actual[i] << " against " << p_expected[i];
		}
	}
	return ::testing::AssertionSuccess();
}

// Decodes one sRGB channel: 0.5 becomes about 0.214 and 0.25 about 0.051, while 0 and 1 stay as
// they are.
float linear(float p_c) {
	return p_c < 0.04045f ? p_c / 12.92f : std::pow((p_c + 0.055f) / 1.055f, 2.4f);
}

} // namespace

class GLSceneBlocksTest : public GLDriverTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;

	void SetUp() override {
		GLDriverTest::SetUp();
		// Without storage from the base fixture the scene stays null, which TearDown checks for.
		if (!storage) {
			return;
		}
		// Set before the scene is initialized; the first test expects the resulting texel size,
		// 1/2048, at byte 368.
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 2048);
		scene = memnew(RasterizerSceneGLES3);
		scene->storage = storage;
		scene->initialize();
	}
	void TearDown() override {
		// The scene keeps a pointer to the base fixture's storage, so it is deleted before the
		// base tears down.
		if (scene) {
			memdelete(scene);
		}
		GLDriverTest::TearDown();
	}
	// Creates a light and an instance of it and returns the instance. Storage setters need the
	// light itself, which light_rid() looks up from the instance.
	RID light_instance(RR::LightType p_type, const Transform &p_transform = Transform()) {
		const RID instance = scene->light_instance_create(storage->light_create(p_type));
		scene->light_instance_set_transform(instance, p_transform);
		return instance;
	}
	RID light_rid(RID p_instance) {
		return scene->light_instance_owner.get_or_null(p_instance)->light;
	}
};

TEST_F(GLSceneBlocksTest, SceneDataTakesTheClearColourWithoutEnvironmentAndTheEnvironmentsOtherwise) {
	GL_TEST_REQUIRE_CONTEXT();
	CameraMatrix projection;
	projection.set_perspective(60, 1, 0.1f, 50);
	storage->frame.clear_color = Color(0.5f, 0.25f, 1, 1);
	const std::vector<float> clear_linear = { linear(0.5f), linear(0.25f), 1, 1 };
	const GLuint ubo = scene->state.scene_ubo;

	scene->_setup_environment(nullptr, projection, Transform(), false);
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 256, 8), { clear_linear[0], clear_linear[1], 1, 1, clear_linear[0], clear_linear[1], 1, 1 }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 300, 1), { 0 })); // fog off
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 320, 2), { 1, 1 }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 368, 4), { 1.0f / 2048, 1.0f / 2048, storage->frame.time[0], float(projection.get_z_far()) }));

	const RID env_rid = scene->environment_create();
	scene->environment_set_background(env_rid, RR::ENV_BG_COLOR);
	scene->environment_set_bg_color(env_rid, Color(1, 0.5f, 0, 1));
	scene->environment_set_bg_energy(env_rid, 2);
	scene->environment_set_fog(env_rid, true, Color(0.25f, 0.25f, 0.25f, 0.5f), Color(1, 1, 1), 0.3f);
	RasterizerSceneGLES3::Environment *env = scene->environment_owner.get_or_null(env_rid);
	scene->_setup_environment(env, projection, Transform(), false);
	// The energy of 2 is not multiplied into the background colour: red stays 1 and the 2 has its
	// own word at byte 324. The last of these eight floats is byte 272 + 28 = 300, the fog switch,
	// now on.
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 272, 8), { 1, linear(0.5f), 0, 1, linear(0.25f), linear(0.25f), linear(0.25f), 1 }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 324, 1), { 2 }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 416, 1), { 0.5f })); // density: the fog colour's alpha
	// Depth and transmit fog are on by default, height fog off.
	uint32_t flags[3];
	// These switches are integers. The bits of integer 1 read as a float are about 1e-45, which
	// floats_near could not tell from 0, so they are copied into a uint32_t and compared exactly.
	std::vector<float> words = buffer_floats(ubo, 404, 1);
	memcpy(&flags[0], words.data(), 4);
	words = buffer_floats(ubo, 424, 1);
	memcpy(&flags[1], words.data(), 4);
	words = buffer_floats(ubo, 432, 1);
	memcpy(&flags[2], words.data(), 4);
	EXPECT_EQ(flags[0], 1u);
	EXPECT_EQ(flags[1], 1u);
	EXPECT_EQ(flags[2], 0u);
	// A pass without fog (shadows, probes) turns it off whatever the environment says.
	scene->_setup_environment(env, projection, Transform(), true);
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 300, 1), { 0 }));
	scene->free(env_rid);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneBlocksTest, PositionalLightsFillTheirArraysInViewSpace) {
	GL_TEST_REQUIRE_CONTEXT();
	const Transform camera(Basis(), Vector3(0, 0, 5));
	const Transform camera_inverse = camera.affine_inverse();
	const RID ranged = light_instance(RR::LIGHT_OMNI, Transform(Basis(), Vector3(1, 2, 3)));
	storage->light_set_param(light_rid(ranged), RR::LIGHT_PARAM_RANGE, 2);
	const RID pointlike = light_instance(RR::LIGHT_OMNI);
	storage->light_set_param(light_rid(pointlike), RR::LIGHT_PARAM_RANGE, 0);
	storage->light_set_negative(light_rid(pointlike), true);
	const RID spot = light_instance(RR::LIGHT_SPOT);
	const RID sun = light_instance(RR::LIGHT_DIRECTIONAL);
	// The directional light sits between the two omnis to show that each type is counted and
	// indexed separately: pointlike is third in this list but gets light_index 1.
	RID lights[] = { ranged, sun, pointlike, spot };
	// A recognisable pass number, which every light that was set up must carry in last_pass
	// afterwards.
	scene->render_pass = 7;
	scene->_setup_lights(lights, 4, camera_inverse, CameraMatrix(), RID());

	EXPECT_EQ(scene->state.omni_light_count, 2);
	EXPECT_EQ(scene->state.spot_light_count, 1);
	EXPECT_EQ(scene->state.directional_light_count, 1);
	EXPECT_EQ(scene->directional_lights[0], scene->light_instance_owner.get_or_null(sun));
	const float pi = float(Math_PI);
	const GLuint omni = scene->state.omni_array_ubo;
	// The camera at z = 5 moves the light from z = 3 to -2 in view space, and the fourth component
	// is the inverse range, 1 / 2.
	EXPECT_TRUE(floats_near(buffer_floats(omni, 0, 4), { 1, 2, -2, 0.5f }));
	EXPECT_TRUE(floats_near(buffer_floats(omni, 32, 4), { pi, pi, pi, 0 }));
	// Array elements are 160 bytes apart. A range of 0 gives a finite inverse of 1000 instead of a
	// division by zero.
	EXPECT_TRUE(floats_near(buffer_floats(omni, 160, 4), { 0, 0, -5, 1000 }));
	// A negative light keeps the magnitude of its colour, pi per channel here, and flips the sign.
	EXPECT_TRUE(floats_near(buffer_floats(omni, 160 + 32, 4), { -pi, -pi, -pi, 0 }));
	// The spot looks down -Z with its cone's cosine and the specular amount.
	const GLuint spots = scene->state.spot_array_ubo;
	EXPECT_TRUE(floats_near(buffer_floats(spots, 16, 3), { 0, 0, -1 }));
	EXPECT_TRUE(floats_near(buffer_floats(spots, 48, 4), { 1, std::cos(pi / 4), 0.5f, 0 }));
	EXPECT_EQ(scene->light_instance_owner.get_or_null(pointlike)->light_index, 1);
	for (RID rid : lights) {
		EXPECT_EQ(scene->light_instance_owner.get_or_null(rid)->last_pass, 7u);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneBlocksTest, AnOmniShadowSlotBecomesItsAtlasRectangleAndABrokenKeyDropsTheLight) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas_rid = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas_rid, 4096);
	scene->shadow_atlas_set_quadrant_subdivision(atlas_rid, 3, 4); // 2 per side: 1024 px slots
	RasterizerSceneGLES3::ShadowAtlas *atlas = scene->shadow_atlas_owner.get_or_null(atlas_rid);
	RID omni = light_instance(RR::LIGHT_OMNI);
	storage->light_set_shadow(light_rid(omni), true);
	// The key holds the quadrant from bit 27 up and the slot in the low bits. Quadrant 3 starts at
	// (2048, 2048) and its slot 3 lies 1024 further on both axes, so the origin is 3072 / 4096 =
	// 0.75. The slot is 0.25 wide, halved to 0.125 for one paraboloid.
	atlas->shadow_owners[omni] = (3u << 27) | 3u;
	scene->_setup_lights(&omni, 1, Transform(), CameraMatrix(), atlas_rid);
	ASSERT_EQ(scene->state.omni_light_count, 1);
	// Vertical detail: the paraboloid halves sit side by side.
	EXPECT_TRUE(floats_near(buffer_floats(scene->state.omni_array_ubo, 48, 8), { 0, 0, 0.5f, 1, 0.75f, 0.75f, 0.125f, 0.25f }));

	// The quadrant has four slots, 0 to 3, so slot 9 does not exist.
	atlas->shadow_owners[omni] = (3u << 27) | 9u;
	// A new pass number shows that the dropped light is also left unstamped.
	scene->render_pass = 3;
	scene->_setup_lights(&omni, 1, Transform(), CameraMatrix(), atlas_rid);
	EXPECT_EQ(scene->state.omni_light_count, 0);
	EXPECT_EQ(errors->last(), "Condition \"shadow >= (uint32_t)shadow_atlas->quadrants[quadrant].shadows.size()\" is true. Continuing.");
	EXPECT_EQ(errors->errors.back().function, "_setup_lights");
	EXPECT_NE(scene->light_instance_owner.get_or_null(omni)->last_pass, 3u);
	// Removes the entry with the impossible slot before the atlas is freed.
	atlas->shadow_owners.clear();
	scene->free(atlas_rid);
}

TEST_F(GLSceneBlocksTest, DirectionalSplitsShareTheLightsRectangle) {
	GL_TEST_REQUIRE_CONTEXT();
	RID sun = light_instance(RR::LIGHT_DIRECTIONAL);
	storage->light_set_shadow(light_rid(sun), true);
	storage->light_directional_set_shadow_mode(light_rid(sun), RR::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
	RasterizerSceneGLES3::LightInstance *li = scene->light_instance_owner.get_or_null(sun);
	// Assigned by hand, as no shadow pass runs here: the light owns the whole 2048 texture, which
	// its two splits divide into halves.
	li->directional_rect = Rect2(0, 0, 2048, 2048);
	// The arguments after the transforms are the far distance, the split distance and the split's
	// index; the split distances 4 and 9 are read back at byte 352.
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), Transform(), 10, 4, 0, 1);
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), Transform(), 20, 9, 1, 1);
	scene->_setup_lights(&sun, 1, Transform(), CameraMatrix(), RID());
	// Index 0 refers to the list of directional lights that _setup_lights has just filled, so that
	// call must come first.
	scene->_setup_directional_light(0, Transform(), true);
	const GLuint ubo = scene->state.directional_ubo;
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 16, 4), { 0, 0, -1, 1 }));
	// The clamp keeps the last split: the upper half of the texture.
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 64, 4), { 0, 0.5f, 1, 0.5f }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 352, 2), { 4, 9 }));
	// Split 0 maps clip space onto the lower half: (-1, -1) to (0, 0), (1, 1) to (1, 0.5).
	const std::vector<float> m = buffer_floats(ubo, 96, 16);
	// The matrix is stored by columns: elements 0 and 5 are the x and y scales, 12 and 13 the
	// offsets. For y, 1 * 0.25 + 0.25 = 0.5, the top of the lower half.
	EXPECT_TRUE(floats_near({ m[0], m[5], m[12], m[13] }, { 0.5f, 0.25f, 0.5f, 0.25f }));
	EXPECT_EQ(scene->directional_light, li);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneBlocksTest, ProbesWithACellFillTheReflectionArray) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas, 1024);
	scene->reflection_atlas_set_subdivision(atlas, 16); // 4 per side: 256 px cells
	const RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_as_interior(probe, true);
	storage->reflection_probe_set_interior_ambient(probe, Color(1, 0.5f, 0, 1));
	storage->reflection_probe_set_interior_ambient_energy(probe, 2);
	storage->reflection_probe_set_extents(probe, Vector3(1, 2, 3));
	RID placed[3];
	for (RID &rid : placed) {
		rid = scene->reflection_probe_instance_create(probe);
	}
	// The first two take cells 0 and 1; the third has none and is left out.
	scene->reflection_probe_instance_begin_render(placed[0], atlas);
	scene->reflection_probe_instance_begin_render(placed[1], atlas);
	// Listed in reverse, so the probe without a cell comes first and must not use up an array
	// element: placed[1] goes to element 0 and placed[0] to element 1.
	RID culled[3] = { placed[2], placed[1], placed[0] };
	scene->_setup_reflections(culled, 3, Transform(), atlas, nullptr);
	EXPECT_EQ(errors->last(), "Condition \"rpi->reflection_atlas_index < 0\" is true. Continuing.");
	ASSERT_EQ(scene->state.reflection_probe_count, 2);
	const GLuint ubo = scene->state.reflection_array_ubo;
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 0, 4), { 1, 2, 3, 0 }));
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 32, 4), { 1, 0, 1, 0 }));
	// Here the energy is multiplied into the linear colour: 2 * 0.214 is about 0.428 for green.
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 48, 4), { 2, 2 * linear(0.5f), 0, 0 }));
	// Cell 1 is the second column of the first row: 256 / 1024 = 0.25 across, 0 down, and 0.25 in
	// size.
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 64, 4), { 0.25f, 0, 0.25f, 0.25f })); // cell 1
	// Reflection elements are 144 bytes apart, so this reads the same field of element 1.
	EXPECT_TRUE(floats_near(buffer_floats(ubo, 144 + 64, 4), { 0, 0, 0.25f, 0.25f })); // cell 0
	EXPECT_EQ(scene->reflection_probe_instance_owner.get_or_null(placed[0])->reflection_index, 1);
	// The instances go before the atlas and the probe they were set up with.
	for (RID rid : placed) {
		scene->free(rid);
	}
	scene->free(atlas);
	storage->free(probe);
}

} // namespace QV_TEST_UNIT
