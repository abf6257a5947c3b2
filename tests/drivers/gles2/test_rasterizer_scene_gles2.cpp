// The 2.1 3D renderer on a real context: what its set-up allocates from the
// settings, shadow-atlas slots handed to lights, light instances,
// environments, and the render list's halves, keys and orders.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "tests/drivers/shadow_coverage_cases.h"

#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Builds the GLES2 scene renderer on a live context and checks it from the outside in two ways: by
// reading its public records and by asking GL for the sizes and bindings it left behind. Scene
// tests start at make_scene, which writes project settings, hands over the fixture's storage and a
// hand-driven clock, then runs initialize; settings and capabilities that set-up reads must
// therefore be changed before that call. Atlas tests follow the packed slot key an atlas keeps for
// each light and the matching atlas set kept by the light. The render-list tests at the end use no
// fixture, since the list needs no GL.
typedef RasterizerSceneGLES2 Scene;

// Time in milliseconds as the scenes made here see it. It moves when a test writes it, so slot
// ages are exact numbers and not real delays; it is a global and make_scene does not rewind it.
uint64_t gles2_scene_test_tick = 0;
uint64_t gles2_scene_test_clock() {
	return gles2_scene_test_tick;
}

class GLES2SceneTest : public GLES2DriverTest {
protected:
	Scene *scene = nullptr;

	// The scene holds a pointer to the fixture's storage, so it is deleted before the base class
	// tears down. It is still null in a test that never called make_scene.
	void TearDown() override {
		if (scene) {
			memdelete(scene);
			scene = nullptr;
		}
		GLES2DriverTest::TearDown();
	}

	// A renderer set up with the directional shadow size given (and the
	// settings of the test otherwise).
	Scene *make_scene(int p_directional_size = 1024) {
		// A second call replaces the first scene. RIDs and record pointers obtained from the
		// earlier one belong to its owners and must not be used afterwards.
		if (scene) {
			memdelete(scene);
		}
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", p_directional_size);
		scene = memnew(Scene);
		// The storage has to be in place before initialize, which refuses to run without one.
		scene->storage = storage;
		scene->ticks_msec = gles2_scene_test_clock;
		scene->initialize();
		return scene;
	}

	// For a cube map the target bound and the target queried differ: GL binds the whole cube but
	// answers level queries per face. The width stays -1 if GL rejects the query, so a failure is
	// not mistaken for a texture of width 0.
	static GLint texture_width(GLenum p_target, GLenum p_face, GLuint p_texture) {
		const GLFunctions &gl = GLLoader::gl;
		GLint w = -1;
		gl.BindTexture(p_target, p_texture);
		gl.GetTexLevelParameteriv(p_face, 0, GL_TEXTURE_WIDTH, &w);
		gl.BindTexture(p_target, 0);
		return w;
	}
	static GLint buffer_size(GLuint p_buffer) {
		const GLFunctions &gl = GLLoader::gl;
		// Starting from -1 tells a failed query from a buffer that really holds 0 bytes, a size
		// the immediate buffer test expects.
		GLint size = -1;
		gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
		gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		return size;
	}

	// Makes two objects: a light in the storage and the scene's instance of it. The instance alone
	// is returned, so scene->free on it leaves the storage light in place.
	RID make_light_instance(RedoruRezize::LightType p_type = RedoruRezize::LIGHT_OMNI) {
		return scene->light_instance_create(storage->light_create(p_type));
	}
	Scene::ShadowAtlas *atlas_of(RID p_atlas) { return scene->shadow_atlas_owner.get_or_null(p_atlas); }
	// The (quadrant, slot) a light holds in an atlas, or (-1, -1).
	std::pair<int, int> slot_of(RID p_atlas, RID p_li) {
		// The atlas must exist, because its record is used without a null check. A light that
		// holds no slot has no entry in the map.
		const Map<RID, uint32_t>::Element *e = atlas_of(p_atlas)->shadow_owners.find(p_li);
		if (!e) {
			return { -1, -1 };
		}
		// One integer holds both parts: the quadrant in the bits from QUADRANT_SHIFT up, the slot
		// index in the bits below it.
		return { int(e->value() >> Scene::ShadowAtlas::QUADRANT_SHIFT), int(e->value() & Scene::ShadowAtlas::SHADOW_INDEX_MASK) };
	}
};

// ---- set-up and frame settings ----

TEST_F(GLES2SceneTest, SetUpWithoutAStorageIsRefused) {
	GL2_TEST_REQUIRE_CONTEXT();
	// Built by hand because make_scene would supply a storage. Deleting it at the end also covers
	// destroying a renderer whose set-up stopped early.
	Scene *bare = memnew(Scene);
	errors->clear();
	bare->initialize();
	EXPECT_TRUE(errors->has_from("initialize", "Condition \"!storage\" is true.")) << errors->last();
	memdelete(bare);
}

