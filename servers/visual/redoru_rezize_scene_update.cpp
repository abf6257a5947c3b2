// The scene server's deferred update of instances, the pairing the octree
// reports, and the culling queries.

#include "servers/visual/redoru_rezize_scene.h"

#include "servers/visual/redoru_rezize_globals.h"

#include <utility>

// The flags only accumulate: a false argument leaves a flag set earlier as it is, so several
// changes to one instance merge into a single update. With both arguments false the instance is
// still queued, which is how the pairing asks for nothing more than _refresh_instance. The link
// check keeps an instance from entering the list twice.
void RedoruRezizeScene::_queue_instance_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials) {
	if (p_update_aabb) {
		p_instance->aabb_dirty = true;
	}
	if (p_update_materials) {
		p_instance->materials_dirty = true;
	}
	if (!p_instance->update_link.in_list()) {
		dirty_instance_list.add(&p_instance->update_link);
	}
}

void RedoruRezizeScene::update_dirty_instances() {
	// Storage goes first, because the boxes and materials of the instances are read from it below.
	RSG::storage->update_dirty_resources();
	// Pairing may queue more while this runs; they are done in this flush too.
	while (dirty_instance_list.first()) {
		// The head is read afresh on each pass. The loop ends because _process_dirty_instance
		// takes the instance off the list.
		_process_dirty_instance(dirty_instance_list.first()->self());
	}
}

// The box and the materials come before the refresh: _refresh_instance needs the new aabb for the
// octree and the new can_cast_shadows to decide which lights must redraw.
void RedoruRezizeScene::_process_dirty_instance(Instance *p_instance) {
	if (p_instance->aabb_dirty) {
		_update_instance_aabb(p_instance);
	}
	if (p_instance->materials_dirty) {
		_update_instance_materials(p_instance);
	}
	// Off the list before the refresh: placing the instance in the octree can pair it with a
	// lightmap capture, which queues it again. Removing it afterwards would drop that request.
	dirty_instance_list.remove(&p_instance->update_link);
	_refresh_instance(p_instance);
	// Clearing the flags this late loses nothing, since the requests the pairing makes set neither
	// of them.
	p_instance->aabb_dirty = false;
	p_instance->materials_dirty = false;
}

// Works out the box in the instance's own space; _refresh_instance transforms it later. A custom
// box replaces the one from storage for meshes, multimeshes, immediates and particles, while
// lights, probes and captures ignore it. A type without a case starts from an empty box.
void RedoruRezizeScene::_update_instance_aabb(Instance *p_instance) {
	// A base type without a valid base is an error and leaves the previous aabb in place.
	ERR_FAIL_COND(p_instance->base_type != RedoruRezize::INSTANCE_NONE && !p_instance->base.is_valid());

	AABB new_aabb;
	const RID base = p_instance->base;
	switch (p_instance->base_type) {
		case RedoruRezize::INSTANCE_MESH:
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : RSG::storage->mesh_get_aabb(base, p_instance->skeleton);
			break;
		case RedoruRezize::INSTANCE_MULTIMESH:
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : RSG::storage->multimesh_get_aabb(base);
			break;
		case RedoruRezize::INSTANCE_IMMEDIATE:
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : RSG::storage->immediate_get_aabb(base);
			break;
		case RedoruRezize::INSTANCE_PARTICLES:
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : RSG::storage->particles_get_aabb(base);
			break;
		case RedoruRezize::INSTANCE_LIGHT:
			new_aabb = RSG::storage->light_get_aabb(base);
			break;
		case RedoruRezize::INSTANCE_REFLECTION_PROBE:
			new_aabb = RSG::storage->reflection_probe_get_aabb(base);
			break;
		case RedoruRezize::INSTANCE_GI_PROBE:
			new_aabb = RSG::storage->gi_probe_get_bounds(base);
			break;
		case RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE:
			new_aabb = RSG::storage->lightmap_capture_get_bounds(base);
			break;
		default: {
		}
	}

	// The margin grows the box on all sides, so the size takes it twice. With a margin of 0.5, a
	// box from 0 to 2 gets position -0.5 and size 3, and so reaches from -0.5 to 2.5.
	if (p_instance->extra_margin != 0) {
		const float margin = p_instance->extra_margin;
		new_aabb.position -= Vector3(margin, margin, margin);
		new_aabb.size += Vector3(margin, margin, margin) * 2.0;
	}
	p_instance->aabb = new_aabb;
}

