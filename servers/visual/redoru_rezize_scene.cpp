/*
 * Keeps the scene's cameras, scenarios and instances behind handles, and ties instances to their
 * base in the storage, to a scenario's octree and to their counterparts in the 3D renderer. Most
 * setters look the record up, store the value and, where bounds or materials may differ, queue the
 * instance; draw calls update_dirty_instances before it draws the viewports. An instance has two
 * independent attachments, base and scenario, which may be set in either order, so both setters
 * handle the entries that need the two together. Clearing either one with an empty handle runs its
 * full teardown, and free is built from those same calls.
 */
#include "servers/visual/redoru_rezize_scene.h"

#include "core/config/project_settings.h"
#include "servers/visual/redoru_rezize_globals.h"

// Lets an Instance's own callbacks reach the server, since base_removed and base_changed are given
// no pointer to it.
RedoruRezizeScene *RedoruRezizeScene::singleton = nullptr;

// Clears the base the way a caller would, so pairs, renderer objects and material links all go
// through the one teardown in instance_set_base.
void RedoruRezizeScene::Instance::base_removed() {
	singleton->instance_set_base(own_rid, RID());
}

// Works nothing out on the spot: the two flags are handed to the queue and tell the later update
// whether bounds, materials or both are out of date.
void RedoruRezizeScene::Instance::base_changed(bool p_aabb, bool p_materials) {
	singleton->_queue_instance_update(this, p_aabb, p_materials);
}

// Deletes just the two blocks the instance owns. Links held by the storage, the octree and the
// scenario are not undone here; free clears them through the setters first, and base_data is then
// already null.
RedoruRezizeScene::Instance::~Instance() {
	if (base_data) {
		memdelete(base_data);
	}
	if (custom_aabb) {
		memdelete(custom_aabb);
	}
}

// ---- cameras ----

RID RedoruRezizeScene::camera_create() {
	Camera *camera = camera_owner.create();
	return camera_owner.make_rid(camera);
}

// Declares the local camera and leaves the calling function with an error when the handle names
// none. It returns no value and reads p_camera, so it fits void methods with that parameter name.
#define GET_CAMERA_OR_FAIL                                   \
	Camera *camera = camera_owner.get_or_null(p_camera); \
	ERR_FAIL_COND(!camera)