TEST_F(GLES2SceneTest, SetUpSizesTheShadowMapsFromTheSettings) {
	struct Case {
		int setting;
		int size;
		bool reported_invalid;
	};
	// A size past the GL's largest texture is kept, and the map that gets
	// no storage is reported, also where the next power of two would not
	// be an int.
	const int largest = storage->caps.max_texture_size;
	// Sizes round up to a power of two: 3000 becomes 4096 and 4096 stays. Zero and negative sizes
	// become 0, which leaves the framebuffer without an image and so reported. For (1 << 30) + 1
	// the next power would be 2^31, which an int cannot hold, so the size stops at 1 << 30. The
	// entry largest * 2 relies on the GL's limit being a power of two itself.
	const Case cases[] = { { 3000, 4096, false }, { 4096, 4096, false }, { 0, 0, true }, { -5, 0, true }, { largest + 1, largest * 2, true }, { (1 << 30) + 1, 1 << 30, true } };
	for (const Case &c : cases) {
		errors->clear();
		make_scene(c.setting);
		EXPECT_EQ(scene->directional_shadow.size, c.size) << c.setting;
		EXPECT_EQ(errors->has_from("initialize", "Directional shadow framebuffer status invalid"), c.reported_invalid) << c.setting;
		// The texture name exists even in the cases where no storage could be given to it, so this
		// holds for the reported sizes too.
		ASSERT_NE(scene->directional_shadow.depth, 0u);
		if (c.size && !c.reported_invalid) {
			EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, scene->directional_shadow.depth), c.size);
		}
		EXPECT_EQ(scene->directional_shadow.color, 0u); // depth textures exist here
		EXPECT_EQ(scene->directional_shadow.light_count, 0);
	}
	// Read after the last case, which is one of the failing ones: set-up has to bind the system
	// framebuffer again on that path as well.
	GLint bound = -1;
	GLLoader::gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(bound, GLint(RasterizerStorageGLES2::system_fbo));
}

TEST_F(GLES2SceneTest, SetUpMakesItsFixedObjects) {
	// The setting is in KB and is read during set-up, so each value needs a new scene. 2048 gives
	// 2048 * 1024 = 2097152 bytes, and the scene made for it is the one the rest of this test
	// inspects.
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/immediate_buffer_size_kb", 0);
	make_scene();
	EXPECT_EQ(buffer_size(scene->state.immediate_vertex_buffer), 0);
	EXPECT_EQ(buffer_size(scene->state.sky_vertex_buffer), 96);
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/immediate_buffer_size_kb", -1);
	make_scene();
	EXPECT_EQ(scene->state.immediate_buffer_size, 0); // a negative size holds nothing
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/immediate_buffer_size_kb", 2048);
	make_scene();
	EXPECT_EQ(buffer_size(scene->state.immediate_vertex_buffer), 2048 * 1024);

	// Five depth cube maps, halving from 512, each face its framebuffer.
	ASSERT_EQ(scene->shadow_cubemaps.size(), 5);
	// The sizes run 512, 256, 128, 64, 32.
	for (int i = 0; i < 5; i++) {
		const Scene::ShadowCubeMap &cube = scene->shadow_cubemaps[i];
		EXPECT_EQ(cube.size, 512 >> i);
		EXPECT_EQ(texture_width(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, cube.cubemap), 512 >> i);
		for (int f = 0; f < 6; f++) {
			GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[f]);
			EXPECT_NE(cube.fbo_id[f], 0u);
		}
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	}
	EXPECT_TRUE(scene->light_instances_can_render_shadow_cube());

	// The render list at full capacity, each slot on its own element.
	EXPECT_EQ(scene->render_list.capacity, 65536);
	// elements holds pointers into base_elements, and sorting rearranges the pointers. A new list
	// must start with slot i pointing at element i, or two slots could share one element; the
	// first and last slots are checked.
	ASSERT_TRUE(scene->render_list.elements && scene->render_list.base_elements);
	EXPECT_EQ(scene->render_list.elements[0], &scene->render_list.base_elements[0]);
	EXPECT_EQ(scene->render_list.elements[65535], &scene->render_list.base_elements[65535]);
	EXPECT_EQ(scene->pass_counter, 1u);
	// The atlas tests step their clock by 100 and 500 ms around this tolerance, so a different
	// default means different steps there.
	EXPECT_EQ(scene->shadow_realloc_tolerance_msec, 500u);

	// The default materials, each on its own shader.
	const std::vector<std::pair<RID, RID>> defaults = {
		{ scene->default_material, scene->default_shader },
		{ scene->default_two_sided_material, scene->default_two_sided_shader },
		{ scene->default_world_coord_material, scene->default_world_coord_shader },
		{ scene->default_world_coord_two_sided_material, scene->default_world_coord_two_sided_shader },
		{ scene->overdraw_material, scene->overdraw_shader },
	};
	for (const std::pair<RID, RID> &d : defaults) {
		EXPECT_EQ(storage->material_get_shader(d.first), d.second);
	}
	EXPECT_EQ(storage->shader_get_code(scene->default_two_sided_shader), "shader_type spatial; render_mode cull_disabled;\n");
	EXPECT_EQ(storage->shader_get_code(scene->default_world_coord_two_sided_shader), "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n");

	// With depth textures the scene program packs no depth; the winding is clockwise.
	EXPECT_EQ(scene->state.scene_shader.compose_source(true).find("#define USE_RGBA_SHADOWS\n"), -1);
	// The winding is state of the context, not of the scene, so it is read back from GL. GL itself
	// starts with GL_CCW.
	GLint front = 0;
	GLLoader::gl.GetIntegerv(GL_FRONT_FACE, &front);
	EXPECT_EQ(front, GLint(GL_CW));
	EXPECT_EQ(scene->shadow_filter, 0);
}

