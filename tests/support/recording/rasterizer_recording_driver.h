#ifndef QV_RASTERIZER_RECORDING_DRIVER_H
#define QV_RASTERIZER_RECORDING_DRIVER_H

// RasterizerRecording: a driver without a GPU, for the tests, fuzz targets
// and benchmarks. Its storage keeps every resource kind in a real owner (so
// handles, kinds and frees behave as in a driver) with the values the
// server reads back (texture sizes, mesh surfaces, skeleton bones, boxes,
// the settings of lights, probes and captures), and logs what it is told;
// its 2D and 3D renderers are servers/visual/rasterizer_recording.h.
// Recording is off unless asked for; then it costs one String per call.
// One thread, as every driver.

#include "core/templates/map.h"
#include "core/templates/rid_owner.h"
#include "core/variant/array.h"
#include "drivers/gles_common/rasterizer_storage_common.h"
#include "servers/visual/rasterizer_recording.h"

#include <atomic>

// One mesh surface as the recording storage keeps it.
struct RasterizerRecordingSurface {
	uint32_t format = 0;
	RedoruRezize::PrimitiveType primitive = RedoruRezize::PRIMITIVE_POINTS;
	PoolVector<uint8_t> vertex_data;
	int vertex_count = 0;
	PoolVector<uint8_t> index_data;
	int index_count = 0;
	AABB aabb;
	Vector<PoolVector<uint8_t>> blend_shapes;
	Vector<AABB> bone_aabbs;
	RID material;
};
DECLARE_RELOCATABLE(RasterizerRecordingSurface)

// One particles object as the recording storage keeps it. Nothing is
// simulated: emission runs until it is switched off (a test ends a one-shot
// cycle by switching it off), and the current box is the last custom box
// unless a test sets another.
struct RasterizerRecordingParticles {
	bool emitting = false;
	int amount = 0;
	float lifetime = 0;
	bool one_shot = false;
	float pre_process_time = 0;
	float explosiveness = 0;
	float randomness = 0;
	float speed_scale = 0;
	bool use_local_coordinates = false;
	RID process_material;
	int fixed_fps = 0;
	bool fractional_delta = false;
	int draw_order = RedoruRezize::PARTICLES_DRAW_ORDER_INDEX;
	int draw_passes = 0;
	Vector<RID> draw_pass_meshes; // as many as draw_passes
	Transform emission_transform;
	AABB current_aabb;
	int restarts = 0; // particles_restart calls
	int process_requests = 0; // particles_request_process calls
};

// The 3D resource settings the recording storage keeps, as the scene
// server reads them back.
struct RasterizerRecordingLight {
	Color color = Color(1, 1, 1, 1);
	float params[RedoruRezize::LIGHT_PARAM_MAX];
	bool shadow = false;
	RedoruRezize::LightBakeMode bake_mode = RedoruRezize::LIGHT_BAKE_INDIRECT;
	RedoruRezize::LightOmniShadowMode omni_shadow_mode = RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
	RedoruRezize::LightDirectionalShadowMode directional_shadow_mode = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
	RedoruRezize::LightDirectionalShadowDepthRangeMode depth_range_mode = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
	bool blend_splits = false;
	uint64_t version = 0; // grows with every setting

	RasterizerRecordingLight();
};

struct RasterizerRecordingReflectionProbe {
	RedoruRezize::ReflectionProbeUpdateMode update_mode = RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE;
	float max_distance = 0;
	Vector3 extents = Vector3(1, 1, 1);
	Vector3 origin_offset;
	bool shadows = false;
	uint32_t cull_mask = 0xFFFFF; // the 20 layers a probe can see
};

struct RasterizerRecordingGIProbe {
	AABB bounds;
	float cell_size = 1;
	Transform to_cell_xform;
	PoolVector<int> dynamic_data;
	int dynamic_range = 4;
	float propagation = 0.7f;
	float energy = 1;
	float bias = 0.4f;
	float normal_bias = 0.4f;
	bool interior = false;
	bool compressed = false;
	uint32_t version = 1; // grows with the bounds and the data
};

struct RasterizerRecordingLightmapCapture {
	AABB bounds;
	PoolVector<RasterizerStorage::LightmapCaptureOctree> octree; // whole cells of the bytes last set
	Transform cell_xform;
	int cell_subdiv = 1;
	float energy = 1;
};

// The 3D texture of a GI probe: every mip level as last uploaded.
struct RasterizerRecordingGIProbeData {
	RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	Vector<PoolVector<uint8_t>> levels; // mip 0 first, sized at creation
	int updates = 0; // gi_probe_dynamic_data_update calls
};

