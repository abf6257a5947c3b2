// The 3D renderer's set-up and its records: what initialize() makes, the
// shadow atlas's slot hand-out, the directional shadow size, environments,
// light and GI probe instances, and free() of each kind.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "tests/drivers/shadow_coverage_cases.h"

#include <functional>
#include <vector>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerSceneGLES3::ShadowAtlas Atlas;

namespace {

// Hand-moved clock that SetUp gives the scene as its ticks_msec, so the age of a shadow slot
// depends on these tests alone and not on how fast they run. SetUp puts it back to 10000, so no
// fixture test inherits another's time.
uint64_t scene_test_now = 0;
uint64_t scene_test_ticks() {
	return scene_test_now;
}

// Returns the width of level 0, or 0 if the query writes nothing. A cube map is bound as
// GL_TEXTURE_CUBE_MAP but can only be queried one face at a time, hence the separate p_face; for a
// 2D texture both are GL_TEXTURE_2D. Afterwards p_target is left bound to 0, not to what was bound
// before.
GLint texture_side(GLenum p_target, GLenum p_face, GLuint p_texture) {
	GLint width = 0;
	GLLoader::gl.BindTexture(p_target, p_texture);
	GLLoader::gl.GetTexLevelParameteriv(p_face, 0, GL_TEXTURE_WIDTH, &width);
	GLLoader::gl.BindTexture(p_target, 0);
	return width;
}

} // namespace

// Gives each test a renderer of its own, apart from the driver's. It is only constructed and wired
// up, not initialized: the tests on records and slot bookkeeping don't need the objects
// initialize() makes, and a test that does calls it itself.
class GLSceneSetupTest : public GLDriverTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;

	void SetUp() override {
		GLDriverTest::SetUp();
		// Without storage the scene stays null. TearDown checks for that, and each test body has
		// to pass GL_TEST_REQUIRE_CONTEXT before it touches the scene.
		if (!storage) {
			return;
		}
		scene = memnew(RasterizerSceneGLES3);
		scene->storage = storage;
		scene->ticks_msec = scene_test_ticks;
		scene_test_now = 10000;
	}
	void TearDown() override {
		// The scene holds a pointer to the storage, so it goes before the base class takes down
		// what it set up.
		if (scene) {
			memdelete(scene);
		}
		GLDriverTest::TearDown();
	}
	// Returns the light instance, not the light under it: the atlas functions take instances, and
	// the instance is what the tests free.
	RID omni_instance() {
		return scene->light_instance_create(storage->light_create(RR::LIGHT_OMNI));
	}
	// A 4096 atlas with 1, 4, 16 and 64 slots in quadrants 0 to 3.
	RID graded_atlas() {
		const RID atlas = scene->shadow_atlas_create();
		scene->shadow_atlas_set_size(atlas, 4096);
		// These give 1, 2, 4 and 8 slots per side. In a 4096 atlas a quadrant is 2048 px wide, so
		// the slots are 2048, 1024, 512 and 256 px, and the quadrant number tells which slot size
		// a light was given.
		const int requests[4] = { 1, 4, 16, 64 };
		for (int q = 0; q < 4; q++) {
			scene->shadow_atlas_set_quadrant_subdivision(atlas, q, requests[q]);
		}
		return atlas;
	}
	// The quadrant of a light's slot in an atlas, -1 without one.
	int quadrant_of(RID p_atlas, RID p_light) {
		// p_atlas must be a live atlas, as the result isn't checked. The stored key holds the
		// quadrant in the bits from QUADRANT_SHIFT up, so the shift drops the slot part. Having no
		// entry gives -1, which keeps it apart from quadrant 0.
		const Atlas *atlas = scene->shadow_atlas_owner.get_or_null(p_atlas);
		const Map<RID, uint32_t>::Element *e = atlas->shadow_owners.find(p_light);
		return e ? int(e->value() >> Atlas::QUADRANT_SHIFT) : -1;
	}
};

