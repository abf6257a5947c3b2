#ifndef QV_REDORU_REZIZE_SCENE_H
#define QV_REDORU_REZIZE_SCENE_H

// RedoruRezizeScene: the 3D side of the server: cameras, scenarios with
// their spatial index, and the instances placed in them.
//
// Setters only store values and queue the instance; once per frame (and
// before every culling query) update_dirty_instances recomputes the boxes,
// the material-derived state and the octree elements of the queued ones.
// The octree pairs geometry with the lights, probes and captures whose
// boxes it meets (and GI probes with lights) through _instance_pair and
// _instance_unpair, which keep per-instance lists the frame step copies.
// Each view (a camera, or a reflection probe's cube face) is culled into
// working lists held by the server and handed to the 3D renderer; light
// shadows are set up on the way. After the viewports, render_probes
// advances the reflection probes and relights the GI probes, whose heavy
// work runs on the one bake thread the server starts with itself.
//
// Files: redoru_rezize_scene.cpp (records and setters),
// _scene_update.cpp (the deferred update, pairing, culling queries),
// _scene_render.cpp (views), _scene_shadows.cpp, _scene_reflection.cpp,
// _scene_lightmap.cpp, _scene_gi_probe.cpp (set-up, the frame's GI step,
// the thread) and _scene_gi_bake.cpp (relighting).
//
// Threads: everything runs on the thread that runs the server, except the
// bake, which owns a GI probe's lighting while its stage is
// GI_STAGE_BAKING (see InstanceGIProbeData).

#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/math/octree.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/rid_owner.h"
#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual/rasterizer.h"

#include <atomic>

class RedoruRezizeScene {
public:
	enum {
		MAX_INSTANCE_CULL = 65536, // instances of one view or shadow pass
		MAX_LIGHTS_CULLED = 4096, // positional and directional lights of one view
		MAX_REFLECTION_PROBES_CULLED = 4096,
		MAX_CULL_QUERY = 1024, // ids one culling query reports at most
	};

	static RedoruRezizeScene *singleton;

	struct Camera : public RID_Data {
		enum Type : int32_t {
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
		Transform transform; // basis always orthonormal
	};

	struct Instance;
	typedef Octree_CL<Instance, true> SpatialIndex;

	struct Scenario : public RID_Data {
		RedoruRezize::ScenarioDebugMode debug_mode = RedoruRezize::SCENARIO_DEBUG_DISABLED;
		RID own_rid;
		SpatialIndex octree;
		List<Instance *> directional_lights; // directional light instances placed here
		RID environment;
		RID fallback_environment;
		RID reflection_probe_shadow_atlas; // made with the scenario, sized when a probe that casts shadows first draws
		bool reflection_probe_shadow_atlas_sized = false;
		RID reflection_atlas;
		SelfList<Instance>::List instances; // every instance placed here
	};

	// Per-kind data of an instance's base.
	struct InstanceBaseData {
		virtual ~InstanceBaseData() {}
	};

	struct Instance : public RasterizerScene::InstanceBase {
		RID own_rid;
		OctreeElementID octree_id = 0; // 0: no element (only ever non-zero while in a scenario)
		Scenario *scenario = nullptr;
		SelfList<Instance> scenario_link; // in scenario->instances exactly while scenario is set
		bool aabb_dirty = false; // both flags are raised only with queueing
		bool materials_dirty = false;
		SelfList<Instance> update_link; // in the dirty list while queued
		AABB aabb; // local box: the base's or the custom one, grown by the margin
		AABB transformed_aabb;
		AABB *custom_aabb = nullptr; // owned
		float extra_margin = 0;
		uint32_t object_id = 0; // low 32 bits of the owner's id; 0 = none
		uint64_t last_render_pass = 0;
		InstanceBaseData *base_data = nullptr; // owned; its kind follows base_type
		// Set with any of the geometry data's three list flags, so a view's
		// walk reads the data (another cache line) only when one may be set.
		bool pair_lists_dirty = true;

		void base_removed() override;
		void base_changed(bool p_aabb, bool p_materials) override;

		Instance() :
				scenario_link(this),
				update_link(this) {}
		~Instance() override;
	};

	// Geometry: the lights, probes and captures paired with it.
	struct InstanceGeometryData : public InstanceBaseData {
		List<Instance *> lighting;
		bool lighting_dirty = false; // the frame step must rebuild light_instances
		bool can_cast_shadows = true;
		bool material_is_animated = true;
		List<Instance *> reflection_probes;
		bool reflection_dirty = true;
		List<Instance *> gi_probes;
		bool gi_probes_dirty = true;
		List<Instance *> lightmap_captures;
	};