// Every operation it does not keep is logged by name and answered with the
// empty value (the storage base's defaults).
class RasterizerStorageRecording : public RasterizerStorageDefaults {
public:
	RasterizerLog *log = nullptr;

	void _unanswered(const char *p_operation) const override {
		if (log) {
			log->add(p_operation);
		}
	}

	enum Kind {
		KIND_TEXTURE,
		KIND_SKY,
		KIND_SHADER,
		KIND_MATERIAL,
		KIND_MESH,
		KIND_MULTIMESH,
		KIND_IMMEDIATE,
		KIND_SKELETON,
		KIND_LIGHT,
		KIND_REFLECTION_PROBE,
		KIND_GI_PROBE,
		KIND_LIGHTMAP_CAPTURE,
		KIND_PARTICLES,
		KIND_RENDER_TARGET,
		KIND_SHADOW_BUFFER,
		KIND_OCCLUDER,
	};

	typedef RasterizerRecordingSurface Surface;

	// One resource of any kind; each kind uses the fields it needs.
	struct Resource : public RID_Data {
		Kind kind = KIND_TEXTURE;
		SelfList<RasterizerScene::InstanceBase>::List instances; // instances using it as base
		// textures
		int width = 0, height = 0, depth = 0;
		Image::Format format = Image::FORMAT_L8;
		RedoruRezize::TextureType texture_type = RedoruRezize::TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		String path;
		Ref<Image> image;
		// shaders and materials
		String code;
		RID shader;
		Map<StringName, Variant> params;
		// meshes
		Vector<Surface> surfaces;
		AABB custom_aabb;
		int blend_shape_count = 0;
		// skeletons
		Vector<Transform2D> bones_2d;
		Vector<Transform> bones;
		// skies: the panorama and radiance edge as last sent
		RID sky_texture;
		int sky_radiance_size = 0;
		// boxes of the other kinds
		AABB aabb;
		// lights
		RedoruRezize::LightType light_type = RedoruRezize::LIGHT_DIRECTIONAL;
		// render targets
		bool used = false;
		bool target_flags[RENDER_TARGET_FLAG_MAX] = {};
		RID target_texture;
		PoolVector<Vector2> lines;
		// particles: every setting as last sent (the box is `aabb`)
		RasterizerRecordingParticles particles;
		// 3D materials: what they answer, and how many instances hold them
		bool material_animated = false;
		bool material_casts_shadows = true;
		int material_instance_owners = 0;
		int skeleton_instances = 0; // instance_add_skeleton minus instance_remove_skeleton
		RID multimesh_mesh;
		RID immediate_material;
		RasterizerRecordingLight light;
		RasterizerRecordingReflectionProbe reflection_probe;
		RasterizerRecordingGIProbe gi_probe;
		RasterizerRecordingLightmapCapture lightmap_capture;
		RasterizerRecordingGIProbeData gi_probe_data;

		~Resource();
	};

	RID_Owner<Resource> resource_owner;
	std::atomic<int> render_info[RedoruRezize::INFO_VERTEX_MEM_USED + 1];
	int captured_render_info[RedoruRezize::INFO_VERTEX_MEM_USED + 1] = {};

