#ifndef QV_RASTERIZER_RECORDING_DRIVER_H
#define QV_RASTERIZER_RECORDING_DRIVER_H

// RasterizerRecording: a driver without a GPU, for the tests, fuzz targets
// and benchmarks. Its storage is a thin layer over the GL drivers' storage
// base (drivers/gles_common): lights, probes, captures, immediates, the
// instance lists, the counters and the mesh, multimesh, material, shader
// and skeleton operations are the base's, as in both GL drivers. Here are
// only the hooks those operations call, kept in plain memory, and plain
// records of what a GL driver keeps on the GPU (textures, skies, render
// targets, particles, GI probe textures, 2D shadows); it logs what it is
// told of those and every operation nothing answers. Its 2D and 3D
// renderers are tests/support/recording/rasterizer_recording.h.
// Recording is off unless asked for; then it costs one String per call.
// One thread, as every driver.

#include "core/templates/local_vector.h"
#include "core/templates/rid_owner.h"
#include "core/templates/set.h"
#include "drivers/gles_common/rasterizer_storage_common.h"
#include "drivers/gles_common/storage_records.h"
#include "tests/support/recording/rasterizer_recording.h"
#include "servers/visual/shader_language.h"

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

// The 3D texture of a GI probe: every mip level as last uploaded.
struct RasterizerRecordingGIProbeData : public RID_Data {
	RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	int width = 0, height = 0, depth = 0; // level 0
	Vector<PoolVector<uint8_t>> levels; // mip 0 first, sized at creation
	int updates = 0; // gi_probe_dynamic_data_update calls
};

class RasterizerStorageRecording;
// The operations over this storage's records that the GL drivers share
// (drivers/gles_common/storage_*_records.h).
typedef StorageRecords<RasterizerStorageRecording> RasterizerStorageRecordingRecords;

class RasterizerStorageRecording : public RasterizerStorageRecordingRecords {
public:
	static constexpr bool REPORTS_SURFACE_MATERIAL_NAMING_NONE = true; // as the GLES2 storage
	RasterizerLog *log = nullptr;

	void _unanswered(const char *p_operation) const override {
		if (log) {
			log->add(p_operation);
		}
	}

	// The primitive is checked first, as the GLES3 storage checks it.
	void immediate_begin(RID p_immediate, RedoruRezize::PrimitiveType p_primitive, RID p_texture) override {
		ERR_FAIL_INDEX(p_primitive, (int)RedoruRezize::PRIMITIVE_MAX);
		RasterizerStorageRecordingRecords::immediate_begin(p_immediate, p_primitive, p_texture);
	}

	// ---- textures and skies ----

	struct Texture : public RID_Data {
		int width = 0, height = 0, depth = 0;
		Image::Format format = Image::FORMAT_L8;
		RedoruRezize::TextureType type = RedoruRezize::TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		String path;
		Ref<Image> image; // the last one set, whatever its layer
	};
	RID_Owner<Texture> texture_owner;