TEST_F(GLSceneSetupTest, InitializeMakesTheFixedObjectsAndSizesTheLightArraysByTheBlockLimit) {
	GL_TEST_REQUIRE_CONTEXT();
	GLint block_limit = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block_limit);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Not a power of two: set-up has to round it up, and the size checks below expect 4096.
	settings->set("rendering/quality/directional_shadow/size", 3000);
	struct Case {
		int max_lights; // the setting; 0 leaves the default
		int expected_lights;
	};
	// A light takes 160 bytes of the uniform block, so a limit of 65536 gives 409 lights and 16384
	// gives 102, with 4096 as the ceiling. Sixteen lights need only 2560 bytes, so there the
	// setting decides.
	const Case cases[] = { { 0, MIN(block_limit / 160, 4096) }, { 16, 16 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.max_lights);
		// The default case has to run first, since a value written here stays in the settings for
		// the passes that follow.
		if (c.max_lights) {
			settings->set("rendering/limits/rendering/max_renderable_lights", c.max_lights);
		}
		// Made after the settings are written, so the construction and initialize() both see the
		// values of this case.
		RasterizerSceneGLES3 *fresh = memnew(RasterizerSceneGLES3);
		fresh->storage = storage;
		fresh->initialize();
		EXPECT_EQ(fresh->state.max_ubo_lights, c.expected_lights);
		// Same rule with other record sizes: a 65536 byte block holds 455 reflections of 144
		// bytes, or 1365 bones of 48.
		EXPECT_EQ(fresh->state.max_ubo_reflections, MIN(block_limit / 144, 1024));
		EXPECT_EQ(fresh->state.max_skeleton_bones, MIN(block_limit / 48, 2048));
		EXPECT_EQ(fresh->render_list.capacity, 65536);
		EXPECT_EQ(fresh->directional_shadow.size, 4096);
		EXPECT_EQ(texture_side(GL_TEXTURE_2D, GL_TEXTURE_2D, fresh->directional_shadow.depth), 4096);
		ASSERT_EQ(fresh->shadow_cubemaps.size(), 5);
		ASSERT_EQ(fresh->reflection_cubemaps.size(), 5);
		for (int i = 0; i < 5; i++) {
			// The sides run 512, 256, 128, 64, 32. A cube map needs storage for its other faces
			// too, so the two checks look at faces other than the first.
			EXPECT_EQ(texture_side(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, fresh->shadow_cubemaps[i].cubemap), 512 >> i);
			EXPECT_EQ(texture_side(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, fresh->reflection_cubemaps[i].cubemap), 512 >> i);
		}
		ASSERT_EQ(fresh->exposure_chain.size(), 6);
		// Each side is a third of the one before, down to the single pixel that ends the chain.
		const int sides[6] = { 243, 81, 27, 9, 3, 1 };
		for (int i = 0; i < 6; i++) {
			EXPECT_EQ(texture_side(GL_TEXTURE_2D, GL_TEXTURE_2D, fresh->exposure_chain[i].color), sides[i]);
		}
		EXPECT_TRUE(fresh->default_material.is_valid());
		EXPECT_TRUE(fresh->overdraw_shader.is_valid());
		// The scene program builds with the defines set-up gave it.
		EXPECT_TRUE(fresh->state.scene_program.bind());
		fresh->state.scene_program.unbind();
		memdelete(fresh);
	}
	// The settings are one object shared by the whole process, so the limit of 16 must not reach
	// the tests that run later.
	settings->set("rendering/limits/rendering/max_renderable_lights", 4096);
	// Set-up must report nothing; whatever was captured fails the test with its own text.
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

