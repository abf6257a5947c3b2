// The 3D scene server's deferred update (its order and the driver calls it
// makes), the material-derived state, the pairing of geometry with lights,
// probes and captures, and the culling queries.

#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace QV_TEST_UNIT {

namespace {

// Checks the 3D scene server's deferred update, the pairing of its instances and its culling
// queries, by changing a small scene and reading the server's own records afterwards. Setters
// leave most of their work queued, so a test makes a change, calls flush() to run the queue, then
// reads inst() or data<>(), or wraps the steps in calls_of() to compare the driver calls made. The
// helpers here build meshes and materials whose flags the update reads. Tables of cases run in one
// scene per test, so the order of rows, or freeing what a row placed, can matter.
class Scene3DUpdate : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceGeometryData GeometryData;
	typedef RedoruRezizeScene::InstanceLightData LightData;
	typedef RedoruRezizeScene::InstanceGIProbeData GIProbeData;

	// All surfaces share p_material and carry empty arrays, since only their count and material
	// matter here. The default RID() gives surfaces without a material, which is a case of its own
	// in the shadow table.
	RID surfaced_mesh(int p_surfaces, RID p_material = RID()) {
		RID m = mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
		for (int i = 0; i < p_surfaces; i++) {
			server->mesh_add_surface(m, 0, RedoruRezize::PRIMITIVE_TRIANGLES, PoolVector<uint8_t>(), 0, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
			server->mesh_surface_set_material(m, i, p_material);
		}
		return m;
	}
	// The flags are written straight into the storage, animated first and casting second, so no
	// shader is needed to decide what material_is_animated and material_casts_shadows answer.
	RID material(bool p_animated, bool p_casts) {
		RID m = server->material_create();
		storage().set_material_flags(m, p_animated, p_casts);
		return m;
	}
};

TEST_F(Scene3DUpdate, QueuedInstancesRunOnceTheLastQueuedFirst) {
	RID mx = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	RID my = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	RID x = place(mx);
	RID y = place(my);
	// Empties the queue of the work that placing caused, so the recorded calls come from the three
	// changes below alone.
	flush();
	server->instance_set_transform(x, at(1, 0, 0));
	server->instance_set_transform(y, at(2, 0, 0));
	server->instance_geometry_set_cast_shadows_setting(x, RedoruRezize::SHADOW_CASTING_SETTING_ON); // x again, for its materials
	// The queue order is x, y, x. y is visited first because it was newly queued last, and x is
	// visited once, with its box and its materials handled in that same visit. Queueing x again
	// neither moves it ahead of y nor adds a second visit.
	const std::vector<std::string> expected = {
		"update_dirty_resources",
		id_of("mesh_get_aabb", my),
		id_of("mesh_get_aabb", mx),
		id_of("mesh_get_surface_count", mx),
		id_of("mesh_get_blend_shape_count", mx),
	};
	EXPECT_EQ(calls_of([this]() { flush(); }), expected);
}

// What one change makes the next update ask of the driver, in order.
TEST_F(Scene3DUpdate, EachChangeCallsTheDriverInOrder) {
	RID surface_material = material(false, true);
	RID m = surfaced_mesh(1, surface_material);
	// The geometry stays at the origin while the light and the particles sit 50 units away on
	// either side. The light's range of 1 never reaches the mesh, so moving it adds no pairing
	// work to the expected calls.
	RID geometry = place(m);
	RID light_base = omni(1);
	RID light = place(light_base, at(50, 0, 0));
	RID particles_base = server->particles_create();
	RID particles = place(particles_base, at(-50, 0, 0));
	RID override_material = material(false, false);
	flush();

	struct Case {
		const char *name;
		std::function<void()> change;
		std::vector<std::string> calls;
	};
	// The rows build on each other. The override must come last, because once it is set the
	// surface's own material is no longer asked for, and the row before it expects
	// mesh_surface_get_material.
	const Case cases[] = {
		{ "moving a light", [&]() { server->instance_set_transform(light, at(51, 0, 0)); },
				{ "update_dirty_resources", id_of("light_get_aabb", light_base), "light_instance_set_transform" } },
		{ "moving particles", [&]() { server->instance_set_transform(particles, at(-51, 0, 0)); },
				{ "update_dirty_resources", id_of("particles_set_emission_transform", particles_base) } },
		{ "the mesh's box", [&]() { server->mesh_set_custom_aabb(m, AABB(Vector3(), Vector3(3, 3, 3))); },
				{ "update_dirty_resources", id_of("mesh_get_aabb", m) } },
		{ "the mesh's materials", [&]() { inst(geometry)->base_changed(false, true); },
				{ "update_dirty_resources", id_of("mesh_get_surface_count", m), id_of("mesh_get_blend_shape_count", m),
						id_of("mesh_surface_get_material", m), id_of("material_casts_shadows", surface_material), id_of("material_is_animated", surface_material) } },
		{ "a material override", [&]() { server->instance_geometry_set_material_override(geometry, override_material); },
				{ id_of("material_add_instance_owner", override_material), "update_dirty_resources", id_of("mesh_get_surface_count", m),
						id_of("mesh_get_blend_shape_count", m), id_of("material_casts_shadows", override_material), id_of("material_is_animated", override_material) } },
	};
	for (const Case &c : cases) {
		// The change is recorded together with the flush, so calls a setter makes at once are seen
		// too: material_add_instance_owner comes before update_dirty_resources, while the rest
		// waits for the update.
		EXPECT_EQ(calls_of([&]() {
			c.change();
			flush();
		}),
				c.calls)
				<< c.name;
	}
}

// Covers where the two flags come from: the override wins over the instance's surface material,
// which wins over the mesh's own, and multimeshes, immediates and particles each reach a material
// their own way.
TEST_F(Scene3DUpdate, MaterialsDecideShadowsAndAnimation) {
	RID casting_animated = material(true, true);
	RID still_no_shadow = material(false, false);
	RID animated_no_shadow = material(true, false);
	struct Case {
		const char *name;
		std::function<RID()> make; // the instance, already placed
		bool casts;
		bool animated;
	};
	// Having nothing to look at gives different answers by kind: a mesh without surfaces casts no
	// shadow, while a multimesh without a mesh and an immediate without a material both cast one.
	const Case cases[] = {
		{ "a mesh without surfaces", [&]() { return place(surfaced_mesh(0)); }, false, false },
		{ "a surface without material", [&]() { return place(surfaced_mesh(1)); }, true, false },
		{ "the surface's material", [&]() { return place(surfaced_mesh(1, animated_no_shadow)); }, false, true },
		{ "the instance's own surface material first", [&]() {
			 RID i = place(surfaced_mesh(1, casting_animated));
			 server->instance_set_surface_material(i, 0, still_no_shadow);
			 return i;
		 },
				false, false },
		{ "shadows off", [&]() {
			 // The material is animated, yet both results are false: with shadows off the animated
			 // flag is not taken from the material either.
			 RID i = place(surfaced_mesh(1, casting_animated));
			 server->instance_geometry_set_cast_shadows_setting(i, RedoruRezize::SHADOW_CASTING_SETTING_OFF);
			 return i;
		 },
				false, false },
		{ "an override before the surfaces", [&]() {
			 // The surface material would give false for both flags, so true for both can only
			 // come from the override.
			 RID i = place(surfaced_mesh(1, still_no_shadow));
			 server->instance_geometry_set_material_override(i, casting_animated);
			 return i;
		 },
				true, true },
		{ "a multimesh without mesh", [&]() { return place(server->multimesh_create()); }, true, false },
		{ "a multimesh's mesh", [&]() {
			 RID mm = server->multimesh_create();
			 server->multimesh_set_mesh(mm, surfaced_mesh(1, animated_no_shadow));
			 return place(mm);
		 },
				false, true },
		{ "an immediate without material", [&]() { return place(server->immediate_create()); }, true, false },
		{ "an immediate's material", [&]() {
			 RID im = server->immediate_create();
			 server->immediate_set_material(im, animated_no_shadow);
			 return place(im);
		 },
				false, true },
		{ "particles: passes without mesh are skipped", [&]() {
			 RID p = server->particles_create();
			 // Pass 0 is left without a mesh and only pass 1 gets one, so the flags have to come
			 // from the second pass.
			 server->particles_set_draw_passes(p, 2);
			 server->particles_set_draw_pass_mesh(p, 1, surfaced_mesh(1, casting_animated));
			 return place(p);
		 },
				true, true },
	};
	for (const Case &c : cases) {
		RID i = c.make();
		flush();
		GeometryData *geom = data<GeometryData>(i);
		EXPECT_EQ(geom->can_cast_shadows, c.casts) << c.name;
		EXPECT_EQ(geom->material_is_animated, c.animated) << c.name;
	}

	// A change of casting tells the paired lights their shadows are stale.
	RID light = place(omni(5));
	// A surface without a material casts shadows, as in the table, so switching the setting to OFF
	// below really turns the flag from true to false.
	RID i = place(surfaced_mesh(1));
	flush();
	// Cleared by hand after the pairing, so that finding it true later shows the change of casting
	// and not what came before.
	data<LightData>(light)->shadow_dirty = false;
	server->instance_geometry_set_cast_shadows_setting(i, RedoruRezize::SHADOW_CASTING_SETTING_OFF);
	flush();
	EXPECT_TRUE(data<LightData>(light)->shadow_dirty);
}

TEST_F(Scene3DUpdate, BoxesGrowByTheMarginAndFollowTheTransform) {
	RID i = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))));
	// The margin is added on every side: 0..1 becomes -0.5..1.5, a size of 2. It stays in force
	// when the custom box 1..2 replaces the mesh's and becomes 0.5..2.5.
	server->instance_set_extra_visibility_margin(i, 0.5);
	flush();
	EXPECT_EQ(inst(i)->aabb, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(2, 2, 2)));
	server->instance_set_custom_aabb(i, AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)));
	flush();
	EXPECT_EQ(inst(i)->aabb, AABB(Vector3(0.5, 0.5, 0.5), Vector3(2, 2, 2))) << "the custom box grows too";

	// One negative scale turns the handedness, hence mirrored. Along x, 0.5..2.5 times -2 is
	// -5..-1, and adding 10 gives 5..9, so the box starts at 5 with size 4. The other two axes
	// keep 0.5..2.5.
	const Transform mirror(Basis().scaled(Vector3(-2, 1, 1)), Vector3(10, 0, 0));
	server->instance_set_transform(i, mirror);
	flush();
	EXPECT_TRUE(inst(i)->mirrored);
	EXPECT_EQ(inst(i)->transformed_aabb, AABB(Vector3(5, 0.5, 0.5), Vector3(4, 2, 2)));
}

