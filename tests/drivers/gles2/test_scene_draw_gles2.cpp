// The 2.1 3D renderer drawing: what the render list holds after a fill,
// and views rendered on a real context read back against the lighting
// equations (ambient black, Lambert diffuse, so a light of colour c and
// energy e gives albedo * c * e * attenuation * N.L).

#include "tests/drivers/gles2/storage_gles2_fixture.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "tests/drivers/omni_shadow_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

typedef RasterizerSceneGLES2 Scene;
typedef RenderListGLES2 List;

const int DRAW_W = 64;
const int DRAW_H = 48;

struct DrawInstance : public TestInstance {};

class GLES2SceneDrawTest : public GLES2StorageTest {
protected:
	Scene *scene = nullptr;
	std::vector<DrawInstance *> instances;

	void SetUp() override {
		GLES2StorageTest::SetUp();
		if (!driver) {
			return;
		}
		scene = driver->scene;
		// The driver's set-up compiled the default materials before this
		// fixture made the shading language's types: compile them again.
		const RID defaults[] = { scene->default_shader, scene->default_two_sided_shader, scene->default_world_coord_shader, scene->default_world_coord_two_sided_shader, scene->overdraw_shader };
		for (RID shader : defaults) {
			storage->shader_set_code(shader, storage->shader_get_code(shader));
		}
		storage->update_dirty_resources();
	}
	void TearDown() override {
		for (DrawInstance *i : instances) {
			delete i;
		}
		instances.clear();
		GLES2StorageTest::TearDown();
	}

	// A cube of side p_side around the origin: 36 unindexed vertices of
	// float position and normal.
	RID make_cube(float p_side = 1.0f, int p_surfaces = 1) {
		const float h = p_side * 0.5f;
		const Vector3 normals[6] = { Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
		std::vector<float> floats;
		for (const Vector3 &n : normals) {
			// Two axes spanning the face.
			const Vector3 a = std::fabs(n.x) > 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
			const Vector3 b = n.cross(a);
			const Vector3 c = n * h;
			// Clockwise seen from outside: the front faces.
			const Vector3 corners[6] = { c - a * h - b * h, c + a * h + b * h, c + a * h - b * h, c - a * h - b * h, c - a * h + b * h, c + a * h + b * h };
			for (const Vector3 &p : corners) {
				floats.insert(floats.end(), { p.x, p.y, p.z, n.x, n.y, n.z });
			}
		}
		PoolVector<uint8_t> bytes;
		bytes.resize(int(floats.size() * 4));
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			memcpy(w.ptr(), floats.data(), floats.size() * 4);
		}
		const RID mesh = storage->mesh_create();
		for (int i = 0; i < p_surfaces; i++) {
			storage->mesh_add_surface(mesh, RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL, RedoruRezize::PRIMITIVE_TRIANGLES, bytes, 36, PoolVector<uint8_t>(), 0, AABB(Vector3(-h, -h, -h), Vector3(p_side, p_side, p_side)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		}
		return mesh;
	}
	RID make_spatial_material(const char *p_code) {
		const RID material = make_material(make_shader(p_code));
		storage->update_dirty_resources();
		return material;
	}
	DrawInstance *make_instance(RID p_mesh, RID p_material, const Vector3 &p_at = Vector3()) {
		DrawInstance *inst = new DrawInstance;
		inst->base_type = RedoruRezize::INSTANCE_MESH;
		inst->base = p_mesh;
		inst->material_override = p_material;
		inst->transform.origin = p_at;
		inst->materials.resize(storage->mesh_get_surface_count(p_mesh));
		instances.push_back(inst);
		return inst;
	}
	RID make_light(RedoruRezize::LightType p_type, const Transform &p_transform, const Color &p_color = Color(1, 1, 1, 1)) {
		const RID light = storage->light_create(p_type);
		storage->light_set_color(light, p_color);
		const RID li = scene->light_instance_create(light);
		scene->light_instance_set_transform(li, p_transform);
		return li;
	}
	// The pass's lights: the directional p_sun first, then p_omni.
	Scene::LightInstance *pass_lights[2] = {};
	void pass_sun_and_omni(RID p_sun, RID p_omni) {
		pass_lights[0] = scene->light_instance_owner.get_or_null(p_sun);
		pass_lights[1] = scene->light_instance_owner.get_or_null(p_omni);
		pass_lights[0]->light_index = 0;
		pass_lights[1]->light_index = 1;
		scene->render_light_instances = pass_lights;
		scene->render_light_instance_count = 2;
		scene->render_directional_lights = 1;
	}
	RID make_3d_target(RedoruRezize::ViewportMSAA p_msaa = RedoruRezize::VIEWPORT_MSAA_DISABLED) {
		const RID rt = storage->render_target_create();
		storage->render_target_set_size(rt, DRAW_W, DRAW_H);
		storage->render_target_set_msaa(rt, p_msaa);
		return rt;
	}
	// Draws the instances into a target seen from (0, 0, 3) down -z through
	// an orthographic box 8/3 wide and 2 high; rows from the top.
	std::vector<Pixel2> draw(std::vector<RID> p_lights = {}, RID p_env = RID(), RedoruRezize::ViewportMSAA p_msaa = RedoruRezize::VIEWPORT_MSAA_DISABLED) {
		const RID rt = make_3d_target(p_msaa);
		driver->set_current_render_target(rt);
		CameraMatrix projection;
		projection.set_orthogonal(-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f, 0.1f, 10.0f);
		const Transform camera(Basis(), Vector3(0, 0, 3));
		std::vector<RasterizerScene::InstanceBase *> culled(instances.begin(), instances.end());
		scene->render_scene(camera, projection, true, culled.data(), int(culled.size()), p_lights.data(), int(p_lights.size()), nullptr, 0, p_env, RID(), RID(), RID(), 0);
		const std::vector<Pixel2> pixels = read_fbo(storage->render_target_owner.get_or_null(rt)->fbo, DRAW_W, DRAW_H);
		driver->set_current_render_target(RID());
		return pixels;
	}
	static Pixel2 at(const std::vector<Pixel2> &p_pixels, int p_x, int p_y) { return p_pixels[size_t(p_y) * DRAW_W + p_x]; }
	// A grey level 0..1 as the byte the target stores.
	static Pixel2 grey(double p_level) {
		const int v = int(std::lround(CLAMP(p_level, 0.0, 1.0) * 255.0));
		return { v, v, v, 255 };
	}
	// The world point the centre of pixel (x, y) looks at on the plane z.
	static Vector3 seen_at(int p_x, int p_y, float p_z) {
		return Vector3(((p_x + 0.5f) / DRAW_W * 2 - 1) * 4.0f / 3.0f, (1 - (p_y + 0.5f) / DRAW_H * 2), p_z);
	}
};

const char *DRAW_LAMBERT_WHITE = "shader_type spatial;\nrender_mode specular_disabled, diffuse_lambert;\nvoid fragment() { ALBEDO = vec3(1.0); }\n";

// ---- render lists ----

TEST_F(GLES2SceneDrawTest, FillMakesOneElementPerSurfacePassAndLight) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID sun = make_light(RedoruRezize::LIGHT_DIRECTIONAL, Transform());
	const RID omni = make_light(RedoruRezize::LIGHT_OMNI, Transform());
	const RID stray = make_light(RedoruRezize::LIGHT_OMNI, Transform()); // not in this pass
	pass_sun_and_omni(sun, omni);

	const RID opaque = make_spatial_material(DRAW_LAMBERT_WHITE);
	const RID prepass = make_spatial_material("shader_type spatial;\nrender_mode depth_draw_alpha_prepass;\nvoid fragment() { ALPHA = 0.5; }\n");
	const RID unshaded = make_spatial_material("shader_type spatial;\nrender_mode unshaded;\n");
	const RID broken = make_spatial_material("shader_type spatial;\nvoid fragment() { ALBEDO = nothing; }\n");
	storage->material_set_next_pass(opaque, broken); // a failed next pass is not listed

	DrawInstance *lit = make_instance(make_cube(1, 2), RID());
	lit->materials.write[0] = opaque;
	lit->materials.write[1] = prepass;
	lit->light_instances.push_back(omni);
	lit->light_instances.push_back(stray);
	DrawInstance *flat = make_instance(make_cube(), unshaded);
	flat->light_instances.push_back(omni);
	errors->clear();

	RasterizerScene::InstanceBase *culled[] = { lit, flat };
	scene->render_list.clear();
	scene->_fill_render_list(culled, 2, false, false);
	List &list = scene->render_list;

	// Opaque: two lit elements of surface 0, the pre-pass copy of surface 1,
	// the unshaded one. Alpha: two lit elements of surface 1.
	ASSERT_EQ(list.element_count, 4);
	ASSERT_EQ(list.alpha_element_count, 2);
	List::Element **o = list.elements;
	EXPECT_EQ(o[0]->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 0u);
	EXPECT_EQ(o[0]->key_field(List::SORT_KEY_LIGHT_TYPE_2_SHIFT, 1), 1u);
	EXPECT_EQ(o[1]->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 1u);
	EXPECT_EQ(o[1]->key_field(List::SORT_KEY_LIGHT_TYPE_1_SHIFT, 1), 1u);
	EXPECT_EQ(o[0]->use_accum_ptr, o[1]->use_accum_ptr);
	EXPECT_EQ(o[0]->use_accum_ptr, &o[0]->use_accum);
	// The pre-pass copy has neither lights nor a shared flag.
	EXPECT_EQ(o[2]->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 255u);
	EXPECT_EQ(o[2]->use_accum_ptr, &o[2]->use_accum);
	EXPECT_EQ(o[2]->material, material_of(prepass));
	EXPECT_EQ(o[3]->key_field(List::SORT_KEY_LIGHT_MODE_SHIFT, 2), uint32_t(List::LIGHTMODE_UNSHADED));
	EXPECT_EQ(o[3]->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 255u);
	List::Element *a0 = list.elements[list.capacity - 1];
	List::Element *a1 = list.elements[list.capacity - 2];
	EXPECT_EQ(a0->use_accum_ptr, a1->use_accum_ptr);
	EXPECT_EQ(a1->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 1u);
	// Dense numbers: the two surfaces and the three materials listed.
	EXPECT_EQ(o[0]->key_field(List::SORT_KEY_GEOMETRY_INDEX_SHIFT, 14), 0u);
	EXPECT_EQ(a0->key_field(List::SORT_KEY_GEOMETRY_INDEX_SHIFT, 14), 1u);
	EXPECT_EQ(o[3]->key_field(List::SORT_KEY_MATERIAL_INDEX_SHIFT, 10), 2u);

	// A shadow pass: the plain material becomes the generic one, the
	// pre-pass material keeps its own, the unshaded one is plain too.
	scene->render_list.clear();
	scene->_fill_render_list(culled, 2, true, true);
	ASSERT_EQ(list.element_count, 3);
	EXPECT_EQ(list.alpha_element_count, 0);
	EXPECT_EQ(o[0]->material, material_of(scene->default_material));
	EXPECT_EQ(o[1]->material, material_of(prepass));
	EXPECT_EQ(o[0]->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 255u);
	scene->render_light_instances = nullptr;
	scene->render_light_instance_count = 0;
	scene->render_directional_lights = 0;
}

TEST_F(GLES2SceneDrawTest, AMaterialWithoutDepthTestListsAllItsLightsInTheAlphaHalf) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID sun = make_light(RedoruRezize::LIGHT_DIRECTIONAL, Transform());
	const RID omni = make_light(RedoruRezize::LIGHT_OMNI, Transform());
	pass_sun_and_omni(sun, omni);
	DrawInstance *inst = make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode depth_test_disable;\n"));
	inst->light_instances.push_back(omni);
	RasterizerScene::InstanceBase *culled[] = { inst };
	scene->render_list.clear();
	scene->_fill_render_list(culled, 1, false, false);
	// The group stays together, drawn after everything opaque.
	EXPECT_EQ(scene->render_list.element_count, 0);
	ASSERT_EQ(scene->render_list.alpha_element_count, 2);
	const List::Element *first = scene->render_list.elements[scene->render_list.capacity - 1];
	const List::Element *copy = scene->render_list.elements[scene->render_list.capacity - 2];
	EXPECT_EQ(first->use_accum_ptr, copy->use_accum_ptr);
	EXPECT_EQ(copy->key_field(List::SORT_KEY_LIGHT_INDEX_SHIFT, 8), 1u);
	scene->render_light_instances = nullptr;
	scene->render_light_instance_count = 0;
	scene->render_directional_lights = 0;
}