// The driver reads the settings the 3D renderer is sized by when it starts:
// changed afterwards (before the first 3D view makes the renderer's GL
// objects) they change nothing until the next start.
TEST_F(GLDriverTest, TheRendererIsSizedByTheSettingsOfItsStart) {
	GL_TEST_REQUIRE_CONTEXT();
	GLint block_limit = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block_limit);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// The two values of a row differ so that each result shows which one was read. For the shadow
	// size, 1000 rounds up to 1024, while 3000 would give 4096.
	const struct {
		const char *name;
		int at_start, later;
	} changed[] = {
		{ "rendering/limits/rendering/max_renderable_elements", 2048, 4096 },
		{ "rendering/limits/rendering/max_renderable_lights", 16, 32 },
		{ "rendering/limits/rendering/max_renderable_reflections", 8, 16 },
		{ "rendering/limits/buffers/immediate_buffer_size_kb", 64, 128 },
		{ "rendering/quality/directional_shadow/size", 1000, 3000 },
	};
	std::vector<Variant> before;
	for (const auto &c : changed) {
		before.push_back(settings->get(c.name));
		settings->set(c.name, c.at_start);
	}
	// Must stand between the two rounds of writes: the start reads the first values, and the
	// second ones come too late for it.
	restart_driver();
	for (const auto &c : changed) {
		settings->set(c.name, c.later);
	}
	// Fetched after the restart, so that it is the renderer this start made.
	RasterizerSceneGLES3 *started = driver->scene;
	started->initialize();
	EXPECT_EQ(started->render_list.capacity, 2048);
	EXPECT_EQ(started->state.max_ubo_lights, MIN(block_limit / 160, 16));
	EXPECT_EQ(started->state.max_ubo_reflections, MIN(block_limit / 144, 8));
	EXPECT_EQ(started->state.immediate_buffer_size, 64 * 1024);
	EXPECT_EQ(started->directional_shadow.size, 1024);
	EXPECT_EQ(texture_side(GL_TEXTURE_2D, GL_TEXTURE_2D, started->directional_shadow.depth), 1024);
	// The checks above are EXPECTs, which carry on after a failure, so the old settings are put
	// back even when one of them fails.
	for (size_t i = 0; i < before.size(); i++) {
		settings->set(changed[i].name, before[i]);
	}
}

TEST_F(GLSceneSetupTest, QuadrantSubdivisionsRoundToSquareGridsAndOrderMostSubdividedFirst) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas = scene->shadow_atlas_create();
	const struct {
		int request;
		// The side is the smallest power of two whose square holds the request: 3 fits in 2 x 2,
		// while 8 doesn't and gets 4 x 4, which is 16 slots. A request of 0 leaves the quadrant
		// without slots.
		uint32_t per_side;
	} cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 8, 4 }, { 16, 4 }, { 64, 8 }, { 256, 16 }, { 1024, 32 } };
	for (const auto &c : cases) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, c.request);
		const Atlas *a = scene->shadow_atlas_owner.get_or_null(atlas);
		EXPECT_EQ(a->quadrants[0].subdivision, c.per_side) << c.request;
		EXPECT_EQ(a->quadrants[0].shadows.size(), int(c.per_side * c.per_side)) << c.request;
	}
	scene->free(atlas);

	const RID graded = graded_atlas();
	const Atlas *a = scene->shadow_atlas_owner.get_or_null(graded);
	EXPECT_EQ(a->size, 4096);
	// Quadrant 3 has the most slots per side (8) and so comes first. The smallest subdivision is
	// the 1 per side of quadrant 0, which makes the largest slots.
	EXPECT_EQ((std::vector<int>(a->quadrant_order, a->quadrant_order + 4)), (std::vector<int>{ 3, 2, 1, 0 }));
	EXPECT_EQ(a->smallest_subdivision, 1u);
	const GLuint depth = a->depth;
	scene->shadow_atlas_set_size(graded, 4000); // rounds to the same size: nothing changes
	EXPECT_EQ(a->depth, depth);

	// Three refused calls, one report each: quadrant 4 where only 0 to 3 exist, a subdivision that
	// is too large, and a negative size. Clearing first makes the count theirs alone.
	errors->clear();
	scene->shadow_atlas_set_quadrant_subdivision(graded, 4, 1);
	scene->shadow_atlas_set_quadrant_subdivision(graded, 0, 16384);
	scene->shadow_atlas_set_size(graded, -1);
	EXPECT_EQ(errors->count(), 3u);
	EXPECT_TRUE(errors->has("Condition \"p_size < 0\" is true."));
	scene->free(graded);
}

