// The scene server's views: a camera's projection, the cull of the
// scenario into the working lists, and the hand-over to the 3D renderer.

#include "servers/visual/redoru_rezize_scene.h"

#include "servers/arvr_server.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"

// The lists are made by the first view, so a program that draws no 3D
// never holds them.
void RedoruRezizeScene::_allocate_cull_lists() {
	// The first pointer stands for all five arrays, which are made together and kept for later
	// views. _render_scene tests the same pointer to learn whether any view has been prepared.
	if (instance_cull_result) {
		return;
	}
	// The view's list and the caster list must be separate arrays: shadow culls run inside
	// _prepare_scene, after the view's list is filled and before _render_scene hands it over.
	instance_cull_result = memnew_arr(Instance *, MAX_INSTANCE_CULL);
	instance_shadow_cull_result = memnew_arr(Instance *, MAX_INSTANCE_CULL);
	light_cull_result = memnew_arr(Instance *, MAX_LIGHTS_CULLED);
	// One array holds both kinds of light, positional ones first and directional ones behind them,
	// so MAX_LIGHTS_CULLED caps their sum.
	light_instance_cull_result = memnew_arr(RID, MAX_LIGHTS_CULLED);
	reflection_probe_instance_cull_result = memnew_arr(RID, MAX_REFLECTION_PROBES_CULLED);
}

void RedoruRezizeScene::render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = camera_owner.get_or_null(p_camera);
	ERR_FAIL_COND(!camera);
	if (!scenario_owner.owns(p_scenario)) {
		return;
	}

	CameraMatrix camera_matrix;
	bool ortho = false;
	const float aspect = p_viewport_size.width / (float)p_viewport_size.height;
	switch (camera->type) {
		case Camera::PERSPECTIVE: {
			camera_matrix.set_perspective(camera->fov, aspect, camera->znear, camera->zfar, camera->vaspect);
		} break;
		case Camera::ORTHOGONAL: {
			camera_matrix.set_orthogonal(camera->size, aspect, camera->znear, camera->zfar, camera->vaspect);
			ortho = true;
		} break;
		case Camera::FRUSTUM: {
			// size ends up as the width of the near rectangle, and the height is size / aspect.
			// With camera size 2, aspect 2 and vaspect off, the width is 4 and the height 2, so a
			// zero offset gives x from -2 to 2 and y from -1 to 1.
			const float size = camera->vaspect ? camera->size : camera->size * aspect;
			camera_matrix.set_frustum(camera->offset.x - size / 2, camera->offset.x + size / 2,
					camera->offset.y - size / aspect / 2, camera->offset.y + size / aspect / 2, camera->znear, camera->zfar);
		} break;
		default: {
			// The identity projection.
		}
	}

	// _prepare_scene leaves its results in member lists that _render_scene reads, so the two calls
	// belong together with no other view between them. The empty RID and the -1 mark a view that
	// is not a probe's face.
	_prepare_scene(camera->transform, camera_matrix, ortho, camera->visible_layers, p_scenario, p_shadow_atlas, RID());
	_render_scene(camera->transform, camera_matrix, ortho, camera->env, p_scenario, p_shadow_atlas, RID(), -1);
}

// One frustum that holds both eyes' frusta: the eyes' midpoint moved back
// along its own z until the left eye's outer planes pass through it, with
// the left eye's extents widened to match. r_transform comes in as the
// mono view (the left eye turned to the midpoint) and leaves moved back.
static CameraMatrix scene_combined_eye_projection(const CameraMatrix &p_left, real_t p_half_ipd, Transform &r_transform) {
	// The near rectangle is recovered from the matrix: width is right minus left and x_shift is
	// right plus left, so (width - x_shift) / 2 is how far the left eye sees to its left on the
	// near plane, and (width + x_shift) / 2 how far to its right.
	const float z_near = p_left.get_z_near();
	const float z_far = p_left.get_z_far();
	const float width = 2.0 * (double)z_near / p_left.matrix[0][0];
	const float height = 2.0 * (double)z_near / p_left.matrix[1][1];
	const float x_shift = p_left.matrix[2][0] * width;
	const float y_shift = p_left.matrix[2][1] * height;

	const float left_near = -p_half_ipd - (width - x_shift) / 2.0;
	// Two candidates for the left border at the far plane: far_a is the right eye's, taken as the
	// mirror image of the left eye, and far_b is the left eye's own. The one further left wins, so
	// both eyes fit.
	const float far_a = p_half_ipd - (double)(width + x_shift) * z_far / (2.0 * z_near);
	const float far_b = -p_half_ipd - (double)(width - x_shift) * z_far / (2.0 * z_near);
	const float left_far = far_a < far_b ? far_a : far_b;
	const float slope = (left_far - left_near) / (z_far - z_near);
	// The border line is followed back to where it meets the axis. With near 0.1, far 100, a near
	// rectangle from -0.1 to 0.1 and p_half_ipd 0.03, left_near is -0.13, left_far -100.03 and
	// slope -1, so shift is 0.13 - 0.1 = 0.03.
	const float shift = left_near / slope - z_near;
	// The near plane now lies shift further from the apex, so the vertical extents grow by the
	// same ratio to keep their angles: 0.13 / 0.1 = 1.3 in the example above.
	const float k = 1 + shift / z_near;

	CameraMatrix combined;
	combined.set_frustum(left_near, -left_near, -(height + y_shift) / 2.0 * k, (height - y_shift) / 2.0 * k, z_near + shift, z_far + shift);
	// Multiplying on the right moves along the view's own z, which points backwards. Near and far
	// were both raised by shift, so the two planes stay where they were in the world.
	r_transform = r_transform * Transform(Basis(), Vector3(0, 0, shift));
	return combined;
}