// Which lists a pair of overlapping instances ends up in.
TEST_F(Scene3DUpdate, PairsFollowTheKindsTable) {
	const AABB box(Vector3(-2, -2, -2), Vector3(4, 4, 4));
	// These are makers and not ready handles, so each row gets fresh bases, also where both sides
	// use the same one.
	auto geometry = [&]() { return mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))); };
	auto gi_probe = [&]() { RID p = server->gi_probe_create(); server->gi_probe_set_bounds(p, box); return p; };
	auto capture = [&]() { RID c = server->lightmap_capture_create(); server->lightmap_capture_set_bounds(c, box); return c; };
	auto probe = [&]() { return server->reflection_probe_create(); };
	auto light = [&]() { return omni(2); };
	struct Case {
		const char *name;
		std::function<RID()> a;
		std::function<RID()> b;
		int lighting, reflection, gi, captures, gi_lights;
	};
	const Case cases[] = {
		{ "geometry + light", geometry, light, 1, 0, 0, 0, 0 },
		{ "geometry + reflection probe", geometry, probe, 0, 1, 0, 0, 0 },
		{ "geometry + GI probe", geometry, gi_probe, 0, 0, 1, 0, 0 },
		{ "geometry + capture", geometry, capture, 0, 0, 0, 1, 0 },
		{ "light + GI probe", light, gi_probe, 0, 0, 0, 0, 1 },
		{ "light + reflection probe", light, probe, 0, 0, 0, 0, 0 },
		{ "geometry + geometry", geometry, geometry, 0, 0, 0, 0, 0 },
		{ "reflection probe + GI probe", probe, gi_probe, 0, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		RID a = place(c.a());
		RID b = place(c.b());
		flush();
		int lighting = 0, reflection = 0, gi = 0, captures = 0, gi_lights = 0;
		// Both instances are read and the list sizes summed, so a row does not depend on which
		// side holds the list. For geometry with geometry this looks through the lists of both.
		for (RID i : { a, b }) {
			Instance *ins = inst(i);
			if (RedoruRezizeScene::is_geometry_instance(ins->base_type)) {
				GeometryData *geom = data<GeometryData>(i);
				lighting += geom->lighting.size();
				reflection += geom->reflection_probes.size();
				gi += geom->gi_probes.size();
				captures += geom->lightmap_captures.size();
			} else if (ins->base_type == RedoruRezize::INSTANCE_GI_PROBE) {
				gi_lights += data<GIProbeData>(i)->lights.size();
			}
		}
		EXPECT_EQ(lighting, c.lighting) << c.name;
		EXPECT_EQ(reflection, c.reflection) << c.name;
		EXPECT_EQ(gi, c.gi) << c.name;
		EXPECT_EQ(captures, c.captures) << c.name;
		EXPECT_EQ(gi_lights, c.gi_lights) << c.name;
		// Every row is placed at the same spot, so anything left behind would pair with the next
		// row's instances and spoil its counts.
		server->free(a);
		server->free(b);
	}
}