void RedoruRezizeScene::camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) {
	GET_CAMERA_OR_FAIL;
	camera->type = Camera::PERSPECTIVE;
	camera->fov = p_fovy_degrees;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void RedoruRezizeScene::camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	GET_CAMERA_OR_FAIL;
	camera->type = Camera::ORTHOGONAL;
	camera->size = p_size;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

// Shares size with the orthogonal setter, so going from one to the other overwrites it; fov keeps
// whatever the perspective setter last stored.
void RedoruRezizeScene::camera_set_frustum(RID p_camera, float p_size, Vector2 p_offset, float p_z_near, float p_z_far) {
	GET_CAMERA_OR_FAIL;
	camera->type = Camera::FRUSTUM;
	camera->size = p_size;
	camera->offset = p_offset;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void RedoruRezizeScene::camera_set_transform(RID p_camera, const Transform &p_transform) {
	GET_CAMERA_OR_FAIL;
	// Scale and shear are dropped: a node scaled by 2 gives the camera the same unit-length axes
	// as an unscaled one.
	camera->transform = p_transform.orthonormalized();
}

void RedoruRezizeScene::camera_set_cull_mask(RID p_camera, uint32_t p_layers) {
	GET_CAMERA_OR_FAIL;
	camera->visible_layers = p_layers;
}

void RedoruRezizeScene::camera_set_environment(RID p_camera, RID p_env) {
	GET_CAMERA_OR_FAIL;
	camera->env = p_env;
}

void RedoruRezizeScene::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	GET_CAMERA_OR_FAIL;
	camera->vaspect = p_enable;
}

#undef GET_CAMERA_OR_FAIL

// ---- scenarios ----

RID RedoruRezizeScene::scenario_create() {
	Scenario *scenario = scenario_owner.create();
	scenario->own_rid = scenario_owner.make_rid(scenario);

	// The octree takes the balance as it is and keeps v^4 * 8096 of it.
	real_t balance = 0;
	// Without project settings, or without this entry, the balance stays 0. By the formula above,
	// a setting of 0.5 would keep 0.0625 * 8096 = 506.
	if (ProjectSettings::get_singleton() && ProjectSettings::get_singleton()->has_setting("rendering/quality/spatial_partitioning/render_tree_balance")) {
		balance = ProjectSettings::get_singleton()->get("rendering/quality/spatial_partitioning/render_tree_balance");
	}
	scenario->octree.set_split_balance(balance);
	// Both callbacks are in place before the handle is returned, so no instance can enter the
	// octree and pair unnoticed.
	scenario->octree.set_pair_callback(_instance_pair, this);
	scenario->octree.set_unpair_callback(_instance_unpair, this);

	// The probes' shadow atlas takes its handle here, before the reflection
	// atlas; its depth is given at its first use (_reflection_probe_shadow_atlas).
	scenario->reflection_probe_shadow_atlas = RSG::scene_render->shadow_atlas_create();
	scenario->reflection_atlas = RSG::scene_render->reflection_atlas_create();
	return scenario->own_rid;
}

#define GET_SCENARIO_OR_FAIL                                         \
	Scenario *scenario = scenario_owner.get_or_null(p_scenario); \
	ERR_FAIL_COND(!scenario)

void RedoruRezizeScene::scenario_set_debug(RID p_scenario, RedoruRezize::ScenarioDebugMode p_debug_mode) {
	GET_SCENARIO_OR_FAIL;
	scenario->debug_mode = p_debug_mode;
}

void RedoruRezizeScene::scenario_set_environment(RID p_scenario, RID p_environment) {
	GET_SCENARIO_OR_FAIL;
	scenario->environment = p_environment;
}

void RedoruRezizeScene::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	GET_SCENARIO_OR_FAIL;
	scenario->fallback_environment = p_environment;
}

// The scenario record holds the atlas handle alone; size and subdivision go straight to the
// renderer and can't be read back from the scenario.
void RedoruRezizeScene::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	GET_SCENARIO_OR_FAIL;
	RSG::scene_render->reflection_atlas_set_size(scenario->reflection_atlas, p_size);
	RSG::scene_render->reflection_atlas_set_subdivision(scenario->reflection_atlas, p_subdiv);
}

#undef GET_SCENARIO_OR_FAIL

// An unknown handle gives an empty RID without an error, unlike the setters above, which report
// it.
RID RedoruRezizeScene::scenario_get_environment(RID p_scenario) const {
	const Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	return scenario ? scenario->environment : RID();
}

// ---- instances ----

RID RedoruRezizeScene::instance_create() {
	Instance *instance = instance_owner.create();
	// The record keeps its own handle so that code holding a bare pointer, such as base_removed or
	// the scenario loop in free, can call the setters that take a RID.
	instance->own_rid = instance_owner.make_rid(instance);
	return instance->own_rid;
}

#define GET_INSTANCE_OR_FAIL                                       \
	Instance *instance = instance_owner.get_or_null(p_instance); \
	ERR_FAIL_COND(!instance)

namespace {

// Reads the type through the instance's base, so it may be asked only once base is set and known
// to be a light; its callers test base_type first.
bool scene_light_is_directional(const RasterizerScene::InstanceBase *p_instance) {
	return RSG::storage->light_get_type(p_instance->base) == RedoruRezize::LIGHT_DIRECTIONAL;
}

// Drops the storage's owner links for the slots from p_from up, without shrinking the array. With
// 4 materials and p_from 2, slots 3 and 2 are released and 0 and 1 stay. Callers resize
// afterwards, because the handles are needed here.
void scene_release_materials(RasterizerScene::InstanceBase *p_instance, int p_from) {
	for (int i = p_instance->materials.size() - 1; i >= p_from; i--) {
		if (p_instance->materials[i].is_valid()) {
			RSG::storage->material_remove_instance_owner(p_instance->materials[i], p_instance);
		}
	}
}

} // namespace

