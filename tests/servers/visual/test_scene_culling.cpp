// The 3D scene server's views: what a camera's cull hands the renderer,
// checked against a test of every instance on random scenes, and the
// projection, depth buckets, lights, particles and environment of a view.

#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>
#include <random>
#include <set>

namespace QV_TEST_UNIT {

namespace {

// Adds a reference cull to the fixture: frustum_meets() says whether a view should keep a box, and
// drawn() turns what the view did keep into a set to compare.
class Scene3DViews : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceLightData LightData;
	typedef RedoruRezizeScene::InstanceGeometryData GeometryData;

	// The cull's own rule: no plane has the whole box beyond it, and on no
	// axis do all corners of the frustum lie beyond the box.
	static bool frustum_meets(const CameraMatrix &p_projection, const Transform &p_camera, const AABB &p_box) {
		const Vector<Plane> planes = p_projection.get_projection_planes(p_camera);
		const Vector3 half = p_box.size * 0.5;
		const Vector3 center = p_box.position + half;
		for (int i = 0; i < planes.size(); i++) {
			const Vector3 &n = planes[i].normal;
			// The box corner furthest against the plane's normal. The planes face outwards, so if
			// even this corner is over one, the whole box is outside. For normal (1, 0, 0) and
			// half size (2, 1, 1) the centre moves by (-2, 1, 1); the side picked for a zero
			// component does not matter.
			const Vector3 lowest(n.x > 0 ? -half.x : half.x, n.y > 0 ? -half.y : half.y, n.z > 0 ? -half.z : half.z);
			if (planes[i].is_point_over(center + lowest)) {
				return false;
			}
		}
		// The planes alone keep some boxes that lie near a frustum edge without meeting it, so the
		// frustum's extent is tried on each axis too. Corners spanning x from -10 to 10 reject a
		// box centred at 13 with half size 2, as 10 < 11; a box that just touches stays.
		Vector3 corners[8];
		p_projection.get_endpoints(p_camera, corners);
		for (int a = 0; a < 3; a++) {
			float lo = corners[0][a], hi = corners[0][a];
			for (int j = 1; j < 8; j++) {
				lo = MIN(lo, corners[j][a]);
				hi = MAX(hi, corners[j][a]);
			}
			if (lo > center[a] + half[a] || hi < center[a] - half[a]) {
				return false;
			}
		}
		return true;
	}

