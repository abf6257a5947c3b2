// Light shadows as the scene server sets them up for a view: directional
// cascades (their distances, cameras and bias scales, worked out here by
// hand for a square 90 degree view), omni cube and dual-paraboloid passes,
// spot passes, and when positional shadows are redrawn.

#include "tests/servers/visual/scene3d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class Scene3DShadows : public Scene3D {
protected:
	typedef RasterizerSceneRecording::ShadowTransform ShadowTransform;
	typedef RedoruRezizeScene::InstanceLightData LightData;
	RID atlas;

	void SetUp() override {
		Scene3D::SetUp();
		atlas = renderer().shadow_atlas_create();
	}

	// A mesh of one surface without material, so that it casts shadows.
	RID caster(const AABB &p_box) {
		RID m = mesh(p_box);
		server->mesh_add_surface(m, 0, RedoruRezize::PRIMITIVE_TRIANGLES, PoolVector<uint8_t>(), 0, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		return m;
	}
	RID shadowed(RID p_light) {
		server->light_set_shadow(p_light, true);
		return p_light;
	}
	void view_with_shadows(RID p_camera) {
		renderer().clear_records();
		view(p_camera, atlas);
	}
	static void expect_matrix_near(const CameraMatrix &p_got, const CameraMatrix &p_expected, const char *p_what) {
		for (int i = 0; i < 16; i++) {
			const float e = ((const float *)p_expected.matrix)[i];
			EXPECT_NEAR(((const float *)p_got.matrix)[i], e, 1e-3 * MAX(1.0f, Math::abs(e))) << p_what << " element " << i;
		}
	}
	// The radius of the sphere round a slice [n, f] of a square 90 degree
	// view, grown by one texel on each side of a 4096 texel split.
	static double slice_radius(double p_near, double p_far) {
		const double half_depth = (p_far - p_near) / 2;
		return std::sqrt(2 * p_far * p_far + half_depth * half_depth) * 4096.0 / 4094.0;
	}
};

// A sun shining along the view (both down -z), no casters, stable depth range.
TEST_F(Scene3DShadows, DirectionalCascadesSplitTheView) {
	struct Case {
		RedoruRezize::LightDirectionalShadowMode mode;
		bool blend;
		std::vector<float> distances; // of the view, 1 to 101, split at 0.1, 0.3 and 0.6
	};
	const Case cases[] = {
		{ RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, false, { 1, 101 } },
		{ RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, false, { 1, 11, 101 } },
		{ RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, false, { 1, 11, 31, 61, 101 } },
		{ RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, true, { 1, 11, 31, 61, 101 } },
		{ RedoruRezize::LightDirectionalShadowMode(3), false, { 1, 101 } }, // a mode without a name: one split, as the drivers sample it
	};
	RID sun = shadowed(server->directional_light_create());
	RID light = place(sun);
	RID cam = camera(90, 1, 101);
	for (const Case &c : cases) {
		server->light_directional_set_shadow_mode(sun, c.mode);
		server->light_directional_set_blend_splits(sun, c.blend);
		flush();
		view_with_shadows(cam);
		const int splits = int(c.distances.size()) - 1;
		ASSERT_EQ(renderer().shadow_transforms.size(), splits) << c.mode;
		ASSERT_EQ(renderer().shadow_draws.size(), splits) << c.mode;
		const double first = splits > 0 ? slice_radius(c.distances[0], c.distances[1]) : 0;
		for (int i = 0; i < splits; i++) {
			const ShadowTransform &st = renderer().shadow_transforms[i];
			const double n = (i > 0 && c.blend) ? c.distances[i - 1] : c.distances[i];
			const double f = c.distances[i + 1];
			const double r = slice_radius(n, f);
			EXPECT_EQ(st.light_instance, data<LightData>(light)->light_instance);
			EXPECT_EQ(st.pass, i);
			EXPECT_EQ(renderer().shadow_draws[i].pass, i);
			EXPECT_NEAR(st.split, f, 1e-5 * f) << "split " << i; // the far plane read back from the view
			EXPECT_EQ(st.far, 0);
			EXPECT_NEAR(st.bias_scale, r / first, 1e-4) << "split " << i;
			CameraMatrix expected;
			expected.set_orthogonal(-r, r, -r, r, 0, (f - n) / 2 + r);
			expect_matrix_near(st.projection, expected, "cascade camera");
			EXPECT_TRUE(st.transform.basis.is_equal_approx(Basis()));
			EXPECT_NEAR(st.transform.origin.x, 0, 1e-3);
			EXPECT_NEAR(st.transform.origin.y, 0, 1e-3);
			EXPECT_NEAR(st.transform.origin.z, -n, 1e-3) << "the near corners' depth along the light";
		}
	}
	EXPECT_EQ(renderer().directional_shadow_count, 1);
}