// As on a context without depth textures (the capabilities as start-up
// would have found them there).
TEST_F(GLES2SceneTest, WithoutDepthTexturesShadowsPackDepthIntoColour) {
	// The capabilities are changed before make_scene because initialize picks the shader define,
	// the cube maps and the colour texture from them. The real context still has depth textures;
	// the renderer is merely told otherwise.
	storage->caps.rgba_3d_shadows = true;
	storage->caps.shadow_cubemaps = false;
	make_scene(512);
	EXPECT_NE(scene->state.scene_shader.compose_source(true).find("#define USE_RGBA_SHADOWS\n"), -1);
	EXPECT_TRUE(scene->shadow_cubemaps.empty());
	EXPECT_FALSE(scene->light_instances_can_render_shadow_cube());
	ASSERT_NE(scene->directional_shadow.color, 0u);
	EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, scene->directional_shadow.color), 512);
	EXPECT_FALSE(errors->has("Directional shadow framebuffer status invalid"));

	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 256);
	ASSERT_NE(atlas_of(atlas)->color, 0u);
	EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, atlas_of(atlas)->color), 256);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, atlas_of(atlas)->fbo);
	EXPECT_EQ(GLLoader::gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_TRUE(scene->free(atlas)); // its renderbuffer and textures go with it
}

TEST_F(GLES2SceneTest, ShadowFilterFollowsTheSettingFromTheNextFrame) {
	make_scene();
	// The scene is not rebuilt between modes, so it is iteration() that must pick up the setting.
	// Ending on 0 checks the way back and leaves the setting at the value for which
	// SetUpMakesItsFixedObjects expects filter 0.
	const int modes[] = { 1, 2, 0 };
	for (int mode : modes) {
		ProjectSettings::get_singleton()->set("rendering/quality/shadows/filter_mode", mode);
		scene->iteration();
		EXPECT_EQ(scene->shadow_filter, mode);
	}
}

// ---- shadow atlases ----

TEST_F(GLES2SceneTest, AtlasSizesAndQuadrantSubdivisions) {
	make_scene();
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 3000);
	EXPECT_EQ(atlas_of(atlas)->size, 4096);
	EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, atlas_of(atlas)->depth), 4096);
	const GLuint fbo = atlas_of(atlas)->fbo;
	scene->shadow_atlas_set_size(atlas, 4096); // the same: nothing rebuilt
	EXPECT_EQ(atlas_of(atlas)->fbo, fbo);
	errors->clear();
	// The negative size is refused before anything is touched, so the 4096 atlas survives.
	scene->shadow_atlas_set_size(atlas, -1);
	EXPECT_TRUE(errors->has("Condition \"p_size < 0\" is true."));
	EXPECT_EQ(atlas_of(atlas)->size, 4096);
	// Lowering the recorded limit exercises the clamp without asking GL for a huge texture. An
	// atlas is cut down to the limit, unlike the directional map, which keeps a size that is too
	// large and reports it.
	const int gl_largest = storage->caps.max_texture_size;
	storage->caps.max_texture_size = 2048;
	scene->shadow_atlas_set_size(atlas, (1 << 30) + 1); // more than the GL holds
	EXPECT_EQ(atlas_of(atlas)->size, 2048);
	EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, atlas_of(atlas)->depth), 2048);
	// Put back before the next resize, which would otherwise be clamped to 2048 as well.
	storage->caps.max_texture_size = gl_largest;
	scene->shadow_atlas_set_size(atlas, 4096);
	errors->clear();

	struct Case {
		int requested;
		uint32_t subdivision; // also the slot count: one row per quadrant
	};
	// The subdivision is the smallest power of two whose square holds the requested count: 16
	// gives 4, 5 gives 4 because 2 * 2 is too few, 3 and 2 give 2. A request of 0 switches the
	// quadrant off.
	const Case cases[] = { { 16, 4 }, { 2, 2 }, { 3, 2 }, { 1, 1 }, { 5, 4 }, { 64, 8 }, { 0, 0 } };
	for (const Case &c : cases) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, 1, c.requested);
		EXPECT_EQ(atlas_of(atlas)->quadrants[1].subdivision, c.subdivision) << c.requested;
		EXPECT_EQ(uint32_t(atlas_of(atlas)->quadrants[1].shadows.size()), c.subdivision) << c.requested;
	}
	errors->clear();
	// Two separate refusals, one report each: a count that is too large, and quadrant 4, where the
	// valid ones are 0 to 3.
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 1, 16384);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 4, 1);
	EXPECT_EQ(errors->count(), size_t(2));
	// The last accepted request set quadrant 1 to 0 and no other quadrant has been divided yet, so
	// there is no smallest one.
	EXPECT_EQ(atlas_of(atlas)->smallest_subdivision, 0u);

	// Quadrants 0..3 with 1, 2, 4, 8 slots are ordered most subdivided first.
	const int subdivisions[] = { 1, 4, 16, 64 };
	for (int q = 0; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, subdivisions[q]);
	}
	const int expected_order[] = { 3, 2, 1, 0 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(atlas_of(atlas)->quadrant_order[i], expected_order[i]);
	}
	EXPECT_EQ(atlas_of(atlas)->smallest_subdivision, 1u);
	EXPECT_TRUE(scene->free(atlas));
}