TEST_F(GLES2SceneDrawTest, AnInstanceWithoutItsBaseIsReportedAndListsNothing) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		RedoruRezize::InstanceType type;
		const char *report;
	} cases[] = {
		{ RedoruRezize::INSTANCE_MESH, "Condition \"!mesh\" is true. Continuing." },
		{ RedoruRezize::INSTANCE_MULTIMESH, "Condition \"!multi_mesh\" is true. Continuing." },
		{ RedoruRezize::INSTANCE_IMMEDIATE, "Condition \"!im\" is true. Continuing." },
	};
	for (const auto &c : cases) {
		DrawInstance *orphan = make_instance(RID(), RID());
		orphan->base_type = c.type;
		RasterizerScene::InstanceBase *culled[] = { orphan };
		errors->clear();
		scene->render_list.clear();
		scene->_fill_render_list(culled, 1, false, false);
		EXPECT_EQ(scene->render_list.element_count + scene->render_list.alpha_element_count, 0) << c.report;
		EXPECT_TRUE(errors->has(c.report)) << c.report << " / " << errors->last();
	}
}

TEST_F(GLES2SceneDrawTest, ANextPassChainListsEachOfItsMaterialsOnce) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = make_shader("shader_type spatial;\nrender_mode unshaded;\n");
	std::vector<RID> chain;
	for (int i = 0; i < 20; i++) {
		chain.push_back(make_material(shader));
	}
	storage->update_dirty_resources();
	const struct Case {
		const char *what;
		int length;
		int loops_to; // the pass the last one leads back to; -1: none
	} cases[] = {
		{ "a pass that is its own next", 1, 0 },
		{ "twenty passes", 20, -1 },
		{ "three passes back to the second", 3, 1 },
	};
	const RID mesh = make_cube();
	for (const Case &c : cases) {
		for (int i = 0; i < 20; i++) {
			storage->material_set_next_pass(chain[i], i + 1 < c.length ? chain[i + 1] : RID());
		}
		if (c.loops_to >= 0) {
			storage->material_set_next_pass(chain[c.length - 1], chain[c.loops_to]);
		}
		// Two instances of the chain in one pass: each lists all of it.
		RasterizerScene::InstanceBase *culled[] = { make_instance(mesh, chain[0]), make_instance(mesh, chain[0]) };
		scene->render_list.clear();
		scene->_fill_render_list(culled, 2, false, false);
		ASSERT_EQ(scene->render_list.element_count, 2 * c.length) << c.what;
		for (int i = 0; i < 2 * c.length; i++) {
			EXPECT_EQ(scene->render_list.elements[i]->material, material_of(chain[i % c.length])) << c.what << ", element " << i;
		}
	}
	for (const RID &m : chain) {
		storage->material_set_next_pass(m, RID());
	}
}

TEST_F(GLES2SceneDrawTest, ElementsNameTheInstancesFirstTwoProbesWhereThePassAndTheKeyHoldThem) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID probe = storage->reflection_probe_create();
	const struct Case {
		std::vector<int> slots; // the pass's slot of each probe; -1: not in this pass
		uint32_t want_0, want_1;
	} cases[] = {
		{ { 3, 7, 9 }, 3, 7 },
		{ { -1, 7 }, 7, 255 },
		{ { -1, -1, 7 }, 255, 255 }, // only the first two are looked at
		{ { 300, 44 }, 44, 255 }, // a slot the key cannot hold is left out
		{ { 254, 255, 44 }, 254, 255 },
		{ {}, 255, 255 },
	};
	const RID material = make_spatial_material(DRAW_LAMBERT_WHITE);
	for (const Case &c : cases) {
		DrawInstance *inst = make_instance(make_cube(), material);
		std::vector<RID> made;
		for (int slot : c.slots) {
			const RID rpi = scene->reflection_probe_instance_create(probe);
			Scene::ReflectionProbeInstance *record = scene->reflection_probe_instance_owner.get_or_null(rpi);
			record->index = slot < 0 ? 0 : slot;
			record->listed_pass = slot < 0 ? 0 : scene->pass_counter + 1;
			inst->reflection_probe_instances.push_back(rpi);
			made.push_back(rpi);
		}
		RasterizerScene::InstanceBase *culled[] = { inst };
		scene->render_list.clear();
		scene->_fill_render_list(culled, 1, false, false);
		ASSERT_EQ(scene->render_list.element_count, 1);
		const List::Element *e = scene->render_list.elements[0];
		EXPECT_EQ(e->key_field(List::SORT_KEY_REFPROBE_0_INDEX_SHIFT, 8), c.want_0) << c.slots.size() << " probes";
		EXPECT_EQ(e->key_field(List::SORT_KEY_REFPROBE_1_INDEX_SHIFT, 8), c.want_1) << c.slots.size() << " probes";
		for (RID rpi : made) {
			scene->free(rpi);
		}
	}
	storage->free(probe);
}

TEST_F(GLES2SceneDrawTest, AnElementNamingAProbeThePassLacksLeavesNoSwitchesSet) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID probe = storage->reflection_probe_create();
	const RID rpi = scene->reflection_probe_instance_create(probe);
	Scene::ReflectionProbeInstance *record = scene->reflection_probe_instance_owner.get_or_null(rpi);
	record->index = 5;
	record->listed_pass = scene->pass_counter + 1;
	DrawInstance *inst = make_instance(make_cube(), make_spatial_material(DRAW_LAMBERT_WHITE));
	inst->reflection_probe_instances.push_back(rpi);
	RasterizerScene::InstanceBase *culled[] = { inst };
	scene->render_list.clear();
	scene->_fill_render_list(culled, 1, false, false);
	ASSERT_EQ(scene->render_list.element_count, 1);
	scene->reflection_probe_count = 0; // the pass has no probe 5
	errors->clear();
	const uint32_t draws = storage->info.current_counts.draw_calls;
	scene->_render_render_list(scene->render_list.elements, 1, Transform(), CameraMatrix(), RID(), nullptr, 0, 0, 0, false, false, false);
	EXPECT_TRUE(errors->has_from("_render_render_list", "Index e->refprobe_0_index = 5 is out of bounds (reflection_probe_count = 0).")) << errors->last();
	// The draw-call figure counts the list's one element.
	EXPECT_EQ(storage->info.current_counts.draw_calls, draws + 1);
	errors->clear();
	// The base-pass switch the refused element set is off again for the next pass.
	scene->state.scene_shader.bind();
	EXPECT_EQ(scene->state.scene_shader.get_conditional_version().conditional_bits & (1u << SceneShaderGLES2::BASE_PASS), 0u);
	scene->free(rpi);
	storage->free(probe);
}

