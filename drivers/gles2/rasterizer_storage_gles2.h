#ifndef QV_RASTERIZER_STORAGE_GLES2_H
#define QV_RASTERIZER_STORAGE_GLES2_H

// RasterizerStorageGLES2: the GPU side of the OpenGL 2.1 driver's
// resources: textures (converted to what GL 2.1 takes), render targets
// with their screen copies and post-effect chains, the shadow buffers and
// occluders of 2D lights; the capability record read once at start-up,
// the default textures and full-screen quad, the frame state the driver
// parts share and the render counters; shaders and materials, and the
// records the 3D renderer reads: meshes in GL buffers, multimeshes,
// immediates, skeletons with their bone textures. Lights, reflection
// probes and lightmap captures are the storage base's. GPU particles, GI
// probes and radiance cube maps are not supported: their operations answer
// constants.
//
// Every call runs on the thread that owns the GL context, after
// RasterizerGLES2::is_viable loaded the entry points. GL names are 0 for
// "none" and belong to the record that made them.

#include "core/classes/image.h"
#include "core/templates/rid_owner.h"
#include "core/templates/set.h"
#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles2/program_classes_gles2.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles_common/rasterizer_storage_common.h"
#include "drivers/gles_common/storage_canvas_shadows.h"
#include "drivers/gles_common/storage_records.h"

class RasterizerCanvasGLES2;

// Names the 2.1 compatibility profile has and the core header lacks.
#ifndef GL_LUMINANCE
#define GL_LUMINANCE 0x1909
#endif
#ifndef GL_LUMINANCE_ALPHA
#define GL_LUMINANCE_ALPHA 0x190A
#endif
#ifndef GL_ALPHA
#define GL_ALPHA 0x1906
#endif
#ifndef GL_POINT_SPRITE
#define GL_POINT_SPRITE 0x8861
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#define QV_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define QV_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define QV_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define QV_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#define QV_GL_ETC1_RGB8_OES 0x8D64

class RasterizerStorageGLES2;
// The operations over this driver's records that both GL drivers write
// alike (drivers/gles_common/storage_*_records.h).
typedef StorageGLRecords<RasterizerStorageGLES2> RasterizerStorageGLES2Records;

class RasterizerStorageGLES2 : public RasterizerStorageGLES2Records {
public:
	// mesh_surface_set_material reports a handle that names no material.
	static constexpr bool REPORTS_SURFACE_MATERIAL_NAMING_NONE = true;
	static GLuint system_fbo; // the window's framebuffer (0 under GLX)
	static RasterizerStorageGLES2 *base_singleton;

	RasterizerCanvasGLES2 *canvas = nullptr;
	RasterizerScene *scene = nullptr;

	// Decided once by initialize(); only multisample is switched off later
	// (after a multisample framebuffer failed).
	struct Capabilities {
		bool shrink_all_x2_on_set_data = false;
		bool nearest_mipmap_filter = false;
		bool skinning_fallback = false;
		int max_vertex_texture_units = 0;
		int max_texture_units = 0;
		int max_texture_size = 0;
		Set<String> extensions;
		bool float_textures = true;
		bool s3tc = true;
		bool etc = false;
		bool pvrtc = false;
		bool rgtc = false;
		bool bptc = false;
		bool textures_keep_original = false;
		bool force_vertex_shading = false;
		bool rgba_2d_shadows = false;
		bool rgba_3d_shadows = false;
		bool indices_32bit = true;
		bool depth_write = true;
		bool half_float_vertices = true;
		bool npot_repeat_mipmap = true;
		bool depth_textures = true;
		bool depth_cubemaps = true;
		bool shadow_cubemaps = true;
		bool multisample = false;
		bool render_to_mipmap = false;
		GLenum depth_internal_format = GL_DEPTH_COMPONENT;
		GLenum depth_type = GL_UNSIGNED_INT;
		GLenum depth_buffer_internal_format = GL_DEPTH_COMPONENT24;
	} caps;