TEST_F(GLES2SceneTest, AtlasSlotsGoToLightsBySizeVersionAndAge) {
	make_scene();
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 4096);
	// A quadrant is half the atlas wide, 2048 texels, and its slots are that divided by the
	// subdivisions 1, 2, 4 and 8. The wanted size is the coverage of those 2048 texels, rounded up
	// to a power of two: 0.1 gives 205 and so 256, 0.4 gives 819 and so 1024.
	const int subdivisions[] = { 1, 4, 16, 64 }; // slots of 2048, 1024, 512, 256 texels
	for (int q = 0; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, subdivisions[q]);
	}
	// Lights that were never marked visible carry pass 0, so starting at pass 10 makes them count
	// as last seen in an earlier pass.
	scene->set_scene_pass(10);
	gles2_scene_test_tick = 10000;

	// Coverage 0.1 wants 256 texels: only the 8-slot quadrant is valid.
	const RID a = make_light_instance();
	// The result says whether the shadow must be drawn: true for a new slot or a changed version,
	// false while both are as they were.
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, a, 0.1f, 1));
	EXPECT_EQ(slot_of(atlas, a), std::make_pair(3, 0));
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, a, 0.1f, 1)); // drawn already
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, a, 0.1f, 2)); // the light changed
	// The link is kept on both sides: the atlas maps the light to its slot, and the light lists
	// the atlases it is in. Whatever drops a slot has to update both.
	EXPECT_TRUE(scene->light_instance_owner.get_or_null(a)->shadow_atlases.has(atlas));

	// Coverage 0.4 wants 1024: the 8-, 4- and 2-slot quadrants are valid and
	// the search starts at the largest of them.
	const RID b = make_light_instance();
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, b, 0.4f, 1));
	EXPECT_EQ(slot_of(atlas, b), std::make_pair(1, 0));

	// A light with a slot moves to a better fitting size only once its slot
	// is older than the tolerance.
	gles2_scene_test_tick += 100;
	// Coverage 0.9 wants a 2048 slot, but the present one was taken at tick 10000 and is 100 ms
	// old, short of the 500 ms tolerance. The version has not changed either, so nothing is
	// redrawn.
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, a, 0.9f, 2));
	EXPECT_EQ(slot_of(atlas, a), std::make_pair(3, 0));
	gles2_scene_test_tick += 500;
	// Now the slot is 600 ms old and the light moves. The version is the same, but the new slot
	// has no image of this light yet, so the answer is true.
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, a, 0.9f, 2));
	EXPECT_EQ(slot_of(atlas, a), std::make_pair(0, 0));
	EXPECT_FALSE(atlas_of(atlas)->quadrants[3].shadows[0].owner.is_valid());

	// A full quadrant of lights visible this pass gives a new light nothing;
	// once they were last seen in an earlier pass, the oldest one's slot
	// (allocated more than the tolerance ago) is taken.
	std::vector<RID> fillers;
	// Quadrant 3 has eight slots, all free again since the first light left it, so eight lights
	// fill it exactly. Marking each visible in pass 10 protects its slot during that pass.
	for (int i = 0; i < 8; i++) {
		fillers.push_back(make_light_instance());
		scene->light_instance_mark_visible(fillers.back());
		ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, fillers.back(), 0.01f, 1));
		ASSERT_EQ(slot_of(atlas, fillers.back()).first, 3);
	}
	const RID late = make_light_instance();
	// Here false means that no slot was found, not that the shadow is up to date; slot_of tells
	// the two apart.
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, late, 0.01f, 1));
	scene->set_scene_pass(11);
	// Starts at 1, so fillers[0] is the one light not seen in pass 11 and the only slot that may
	// be taken.
	for (int i = 1; i < 8; i++) {
		scene->light_instance_mark_visible(fillers[i]);
	}
	gles2_scene_test_tick += 100; // younger than the tolerance: kept
	EXPECT_FALSE(scene->shadow_atlas_update_light(atlas, late, 0.01f, 1));
	// The fillers took their slots at tick 10600. The previous attempt came at 10700, an age of
	// 100 ms; this one comes at 11200, an age of 600 ms, past the tolerance.
	gles2_scene_test_tick += 500;
	EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, late, 0.01f, 1));
	EXPECT_EQ(slot_of(atlas, late), std::make_pair(3, 0)); // the slot fillers[0] had
	EXPECT_EQ(slot_of(atlas, fillers[0]), std::make_pair(-1, -1));
	EXPECT_FALSE(scene->light_instance_owner.get_or_null(fillers[0])->shadow_atlases.has(atlas));

	// Without size or subdivisions there is no shadow, and no report.
	const RID empty = scene->shadow_atlas_create();
	errors->clear();
	EXPECT_FALSE(scene->shadow_atlas_update_light(empty, late, 0.5f, 1));
	EXPECT_EQ(errors->count(), size_t(0));

	// Resizing drops every shadow on both sides.
	scene->shadow_atlas_set_size(atlas, 2048);
	EXPECT_TRUE(atlas_of(atlas)->shadow_owners.empty());
	EXPECT_FALSE(scene->light_instance_owner.get_or_null(b)->shadow_atlases.has(atlas));
	// The resize empties the slots but keeps the subdivision, so callers need not set the
	// quadrants again.
	EXPECT_EQ(atlas_of(atlas)->quadrants[3].shadows.size(), 8);
}