TEST_F(GLES2SceneDrawTest, ShadowPassesSkipBlendedAndDoubleSidedCastersUseTheTwoSidedMaterial) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *code;
		RedoruRezize::ShadowCastingSetting casting;
		bool mirrored;
		int listed; // elements; -1 the two-sided generic material unmirrored
	} cases[] = {
		{ "shader_type spatial;\nrender_mode blend_add;\n", RedoruRezize::SHADOW_CASTING_SETTING_ON, false, 0 },
		{ "shader_type spatial;\nvoid fragment() { ALPHA = 0.5; }\n", RedoruRezize::SHADOW_CASTING_SETTING_ON, false, 0 },
		{ "shader_type spatial;\nvoid fragment() { ALBEDO = texture(DEPTH_TEXTURE, SCREEN_UV).rgb; }\n", RedoruRezize::SHADOW_CASTING_SETTING_ON, false, 0 },
		{ "shader_type spatial;\n", RedoruRezize::SHADOW_CASTING_SETTING_DOUBLE_SIDED, true, -1 },
	};
	for (const auto &c : cases) {
		DrawInstance *inst = make_instance(make_cube(), make_spatial_material(c.code));
		inst->cast_shadows_setting = c.casting;
		inst->mirrored = c.mirrored;
		RasterizerScene::InstanceBase *culled[] = { inst };
		scene->render_list.clear();
		scene->_fill_render_list(culled, 1, true, true);
		if (c.listed >= 0) {
			EXPECT_EQ(scene->render_list.element_count + scene->render_list.alpha_element_count, c.listed) << c.code;
			continue;
		}
		ASSERT_EQ(scene->render_list.element_count, 1);
		EXPECT_EQ(scene->render_list.elements[0]->material, material_of(scene->default_two_sided_material));
		EXPECT_FALSE(scene->render_list.elements[0]->front_facing);
	}
}

// ---- pixels ----

TEST_F(GLES2SceneDrawTest, UnshadedCubeSilhouette) {
	GL2_TEST_REQUIRE_CONTEXT();
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.25, 0.5, 0.75); }\n"));
	const std::vector<Pixel2> px = draw();
	// The unit cube covers 24 x 24 pixels in the middle: x 20..43, y 12..35.
	const Pixel2 albedo = { 64, 128, 191, 255 };
	const Pixel2 clear = { 0, 0, 0, 255 };
	const struct {
		int x, y;
		bool inside;
	} probes[] = { { 32, 24, true }, { 20, 12, true }, { 43, 35, true }, { 19, 24, false }, { 44, 24, false }, { 32, 11, false }, { 32, 36, false }, { 0, 0, false } };
	for (const auto &p : probes) {
		EXPECT_TRUE(pixel2_near(at(px, p.x, p.y), p.inside ? albedo : clear)) << p.x << "," << p.y;
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, AViewOfATargetWithoutASizeDrawsNothing) {
	GL2_TEST_REQUIRE_CONTEXT();
	// Such a target has no framebuffer of its own: framebuffer 0, the
	// window, must not be cleared or drawn on in its place.
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0); }\n"));
	const int w = GL2TestContext::window_width(), h = GL2TestContext::window_height();
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	GLLoader::gl.ClearColor(0, 1, 0, 1);
	GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	const RID rt = storage->render_target_create();
	driver->set_current_render_target(rt);
	CameraMatrix projection;
	projection.set_orthogonal(-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f, 0.1f, 10.0f);
	std::vector<RasterizerScene::InstanceBase *> culled(instances.begin(), instances.end());
	scene->render_scene(Transform(Basis(), Vector3(0, 0, 3)), projection, true, culled.data(), int(culled.size()), nullptr, 0, nullptr, 0, RID(), RID(), RID(), RID(), 0);
	driver->set_current_render_target(RID());
	const std::vector<Pixel2> window = read_fbo(0, w, h);
	for (const size_t i : { size_t(0), size_t(h / 2) * w + w / 2 }) {
		EXPECT_TRUE(pixel2_near(window[i], { 0, 255, 0, 255 })) << i;
	}
	storage->free(rt);
}

TEST_F(GLES2SceneDrawTest, LitCubeUnderEachLightType) {
	GL2_TEST_REQUIRE_CONTEXT();
	const double pi = 3.14159265358979;
	const Vector3 normal(0, 0, 1); // the front face, at z = 0.5
	const double range = 2.0;
	const double cutoff = std::cos(45.0 * pi / 180.0);
	// How much of a white light of energy 1 reaches point p of the face.
	struct Case {
		const char *label;
		RedoruRezize::LightType type;
		Transform transform;
		std::function<double(const Vector3 &)> lit;
	};
	const Vector3 omni_at(0, 0, 1);
	const Vector3 spot_at(0, 0, 1.5f);
	const Case cases[] = {
		// 60 degrees off the face normal: N.L = 0.5 everywhere.
		{ "directional", RedoruRezize::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), float(pi / 3)), Vector3()), [](const Vector3 &) { return 0.5; } },
		// (1 - d / range) * N.L.
		{ "omni", RedoruRezize::LIGHT_OMNI, Transform(Basis(), omni_at), [&](const Vector3 &p) {
			 const Vector3 to = omni_at - p;
			 return (1.0 - to.length() / range) * normal.dot(to.normalized());
		 } },
		// The omni term times 1 - ((1 - cos) / (1 - cutoff)) inside the cone.
		{ "spot", RedoruRezize::LIGHT_SPOT, Transform(Basis(), spot_at), [&](const Vector3 &p) {
			 const Vector3 to = spot_at - p;
			 const double scos = to.normalized().dot(Vector3(0, 0, 1));
			 const double rim = std::max(0.0001, (1.0 - scos) / (1.0 - cutoff));
			 return (1.0 - to.length() / range) * (1.0 - rim) * normal.dot(to.normalized());
		 } },
	};
	const RID material = make_spatial_material(DRAW_LAMBERT_WHITE);
	const RID cube = make_cube();
	for (const Case &c : cases) {
		const RID light = storage->light_create(c.type);
		storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, float(range));
		storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_ATTENUATION, 1.0f);
		storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE, 45.0f);
		storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SPOT_ATTENUATION, 1.0f);
		storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_ENERGY, 1.0f);
		const RID li = scene->light_instance_create(light);
		scene->light_instance_set_transform(li, c.transform);
		DrawInstance *inst = make_instance(cube, material);
		if (c.type != RedoruRezize::LIGHT_DIRECTIONAL) {
			inst->light_instances.push_back(li); // directional lights reach every instance
		}
		const std::vector<Pixel2> px = draw({ li });
		const int spots[][2] = { { 32, 24 }, { 24, 16 }, { 40, 30 } };
		for (const auto &s : spots) {
			const double expected = c.lit(seen_at(s[0], s[1], 0.5f));
			EXPECT_TRUE(pixel2_near(at(px, s[0], s[1]), grey(expected))) << c.label << " at " << s[0] << "," << s[1] << ": " << expected;
		}
		EXPECT_TRUE(pixel2_near(at(px, 2, 2), { 0, 0, 0, 255 })) << c.label;
		instances.clear();
		delete inst;
		scene->free(li);
		storage->free(light);
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, ColouredOmniGrazingAWallIsLitOnTheColoursAsGiven) {
	GL2_TEST_REQUIRE_CONTEXT();
	// An omni just in front of the face z = 1, near its right edge, lights
	// it at ever flatter angles further left. Light colour and albedo enter
	// the sum as given and the sum is the stored byte: albedo x colour x
	// energy x N.L x attenuation per channel. The 3.3 renderer lights the
	// same scene on linear colours and encodes the sum, which is why its
	// lit colours differ from these.
	const Color colour(1, 0.85f, 0.6f);
	const Color albedo(0.25f, 0.45f, 0.8f);
	const double energy = 1.5, range = 3, exponent = 2;
	const Vector3 lamp(0.8f, 0, 1.2f);
	const RID material = make_spatial_material("shader_type spatial;\nrender_mode diffuse_lambert, specular_disabled;\nuniform vec4 albedo : hint_color;\nvoid fragment() { ALBEDO = albedo.rgb; }\n");
	storage->material_set_param(material, "albedo", albedo);
	const RID light = storage->light_create(RedoruRezize::LIGHT_OMNI);
	storage->light_set_color(light, colour);
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_ENERGY, float(energy));
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, float(range));
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_ATTENUATION, float(exponent));
	const RID li = scene->light_instance_create(light);
	scene->light_instance_set_transform(li, Transform(Basis(), lamp));
	DrawInstance *wall = make_instance(make_cube(2), material);
	wall->light_instances.push_back(li);
	const std::vector<Pixel2> px = draw({ li });
	for (int x : { 10, 24, 40, 54 }) {
		const Vector3 to = lamp - seen_at(x, 24, 1);
		const double shade = energy * std::pow(1.0 - to.length() / range, exponent) * to.z / to.length();
		int channel[3];
		for (int c = 0; c < 3; c++) {
			channel[c] = int(std::lround(CLAMP(albedo[c] * colour[c] * shade, 0.0, 1.0) * 255.0));
		}
		EXPECT_TRUE(pixel2_near(at(px, x, 24), { channel[0], channel[1], channel[2], 255 })) << "column " << x << " shade " << shade;
	}
	scene->free(li);
	storage->free(light);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, AlphaIsBlendedOverTheOpaqueResult) {
	GL2_TEST_REQUIRE_CONTEXT();
	// The translucent cube is listed first and sits in front: drawn in
	// list order, the red cube behind would cover it.
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); ALPHA = 0.5; }\n"), Vector3(0, 0, 1));
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }\n"), Vector3(0, 0, -1));
	const std::vector<Pixel2> px = draw();
	// Source over: colour 0.5 each (the opaque target keeps no alpha).
	EXPECT_TRUE(pixel2_near(at(px, 32, 24), { 128, 128, 0, 255 }));
	EXPECT_TRUE(pixel2_near(at(px, 0, 0), { 0, 0, 0, 255 }));
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, AnOpaqueCubeWithoutDepthTestDrawsWholeOverAWallInFrontWithAllItsLights) {
	GL2_TEST_REQUIRE_CONTEXT();
	// A white cube lit by a sun and an omni, so its group has a base pass
	// and a light added on top. Without a depth test it is drawn over
	// everything, also over the wall nearer the camera that covers its
	// left half: where the wall lies in front it must look as it does
	// alone. The wall is unshaded, so the opaque key sort draws it after
	// every lit element.
	const RID sun_light = storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL);
	storage->light_set_param(sun_light, RedoruRezize::LIGHT_PARAM_ENERGY, 0.5f);
	const RID sun = scene->light_instance_create(sun_light);
	scene->light_instance_set_transform(sun, Transform(Basis(Vector3(1, 0, 0), float(3.14159265358979 / 3)), Vector3()));
	const RID omni_light = storage->light_create(RedoruRezize::LIGHT_OMNI);
	storage->light_set_param(omni_light, RedoruRezize::LIGHT_PARAM_RANGE, 2.0f);
	storage->light_set_param(omni_light, RedoruRezize::LIGHT_PARAM_ATTENUATION, 1.0f);
	storage->light_set_param(omni_light, RedoruRezize::LIGHT_PARAM_ENERGY, 0.5f);
	const RID omni = scene->light_instance_create(omni_light);
	scene->light_instance_set_transform(omni, Transform(Basis(), Vector3(0, 0, 1)));

	DrawInstance *cube = make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode depth_test_disable, specular_disabled, diffuse_lambert;\nvoid fragment() { ALBEDO = vec3(1.0); }\n"));
	cube->light_instances.push_back(omni);
	const std::vector<Pixel2> sunlit = draw({ sun });
	// Directional lights come last in a cull result.
	const std::vector<Pixel2> alone = draw({ omni, sun });
	// The cube spans x 20..43; the wall, x -1..0 at z 1..2, spans 8..31.
	const int covered = 26, uncovered = 38, wall_only = 12, row = 24;
	// Both lights reach the cube, and their sum is short of white.
	for (int x : { covered, uncovered }) {
		ASSERT_GT(at(alone, x, row).r, at(sunlit, x, row).r + 40) << x;
		ASSERT_LT(at(alone, x, row).r, 240) << x;
	}

	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.0, 0.0, 0.5); }\n"), Vector3(-0.5f, 0, 1.5f));
	const std::vector<Pixel2> walled = draw({ omni, sun });
	EXPECT_TRUE(pixel2_near(at(walled, covered, row), at(alone, covered, row))) << "in front of the wall; the sun alone gives " << at(sunlit, covered, row).r;
	EXPECT_TRUE(pixel2_near(at(walled, uncovered, row), at(alone, uncovered, row))) << "beside the wall";
	EXPECT_TRUE(pixel2_near(at(walled, wall_only, row), { 0, 0, 128, 255 })) << "the wall";
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
	scene->free(sun);
	scene->free(omni);
	storage->free(sun_light);
	storage->free(omni_light);
}