	Resource *_get(RID p_rid, Kind p_kind) const;
	RID _create(Kind p_kind);
	// Tells the instances of a resource that its box and/or materials changed.
	static void _notify_instances(Resource *p_resource, bool p_aabb, bool p_materials);
	// The preferred form of GI probe textures (tests choose).
	GIProbeCompression gi_probe_compression = GI_PROBE_UNCOMPRESSED;

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override;
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) const override;
	Image::Format texture_get_format(RID p_texture) const override;
	RedoruRezize::TextureType texture_get_type(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	uint32_t texture_get_depth(RID p_texture) const override;
	void texture_set_path(RID p_texture, const String &p_path) override;
	String texture_get_path(RID p_texture) const override;
	void texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) override;
	RID sky_create() override { return _create(KIND_SKY); }
	void sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) override;
	RID shader_create() override { return _create(KIND_SHADER); }
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	RID material_create() override { return _create(KIND_MATERIAL); }
	void material_set_shader(RID p_material, RID p_shader) override;
	RID material_get_shader(RID p_material) const override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	RID mesh_create() override { return _create(KIND_MESH); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override;
	int mesh_get_blend_shape_count(RID p_mesh) const override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override;
	RedoruRezize::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override;
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override;
	void mesh_remove_surface(RID p_mesh, int p_index) override;
	int mesh_get_surface_count(RID p_mesh) const override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) const override;
	void mesh_clear(RID p_mesh) override;
	RID multimesh_create() override { return _create(KIND_MULTIMESH); }
	AABB multimesh_get_aabb(RID p_multimesh) const override;
	RID immediate_create() override { return _create(KIND_IMMEDIATE); }
	RID skeleton_create() override { return _create(KIND_SKELETON); }
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override;
	int skeleton_get_bone_count(RID p_skeleton) const override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override;
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override;
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override;
	RID reflection_probe_create() override { return _create(KIND_REFLECTION_PROBE); }
	RID gi_probe_create() override { return _create(KIND_GI_PROBE); }
	RID lightmap_capture_create() override { return _create(KIND_LIGHTMAP_CAPTURE); }
	RID particles_create() override { return _create(KIND_PARTICLES); }
	void particles_set_emitting(RID p_particles, bool p_emitting) override;
	bool particles_get_emitting(RID p_particles) override;
	void particles_set_amount(RID p_particles, int p_amount) override;
	void particles_set_lifetime(RID p_particles, float p_lifetime) override;
	void particles_set_one_shot(RID p_particles, bool p_one_shot) override;
	void particles_set_pre_process_time(RID p_particles, float p_time) override;
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override;
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override;
	void particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) override;
	void particles_set_speed_scale(RID p_particles, float p_scale) override;
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override;
	void particles_set_process_material(RID p_particles, RID p_material) override;
	void particles_set_fixed_fps(RID p_particles, int p_fps) override;
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override;
	bool particles_is_inactive(RID p_particles) override;
	void particles_request_process(RID p_particles) override;
	void particles_restart(RID p_particles) override;
	void particles_set_draw_order(RID p_particles, RedoruRezize::ParticlesDrawOrder p_order) override;
	void particles_set_draw_passes(RID p_particles, int p_passes) override;
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override;
	AABB particles_get_current_aabb(RID p_particles) override;
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override;
	// The state of a particles object; null for another handle.
	const RasterizerRecordingParticles *get_particles(RID p_particles) const;
	RasterizerRecordingParticles *get_particles_for_write(RID p_particles);

	Size2 texture_size_with_proxy(RID p_texture) const override;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	RID multimesh_get_mesh(RID p_multimesh) const override;
	void immediate_set_material(RID p_immediate, RID p_material) override;
	RID immediate_get_material(RID p_immediate) const override;
	AABB immediate_get_aabb(RID p_immediate) const override;
	RID light_create(RedoruRezize::LightType p_type) override;
	AABB light_get_aabb(RID p_light) const override;
	AABB reflection_probe_get_aabb(RID p_probe) const override;
	AABB particles_get_aabb(RID p_particles) const override;
	int particles_get_draw_passes(RID p_particles) const override;
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override;
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;

	// Lights.
	void light_set_color(RID p_light, const Color &p_color) override;
	void light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) override;
	void light_set_shadow(RID p_light, bool p_enabled) override;
	void light_set_bake_mode(RID p_light, RedoruRezize::LightBakeMode p_bake_mode) override;
	void light_omni_set_shadow_mode(RID p_light, RedoruRezize::LightOmniShadowMode p_mode) override;
	void light_directional_set_shadow_mode(RID p_light, RedoruRezize::LightDirectionalShadowMode p_mode) override;
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override;
	void light_directional_set_shadow_depth_range_mode(RID p_light, RedoruRezize::LightDirectionalShadowDepthRangeMode p_range_mode) override;
	bool light_directional_get_blend_splits(RID p_light) const override;
	RedoruRezize::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override;
	RedoruRezize::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override;
	RedoruRezize::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override;
	bool light_has_shadow(RID p_light) const override;
	RedoruRezize::LightType light_get_type(RID p_light) const override;
	float light_get_param(RID p_light, RedoruRezize::LightParam p_param) override;
	Color light_get_color(RID p_light) override;
	bool light_get_use_gi(RID p_light) override;
	RedoruRezize::LightBakeMode light_get_bake_mode(RID p_light) override;
	uint64_t light_get_version(RID p_light) const override;

	// Reflection probes.
	void reflection_probe_set_update_mode(RID p_probe, RedoruRezize::ReflectionProbeUpdateMode p_mode) override;
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override;
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override;
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override;
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override;
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) override;
	RedoruRezize::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override;
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override;
	Vector3 reflection_probe_get_extents(RID p_probe) const override;
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override;
	float reflection_probe_get_origin_max_distance(RID p_probe) const override;
	bool reflection_probe_renders_shadows(RID p_probe) const override;

	// GI probes.
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override;
	AABB gi_probe_get_bounds(RID p_probe) const override;
	void gi_probe_set_cell_size(RID p_probe, float p_size) override;
	float gi_probe_get_cell_size(RID p_probe) const override;
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) override;
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override;
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override;
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override;
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override;
	int gi_probe_get_dynamic_range(RID p_probe) const override;
	void gi_probe_set_propagation(RID p_probe, float p_range) override;
	float gi_probe_get_propagation(RID p_probe) const override;
	void gi_probe_set_compress(RID p_probe, bool p_enable) override;
	void gi_probe_set_energy(RID p_probe, float p_energy) override;
	float gi_probe_get_energy(RID p_probe) const override;
	void gi_probe_set_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_bias(RID p_probe) const override;
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_normal_bias(RID p_probe) const override;
	void gi_probe_set_interior(RID p_probe, bool p_enable) override;
	bool gi_probe_is_interior(RID p_probe) const override;
	bool gi_probe_is_compressed(RID p_probe) const override;
	uint32_t gi_probe_get_version(RID p_probe) override;
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override { return gi_probe_compression; }
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override;
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override;
	// A GI probe texture's levels as last uploaded; null for another handle.
	const RasterizerRecordingGIProbeData *get_gi_probe_data(RID p_data) const;

	// Lightmap captures.
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override;
	AABB lightmap_capture_get_bounds(RID p_capture) const override;
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override;
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) override;
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) override;
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override;
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override;
	float lightmap_capture_get_energy(RID p_capture) const override;
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override;

	// Test settings of a material (what the 3D scene reads of it) and of
	// the box of a multimesh or immediate (instances hear of it).
	void set_material_flags(RID p_material, bool p_animated, bool p_casts_shadows);
	void set_geometry_aabb(RID p_base, const AABB &p_aabb);
	// The resource behind a handle, null for none (tests read its state).
	const Resource *get_resource(RID p_rid) const { return resource_owner.get_or_null(p_rid); }
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	RID render_target_create() override;
	void render_target_set_position(RID p_render_target, int p_x, int p_y) override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) override {}
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	bool render_target_was_used(RID p_render_target) override;
	void render_target_clear_used(RID p_render_target) override;
	void render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) override {}
	void render_target_set_use_fxaa(RID p_render_target, bool p_fxaa) override {}
	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;
	RedoruRezize::InstanceType get_base_type(RID p_rid) const override;
	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override { return false; }
	void update_dirty_resources() override {}
	void set_debug_generate_wireframes(bool p_generate) override {}
	void render_info_begin_capture() override;
	void render_info_end_capture() override;
	int get_captured_render_info(RedoruRezize::RenderInfo p_info) override;
	int get_render_info(RedoruRezize::RenderInfo p_info) override;
	String get_video_adapter_name() const override { return "Recording"; }
	String get_video_adapter_vendor() const override { return "Quoven"; }

	RasterizerStorageRecording();
	~RasterizerStorageRecording() override;
};

