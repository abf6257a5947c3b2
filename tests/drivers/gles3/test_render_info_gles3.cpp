// The GLES3 driver's render information: the counts small views leave for
// the next frame, the capture pair a viewport reads its own counts through,
// the memory figures, and that a 2D-only game holds none of the 3D
// renderer's fixed objects.

#include "tests/drivers/gles3/scene3d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerStorageGLES3::Info::Counts InfoCounts;

namespace {

const int INFO_VIEW = 16;
const char *INFO_RED = "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }";
const char *INFO_GREEN = "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }";

// The per-frame kinds in the order of their info values 0 to 7.
std::vector<int> info_frame_counts(const std::function<int(RR::RenderInfo)> &p_get) {
	std::vector<int> out;
	for (int i = RR::INFO_OBJECTS_IN_FRAME; i <= RR::INFO_2D_DRAW_CALLS_IN_FRAME; i++) {
		out.push_back(p_get(RR::RenderInfo(i)));
	}
	return out;
}

} // namespace

class GLRenderInfoTest : public GLScene3DTest {
protected:
	RID target;
	RID environment;

	void SetUp() override {
		GLScene3DTest::SetUp();
		if (!scene) {
			return;
		}
		SetUpView();
	}
	void TearDown() override {
		if (scene) {
			scene->free(environment);
		}
		GLScene3DTest::TearDown();
	}
	// One view of the instances from z = 5 down -Z into the target.
	void view(std::vector<RasterizerScene::InstanceBase *> p_instances, std::vector<RID> p_lights = {}) {
		storage->update_dirty_resources();
		CameraMatrix projection;
		projection.set_orthogonal(-2, 2, -2, 2, 0.1, 10);
		driver->set_current_render_target(target);
		scene->render_scene(Transform(Basis(), Vector3(0, 0, 5)), projection, true, p_instances.data(), int(p_instances.size()), p_lights.data(), int(p_lights.size()), nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
	}
	std::vector<int> reported() {
		return info_frame_counts([this](RR::RenderInfo p_info) { return storage->get_render_info(p_info); });
	}
	// The fixture again on a new driver and renderer (restart_scene).
	void restart() {
		scene->free(environment);
		restart_scene();
		SetUpView();
	}

private:
	void SetUpView() {
		target = keep(begin_target(INFO_VIEW, INFO_VIEW, Color(0, 0, 0, 1)));
		environment = scene->environment_create();
		scene->environment_set_background(environment, RR::ENV_BG_COLOR);
		// Counts start from a frame boundary, as the server's do.
		driver->begin_frame(0.016);
	}
};

// Each view is drawn once with the depth pre-pass off; the list draw then
// runs once over the opaque range.
TEST_F(GLRenderInfoTest, AViewCountsObjectsDrawsMaterialsSurfacesAndVerticesForTheNextFrame) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char *name;
		std::function<std::vector<RasterizerScene::InstanceBase *>()> build;
		// objects, vertices, material changes, shader changes, surface changes, draw calls
		int objects, vertices, materials, shaders, surfaces, draws;
	};
	const Case cases[] = {
		{ "two boxes of one mesh and one material",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					const RID mesh = box(0.5);
					const RID red = material(INFO_RED);
					Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
					Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
					a->material_override = b->material_override = red;
					return { a, b };
				},
				2, 72, 1, 1, 1, 2 },
		{ "two boxes of their own meshes, one material",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					const RID red = material(INFO_RED);
					Scene3DInstance *a = instance_of(box(0.5), RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
					Scene3DInstance *b = instance_of(box(0.5), RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
					a->material_override = b->material_override = red;
					return { a, b };
				},
				2, 72, 1, 1, 2, 2 },
		{ "two boxes of two shaders",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					const RID mesh = box(0.5);
					Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
					Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
					a->material_override = material(INFO_RED);
					b->material_override = material(INFO_GREEN);
					return { a, b };
				},
				2, 72, 2, 2, 1, 2 },
		{ "one instance of a two-surface mesh",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					Scene3DInstance *a = instance_of(box(0.5, 2));
					a->material_override = material(INFO_RED);
					return { a };
				},
				1, 72, 1, 1, 2, 2 },
		{ "a multimesh of ten with four visible",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					const RID mm = keep(storage->multimesh_create());
					storage->multimesh_set_mesh(mm, box(0.1));
					storage->multimesh_allocate(mm, 10, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
					for (int i = 0; i < 10; i++) {
						storage->multimesh_instance_set_transform(mm, i, Transform(Basis(), Vector3(i * 0.3f - 1.5f, 0, 0)));
					}
					storage->multimesh_set_visible_instances(mm, 4);
					Scene3DInstance *a = instance_of(mm, RR::INSTANCE_MULTIMESH);
					a->material_override = material(INFO_RED);
					return { a };
				},
				1, 36 * 4, 1, 1, 1, 1 },
		{ "a multimesh of a negative count draws no vertices",
				[this]() -> std::vector<RasterizerScene::InstanceBase *> {
					const RID mm = keep(storage->multimesh_create());
					storage->multimesh_set_mesh(mm, box(0.1));
					storage->multimesh_allocate(mm, -2, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
					Scene3DInstance *a = instance_of(mm, RR::INSTANCE_MULTIMESH);
					a->material_override = material(INFO_RED);
					return { a };
				},
				// Set up like any element and counted as a draw call, but no
				// vertex reaches GL.
				1, 0, 1, 1, 1, 1 },
	};
	scene->depth_prepass_enabled = false;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<RasterizerScene::InstanceBase *> culled = c.build();
		view(culled);
		// Nothing is reported before the frame ends.
		EXPECT_EQ(storage->get_render_info(RR::INFO_OBJECTS_IN_FRAME), 0);
		driver->begin_frame(0.016);
		EXPECT_EQ(reported(), std::vector<int>({ c.objects, c.vertices, c.materials, c.shaders, c.surfaces, c.draws, 0, 0 }));
		// The next frame starts from zero and reports this one's counts after it.
		driver->begin_frame(0.016);
		EXPECT_EQ(reported(), std::vector<int>(8, 0));
		instances.clear();
	}
}