// ---- post effects ----

TEST_F(GLES2SceneDrawTest, AdjustmentsAndGlowRunAfterTheView) {
	GL2_TEST_REQUIRE_CONTEXT();
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.8); }\n"));
	const RID env = scene->environment_create();
	scene->environment_set_background(env, RedoruRezize::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0, 0, 0, 1));

	// Brightness scales, contrast and saturation 1 keep: 0.8 * 0.5.
	scene->environment_set_adjustment(env, true, 0.5f, 1.0f, 1.0f, RID());
	std::vector<Pixel2> px = draw({}, env);
	EXPECT_TRUE(pixel2_near(at(px, 32, 24), grey(0.4)));
	EXPECT_TRUE(pixel2_near(at(px, 0, 0), grey(0)));

	// Glow spreads the cube's light past its edge; far away stays black.
	scene->environment_set_adjustment(env, false, 1.0f, 1.0f, 1.0f, RID());
	scene->environment_set_glow(env, true, 1 << 1, 1.0f, 1.0f, 1.0f, RedoruRezize::GLOW_BLEND_MODE_ADDITIVE, 0.5f, 2.0f, 12.0f, false);
	px = draw({}, env);
	EXPECT_GT(at(px, 18, 24).r, 10);
	EXPECT_GE(at(px, 32, 24).r, 204 - 2);
	EXPECT_LE(at(px, 0, 0).r, 2);
	scene->free(env);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, DepthOfFieldBlursAcrossTheCubeEdge) {
	GL2_TEST_REQUIRE_CONTEXT();
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0); }\n"));
	for (bool far : { true, false }) {
		const RID env = scene->environment_create();
		scene->environment_set_background(env, RedoruRezize::ENV_BG_COLOR);
		scene->environment_set_bg_color(env, Color(0, 0, 0, 1));
		// The cube's face is 2.5 from the camera: past a far blur starting
		// at 0.1, before a near blur ending at 5. An amount of 0.4 reaches a
		// few pixels, not the corners.
		if (far) {
			scene->environment_set_dof_blur_far(env, true, 0.1f, 0.1f, 0.4f, RedoruRezize::ENV_DOF_BLUR_QUALITY_HIGH);
		} else {
			scene->environment_set_dof_blur_near(env, true, 5.0f, 0.1f, 0.4f, RedoruRezize::ENV_DOF_BLUR_QUALITY_HIGH);
		}
		const std::vector<Pixel2> px = draw({}, env);
		EXPECT_GT(at(px, 18, 24).r, 10) << (far ? "far" : "near");
		EXPECT_LE(at(px, 0, 0).r, 2) << (far ? "far" : "near");
		scene->free(env);
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, MultisampledViewIsTheSingleSampledOneButForItsEdges) {
	GL2_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(storage->caps.multisample);
	// A lit cube over a coloured background, with and without the post
	// chain (brightness 1 changes nothing but runs it): the samples resolve
	// into the target, or into the chain's first image, colour and depth.
	// Turned about the view axis, so that its edges cross pixels.
	make_instance(make_cube(), make_spatial_material(DRAW_LAMBERT_WHITE))->transform.basis = Basis(Vector3(0, 0, 1), 0.5f);
	const RID li = make_light(RedoruRezize::LIGHT_DIRECTIONAL, Transform(Basis(Vector3(1, 0, 0), 1.0f), Vector3()));
	const RID env = scene->environment_create();
	scene->environment_set_background(env, RedoruRezize::ENV_BG_COLOR);
	scene->environment_set_bg_color(env, Color(0.2f, 0.4f, 0.6f, 1));
	const struct {
		RedoruRezize::ViewportMSAA msaa;
		bool post;
	} cases[] = {
		{ RedoruRezize::VIEWPORT_MSAA_2X, false },
		{ RedoruRezize::VIEWPORT_MSAA_4X, false },
		{ RedoruRezize::VIEWPORT_MSAA_2X, true },
		{ RedoruRezize::VIEWPORT_MSAA_4X, true },
	};
	for (const auto &c : cases) {
		scene->environment_set_adjustment(env, c.post, 1.0f, 1.0f, 1.0f, RID());
		const std::vector<Pixel2> plain = draw({ li }, env);
		const std::vector<Pixel2> px = draw({ li }, env, c.msaa);
		const char *label = c.post ? "post" : "plain";
		EXPECT_TRUE(pixel2_near(at(px, 32, 24), at(plain, 32, 24))) << label << " " << int(c.msaa);
		EXPECT_TRUE(pixel2_near(at(px, 2, 2), at(plain, 2, 2))) << label << " " << int(c.msaa);
		// Only the silhouette's pixels may differ (some must, or nothing was
		// multisampled), and the image as a whole keeps its brightness.
		int softened = 0;
		double plain_sum = 0, sum = 0;
		for (int y = 0; y < DRAW_H; y++) {
			for (int x = 0; x < DRAW_W; x++) {
				const size_t i = size_t(y) * DRAW_W + x;
				plain_sum += plain[i].r + plain[i].g + plain[i].b;
				sum += px[i].r + px[i].g + px[i].b;
				if (pixel2_near(px[i], plain[i])) {
					continue;
				}
				softened++;
				bool on_edge = false;
				for (const int d : { -1, 1, -DRAW_W, DRAW_W }) {
					const long j = long(i) + d;
					on_edge = on_edge || (j >= 0 && j < long(px.size()) && !pixel2_near(plain[size_t(j)], plain[i]));
				}
				EXPECT_TRUE(on_edge) << label << " " << int(c.msaa) << " at " << x << "," << y;
			}
		}
		EXPECT_GT(softened, 0) << label << " " << int(c.msaa);
		EXPECT_NEAR(sum / (px.size() * 3), plain_sum / (px.size() * 3), 1.0) << label << " " << int(c.msaa);
	}
	scene->free(env);
	scene->free(li);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

// ---- reflection probes ----

TEST_F(GLES2SceneDrawTest, ProbeRedrawsWhenNewOrResizedAndFiltersItsFaces) {
	GL2_TEST_REQUIRE_CONTEXT();
	errors->clear();
	EXPECT_EQ(scene->reflection_probe_instance_create(RID()), RID());
	EXPECT_TRUE(errors->has("Condition \"!probe\" is true. Returned: RID()"));

	const RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_resolution(probe, 64);
	const RID rpi = scene->reflection_probe_instance_create(probe);
	Scene::ReflectionProbeInstance *record = scene->reflection_probe_instance_owner.get_or_null(rpi);
	ASSERT_TRUE(record);
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(rpi));
	errors->clear();
	EXPECT_FALSE(scene->reflection_probe_instance_postprocess_step(rpi)); // nothing built yet
	EXPECT_TRUE(errors->has("Condition \"rpi->current_resolution == 0\" is true. Returned: false"));

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(rpi, RID()));
	EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(rpi)); // updated once
	// Each face drawn in its own colour (the order -X, +X, -Y, +Y, -Z, +Z).
	const Color faces[6] = { Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0), Color(0, 1, 1), Color(1, 0, 1) };
	const GLFunctions &gl = GLLoader::gl;
	// The faces share one depth buffer, in the depth format the 3D targets use.
	EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
	GLint depth_format = 0;
	gl.BindRenderbuffer(GL_RENDERBUFFER, record->depth);
	gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &depth_format);
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	EXPECT_EQ(GLenum(depth_format), storage->caps.depth_internal_format);
	for (int k = 0; k < 6; k++) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, record->fbo[k]);
		EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		gl.ClearColor(faces[k].r, faces[k].g, faces[k].b, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	ASSERT_TRUE(scene->reflection_probe_instance_postprocess_step(rpi));
	// Level 0 holds the faces as drawn; a flat face stays flat when filtered
	// only where the whole kernel falls inside it, so check level 0 and
	// that the chain down to 1 x 1 is filled.
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->cubemap);
	const GLenum targets[6] = { GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z };
	for (int k = 0; k < 6; k++) {
		std::vector<uint8_t> texels(64 * 64 * 3);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.GetTexImage(targets[k], 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
		const size_t mid = (32 * 64 + 32) * 3;
		EXPECT_TRUE(pixel2_near({ texels[mid], texels[mid + 1], texels[mid + 2], 255 }, { int(faces[k].r * 255), int(faces[k].g * 255), int(faces[k].b * 255), 255 })) << "face " << k;
		GLint last = 0;
		gl.GetTexLevelParameteriv(targets[k], 6, GL_TEXTURE_WIDTH, &last);
		EXPECT_EQ(last, 1);
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);

	storage->reflection_probe_set_resolution(probe, 128);
	// Resized since its faces were drawn: still copied at the size they were built.
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(rpi));
	EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(rpi));
	storage->reflection_probe_set_update_mode(probe, RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(rpi, RID()));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(rpi));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(rpi));
	EXPECT_TRUE(scene->free(rpi));
	EXPECT_FALSE(scene->reflection_probe_instance_owner.owns(rpi));
	storage->free(probe);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