TEST_F(GLES2SceneTest, CoveragesOutsideTheScreenGetTheSmallestOrLargestSlots) {
	make_scene();
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 4096);
	for (int q = 0; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, shadow_coverage_cases::SUBDIVISIONS[q]);
	}
	errors->clear();
	for (const shadow_coverage_cases::Case &c : shadow_coverage_cases::CASES) {
		SCOPED_TRACE(c.coverage);
		// Each case gets its own light, freed afterwards, so no slot is still occupied when the
		// next coverage is tried and the quadrant depends on the coverage alone.
		const RID light = make_light_instance();
		EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, light, c.coverage, 1));
		EXPECT_EQ(slot_of(atlas, light).first, c.quadrant);
		scene->free(light);
	}
	scene->free(atlas);
	EXPECT_EQ(errors->count(), size_t(0));
}

TEST_F(GLES2SceneTest, FreeingALightEmptiesItsSlotsInEveryAtlas) {
	make_scene();
	RID atlases[2];
	for (RID &atlas : atlases) {
		atlas = scene->shadow_atlas_create();
		scene->shadow_atlas_set_size(atlas, 1024);
		scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 4);
	}
	const RID li = make_light_instance(RedoruRezize::LIGHT_SPOT);
	for (const RID &atlas : atlases) {
		ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 0.1f, 1));
	}
	// Freeing has to go through every atlas the light is listed in. With a slot still naming it, a
	// later resize would meet an owner that no longer exists.
	EXPECT_TRUE(scene->free(li));
	for (const RID &atlas : atlases) {
		EXPECT_TRUE(atlas_of(atlas)->shadow_owners.empty());
		EXPECT_FALSE(atlas_of(atlas)->quadrants[0].shadows[0].owner.is_valid());
	}
	EXPECT_FALSE(scene->light_instance_owner.owns(li));
	// Shrinking a quadrant drops the shadows it held.
	const RID other = make_light_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlases[0], other, 0.1f, 1));
	// A request of 1 rebuilds the quadrant with a single slot. The light stays alive, so its own
	// atlas set has to be emptied too, not just the atlas's map.
	scene->shadow_atlas_set_quadrant_subdivision(atlases[0], 0, 1);
	EXPECT_TRUE(atlas_of(atlases[0])->shadow_owners.empty());
	EXPECT_TRUE(scene->light_instance_owner.get_or_null(other)->shadow_atlases.empty());
}

TEST_F(GLES2SceneTest, ASlotOwnerThatIsGoneIsReportedByTheOperationDroppingIt) {
	make_scene();
	const struct {
		const char *function;
		std::function<void(RID)> drop;
	} cases[] = {
		{ "shadow_atlas_set_size", [&](RID p_atlas) { scene->shadow_atlas_set_size(p_atlas, 512); } },
		{ "shadow_atlas_set_quadrant_subdivision", [&](RID p_atlas) { scene->shadow_atlas_set_quadrant_subdivision(p_atlas, 0, 1); } },
	};
	for (const auto &c : cases) {
		const RID atlas = scene->shadow_atlas_create();
		scene->shadow_atlas_set_size(atlas, 1024);
		scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 4);
		const RID li = make_light_instance();
		ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 0.1f, 1));
		// Going straight to the owner bypasses scene->free, which would have emptied the slot. The
		// atlas is left naming a light that cannot be looked up.
		scene->light_instance_owner.free(li); // gone without giving its slot back
		errors->clear();
		c.drop(atlas);
		// has_from also compares the function name, so the report must come from the operation the
		// caller used. The loop goes on past the missing light, and the atlas still ends up
		// without owners.
		EXPECT_TRUE(errors->has_from(c.function, "Condition \"!li\" is true. Continuing.")) << c.function << ": " << errors->last();
		EXPECT_TRUE(atlas_of(atlas)->shadow_owners.empty()) << c.function;
		EXPECT_TRUE(scene->free(atlas));
	}
}