TEST_F(Scene3DUpdate, TouchingBoxesPairAndMovingApartUnpairs) {
	RID light = place(omni(1)); // -1 .. 1
	// The mesh spans 1..2 along x and the light ends at 1, so they share only a plane. That is
	// enough to pair, as the overlap test includes the borders.
	RID geometry = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))), at(1, 0, 0)); // touches at x = 1
	flush();
	GeometryData *geom = data<GeometryData>(geometry);
	EXPECT_EQ(geom->lighting.size(), 1);
	EXPECT_TRUE(geom->lighting_dirty);
	// Cleared by hand so that the check after the move shows unpairing sets it again.
	geom->lighting_dirty = false;

	// Now the mesh spans 3..4, clear of the light, and the pair has to leave the lists on both
	// sides.
	server->instance_set_transform(geometry, at(3, 0, 0));
	flush();
	EXPECT_EQ(geom->lighting.size(), 0);
	EXPECT_EQ(data<LightData>(light)->geometries.size(), 0);
	EXPECT_TRUE(geom->lighting_dirty);

	// A light without a box never gets an element, so never pairs.
	RID dark = place(omni(0));
	flush();
	// An octree_id of 0 stands for having no element in the octree.
	EXPECT_EQ(inst(dark)->octree_id, 0u);
}

