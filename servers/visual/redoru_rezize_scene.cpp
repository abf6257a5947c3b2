#include "servers/visual/redoru_rezize_scene.h"

#include "servers/visual/redoru_rezize_globals.h"

void RedoruRezizeScene::Instance::base_removed() {
	RSG::scene->instance_set_base(self, RID());
}

void RedoruRezizeScene::Instance::base_changed(bool p_aabb, bool p_materials) {
	if (p_materials && base_type == RedoruRezize::INSTANCE_MESH) {
		materials.resize(RSG::storage->mesh_get_surface_count(base));
	}
}

// ---- cameras ----

RID RedoruRezizeScene::camera_create() {
	Camera *camera = camera_owner.create();
	return camera_owner.make_rid(camera);
}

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
	scenario->reflection_probe_shadow_atlas = RSG::scene_render->shadow_atlas_create();
	RSG::scene_render->shadow_atlas_set_size(scenario->reflection_probe_shadow_atlas, 1024);
	static const int quadrant_subdivisions[4] = { 4, 4, 4, 8 };
	for (int i = 0; i < 4; i++) {
		RSG::scene_render->shadow_atlas_set_quadrant_subdivision(scenario->reflection_probe_shadow_atlas, i, quadrant_subdivisions[i]);
	}
	scenario->reflection_atlas = RSG::scene_render->reflection_atlas_create();
	return scenario_owner.make_rid(scenario);
}

void RedoruRezizeScene::scenario_set_debug(RID p_scenario, RedoruRezize::ScenarioDebugMode p_debug_mode) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->debug = p_debug_mode;
}

void RedoruRezizeScene::scenario_set_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->environment = p_environment;
}

void RedoruRezizeScene::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->fallback_environment = p_environment;
}

void RedoruRezizeScene::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	ERR_FAIL_COND(!scenario);
	RSG::scene_render->reflection_atlas_set_size(scenario->reflection_atlas, p_size);
	RSG::scene_render->reflection_atlas_set_subdivision(scenario->reflection_atlas, p_subdiv);
}

RID RedoruRezizeScene::scenario_get_environment(RID p_scenario) const {
	const Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	return scenario ? scenario->environment : RID();
}

// ---- instances ----

RID RedoruRezizeScene::instance_create() {
	Instance *instance = instance_owner.create();
	RID rid = instance_owner.make_rid(instance);
	instance->self = rid;
	return rid;
}

#define GET_INSTANCE_OR_FAIL                                       \
	Instance *instance = instance_owner.get_or_null(p_instance); \
	ERR_FAIL_COND(!instance)

void RedoruRezizeScene::instance_set_base(RID p_instance, RID p_base) {
	GET_INSTANCE_OR_FAIL;
	if (instance->base.is_valid()) {
		RSG::storage->instance_remove_dependency(instance->base, instance);
		instance->base = RID();
		instance->base_type = RedoruRezize::INSTANCE_NONE;
	}
	if (p_base.is_valid()) {
		// Only a storage resource can be a base; anything else is refused.
		const RedoruRezize::InstanceType type = RSG::storage->get_base_type(p_base);
		ERR_FAIL_COND(type == RedoruRezize::INSTANCE_NONE);
		instance->base = p_base;
		instance->base_type = type;
		RSG::storage->instance_add_dependency(p_base, instance);
	}
	// A mesh base gives one material slot per surface and one weight per
	// blend shape, all empty.
	instance->materials.resize(0);
	instance->blend_values.resize(0);
	if (instance->base_type == RedoruRezize::INSTANCE_MESH) {
		instance->materials.resize(RSG::storage->mesh_get_surface_count(instance->base));
		instance->blend_values.resize(RSG::storage->mesh_get_blend_shape_count(instance->base));
		for (int i = 0; i < instance->blend_values.size(); i++) {
			instance->blend_values.write[i] = 0;
		}
	}
}

void RedoruRezizeScene::instance_set_scenario(RID p_instance, RID p_scenario) {
	GET_INSTANCE_OR_FAIL;
	if (Scenario *old = scenario_owner.get_or_null(instance->scenario)) {
		old->instances.remove(&instance->scenario_item);
	}
	instance->scenario = RID();
	if (p_scenario.is_valid()) {
		Scenario *scenario = scenario_owner.get_or_null(p_scenario);
		ERR_FAIL_COND(!scenario);
		instance->scenario = p_scenario;
		scenario->instances.add(&instance->scenario_item);
	}
}

