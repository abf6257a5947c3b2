#ifndef QV_RASTERIZER_STORAGE_COMMON_H
#define QV_RASTERIZER_STORAGE_COMMON_H

// RasterizerStorageCommon: the part of a GL driver's storage that touches
// no GL: immediate geometry (kept on the CPU) and the records of lights,
// reflection probes, GI probes and lightmap captures (plain settings the
// scene server culls with and the renderers shade with), the list of scene
// instances built on each record and how they are told of a change, the
// render counters and memory figures, and the empty answer of every
// operation a driver does not carry out. RasterizerStorageGLES3 and
// RasterizerStorageGLES2 derive from it, through the record layers of
// storage_*_records.h, and keep what issues GL calls or differs by GL
// version. The recording test driver (tests/support/recording) derives
// from it the same way, with plain memory where a GL driver has buffers.
//
// Adding a storage operation:
//   1. One row in servers/redoru_rezize_ops.h (target ST): the interface,
//      the working server's forwarder, the threaded proxy and the empty
//      answer of RasterizerStorageDefaults all come from that row.
//   2. When the operation keeps a setting no GL call needs, its record and
//      body go here, once, for both drivers. A new kind of record that
//      scene instances are built on is listed with list_instances_of, so
//      that dependencies, base types and removal reach it. When it reads or
//      writes a record each driver types itself (meshes, multimeshes,
//      skeletons, materials, shaders), its body goes once into the layer of
//      that record, drivers/gles_common/storage_*_records.h, which every
//      storage derives through (StorageRecords, storage_records.h).
//   3. Otherwise the GL code goes only into the drivers whose GL does it:
//      an override in rasterizer_storage_gles3.h and/or
//      rasterizer_storage_gles2.h; GL steps both drivers take alike go into
//      a small helper of drivers/gles_common (storage_*.h). A driver that
//      leaves the operation out gives the empty answer.
//
// Every call runs on the rendering thread, as in every driver.

#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/rid_owner.h"
#include "servers/visual/rasterizer.h"

// Every storage row of the operations table, answered with the empty value.
class RasterizerStorageDefaults : public RasterizerStorage {
public:
#define QV_RS_DEFAULT_X(f, t, c, R, n, P, A, T) QV_RS_DEFAULT_##t(R, n, P, QV_RS_CONST(c))
#define QV_RS_DEFAULT_ST(R, n, P, c) \
	R n P c override {               \
		_unanswered(#n);             \
		return R();                  \
	}
#define QV_RS_DEFAULT_CV(R, n, P, c)
#define QV_RS_DEFAULT_VP(R, n, P, c)
#define QV_RS_DEFAULT_SC(R, n, P, c)
#define QV_RS_DEFAULT_SR(R, n, P, c)
#define QV_RS_DEFAULT_F(R, n, P, c)
#define QV_RS_DEFAULT_I(R, n, P, c)
#define QV_RS_X QV_RS_DEFAULT_X
	QV_RS_OPS
#undef QV_RS_X
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) override {
		_unanswered("texture_create_radiance_cubemap");
		return RID();
	}

	// Hears the name of each operation answered with the empty value (the
	// recording driver logs them).
	virtual void _unanswered(const char *p_operation) const {}
};

class RasterizerStorageCommon : public RasterizerStorageDefaults {
public:
	// A record scene instances are built on, with the list of those
	// instances (each instance is in at most one such list).
	struct Instantiable : public RID_Data {
		SelfList<RasterizerScene::InstanceBase>::List instance_list;

		// Tells every instance that the bounds and/or materials changed.
		void notify_instances_changed(bool p_aabb, bool p_materials);
		// Tells every instance that the record goes; each drops it, and
		// one that does not unlink itself is unlinked here.
		void notify_instances_removed();
	};

	// ---- geometry ----

	// The records that own geometry (meshes, multimeshes).
	struct GeometryOwner : public Instantiable {};
	// A drawable piece of geometry with its material: a mesh surface (the
	// drivers' own, in their buffers) or an immediate.
	struct Geometry : public Instantiable {
		enum {
			GEOMETRY_SURFACE = 1,
			GEOMETRY_IMMEDIATE = 2,
		};
		int32_t type = 0;
		RID material; // null for none
		uint64_t pass_stamp = 0; // the render list pass that gave pass_index
		uint32_t pass_index = 0;
		// The material's shadow or animation flags changed.
		virtual void material_changed_notify() {}
	};

	// Geometry rebuilt vertex by vertex, kept on the CPU as one chunk per
	// begin/end run; the renderers stream the chunks when they draw them.
	struct Immediate : public Geometry {
		struct Chunk {
			RID texture;
			RedoruRezize::PrimitiveType primitive = RedoruRezize::PRIMITIVE_POINTS;
			Vector<Vector3> vertices;
			// An attribute array holds one entry for each vertex added
			// after the attribute was first set in the chunk, so it can be
			// shorter than vertices: its entries belong to the last ones.
			Vector<Vector3> normals;
			Vector<Plane> tangents;
			Vector<Color> colors;
			Vector<Vector2> uvs;
			Vector<Vector2> uvs2;