TEST_F(Scene3DUpdate, CapturePairsQueueTheGeometry) {
	RID geometry = place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
	// The geometry must be off the queue before the capture is placed: the step below takes the
	// first queued entry for the capture, and the check after it relies on the geometry having
	// been put back by the pairing.
	flush();
	RID c = server->lightmap_capture_create();
	server->lightmap_capture_set_bounds(c, AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	place(c);
	scene()->_process_dirty_instance(scene()->dirty_instance_list.first()->self()); // the capture alone
	EXPECT_TRUE(inst(geometry)->update_link.in_list()) << "queued by the pair";
	// The geometry is queued only to take its capture colours again, so its box and materials need
	// no recomputing.
	EXPECT_FALSE(inst(geometry)->aabb_dirty || inst(geometry)->materials_dirty) << "without flags";
	flush();
	EXPECT_EQ(inst(geometry)->lightmap_capture_data.size(), 12) << "its capture colours were taken";
}

// Random scenes: every query answers what a test of each box answers.
TEST_F(Scene3DUpdate, QueriesMatchATestOfEveryBox) {
	// A fixed seed repeats the scene from run to run, so the query number printed with a failure
	// can be looked at again.
	std::mt19937 rng(1234);
	std::uniform_real_distribution<float> coord(-50, 50);
	std::uniform_real_distribution<float> extent(0.1, 6);
	std::vector<std::pair<uint32_t, AABB>> boxes;
	for (uint32_t id = 1; id <= 600; id++) {
		const AABB box(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(extent(rng), extent(rng), extent(rng)));
		// The mesh's box starts at zero and the position goes into the transform, so the octree
		// has to hold the transformed box to match the one kept in boxes.
		RID i = place(mesh(AABB(Vector3(), box.size)), Transform(Basis(), box.position));
		server->instance_attach_object_instance_id(i, id);
		boxes.push_back({ id, box });
	}
	// Results are compared as sets because the order in which a query finds instances carries no
	// meaning.
	auto ids = [](const Vector<ObjectID> &p_found) {
		std::set<uint32_t> out;
		for (int i = 0; i < p_found.size(); i++) {
			out.insert(uint32_t(p_found[i]));
		}
		return out;
	};
	for (int q = 0; q < 20; q++) {
		const AABB query(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(15, 15, 15));
		const Vector3 from(coord(rng), coord(rng), coord(rng));
		// The query reaches 10000 times the direction it is given, so a length of 0.01 makes a
		// segment of 100. The reference test below uses the same factor.
		const Vector3 dir = Vector3(coord(rng), coord(rng), coord(rng)).normalized() * 0.01; // a segment of 100
		std::set<uint32_t> by_box, by_ray, by_convex;
		Vector<Plane> planes;
		const Vector3 c = query.position + query.size * 0.5;
		// Two planes per axis, normals pointing outwards, rebuild the query box, which is why
		// by_convex is filled by the box test. A query starting at x = 10 has its centre at 17.5
		// and gets planes at 25 and 10.
		for (int a = 0; a < 3; a++) {
			Vector3 n;
			n[a] = 1;
			planes.push_back(Plane(n, c[a] + 7.5));
			planes.push_back(Plane(-n, -(c[a] - 7.5)));
		}
		for (const auto &b : boxes) {
			if (b.second.intersects_inclusive(query)) {
				by_box.insert(b.first);
				by_convex.insert(b.first);
			}
			if (b.second.intersects_segment(from, from + dir * 10000)) {
				by_ray.insert(b.first);
			}
		}
		EXPECT_EQ(ids(server->instances_cull_aabb(query, scenario)), by_box) << q;
		EXPECT_EQ(ids(server->instances_cull_ray(from, dir, scenario)), by_ray) << q;
		EXPECT_EQ(ids(server->instances_cull_convex(planes, scenario)), by_convex) << q;
	}
}

TEST_F(Scene3DUpdate, QueriesFlushSkipOwnerlessAndStopAt1024) {
	RID moved = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))));
	server->instance_attach_object_instance_id(moved, 9);
	place(mesh(AABB(Vector3(), Vector3(1, 1, 1))), at(100, 0, 0)); // no owner
	// There is no flush after this move: the query has to run the queue itself, or it would still
	// find the instance at the origin.
	server->instance_set_transform(moved, at(100, 0, 0));
	const Vector<ObjectID> found = server->instances_cull_aabb(AABB(Vector3(99, -1, -1), Vector3(3, 3, 3)), scenario);
	ASSERT_EQ(found.size(), 1) << "the move is seen, the ownerless one left out";
	EXPECT_EQ(found[0], 9u);

	// 1100 instances on one spot exceed the 1024 results a query returns. Which of them are
	// dropped is not checked.
	for (int i = 0; i < 1100; i++) {
		RID many = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))), at(-100, 0, 0));
		server->instance_attach_object_instance_id(many, 100 + i);
	}
	EXPECT_EQ(server->instances_cull_aabb(AABB(Vector3(-101, -1, -1), Vector3(3, 3, 3)), scenario).size(), 1024);

	ErrorCapture errors;
	// An instance's handle names no scenario, so the query reports it and returns an empty list.
	EXPECT_EQ(server->instances_cull_aabb(AABB(), moved).size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!scenario\" is true. Returned: instances");
}

} // namespace

} // namespace QV_TEST_UNIT