	struct Defaults {
		GLuint white_tex = 0;
		GLuint black_tex = 0;
		GLuint normal_tex = 0;
		GLuint aniso_tex = 0;
		GLuint filter_fbo = 0; // names only: the radiance filter's scratch target
		GLuint filter_color = 0;
		GLuint radical_inverse_tex = 0;
		GLuint quad_buffer = 0; // four (x, y, u, v) corners, a triangle fan
		GLuint skeleton_buffer = 0;
		int skeleton_buffer_size = 0;
		Vector<float> skeleton_cpu_buffer;
	} defaults;

	struct Programs {
		CopyShaderGLES2 copy;
		CubemapFilterShaderGLES2 cubemap_filter;
		ShaderCompilerGLES2 compiler;
		ShaderCompilerGLES2::IdentifierActions actions_canvas;
		ShaderCompilerGLES2::IdentifierActions actions_scene;
	} mutable programs; // const queries compile shaders too

	// ---- meshes and surfaces (rasterizer_storage_mesh_gles2.cpp) ----

	struct Mesh;
	struct MultiMesh;

	// One packed surface array in a GL vertex buffer, with the layout the
	// draw loop binds (attribute location = array index) and CPU copies of
	// the arrays for read-back and skinning on the CPU.
	struct Surface : public Geometry {
		Surface() { type = GEOMETRY_SURFACE; }
		struct Attribute {
			bool enabled = false;
			bool integer = false; // the bone indices
			GLuint index = 0; // always the array index
			GLint size = 0;
			GLenum type = 0;
			GLboolean normalized = GL_FALSE;
			GLsizei stride = 0; // for the index entry: bytes of one index
			uint32_t offset = 0;
		};
		struct BlendShape {
			GLuint vertex_buffer = 0;
		};
		Attribute attributes[RedoruRezize::ARRAY_MAX];
		Mesh *mesh = nullptr;
		uint32_t format = 0; // after any unpacking of half floats
		GLuint vertex_buffer = 0;
		GLuint index_buffer = 0; // 0 without ARRAY_FORMAT_INDEX
		Vector<BlendShape> blend_shapes;
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0; // 0 without ARRAY_FORMAT_INDEX: drawn unindexed
		int array_byte_size = 0;
		int index_array_byte_size = 0;
		RedoruRezize::PrimitiveType primitive = RedoruRezize::PRIMITIVE_POINTS;
		Vector<AABB> bone_aabbs;
		Vector<bool> bones_used; // per bone box: no negative size (a vertex uses the bone)
		PoolVector<uint8_t> vertex_data; // as uploaded
		PoolVector<uint8_t> index_data;
		int gpu_data_size = 0; // bytes counted in info.vertex_memory
	};

	// A Vector: the canvas walks the surfaces with int indices.
	struct Mesh : public MeshRecord<Surface, MultiMesh, Vector<Surface *>> {};
	mutable RID_Owner<Mesh> mesh_owner;

	// A packed surface checked and brought to the form uploaded: three-half
	// positions widened, half floats unpacked when p_half_floats is false
	// (r_out.format loses their compression bits). False, with a report,
	// when refused. No GL calls.
	struct SurfaceArrays {
		Surface::Attribute attributes[RedoruRezize::ARRAY_MAX];
		uint32_t format = 0;
		PoolVector<uint8_t> array;
		int array_size = 0;
		int index_array_size = 0;
	};
	static bool _prepare_surface_arrays(uint32_t p_format, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, bool p_half_floats, SurfaceArrays &r_out);