TEST_F(GLSceneSetupTest, LightsGetSlotsByCoverageAndRedrawOnlyWhenTheirVersionChanges) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas = graded_atlas();
	const RID wide = omni_instance();
	// 30% of a 2048 quadrant wants 1024 px slots: quadrant 1 (2 per side).
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, wide, 0.3f, 1));
	EXPECT_EQ(quadrant_of(atlas, wide), 1);
	// Same version in the same slot: what is drawn there still holds. Version 2 below asks for a
	// redraw, but the light doesn't move to another slot.
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, wide, 0.3f, 1));
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, wide, 0.3f, 2));
	EXPECT_EQ(quadrant_of(atlas, wide), 1);

	// No coverage: the smallest slots do.
	const RID tiny = omni_instance();
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, tiny, 0.0f, 1));
	EXPECT_EQ(quadrant_of(atlas, tiny), 3);
	// The light instance keeps its own set of the atlases it has a slot in. It mirrors the owner
	// map of the atlas, and both sides must change together.
	EXPECT_EQ(scene->light_instance_owner.get_or_null(tiny)->shadow_atlases.size(), 1);

	// An atlas without size or slots gives nothing.
	const RID empty = scene->shadow_atlas_create();
	// The slot this light holds in the first atlas doesn't count here; each atlas is asked for
	// itself.
	EXPECT_FALSE(scene->shadow_atlas_update_light(empty, wide, 0.3f, 1));
	for (RID rid : { atlas, empty, wide, tiny }) {
		scene->free(rid);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneSetupTest, CoveragesOutsideTheScreenGetTheSmallestOrLargestSlots) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas = graded_atlas(); // the subdivisions the cases expect
	for (const shadow_coverage_cases::Case &c : shadow_coverage_cases::CASES) {
		SCOPED_TRACE(c.coverage);
		const RID light = omni_instance();
		EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, light, c.coverage, 1));
		EXPECT_EQ(quadrant_of(atlas, light), c.quadrant);
		// Freed in each pass so that its slot is open to the next case. Quadrant 0 has a single
		// slot, and a light left in it would push a later one elsewhere.
		scene->free(light);
	}
	scene->free(atlas);
	EXPECT_EQ(errors->count(), 0u);
}