// Takes the old base fully apart, then builds the data for the new one. There is no shortcut for
// an unchanged base: setting the same one again also resets blend weights to 0 and drops the
// surface materials. Skeleton, material override and custom bounds belong to the instance and
// stay.
void RedoruRezizeScene::instance_set_base(RID p_instance, RID p_base) {
	GET_INSTANCE_OR_FAIL;
	Scenario *scenario = instance->scenario;

	if (instance->base_type != RedoruRezize::INSTANCE_NONE) {
		RSG::storage->instance_remove_dependency(instance->base, instance);

		if (instance->base_type == RedoruRezize::INSTANCE_GI_PROBE) {
			// The bake thread may hold the probe's data: it goes only once
			// the thread has let go of it.
			_gi_probe_wait_for_bake(static_cast<InstanceGIProbeData *>(instance->base_data));
		}

		// Has to come before base_data is deleted further down: pairing lists, such as a
		// geometry's list of lights, live in that data.
		if (scenario && instance->octree_id) {
			scenario->octree.erase(instance->octree_id); // undoes its pairs
			instance->octree_id = 0;
		}

		switch (instance->base_type) {
			case RedoruRezize::INSTANCE_LIGHT: {
				InstanceLightData *light = static_cast<InstanceLightData *>(instance->base_data);
				// The entry is null for lights that aren't directional and for those in no
				// scenario, so it alone tells whether there is something to take out.
				if (scenario && light->directional_entry) {
					scenario->directional_lights.erase(light->directional_entry);
					light->directional_entry = nullptr;
				}
				RSG::scene_render->free(light->light_instance);
			} break;
			case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
				InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(instance->base_data);
				RSG::scene_render->free(probe->probe_instance);
				// The link is a member of the probe data, so it must leave the render list before
				// that data is deleted, or the list would point at freed memory.
				if (probe->render_list_link.in_list()) {
					reflection_probe_render_list.remove(&probe->render_list_link);
				}
			} break;
			case RedoruRezize::INSTANCE_GI_PROBE: {
				InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->base_data);
				if (probe->update_element.in_list()) {
					gi_probe_update_list.remove(&probe->update_element);
				}
				if (probe->texture.is_valid()) {
					RSG::storage->free(probe->texture);
					probe->texture = RID();
				}
				// The capture keeps this instance in its users and the instance points back; both
				// sides are cut so that neither is left pointing at the other.
				if (instance->lightmap_capture) {
					Instance *capture = static_cast<Instance *>(instance->lightmap_capture);
					static_cast<InstanceLightmapCaptureData *>(capture->base_data)->users.erase(instance);
					instance->lightmap_capture = nullptr;
					instance->lightmap = RID();
				}
				RSG::scene_render->free(probe->probe_instance);
			} break;
			case RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE: {
				InstanceLightmapCaptureData *capture = static_cast<InstanceLightmapCaptureData *>(instance->base_data);
				// Each call must take its user out of this list, or the loop would not end. It
				// restarts from the front because the list shrinks underneath it, and it needs the
				// capture's data still alive.
				while (capture->users.size()) {
					instance_set_use_lightmap(capture->users.front()->get()->own_rid, RID(), RID());
				}
			} break;
			default: {
			}
		}

		if (instance->base_data) {
			memdelete(instance->base_data);
			instance->base_data = nullptr;
		}
		instance->blend_values.resize(0);
		// Runs before the resize, which would lose the handles whose owner links are to be
		// removed.
		scene_release_materials(instance, 0);
		instance->materials.resize(0);
	}

	// From here the instance is a valid one without a base, which is the end state for an empty
	// handle.
	instance->base_type = RedoruRezize::INSTANCE_NONE;
	instance->base = RID();
	if (!p_base.is_valid()) {
		return;
	}

	instance->base_type = RSG::storage->get_base_type(p_base);
	// A handle the storage can't name as a base is reported, and the instance stays as cleared
	// above: type none, empty base, no data.
	ERR_FAIL_COND(instance->base_type == RedoruRezize::INSTANCE_NONE);

	switch (instance->base_type) {
		case RedoruRezize::INSTANCE_LIGHT: {
			InstanceLightData *light = memnew(InstanceLightData);
			// Asks by p_base, since instance->base is not set until the end. Without a scenario
			// the entry stays null and instance_set_scenario adds it on entry.
			if (scenario && RSG::storage->light_get_type(p_base) == RedoruRezize::LIGHT_DIRECTIONAL) {
				light->directional_entry = scenario->directional_lights.push_back(instance);
			}
			light->light_instance = RSG::scene_render->light_instance_create(p_base);
			instance->base_data = light;
		} break;
		case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = memnew(InstanceReflectionProbeData);
			probe->owner = instance;
			probe->probe_instance = RSG::scene_render->reflection_probe_instance_create(p_base);
			instance->base_data = probe;
		} break;
		case RedoruRezize::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *probe = memnew(InstanceGIProbeData);
			probe->owner = instance;
			// A probe outside a scenario isn't queued; instance_set_scenario queues it when it
			// enters one.
			if (scenario && !probe->update_element.in_list()) {
				gi_probe_update_list.add(&probe->update_element);
			}
			probe->probe_instance = RSG::scene_render->gi_probe_instance_create();
			instance->base_data = probe;
		} break;
		case RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE: {
			instance->base_data = memnew(InstanceLightmapCaptureData);
		} break;
		default: {
			// Geometry.
			instance->base_data = memnew(InstanceGeometryData);
			instance->pair_lists_dirty = true; // its lists start out to be built
			if (instance->base_type == RedoruRezize::INSTANCE_MESH) {
				// One weight per blend shape, all starting at 0. For other bases the array is left
				// empty here.
				instance->blend_values.resize(RSG::storage->mesh_get_blend_shape_count(p_base));
				for (int i = 0; i < instance->blend_values.size(); i++) {
					instance->blend_values.write[i] = 0;
				}
			}
		}
	}

	RSG::storage->instance_add_dependency(p_base, instance);
	instance->base = p_base;
	// Outside a scenario nothing is queued, because entering one queues bounds and materials
	// anyway.
	if (scenario) {
		_queue_instance_update(instance, true, true);
	}
}