TEST_F(GLRenderInfoTest, GeometryWithNothingToDrawAddsNoVerticesToTheBoxBesideIt) {
	// Each instance here is listed, or may be, yet hands GL nothing: the
	// view of it beside a box counts the box's vertices alone, and one draw
	// call for each element of the list.
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char *name;
		std::function<Scene3DInstance *()> build;
	};
	auto multimesh = [this](int p_instances, int p_visible) {
		const RID mm = keep(storage->multimesh_create());
		storage->multimesh_set_mesh(mm, box(0.1));
		storage->multimesh_allocate(mm, p_instances, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
		storage->multimesh_set_visible_instances(mm, p_visible);
		return instance_of(mm, RR::INSTANCE_MULTIMESH);
	};
	// An immediate given p_vertices between a begin and, if p_end, an end.
	auto immediate = [this](bool p_begin, int p_vertices, bool p_end) {
		const RID im = keep(storage->immediate_create());
		if (p_begin) {
			storage->immediate_begin(im, RR::PRIMITIVE_TRIANGLES, RID());
			for (int i = 0; i < p_vertices; i++) {
				storage->immediate_vertex(im, Vector3(float(i % 2), float(i / 2), 0));
			}
		}
		if (p_end) {
			storage->immediate_end(im);
		}
		return instance_of(im, RR::INSTANCE_IMMEDIATE);
	};
	const Case cases[] = {
		{ "a multimesh of no instances", [&] { return multimesh(0, -1); } },
		{ "a multimesh of ten, none visible", [&] { return multimesh(10, 0); } },
		{ "a multimesh of ten, a negative visible count", [&] { return multimesh(10, -3); } },
		{ "a particle system of no particles",
				[this] {
					const RID p = keep(storage->particles_create());
					storage->particles_set_amount(p, 0);
					storage->particles_set_draw_passes(p, 1);
					storage->particles_set_draw_pass_mesh(p, 0, box(0.1));
					return instance_of(p, RR::INSTANCE_PARTICLES);
				} },
		{ "an immediate never begun", [&] { return immediate(false, 0, false); } },
		{ "an immediate begun and ended with no vertex", [&] { return immediate(true, 0, true); } },
		{ "an immediate still being built", [&] { return immediate(true, 3, false); } },
	};
	scene->depth_prepass_enabled = false;
	const RID red = material(INFO_RED);
	const RID mesh = box(0.5);
	Scene3DInstance *alone = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
	alone->material_override = red;
	view({ alone });
	driver->begin_frame(0.016);
	const std::vector<int> box_alone = reported();
	ASSERT_EQ(box_alone[RR::INFO_DRAW_CALLS_IN_FRAME], 1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3DInstance *nothing = c.build();
		nothing->material_override = red;
		view({ alone, nothing });
		driver->begin_frame(0.016);
		const std::vector<int> counts = reported();
		// One draw call for each element of the list, its vertices alone.
		EXPECT_EQ(counts[RR::INFO_DRAW_CALLS_IN_FRAME], int(scene->render_list.element_count + scene->render_list.alpha_element_count));
		EXPECT_EQ(counts[RR::INFO_VERTICES_IN_FRAME], box_alone[RR::INFO_VERTICES_IN_FRAME]);
	}
}

