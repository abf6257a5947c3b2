#ifndef QV_REDORU_REZIZE_SCENE_H
#define QV_REDORU_REZIZE_SCENE_H

// RedoruRezizeScene: the 3D side of the server: cameras, scenarios and the
// instances placed in them.
//
// STAND-IN until the 3D scene server is built: it keeps the records and
// their settings, checks every handle against the owner of its kind, links
// instances to their scenario and base (through the storage's dependency
// lists) and hands an empty view to the 3D renderer; there is no spatial
// index, culling, pairing, probe or GI work yet, so the culling queries
// answer with no instance.

#include "core/templates/rid_owner.h"
#include "core/templates/self_list.h"
#include "servers/visual/rasterizer.h"

class RedoruRezizeScene {
public:
	struct Camera : public RID_Data {
		enum Type {
			PERSPECTIVE,
			ORTHOGONAL,
			FRUSTUM,
		};
		Type type = PERSPECTIVE;
		float fov = 70;
		float znear = 0.05f;
		float zfar = 100;
		float size = 1.0;
		Vector2 offset;
		uint32_t visible_layers = 0xFFFFFFFF;
		bool vaspect = false;
		RID env;
		Transform transform;
	};

	struct Instance;

	struct Scenario : public RID_Data {
		RedoruRezize::ScenarioDebugMode debug = RedoruRezize::SCENARIO_DEBUG_DISABLED;
		RID environment;
		RID fallback_environment;
		RID reflection_probe_shadow_atlas;
		RID reflection_atlas;
		SelfList<Instance>::List instances;
	};

	struct Instance : public RasterizerScene::InstanceBase {
		RID self;
		RID scenario;
		SelfList<Instance> scenario_item;
		ObjectID object_id = 0;
		AABB custom_aabb;
		bool has_custom_aabb = false;
		float extra_margin = 0;

		// A mesh base's surfaces changed: one material slot per surface.
		void base_changed(bool p_aabb, bool p_materials) override;
		void base_removed() override;

		Instance() :
				scenario_item(this) {}
	};

	RID_Owner<Camera> camera_owner;
	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Instance> instance_owner;

	RID camera_create();
	void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far);
	void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	void camera_set_frustum(RID p_camera, float p_size, Vector2 p_offset, float p_z_near, float p_z_far);
	void camera_set_transform(RID p_camera, const Transform &p_transform);
	void camera_set_cull_mask(RID p_camera, uint32_t p_layers);
	void camera_set_environment(RID p_camera, RID p_env);
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);

	RID scenario_create();
	void scenario_set_debug(RID p_scenario, RedoruRezize::ScenarioDebugMode p_debug_mode);
	void scenario_set_environment(RID p_scenario, RID p_environment);
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv);
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment);
	// The environment of a live scenario, else empty.
	RID scenario_get_environment(RID p_scenario) const;

	RID instance_create();
	void instance_set_base(RID p_instance, RID p_base);
	void instance_set_scenario(RID p_instance, RID p_scenario);
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	void instance_set_transform(RID p_instance, const Transform &p_transform);
	void instance_attach_object_instance_id(RID p_instance, ObjectID p_id);
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	void instance_set_visible(RID p_instance, bool p_visible);
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap);
	void instance_set_custom_aabb(RID p_instance, AABB p_aabb);
	void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	void instance_set_exterior(RID p_instance, bool p_enabled);
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin);
	Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario) const;
	Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const;
	Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) const;
	void instance_geometry_set_flag(RID p_instance, RedoruRezize::InstanceFlags p_flags, bool p_enabled);
	void instance_geometry_set_cast_shadows_setting(RID p_instance, RedoruRezize::ShadowCastingSetting p_shadow_casting_setting);
	void instance_geometry_set_material_override(RID p_instance, RID p_material);
	void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin);
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance);

	void update_dirty_instances();
	void render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas);
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);
	void render_probes();

	bool free(RID p_rid);

	RedoruRezizeScene();
	virtual ~RedoruRezizeScene();
};

#endif // QV_REDORU_REZIZE_SCENE_H