// A probe resized after its update began draws the rest of its faces at
// the size they were built at: a unit cube seen through a box 2 wide fills
// the middle half of a 16 x 16 face (4 to 11), not the corner of a 32 x 32
// view cropped to the face.
TEST_F(GLES2SceneDrawTest, AProbeFaceIsDrawnAtTheSizeItsFaceWasBuiltAt) {
	GL2_TEST_REQUIRE_CONTEXT();
	make_instance(make_cube(), make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0); }\n"));
	const RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_resolution(probe, 16);
	const RID rpi = scene->reflection_probe_instance_create(probe);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(rpi, RID()));
	storage->reflection_probe_set_resolution(probe, 32);
	CameraMatrix projection;
	projection.set_orthogonal(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
	std::vector<RasterizerScene::InstanceBase *> culled(instances.begin(), instances.end());
	scene->render_scene(Transform(Basis(), Vector3(0, 0, 3)), projection, true, culled.data(), int(culled.size()), nullptr, 0, nullptr, 0, RID(), RID(), RID(), rpi, 0);
	const std::vector<Pixel2> face = read_fbo(scene->reflection_probe_instance_owner.get_or_null(rpi)->fbo[0], 16, 16);
	const struct {
		int x, y;
		bool inside;
	} probes[] = { { 8, 8, true }, { 4, 4, true }, { 11, 11, true }, { 2, 2, false }, { 13, 13, false } };
	for (const auto &p : probes) {
		EXPECT_TRUE(pixel2_near(face[size_t(p.y) * 16 + p.x], p.inside ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 })) << p.x << "," << p.y;
	}
	EXPECT_TRUE(scene->free(rpi));
	storage->free(probe);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, AnImmediateChunkLargerThanTheImmediateBufferIsReportedAndNotDrawn) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID im = storage->immediate_create();
	storage->immediate_begin(im, RedoruRezize::PRIMITIVE_TRIANGLES, RID());
	const Vector3 corners[] = { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0), Vector3(0, 1, 0) };
	for (const Vector3 &c : corners) {
		storage->immediate_vertex(im, c);
	}
	storage->immediate_end(im);
	DrawInstance *inst = make_instance(RID(), make_spatial_material("shader_type spatial;\nrender_mode unshaded, cull_disabled;\n"));
	inst->base_type = RedoruRezize::INSTANCE_IMMEDIATE;
	inst->base = im;
	const int buffer_size = scene->state.immediate_buffer_size;
	scene->state.immediate_buffer_size = 3 * 12; // the chunk's four positions need 48 bytes
	errors->clear();
	const std::vector<Pixel2> px = draw();
	scene->state.immediate_buffer_size = buffer_size;
	EXPECT_TRUE(pixel2_near(at(px, DRAW_W / 2, DRAW_H / 2), { 0, 0, 0, 255 }));
	EXPECT_TRUE(errors->has("Immediate geometry of 48 bytes does not fit the 36 byte immediate buffer.")) << errors->last();
	errors->clear();
	inst->base = RID();
	storage->free(im);
}

// A chunk begun with a primitive that has no GL mode is drawn as triangles,
// its mode not read from beyond the table.
TEST_F(GLES2SceneDrawTest, AnImmediateChunkOfNoKnownPrimitiveDrawsAsTriangles) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID im = storage->immediate_create();
	storage->immediate_begin(im, RedoruRezize::PRIMITIVE_MAX, RID());
	for (const Vector3 &c : { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0) }) {
		storage->immediate_vertex(im, c);
	}
	storage->immediate_end(im);
	DrawInstance *inst = make_instance(RID(), make_spatial_material("shader_type spatial;\nrender_mode unshaded, cull_disabled;\n"));
	inst->base_type = RedoruRezize::INSTANCE_IMMEDIATE;
	inst->base = im;
	errors->clear();
	const std::vector<Pixel2> px = draw();
	EXPECT_TRUE(pixel2_near(at(px, DRAW_W / 2, DRAW_H / 2), { 255, 255, 255, 255 }));
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	inst->base = RID();
	storage->free(im);
}

// A chunk's colour array holds colours only for the vertices after the
// first colour, so it can be shorter than the vertices. Drawn, the earlier
// vertices take its first colour. Left out, every vertex would take the
// constant value whatever set the attribute last left on it, not red.
TEST_F(GLES2SceneDrawTest, AColourFirstGivenAfterAVertexColoursTheVerticesBeforeIt) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *order;
		int first_coloured; // the vertex the red is given before
	} cases[] = {
		{ "vertex, red, vertex, vertex", 1 },
		{ "vertex, vertex, red, vertex", 2 },
	};
	const Vector3 corners[3] = { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(-1, 1, 0) };
	const int corner_pixels[3][2] = { { 9, 45 }, { 52, 45 }, { 9, 2 } };
	DrawInstance *inst = make_instance(RID(), make_spatial_material("shader_type spatial;\nrender_mode unshaded, cull_disabled;\nvoid fragment() { ALBEDO = COLOR.rgb; }\n"));
	inst->base_type = RedoruRezize::INSTANCE_IMMEDIATE;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.order);
		const RID im = storage->immediate_create();
		storage->immediate_begin(im, RedoruRezize::PRIMITIVE_TRIANGLES, RID());
		for (int k = 0; k < 3; k++) {
			if (k == c.first_coloured) {
				storage->immediate_color(im, Color(1, 0, 0));
			}
			storage->immediate_vertex(im, corners[k]);
		}
		storage->immediate_end(im);
		inst->base = im;
		errors->clear();
		const std::vector<Pixel2> px = draw();
		for (int k = 0; k < 3; k++) {
			EXPECT_TRUE(pixel2_near(at(px, corner_pixels[k][0], corner_pixels[k][1]), { 255, 0, 0, 255 })) << "corner " << k;
		}
		EXPECT_EQ(errors->count(), 0u) << errors->last();
		inst->base = RID();
		storage->free(im);
	}
}

// ---- software skinning ----