	// One paired geometry, as the light, probe or capture lists it: where
	// the partner sits in the geometry's own list, so unpairing searches
	// nothing.
	struct PairInfo {
		List<Instance *>::Element *partner_entry = nullptr;
		Instance *geometry = nullptr;
	};

	struct InstanceLightData : public InstanceBaseData {
		typedef RedoruRezizeScene::PairInfo PairInfo;
		RID light_instance;
		uint64_t last_version = 0; // of the shadow's content, handed to the atlas
		List<Instance *>::Element *directional_entry = nullptr; // in the scenario's directional lights
		bool shadow_dirty = true;
		List<PairInfo> geometries;
	};

	struct InstanceReflectionProbeData : public InstanceBaseData {
		typedef RedoruRezizeScene::PairInfo PairInfo;
		Instance *owner = nullptr;
		List<PairInfo> geometries;
		RID probe_instance;
		bool reflection_dirty = true;
		SelfList<InstanceReflectionProbeData> render_list_link; // in the render list while an update waits
		int render_step = -1;

		InstanceReflectionProbeData() :
				render_list_link(this) {}
	};

	struct InstanceLightmapCaptureData : public InstanceBaseData {
		typedef RedoruRezizeScene::PairInfo PairInfo;
		List<PairInfo> geometries;
		Set<Instance *> users; // instances linked to the capture's lightmap
	};

	// GI probe data as the baker writes it: a header of 16 ints, then
	// cell_count cells of 12.
	enum {
		GI_PROBE_HEADER_INTS = 16,
		GI_PROBE_CELL_INTS = 12,
		GI_PROBE_MAX_SUBDIV = 16, // levels; positions are 16-bit
		GI_PROBE_MAX_TEXELS = 512 * 512 * 512, // of the finest level
	};
	struct GIProbeDataHeader {
		uint32_t version;
		uint32_t cell_subdiv; // levels, root included
		uint32_t width;
		uint32_t height;
		uint32_t depth;
		uint32_t cell_count;
		uint32_t leaf_cell_count;
	};
	struct GIProbeDataCell {
		uint32_t children[8]; // 0xFFFFFFFF: none; bit 0 of the slot: upper x half, bit 1: y, bit 2: z
		uint32_t albedo; // 0x00RRGGBB
		uint32_t emission; // 0xRRGGBBII: normalised colour and intensity (length I / 255 * 8)
		uint32_t normal; // 0x00XXYYZZ, b / 255 * 2 - 1
		uint32_t level_alpha; // level << 16 | coverage (its high byte is the alpha)
	};

	enum GIProbeStage {
		GI_STAGE_CHECK,
		GI_STAGE_BAKING,
		GI_STAGE_UPLOAD,
	};

	// A GI probe's working copy of its data. While updating_stage is
	// GI_STAGE_BAKING the bake thread owns light_cache, light_cache_changes,
	// local_data and mipmaps_3d and reads probe_data, level_cell_lists,
	// mipmaps_s3tc, bake_dynamic_range, compression and propagate, none of
	// which the server's thread then touches; otherwise the server's thread
	// owns all of it.
	struct InstanceGIProbeData : public InstanceBaseData {
		typedef RedoruRezizeScene::PairInfo PairInfo;

		struct LightCache {
			RedoruRezize::LightType type = RedoruRezize::LIGHT_DIRECTIONAL;
			Transform transform; // in cell space; the light shines along -z
			Color color;
			float energy = 1;
			float radius = 1;
			float attenuation = 1;
			float spot_angle = 1;
			float spot_attenuation = 1;
			bool visible = true;

			// Every field compared exactly.
			bool operator==(const LightCache &p_other) const;
			bool operator!=(const LightCache &p_other) const { return !(*this == p_other); }
		};

		struct LocalData {
			uint16_t pos[3]; // in the grid of the cell's own level
			uint16_t energy[3]; // 1024 = 1.0, sums wrap
		};

		struct CompBlockS3TC {
			uint32_t offset; // block index in its mip level
			uint32_t source_count;
			uint32_t sources[16]; // cells, ascending
			uint8_t alpha[8]; // the finished DXT5 alpha half
		};

		Instance *owner = nullptr;
		List<PairInfo> geometries;
		Set<Instance *> lights; // paired light instances
		Map<RID, LightCache> light_cache; // the lights local_data holds
		Map<RID, LightCache> light_cache_changes; // gathered for the next bake
		PoolVector<int> probe_data;
		PoolVector<LocalData> local_data; // one per cell
		Vector<Vector<uint32_t>> level_cell_lists; // one per level, post-order
		RID texture;
		int32_t bake_dynamic_range = 1;
		RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_PROBE_UNCOMPRESSED;
		Vector<PoolVector<uint8_t>> mipmaps_3d; // mip 0 finest
		Vector<PoolVector<CompBlockS3TC>> mipmaps_s3tc;
		// Set to GI_STAGE_UPLOAD with release order once the levels are
		// written; read with acquire order before they are.
		std::atomic<int32_t> updating_stage{ GI_STAGE_CHECK };
		float propagate = 0;
		int32_t grid_size[3] = { 0, 0, 0 };
		Transform light_to_cell_xform;
		RID probe_instance;
		bool invalid = true; // no usable data since the last set-up
		bool rejected = false; // the data of base_version failed the checks (reported once)
		uint32_t base_version = 0;
		SelfList<InstanceGIProbeData> update_element; // in the GI update list while in a scenario