void RedoruRezizeScene::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	GET_INSTANCE_OR_FAIL;
	instance->layer_mask = p_mask;
}
void RedoruRezizeScene::instance_set_transform(RID p_instance, const Transform &p_transform) {
	GET_INSTANCE_OR_FAIL;
	instance->transform = p_transform;
}
void RedoruRezizeScene::instance_attach_object_instance_id(RID p_instance, ObjectID p_id) {
	GET_INSTANCE_OR_FAIL;
	instance->object_id = p_id;
}
void RedoruRezizeScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	GET_INSTANCE_OR_FAIL;
	ERR_FAIL_INDEX(p_shape, instance->blend_values.size());
	instance->blend_values.write[p_shape] = p_weight;
}
void RedoruRezizeScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	GET_INSTANCE_OR_FAIL;
	ERR_FAIL_INDEX(p_surface, instance->materials.size());
	instance->materials.write[p_surface] = p_material;
}
void RedoruRezizeScene::instance_set_visible(RID p_instance, bool p_visible) {
	GET_INSTANCE_OR_FAIL;
	instance->visible = p_visible;
}
void RedoruRezizeScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap) {
	GET_INSTANCE_OR_FAIL;
	instance->lightmap = p_lightmap;
}
void RedoruRezizeScene::instance_set_custom_aabb(RID p_instance, AABB p_aabb) {
	GET_INSTANCE_OR_FAIL;
	instance->custom_aabb = p_aabb;
	instance->has_custom_aabb = p_aabb != AABB();
}
void RedoruRezizeScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	GET_INSTANCE_OR_FAIL;
	instance->skeleton = p_skeleton;
}
void RedoruRezizeScene::instance_set_exterior(RID p_instance, bool p_enabled) {
}
void RedoruRezizeScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
	GET_INSTANCE_OR_FAIL;
	instance->extra_margin = p_margin;
}
Vector<ObjectID> RedoruRezizeScene::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) const {
	return Vector<ObjectID>();
}
Vector<ObjectID> RedoruRezizeScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return Vector<ObjectID>();
}
Vector<ObjectID> RedoruRezizeScene::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) const {
	return Vector<ObjectID>();
}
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
}
void RedoruRezizeScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	GET_INSTANCE_OR_FAIL;
	instance->material_override = p_material;
}
void RedoruRezizeScene::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
}
void RedoruRezizeScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
}

#undef GET_INSTANCE_OR_FAIL

// ---- frame ----

void RedoruRezizeScene::update_dirty_instances() {
	RSG::storage->update_dirty_resources();
}

void RedoruRezizeScene::render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	// No culling yet: the 3D renderer gets the camera with no instance.
	Camera *camera = camera_owner.get_or_null(p_camera);
	Scenario *scenario = scenario_owner.get_or_null(p_scenario);
	if (!camera || !scenario) {
		return;
	}
	RSG::scene_render->set_scene_pass(0);
}

void RedoruRezizeScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
}

void RedoruRezizeScene::render_probes() {
}

bool RedoruRezizeScene::free(RID p_rid) {
	if (camera_owner.owns(p_rid)) {
		camera_owner.free(p_rid);
		return true;
	}
	if (Scenario *scenario = scenario_owner.get_or_null(p_rid)) {
		while (scenario->instances.first()) {
			instance_set_scenario(scenario->instances.first()->self()->self, RID());
		}
		RSG::scene_render->free(scenario->reflection_probe_shadow_atlas);
		RSG::scene_render->free(scenario->reflection_atlas);
		scenario_owner.free(p_rid);
		return true;
	}
	if (instance_owner.owns(p_rid)) {
		update_dirty_instances();
		instance_set_use_lightmap(p_rid, RID(), RID());
		instance_set_scenario(p_rid, RID());
		instance_set_base(p_rid, RID());
		instance_geometry_set_material_override(p_rid, RID());
		instance_attach_skeleton(p_rid, RID());
		update_dirty_instances();
		instance_owner.free(p_rid);
		return true;
	}
	return false;
}

RedoruRezizeScene::RedoruRezizeScene() {
}

RedoruRezizeScene::~RedoruRezizeScene() {
}