// A slot can be taken when two things hold: its light wasn't marked visible in the current pass,
// and the slot was given long enough ago. The steps below fail one condition at a time, then meet
// both.
TEST_F(GLSceneSetupTest, SlotsOfUnseenLightsAreTakenOnlyOnceOldEnough) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 1024);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1); // one slot in all
	const RID first = omni_instance();
	const RID second = omni_instance();
	scene->set_scene_pass(1);
	scene->light_instance_mark_visible(first);
	// The slot is given at time 10000, from which the ages below count.
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, first, 0.5f, 1));

	// Visible in this pass: the slot stays its own.
	scene_test_now += 1000;
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, second, 0.5f, 1));
	// Not seen in the next pass, but given only 100 ms ago: kept.
	scene->set_scene_pass(2);
	// Back to 10100, which leaves the age as the only thing that protects the slot.
	scene_test_now -= 900;
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, second, 0.5f, 1));
	// 500 ms old: taken, and the first light forgets the atlas.
	scene_test_now += 400;
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, second, 0.5f, 1));
	EXPECT_EQ(quadrant_of(atlas, second), 0);
	EXPECT_EQ(quadrant_of(atlas, first), -1);
	// The eviction has to clear the light's own set too, or the light would still name an atlas
	// where it has no slot.
	EXPECT_EQ(scene->light_instance_owner.get_or_null(first)->shadow_atlases.size(), 0);
	for (RID rid : { atlas, first, second }) {
		scene->free(rid);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneSetupTest, FreeingALightEmptiesItsSlotInEveryAtlasAndFreeingAnAtlasReleasesItsLights) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID a = graded_atlas();
	const RID b = graded_atlas();
	const RID light = omni_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, light, 0.3f, 1));
	// The light now has a slot in two atlases, so the one free() below has to reach both through
	// the light's set.
	ASSERT_TRUE(scene->shadow_atlas_update_light(b, light, 0.3f, 1));
	EXPECT_TRUE(scene->free(light));
	for (RID rid : { a, b }) {
		const Atlas *atlas = scene->shadow_atlas_owner.get_or_null(rid);
		// Ownership is recorded twice in an atlas, in the map from light to slot and in the slot
		// itself. Both must be empty, or the slot would still name a freed light.
		EXPECT_TRUE(atlas->shadow_owners.empty());
		for (const Atlas::Quadrant &q : atlas->quadrants) {
			for (int i = 0; i < q.shadows.size(); i++) {
				EXPECT_FALSE(q.shadows[i].owner.is_valid());
			}
		}
	}
	const RID other = omni_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, other, 0.3f, 1));
	// The other direction: the atlas goes first, and the light that outlives it must drop it from
	// its set.
	EXPECT_TRUE(scene->free(a));
	EXPECT_EQ(scene->light_instance_owner.get_or_null(other)->shadow_atlases.size(), 0);
	EXPECT_TRUE(scene->free(b));
	EXPECT_TRUE(scene->free(other));
	// A handle the scene doesn't own gives false without a report, as the error count below
	// confirms.
	EXPECT_FALSE(scene->free(RID()));
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneSetupTest, DirectionalShadowSizeSplitsBetweenLightsAndSplits) {
	GL_TEST_REQUIRE_CONTEXT();
	// Set directly, without initialize(): the split is worked out from this number and needs no
	// texture.
	scene->directional_shadow.size = 4096;
	const RID light = storage->light_create(RR::LIGHT_DIRECTIONAL);
	const RID instance = scene->light_instance_create(light);
	const struct {
		int lights;
		RR::LightDirectionalShadowMode mode;
		int size;
	} cases[] = {
		{ 1, RR::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 4096 },
		{ 1, RR::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 2048 },
		{ 2, RR::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 2048 },
		{ 2, RR::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 1024 },
	};
	for (const auto &c : cases) {
		scene->set_directional_shadow_count(c.lights);
		storage->light_directional_set_shadow_mode(light, c.mode);
		EXPECT_EQ(scene->get_directional_light_shadow_size(instance), c.size);
	}
	// With no light there is nothing to divide the size between, so the call reports it and
	// returns 0.
	scene->set_directional_shadow_count(0);
	EXPECT_EQ(scene->get_directional_light_shadow_size(instance), 0);
	EXPECT_EQ(errors->last(), "Condition \"directional_shadow.light_count == 0\" is true. Returned: 0");
	scene->free(instance);
}