// Moves the instance between scenarios while its base and base data survive. What goes is tied to
// the old scenario: the octree element, the directional light entry, the reflection atlas slot and
// the place in the GI update queue. Passing the current scenario again leaves and re-enters it.
void RedoruRezizeScene::instance_set_scenario(RID p_instance, RID p_scenario) {
	GET_INSTANCE_OR_FAIL;

	if (Scenario *old = instance->scenario) {
		old->instances.remove(&instance->scenario_link);
		// An octree_id of 0 stands for no element, so it is reset together with the erase; a stale
		// id would later be used on a different octree.
		if (instance->octree_id) {
			old->octree.erase(instance->octree_id);
			instance->octree_id = 0;
		}
		switch (instance->base_type) {
			case RedoruRezize::INSTANCE_LIGHT: {
				InstanceLightData *light = static_cast<InstanceLightData *>(instance->base_data);
				if (light->directional_entry) {
					old->directional_lights.erase(light->directional_entry);
					light->directional_entry = nullptr;
				}
			} break;
			case RedoruRezize::INSTANCE_REFLECTION_PROBE: {
				InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(instance->base_data);
				// The slot lies in the old scenario's own reflection atlas, since scenario_create
				// makes one for each scenario.
				RSG::scene_render->reflection_probe_release_atlas_index(probe->probe_instance);
			} break;
			case RedoruRezize::INSTANCE_GI_PROBE: {
				InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->base_data);
				// This queue is shared by the whole server, not kept per scenario, so a probe that
				// leaves must be taken out by hand.
				if (probe->update_element.in_list()) {
					gi_probe_update_list.remove(&probe->update_element);
				}
			} break;
			default: {
			}
		}
		instance->scenario = nullptr;
	}

	if (!p_scenario.is_valid()) {
		return;
	}
	// The instance has left its old scenario whatever the new handle names;
	// one that names no scenario is reported and leaves it in none.
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND(!scenario);
	instance->scenario = scenario;
	scenario->instances.add(&instance->scenario_link);
	switch (instance->base_type) {
		case RedoruRezize::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(instance->base_data);
			if (scene_light_is_directional(instance)) {
				light->directional_entry = scenario->directional_lights.push_back(instance);
			}
		} break;
		case RedoruRezize::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->base_data);
			if (!probe->update_element.in_list()) {
				gi_probe_update_list.add(&probe->update_element);
			}
		} break;
		default: {
		}
	}
	// Nothing here puts the instance into the new octree: octree_id is still 0 and placing it is
	// left to the queued update.
	_queue_instance_update(instance, true, true);
}