namespace {

// How one surface material counts towards an instance's shadow casting and
// animation: a missing one casts.
void scene_count_material(RID p_material, bool &r_casts, bool &r_animated) {
	// Both flags are only raised here, never lowered, so a caller can run many materials through
	// the same pair and learn whether one of them qualified. A missing material says nothing about
	// animation.
	if (!p_material.is_valid()) {
		r_casts = true;
		return;
	}
	if (RSG::storage->material_casts_shadows(p_material)) {
		r_casts = true;
	}
	if (RSG::storage->material_is_animated(p_material)) {
		r_animated = true;
	}
}

// A mesh without surfaces leaves both flags as they came in.
void scene_count_mesh_materials(RID p_mesh, bool &r_casts, bool &r_animated) {
	const int count = RSG::storage->mesh_get_surface_count(p_mesh);
	for (int i = 0; i < count; i++) {
		scene_count_material(RSG::storage->mesh_surface_get_material(p_mesh, i), r_casts, r_animated);
	}
}

} // namespace

// Settles whether a geometry instance casts shadows and is animated. The shadow setting "off"
// comes first, then the override material, then the materials of the single surfaces. Other types
// must leave at the top, because their base_data is not an InstanceGeometryData and the cast
// further down would misread it.
void RedoruRezizeScene::_update_instance_materials(Instance *p_instance) {
	if (!is_geometry_instance(p_instance->base_type)) {
		return;
	}
	const RID base = p_instance->base;

	if (p_instance->base_type == RedoruRezize::INSTANCE_MESH) {
		const int surfaces = RSG::storage->mesh_get_surface_count(base);
		// Materials the resize is about to cut off must first give up this instance as an owner,
		// while their RIDs are still at hand. With 4 entries and a mesh that now has 2 surfaces,
		// entries 3 and 2 are released. When the list grows the loop does not run.
		for (int i = p_instance->materials.size() - 1; i >= surfaces; i--) {
			if (p_instance->materials[i].is_valid()) {
				RSG::storage->material_remove_instance_owner(p_instance->materials[i], p_instance);
			}
		}
		p_instance->materials.resize(surfaces);
		const int shapes = RSG::storage->mesh_get_blend_shape_count(base);
		// Only a change in the number of shapes resets the weights, and then all of them go to 0.
		// With the same number the values set so far survive.
		if (shapes != p_instance->blend_values.size()) {
			p_instance->blend_values.resize(shapes);
			for (int i = 0; i < shapes; i++) {
				p_instance->blend_values.write[i] = 0;
			}
		}
	}

	bool casts = false;
	bool animated = false;
	if (p_instance->cast_shadows_setting == RedoruRezize::SHADOW_CASTING_SETTING_OFF) {
		// Neither casts nor counts as animated, whatever the materials say.
	} else if (p_instance->material_override.is_valid()) {
		casts = RSG::storage->material_casts_shadows(p_instance->material_override);
		animated = RSG::storage->material_is_animated(p_instance->material_override);
	} else {
		switch (p_instance->base_type) {
			case RedoruRezize::INSTANCE_MESH: {
				for (int i = 0; i < p_instance->materials.size(); i++) {
					// The instance's own material for a surface wins over the mesh's. The index
					// fits both, since the list was resized to the surface count above.
					RID material = p_instance->materials[i].is_valid() ? p_instance->materials[i] : RSG::storage->mesh_surface_get_material(base, i);
					scene_count_material(material, casts, animated);
				}
			} break;
			case RedoruRezize::INSTANCE_MULTIMESH: {
				RID mesh = RSG::storage->multimesh_get_mesh(base);
				// Without a mesh there is no surface to ask, and the multimesh counts as casting.
				if (mesh.is_valid()) {
					scene_count_mesh_materials(mesh, casts, animated);
				} else {
					casts = true;
				}
			} break;
			case RedoruRezize::INSTANCE_IMMEDIATE: {
				RID material = RSG::storage->immediate_get_material(base);
				if (material.is_valid()) {
					casts = RSG::storage->material_casts_shadows(material);
					animated = RSG::storage->material_is_animated(material);
				} else {
					casts = true;
				}
			} break;
			case RedoruRezize::INSTANCE_PARTICLES: {
				const int passes = RSG::storage->particles_get_draw_passes(base);
				for (int i = 0; i < passes; i++) {
					RID mesh = RSG::storage->particles_get_draw_pass_mesh(base, i);
					// Unlike a multimesh, a pass without a mesh adds nothing, so particles with no
					// mesh in any pass do not cast.
					if (mesh.is_valid()) {
						scene_count_mesh_materials(mesh, casts, animated);
					}
				}
			} break;
			default: {
			}
		}
	}

	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->base_data);
	// A change in either direction makes the paired lights redraw, as a shadow has to appear or
	// vanish. _refresh_instance cannot do this alone: it marks lights only while the geometry
	// casts, so it would miss the step from casting to not casting.
	if (casts != geom->can_cast_shadows) {
		for (List<Instance *>::Element *E = geom->lighting.front(); E; E = E->next()) {
			static_cast<InstanceLightData *>(E->get()->base_data)->shadow_dirty = true;
		}
		geom->can_cast_shadows = casts;
	}
	geom->material_is_animated = animated;
}