TEST_F(GLSceneSetupTest, EnvironmentsAndInstancesKeepWhatTheyAreGiven) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID env = scene->environment_create();
	EXPECT_TRUE(scene->is_environment(env));
	EXPECT_FALSE(scene->is_environment(RID()));
	EXPECT_EQ(scene->environment_get_background(env), RR::ENV_BG_CLEAR_COLOR);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(env), 0);
	// Points at the live record, so the checks after the setters below see what those setters
	// wrote.
	const RasterizerSceneGLES3::Environment *e = scene->environment_owner.get_or_null(env);
	EXPECT_TRUE(e->fog_depth_enabled && e->fog_transmit_enabled && !e->fog_enabled);
	// One bit per glow level: bits 2 and 4 are on, which is 4 + 16 = 20.
	EXPECT_EQ(e->glow_levels, (1 << 2) | (1 << 4));
	// Radius comes first, intensity second.
	scene->environment_set_ssao(env, true, 3, 7, 0, 1, 0.01f, 0, 0, Color(), RR::ENV_SSAO_QUALITY_HIGH, RR::ENV_SSAO_BLUR_2x2, 2);
	EXPECT_FLOAT_EQ(e->ssao_radius, 3);
	EXPECT_FLOAT_EQ(e->ssao_intensity, 7);
	EXPECT_FLOAT_EQ(e->ssao_edge_sharpness, 2);
	scene->environment_set_fog(env, true, 1, 2, RID()); // the gradient form changes nothing
	EXPECT_FALSE(e->fog_enabled);

	// Omni and spot lights keep one shadow transform; a directional light four.
	const RID spot = scene->light_instance_create(storage->light_create(RR::LIGHT_SPOT));
	const RID sun = scene->light_instance_create(storage->light_create(RR::LIGHT_DIRECTIONAL));
	// Asks for pass 3, yet the values land in transform 0, the only one a spot light uses. The
	// same pass on the directional light below lands in transform 3.
	scene->light_instance_set_shadow_transform(spot, CameraMatrix(), Transform(), 9, 0, 3, 1);
	EXPECT_FLOAT_EQ(scene->light_instance_owner.get_or_null(spot)->shadow_transforms[0].far_plane, 9);
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), Transform(), 5, 2, 3, 1);
	EXPECT_FLOAT_EQ(scene->light_instance_owner.get_or_null(sun)->shadow_transforms[3].split, 2);
	EXPECT_EQ(errors->count(), 0u);
	// Pass 4 is one past the last of the four transforms, so it must be refused with a single
	// report.
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), Transform(), 5, 2, 4, 1);
	EXPECT_EQ(errors->count(), 1u);

	// Guards on handles of another kind.
	struct Case {
		std::function<void()> call;
		const char *report;
	};
	const std::vector<Case> cases = {
		{ [&] { EXPECT_EQ(scene->environment_get_background(spot), RR::ENV_BG_MAX); }, "Condition \"!env\" is true. Returned: RedoruRezize::ENV_BG_MAX" },
		{ [&] { EXPECT_EQ(scene->environment_get_canvas_max_layer(spot), -1); }, "Condition \"!env\" is true. Returned: -1" },
		{ [&] { scene->environment_set_bg_energy(spot, 2); }, "Condition \"!env\" is true." },
		{ [&] { scene->light_instance_mark_visible(env); }, "Condition \"!light_instance\" is true." },
		{ [&] { EXPECT_FALSE(scene->light_instance_create(env).is_valid()); }, "Method failed. Returning: RID()" },
		{ [&] { scene->gi_probe_instance_set_bounds(env, Vector3(1, 1, 1)); }, "Condition \"!gipi\" is true." },
	};
	for (const Case &c : cases) {
		// Cleared for each case, so that the last report can only come from this call.
		errors->clear();
		c.call();
		EXPECT_EQ(errors->last(), c.report);
	}

	const RID gipi = scene->gi_probe_instance_create();
	scene->gi_probe_instance_set_bounds(gipi, Vector3(4, 5, 6));
	EXPECT_EQ(scene->gi_probe_instance_owner.get_or_null(gipi)->bounds, Vector3(4, 5, 6));
	for (RID rid : { env, spot, sun, gipi }) {
		EXPECT_TRUE(scene->free(rid));
	}
}