// The right eye takes neither branch below and culls nothing. Its call must follow the left eye's
// for the same scenario, before another _prepare_scene overwrites the shared lists.
void RedoruRezizeScene::render_camera(const Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = camera_owner.get_or_null(p_camera);
	ERR_FAIL_COND(!camera);
	ERR_FAIL_COND(p_interface.is_null());
	if (!scenario_owner.owns(p_scenario)) {
		return;
	}
	const float aspect = p_viewport_size.width / (float)p_viewport_size.height;
	const CameraMatrix camera_matrix = p_interface->get_projection_for_eye(p_eye, aspect, camera->znear, camera->zfar);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	const Transform world_origin = arvr_server ? arvr_server->get_world_origin() : Transform();
	const Transform eye_transform = p_interface->get_transform_for_eye(p_eye, world_origin);

	if (p_eye == ARVRInterface::EYE_MONO) {
		_prepare_scene(eye_transform, camera_matrix, false, camera->visible_layers, p_scenario, p_shadow_atlas, RID());
	} else if (p_eye == ARVRInterface::EYE_LEFT) {
		// One cull serves both eyes: the right eye reuses the lists.
		const Transform right_transform = p_interface->get_transform_for_eye(ARVRInterface::EYE_RIGHT, world_origin);
		// The left eye's basis is kept and just the origin changes. Eyes 0.06 apart give a
		// half_ipd of 0.03.
		Transform mono_transform = eye_transform;
		mono_transform.origin = (eye_transform.origin + right_transform.origin) * 0.5;
		const real_t half_ipd = mono_transform.origin.distance_to(eye_transform.origin);
		const CameraMatrix combined = scene_combined_eye_projection(camera_matrix, half_ipd, mono_transform);
		_prepare_scene(mono_transform, combined, false, camera->visible_layers, p_scenario, p_shadow_atlas, RID());
	}
	// Each eye is drawn with its own transform and projection; the combined frustum serves the
	// cull and the shadows prepared with it.
	_render_scene(eye_transform, camera_matrix, false, camera->env, p_scenario, p_shadow_atlas, RID(), -1);
}

namespace {

// The bucket 0..15 of a depth among 16 slices up to the far plane (a far
// plane at 0 or a depth that is not a number lands in 0).
int scene_depth_layer(float p_depth, float p_z_far) {
	// With a far plane at 100, depth 30 gives 4.8 and so bucket 4, depth 95 gives 15.2 and is held
	// at 15, and depth -5 lands in 0. The limits are tested before the cast because converting a
	// float that does not fit an int is undefined.
	const float layer = p_depth * 16 / p_z_far;
	if (!(layer > 0)) {
		return 0;
	}
	return layer >= 15 ? 15 : int(layer);
}

} // namespace