// Hands the transform to the renderer or to storage, then puts the box into the scenario's octree,
// which is what leads to _instance_pair and _instance_unpair. It runs for each queued instance,
// even one with neither dirty flag set.
void RedoruRezizeScene::_refresh_instance(Instance *p_instance) {
	switch (p_instance->base_type) {
		case RedoruRezize::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->base_data);
			RSG::scene_render->light_instance_set_transform(light->light_instance, p_instance->transform);
			light->shadow_dirty = true;
		} break;
		case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->base_data);
			RSG::scene_render->reflection_probe_instance_set_transform(probe->probe_instance, p_instance->transform);
			probe->reflection_dirty = true;
		} break;
		case RedoruRezize::INSTANCE_PARTICLES: {
			RSG::storage->particles_set_emission_transform(p_instance->base, p_instance->transform);
		} break;
		default: {
		}
	}

	// A box without a surface goes no further, so such an instance is not entered in the octree.
	// The transforms above have been passed on by then.
	if (p_instance->aabb.has_no_surface()) {
		return;
	}

	if (is_geometry_instance(p_instance->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->base_data);
		// The geometry may have moved, so the lights it is paired with redraw their shadows.
		// Lights it newly meets or leaves are marked by the pairing functions instead.
		if (geom->can_cast_shadows) {
			for (List<Instance *>::Element *E = geom->lighting.front(); E; E = E->next()) {
				static_cast<InstanceLightData *>(E->get()->base_data)->shadow_dirty = true;
			}
		}
		// Captures light the instance only if it has no lightmap_capture of its own and is paired
		// with at least one. Once that no longer holds, the data worked out earlier is emptied, so
		// that stale light does not stay on it.
		if (!p_instance->lightmap_capture && geom->lightmap_captures.size()) {
			_update_instance_lightmap_captures(p_instance);
		} else if (p_instance->lightmap_capture_data.size()) {
			p_instance->lightmap_capture_data.resize(0);
		}
	}

	// A negative determinant means the basis turns the geometry inside out. A scale of (-1, 1, 1)
	// gives -1 and counts as mirrored; (-1, -1, 1) gives 1 and does not.
	p_instance->mirrored = p_instance->transform.basis.determinant() < 0.0;
	p_instance->transformed_aabb = p_instance->transform.xform(p_instance->aabb);

	Scenario *scenario = p_instance->scenario;
	if (!scenario) {
		return;
	}
	// An octree_id of 0 stands for not being in the octree yet. Pairable and mask are given only
	// on creation; a move passes nothing but the new box.
	if (p_instance->octree_id == 0) {
		bool pairable;
		uint32_t mask;
		_pairing_of(p_instance, pairable, mask);
		// The type goes in as a single bit, which the masks of other elements are matched against.
		// A light has index 5 in the table of _pairing_of, so its bit is 1 << 5 = 32, the one the
		// GI probe's mask adds to the geometry types.
		p_instance->octree_id = scenario->octree.create(p_instance, p_instance->transformed_aabb, 0, pairable, 1 << p_instance->base_type, mask);
	} else {
		scenario->octree.move(p_instance->octree_id, p_instance->transformed_aabb);
	}
}