TEST_F(GLES2SceneDrawTest, CpuSkinningBlendsTheWeightedBonesOfEachVertex) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 3, false);
	const Transform bones[3] = {
		Transform(Basis(), Vector3(1, 0, 0)),
		Transform(Basis(Vector3(0, 0, 1), 1.5707964f), Vector3(0, 2, 0)),
		Transform(Basis().scaled(Vector3(2, 3, 4)), Vector3(0, 0, -5)),
	};
	for (int b = 0; b < 3; b++) {
		storage->skeleton_bone_set_transform(skeleton, b, bones[b]);
	}
	// Per vertex four bone indices then four weights, in either width.
	struct Vertex {
		int bones[4];
		float weights[4];
	};
	const Vertex vertices[] = {
		{ { 0, 1, 2, 0 }, { 1, 0, 0, 0 } },
		{ { 0, 1, 2, 0 }, { 0.25f, 0.75f, 0, 0 } },
		{ { 2, 1, 0, 0 }, { 0.5f, 0, 0.5f, 0 } },
	};
	const struct Case {
		bool byte_bones, float_weights;
		int short_by; // bytes missing from the end of the vertex copy
	} cases[] = { { true, true, 0 }, { false, false, 0 }, { true, true, 1 } };
	for (const Case &c : cases) {
		const int bone_bytes = c.byte_bones ? 4 : 8;
		const int stride = bone_bytes + (c.float_weights ? 16 : 8);
		std::vector<uint8_t> bytes;
		for (const Vertex &v : vertices) {
			for (int j = 0; j < 4; j++) {
				if (c.byte_bones) {
					bytes.push_back(uint8_t(v.bones[j]));
				} else {
					const uint16_t b16 = uint16_t(v.bones[j]);
					bytes.insert(bytes.end(), { uint8_t(b16 & 0xFF), uint8_t(b16 >> 8) });
				}
			}
			for (int j = 0; j < 4; j++) {
				if (c.float_weights) {
					uint8_t f[4];
					memcpy(f, &v.weights[j], 4);
					bytes.insert(bytes.end(), f, f + 4);
				} else {
					const uint16_t w16 = uint16_t(std::lround(v.weights[j] * 65535.0));
					bytes.insert(bytes.end(), { uint8_t(w16 & 0xFF), uint8_t(w16 >> 8) });
				}
			}
		}
		bytes.resize(bytes.size() - c.short_by);
		RasterizerStorageGLES2::Surface surface;
		surface.array_len = 3;
		surface.vertex_data.resize(int(bytes.size()));
		{
			PoolVector<uint8_t>::Write w = surface.vertex_data.write();
			memcpy(w.ptr(), bytes.data(), bytes.size());
		}
		RasterizerStorageGLES2::Surface::Attribute &a_bones = surface.attributes[RedoruRezize::ARRAY_BONES];
		a_bones.enabled = true;
		a_bones.type = c.byte_bones ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
		a_bones.stride = stride;
		a_bones.offset = 0;
		RasterizerStorageGLES2::Surface::Attribute &a_weights = surface.attributes[RedoruRezize::ARRAY_WEIGHTS];
		a_weights.enabled = true;
		a_weights.type = c.float_weights ? GL_FLOAT : GL_UNSIGNED_SHORT;
		a_weights.stride = stride;
		a_weights.offset = uint32_t(bone_bytes);

		scene->_skin_on_cpu(&surface, skeleton);
		const float *out = storage->defaults.skeleton_cpu_buffer.ptr();
		for (int v = 0; v < 3; v++) {
			// The weighted sum by hand; a vertex whose data is cut short is the identity.
			Transform want;
			if (!(c.short_by && v == 2)) {
				want.basis = Basis(0, 0, 0, 0, 0, 0, 0, 0, 0);
				for (int j = 0; j < 4; j++) {
					const Transform &b = bones[vertices[v].bones[j]];
					const float wt = vertices[v].weights[j];
					for (int r = 0; r < 3; r++) {
						for (int k = 0; k < 3; k++) {
							want.basis.elements[r][k] += b.basis.elements[r][k] * wt;
						}
						want.origin[r] += b.origin[r] * wt;
					}
				}
			}
			for (int r = 0; r < 3; r++) {
				const float row[4] = { want.basis.elements[r][0], want.basis.elements[r][1], want.basis.elements[r][2], want.origin[r] };
				for (int k = 0; k < 4; k++) {
					EXPECT_NEAR(out[v * 12 + r * 4 + k], row[k], 1e-4) << "vertex " << v << " row " << r << " col " << k << (c.byte_bones ? " byte" : " short") << " bones, cut " << c.short_by;
				}
			}
		}
	}
	// The GL buffer holds the rows too, grown to the largest surface.
	EXPECT_EQ(storage->defaults.skeleton_buffer_size, 36);
	storage->free(skeleton);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

// ---- shadow passes ----

TEST_F(GLES2SceneDrawTest, DirectionalSplitsLandInTheirAreasOfTheMap) {
	GL2_TEST_REQUIRE_CONTEXT();
	const int size = scene->directional_shadow.size; // 1024 here
	const int h = size / 2, q = size / 4;
	const struct Case {
		int lights;
		RedoruRezize::LightDirectionalShadowMode mode;
		std::vector<std::vector<int>> viewports; // per light, per split: x, y, w, h
	} cases[] = {
		{ 1, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, { { 0, 0, h, h, h, 0, h, h, 0, h, h, h, h, h, h, h } } },
		{ 2, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, { { 0, 0, size, h }, { 0, h, size, h } } },
		{ 3, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, { { 0, 0, h, h }, { h, 0, h, h }, { 0, h, h, h } } },
		{ 2, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, { { 0, 0, size, q, 0, q, size, q }, { 0, h, size, q, 0, h + q, size, q } } },
	};
	for (const Case &c : cases) {
		scene->set_directional_shadow_count(c.lights);
		for (int l = 0; l < c.lights; l++) {
			const RID light = storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL);
			storage->light_directional_set_shadow_mode(light, c.mode);
			const RID li = scene->light_instance_create(light);
			const std::vector<int> &want = c.viewports[l];
			for (int pass = 0; pass < int(want.size()) / 4; pass++) {
				scene->render_shadow(li, RID(), pass, nullptr, 0);
				GLint vp[4] = {};
				GLLoader::gl.GetIntegerv(GL_VIEWPORT, vp);
				EXPECT_EQ(std::vector<int>(vp, vp + 4), std::vector<int>(want.begin() + pass * 4, want.begin() + pass * 4 + 4)) << c.lights << " lights, mode " << int(c.mode) << ", light " << l << ", split " << pass;
			}
			scene->free(li);
			storage->free(light);
		}
		EXPECT_EQ(scene->directional_shadow.current_light, c.lights);
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, ShadowPassGuardsNameWhatIsMissingAndDrawNothing) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID light = storage->light_create(RedoruRezize::LIGHT_SPOT);
	const RID li = scene->light_instance_create(light);
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 256);
	const RID empty_atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(empty_atlas, 256);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 1.0f, 1));
	Scene::ShadowAtlas *record = scene->shadow_atlas_owner.get_or_null(atlas);
	const uint32_t real_key = record->shadow_owners[li];
	ASSERT_EQ(real_key >> Scene::ShadowAtlas::QUADRANT_SHIFT, 0u); // the one-slot quadrant
	const struct Case {
		RID light_instance;
		RID atlas;
		bool bad_slot; // the key names a slot past its quadrant's last
		const char *report;
	} cases[] = {
		{ RID(), atlas, false, "Condition \"!light_instance\" is true." },
		{ li, RID(), false, "Condition \"!shadow_atlas\" is true." },
		{ li, empty_atlas, false, "Condition \"!shadow_atlas->shadow_owners.has(p_light)\" is true." },
		{ li, atlas, true, "Index (int)shadow = 134217727 is out of bounds (shadow_atlas->quadrants[quadrant].shadows.size() = 1)." },
	};
	for (const Case &c : cases) {
		record->shadow_owners[li] = c.bad_slot ? ((real_key & ~Scene::ShadowAtlas::SHADOW_INDEX_MASK) | Scene::ShadowAtlas::SHADOW_INDEX_MASK) : real_key;
		GLint before[4] = {};
		GLLoader::gl.GetIntegerv(GL_VIEWPORT, before);
		errors->clear();
		scene->render_shadow(c.light_instance, c.atlas, 0, nullptr, 0);
		EXPECT_TRUE(errors->has_from("render_shadow", c.report)) << c.report << " / " << errors->last();
		GLint after[4] = {};
		GLLoader::gl.GetIntegerv(GL_VIEWPORT, after);
		EXPECT_EQ(std::vector<int>(before, before + 4), std::vector<int>(after, after + 4)) << c.report;
	}
	record->shadow_owners[li] = real_key;
	scene->free(li);
	scene->free(atlas);
	scene->free(empty_atlas);
	storage->free(light);
}

// Each pass of a dual-paraboloid light clears and draws one half of its
// slot; a pass the scene server never makes (2, -1) stays in the slot
// instead of clearing the next light's.
TEST_F(GLES2SceneDrawTest, ParaboloidPassesStayInTheirLightsSlot) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID light = storage->light_create(RedoruRezize::LIGHT_OMNI);
	storage->light_omni_set_shadow_mode(light, RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID);
	const RID li = scene->light_instance_create(light);
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, 1024);
	for (int q = 0; q < 4; q++) {
		scene->shadow_atlas_set_quadrant_subdivision(atlas, q, 2); // slots of 256 side by side
	}
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 1.0f, 1));
	const uint32_t key = scene->shadow_atlas_owner.get_or_null(atlas)->shadow_owners[li];
	const int q = int(key >> Scene::ShadowAtlas::QUADRANT_SHIFT) & 3, slot = int(key & Scene::ShadowAtlas::SHADOW_INDEX_MASK);
	const int side = 256, x = (q & 1) * 512 + (slot % 2) * side, y = (q >> 1) * 512 + (slot / 2) * side;
	const struct Case {
		RedoruRezize::LightOmniShadowDetail detail;
		int pass;
		int half; // the half of the slot drawn into
	} cases[] = {
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, 0, 0 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, 1, 1 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, 2, 1 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, -1, 1 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, 0, 0 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, 1, 1 },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, 2, 1 }, // offset by the pass: the next slot of the row
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, -1, 1 },
	};
	for (const Case &c : cases) {
		storage->light_omni_set_shadow_detail(light, c.detail);
		scene->render_shadow(li, atlas, c.pass, nullptr, 0);
		const bool horizontal = c.detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL;
		const std::vector<int> want = horizontal ? std::vector<int>{ x, y + c.half * side / 2, side, side / 2 } : std::vector<int>{ x + c.half * side / 2, y, side / 2, side };
		GLint vp[4] = {}, scissor[4] = {};
		GLLoader::gl.GetIntegerv(GL_VIEWPORT, vp);
		GLLoader::gl.GetIntegerv(GL_SCISSOR_BOX, scissor); // the rectangle cleared
		EXPECT_EQ(std::vector<int>(vp, vp + 4), want) << (horizontal ? "horizontal" : "vertical") << ", pass " << c.pass;
		EXPECT_EQ(std::vector<int>(scissor, scissor + 4), want) << (horizontal ? "horizontal" : "vertical") << ", pass " << c.pass;
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
	scene->free(li);
	scene->free(atlas);
	storage->free(light);
}

