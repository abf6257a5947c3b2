// The 3D scene server's records: cameras, scenarios and instances, what
// each setter stores and queues, base changes, visibility and freeing.

#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Each test drives the server through its public calls, then reads the stored records behind the
// handles to see what the call did. Most setters only mark an instance dirty and put it on an
// update list, and flush() works that list off, so many checks come in pairs, before and after a
// flush. Boxes, octree elements and pairs follow from that update, while leaving a scenario,
// losing a base or being freed takes effect at once. Refused calls are checked through
// ErrorCapture by the text they report and by the state they leave behind.
class Scene3DInstances : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceLightData LightData;
	typedef RedoruRezizeScene::InstanceGeometryData GeometryData;

	// The surfaces carry no vertices or indices: the tests need only their number, which sets how
	// many material slots an instance has.
	void add_surfaces(RID p_mesh, int p_count) {
		for (int i = 0; i < p_count; i++) {
			server->mesh_add_surface(p_mesh, 0, RedoruRezize::PRIMITIVE_TRIANGLES, PoolVector<uint8_t>(), 0, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		}
	}
	// Instance uses of a material, each counted as often as it was added.
	int owners_of(RID p_material) {
		// The handle must name a live material, as the lookup is dereferenced unchecked. Summing
		// the values rather than counting the entries makes one instance that uses the material on
		// two surfaces count as 2.
		int uses = 0;
		for (auto *e = storage().material_owner.get_or_null(p_material)->instance_owners.front(); e; e = e->next()) {
			uses += e->value();
		}
		return uses;
	}
	// Needs a live instance, since inst() gives null for a freed one.
	bool queued(RID p_instance) { return inst(p_instance)->update_link.in_list(); }
};

// Setting a base outside a scenario queues nothing; entering the scenario does, with both dirty
// flags set. An octree_id of 0 means the instance has no element yet, and only the flush gives it
// one.
TEST_F(Scene3DInstances, PlacementQueuesAndEntersTheOctree) {
	RID m = mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	RID i = server->instance_create();
	server->instance_attach_object_instance_id(i, 7);
	server->instance_set_base(i, m);
	EXPECT_FALSE(queued(i)) << "no scenario yet";

	server->instance_set_scenario(i, scenario);
	EXPECT_TRUE(queued(i));
	EXPECT_TRUE(inst(i)->aabb_dirty);
	EXPECT_TRUE(inst(i)->materials_dirty);
	EXPECT_EQ(inst(i)->octree_id, 0u) << "the element waits for the update";

	flush();
	EXPECT_FALSE(queued(i));
	EXPECT_FALSE(inst(i)->aabb_dirty || inst(i)->materials_dirty);
	EXPECT_NE(inst(i)->octree_id, 0u);
	// The query box from 0 to 0.1 lies inside the mesh box from -1 to 1. The result holds the
	// attached object id, 7, and not the instance's handle, which is why the id is attached first.
	const Vector<ObjectID> found = server->instances_cull_aabb(AABB(Vector3(0, 0, 0), Vector3(0.1, 0.1, 0.1)), scenario);
	ASSERT_EQ(found.size(), 1);
	EXPECT_EQ(found[0], 7u);
}