void RedoruRezizeScene::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	GET_INSTANCE_OR_FAIL;
	instance->layer_mask = p_mask;
}

void RedoruRezizeScene::instance_set_transform(RID p_instance, const Transform &p_transform) {
	GET_INSTANCE_OR_FAIL;
	// A transform equal to the stored one queues nothing.
	if (instance->transform == p_transform) {
		return;
	}
	instance->transform = p_transform;
	_queue_instance_update(instance, true, false);
}

void RedoruRezizeScene::instance_attach_object_instance_id(RID p_instance, ObjectID p_id) {
	GET_INSTANCE_OR_FAIL;
	instance->object_id = uint32_t(p_id);
}

void RedoruRezizeScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	GET_INSTANCE_OR_FAIL;
	// A pending update may change how many weights there are.
	if (instance->update_link.in_list()) {
		_process_dirty_instance(instance);
	}
	// The bound is checked after the pending update, against the new count: with 3 shapes, 0 to 2
	// pass, and -1 and 3 are refused.
	ERR_FAIL_INDEX(p_shape, instance->blend_values.size());
	instance->blend_values.write[p_shape] = p_weight;
}

void RedoruRezizeScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	GET_INSTANCE_OR_FAIL;
	// For a mesh the slots are first fitted to its present surface count. If 4 slots are held and
	// the mesh has 2 surfaces, slots 3 and 2 lose their owner links before the array is cut. Slots
	// gained by growing are empty handles. Other bases accept just the slots they already have.
	if (instance->base_type == RedoruRezize::INSTANCE_MESH) {
		const int count = RSG::storage->mesh_get_surface_count(instance->base);
		if (instance->materials.size() > count) {
			scene_release_materials(instance, count);
		}
		instance->materials.resize(count);
	}
	ERR_FAIL_INDEX(p_surface, instance->materials.size());
	// The storage tracks which instances use a material, so the old one must forget this instance
	// before its handle is overwritten.
	if (instance->materials[p_surface].is_valid()) {
		RSG::storage->material_remove_instance_owner(instance->materials[p_surface], instance);
	}
	instance->materials.write[p_surface] = p_material;
	instance->base_changed(false, true);
	if (p_material.is_valid()) {
		RSG::storage->material_add_instance_owner(p_material, instance);
	}
}