// Geometry pairs with nothing of its own accord; lights, probes and
// captures pair with geometry, GI probes with lights too. Hidden ones pair
// with nothing.
void RedoruRezizeScene::_pairing_of(const Instance *p_instance, bool &r_pairable, uint32_t &r_mask) {
	struct Row {
		bool pairable;
		uint32_t mask;
	};
	// Indexed by base_type, so the rows must stay in the order of the enum.
	static const Row rows[RedoruRezize::INSTANCE_MAX] = {
		{ false, 0 }, // none
		{ false, 0 }, // mesh
		{ false, 0 }, // multimesh
		{ false, 0 }, // immediate
		{ false, 0 }, // particles
		{ true, RedoruRezize::INSTANCE_GEOMETRY_MASK }, // light
		{ true, RedoruRezize::INSTANCE_GEOMETRY_MASK }, // reflection probe
		{ true, RedoruRezize::INSTANCE_GEOMETRY_MASK | (1 << RedoruRezize::INSTANCE_LIGHT) }, // GI probe
		{ true, RedoruRezize::INSTANCE_GEOMETRY_MASK }, // lightmap capture
	};
	const Row &row = rows[p_instance->base_type];
	r_pairable = row.pairable;
	// Hiding clears only the mask; whether the instance is pairable depends on its type alone.
	r_mask = p_instance->visible ? row.mask : 0;
}

// The value returned is the list or set element made for this pair. It comes back to
// _instance_unpair as p_udata, so the element type returned for each combination must match the
// cast made there.
void *RedoruRezizeScene::_instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int) {
	RedoruRezizeScene *self = static_cast<RedoruRezizeScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	// Whichever way round the two arrive, the lower type becomes A. Geometry types are the lowest,
	// so a geometry ends up in A and its light, probe or capture in B.
	if (A->base_type > B->base_type) {
		std::swap(A, B);
	}

	// This has to come before the geometry test, which would turn the pair away because a light is
	// not geometry.
	if (B->base_type == RedoruRezize::INSTANCE_GI_PROBE && A->base_type == RedoruRezize::INSTANCE_LIGHT) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->base_data);
		return gi_probe->lights.insert(A);
	}
	if (!is_geometry_instance(A->base_type)) {
		return nullptr;
	}

	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->base_data);
	// A pair is recorded on both sides: B in a list of the geometry, and this record in a list of
	// B. The record keeps the geometry's list entry, so unpairing can erase both without
	// searching.
	PairInfo pinfo;
	pinfo.geometry = A;
	switch (B->base_type) {
		case RedoruRezize::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(B->base_data);
			pinfo.partner_entry = geom->lighting.push_back(B);
			// Geometry that casts nothing leaves the light's shadow as it is.
			if (geom->can_cast_shadows) {
				light->shadow_dirty = true;
			}
			geom->lighting_dirty = true;
			A->pair_lists_dirty = true;
			return light->geometries.push_back(pinfo);
		}
		case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(B->base_data);
			pinfo.partner_entry = geom->reflection_probes.push_back(B);
			geom->reflection_dirty = true;
			A->pair_lists_dirty = true;
			return probe->geometries.push_back(pinfo);
		}
		case RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE: {
			InstanceLightmapCaptureData *capture = static_cast<InstanceLightmapCaptureData *>(B->base_data);
			pinfo.partner_entry = geom->lightmap_captures.push_back(B);
			self->_queue_instance_update(A, false, false); // its capture colours follow
			return capture->geometries.push_back(pinfo);
		}
		case RedoruRezize::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->base_data);
			pinfo.partner_entry = geom->gi_probes.push_back(B);
			geom->gi_probes_dirty = true;
			A->pair_lists_dirty = true;
			return gi_probe->geometries.push_back(pinfo);
		}
		default:
			return nullptr;
	}
}