// Setting the same base is not skipped as a change to nothing: the instance lets go of all it held
// for the old base and is set up again.
TEST_F(Scene3DInstances, SettingTheBaseAgainStartsAfresh) {
	RID m = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	server->mesh_set_blend_shape_count(m, 3); // before the surfaces, as a driver wants
	add_surfaces(m, 2);
	RID material = server->material_create();
	RID i = place(m);
	server->instance_set_surface_material(i, 0, material);
	server->instance_set_surface_material(i, 1, material);
	server->instance_set_blend_shape_weight(i, 2, 0.5);
	EXPECT_EQ(owners_of(material), 2);

	// No flush follows, so these checks see what the setter itself did: both uses of the material
	// are gone, and the weights are back at the mesh's 3 shapes, with the 0.5 at index 2 reset to
	// 0.
	server->instance_set_base(i, m);
	EXPECT_EQ(owners_of(material), 0) << "surface materials are released";
	EXPECT_EQ(inst(i)->materials.size(), 0);
	ASSERT_EQ(inst(i)->blend_values.size(), 3);
	EXPECT_EQ(inst(i)->blend_values[2], 0);

	RID light = omni(2);
	RID li = place(light);
	// Copied before the base is set again, because the record then holds another light instance
	// and the old handle could no longer be looked up.
	const RID first = data<LightData>(li)->light_instance;
	server->instance_set_base(li, light);
	EXPECT_FALSE(renderer().light_instance_owner.owns(first)) << "the old light instance is freed";
	EXPECT_TRUE(renderer().light_instance_owner.owns(data<LightData>(li)->light_instance));
	// One light is placed in this test, so a count of 1 shows that the replacement left nothing
	// behind.
	EXPECT_EQ(renderer().light_instance_owner.get_rid_count(), 1u);
}

// The old base is let go before the new handle's kind is known, so a refused handle leaves the
// instance with no base instead of the former one.
TEST_F(Scene3DInstances, ABaseOfNoKindLeavesTheInstanceWithout) {
	RID m = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	RID i = place(m);
	// Gives the instance its octree element, without which the later check for an octree_id of 0
	// would prove nothing.
	flush();
	ErrorCapture errors;
	server->instance_set_base(i, server->canvas_item_create());
	EXPECT_EQ(errors.last(), "Condition \"instance->base_type == RedoruRezize::INSTANCE_NONE\" is true.");
	EXPECT_EQ(inst(i)->base_type, RedoruRezize::INSTANCE_NONE);
	EXPECT_FALSE(inst(i)->base.is_valid());
	EXPECT_EQ(inst(i)->base_data, nullptr);
	EXPECT_EQ(inst(i)->octree_id, 0u) << "the old base's element is gone";
	EXPECT_FALSE(inst(i)->dependency_item.in_list());
}

// The scenario's list has to stay in step with both ways out of it, a change of scenario and a
// change of base. Entering the same scenario again must not leave a second entry.
TEST_F(Scene3DInstances, DirectionalLightsAreListedOnceWhileInTheScenario) {
	RID sun = server->directional_light_create();
	RID i = place(sun);
	RedoruRezizeScene::Scenario *s = scene()->scenario_owner.get_or_null(scenario);
	EXPECT_EQ(s->directional_lights.size(), 1);
	server->instance_set_scenario(i, scenario); // out and back in
	EXPECT_EQ(s->directional_lights.size(), 1);
	server->instance_set_scenario(i, RID());
	EXPECT_EQ(s->directional_lights.size(), 0);
	// The entry pointer is cleared along with the list entry, so it does not outlive what it
	// pointed to.
	EXPECT_EQ(data<LightData>(i)->directional_entry, nullptr);

	server->instance_set_scenario(i, scenario);
	EXPECT_EQ(s->directional_lights.size(), 1);
	server->instance_set_base(i, RID());
	EXPECT_EQ(s->directional_lights.size(), 0);
	flush();
	EXPECT_EQ(inst(i)->octree_id, 0u) << "a directional light has no box, so no element";
}

TEST_F(Scene3DInstances, TransformsQueueOnlyWhenTheyChange) {
	RID i = server->instance_create(); // no scenario: still queued
	const Transform moved = at(1, 2, 3);
	// A new instance already has the identity transform, so this changes nothing and must not
	// queue.
	server->instance_set_transform(i, Transform());
	EXPECT_FALSE(queued(i));
	server->instance_set_transform(i, moved);
	EXPECT_TRUE(queued(i));
	EXPECT_TRUE(inst(i)->aabb_dirty);
	// A move affects the box but not the materials, so only the box is marked for the update.
	EXPECT_FALSE(inst(i)->materials_dirty);
	flush();
	server->instance_set_transform(i, moved);
	EXPECT_FALSE(queued(i));
}