TEST_F(GLRenderInfoTest, DepthPrePassAndShadowPassDrawTheListAgainWithoutCountingObjects) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID mesh = box(0.5);
	const RID red = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
	Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
	a->material_override = b->material_override = red;

	// The target has 3D buffers, so the pre-pass draws the opaque list first.
	scene->depth_prepass_enabled = true;
	view({ a, b });
	driver->begin_frame(0.016);
	EXPECT_EQ(reported(), std::vector<int>({ 2, 144, 2, 2, 2, 4, 0, 0 }));
	// The setting decides, however the materials shade.
	for (const char *mode : { "unshaded", "vertex_lighting" }) {
		SCOPED_TRACE(mode);
		a->material_override = b->material_override = material(String("shader_type spatial; render_mode ") + mode + "; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
		view({ a, b });
		driver->begin_frame(0.016);
		EXPECT_EQ(reported()[RR::INFO_DRAW_CALLS_IN_FRAME], 4);
	}
	a->material_override = b->material_override = red;

	// A directional light's shadow pass over the same two casters.
	const RID l = keep(storage->light_create(RR::LIGHT_DIRECTIONAL));
	storage->light_set_shadow(l, true);
	const RID li = scene->light_instance_create(l);
	CameraMatrix light_projection;
	light_projection.set_orthogonal(-4, 4, -4, 4, 0.1, 20);
	scene->set_scene_pass(1);
	scene->set_directional_shadow_count(1);
	scene->light_instance_set_shadow_transform(li, light_projection, Transform(Basis(), Vector3(0, 0, 10)), 20, 100, 0, 1);
	std::vector<RasterizerScene::InstanceBase *> casters = { a, b };
	storage->update_dirty_resources();
	scene->render_shadow(li, RID(), 0, casters.data(), int(casters.size()));
	driver->begin_frame(0.016);
	EXPECT_EQ(reported(), std::vector<int>({ 0, 72, 1, 1, 1, 2, 0, 0 }));
	scene->free(li);
}