// The distances a single cascade covers when the range is limited.
TEST_F(Scene3DShadows, DirectionalRangeLimits) {
	struct Case {
		const char *name;
		float near;
		float max_distance; // the light's shadow distance (0: none)
		bool orthogonal;
		bool optimized;
		bool caster; // a box from 20 to 30 ahead
		float split;
	};
	const Case cases[] = {
		{ "the view's far plane", 1, 0, false, false, false, 101 },
		{ "the light's own limit", 1, 50, false, false, false, 50 },
		{ "no limit in an orthogonal view", 1, 50, true, false, false, 101 },
		{ "a near plane past the limit", 10, 5, false, false, false, 10.001 },
		{ "an optimized range without casters", 1, 0, false, true, false, 101 },
		{ "an optimized range closes on the casters", 1, 0, false, true, true, 30 },
	};
	for (const Case &c : cases) {
		RID sun = shadowed(server->directional_light_create());
		server->light_set_param(sun, RedoruRezize::LIGHT_PARAM_SHADOW_MAX_DISTANCE, c.max_distance);
		server->light_directional_set_shadow_depth_range_mode(sun, c.optimized ? RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED : RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
		RID light = place(sun);
		RID box;
		if (c.caster) {
			box = place(caster(AABB(Vector3(-1, -1, -30), Vector3(2, 2, 10))));
		}
		RID cam = server->camera_create();
		if (c.orthogonal) {
			server->camera_set_orthogonal(cam, 10, c.near, 101);
		} else {
			server->camera_set_perspective(cam, 90, c.near, 101);
		}
		flush();
		view_with_shadows(cam);
		ASSERT_EQ(renderer().shadow_transforms.size(), 1) << c.name;
		EXPECT_NEAR(renderer().shadow_transforms[0].split, c.split, 1e-4) << c.name;
		server->free(light);
		if (box.is_valid()) {
			server->free(box);
		}
	}
}

TEST_F(Scene3DShadows, StableCascadesMoveInWholeTexels) {
	RID sun = shadowed(server->directional_light_create());
	place(sun);
	RID cam = camera(90, 1, 101);
	const double r = slice_radius(1, 101);
	const double half_texel = r / 4096; // the origin is the middle of two snapped bounds
	for (float shift : { 0.0f, 0.3f, 1.7f }) {
		server->camera_set_transform(cam, at(shift, 0, 0));
		view_with_shadows(cam);
		const double steps = renderer().shadow_transforms[0].transform.origin.x / half_texel;
		EXPECT_NEAR(steps, std::round(steps), 0.05) << shift;
		EXPECT_NEAR(renderer().shadow_transforms[0].transform.origin.x, shift, 2 * half_texel) << shift;
	}
}

// An omni light ahead of the camera with one caster in front of it (-z)
// and one behind it (+z).
TEST_F(Scene3DShadows, OmniShadowsAreCubesOrParaboloids) {
	RID omni_base = shadowed(omni(5));
	RID light = place(omni_base, at(0, 0, -20));
	RID ahead = place(caster(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), at(0, 0, -23));
	RID behind = place(caster(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), at(0, 0, -17));
	flush();
	RID cam = camera();
	const RID light_instance = data<LightData>(light)->light_instance;
	auto casters_of = [&](int p_draw) {
		std::vector<RID> out;
		for (int i = 0; i < renderer().shadow_draws[p_draw].casters.size(); i++) {
			out.push_back(static_cast<Instance *>(renderer().shadow_draws[p_draw].casters[i])->own_rid);
		}
		return out;
	};

	// Cube: six faces, then the cube as a whole.
	server->light_omni_set_shadow_mode(omni_base, RedoruRezize::LIGHT_OMNI_SHADOW_CUBE);
	view_with_shadows(cam);
	ASSERT_EQ(renderer().shadow_transforms.size(), 7);
	ASSERT_EQ(renderer().shadow_draws.size(), 6);
	CameraMatrix face;
	face.set_perspective(90, 1, 0.01, 5, false);
	for (int f = 0; f < 6; f++) {
		const ShadowTransform &st = renderer().shadow_transforms[f];
		EXPECT_EQ(st.pass, f);
		EXPECT_EQ(st.far, 5);
		expect_matrix_near(st.projection, face, "cube face");
		EXPECT_TRUE(st.transform.basis.xform(Vector3(0, 0, -1)).is_equal_approx(RedoruRezizeScene::view_normals[f])) << f;
		EXPECT_TRUE(st.transform.basis.xform(Vector3(0, 1, 0)).is_equal_approx(RedoruRezizeScene::view_up[f])) << f;
	}
	EXPECT_EQ(casters_of(4), std::vector<RID>{ ahead }) << "the -z face";
	EXPECT_EQ(casters_of(5), std::vector<RID>{ behind }) << "the +z face";
	EXPECT_FLOAT_EQ(renderer().shadow_draws[4].depths[0], 3);
	const ShadowTransform &whole = renderer().shadow_transforms[6];
	EXPECT_EQ(whole.pass, 0);
	EXPECT_EQ(whole.projection.matrix[0][0], 1);
	EXPECT_EQ(whole.transform, at(0, 0, -20));

	// Dual paraboloid: asked for, because the renderer has no cube shadows,
	// or for a mode without a name.
	struct Case {
		RedoruRezize::LightOmniShadowMode mode;
		bool can_render_cube;
	};
	const Case cases[] = {
		{ RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, true },
		{ RedoruRezize::LIGHT_OMNI_SHADOW_CUBE, false },
		{ RedoruRezize::LightOmniShadowMode(7), true },
	};
	for (const Case &c : cases) {
		server->light_omni_set_shadow_mode(omni_base, c.mode);
		renderer().can_render_shadow_cube = c.can_render_cube;
		flush();
		view_with_shadows(cam);
		ASSERT_EQ(renderer().shadow_transforms.size(), 2) << c.mode;
		// The renderer finds the half of the slot from the pass: it is
		// given passes 0 and 1 only.
		ASSERT_EQ(renderer().shadow_draws.size(), 2) << c.mode;
		for (int p = 0; p < 2; p++) {
			EXPECT_EQ(renderer().shadow_draws[p].pass, p);
			EXPECT_EQ(renderer().shadow_transforms[p].pass, p);
			EXPECT_EQ(renderer().shadow_transforms[p].far, 5);
			EXPECT_EQ(renderer().shadow_transforms[p].transform, at(0, 0, -20));
			EXPECT_EQ(renderer().shadow_transforms[p].light_instance, light_instance);
		}
		EXPECT_EQ(casters_of(0), std::vector<RID>{ ahead }) << "pass 0 looks down -z";
		EXPECT_EQ(casters_of(1), std::vector<RID>{ behind });
		EXPECT_FLOAT_EQ(renderer().shadow_draws[0].depths[0], 3);
		EXPECT_FLOAT_EQ(renderer().shadow_draws[1].depths[0], 3);
	}
}

TEST_F(Scene3DShadows, SpotShadowsLookDownTheCone) {
	RID spot = shadowed(server->spot_light_create());
	server->light_set_param(spot, RedoruRezize::LIGHT_PARAM_RANGE, 10);
	server->light_set_param(spot, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE, 30);
	place(spot, at(0, 0, -20));
	RID lit = place(caster(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), at(0, 0, -25));
	place(caster(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), at(0, 0, -18)); // behind the light
	flush();
	view_with_shadows(camera());
	ASSERT_EQ(renderer().shadow_transforms.size(), 1);
	const ShadowTransform &st = renderer().shadow_transforms[0];
	CameraMatrix cone;
	cone.set_perspective(60, 1, 0.01, 10, false);
	expect_matrix_near(st.projection, cone, "spot camera");
	EXPECT_EQ(st.transform, at(0, 0, -20));
	EXPECT_EQ(st.far, 10);
	EXPECT_EQ(st.pass, 0);
	ASSERT_EQ(renderer().shadow_draws[0].casters.size(), 1);
	EXPECT_EQ(static_cast<Instance *>(renderer().shadow_draws[0].casters[0])->own_rid, lit);
	EXPECT_FLOAT_EQ(renderer().shadow_draws[0].depths[0], 5);
}

// The atlas is offered the light's coverage and content version in every
// view, and the shadow is drawn only when it answers yes.
TEST_F(Scene3DShadows, PositionalShadowsAreRedrawnWhenTheAtlasAsks) {
	RID omni_base = shadowed(omni(2));
	RID light = place(omni_base, at(0, 0, -10));
	RID box = place(caster(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), at(0, 0, -11));
	flush();
	RID cam = camera();
	auto version = [&]() { return renderer().atlas_updates[renderer().atlas_updates.size() - 1].version; };

	view_with_shadows(cam);
	ASSERT_EQ(renderer().atlas_updates.size(), 1);
	EXPECT_NEAR(renderer().atlas_updates[0].coverage, 0.2, 1e-5) << "the range seen on the near plane, clipped there";
	EXPECT_EQ(version(), 1u);
	EXPECT_EQ(renderer().shadow_draws.size(), 2);
	view_with_shadows(cam);
	EXPECT_EQ(version(), 1u) << "nothing changed";

	renderer().shadow_atlas_redraws = false;
	server->instance_set_transform(light, at(0, 0, -10.5));
	flush();
	view_with_shadows(cam);
	EXPECT_EQ(version(), 2u) << "a moved light has new content";
	EXPECT_EQ(renderer().shadow_draws.size(), 0) << "but the atlas did not ask for it";

	// An animated caster asks for a new version after each redraw.
	renderer().shadow_atlas_redraws = true;
	RID animated = server->material_create();
	storage().set_material_flags(animated, true, true);
	server->instance_geometry_set_material_override(box, animated);
	flush();
	view_with_shadows(cam);
	const uint64_t drawn = version();
	view_with_shadows(cam);
	EXPECT_EQ(version(), drawn + 1);

	// An orthogonal view takes the range as it is, without clipping.
	RID ortho = server->camera_create();
	server->camera_set_orthogonal(ortho, 10, 1, 101);
	view_with_shadows(ortho);
	EXPECT_NEAR(renderer().atlas_updates[0].coverage, 0.4, 1e-5);
}

} // namespace

} // namespace QV_TEST_UNIT