	// A sky's panorama and radiance edge as last sent.
	struct Sky : public RID_Data {
		RID panorama;
		int radiance_size = 0;
	};
	RID_Owner<Sky> sky_owner;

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
	Size2 texture_size_with_proxy(RID p_texture) const override;
	RID sky_create() override { return sky_owner.make_rid(sky_owner.create()); }
	void sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) override;

	// ---- shaders and materials (operations: storage_shader_records.h, storage_material_records.h) ----

	struct Material;
	struct Shader : public RID_Data {
		RID self;
		String code;
		SelfList<Material>::List materials; // through Material::shader_item
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms; // none: nothing compiles here
		Map<StringName, RID> default_textures;
	};
	RID_Owner<Shader> shader_owner;

	// What the 3D scene reads of a material is set by the tests
	// (set_material_flags), as no shader is compiled.
	struct Material : public RID_Data {
		Shader *shader = nullptr;
		SelfList<Material> shader_item;
		Map<StringName, Variant> params;
		int render_priority = 0;
		float line_width = 1.0;
		RID next_pass;
		Map<RasterizerStorageCommon::Geometry *, int> geometry_owners; // counts >= 1
		Map<RasterizerScene::InstanceBase *, int> instance_owners; // counts >= 1
		bool animated = false;
		bool casts_shadows = true;
		Material() :
				shader_item(this) {}
	};
	RID_Owner<Material> material_owner;

	RID shader_create() override;
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	RID material_create() override { return material_owner.make_rid(material_owner.create()); }
	// The value set, else the shader's default.
	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	// Logged before the shared operation: tests watch that the resources
	// send them only on a change.
	void material_set_line_width(RID p_material, float p_width) override;
	void material_set_next_pass(RID p_material, RID p_next_material) override;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;
	void set_material_flags(RID p_material, bool p_animated, bool p_casts_shadows);
	// Nothing is compiled or packed: there is nothing to bring up to date.
	void _shader_mark_dirty(Shader *p_shader) {}
	void _material_mark_dirty(Material *p_material) {}

	// ---- meshes, multimeshes and skeletons (operations: storage_mesh_records.h and the like) ----

	struct Mesh;
	struct MultiMesh;

	// A surface's arrays as sent, in plain memory.
	struct Surface : public Geometry {
		Mesh *mesh = nullptr;
		uint32_t format = 0;
		RedoruRezize::PrimitiveType primitive = RedoruRezize::PRIMITIVE_POINTS;
		PoolVector<uint8_t> vertex_data;
		PoolVector<uint8_t> index_data;
		Vector<PoolVector<uint8_t>> blend_shapes;
		Vector<AABB> bone_aabbs;
		LocalVector<bool, uint32_t> bones_used; // per bone box: no size component below 0
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0;
		int array_byte_size = 0; // vertex_data's size
		unsigned int vertex_buffer = 0; // never made: mesh_surface_update_region writes vertex_data

		Surface() { type = GEOMETRY_SURFACE; }
		void material_changed_notify() override;
	};

	struct Mesh : public MeshRecord<Surface, MultiMesh> {};
	RID_Owner<Mesh> mesh_owner;

	// The instance values in plain memory; the box is made again when read
	// after a change.
	struct MultiMesh : public MultimeshRecord {
		Vector<float> data; // size * stride floats, instance after instance
		SelfList<MultiMesh> mesh_item; // in the mesh's multimeshes
		AABB aabb; // valid unless dirty_aabb
		bool dirty_aabb = true;

		float *floats() { return data.ptrw(); }
		const float *floats() const { return data.ptr(); }
		MultiMesh() :
				mesh_item(this) {}
	};
	RID_Owner<MultiMesh> multimesh_owner;

	// Three rows of four floats a bone (two used in 2D), as the GL drivers'
	// bone textures hold them.
	struct Skeleton : public RID_Data {
		bool use_2d = false;
		int size = 0; // bones
		LocalVector<float, uint32_t> bones; // size * 12 floats
		Set<RasterizerScene::InstanceBase *> instances;
		Transform2D base_transform_2d;
		float *bone_row(int p_bone, int p_row) { return bones.ptr() + (p_bone * 3 + p_row) * 4; }
		const float *bone_row(int p_bone, int p_row) const { return bones.ptr() + (p_bone * 3 + p_row) * 4; }
	};
	RID_Owner<Skeleton> skeleton_owner;
	// As the 3.3 driver: a skeleton not allocated in 2D refuses a base transform.
	static constexpr bool kSkeletonBaseTransform2DOnly = true;

	RID mesh_create() override { return mesh_owner.make_rid(mesh_owner.create()); }
	// The arrays are kept as sent, unchecked.
	void mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	// A region running past the surface's data writes nothing.
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	// Logged, as the canvas pass measures an item's mesh commands with it:
	// a test sees where in the pass that query falls.
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override {
		if (log) {
			log->add("mesh_get_aabb");
		}
		return RasterizerStorageRecordingRecords::mesh_get_aabb(p_mesh, p_skeleton);
	}
	static AABB _bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box);

	// The box around the mesh as each instance places it.
	AABB multimesh_get_aabb(RID p_multimesh) const override;
	void _multimesh_changed(MultiMesh *p_multimesh, bool p_values);
	void _multimesh_reallocated(MultiMesh *p_multimesh) {}
	void update_dirty_multimeshes() {}

	RID skeleton_create() override { return skeleton_owner.make_rid(skeleton_owner.create()); }
	void _skeleton_changed(Skeleton *p_skeleton) {}
	// Every bone starts as the identity.
	void _skeleton_allocate(Skeleton *p_skeleton, int p_bones, bool p_2d_skeleton);
	void _skeleton_release(Skeleton *p_skeleton) { p_skeleton->bones.clear(); }

	// ---- particles ----

	// A particles object: every setting as last sent, and the custom box.
	struct Particles : public GeometryOwner {
		RasterizerRecordingParticles settings;
		AABB custom_aabb;
	};
	RID_Owner<Particles> particles_owner;

	RID particles_create() override { return particles_owner.make_rid(particles_owner.create()); }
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
	AABB particles_get_aabb(RID p_particles) const override;
	int particles_get_draw_passes(RID p_particles) const override;
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override;
	// The state of a particles object; null for another handle.
	const RasterizerRecordingParticles *get_particles(RID p_particles) const;
	RasterizerRecordingParticles *get_particles_for_write(RID p_particles);

	// ---- GI probe textures ----

	RID_Owner<RasterizerRecordingGIProbeData> gi_probe_data_owner;
	// The preferred form of GI probe textures (tests choose).
	GIProbeCompression gi_probe_compression = GI_PROBE_UNCOMPRESSED;

	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override { return gi_probe_compression; }
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override;
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override;
	// A GI probe texture's levels as last uploaded; null for another handle.
	const RasterizerRecordingGIProbeData *get_gi_probe_data(RID p_data) const { return gi_probe_data_owner.get_or_null(p_data); }

	// ---- render targets and 2D shadows ----

	struct RenderTarget : public RID_Data {
		int width = 0, height = 0; // never below 0
		bool used = false;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		RID texture; // a Texture of the target's size, owned
	};
	RID_Owner<RenderTarget> render_target_owner;
	struct ShadowBuffer : public RID_Data {
		int width = 0;
	};
	RID_Owner<ShadowBuffer> shadow_buffer_owner;
	struct Occluder : public RID_Data {
		PoolVector<Vector2> lines; // as last set
	};
	RID_Owner<Occluder> occluder_owner;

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
	RID canvas_light_occluder_create() override { return occluder_owner.make_rid(occluder_owner.create()); }
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;

	// ---- the rest ----

	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override { return false; }
	void update_dirty_resources() override {}
	String get_video_adapter_name() const override { return "Recording"; }
	String get_video_adapter_vendor() const override { return "Quoven"; }

	RasterizerStorageRecording();

private:
	// Frees a record of this layer's own kinds; false for any other handle.
	bool _free_own_record(RID p_rid);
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
	// The last frame's counts become what get_render_info answers, as in
	// the GL drivers.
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