TEST_F(GLES2SceneTest, DirectionalShadowSizeBySharingAndSplits) {
	make_scene(4096);
	errors->clear();
	// With no lights counted there is nothing to divide the map between, so the count is what gets
	// reported and the size is 0.
	EXPECT_EQ(scene->get_directional_light_shadow_size(RID()), 0);
	EXPECT_TRUE(errors->has("Condition \"directional_shadow.light_count == 0\" is true. Returned: 0"));
	struct Case {
		int lights;
		RedoruRezize::LightDirectionalShadowMode mode;
		int size;
	};
	// One orthogonal light has the whole 4096 map. Splits halve the side, two or four alike,
	// giving 2048; a second light halves it again, so two lights with four splits get 4096 / 2 / 2
	// = 1024 each.
	const Case cases[] = {
		{ 1, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 4096 },
		{ 1, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 2048 },
		{ 1, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 2048 },
		{ 2, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 1024 },
		{ 2, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 2048 },
	};
	for (const Case &c : cases) {
		const RID light = storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL);
		storage->light_directional_set_shadow_mode(light, c.mode);
		const RID li = scene->light_instance_create(light);
		// A stale value, so that the check below shows the count call restarting the numbering of
		// lights.
		scene->directional_shadow.current_light = 3;
		scene->set_directional_shadow_count(c.lights);
		EXPECT_EQ(scene->directional_shadow.current_light, 0);
		EXPECT_EQ(scene->get_directional_light_shadow_size(li), c.size) << c.lights << " " << int(c.mode);
	}
}

// ---- light instances and environments ----

TEST_F(GLES2SceneTest, LightInstanceRecordsWhatTheServerSets) {
	make_scene();
	errors->clear();
	EXPECT_EQ(scene->light_instance_create(RID()), RID());
	EXPECT_TRUE(errors->has("Method failed. Returning: RID()"));

	const RID omni = make_light_instance(RedoruRezize::LIGHT_OMNI);
	const RID sun = make_light_instance(RedoruRezize::LIGHT_DIRECTIONAL);
	// These point at the records inside the owner, so the checks below see what each setter
	// writes. They hold as long as the instances are not freed.
	const Scene::LightInstance *o = scene->light_instance_owner.get_or_null(omni);
	const Scene::LightInstance *d = scene->light_instance_owner.get_or_null(sun);
	EXPECT_EQ(o->self, omni);
	EXPECT_EQ(o->light_index, 0xFFFF);
	EXPECT_EQ(o->visible_scene_pass, 0u);

	const Transform moved(Basis(), Vector3(1, 2, 3));
	scene->light_instance_set_transform(omni, moved);
	EXPECT_EQ(o->transform.origin, Vector3(1, 2, 3));
	// Omni and spot lights keep one shadow transform whatever the pass.
	scene->light_instance_set_shadow_transform(omni, CameraMatrix(), moved, 7, 0.5f, 3, 2);
	EXPECT_EQ(o->shadow_transforms[0].far_plane, 7.0f);
	EXPECT_EQ(o->shadow_transforms[0].transform.origin, Vector3(1, 2, 3));
	EXPECT_EQ(o->shadow_transforms[3].far_plane, 0.0f);
	// After the transform come the far plane 9, the split 0.25, the pass 2 and the bias scale 1.5.
	// A directional light keeps one such record per pass.
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), moved, 9, 0.25f, 2, 1.5f);
	EXPECT_EQ(d->shadow_transforms[2].far_plane, 9.0f);
	EXPECT_EQ(d->shadow_transforms[2].split, 0.25f);
	EXPECT_EQ(d->shadow_transforms[2].bias_scale, 1.5f);
	errors->clear();
	// There are four records, for passes 0 to 3, so pass 4 is refused with one report.
	scene->light_instance_set_shadow_transform(sun, CameraMatrix(), moved, 9, 0.25f, 4, 1.5f);
	EXPECT_EQ(errors->count(), size_t(1));

	// Marking a light visible copies the scene's current pass into it, so the pass has to be set
	// first.
	scene->set_scene_pass(42);
	scene->light_instance_mark_visible(omni);
	EXPECT_EQ(o->visible_scene_pass, 42u);
	errors->clear();
	scene->light_instance_mark_visible(RID());
	EXPECT_TRUE(errors->has("Condition \"!light_instance\" is true."));
}