TEST_F(GLSceneSetupTest, ReflectionProbesClaimACellAndFilterOneLevelPerStep) {
	GL_TEST_REQUIRE_CONTEXT();
	ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 256);
	// The fixture leaves this out, but drawing and filtering need the cube maps and programs it
	// makes.
	scene->initialize();
	const RID atlas_rid = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas_rid, 256);
	scene->reflection_atlas_set_subdivision(atlas_rid, 4); // 2 per side: 128 px cells
	const RasterizerSceneGLES3::ReflectionAtlas *atlas = scene->reflection_atlas_owner.get_or_null(atlas_rid);
	ASSERT_EQ(atlas->reflections.size(), 4);
	// Cells of 128 are drawn from the 256 cube map (the largest up to twice the cell).
	EXPECT_EQ(scene->reflection_cubemaps[scene->_reflection_cubemap_for(atlas)].size, 256);

	const RID probe = storage->reflection_probe_create();
	std::vector<RID> instances;
	for (int i = 0; i < 5; i++) {
		instances.push_back(scene->reflection_probe_instance_create(probe));
	}
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(instances[0]));
	// Four probes take the four cells in order. The fifth is turned away, and a probe that asks
	// again gets its own cell back, not another one.
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(scene->reflection_probe_instance_begin_render(instances[i], atlas_rid));
	}
	EXPECT_FALSE(scene->reflection_probe_instance_begin_render(instances[4], atlas_rid)); // full
	EXPECT_TRUE(scene->reflection_probe_instance_begin_render(instances[3], atlas_rid)); // keeps its cell
	EXPECT_EQ(scene->reflection_probe_instance_owner.get_or_null(instances[3])->reflection_atlas_index, 3);
	EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(instances[3]));

	// The faces the server drew: one flat colour, which level 0 copies as is.
	const RasterizerSceneGLES3::ReflectionCubeMap &cube = scene->reflection_cubemaps[scene->_reflection_cubemap_for(atlas)];
	for (int face = 0; face < 6; face++) {
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[face]);
		GLLoader::gl.ClearColor(0.25f, 0.5f, 0.75f, 1);
		GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	const RID filtered = instances[3]; // cell 3: x 128, y 128
	// There are six levels and each step filters one, so the first five return false and the sixth
	// returns true.
	for (int step = 0; step < 5; step++) {
		EXPECT_FALSE(scene->reflection_probe_instance_postprocess_step(filtered)) << step;
	}
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(filtered));
	errors->clear();
	// A step too many is reported but still returns true, so a caller that repeats until true
	// comes to an end.
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(filtered));
	EXPECT_EQ(errors->last(), "Condition \"rpi->render_step >= 6\" is true. Returned: true");
	errors->clear();
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, atlas->fbo[0]);
	// Cell 3 covers 128 to 255 both ways, so x 192 is its middle. Its halves are 64 px high, from
	// 128 and from 192, with their middles at 160 and 224.
	for (int y : { 160, 224 }) { // one point in each paraboloid half
		float rgba[4] = {};
		GLLoader::gl.ReadPixels(192, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
		EXPECT_NEAR(rgba[0], 0.25f, 0.01f) << y;
		EXPECT_NEAR(rgba[1], 0.5f, 0.01f) << y;
		EXPECT_NEAR(rgba[2], 0.75f, 0.01f) << y;
	}
	// The reads above left the atlas framebuffer bound; later drawing expects the system one.
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);

	// Fewer cells send every probe back to idle.
	scene->reflection_atlas_set_subdivision(atlas_rid, 0);
	EXPECT_FALSE(scene->reflection_probe_instance_has_reflection(filtered));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(filtered));
	for (RID rid : instances) {
		EXPECT_TRUE(scene->free(rid));
	}
	EXPECT_TRUE(scene->free(atlas_rid));
	// The probe belongs to the storage, not to the scene, so it is freed there, once its instances
	// are gone.
	storage->free(probe);
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