void RedoruRezizeScene::instance_set_visible(RID p_instance, bool p_visible) {
	GET_INSTANCE_OR_FAIL;
	if (instance->visible == p_visible) {
		return;
	}
	instance->visible = p_visible;

	if (is_geometry_instance(instance->base_type) && instance->base_data) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(instance->base_data);
		// The lights paired with this geometry hold shadows drawn with its former visibility;
		// marking them dirty has them redrawn. Geometry that casts none leaves them alone.
		if (geom->can_cast_shadows) {
			for (List<Instance *>::Element *E = geom->lighting.front(); E; E = E->next()) {
				static_cast<InstanceLightData *>(E->get()->base_data)->shadow_dirty = true;
			}
		}
	}

	// Without an octree element there is no pairing to change; the new visibility is already
	// stored.
	if (!instance->octree_id || !instance->scenario) {
		return;
	}
	// Directional lights and geometry keep their element as it is.
	const bool repairs = (instance->base_type == RedoruRezize::INSTANCE_LIGHT && !scene_light_is_directional(instance)) ||
			instance->base_type == RedoruRezize::INSTANCE_REFLECTION_PROBE || instance->base_type == RedoruRezize::INSTANCE_GI_PROBE ||
			instance->base_type == RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE;
	if (repairs) {
		bool pairable;
		uint32_t mask;
		// Called for the mask; whether the element may pair is decided by p_visible in the next
		// call.
		_pairing_of(instance, pairable, mask);
		// Each base type has a bit of its own, so a type numbered 3 is passed as 8. Hiding the
		// instance turns pairing off without removing its element.
		instance->scenario->octree.set_pairable(instance->octree_id, p_visible, 1 << instance->base_type, mask);
	}
}

void RedoruRezizeScene::instance_set_custom_aabb(RID p_instance, AABB p_aabb) {
	GET_INSTANCE_OR_FAIL;
	ERR_FAIL_COND(!is_geometry_instance(instance->base_type));
	// A default box, zero position and zero size, means no custom bounds and deletes the stored
	// copy, so it can't itself be used as custom bounds.
	if (p_aabb == AABB()) {
		if (instance->custom_aabb) {
			memdelete(instance->custom_aabb);
			instance->custom_aabb = nullptr;
		}
	} else if (instance->custom_aabb) {
		*instance->custom_aabb = p_aabb;
	} else {
		instance->custom_aabb = memnew(AABB(p_aabb));
	}
	if (instance->scenario) {
		_queue_instance_update(instance, true, false);
	}
}

// Unregisters from the old skeleton before registering with the new one, so the storage lists the
// instance under one skeleton at most. The bounds are queued, as a skeleton can move the vertices
// out of the old ones.
void RedoruRezizeScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	GET_INSTANCE_OR_FAIL;
	if (instance->skeleton == p_skeleton) {
		return;
	}
	if (instance->skeleton.is_valid()) {
		RSG::storage->instance_remove_skeleton(instance->skeleton, instance);
	}
	instance->skeleton = p_skeleton;
	if (instance->skeleton.is_valid()) {
		RSG::storage->instance_add_skeleton(instance->skeleton, instance);
	}
	_queue_instance_update(instance, true, false);
}

void RedoruRezizeScene::instance_set_exterior(RID p_instance, bool p_enabled) {
}

// Doesn't compare with the stored margin: each call queues a bounds update.
void RedoruRezizeScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
	GET_INSTANCE_OR_FAIL;
	instance->extra_margin = p_margin;
	_queue_instance_update(instance, true, false);
}

// Takes two flags and passes over others without an error. The values are stored with no update
// queued.
void RedoruRezizeScene::instance_geometry_set_flag(RID p_instance, RedoruRezize::InstanceFlags p_flags, bool p_enabled) {
	GET_INSTANCE_OR_FAIL;
	if (p_flags == RedoruRezize::INSTANCE_FLAG_USE_BAKED_LIGHT) {
		instance->uses_baked_light = p_enabled;
	} else if (p_flags == RedoruRezize::INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE) {
		instance->redraw_if_visible = p_enabled;
	}
}

void RedoruRezizeScene::instance_geometry_set_cast_shadows_setting(RID p_instance, RedoruRezize::ShadowCastingSetting p_shadow_casting_setting) {
	GET_INSTANCE_OR_FAIL;
	instance->cast_shadows_setting = p_shadow_casting_setting;
	instance->base_changed(false, true);
}