TEST_F(GLES2SceneTest, EnvironmentStoresItsGroupsAndIgnoresTheOthers) {
	make_scene();
	const RID env = scene->environment_create();
	const Scene::Environment *e = scene->environment_owner.get_or_null(env);
	EXPECT_EQ(e->glow_levels, 0x14);
	EXPECT_EQ(e->fog_sun_color, Color(0.8f, 0.8f, 0, 1));
	EXPECT_TRUE(e->fog_depth_enabled);

	scene->environment_set_background(env, RedoruRezize::ENV_BG_COLOR_SKY);
	scene->environment_set_ambient_light(env, Color(0.1f, 0.2f, 0.3f), 2, 0.5f);
	scene->environment_set_glow(env, true, 0x7, 0.5f, 1.5f, 0.25f, RedoruRezize::GLOW_BLEND_MODE_REPLACE, 2, 3, 4, true);
	scene->environment_set_dof_blur_far(env, true, 20, 3, 0.2f, RedoruRezize::ENV_DOF_BLUR_QUALITY_HIGH);
	scene->environment_set_fog(env, true, Color(1, 0, 0), Color(0, 1, 0), 0.75f);
	// Depth fog starts enabled, so false is the value that shows the setter wrote it.
	scene->environment_set_fog_depth(env, false, 1, 2, 3, false, 4);
	scene->environment_set_fog_height(env, true, -1, 5, 2);
	scene->environment_set_adjustment(env, true, 1.1f, 1.2f, 1.3f, RID());
	scene->environment_set_canvas_max_layer(env, 3);
	EXPECT_EQ(scene->environment_get_background(env), RedoruRezize::ENV_BG_COLOR_SKY);
	EXPECT_EQ(e->ambient_color, Color(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(e->ambient_energy, 2.0f);
	EXPECT_EQ(e->ambient_sky_contribution, 0.5f);
	EXPECT_EQ(e->glow_levels, 0x7);
	EXPECT_EQ(e->glow_blend_mode, RedoruRezize::GLOW_BLEND_MODE_REPLACE);
	EXPECT_EQ(e->glow_hdr_luminance_cap, 4.0f);
	EXPECT_TRUE(e->glow_bicubic_upscale);
	EXPECT_EQ(e->dof_blur_far_distance, 20.0f);
	EXPECT_EQ(e->dof_blur_far_quality, RedoruRezize::ENV_DOF_BLUR_QUALITY_HIGH);
	EXPECT_EQ(e->fog_sun_amount, 0.75f);
	EXPECT_FALSE(e->fog_depth_enabled);
	EXPECT_EQ(e->fog_transmit_curve, 4.0f);
	EXPECT_EQ(e->fog_height_min, -1.0f);
	EXPECT_EQ(e->adjustments_saturation, 1.3f);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(env), 3);

	// Settings this renderer has no use for change nothing.
	scene->environment_set_tonemap(env, RedoruRezize::ENV_TONE_MAPPER_ACES, 2, 3, true, 0, 1, 1, 1);
	scene->environment_set_ssao(env, true, 1, 1, 1, 1, 1, 1, 1, Color(), RedoruRezize::ENV_SSAO_QUALITY_HIGH, RedoruRezize::ENV_SSAO_BLUR_1x1, 1);
	scene->environment_set_ssr(env, true, 1, 1, 1, 1, true);
	// This is a different overload from the fog call above, told apart by its two floats and RID.
	// Its false must not switch off the fog that call enabled.
	scene->environment_set_fog(env, false, 0, 1, RID());
	EXPECT_TRUE(e->fog_enabled);

	errors->clear();
	// Both getters answer an unknown environment with a value outside their normal range, and each
	// reports it. With the setter below that makes the three errors counted.
	EXPECT_EQ(scene->environment_get_background(RID()), RedoruRezize::ENV_BG_MAX);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(RID()), -1);
	scene->environment_set_bg_energy(RID(), 2);
	EXPECT_EQ(errors->count(), size_t(3));
	EXPECT_TRUE(errors->has("Condition \"!env\" is true."));
	EXPECT_FALSE(scene->is_environment(RID()));
	EXPECT_TRUE(scene->is_environment(env));

	EXPECT_TRUE(scene->free(env));
	EXPECT_FALSE(scene->is_environment(env));
	// False means the RID is not one of the scene's, which is different from a failed free: the
	// texture stays alive in the storage.
	EXPECT_FALSE(scene->free(storage->texture_create())); // the storage's to free
	EXPECT_FALSE(scene->free(RID()));
}

// ---- the render list ----