TEST_F(GLRenderInfoTest, LightsReachingSomeDrawsOfOneMaterialSetItUpOnce) {
	// Two lit boxes of one mesh and one material: whichever of them an omni
	// light, a spot light or both reach, they share one material set-up and
	// one program; only the shading they share decides the variant.
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char *name;
		bool omni_a, omni_b, spot_b;
	};
	const Case cases[] = {
		{ "no light", false, false, false },
		{ "an omni light on the first", true, false, false },
		{ "an omni light on both", true, true, false },
		{ "an omni light on the first, a spot on the second", true, false, true },
	};
	const RID mesh = box(0.5);
	RID lights[2];
	const RR::LightType types[2] = { RR::LIGHT_OMNI, RR::LIGHT_SPOT };
	for (int i = 0; i < 2; i++) {
		const RID l = keep(storage->light_create(types[i]));
		storage->light_set_param(l, RR::LIGHT_PARAM_RANGE, 3);
		storage->light_set_param(l, RR::LIGHT_PARAM_CONTACT_SHADOW_SIZE, 0); // no depth pre-pass for them
		lights[i] = scene->light_instance_create(l);
		scene->light_instance_set_transform(lights[i], Transform(Basis(), Vector3(0, 0, 1.5f)));
	}
	scene->depth_prepass_enabled = false;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A material of its own: its first bind switches programs once.
		const RID lit = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
		Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
		Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
		a->material_override = b->material_override = lit;
		if (c.omni_a) {
			a->light_instances.push_back(lights[0]);
		}
		if (c.omni_b) {
			b->light_instances.push_back(lights[0]);
		}
		if (c.spot_b) {
			b->light_instances.push_back(lights[1]);
		}
		view({ a, b }, { lights[0], lights[1] });
		driver->begin_frame(0.016);
		const std::vector<int> counts = reported();
		EXPECT_EQ(counts[RR::INFO_MATERIAL_CHANGES_IN_FRAME], 1);
		EXPECT_EQ(counts[RR::INFO_SHADER_CHANGES_IN_FRAME], 1);
		EXPECT_EQ(counts[RR::INFO_DRAW_CALLS_IN_FRAME], 2);
		instances.clear();
	}
	for (RID li : lights) {
		scene->free(li);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLRenderInfoTest, EachSunsPassCountsTheWholeList) {
	// Each sun after the first draws the opaque list again, adding its
	// light; the draw-call figure counts the whole list for each pass, the
	// boxes it leaves out (unshaded, or off its layers) included.
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char *name;
		bool a_unshaded;
		uint32_t second_sun_mask;
		int draws;
	};
	const Case cases[] = {
		{ "both boxes lit by both suns", false, 0xFFFFF, 4 },
		{ "the first box unshaded", true, 0xFFFFF, 4 },
		{ "the first box off the second sun's layers", false, 2, 4 },
	};
	const RID mesh = box(0.5);
	const RID lit = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
	const RID unshaded = material(INFO_RED);
	RID suns[2];
	RID sun_lights[2];
	for (int i = 0; i < 2; i++) {
		sun_lights[i] = keep(storage->light_create(RR::LIGHT_DIRECTIONAL));
		storage->light_set_param(sun_lights[i], RR::LIGHT_PARAM_CONTACT_SHADOW_SIZE, 0); // no depth pre-pass for them
		suns[i] = scene->light_instance_create(sun_lights[i]);
	}
	scene->depth_prepass_enabled = false;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		storage->light_set_cull_mask(sun_lights[1], c.second_sun_mask);
		Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
		Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
		a->material_override = c.a_unshaded ? unshaded : lit;
		b->material_override = lit;
		a->layer_mask = 1;
		b->layer_mask = 3;
		view({ a, b }, { suns[0], suns[1] });
		driver->begin_frame(0.016);
		EXPECT_EQ(reported()[RR::INFO_DRAW_CALLS_IN_FRAME], c.draws);
		instances.clear();
	}
	for (RID li : suns) {
		scene->free(li);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLRenderInfoTest, TheDepthPrePassIsOffForTheRenderersTheProjectNames) {
	// The pre-pass draws the opaque list a second time. The project's list
	// of renderers to spare it is read at start-up: names matched anywhere
	// in the GL renderer's name ("llvmpipe (LLVM ...)" here), whatever
	// their case, with the blanks around them dropped and empty names
	// never matching.
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		bool enable;
		const char *vendors;
		bool prepass;
	};
	const Case cases[] = {
		{ true, "PowerVR,Mali,Adreno,Apple", true },
		{ true, "Mali, LLVMpipe ", false },
		{ true, "Mali,,Adreno,", true },
		{ true, "", true },
		{ false, "PowerVR", false },
	};
	ProjectSettings *settings = ProjectSettings::get_singleton();
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.vendors) + (c.enable ? "" : ", pre-pass off"));
		settings->set("rendering/quality/depth_prepass/enable", c.enable);
		settings->set("rendering/quality/depth_prepass/disable_for_vendors", c.vendors);
		restart();
		const RID red = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }");
		const RID mesh = box(0.5);
		Scene3DInstance *a = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(-1, 0, 0)));
		Scene3DInstance *b = instance_of(mesh, RR::INSTANCE_MESH, Transform(Basis(), Vector3(1, 0, 0)));
		a->material_override = b->material_override = red;
		view({ a, b });
		driver->begin_frame(0.016);
		EXPECT_EQ(reported()[RR::INFO_DRAW_CALLS_IN_FRAME], c.prepass ? 4 : 2);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLRenderInfoTest, ACaptureHoldsWhatWasDrawnBetweenItsBeginAndEnd) {
	GL_TEST_REQUIRE_CONTEXT();
	scene->depth_prepass_enabled = false;
	const RID mesh = box(0.5);
	Scene3DInstance *a = instance_of(mesh);
	a->material_override = material(INFO_RED);
	// A first view before the capture, as an earlier viewport of the frame.
	view({ a });
	storage->render_info_begin_capture();
	view({ a, a });
	storage->render_info_end_capture();
	view({ a });
	const std::vector<int> captured = info_frame_counts([this](RR::RenderInfo p_info) { return storage->get_captured_render_info(p_info); });
	// Each view sets its material up again, but the program the first view
	// bound stays current: only that first bind is a shader change.
	EXPECT_EQ(captured, std::vector<int>({ 2, 72, 1, 0, 1, 2, 0, 0 }));
	// The frame's counts cover all three views; the capture keeps its own.
	driver->begin_frame(0.016);
	EXPECT_EQ(reported(), std::vector<int>({ 4, 144, 3, 1, 3, 4, 0, 0 }));
	EXPECT_EQ(info_frame_counts([this](RR::RenderInfo p_info) { return storage->get_captured_render_info(p_info); }), captured);
}