// Moves the owner link from the old override to the new one. An empty handle just removes the
// override, which is how free uses it.
void RedoruRezizeScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	GET_INSTANCE_OR_FAIL;
	if (instance->material_override.is_valid()) {
		RSG::storage->material_remove_instance_owner(instance->material_override, instance);
	}
	instance->material_override = p_material;
	instance->base_changed(false, true);
	if (instance->material_override.is_valid()) {
		RSG::storage->material_add_instance_owner(instance->material_override, instance);
	}
}

void RedoruRezizeScene::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
}

void RedoruRezizeScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
}

#undef GET_INSTANCE_OR_FAIL

// ---- freeing ----

bool RedoruRezizeScene::free(RID p_rid) {
	// Tries the three kinds in turn and returns false for a handle that is none of them, so that
	// RedoruRezizeRaster::free can pass it on to the 3D renderer.
	if (camera_owner.owns(p_rid)) {
		camera_owner.free(p_rid);
		return true;
	}
	if (Scenario *scenario = scenario_owner.get_or_null(p_rid)) {
		// Leaving the scenario takes the instance off this list, so first() moves on until it is
		// null. The instances live on, in no scenario.
		while (scenario->instances.first()) {
			instance_set_scenario(scenario->instances.first()->self()->own_rid, RID());
		}
		if (scenario->reflection_probe_shadow_atlas.is_valid()) {
			RSG::scene_render->free(scenario->reflection_probe_shadow_atlas);
		}
		RSG::scene_render->free(scenario->reflection_atlas);
		// The record goes last, as the loop and the two atlas handles above still need it.
		scenario_owner.free(p_rid);
		return true;
	}
	if (instance_owner.owns(p_rid)) {
		update_dirty_instances();
		instance_set_use_lightmap(p_rid, RID(), RID());
		// Goes before the base, because leaving a scenario reads base_type and base_data. When the
		// base is then cleared, the instance is already out of the octree and the directional
		// lights.
		instance_set_scenario(p_rid, RID());
		instance_set_base(p_rid, RID());
		instance_geometry_set_material_override(p_rid, RID());
		instance_attach_skeleton(p_rid, RID());
		// Clearing the material override queues the instance again, and so does dropping a
		// skeleton. The queue must be emptied once more, or it would keep a link into the freed
		// record.
		update_dirty_instances();
		instance_owner.free(p_rid);
		return true;
	}
	return false;
}

// RedoruRezizeRaster builds this object before it creates the rasterizer, so RSG::storage and
// RSG::scene_render are not set yet and nothing here may use them.
RedoruRezizeScene::RedoruRezizeScene() {
	singleton = this;
	probe_bake_sem = Semaphore::create();
	probe_bake_mutex = Mutex::create();
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	// Started last: the thread receives this object and may run at once, so the semaphore and
	// mutex must exist by then.
	probe_bake_thread = Thread::create(_gi_probe_bake_threads, this, settings);
}

RedoruRezizeScene::~RedoruRezizeScene() {
	// Instances and scenarios a program never freed go with their owners'
	// records, after the bake thread has stopped. One still queued for an
	// update, a probe render or a GI update is reported by its list: the
	// program left it behind.
	probe_bake_thread_exit = true;
	if (probe_bake_thread) {
		// Wakes the thread if it is waiting on the semaphore, with the exit flag already set. The
		// semaphore and mutex are deleted only after the thread has finished, since it could still
		// be using them.
		probe_bake_sem->post();
		Thread::wait_to_finish(probe_bake_thread);
		memdelete(probe_bake_thread);
	}
	if (probe_bake_sem) {
		memdelete(probe_bake_sem);
	}
	if (probe_bake_mutex) {
		memdelete(probe_bake_mutex);
	}

	// One test stands for all five arrays, so they have to be allocated together.
	if (instance_cull_result) {
		memdelete_arr(instance_cull_result);
		memdelete_arr(instance_shadow_cull_result);
		memdelete_arr(light_cull_result);
		memdelete_arr(light_instance_cull_result);
		memdelete_arr(reflection_probe_instance_cull_result);
	}
	// Clears the pointer only if it still names this object, so a scene server created later keeps
	// its place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