// Sizing an atlas makes no GL storage: a scenario whose probes never claim
// a cell (every 2D game's root world) holds no texture. The first claim
// makes it at the size then in force, cleared, and a later resize drops it
// with the probes it evicts until a probe claims a cell again.
TEST_F(GLSceneSetupTest, AnAtlasTextureIsMadeWhenAProbeFirstClaimsACell) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID atlas_rid = scene->reflection_atlas_create();
	const RasterizerSceneGLES3::ReflectionAtlas *atlas = scene->reflection_atlas_owner.get_or_null(atlas_rid);
	// True if even one GL object is left, so a false result means that the texture and every
	// framebuffer are gone. It reads through the atlas pointer, so each call sees the current
	// state.
	const auto holds_storage = [&]() {
		bool any = atlas->color != 0;
		for (GLuint fbo : atlas->fbo) {
			any = any || fbo != 0;
		}
		return any;
	};
	const RID probe = storage->reflection_probe_create();
	const RID first = scene->reflection_probe_instance_create(probe);
	const RID second = scene->reflection_probe_instance_create(probe);

	scene->reflection_atlas_set_size(atlas_rid, 256);
	EXPECT_FALSE(holds_storage());
	// A size alone gives no cells, so the claim fails, and a failed claim must not make the
	// texture either.
	EXPECT_FALSE(scene->reflection_probe_instance_begin_render(first, atlas_rid)); // no cells yet
	EXPECT_FALSE(holds_storage());
	scene->reflection_atlas_set_subdivision(atlas_rid, 4);
	EXPECT_FALSE(holds_storage());

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(first, atlas_rid));
	ASSERT_NE(atlas->color, 0u);
	const GLuint made = atlas->color;
	GLint sides[2] = {};
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, atlas->color);
	GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sides[0]);
	// Level 5 is the last of the six: 256 halved five times is 8.
	GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_WIDTH, &sides[1]);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(sides[0], 256);
	EXPECT_EQ(sides[1], 8);
	for (int level = 0; level < 6; level++) {
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, atlas->fbo[level]);
		EXPECT_EQ(GLLoader::gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << level;
		// Starts at ones, so a read that writes nothing can't pass for a cleared level.
		float rgba[4] = { 1, 1, 1, 1 };
		GLLoader::gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, rgba);
		EXPECT_EQ(Color(rgba[0], rgba[1], rgba[2], rgba[3]), Color(0, 0, 0, 0)) << level;
	}
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(second, atlas_rid));
	EXPECT_EQ(atlas->color, made); // the same texture for every cell

	// A new size with probes present evicts them and drops the storage.
	scene->reflection_atlas_set_size(atlas_rid, 512);
	EXPECT_FALSE(scene->reflection_probe_instance_has_reflection(first));
	EXPECT_FALSE(scene->reflection_probe_instance_has_reflection(second));
	EXPECT_FALSE(holds_storage());
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(second, atlas_rid));
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, atlas->color);
	GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sides[0]);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
	// Compared by size and not by name, since GL may give a new texture the name of a deleted one.
	EXPECT_EQ(sides[0], 512);

	for (RID rid : { first, second, atlas_rid }) {
		EXPECT_TRUE(scene->free(rid));
	}
	storage->free(probe);
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

TEST_F(GLSceneSetupTest, ProbeCubeMapsFollowTheCellSize) {
	GL_TEST_REQUIRE_CONTEXT();
	// Records with a size and no GL objects: the lookup goes by the sizes. They stand largest
	// first, as initialize() makes them.
	for (int side : { 512, 256, 128, 64, 32 }) {
		RasterizerSceneGLES3::ReflectionCubeMap cube;
		cube.size = side;
		scene->reflection_cubemaps.push_back(cube);
	}
	RasterizerSceneGLES3::ReflectionAtlas atlas;
	const struct {
		int size, subdivision, cube_side;
	} cases[] = { { 2048, 8, 512 }, { 256, 8, 64 }, { 256, 32, 32 }, { 4096, 2, 512 } };
	for (const auto &c : cases) {
		atlas.size = c.size;
		atlas.subdivision = c.subdivision;
		EXPECT_EQ(scene->reflection_cubemaps[scene->_reflection_cubemap_for(&atlas)].size, c.cube_side) << c.size << "/" << c.subdivision;
	}
}

} // namespace QV_TEST_UNIT