			// The p_vertices entries of p_components floats that an
			// attribute array of p_length entries (p_data) gives the
			// chunk's vertices when drawn: a short array keeps its entries
			// for the last vertices and the vertices before take its first
			// one, so a draw neither reads past the array nor picks up what
			// an earlier chunk left in the buffer. p_data itself when the
			// array covers every vertex, null when it is empty, else the
			// entries written into r_scratch.
			static const float *attribute_over_vertices(const float *p_data, int p_length, int p_components, int p_vertices, LocalVector<float, uint32_t> &r_scratch);
		};
		List<Chunk> chunks;
		bool building = false; // between begin and end
		uint32_t mask = 0; // format bits of the attributes the current chunk records
		AABB aabb;
		Immediate() { type = GEOMETRY_IMMEDIATE; }
	};
	RID_Owner<Immediate> immediate_owner;
	// The attribute values the next immediate vertex takes (shared by all).
	struct ImmediateCurrent {
		Vector3 normal;
		Plane tangent;
		Color color = Color(0, 0, 0, 1);
		Vector2 uv, uv2;
	} immediate_current;

	RID immediate_create() override;
	void immediate_begin(RID p_immediate, RedoruRezize::PrimitiveType p_primitive, RID p_texture) override;
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override;
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override;
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override;
	void immediate_color(RID p_immediate, const Color &p_color) override;
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override;
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override;
	void immediate_end(RID p_immediate) override;
	void immediate_clear(RID p_immediate) override;
	void immediate_set_material(RID p_immediate, RID p_material) override;
	RID immediate_get_material(RID p_immediate) const override;
	AABB immediate_get_aabb(RID p_immediate) const override;

	// ---- lights ----

	// The settings of a 3D light. version grows with every change of what
	// the light covers or how it casts shadows, so shadows know when to
	// redraw; the plain colour and energy settings leave it alone.
	struct Light : public Instantiable {
		RedoruRezize::LightType type = RedoruRezize::LIGHT_DIRECTIONAL;
		float param[RedoruRezize::LIGHT_PARAM_MAX];
		Color color = Color(1, 1, 1, 1);
		Color shadow_color = Color(0, 0, 0, 1);
		RID projector; // a texture, or null
		bool shadow = false;
		bool negative = false;
		bool reverse_cull = false;
		RedoruRezize::LightBakeMode bake_mode = RedoruRezize::LIGHT_BAKE_INDIRECT;
		uint32_t cull_mask = 0xFFFFFFFF;
		RedoruRezize::LightOmniShadowMode omni_shadow_mode = RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
		RedoruRezize::LightOmniShadowDetail omni_shadow_detail = RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL;
		RedoruRezize::LightDirectionalShadowMode directional_shadow_mode = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
		RedoruRezize::LightDirectionalShadowDepthRangeMode directional_range_mode = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
		bool directional_blend_splits = false;
		uint64_t version = 0;
	};
	RID_Owner<Light> light_owner;
	// What a new light starts with, by parameter index; the shadow bias
	// differs by driver (each driver's depth maps want their own).
	float light_param_defaults[RedoruRezize::LIGHT_PARAM_MAX];