struct ListedInstance : public RasterizerScene::InstanceBase {
	// The hooks are empty because the sort test needs nothing from an instance but its depth.
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

// Opaque elements grow from the front and alpha elements from the back, so the n-th alpha element
// sits at capacity - 1 - n. With four slots, two of each meet in the middle; after that both calls
// return null and leave the counts alone, so neither half overwrites the other.
TEST(GLES2RenderListTest, HalvesShareTheCapacity) {
	RenderListGLES2 list;
	list.init(4);
	RenderListGLES2::Element *front = list.add_element();
	RenderListGLES2::Element *back = list.add_alpha_element();
	EXPECT_EQ(front, &list.base_elements[0]);
	EXPECT_EQ(back, &list.base_elements[3]);
	EXPECT_EQ(list.elements[3], back);
	EXPECT_TRUE(list.add_alpha_element());
	EXPECT_TRUE(list.add_element());
	EXPECT_EQ(list.add_element(), nullptr);
	EXPECT_EQ(list.add_alpha_element(), nullptr);
	EXPECT_EQ(list.element_count, 2);
	EXPECT_EQ(list.alpha_element_count, 2);
	list.clear();
	EXPECT_EQ(list.element_count + list.alpha_element_count, 0);

	RenderListGLES2 none;
	none.init(0);
	EXPECT_EQ(none.add_element(), nullptr);
}

TEST(GLES2RenderListTest, KeyFieldsSitAtTheirBits) {
	typedef RenderListGLES2 RL;
	RL::Element e;
	e.reset_keys();
	// 255 in these three fields means no light or probe, which is why a reset key is not simply
	// zero.
	EXPECT_EQ(e.key_field(RL::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 255u);
	EXPECT_EQ(e.key_field(RL::SORT_KEY_REFPROBE_0_INDEX_SHIFT, 8), 255u);
	EXPECT_EQ(e.key_field(RL::SORT_KEY_REFPROBE_1_INDEX_SHIFT, 8), 255u);
	EXPECT_EQ(e.sort_key & ~uint64_t(RL::SORT_KEY_NO_LIGHT_OR_PROBE), 0u);
	// The field is 14 bits wide and holds 0 to 16383, so 16389 wraps to 5. An unmasked value would
	// spill into bit 14, where the instancing flag is.
	e.set_key_field(RL::SORT_KEY_GEOMETRY_INDEX_SHIFT, 14, 16384 + 5); // modulo 16384
	e.set_key_field(RL::SORT_KEY_MATERIAL_INDEX_SHIFT, 10, 3);
	e.set_key_field(RL::SORT_KEY_LIGHT_MODE_SHIFT, 2, RL::LIGHTMODE_LIGHTMAP_CAPTURE);
	EXPECT_EQ(e.sort_key & 0x3FFF, 5u);
	EXPECT_EQ((e.sort_key >> 26) & 0x3FF, 3u);
	EXPECT_EQ(e.sort_key >> 62, 3u);
	e.sort_key |= RL::SORT_KEY_INSTANCING_FLAG;
	EXPECT_EQ((e.sort_key >> 14) & 1, 1u);
	// The depth key has the priority in its upper 16 bits and the layer in the lower 16. A layer
	// of -2 is stored as 0xFFFE and must read back signed, without disturbing the priority above
	// it.
	e.set_depth_layer(-2);
	e.set_priority(7);
	EXPECT_EQ(e.depth_layer(), -2);
	EXPECT_EQ(e.priority(), 7);
	EXPECT_EQ(e.depth_key, (7u << 16) | 0xFFFEu);
}

TEST(GLES2RenderListTest, SortOrders) {
	typedef RenderListGLES2 RL;
	struct Item {
		int priority;
		uint64_t sort_key;
		float depth;
	};
	// Priority -1 sorts after 127 by key (as an unsigned pattern), but first
	// by signed priority in the alpha order.
	const Item items[] = { { 0, 9, 5 }, { -1, 0, 1 }, { 127, 0, 3 }, { 0, 2, 8 } };
	ListedInstance instances[4];
	RL list;
	// Four opaque and four alpha elements fill the eight slots exactly, so a sort that strayed
	// past its half would disturb the other one.
	list.init(8);
	for (int i = 0; i < 4; i++) {
		// The depth sorts read the depth through the element's instance pointer, not from the
		// element.
		instances[i].depth = items[i].depth;
		RL::Element *o = list.add_element();
		RL::Element *a = list.add_alpha_element();
		for (RL::Element *e : { o, a }) {
			e->instance = &instances[i];
			e->reset_keys();
			e->sort_key = items[i].sort_key;
			e->set_priority(items[i].priority);
		}
	}
	// Turns a half of the list back into item numbers by measuring each instance pointer against
	// the start of the array. The alpha half is read upwards from 8 - 4 = slot 4.
	auto order = [&](bool p_alpha) {
		std::vector<int> out;
		const int start = p_alpha ? list.capacity - list.alpha_element_count : 0;
		const int count = p_alpha ? list.alpha_element_count : list.element_count;
		for (int i = 0; i < count; i++) {
			out.push_back(int(static_cast<ListedInstance *>(list.elements[start + i]->instance) - instances));
		}
		return out;
	};
	// The depth key outranks the sort key. Items 3 and 0 share priority 0 and follow their sort
	// keys 2 and 9; then comes 127, and last -1, whose bits read as 65535.
	list.sort_by_key(false);
	EXPECT_EQ(order(false), (std::vector<int>{ 3, 0, 2, 1 }));
	// Depth alone counts here, nearest first: 1, 3, 5, 8. Priorities and sort keys play no part.
	list.sort_by_depth(false);
	EXPECT_EQ(order(false), (std::vector<int>{ 1, 2, 0, 3 }));
	// Signed priority first, then far to near within it, so that blending goes back to front: -1
	// leads, the two at priority 0 follow with depths 8 and 5, and 127 is drawn last, over the
	// others.
	list.sort_by_reverse_depth_and_priority(true);
	EXPECT_EQ(order(true), (std::vector<int>{ 1, 3, 0, 2 }));
}

} // namespace QV_TEST_UNIT