	std::set<RID> drawn(const SceneDraw &p_draw) {
		std::set<RID> out;
		for (int i = 0; i < p_draw.instances.size(); i++) {
			out.insert(static_cast<Instance *>(p_draw.instances[i])->own_rid);
		}
		return out;
	}
};

// Random scenes with every reason to leave an instance out: kind, base,
// visibility, layers, shadows-only, idle particles, lights no geometry
// reaches. The cull must hand over exactly what a test of each one keeps.
TEST_F(Scene3DViews, CullsMatchATestOfEveryInstance) {
	// The seed is fixed, but the distributions and the order in which constructor arguments are
	// evaluated can differ between compilers. Nothing below relies on particular positions: the
	// expected sets are worked out from the scene as it came out.
	std::mt19937 rng(20240611);
	std::uniform_real_distribution<float> coord(-60, 60);
	std::uniform_real_distribution<float> extent(0.2, 8);
	std::uniform_int_distribution<int> pick(0, 99);
	const uint32_t layers[] = { 1, 2, 3, 0x10 };

	// What the test knows about each instance from how it was made. drawable feeds the expected
	// view; geometry and in_index together decide whether the instance can bring a light into
	// view, even when it is not drawn itself.
	struct Placed {
		RID instance;
		bool geometry;
		bool in_index; // has a base with a box and a scenario
		bool drawable; // a geometry the view may keep, layers and frustum aside
	};
	std::vector<Placed> placed;
	for (int n = 0; n < 1500; n++) {
		const Vector3 size(extent(rng), extent(rng), extent(rng));
		const Transform xf(Basis(), Vector3(coord(rng), coord(rng), coord(rng)));
		// Expected shares in percent: 5 emitting particles, 5 idle ones, 5 without a base, 5
		// hidden, 5 shadows only, 3 in another scenario and 72 plain meshes.
		const int kind = pick(rng);
		Placed p;
		p.geometry = true;
		p.in_index = true;
		p.drawable = true;
		if (kind < 10) {
			RID particles = server->particles_create();
			server->particles_set_custom_aabb(particles, AABB(Vector3(), size));
			const bool emitting = kind < 5;
			server->particles_set_emitting(particles, emitting);
			p.instance = place(particles, xf);
			p.drawable = emitting;
		} else if (kind < 15) {
			p.instance = place(RID(), xf); // no base: never in the index
			p.geometry = p.in_index = p.drawable = false;
		} else if (kind < 20) {
			p.instance = place(mesh(AABB(Vector3(), size)), xf);
			server->instance_set_visible(p.instance, false);
			// Hidden, yet in_index stays true: a light touching it still counts as reaching
			// geometry. Shadows-only meshes and idle particles are treated the same way.
			p.drawable = false;
		} else if (kind < 25) {
			p.instance = place(mesh(AABB(Vector3(), size)), xf);
			server->instance_geometry_set_cast_shadows_setting(p.instance, RedoruRezize::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
			p.drawable = false;
		} else if (kind < 28) {
			p.instance = place(mesh(AABB(Vector3(), size)), xf, server->scenario_create()); // another world
			p.in_index = p.drawable = false;
		} else {
			p.instance = place(mesh(AABB(Vector3(), size)), xf);
		}
		server->instance_set_layer_mask(p.instance, layers[pick(rng) % 4]);
		placed.push_back(p);
	}
	std::vector<RID> lights;
	for (int n = 0; n < 40; n++) {
		RID light = place(omni(std::uniform_real_distribution<float>(0.5, 12)(rng)), Transform(Basis(), Vector3(coord(rng), coord(rng), coord(rng))));
		server->instance_set_layer_mask(light, layers[pick(rng) % 4]);
		if (pick(rng) < 15) {
			server->instance_set_visible(light, false);
		}
		lights.push_back(light);
	}
	// Brings every transformed_aabb up to date, since the loops below read the boxes directly.
	flush();

	// Against the layers 1, 2, 3 and 0x10, mask 1 keeps 1 and 3, mask 2 keeps 2 and 3, and 0x12
	// keeps 2, 3 and 0x10; the first mask keeps them all.
	const uint32_t masks[] = { 0xFFFFFFFF, 1, 2, 0x12 };
	for (int v = 0; v < 12; v++) {
		RID cam = camera(std::uniform_real_distribution<float>(40, 100)(rng), std::uniform_real_distribution<float>(0.1, 2)(rng), std::uniform_real_distribution<float>(30, 150)(rng));
		const Transform cam_xf = Transform().looking_at(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(0, 1, 0)).translated(Vector3(coord(rng), coord(rng), coord(rng)) * 0.3);
		server->camera_set_transform(cam, cam_xf);
		const uint32_t mask = masks[v % 4];
		server->camera_set_cull_mask(cam, mask);
		const SceneDraw &draw = view(cam);
		// The projection is taken from the recorded view, so this test judges the cull alone;
		// ProjectionsFollowTheCameraType checks the matrices.
		const CameraMatrix &projection = draw.projection;

		std::set<RID> expected;
		for (const Placed &p : placed) {
			Instance *ins = inst(p.instance);
			if (p.drawable && (ins->layer_mask & mask) && frustum_meets(projection, cam_xf, ins->transformed_aabb)) {
				expected.insert(p.instance);
			}
		}
		EXPECT_EQ(drawn(draw), expected) << "view " << v;
		for (int i = 0; i < draw.instances.size(); i++) {
			EXPECT_EQ(static_cast<Instance *>(draw.instances[i])->last_render_pass, renderer().scene_pass);
		}

		std::set<RID> expected_lights;
		for (RID light : lights) {
			Instance *ins = inst(light);
			// A light is expected only if its box meets the box of some geometry in the scenario,
			// whether or not that geometry is drawn or in view. Boxes that merely touch count.
			bool reaches = false;
			for (const Placed &p : placed) {
				reaches = reaches || (p.geometry && p.in_index && inst(p.instance)->transformed_aabb.intersects_inclusive(ins->transformed_aabb));
			}
			if (ins->visible && reaches && (ins->layer_mask & mask) && frustum_meets(projection, cam_xf, ins->transformed_aabb)) {
				// The renderer is given the light's light_instance, not the RID of the placed
				// instance, so the expected set is built from those.
				expected_lights.insert(data<LightData>(light)->light_instance);
			}
		}
		std::set<RID> got_lights(draw.lights.ptr(), draw.lights.ptr() + draw.lights.size());
		EXPECT_EQ(got_lights, expected_lights) << "view " << v;
	}
}

TEST_F(Scene3DViews, DepthFillsSixteenBucketsToTheFarPlane) {
	RID cam = camera(90, 1, 101);
	struct Case {
		float origin_z; // the instance's origin; its box reaches into view
		int layer;
	};
	// The bucket is depth * 16 / far, cut to a whole number and held to 0..15: depth 1 gives 0.16,
	// so 0; 101 gives 16, so 15; 130 gives 20.6, so 15; -5 gives 0.
	const Case cases[] = {
		{ -1, 0 }, // on the near plane
		{ -50, 7 }, // 50 * 16 / 101
		{ -101, 15 }, // on the far plane
		{ -130, 15 }, // beyond it
		{ 5, 0 }, // behind the near plane
	};
	for (const Case &c : cases) {
		// The local box cancels the origin: for -130 it starts at 90, and 90 - 130 = -40. The box
		// is therefore in view in every case, and only the origin's depth varies.
		RID i = place(mesh(AABB(Vector3(-1, -1, -40 - c.origin_z), Vector3(2, 2, 2))), at(0, 0, c.origin_z)); // box at z = -40
		flush();
		const SceneDraw &draw = view(cam);
		ASSERT_TRUE(holds(draw, i)) << c.origin_z;
		EXPECT_EQ(inst(i)->depth_layer, c.layer) << c.origin_z;
		// The stored depth is not clamped as the bucket is: 130 and -5 come through unchanged.
		EXPECT_FLOAT_EQ(inst(i)->depth, -c.origin_z) << "measured from the camera's plane";
		server->free(i);
	}
}

TEST_F(Scene3DViews, ProjectionsFollowTheCameraType) {
	RID cam = server->camera_create();
	const float aspect = 2;
	struct Case {
		const char *name;
		std::function<void()> set;
		std::function<CameraMatrix()> expected;
		bool orthogonal;
	};
	// The cases share one camera and run in order: the vertical aspect case reuses the frustum set
	// before it. Size 4 gives a half-height of 2 and, at aspect 2, a half-width of 4; with
	// vertical aspect the half-width is 2 and the half-height 2 / 2 = 1. The offset (1, -1) then
	// shifts the edges.
	const Case cases[] = {
		{ "perspective", [&]() { server->camera_set_perspective(cam, 60, 0.5, 40); },
				[&]() { CameraMatrix m; m.set_perspective(60, aspect, 0.5, 40, false); return m; }, false },
		{ "orthogonal", [&]() { server->camera_set_orthogonal(cam, 10, 0.5, 40); },
				[&]() { CameraMatrix m; m.set_orthogonal(10, aspect, 0.5, 40, false); return m; }, true },
		{ "frustum", [&]() { server->camera_set_frustum(cam, 4, Vector2(1, -1), 0.5, 40); },
				[&]() { CameraMatrix m; m.set_frustum(1 - 4, 1 + 4, -1 - 2, -1 + 2, 0.5, 40); return m; }, false },
		{ "frustum, vertical aspect", [&]() { server->camera_set_use_vertical_aspect(cam, true); },
				[&]() { CameraMatrix m; m.set_frustum(1 - 2, 1 + 2, -1 - 1, -1 + 1, 0.5, 40); return m; }, false },
		{ "a type of none of the three", [&]() { scene()->camera_owner.get_or_null(cam)->type = RedoruRezizeScene::Camera::Type(7); },
				[&]() { return CameraMatrix(); }, false },
	};
	for (const Case &c : cases) {
		c.set();
		const SceneDraw &draw = view(cam, RID(), Size2(200, 100));
		const CameraMatrix expected = c.expected();
		for (int i = 0; i < 16; i++) {
			EXPECT_FLOAT_EQ(((const float *)draw.projection.matrix)[i], ((const float *)expected.matrix)[i]) << c.name << " " << i;
		}
		EXPECT_EQ(draw.orthogonal, c.orthogonal) << c.name;
	}

	ErrorCapture errors;
	const int draws = renderer().scene_draws.size();
	// A scenario's RID is passed as the camera: the lookup finds none, so the call reports the
	// error and nothing is drawn.
	scene()->render_camera(scenario, scenario, Size2(1, 1), RID());
	EXPECT_EQ(errors.last(), "Condition \"!camera\" is true.");
	EXPECT_EQ(renderer().scene_draws.size(), draws);
}

TEST_F(Scene3DViews, LightsNeedGeometryAndDirectionalOnesComeLast) {
	RID sun_base = server->directional_light_create();
	server->light_set_shadow(sun_base, true);
	RID sun = place(sun_base);
	server->instance_set_layer_mask(sun, 0x100); // directional lights ignore the layers
	// With range 1 it reaches from z = -21 to -19, while the only mesh spans -11 to -9, so this
	// light is left out.
	RID lonely = place(omni(1), at(0, 0, -20));
	RID lit_base = omni(2);
	server->light_set_shadow(lit_base, true);
	RID lit = place(lit_base, at(0, 0, -10));
	place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))), at(0, 0, -10));
	flush();
	RID cam = camera();
	server->camera_set_cull_mask(cam, 1);

	const SceneDraw &plain = view(cam);
	ASSERT_EQ(plain.lights.size(), 2);
	EXPECT_EQ(plain.lights[0], data<LightData>(lit)->light_instance);
	EXPECT_EQ(plain.lights[1], data<LightData>(sun)->light_instance);
	EXPECT_EQ(renderer().directional_shadow_count, 0) << "no atlas: no shadows";
	EXPECT_EQ(renderer().shadow_draws.size(), 0);
	EXPECT_EQ(renderer().light_instance_owner.get_or_null(data<LightData>(lit)->light_instance)->visible_pass, 0u);
	(void)lonely;

	// Only the atlas differs between the two views, so the shadow work checked below comes from
	// having one.
	RID atlas = renderer().shadow_atlas_create();
	view(cam, atlas);
	EXPECT_EQ(renderer().directional_shadow_count, 1);
	EXPECT_EQ(renderer().light_instance_owner.get_or_null(data<LightData>(lit)->light_instance)->visible_pass, renderer().scene_pass);
	EXPECT_GT(renderer().shadow_draws.size(), 0);
}