TEST_F(GLES2SceneDrawTest, DirectionalShadowDarkensTheFloorUnderItsCaster) {
	GL2_TEST_REQUIRE_CONTEXT();
	const double pi = 3.14159265358979;
	// Seen and lit from straight above: the camera's view and the light's
	// are the same, so the caster's square falls on the floor's centre.
	const Basis down(Vector3(1, 0, 0), float(-pi / 2));
	const RID light = storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL);
	storage->light_set_shadow(light, true);
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SHADOW_BIAS, 0.05f);
	const RID li = scene->light_instance_create(light);
	const Transform light_at(down, Vector3(0, 5, 0));
	scene->light_instance_set_transform(li, light_at);
	CameraMatrix light_box;
	light_box.set_orthogonal(-3, 3, -3, 3, 0.1f, 20);
	scene->light_instance_set_shadow_transform(li, light_box, light_at, 20, 100, 0, 1);

	const RID material = make_spatial_material(DRAW_LAMBERT_WHITE);
	DrawInstance *caster = make_instance(make_cube(), material);
	scene->set_directional_shadow_count(1);
	RasterizerScene::InstanceBase *casters[] = { caster };
	scene->render_shadow(li, RID(), 0, casters, 1);
	instances.clear();
	delete caster;

	DrawInstance *floor = make_instance(make_cube(), material, Vector3(0, -1, 0));
	floor->transform.basis.scale(Vector3(3, 0.1f, 3));
	const RID rt = make_3d_target();
	driver->set_current_render_target(rt);
	CameraMatrix projection;
	projection.set_orthogonal(-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f, 0.1f, 20.0f);
	RasterizerScene::InstanceBase *culled[] = { floor };
	RID lights[] = { li };
	scene->render_scene(Transform(down, Vector3(0, 5, 0)), projection, true, culled, 1, lights, 1, nullptr, 0, RID(), RID(), RID(), RID(), 0);
	const std::vector<Pixel2> px = read_fbo(storage->render_target_owner.get_or_null(rt)->fbo, DRAW_W, DRAW_H);
	driver->set_current_render_target(RID());

	// The unit caster covers 24 x 24 pixels in the middle; the shadow
	// colour is black, the lit floor white (N.L = 1).
	EXPECT_TRUE(pixel2_near(at(px, 32, 24), { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(at(px, 24, 18), { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(at(px, 4, 4), { 255, 255, 255, 255 }));
	EXPECT_TRUE(pixel2_near(at(px, 56, 40), { 255, 255, 255, 255 }));
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, OmniShadowDarkensTheFloorBehindTheCasterAndNowhereElseInEveryModeAndDetail) {
	GL2_TEST_REQUIRE_CONTEXT();
	namespace oss = omni_shadow_scene;
	const int view = 32;
	const RID light = storage->light_create(RedoruRezize::LIGHT_OMNI);
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, oss::RANGE);
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_ATTENUATION, 1.0f);
	storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SHADOW_BIAS, 0.05f);
	const RID li = scene->light_instance_create(light);
	scene->light_instance_set_transform(li, Transform());
	const RID material = make_spatial_material(DRAW_LAMBERT_WHITE);
	DrawInstance *caster = make_instance(make_cube(2 * oss::CASTER_HALF), material, oss::CASTER_AT);
	DrawInstance *floor = make_instance(make_cube(), material, Vector3(0, oss::FLOOR_Y - 0.05f, 0));
	floor->transform.basis.scale(Vector3(2 * oss::FLOOR_HALF, 0.1f, 2 * oss::FLOOR_HALF));
	for (DrawInstance *inst : { caster, floor }) {
		inst->light_instances.push_back(li);
	}
	const RID atlas = scene->shadow_atlas_create();
	scene->shadow_atlas_set_size(atlas, oss::ATLAS_SIZE);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 1.0f, 1));
	const RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, view, view);
	// From straight above, screen up along -Z.
	const Transform from_above(Transform().looking_at(Vector3(0, -1, 0), Vector3(0, 0, -1)).basis, Vector3(0, 5, 0));
	CameraMatrix projection;
	projection.set_orthogonal(-oss::FLOOR_HALF, oss::FLOOR_HALF, -oss::FLOOR_HALF, oss::FLOOR_HALF, 0.1f, 10.0f);
	RasterizerScene::InstanceBase *culled[] = { floor, caster };
	RasterizerScene::InstanceBase *casters[] = { caster };
	RID lights[] = { li };
	auto shot = [&]() {
		driver->set_current_render_target(rt);
		scene->render_scene(from_above, projection, true, culled, 2, lights, 1, nullptr, 0, RID(), atlas, RID(), RID(), 0);
		const std::vector<Pixel2> px = read_fbo(storage->render_target_owner.get_or_null(rt)->fbo, view, view);
		driver->set_current_render_target(RID());
		return px;
	};
	for (const oss::Case &c : oss::CASES) {
		SCOPED_TRACE(c.name);
		storage->light_omni_set_shadow_mode(light, c.mode);
		storage->light_omni_set_shadow_detail(light, c.detail);
		storage->light_set_shadow(light, false);
		const std::vector<Pixel2> unshadowed = shot();
		storage->light_set_shadow(light, true);
		oss::draw_passes(scene, li, atlas, c.mode, casters, 1);
		const oss::FloorCheck check = oss::check_floor(shot(), unshadowed, view);
		EXPECT_GT(check.in_shadow, 20);
		EXPECT_GT(check.lit, view * view / 2);
		EXPECT_EQ(check.faults, "");
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
	storage->free(rt);
	scene->free(atlas);
	scene->free(li);
	storage->free(light);
}

// ---- render information ----

// The per-frame kinds 0 to 5 (objects, vertices, material changes, shader
// changes, surface changes, draw calls), as the last finished frame left them.
std::vector<int> draw_info_3d(RasterizerStorageGLES2 *p_storage, bool p_captured = false) {
	std::vector<int> out;
	for (int i = RedoruRezize::INFO_OBJECTS_IN_FRAME; i <= RedoruRezize::INFO_DRAW_CALLS_IN_FRAME; i++) {
		const RedoruRezize::RenderInfo kind = RedoruRezize::RenderInfo(i);
		out.push_back(p_captured ? p_storage->get_captured_render_info(kind) : p_storage->get_render_info(kind));
	}
	return out;
}

TEST_F(GLES2SceneDrawTest, AViewCountsEachPassOfEachLitObjectForTheNextFrame) {
	GL2_TEST_REQUIRE_CONTEXT();
	const char *red = "shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }\n";
	const char *green = "shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }\n";
	struct Case {
		const char *name;
		// Makes the instances; the lights of the view go to the vector.
		std::function<void(std::vector<RID> &)> build;
		std::vector<int> expected; // objects, vertices, materials, shaders, surfaces, draws
	};
	const Case cases[] = {
		{ "two cubes of one mesh and one material",
				[&](std::vector<RID> &) {
					const RID mesh = make_cube(0.5f);
					const RID m = make_spatial_material(red);
					make_instance(mesh, m, Vector3(-0.6f, 0, 0));
					make_instance(mesh, m, Vector3(0.6f, 0, 0));
				},
				{ 2, 72, 1, 1, 1, 2 } },
		{ "two cubes of two materials",
				[&](std::vector<RID> &) {
					const RID mesh = make_cube(0.5f);
					make_instance(mesh, make_spatial_material(red), Vector3(-0.6f, 0, 0));
					make_instance(mesh, make_spatial_material(green), Vector3(0.6f, 0, 0));
				},
				// One mesh: the geometry is set up once.
				{ 2, 72, 2, 2, 1, 2 } },
		{ "one cube of two surfaces",
				[&](std::vector<RID> &) { make_instance(make_cube(0.5f, 2), make_spatial_material(red)); },
				{ 1, 72, 1, 1, 2, 2 } },
		{ "two lit cubes under a sun and an omni light that reaches one",
				[&](std::vector<RID> &r_lights) {
					const RID mesh = make_cube(0.5f);
					const RID m = make_spatial_material(DRAW_LAMBERT_WHITE);
					const RID sun = make_light(RedoruRezize::LIGHT_DIRECTIONAL, Transform());
					const RID omni = make_light(RedoruRezize::LIGHT_OMNI, Transform(Basis(), Vector3(0, 0, 1)));
					make_instance(mesh, m, Vector3(-0.6f, 0, 0))->light_instances.push_back(omni);
					make_instance(mesh, m, Vector3(0.6f, 0, 0));
					r_lights = { sun, omni };
				},
				// One pass per light that reaches a cube; the passes of
				// the sun share their set-up, the omni's needs its own.
				{ 2, 108, 2, 2, 1, 3 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<RID> lights;
		c.build(lights);
		driver->begin_frame(0.016);
		draw(lights);
		EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_OBJECTS_IN_FRAME), 0);
		driver->begin_frame(0.016);
		EXPECT_EQ(draw_info_3d(storage), c.expected);
		for (RID li : lights) {
			scene->free(li);
		}
		for (DrawInstance *i : instances) {
			delete i;
		}
		instances.clear();
	}
}