void RedoruRezizeScene::_instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *p_udata) {
	RedoruRezizeScene *self = static_cast<RedoruRezizeScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	// The same ordering as in _instance_pair, without which p_udata would be cast to the wrong
	// kind of element.
	if (A->base_type > B->base_type) {
		std::swap(A, B);
	}

	if (B->base_type == RedoruRezize::INSTANCE_GI_PROBE && A->base_type == RedoruRezize::INSTANCE_LIGHT) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->base_data);
		if (p_udata && gi_probe->lights.size()) {
			gi_probe->lights.erase(static_cast<Set<Instance *>::Element *>(p_udata));
		}
		return;
	}
	// No element means _instance_pair recorded nothing, so there is nothing to undo.
	if (!is_geometry_instance(A->base_type) || !p_udata) {
		return;
	}

	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->base_data);
	List<PairInfo>::Element *E = static_cast<List<PairInfo>::Element *>(p_udata);
	switch (B->base_type) {
		case RedoruRezize::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(B->base_data);
			// The geometry's entry goes first, because its position is read out of E, which the
			// next line destroys. The other cases keep the same order.
			geom->lighting.erase(E->get().partner_entry);
			light->geometries.erase(E);
			// A geometry that cast a shadow has gone from this light, so the shadow must be drawn
			// again without it.
			if (geom->can_cast_shadows) {
				light->shadow_dirty = true;
			}
			geom->lighting_dirty = true;
			A->pair_lists_dirty = true;
		} break;
		case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(B->base_data);
			geom->reflection_probes.erase(E->get().partner_entry);
			probe->geometries.erase(E);
			geom->reflection_dirty = true;
			A->pair_lists_dirty = true;
		} break;
		case RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE: {
			InstanceLightmapCaptureData *capture = static_cast<InstanceLightmapCaptureData *>(B->base_data);
			geom->lightmap_captures.erase(E->get().partner_entry);
			capture->geometries.erase(E);
			self->_queue_instance_update(A, false, false);
		} break;
		case RedoruRezize::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->base_data);
			geom->gi_probes.erase(E->get().partner_entry);
			gi_probe->geometries.erase(E);
			geom->gi_probes_dirty = true;
			A->pair_lists_dirty = true;
		} break;
		default: {
		}
	}
}

// ---- culling queries ----

namespace {

// The ids of the instances a cull found, in its order; those without an
// owner are left out.
Vector<ObjectID> scene_cull_ids(RedoruRezizeScene::Instance **p_cull, int p_count) {
	Vector<ObjectID> instances;
	for (int i = 0; i < p_count; i++) {
		RedoruRezizeScene::Instance *instance = p_cull[i];
		ERR_CONTINUE(!instance);
		if (instance->object_id == 0) {
			continue;
		}
		instances.push_back(ObjectID(instance->object_id));
	}
	return instances;
}

} // namespace

// Pending updates are flushed before the octree is asked, so the answer includes changes queued
// since the last flush. The octree gets room for at most MAX_CULL_QUERY instances, and an unknown
// scenario gives an empty list.
Vector<ObjectID> RedoruRezizeScene::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();
	Instance *cull[MAX_CULL_QUERY];
	const int count = scenario->octree.cull_aabb(p_aabb, cull, MAX_CULL_QUERY);
	return scene_cull_ids(cull, count);
}

// The direction is taken as it is, times 10000: the segment is as long as
// the direction makes it.
Vector<ObjectID> RedoruRezizeScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();
	Instance *cull[MAX_CULL_QUERY];
	// From the origin, the direction (0, 0, -1) gives a segment ending at (0, 0, -10000), and (0,
	// 0, -0.5) one ending at (0, 0, -5000).
	const int count = scenario->octree.cull_segment(p_from, p_from + p_to * 10000, cull, MAX_CULL_QUERY);
	return scene_cull_ids(cull, count);
}

// Takes the same steps as the box query, with the same limit and the same flush beforehand; the
// planes go to the octree unchanged.
Vector<ObjectID> RedoruRezizeScene::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();
	Instance *cull[MAX_CULL_QUERY];
	const int count = scenario->octree.cull_convex(p_convex, cull, MAX_CULL_QUERY);
	return scene_cull_ids(cull, count);
}