TEST_F(Scene3DViews, IdleParticlesAreLeftOutButStayLit) {
	RID light = place(omni(5), at(0, 0, -10));
	RID base = server->particles_create();
	server->particles_set_custom_aabb(base, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	RID particles = place(base, at(0, 0, -10));
	flush();
	RID cam = camera();

	EXPECT_FALSE(holds(view(cam), particles));
	EXPECT_EQ(inst(particles)->last_render_pass, 0u);
	// Being left out of the view does not keep the light list from being filled.
	ASSERT_EQ(inst(particles)->light_instances.size(), 1);
	EXPECT_EQ(inst(particles)->light_instances[0], data<LightData>(light)->light_instance);

	server->particles_set_emitting(base, true);
	EXPECT_TRUE(holds(view(cam), particles));
	// One request after two views: the idle view asked for none.
	EXPECT_EQ(storage().get_particles(base)->process_requests, 1);
}

TEST_F(Scene3DViews, ViewsThatAreSeenCountAsChanges) {
	RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_set_update_mode(viewport, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
	server->viewport_set_scenario(viewport, scenario);
	server->viewport_attach_camera(viewport, camera());
	RID i = place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))), at(0, 0, -10));
	// This frame uses up the changes the setup made, so a true after the next frame has to come
	// from drawing the flagged instance.
	server->draw(false, 0);
	EXPECT_FALSE(server->has_changed());
	server->instance_geometry_set_flag(i, RedoruRezize::INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE, true);
	server->draw(false, 0);
	EXPECT_TRUE(server->has_changed());
	EXPECT_TRUE(holds(renderer().scene_draws[renderer().scene_draws.size() - 1], i));
}