	RID light_create(RedoruRezize::LightType p_type) override;
	void light_set_color(RID p_light, const Color &p_color) override;
	void light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) override;
	void light_set_shadow(RID p_light, bool p_enabled) override;
	void light_set_shadow_color(RID p_light, const Color &p_color) override;
	void light_set_projector(RID p_light, RID p_texture) override;
	void light_set_negative(RID p_light, bool p_enable) override;
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override;
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) override;
	void light_set_use_gi(RID p_light, bool p_enabled) override;
	void light_set_bake_mode(RID p_light, RedoruRezize::LightBakeMode p_bake_mode) override;
	void light_omni_set_shadow_mode(RID p_light, RedoruRezize::LightOmniShadowMode p_mode) override;
	void light_omni_set_shadow_detail(RID p_light, RedoruRezize::LightOmniShadowDetail p_detail) override;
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
	AABB light_get_aabb(RID p_light) const override;

	// ---- reflection probes ----

	// The settings of a reflection probe; extents are half the box's size.
	struct ReflectionProbe : public Instantiable {
		RedoruRezize::ReflectionProbeUpdateMode update_mode = RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE;
		float intensity = 1;
		Color interior_ambient = Color(0, 0, 0, 1);
		float interior_ambient_energy = 1;
		float interior_ambient_probe_contribution = 0;
		float max_distance = 0;
		Vector3 extents = Vector3(1, 1, 1);
		Vector3 origin_offset;
		bool interior = false;
		bool box_projection = false;
		bool enable_shadows = false;
		uint32_t cull_mask = 0xFFFFF; // the 20 layers a probe can see
		int resolution = 128; // cube face edge, for a driver that renders probes at their own size
	};
	RID_Owner<ReflectionProbe> reflection_probe_owner;

	RID reflection_probe_create() override;
	void reflection_probe_set_update_mode(RID p_probe, RedoruRezize::ReflectionProbeUpdateMode p_mode) override;
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override;
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_ambient) override;
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override;
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) override;
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override;
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override;
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override;
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override;
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) override;
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override;
	AABB reflection_probe_get_aabb(RID p_probe) const override;
	RedoruRezize::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override;
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override;
	Vector3 reflection_probe_get_extents(RID p_probe) const override;
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override;
	float reflection_probe_get_origin_max_distance(RID p_probe) const override;
	bool reflection_probe_renders_shadows(RID p_probe) const override;
	int reflection_probe_get_resolution(RID p_probe) const;

	// ---- GI probes ----

	// A voxel GI volume's settings and baked cells; version grows with
	// every change of the bounds, cell size or data.
	struct GIProbe : public Instantiable {
		AABB bounds = AABB(Vector3(), Vector3(1, 1, 1));
		Transform to_cell; // world to the voxel grid
		float cell_size = 1;
		int dynamic_range = 1;
		float energy = 1;
		float bias = 0.4f;
		float normal_bias = 0.4f;
		float propagation = 1;
		bool interior = false;
		bool compress = false;
		uint32_t version = 1;
		PoolVector<int> dynamic_data; // shared with the caller, copy on write
	};
	RID_Owner<GIProbe> gi_probe_owner;

	RID gi_probe_create() override;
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
	void gi_probe_set_energy(RID p_probe, float p_energy) override;
	float gi_probe_get_energy(RID p_probe) const override;
	void gi_probe_set_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_bias(RID p_probe) const override;
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_normal_bias(RID p_probe) const override;
	void gi_probe_set_propagation(RID p_probe, float p_range) override;
	float gi_probe_get_propagation(RID p_probe) const override;
	void gi_probe_set_interior(RID p_probe, bool p_enable) override;
	bool gi_probe_is_interior(RID p_probe) const override;
	void gi_probe_set_compress(RID p_probe, bool p_enable) override;
	bool gi_probe_is_compressed(RID p_probe) const override;
	uint32_t gi_probe_get_version(RID p_probe) override;

	// ---- lightmap captures ----

	// Baked light samples dynamic objects read: the octree as whole cells.
	struct LightmapCapture : public Instantiable {
		PoolVector<LightmapCaptureOctree> octree;
		AABB bounds;
		Transform cell_xform;
		int cell_subdiv = 1;
		float energy = 1;
	};
	RID_Owner<LightmapCapture> lightmap_capture_owner;

	RID lightmap_capture_create() override;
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

	// ---- what was drawn and what is held ----

	// What the renderers drew, per frame, and the memory the storage holds.
	struct Info {
		struct Counts {
			uint32_t objects = 0; // instances the views culled in
			uint32_t draw_calls = 0; // 3D list elements handed to a draw
			uint32_t material_changes = 0;
			uint32_t surface_changes = 0;
			uint32_t shader_changes = 0; // binds that made another program current
			uint32_t vertices = 0; // indices (or vertices) drawn, times instances
			uint32_t items_2d = 0;
			uint32_t draw_calls_2d = 0;
		};
		uint64_t texture_memory = 0; // bytes of texture storage allocated
		uint64_t vertex_memory = 0; // bytes of the live surfaces' buffers
		Counts current_counts; // the frame being drawn
		Counts last_frame_counts; // the last finished frame: what get_render_info answers
		Counts captured_counts; // between the capture pair: the start, then the difference
	} info;

	void render_info_begin_capture() override;
	void render_info_end_capture() override;
	int get_captured_render_info(RedoruRezize::RenderInfo p_info) override;
	int get_render_info(RedoruRezize::RenderInfo p_info) override;

	// ---- records by handle ----

	// The kinds of record scene instances are built on, each with its
	// owner: the base's own and those a driver adds (meshes, multimeshes,
	// particles) with list_instances_of.
	struct InstanceKind {
		RedoruRezize::InstanceType type;
		const void *owner; // a RID_Owner of a record deriving from Instantiable
		Instantiable *(*get)(const void *p_owner, RID p_rid);
	};
	Vector<InstanceKind> instance_kinds;
	template <class T>
	void list_instances_of(RedoruRezize::InstanceType p_type, const RID_Owner<T> *p_owner) {
		instance_kinds.push_back({ p_type, p_owner, &_instance_record<T> });
	}
	template <class T>
	static Instantiable *_instance_record(const void *p_owner, RID p_rid) {
		return static_cast<const RID_Owner<T> *>(p_owner)->get_or_null(p_rid);
	}
	// The record of kind p_type behind p_base: null when the handle names
	// none of that kind; r_known is false for a kind no record lists.
	Instantiable *instance_base_record(RID p_base, RedoruRezize::InstanceType p_type, bool &r_known) const;

	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	// The kind of a record instances are built on; INSTANCE_NONE for any
	// other handle.
	RedoruRezize::InstanceType get_base_type(RID p_rid) const override;
	// Frees an immediate, light, reflection probe, GI probe or lightmap
	// capture, its instances told first; false for any other handle.
	bool free_common_record(RID p_rid);

	// Neither driver draws wireframes: the meshes keep no line copies.
	void set_debug_generate_wireframes(bool p_generate) override {}

	RasterizerStorageCommon();
};

#endif // QV_RASTERIZER_STORAGE_COMMON_H