// A custom box replaces the mesh's own at the next update. Passing an empty box removes it, which
// leaves the pointer null and brings the mesh's box back.
TEST_F(Scene3DInstances, CustomBoxesAreForGeometryOnly) {
	RID i = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))));
	const AABB custom(Vector3(-5, -5, -5), Vector3(10, 10, 10));
	server->instance_set_custom_aabb(i, custom);
	flush();
	EXPECT_EQ(inst(i)->aabb, custom);
	server->instance_set_custom_aabb(i, AABB());
	flush();
	EXPECT_EQ(inst(i)->custom_aabb, nullptr);
	EXPECT_EQ(inst(i)->aabb, AABB(Vector3(), Vector3(1, 1, 1)));

	ErrorCapture errors;
	server->instance_set_custom_aabb(place(omni(1)), custom);
	EXPECT_EQ(errors.last(), "Condition \"!is_geometry_instance(instance->base_type)\" is true.");
}

// Hiding an instance that pairs of its own accord undoes its pairs, and
// showing it forms them again; a directional light and geometry keep
// their elements as they are.
TEST_F(Scene3DInstances, HidingUndoesThePairsOfWhatPairs) {
	struct Case {
		const char *name;
		// A function rather than a handle, so that each base is made when its row runs.
		std::function<RID()> base;
		bool repairs;
	};
	const Case cases[] = {
		{ "omni", [this]() { return omni(3); }, true },
		{ "reflection probe", [this]() { return server->reflection_probe_create(); }, true },
		{ "GI probe", [this]() { RID p = server->gi_probe_create(); server->gi_probe_set_bounds(p, AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4))); return p; }, true },
		{ "lightmap capture", [this]() { RID c = server->lightmap_capture_create(); server->lightmap_capture_set_bounds(c, AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4))); return c; }, true },
	};
	for (const Case &c : cases) {
		RID geometry = place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
		RID other = place(c.base());
		// Pairs form only once the update has put both instances into the octree.
		flush();
		GeometryData *geom = data<GeometryData>(geometry);
		// Each kind of partner has its own list in the geometry's data, and the sum lets one check
		// serve every row. The lambda keeps a raw pointer to that data, so it must not be called
		// after the geometry is freed.
		auto pairs = [geom]() { return geom->lighting.size() + geom->reflection_probes.size() + geom->gi_probes.size() + geom->lightmap_captures.size(); };
		ASSERT_EQ(pairs(), 1) << c.name;
		// No flush comes between hiding and the check, nor after showing: the pairs are undone and
		// formed again within the call.
		server->instance_set_visible(other, false);
		EXPECT_EQ(pairs(), 0) << c.name;
		EXPECT_FALSE(inst(other)->scenario->octree.is_pairable(inst(other)->octree_id)) << c.name;
		server->instance_set_visible(other, true);
		EXPECT_EQ(pairs(), 1) << c.name;
		// Both are freed before the next row, whose geometry stands at the same place and would
		// otherwise pair with this row's partner too, making the count 2.
		server->free(geometry);
		server->free(other);
	}

	// Hidden geometry stays paired (the frame step leaves it out instead).
	RID light = place(omni(3));
	RID geometry = place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
	flush();
	server->instance_set_visible(geometry, false);
	EXPECT_EQ(data<GeometryData>(geometry)->lighting.size(), 1);
	EXPECT_EQ(data<LightData>(light)->geometries.size(), 1);
}