TEST_F(GLES2SceneDrawTest, MultimeshInstancesAndShadowCastersAreCountedPerDraw) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID m = make_spatial_material("shader_type spatial;\nrender_mode unshaded;\n");
	const RID mm = storage->multimesh_create();
	storage->multimesh_set_mesh(mm, make_cube(0.1f));
	storage->multimesh_allocate(mm, 10, RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	for (int i = 0; i < 10; i++) {
		storage->multimesh_instance_set_transform(mm, i, Transform(Basis(), Vector3(i * 0.2f - 1, 0, 0)));
	}
	storage->multimesh_set_visible_instances(mm, 4);
	DrawInstance *many = make_instance(make_cube(), m);
	many->base_type = RedoruRezize::INSTANCE_MULTIMESH;
	many->base = mm;
	many->materials.resize(1);
	driver->begin_frame(0.016);
	draw();
	driver->begin_frame(0.016);
	// One element, drawn once per visible instance.
	EXPECT_EQ(draw_info_3d(storage), std::vector<int>({ 1, 36 * 4, 1, 1, 1, 1 }));
	instances.clear();
	delete many;

	// The shadow pass draws its casters without counting them as objects.
	const RID light = storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL);
	storage->light_set_shadow(light, true);
	const RID li = scene->light_instance_create(light);
	CameraMatrix light_box;
	light_box.set_orthogonal(-3, 3, -3, 3, 0.1f, 20);
	scene->light_instance_set_shadow_transform(li, light_box, Transform(Basis(), Vector3(0, 0, 5)), 20, 100, 0, 1);
	DrawInstance *a = make_instance(make_cube(), m, Vector3(-1, 0, 0));
	DrawInstance *b = make_instance(make_cube(), m, Vector3(1, 0, 0));
	scene->set_directional_shadow_count(1);
	RasterizerScene::InstanceBase *casters[] = { a, b };
	scene->render_shadow(li, RID(), 0, casters, 2);
	driver->begin_frame(0.016);
	const std::vector<int> shadow = draw_info_3d(storage);
	EXPECT_EQ(shadow[0], 0);
	EXPECT_EQ(shadow[1], 72);
	EXPECT_EQ(shadow[5], 2);
	scene->free(li);
	storage->free(light);
	storage->free(mm);
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, GeometryWithNothingToDrawAddsNoVerticesToTheCubeBesideIt) {
	// Each instance here is listed, or may be, yet hands GL nothing: the
	// view of it beside a cube counts the cube's vertices alone, and one
	// draw call for each element of the list.
	GL2_TEST_REQUIRE_CONTEXT();
	std::vector<RID> made;
	auto multimesh = [&](int p_instances, int p_visible) {
		const RID mm = storage->multimesh_create();
		made.push_back(mm);
		storage->multimesh_set_mesh(mm, make_cube(0.1f));
		storage->multimesh_allocate(mm, p_instances, RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
		storage->multimesh_set_visible_instances(mm, p_visible);
		return std::make_pair(RedoruRezize::INSTANCE_MULTIMESH, mm);
	};
	// An immediate given p_vertices between a begin and, if p_end, an end.
	auto immediate = [&](bool p_begin, int p_vertices, bool p_end) {
		const RID im = storage->immediate_create();
		made.push_back(im);
		if (p_begin) {
			storage->immediate_begin(im, RedoruRezize::PRIMITIVE_TRIANGLES, RID());
			for (int i = 0; i < p_vertices; i++) {
				storage->immediate_vertex(im, Vector3(float(i % 2), float(i / 2), 0));
			}
		}
		if (p_end) {
			storage->immediate_end(im);
		}
		return std::make_pair(RedoruRezize::INSTANCE_IMMEDIATE, im);
	};
	struct Case {
		const char *name;
		std::function<std::pair<RedoruRezize::InstanceType, RID>()> build;
	};
	const Case cases[] = {
		{ "a multimesh of no instances", [&] { return multimesh(0, -1); } },
		{ "a multimesh of ten, none visible", [&] { return multimesh(10, 0); } },
		{ "a multimesh of ten, a negative visible count", [&] { return multimesh(10, -3); } },
		{ "an immediate never begun", [&] { return immediate(false, 0, false); } },
		{ "an immediate begun and ended with no vertex", [&] { return immediate(true, 0, true); } },
		{ "an immediate still being built", [&] { return immediate(true, 3, false); } },
	};
	const RID m = make_spatial_material("shader_type spatial;\nrender_mode unshaded;\n");
	make_instance(make_cube(0.5f), m, Vector3(-0.6f, 0, 0));
	driver->begin_frame(0.016);
	draw();
	driver->begin_frame(0.016);
	const std::vector<int> cube_alone = draw_info_3d(storage);
	ASSERT_EQ(cube_alone[RedoruRezize::INFO_DRAW_CALLS_IN_FRAME], 1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::pair<RedoruRezize::InstanceType, RID> base = c.build();
		DrawInstance *nothing = make_instance(RID(), m);
		nothing->base_type = base.first;
		nothing->base = base.second;
		draw();
		driver->begin_frame(0.016);
		const std::vector<int> counts = draw_info_3d(storage);
		EXPECT_EQ(counts[RedoruRezize::INFO_DRAW_CALLS_IN_FRAME], scene->render_list.element_count + scene->render_list.alpha_element_count);
		EXPECT_EQ(counts[RedoruRezize::INFO_VERTICES_IN_FRAME], cube_alone[RedoruRezize::INFO_VERTICES_IN_FRAME]);
		instances.pop_back();
		delete nothing;
	}
	for (RID rid : made) {
		storage->free(rid);
	}
	EXPECT_FALSE(errors->has("GL ERROR")) << errors->last();
}

TEST_F(GLES2SceneDrawTest, ACaptureHoldsOneViewOfTheFrame) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID m = make_spatial_material("shader_type spatial;\nrender_mode unshaded;\n");
	make_instance(make_cube(), m);
	driver->begin_frame(0.016);
	draw();
	storage->render_info_begin_capture();
	make_instance(make_cube(), m, Vector3(1, 0, 0));
	draw();
	storage->render_info_end_capture();
	draw();
	const std::vector<int> captured = draw_info_3d(storage, true);
	EXPECT_EQ(captured[0], 2);
	EXPECT_EQ(captured[1], 72);
	EXPECT_EQ(captured[5], 2);
	driver->begin_frame(0.016);
	const std::vector<int> frame = draw_info_3d(storage);
	EXPECT_EQ(frame[0], 5);
	EXPECT_EQ(frame[5], 5);
	EXPECT_EQ(draw_info_3d(storage, true), captured);
}

TEST_F(GLES2SceneDrawTest, AMaterialGLRefusesIsReportedOnceAndNotDrawnEveryFrame) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID broken_shader = make_shader("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }\n");
	const RID broken = make_material(broken_shader);
	storage->update_dirty_resources();
	// Code the shading language took but GL does not: every program built
	// with it fails to compile.
	scene->state.scene_shader.set_custom_shader_code(shader_of(broken_shader)->custom_code_id, "this is not GLSL;\n", "", "", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	const RID good = make_spatial_material("shader_type spatial;\nrender_mode unshaded;\nvoid fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }\n");
	// Two broken cubes in the middle column, a good one on the right. With
	// no program in use a compatibility context would still draw the
	// cubes' raw positions, a white square in the middle.
	const RID cube = make_cube(0.5f);
	make_instance(cube, broken, Vector3(0, 0.5f, 0));
	make_instance(cube, broken, Vector3(0, -0.5f, 0));
	DrawInstance *good_cube = make_instance(cube, good, Vector3(0.8f, 0, 0));
	// The good cube alone: the draws the whole view should count.
	const std::vector<DrawInstance *> all = instances;
	instances = { good_cube };
	storage->info.current_counts.draw_calls = 0;
	draw();
	const uint32_t good_draws = storage->info.current_counts.draw_calls;
	EXPECT_GT(good_draws, 0u);
	instances = all;
	const char *failed = "SceneShaderGLES2: Vertex shader compilation failed:";
	errors->clear();
	for (int frame = 0; frame < 3; frame++) {
		SCOPED_TRACE("frame " + std::to_string(frame));
		storage->info.current_counts.vertices = 0;
		storage->info.current_counts.draw_calls = 0;
		const std::vector<Pixel2> px = draw();
		for (const int y : { 12, 24, 36 }) {
			EXPECT_TRUE(pixel2_near(at(px, 32, y), { 0, 0, 0, 255 })) << "broken cube column, row " << y;
		}
		EXPECT_TRUE(pixel2_near(at(px, 56, 24), { 255, 0, 0, 255 }));
		// Only the good cube's 36 vertices were drawn.
		EXPECT_EQ(storage->info.current_counts.vertices, 36u);
		// The draw-call figure counts the list's elements, the skipped
		// cubes' included: three times the good cube's alone.
		EXPECT_EQ(storage->info.current_counts.draw_calls, 3 * good_draws);
		size_t builds = 0;
		for (const CapturedError &e : errors->errors) {
			builds += e.error.find(failed) != std::string::npos ? 1 : 0;
		}
		// Both broken cubes ask for one program: its failure is reported
		// once, when it is built in the first frame, and never again. No
		// report per uniform of the program that is not there.
		EXPECT_EQ(builds, frame == 0 ? 1u : 0u);
		EXPECT_FALSE(errors->has_from("_get_uniform", "Condition \"!version\" is true. Returned: -1"));
		if (frame > 0) {
			EXPECT_EQ(errors->count(), 0u) << errors->last();
		}
		errors->clear();
	}
}

} // namespace QV_TEST_UNIT