// Sorts one octree cull into the renderer's lists: geometry stays in instance_cull_result, while
// lights and reflection probes are copied to lists of their own and GI probes are queued.
// Directional lights are added next, and shadows come last because they need the finished light
// lists.
void RedoruRezizeScene::_prepare_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	if (!scenario) {
		return;
	}
	_allocate_cull_lists();

	// A new number makes the stamps of earlier views stale. Kept instances are stamped with it
	// below, and dropped ones get 0.
	render_pass++;
	RSG::scene_render->set_scene_pass(render_pass);

	const Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
	Plane near_plane;
	// This plane passes through the camera's origin rather than through z_near, so distance_to
	// gives the depth along the view, negative behind the camera.
	near_plane.normal = -p_cam_transform.basis.get_axis(2).normalized();
	near_plane.d = near_plane.normal.dot(p_cam_transform.origin);
	const float z_far = p_cam_projection.get_z_far();

	// The full mask is needed because lights and probes are found by this same cull. What exceeds
	// MAX_INSTANCE_CULL is left out of the view.
	instance_cull_count = scenario->octree.cull_convex(planes, instance_cull_result, MAX_INSTANCE_CULL, 0xFFFFFFFF);
	light_cull_count = 0;
	reflection_probe_cull_count = 0;

	for (int i = 0; i < instance_cull_count; i++) {
		Instance *ins = instance_cull_result[i];
		bool keep = false;

		if ((p_visible_layers & ins->layer_mask) == 0) {
			// Not in the view's layers.
		} else if (ins->base_type == RedoruRezize::INSTANCE_LIGHT) {
			InstanceLightData *light = static_cast<InstanceLightData *>(ins->base_data);
			// A light paired with no geometry has nothing to shine on and takes no slot. Once the
			// list is full, further lights are skipped.
			if (ins->visible && light_cull_count < MAX_LIGHTS_CULLED && !light->geometries.empty()) {
				light_cull_result[light_cull_count] = ins;
				light_instance_cull_result[light_cull_count] = light->light_instance;
				if (p_shadow_atlas.is_valid() && RSG::storage->light_has_shadow(ins->base)) {
					RSG::scene_render->light_instance_mark_visible(light->light_instance);
				}
				light_cull_count++;
			}
		} else if (ins->base_type == RedoruRezize::INSTANCE_REFLECTION_PROBE) {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(ins->base_data);
			if (ins->visible && reflection_probe_cull_count < MAX_REFLECTION_PROBES_CULLED && probe->probe_instance != p_reflection_probe && !probe->geometries.empty()) {
				if (probe->reflection_dirty || RSG::scene_render->reflection_probe_instance_needs_redraw(probe->probe_instance)) {
					// A probe already queued keeps its render_step, so an update spread over
					// several frames is not thrown back to the first face by each view that sees
					// it.
					if (!probe->render_list_link.in_list()) {
						probe->render_step = 0;
						reflection_probe_render_list.add_last(&probe->render_list_link);
					}
					probe->reflection_dirty = false;
				}
				// A probe can be queued above and still be missing here: until it holds a
				// reflection there is nothing for the renderer to sample.
				if (RSG::scene_render->reflection_probe_instance_has_reflection(probe->probe_instance)) {
					reflection_probe_instance_cull_result[reflection_probe_cull_count++] = probe->probe_instance;
				}
			}
		} else if (ins->base_type == RedoruRezize::INSTANCE_GI_PROBE) {
			InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(ins->base_data);
			// List membership is the guard, so a probe seen by several views before its update is
			// queued once.
			if (ins->visible && !gi_probe->update_element.in_list()) {
				gi_probe_update_list.add_last(&gi_probe->update_element);
			}
		} else if (is_geometry_instance(ins->base_type) && ins->visible && ins->cast_shadows_setting != RedoruRezize::SHADOW_CASTING_SETTING_SHADOWS_ONLY) {
			// Instances set to cast shadows only do not get here and drop out of the view.
			// _cull_shadow_casters does not look at that setting, so they can still cast.
			keep = true;
			if (ins->redraw_if_visible) {
				RedoruRezizeRaster::redraw_request();
			}
			if (ins->base_type == RedoruRezize::INSTANCE_PARTICLES) {
				// An inactive system still gets its lists brought up to date.
				if (RSG::storage->particles_is_inactive(ins->base)) {
					keep = false;
				} else {
					RSG::storage->particles_request_process(ins->base);
					RedoruRezizeRaster::redraw_request();
				}
			}

			// The linked lists of paired instances are flattened into arrays of handles when
			// something has changed. Code that alters a pairing must set the list's own flag and
			// pair_lists_dirty as well, since the inner flags are not read without the outer one.
			if (ins->pair_lists_dirty) {
				InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(ins->base_data);
				if (geom->lighting_dirty) {
					ins->light_instances.resize(geom->lighting.size());
					int l = 0;
					for (List<Instance *>::Element *E = geom->lighting.front(); E; E = E->next()) {
						ins->light_instances.write[l++] = static_cast<InstanceLightData *>(E->get()->base_data)->light_instance;
					}
					geom->lighting_dirty = false;
				}
				if (geom->reflection_dirty) {
					ins->reflection_probe_instances.resize(geom->reflection_probes.size());
					int l = 0;
					for (List<Instance *>::Element *E = geom->reflection_probes.front(); E; E = E->next()) {
						ins->reflection_probe_instances.write[l++] = static_cast<InstanceReflectionProbeData *>(E->get()->base_data)->probe_instance;
					}
					geom->reflection_dirty = false;
				}
				if (geom->gi_probes_dirty) {
					ins->gi_probe_instances.resize(geom->gi_probes.size());
					int l = 0;
					for (List<Instance *>::Element *E = geom->gi_probes.front(); E; E = E->next()) {
						ins->gi_probe_instances.write[l++] = static_cast<InstanceGIProbeData *>(E->get()->base_data)->probe_instance;
					}
					geom->gi_probes_dirty = false;
				}
				ins->pair_lists_dirty = false;
			}

			ins->depth = near_plane.distance_to(ins->transform.origin);
			ins->depth_layer = scene_depth_layer(ins->depth, z_far);
		}

		if (keep) {
			ins->last_render_pass = render_pass;
		} else {
			ins->last_render_pass = 0;
			// The last entry fills the gap and i steps back so that it is examined too. Dropping
			// index 1 of 5 moves entry 4 into slot 1, leaves 4 entries and visits slot 1 again.
			// Order is not kept.
			instance_cull_result[i] = instance_cull_result[instance_cull_count - 1];
			instance_cull_count--;
			i--;
		}
	}

	// Directional lights reach the whole view, whatever its layers.
	directional_light_count = 0;
	lights_with_shadow.clear();
	for (List<Instance *>::Element *E = scenario->directional_lights.front(); E; E = E->next()) {
		// The limit is shared with the positional lights already listed, so a view full of those
		// leaves no room for directional ones.
		if (light_cull_count + directional_light_count >= MAX_LIGHTS_CULLED) {
			break;
		}
		Instance *ins = E->get();
		if (!ins->visible || !ins->base_data) {
			continue;
		}
		InstanceLightData *light = static_cast<InstanceLightData *>(ins->base_data);
		if (p_shadow_atlas.is_valid() && RSG::storage->light_has_shadow(ins->base)) {
			lights_with_shadow.push_back(ins);
		}
		// Directional lights go behind the positional ones in this array alone. light_cull_result
		// gets no entry for them, which is why _update_positional_shadows stops at
		// light_cull_count.
		light_instance_cull_result[light_cull_count + directional_light_count] = light->light_instance;
		directional_light_count++;
	}

	// The renderer is told the number of directional shadows before the first is drawn, so the
	// lights are gathered in a list instead of being drawn as they are found.
	RSG::scene_render->set_directional_shadow_count(lights_with_shadow.size());
	for (uint32_t i = 0; i < lights_with_shadow.size(); i++) {
		// The result is ignored: directional shadows are redrawn with each view that has an atlas,
		// so animated casters need no later request.
		_light_instance_update_shadow(lights_with_shadow[i], p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, scenario);
	}

	if (p_shadow_atlas.is_valid()) {
		_update_positional_shadows(p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, scenario);
	}
}

void RedoruRezizeScene::_render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_environment, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	if (!scenario || !instance_cull_result) {
		return;
	}
	RID environment = p_environment;
	// The view's own environment comes first, then the scenario's, then the scenario's fallback.
	if (!environment.is_valid()) {
		environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	}
	// The renderer reads the instances through their base record.
	RSG::scene_render->render_scene(p_cam_transform, p_cam_projection, p_cam_orthogonal,
			reinterpret_cast<RasterizerScene::InstanceBase **>(instance_cull_result), instance_cull_count,
			light_instance_cull_result, light_cull_count + directional_light_count,
			reflection_probe_instance_cull_result, reflection_probe_cull_count,
			environment, p_shadow_atlas, scenario->reflection_atlas, p_reflection_probe, p_reflection_probe_pass);
}

void RedoruRezizeScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	if (!scenario) {
		return;
	}
	const RID environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	// Empty lists are passed directly, so the members filled by the last prepared view stay as
	// they are.
	RSG::scene_render->render_scene(Transform(), CameraMatrix(), true, nullptr, 0, nullptr, 0, nullptr, 0,
			environment, p_shadow_atlas, scenario->reflection_atlas, RID(), 0);
}