TEST_F(Scene3DViews, TheEnvironmentIsTheCamerasTheScenariosOrTheFallback) {
	RID cam = camera();
	RID own = server->environment_create();
	RID world = server->environment_create();
	RID fallback = server->environment_create();
	server->scenario_set_fallback_environment(scenario, fallback);
	// The sources are set weakest first and none is removed, so each check shows the newer one
	// winning over those before it.
	EXPECT_EQ(view(cam).environment, fallback);
	server->scenario_set_environment(scenario, world);
	EXPECT_EQ(view(cam).environment, world);
	server->camera_set_environment(cam, own);
	const SceneDraw &draw = view(cam);
	EXPECT_EQ(draw.environment, own);
	EXPECT_EQ(draw.reflection_atlas, scene()->scenario_owner.get_or_null(scenario)->reflection_atlas);
	EXPECT_EQ(draw.reflection_probe_pass, -1);
	EXPECT_FALSE(draw.reflection_probe.is_valid());

	// The background alone: no camera, no lists.
	place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))), at(0, 0, -10));
	RID atlas = renderer().shadow_atlas_create();
	// The mesh just placed would be listed if this path culled anything. With no camera involved,
	// the scenario's environment is used although cam still has its own.
	scene()->render_empty_scene(scenario, atlas);
	const SceneDraw &empty = renderer().scene_draws[renderer().scene_draws.size() - 1];
	EXPECT_EQ(empty.environment, world);
	EXPECT_TRUE(empty.orthogonal);
	EXPECT_EQ(empty.transform, Transform());
	EXPECT_EQ(empty.instances.size() + empty.lights.size() + empty.reflection_probes.size(), 0);
	EXPECT_EQ(empty.shadow_atlas, atlas);
	EXPECT_EQ(empty.reflection_probe_pass, 0);
}

// A program that never shows a camera runs its frames (the scenario, the
// dirty flush and the probe step included) without the view lists, which
// take a megabyte; the first view makes them.
TEST_F(Scene3DViews, FramesWithoutAViewMakeNoViewLists) {
	place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))), at(0, 0, -10));
	for (int frame = 0; frame < 3; frame++) {
		server->draw(false, 0);
	}
	// Holds only while the fixture's SetUp renders no view, because the first view makes the lists
	// and they stay afterwards.
	EXPECT_EQ(scene()->instance_cull_result, nullptr);
	EXPECT_EQ(scene()->light_instance_cull_result, nullptr);
	view(camera());
	EXPECT_NE(scene()->instance_cull_result, nullptr);
}

} // namespace

} // namespace QV_TEST_UNIT