		InstanceGIProbeData() :
				update_element(this) {}
	};

	// ---- records ----

	RID_Owner<Camera> camera_owner;
	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Instance> instance_owner;

	SelfList<Instance>::List dirty_instance_list; // processed from the front
	SelfList<InstanceReflectionProbeData>::List reflection_probe_render_list;
	SelfList<InstanceGIProbeData>::List gi_probe_update_list;

	// ---- the bake thread ----

	std::atomic<bool> probe_bake_thread_exit{ false };
	Thread *probe_bake_thread = nullptr; // null without a thread factory: bakes run on the caller
	Semaphore *probe_bake_sem = nullptr; // one post per queued probe, one at shutdown
	Mutex *probe_bake_mutex = nullptr; // guards probe_bake_list and the stage changes
	List<Instance *> probe_bake_list;

	// ---- the working lists of one view (made at the first view) ----

	uint64_t render_pass = 1;
	Instance **instance_cull_result = nullptr;
	Instance **instance_shadow_cull_result = nullptr;
	int instance_cull_count = 0;
	Instance **light_cull_result = nullptr;
	RID *light_instance_cull_result = nullptr; // positional lights first, then directional ones
	int light_cull_count = 0;
	int directional_light_count = 0;
	RID *reflection_probe_instance_cull_result = nullptr;
	int reflection_probe_cull_count = 0;
	LocalVector<Instance *> lights_with_shadow; // directional ones of the view

	// ---- cameras ----