TEST_F(GLRenderInfoTest, MemoryFiguresFollowTexturesAndSurfacesToTheByte) {
	GL_TEST_REQUIRE_CONTEXT();
	const int texture_before = storage->get_render_info(RR::INFO_TEXTURE_MEM_USED);
	const int vertex_before = storage->get_render_info(RR::INFO_VERTEX_MEM_USED);
	const RID texture = make_texture(8, 4, std::vector<uint8_t>(8 * 4 * 4, 200));
	EXPECT_EQ(storage->get_render_info(RR::INFO_TEXTURE_MEM_USED), texture_before + 8 * 4 * 4);
	const RID mesh = box(0.5); // 36 vertices of 6 floats
	EXPECT_EQ(storage->get_render_info(RR::INFO_VERTEX_MEM_USED), vertex_before + 36 * 24);
	for (RR::RenderInfo kind : { RR::INFO_USAGE_VIDEO_MEM_TOTAL, RR::INFO_VIDEO_MEM_USED, RR::INFO_TEXTURE_MEM_USED, RR::INFO_VERTEX_MEM_USED }) {
		EXPECT_EQ(storage->get_captured_render_info(kind), storage->get_render_info(kind)) << int(kind);
	}
	EXPECT_EQ(storage->get_render_info(RR::INFO_VIDEO_MEM_USED), texture_before + vertex_before + 8 * 4 * 4 + 36 * 24);
	EXPECT_EQ(storage->get_render_info(RR::INFO_USAGE_VIDEO_MEM_TOTAL), 0);
	storage->free(texture);
	EXPECT_EQ(storage->get_render_info(RR::INFO_TEXTURE_MEM_USED), texture_before);
	storage->mesh_clear(mesh);
	EXPECT_EQ(storage->get_render_info(RR::INFO_VERTEX_MEM_USED), vertex_before);
	// Sums past 32 bits wrap as ints do.
	const uint64_t kept = storage->info.texture_memory;
	storage->info.texture_memory = (uint64_t(1) << 32) + 5;
	EXPECT_EQ(storage->get_render_info(RR::INFO_TEXTURE_MEM_USED), 5);
	storage->info.texture_memory = kept;
}

// The driver alone, as a 2D game starts it.
class GLTwoDimensionalOnlyTest : public GLDriverTest {
protected:
	ShaderTypes *types = nullptr;
	void SetUp() override {
		GLDriverTest::SetUp();
		if (storage && !ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		GLDriverTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}
};

// The 3D renderer's fixed objects (the directional shadow, the cube maps,
// the render list) wait for a first view.
TEST_F(GLTwoDimensionalOnlyTest, TwoDimensionalFramesLeaveTheThreeDimensionalRendererUnmade) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID rt = begin_target(32, 32, Color(0, 0, 0, 1));
	add_rect(new_item(), Rect2(0, 0, 16, 16), Color(1, 0, 0, 1));
	draw_items(items);
	driver->begin_frame(0.016);
	EXPECT_EQ(storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME), 1);
	RasterizerSceneGLES3 *scene = driver->scene;
	EXPECT_FALSE(scene->initialized);
	EXPECT_EQ(scene->directional_shadow.fbo, 0u);
	EXPECT_EQ(scene->directional_shadow.depth, 0u);
	EXPECT_TRUE(scene->shadow_cubemaps.empty());
	EXPECT_TRUE(scene->reflection_cubemaps.empty());
	EXPECT_TRUE(scene->exposure_chain.empty());
	EXPECT_EQ(scene->render_list.elements, nullptr);
	EXPECT_EQ(scene->state.scene_ubo, 0u);

	// A first view, even of nothing, makes them.
	ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 1024);
	CameraMatrix projection;
	projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	driver->set_current_render_target(rt);
	scene->render_scene(Transform(), projection, true, nullptr, 0, nullptr, 0, nullptr, 0, RID(), RID(), RID(), RID(), -1);
	driver->set_current_render_target(RID());
	EXPECT_TRUE(scene->initialized);
	EXPECT_NE(scene->directional_shadow.depth, 0u);
	EXPECT_FALSE(scene->shadow_cubemaps.empty());
	EXPECT_NE(scene->render_list.elements, nullptr);
	storage->free(rt);
}

// A camera view drawn while no target is current is reported and draws
// nothing, instead of binding the buffers of a null target.
TEST_F(GLRenderInfoTest, AViewWithoutACurrentTargetIsReported) {
	GL_TEST_REQUIRE_CONTEXT();
	CameraMatrix projection;
	projection.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	driver->set_current_render_target(RID());
	errors->clear();
	scene->render_scene(Transform(), projection, true, nullptr, 0, nullptr, 0, nullptr, 0, RID(), RID(), RID(), RID(), -1);
	EXPECT_TRUE(errors->has("Condition \"!rt\" is true.")) << errors->last();
}

} // namespace QV_TEST_UNIT