class RasterizerRecording : public Rasterizer {
public:
	RasterizerLog log;
	RasterizerLog log3d; // the 3D renderer's calls, apart from the frame's
	RasterizerStorageRecording storage;
	RasterizerCanvasRecording canvas;
	RasterizerSceneRecording scene;
	bool low_end = false;
	int frames = 0;
	Color last_clear;

	// The factory to hand Rasterizer::set_create_func.
	static Rasterizer *create_current();
	// The last one made (tests read its log).
	static RasterizerRecording *last_created;

	RasterizerStorage *get_storage() override { return &storage; }
	RasterizerCanvas *get_canvas() override { return &canvas; }
	RasterizerScene *get_scene() override { return &scene; }
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override;
	void set_shader_time_scale(float p_scale) override {}
	void initialize() override { log.add("initialize"); }
	void begin_frame(double p_frame_step) override;
	void set_current_render_target(RID p_render_target) override;
	void restore_render_target(bool p_3d) override { log.add("restore_render_target"); }
	void clear_render_target(const Color &p_color) override;
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) override;
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override {}
	void end_frame(bool p_swap_buffers) override;
	void finalize() override { log.add("finalize"); }
	bool is_low_end() const override { return low_end; }

	RasterizerRecording();
	~RasterizerRecording() override;
};

#endif // QV_RASTERIZER_RECORDING_DRIVER_H