	// The operations the server interface reaches are virtual; the server's
	// own teardown (free, base_removed) goes through the same entries.
	virtual RID camera_create();
	virtual void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far);
	virtual void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	virtual void camera_set_frustum(RID p_camera, float p_size, Vector2 p_offset, float p_z_near, float p_z_far);
	virtual void camera_set_transform(RID p_camera, const Transform &p_transform);
	virtual void camera_set_cull_mask(RID p_camera, uint32_t p_layers);
	virtual void camera_set_environment(RID p_camera, RID p_env);
	virtual void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);

	// ---- scenarios ----

	virtual RID scenario_create();
	virtual void scenario_set_debug(RID p_scenario, RedoruRezize::ScenarioDebugMode p_debug_mode);
	virtual void scenario_set_environment(RID p_scenario, RID p_environment);
	virtual void scenario_set_fallback_environment(RID p_scenario, RID p_environment);
	virtual void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv);
	// The environment of a live scenario, else empty.
	RID scenario_get_environment(RID p_scenario) const;

	// ---- instances ----

	virtual RID instance_create();
	virtual void instance_set_base(RID p_instance, RID p_base);
	virtual void instance_set_scenario(RID p_instance, RID p_scenario);
	virtual void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	virtual void instance_set_transform(RID p_instance, const Transform &p_transform);
	virtual void instance_attach_object_instance_id(RID p_instance, ObjectID p_id);
	virtual void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	virtual void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	virtual void instance_set_visible(RID p_instance, bool p_visible);
	virtual void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap);
	virtual void instance_set_custom_aabb(RID p_instance, AABB p_aabb);
	virtual void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	virtual void instance_set_exterior(RID p_instance, bool p_enabled);
	virtual void instance_set_extra_visibility_margin(RID p_instance, float p_margin);
	// The queries flush the queued updates first, so they see every setter.
	virtual Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario);
	virtual Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario);
	virtual Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario);
	virtual void instance_geometry_set_flag(RID p_instance, RedoruRezize::InstanceFlags p_flags, bool p_enabled);
	virtual void instance_geometry_set_cast_shadows_setting(RID p_instance, RedoruRezize::ShadowCastingSetting p_shadow_casting_setting);
	virtual void instance_geometry_set_material_override(RID p_instance, RID p_material);
	virtual void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin);
	virtual void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance);

	static bool is_geometry_instance(RedoruRezize::InstanceType p_type) {
		return ((1 << p_type) & RedoruRezize::INSTANCE_GEOMETRY_MASK) != 0;
	}

	// ---- the deferred update and pairing ----

	// Raises the flags given and queues the instance at the front, once.
	void _queue_instance_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials);
	void update_dirty_instances();
	void _process_dirty_instance(Instance *p_instance);
	void _update_instance_aabb(Instance *p_instance);
	void _update_instance_materials(Instance *p_instance);
	void _refresh_instance(Instance *p_instance);
	static void *_instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int);
	static void _instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *p_udata);
	// The element settings of an instance's kind, by its visibility.
	static void _pairing_of(const Instance *p_instance, bool &r_pairable, uint32_t &r_mask);

	// ---- views ----

	void render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas);
	// One eye of an XR view: the interface gives the eye's place, relative
	// to the XR server's world origin, and its projection; the camera gives
	// its near and far planes, layers and environment.
	void render_camera(const Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas);
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);
	void _prepare_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe);
	// p_environment: the camera's (probe views pass the scenario's own).
	void _render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_environment, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass);
	void _allocate_cull_lists();

	// ---- shadows ----

	// The direction and up vector of each cube face, faces 0 to 5 (omni
	// shadows and reflection probes).
	static const Vector3 view_normals[6];
	static const Vector3 view_up[6];

	// Draws every shadow pass of one light for the view; true when a kept
	// caster has an animated material.
	bool _light_instance_update_shadow(Instance *p_instance, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	bool _directional_light_shadow(Instance *p_instance, const Transform &p_light_transform, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	bool _omni_light_shadow(Instance *p_instance, const Transform &p_light_transform, RID p_shadow_atlas, Scenario *p_scenario);
	bool _spot_light_shadow(Instance *p_instance, const Transform &p_light_transform, RID p_shadow_atlas, Scenario *p_scenario);
	// Culls the casters of one pass into instance_shadow_cull_result and
	// sets their depth from the plane (normal, its distance through
	// p_depth_origin); the count, and whether one has an animated material.
	int _cull_shadow_casters(Scenario *p_scenario, const Vector<Plane> &p_planes, const Vector3 &p_depth_normal, const Vector3 &p_depth_origin, bool &r_animated);
	// The atlas offer and, when asked for, the redraw of the view's
	// positional lights that have shadows.
	void _update_positional_shadows(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	static float _light_screen_coverage(Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal);

	// ---- probes ----

	// Advances reflection probes, then GI probes; once per frame after the viewports.
	void render_probes();
	bool _render_reflection_probe_step(Instance *p_instance, int p_step);
	RID _reflection_probe_shadow_atlas(Scenario *p_scenario);
	void _render_reflection_probes();

	// ---- lightmap captures ----

	void _update_instance_lightmap_captures(Instance *p_instance);
	// A colour and alpha of the octree at p_pos for p_dir, blended between
	// the two depths around the fractional level of detail p_level.
	static void _light_capture_sample_octree(const RasterizerStorage::LightmapCaptureOctree *p_octree, int p_cell_count, int p_cell_subdiv, const Vector3 &p_pos, const Vector3 &p_dir, float p_level, Vector3 &r_color, float &r_alpha);
	static void capture_cone_trace(const RasterizerStorage::LightmapCaptureOctree *p_octree, int p_cell_count, const Vector3 &p_pos, const Vector3 &p_dir, int p_cell_subdiv, Vector3 &r_color, float &r_alpha);

	// ---- GI probes ----

	void _update_gi_probes();
	void _setup_gi_probe(Instance *p_instance);
	// Checks probe data before anything reads it; the reason when it is unusable.
	static String _gi_probe_data_problem(const PoolVector<int> &p_data);
	// Fills the local data below a cell (x, y, z: its corner in leaf units).
	// false when a child is reached twice (the data is not a tree).
	static bool _gi_probe_fill_local_data(int p_idx, int p_level, int p_x, int p_y, int p_z, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_level_cell_lists, uint8_t *r_visited);
	static void _gi_probe_build_s3tc_blocks(InstanceGIProbeData *p_probe);
	static void _gi_probe_bake_threads(void *p_self);
	// Waits until no bake is queued and p_probe is not being baked.
	void _gi_probe_wait_for_bake(InstanceGIProbeData *p_probe);
	void _bake_gi_probe(Instance *p_instance);
	static void _bake_gi_probe_light(const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light, int p_sign);
	static void _bake_gi_downscale_light(int p_idx, int p_level, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagate);
	static void _gi_probe_write_mipmaps(InstanceGIProbeData *p_probe, const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, const InstanceGIProbeData::LocalData *p_local_data);

	bool free(RID p_rid);

	RedoruRezizeScene();
	virtual ~RedoruRezizeScene();
	RedoruRezizeScene(const RedoruRezizeScene &) = delete;
	RedoruRezizeScene &operator=(const RedoruRezizeScene &) = delete;
};

#endif // QV_REDORU_REZIZE_SCENE_H