// Each surface gets a material of its own, so the use counts tell which slot was kept, cleared or
// dropped.
TEST_F(Scene3DInstances, SurfaceMaterialsFollowTheMeshSurfaces) {
	RID m = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	add_surfaces(m, 3);
	RID materials[3] = { server->material_create(), server->material_create(), server->material_create() };
	RID i = place(m);
	for (int s = 0; s < 3; s++) {
		server->instance_set_surface_material(i, s, materials[s]);
	}
	server->mesh_remove_surface(m, 2);
	// After the mesh loses surface 2 and slot 0 is cleared, the slots go from 3 to 2: material 0
	// has no use left, material 1 keeps its one, and material 2 went with its slot. No flush is
	// needed for this.
	server->instance_set_surface_material(i, 0, RID());
	EXPECT_EQ(owners_of(materials[0]), 0);
	EXPECT_EQ(owners_of(materials[1]), 1);
	EXPECT_EQ(owners_of(materials[2]), 0) << "the dropped surface's material is released";
	EXPECT_EQ(inst(i)->materials.size(), 2);

	ErrorCapture errors;
	// With 2 slots the valid indices are 0 and 1, so 2 is the first one refused. The refusal must
	// come before the material gains a use, or it would count an owner that has no slot for it.
	server->instance_set_surface_material(i, 2, materials[2]);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find("p_surface"), std::string::npos);
	EXPECT_NE(errors.last().find("instance->materials.size()"), std::string::npos);
	EXPECT_EQ(owners_of(materials[2]), 0);
}

TEST_F(Scene3DInstances, BlendWeightsSeeThePendingUpdate) {
	RID m = mesh(AABB(Vector3(), Vector3(1, 1, 1)));
	server->mesh_set_blend_shape_count(m, 2);
	RID i = place(m);
	flush();
	server->mesh_set_blend_shape_count(m, 4);
	inst(i)->base_changed(false, true); // as the storage reports a changed mesh
	// Index 3 fits only if the weights have already grown from 2 to 4. The setter therefore
	// carries out the pending update before it checks the index, and the instance is no longer
	// queued afterwards.
	server->instance_set_blend_shape_weight(i, 3, 0.25);
	ASSERT_EQ(inst(i)->blend_values.size(), 4);
	EXPECT_EQ(inst(i)->blend_values[3], 0.25f);
	EXPECT_FALSE(queued(i));

	ErrorCapture errors;
	server->instance_set_blend_shape_weight(i, 4, 1);
	EXPECT_NE(errors.last().find("p_shape"), std::string::npos);
	EXPECT_NE(errors.last().find("instance->blend_values.size()"), std::string::npos);
}

TEST_F(Scene3DInstances, RecordsKeepWhatTheSettersSay) {
	RID i = server->instance_create();
	// The id is kept in 32 bits: 4294967301 loses its upper half and is stored as 5.
	server->instance_attach_object_instance_id(i, (uint64_t(1) << 32) + 5);
	EXPECT_EQ(inst(i)->object_id, 5u);

	RID cam = server->camera_create();
	// The three projections share one set of fields. The frustum's size 3 replaces the orthogonal
	// 8, and the perspective call, being last, decides the type but leaves size and offset alone.
	server->camera_set_orthogonal(cam, 8, 0.5, 50);
	server->camera_set_frustum(cam, 3, Vector2(1, 2), 0.1, 20);
	server->camera_set_perspective(cam, 60, 0.2, 30);
	const RedoruRezizeScene::Camera *c = scene()->camera_owner.get_or_null(cam);
	EXPECT_EQ(c->type, RedoruRezizeScene::Camera::PERSPECTIVE);
	EXPECT_EQ(c->size, 3) << "a projection setter leaves the other fields";
	EXPECT_EQ(c->offset, Vector2(1, 2));
	// The scale of 2, 3 and 4 is taken out of the basis while the origin is kept, so a scaled
	// camera node does not distort the view.
	server->camera_set_transform(cam, Transform(Basis().scaled(Vector3(2, 3, 4)), Vector3(1, 1, 1)));
	EXPECT_TRUE(c->transform.basis.is_equal_approx(Basis()));
	EXPECT_EQ(c->transform.origin, Vector3(1, 1, 1));

	// Accepted and without effect: nothing is queued or stored.
	server->instance_geometry_set_flag(i, RedoruRezize::InstanceFlags(2), true);
	server->instance_geometry_set_draw_range(i, 1, 2, 3, 4);
	server->instance_geometry_set_as_instance_lod(i, i);
	server->instance_set_exterior(i, true);
	EXPECT_FALSE(queued(i));
	EXPECT_FALSE(inst(i)->uses_baked_light || inst(i)->redraw_if_visible);
}