	void mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	struct Skeleton;
	// A bone's box posed by the skeleton's rows of that bone.
	static AABB _bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box);
	// The axis-aligned box enclosing p_box under a transform given as
	// three rows of (basis row, origin component).
	static AABB _box_under_rows(const float *p_rows, const AABB &p_box);
	// The three rows of a transform stored as 12 floats (3D) or as the two
	// rows (x.x, y.x, 0, o.x), (x.y, y.y, 0, o.y) (2D, z passing through).
	static void _transform_rows(const float *p_floats, bool p_3d, float r_rows[12]);

	// ---- multimeshes (rasterizer_storage_multimesh_gles2.cpp) ----

	// One mesh drawn many times. Every instance's values stay on the CPU
	// (the draw loop hands them over as constant attributes); the box is
	// recomputed from the update list.
	struct MultiMesh : public MultimeshRecord {
		// size blocks of transform, colour and custom data floats; an 8-bit
		// colour or custom data is four bytes in one float slot.
		Vector<float> data;
		AABB aabb;
		SelfList<MultiMesh> update_item;
		SelfList<MultiMesh> mesh_item; // in the mesh's multimeshes
		bool dirty_aabb = true;

		float *floats() { return data.ptrw(); }
		const float *floats() const { return data.ptr(); }
		MultiMesh() :
				update_item(this), mesh_item(this) {}
	};
	mutable RID_Owner<MultiMesh> multimesh_owner;
	mutable SelfList<MultiMesh>::List multimesh_update_list;

	AABB multimesh_get_aabb(RID p_multimesh) const override;
	void update_dirty_multimeshes() const;
	void _multimesh_queue(MultiMesh *p_multimesh) const;
	// Any change queues the box to be made again.
	void _multimesh_changed(MultiMesh *p_multimesh, bool) { _multimesh_queue(p_multimesh); }
	// The values stay on the CPU: nothing to make.
	void _multimesh_reallocated(MultiMesh *) {}


	// ---- skeletons (rasterizer_storage_skeleton_gles2.cpp) ----

	// Bone rows on the CPU and, unless skinning falls back to the CPU, in a
	// one-texel-high RGBA32F texture (row r of bone b at texel 3b + r, or
	// 2b + r in 2D) that the flush re-uploads after a change.
	struct Skeleton : public RID_Data {
		bool use_2d = false;
		int size = 0; // bones
		Vector<float> bone_floats; // 12 per bone (8 in 2D)
		GLuint texture = 0;
		SelfList<Skeleton> update_item;
		Set<RasterizerScene::InstanceBase *> instances;
		Transform2D base_transform_2d;

		// The four floats of row p_row of bone p_bone.
		float *bone_row(int p_bone, int p_row) { return bone_floats.ptrw() + p_bone * (use_2d ? 8 : 12) + p_row * 4; }
		const float *bone_row(int p_bone, int p_row) const { return bone_floats.ptr() + p_bone * (use_2d ? 8 : 12) + p_row * 4; }

		Skeleton() :
				update_item(this) {}
	};
	mutable RID_Owner<Skeleton> skeleton_owner;
	SelfList<Skeleton>::List skeleton_update_list;
	// A base transform is stored on any skeleton, 2D or not yet.
	static constexpr bool kSkeletonBaseTransform2DOnly = false;

	RID skeleton_create() override;
	void update_dirty_skeletons();
	void _skeleton_allocate(Skeleton *skeleton, int p_bones, bool p_2d_skeleton);
	void _skeleton_release(Skeleton *p_skeleton);
	void _skeleton_changed(Skeleton *p_skeleton) {
		if (!p_skeleton->update_item.in_list()) {
			skeleton_update_list.add(&p_skeleton->update_item);
		}
	}
	// Frees a mesh, multimesh, immediate or skeleton (false for any other
	// handle).
	bool _free_scene_record(RID p_rid);

	// ---- what 2.1 cannot do: GPU particles, GI probes, radiance cube maps ----

	// Nothing simulates particles or voxelises GI here, so no handle is
	// ever made: the setters ignore their call and the getters answer as
	// for an object that does nothing (an empty, inactive particle system;
	// a probe without bounds or data). Callers get an empty RID and must
	// cope with it.
	RID particles_create() override { return RID(); }
	void particles_set_emitting(RID, bool) override {}
	bool particles_get_emitting(RID) override { return false; }
	void particles_set_amount(RID, int) override {}
	void particles_set_lifetime(RID, float) override {}
	void particles_set_one_shot(RID, bool) override {}
	void particles_set_pre_process_time(RID, float) override {}
	void particles_set_explosiveness_ratio(RID, float) override {}
	void particles_set_randomness_ratio(RID, float) override {}
	void particles_set_custom_aabb(RID, const AABB &) override {}
	void particles_set_speed_scale(RID, float) override {}
	void particles_set_use_local_coordinates(RID, bool) override {}
	void particles_set_process_material(RID, RID) override {}
	void particles_set_fixed_fps(RID, int) override {}
	void particles_set_fractional_delta(RID, bool) override {}
	bool particles_is_inactive(RID) override { return true; }
	void particles_request_process(RID) override {}
	void particles_restart(RID) override {}
	void particles_set_draw_order(RID, RedoruRezize::ParticlesDrawOrder) override {}
	void particles_set_draw_passes(RID, int) override {}
	void particles_set_draw_pass_mesh(RID, int, RID) override {}
	AABB particles_get_current_aabb(RID) override { return AABB(); }
	void particles_set_emission_transform(RID, const Transform &) override {}
	AABB particles_get_aabb(RID) const override { return AABB(); }
	int particles_get_draw_passes(RID) const override { return 0; }
	RID particles_get_draw_pass_mesh(RID, int) const override { return RID(); }

	RID gi_probe_create() override { return RID(); }
	void gi_probe_set_bounds(RID, const AABB &) override {}
	AABB gi_probe_get_bounds(RID) const override { return AABB(); }
	void gi_probe_set_cell_size(RID, float) override {}
	float gi_probe_get_cell_size(RID) const override { return 0.0f; }
	void gi_probe_set_to_cell_xform(RID, const Transform &) override {}
	Transform gi_probe_get_to_cell_xform(RID) const override { return Transform(); }
	void gi_probe_set_dynamic_data(RID, const PoolVector<int> &) override {}
	PoolVector<int> gi_probe_get_dynamic_data(RID) const override { return PoolVector<int>(); }
	void gi_probe_set_dynamic_range(RID, int) override {}
	int gi_probe_get_dynamic_range(RID) const override { return 0; }
	void gi_probe_set_propagation(RID, float) override {}
	float gi_probe_get_propagation(RID) const override { return 0.0f; }
	void gi_probe_set_compress(RID, bool) override {}
	bool gi_probe_is_compressed(RID) const override { return false; }
	void gi_probe_set_energy(RID, float) override {}
	float gi_probe_get_energy(RID) const override { return 0.0f; }
	void gi_probe_set_bias(RID, float) override {}
	float gi_probe_get_bias(RID) const override { return 0.0f; }
	void gi_probe_set_normal_bias(RID, float) override {}
	float gi_probe_get_normal_bias(RID) const override { return 0.0f; }
	void gi_probe_set_interior(RID, bool) override {}
	bool gi_probe_is_interior(RID) const override { return false; }
	uint32_t gi_probe_get_version(RID) override { return 0; }
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override { return GI_PROBE_UNCOMPRESSED; }
	RID gi_probe_dynamic_data_create(int, int, int, GIProbeCompression) override { return RID(); }
	void gi_probe_dynamic_data_update(RID, int, int, int, const void *) override {}

	// Reflections come from skies and probes filtered elsewhere.
	RID texture_create_radiance_cubemap(RID, int) override { return RID(); }

	// ---- shaders (rasterizer_storage_shader_gles2.cpp) ----

	struct Material;

	// A shader and what its last compile found. Compiles wait in
	// shader_dirty_list for the next flush (or a query that needs them);
	// canvas item shaders run in the canvas program, spatial ones in the
	// scene program, particles shaders are kept as text only.
	struct Shader : public RID_Data {
		RID self;
		RedoruRezize::ShaderMode mode = RedoruRezize::SHADER_SPATIAL;
		ShaderGLES2 *program = nullptr; // not owned; null: nothing runs it
		String code;
		SelfList<Material>::List materials; // materials whose shader this is
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		uint32_t texture_count = 0; // sampler uniforms of the last successful compile
		uint32_t custom_code_id = 0; // in program; 0 = none
		uint32_t version = 1; // raised by every successful compile
		SelfList<Shader> dirty_item;
		Map<StringName, RID> default_textures; // for samplers a material leaves empty
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints; // by texture order
		Vector<StringName> texture_names; // by texture order
		bool valid = false;
		String path; // file named in compile-error reports
		uint32_t pass_index = 0; // given by the render list in pass_stamp
		uint64_t pass_stamp = 0;

		enum BlendMode {
			BLEND_MODE_MIX,
			BLEND_MODE_ADD,
			BLEND_MODE_SUB,
			BLEND_MODE_MUL,
			BLEND_MODE_PMALPHA,
		};
		enum LightMode {
			LIGHT_MODE_NORMAL,
			LIGHT_MODE_UNSHADED,
			LIGHT_MODE_LIGHT_ONLY,
		};
		struct CanvasItem {
			int blend_mode = BLEND_MODE_MIX;
			int light_mode = LIGHT_MODE_NORMAL;
			uint32_t batch_flags = 0; // 1: reads COLOR or MODULATE, 2: reads VERTEX
			bool uses_screen_texture = false;
			bool uses_screen_uv = false;
			bool uses_time = false;
			bool uses_modulate = false;
			bool uses_color = false;
			bool uses_vertex = false;
			bool uses_normal = false; // sets NORMAL or NORMALMAP
		} canvas_item;
		struct Spatial {
			int blend_mode = 0;
			int depth_draw_mode = 0;
			int cull_mode = 1;
			bool uses_alpha = false;
			bool uses_alpha_scissor = false;
			bool unshaded = false;
			bool depth_test_disabled = false;
			bool writes_vertex = false;
			bool uses_discard = false;
			bool uses_sss_strength = false;
			bool uses_screen_texture = false;
			bool uses_depth_texture = false;
			bool uses_time = false;
			bool uses_tangent = false;
			bool uses_ensure_correct_normals = false;
			bool writes_modelview_or_projection = false;
			bool vertex_lighting = false;
			bool world_vertex_coords = false;
		} spatial;
		bool uses_vertex_time = false;
		bool uses_fragment_time = false; // fragment or light function

		Shader() :
				dirty_item(this) {}
	};
	mutable RID_Owner<Shader> shader_owner;
	mutable SelfList<Shader>::List shader_dirty_list;
	// The 3D renderer's program for spatial shaders; set by that renderer,
	// null while there is none (spatial shaders then compile for their
	// flags and uniforms only).
	ShaderGLES2 *scene_program = nullptr;

	RID shader_create() override;
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const override;
	void shader_add_custom_define(RID p_shader, const String &p_define) override;
	void shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const override;
	void shader_remove_custom_define(RID p_shader, const String &p_define) override;

	// Compiles one dirty shader (queries call it, hence const).
	void _update_shader(Shader *p_shader) const;
	// Fills the per-mode action records with the fields of p_shader.
	void _fill_shader_actions(Shader *p_shader) const;
	void _free_shader(Shader *p_shader);

	// ---- materials (rasterizer_storage_material_gles2.cpp) ----

	// A shader and the values of its uniforms. The texture list and the
	// two cached answers are rebuilt in the flush after every change.
	struct Material : public RID_Data {
		Shader *shader = nullptr; // not owned
		Map<StringName, Variant> params;
		SelfList<Material> shader_item; // in shader->materials
		SelfList<Material> dirty_item;
		// Entry i is bound to unit i: (uniform name, texture; empty for none).
		Vector<Pair<StringName, RID>> textures;
		float line_width = 1.0f; // kept only: nothing draws wide lines here
		int render_priority = 0;
		RID next_pass; // resolved when used
		uint32_t pass_index = 0; // given by the render list in pass_stamp
		uint64_t pass_stamp = 0;
		uint64_t next_pass_walk = 0; // the render list's chain walk that last listed it
		Map<Geometry *, int> geometry_owners; // uses per geometry, each at least 1
		Map<RasterizerScene::InstanceBase *, int> instance_owners; // the same per instance
		bool cached_casts_shadows = false;
		bool cached_is_animated = false;

		Material() :
				shader_item(this), dirty_item(this) {}
	};
	mutable RID_Owner<Material> material_owner;
	mutable SelfList<Material>::List material_dirty_list;

	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;

	void _update_material(Material *p_material);
	// A material's cached answer (shadows or animation), else its next
	// pass's, down the chain.
	bool _material_chain_answer(RID p_material, bool p_shadows);
	void _free_material(RID p_rid, Material *p_material);
	// The current shader of a material (updated first when dirty), valid
	// ones only; null otherwise.
	const Shader *get_shader_of_material(RID p_material);
	// A material's values by uniform name (null for no material).
	const Map<StringName, Variant> *material_params(RID p_material) const;

	struct RenderTarget;

	struct Frame {
		RenderTarget *current_rt = nullptr;
		// Where drawing on current_rt goes: its own framebuffer, or its
		// external one once a 3D view drew there.
		GLuint draw_fbo = 0;
		bool clear_requested = false; // current_rt is owed a clear to clear_color
		Color clear_color = Color(0, 0, 0, 1);
		float shader_time[4] = { 0, 0, 0, 0 }; // time, then modulo 3600, 900 and 60
		float step = 0;
		uint64_t frame_number = 0;
	} frame;

	// ---- textures ----

	struct Texture : public RID_Data {
		Texture *proxy = nullptr; // bound and measured in place of this one
		Set<Texture *> proxy_owners; // textures whose proxy this is
		String path;
		uint32_t flags = 0;
		int width = 0, height = 0; // as users see it
		int depth = 0; // always 0: no layered textures here
		int alloc_width = 0, alloc_height = 0; // the GL storage
		Image::Format format = Image::FORMAT_L8;
		RedoruRezize::TextureType type = RedoruRezize::TEXTURE_TYPE_2D;
		GLenum target = GL_TEXTURE_2D;
		GLenum gl_format_cache = 0, gl_internal_format_cache = 0, gl_type_cache = 0;
		int data_size = 0; // bytes of the last image uploaded
		int total_data_size = 0; // bytes counted in info.texture_memory
		bool ignore_mipmaps = false; // compressed without levels: no mipmapped filtering
		bool compressed = false;
		int mipmaps = 0; // levels of the last upload
		bool resize_to_po2 = false; // uploads decompressed and grown to powers of two
		bool active = false;
		GLuint tex_id = 0; // for the record's whole life
		uint16_t stored_cube_sides = 0; // bit n: layer n uploaded
		RenderTarget *render_target = nullptr; // set: owned by that target, read-only here
		Vector<Ref<Image>> images; // one slot per layer
		bool redraw_if_visible = false;
		RedoruRezize::TextureDetectCallback detect_3d = nullptr;
		void *detect_3d_ud = nullptr;
		RedoruRezize::TextureDetectCallback detect_srgb = nullptr;
		void *detect_srgb_ud = nullptr;
		RedoruRezize::TextureDetectCallback detect_normal = nullptr;
		void *detect_normal_ud = nullptr;

		~Texture();
	};
	mutable RID_Owner<Texture> texture_owner;

	// What an Image format becomes on GL 2.1: the image to upload (maybe
	// converted or decompressed) and its GL format; see the table in the
	// source.
	Ref<Image> _get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, Image::Format &r_real_format, GLenum &r_gl_format, GLenum &r_gl_internal_format, GLenum &r_gl_type, bool &r_compressed, bool p_force_decompress) const;

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override;
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int src_x, int src_y, int src_w, int src_h, int dst_x, int dst_y, int p_dst_mip, int p_layer) override;
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) const override;
	Image::Format texture_get_format(RID p_texture) const override;
	RedoruRezize::TextureType texture_get_type(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	uint32_t texture_get_depth(RID p_texture) const override;
	String texture_get_path(RID p_texture) const override;
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { caps.shrink_all_x2_on_set_data = p_enable; }
	void texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) override {}
	void textures_keep_original(bool p_enable) override { caps.textures_keep_original = p_enable; }
	void texture_set_proxy(RID p_texture, RID p_proxy) override;
	Size2 texture_size_with_proxy(RID p_texture) const override;
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override;
	// The GL name the renderers bind for a texture (its proxy's when it has
	// one), 0 for none or an inactive one.
	GLuint texture_bind_id(RID p_texture, Texture **r_texture = nullptr) const;

	// ---- skies ----

	// An environment panorama and the radiance cube map filtered from it
	// (level n for roughness min(n / 5, 1)).
	struct Sky : public RID_Data {
		RID panorama;
		GLuint radiance = 0;
	};
	RID_Owner<Sky> sky_owner;
	RID sky_create() override;
	void sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) override;

	// ---- render targets and 2D light buffers ----

	struct RenderTarget : public RID_Data {
		GLuint fbo = 0;
		GLuint color = 0;
		GLuint depth = 0; // a texture with caps.depth_textures, else a renderbuffer
		GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
		bool msaa_active = false;
		struct Effect {
			GLuint fbo = 0;
			GLuint color = 0;
		} copy_screen_effect;
		struct MipMaps {
			struct Size {
				GLuint fbo = 0;
				GLuint color = 0;
				int width = 0, height = 0;
			};
			Vector<Size> sizes;
			GLuint color = 0; // all levels in one texture (caps.render_to_mipmap only)
			int levels = 0; // index of the smallest entry
		} mip_maps[2];
		struct External {
			GLuint fbo = 0;
			GLuint color = 0;
			GLuint depth = 0;
			RID texture;
		} external;
		int x = 0, y = 0, width = 0, height = 0;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		bool used_in_frame = false;
		RedoruRezize::ViewportMSAA msaa = RedoruRezize::VIEWPORT_MSAA_DISABLED;
		bool use_fxaa = false;
		RID texture;
		bool dof_near_blur_used = false;
		bool mip_chains_ready = false;
	};
	mutable RID_Owner<RenderTarget> render_target_owner;

	// The shadow map of one 2D light (drivers/gles_common/storage_canvas_shadows.h).
	typedef CanvasLightShadowBuffer CanvasLightShadow;
	RID_Owner<CanvasLightShadow> canvas_light_shadow_owner;

	struct CanvasOccluder : public RID_Data {
		GLuint vertex_id = 0;
		GLuint index_id = 0;
		PoolVector<Vector2> lines;
		int len = 0; // points whose geometry is in the buffers
	};
	RID_Owner<CanvasOccluder> canvas_occluder_owner;

	void _render_target_allocate(RenderTarget *rt);
	void _render_target_clear(RenderTarget *rt);

	RID render_target_create() override;
	void render_target_set_position(RID p_render_target, int p_x, int p_y) override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) override;
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	void render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) override;
	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;

	// ---- bookkeeping ----

	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	void update_dirty_resources() override;
	String get_video_adapter_name() const override;
	String get_video_adapter_vendor() const override;

	// Attributes 0 (position) and 4 (uv) from the full-screen quad.
	void bind_quad_array() const;
	// The quad drawn as a triangle fan.
	void _copy_screen();

	// Probes the context and makes the defaults (after the core's checks).
	void initialize();

	RasterizerStorageGLES2();
	~RasterizerStorageGLES2() override;
};

#endif // QV_RASTERIZER_STORAGE_GLES2_H