TEST_F(Scene3DInstances, FreeingAScenarioLeavesItsInstancesOutside) {
	RID other = server->scenario_create();
	RID i = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))), Transform(), other);
	flush();
	scene()->_reflection_probe_shadow_atlas(scene()->scenario_owner.get_or_null(other)); // as a probe with shadows makes it
	// Counted after the shadow atlas has been made, so that the difference of 2 covers it as well
	// as the reflection atlas.
	const uint32_t atlases = renderer().object_owner.get_rid_count();
	server->free(other);
	ASSERT_NE(inst(i), nullptr);
	EXPECT_EQ(inst(i)->scenario, nullptr);
	EXPECT_EQ(inst(i)->octree_id, 0u);
	EXPECT_EQ(renderer().object_owner.get_rid_count(), atlases - 2) << "its shadow and reflection atlases";
}

// The light keeps a list of the geometries it is paired with, so freeing one must also remove it
// there, or the list would refer to an instance that is gone.
TEST_F(Scene3DInstances, FreeingAnInstanceUnpairsIt) {
	RID light = place(omni(3));
	RID geometry = place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
	flush();
	ASSERT_EQ(data<LightData>(light)->geometries.size(), 1);
	server->free(geometry);
	EXPECT_EQ(data<LightData>(light)->geometries.size(), 0);
	EXPECT_EQ(inst(geometry), nullptr);
}

TEST_F(Scene3DInstances, GuardsNameTheMissingRecord) {
	RID i = place(mesh(AABB(Vector3(), Vector3(1, 1, 1))));
	server->instance_attach_object_instance_id(i, 7);
	flush();
	// Shows that the instance can be found to begin with; otherwise the empty result at the end
	// would say nothing about it having left the scenario.
	ASSERT_EQ(server->instances_cull_aabb(AABB(Vector3(), Vector3(1, 1, 1)), scenario).size(), 1);
	// A valid handle of another kind, which tests the lookup by type rather than the case of an
	// empty handle.
	RID not_a_scenario = server->camera_create();
	struct Case {
		std::function<void()> call;
		const char *message;
	};
	const Case cases[] = {
		{ [&]() { server->camera_set_cull_mask(i, 1); }, "Condition \"!camera\" is true." },
		{ [&]() { server->scenario_set_environment(i, RID()); }, "Condition \"!scenario\" is true." },
		{ [&]() { server->instance_set_layer_mask(not_a_scenario, 1); }, "Condition \"!instance\" is true." },
		{ [&]() { server->instance_set_use_lightmap(not_a_scenario, RID(), RID()); }, "Condition \"!instance\" is true." },
		// A handle that is no scenario is refused once the instance has left
		// its old scenario, so it is in none.
		{ [&]() { server->instance_set_scenario(i, not_a_scenario); }, "Condition \"!scenario\" is true." },
	};
	// The rows run in order, and the last one takes the instance out of its scenario, which the
	// checks after the loop rely on. A fresh capture for each row keeps an earlier report from
	// being taken for this one.
	for (const Case &c : cases) {
		ErrorCapture errors;
		c.call();
		EXPECT_EQ(errors.last(), c.message);
	}
	EXPECT_EQ(inst(i)->scenario, nullptr);
	EXPECT_FALSE(inst(i)->scenario_link.in_list());
	EXPECT_EQ(inst(i)->octree_id, 0u);
	EXPECT_EQ(server->instances_cull_aabb(AABB(Vector3(), Vector3(1, 1, 1)), scenario).size(), 0);
}

} // namespace

} // namespace QV_TEST_UNIT
