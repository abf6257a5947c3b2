#ifndef QV_RASTERIZER_STORAGE_GLES3_H
#define QV_RASTERIZER_STORAGE_GLES3_H

// RasterizerStorageGLES3: the GPU side of the resources the 2D renderer
// draws with (textures and render targets), the frame state the driver
// parts share (current target, pending clear, shader time, counters) and
// the context's capabilities; the geometry the renderers draw (meshes and
// their surfaces, multimeshes) and the bone textures of skeletons; the 3D
// textures of GI probes' lighting; skies filtered from their panoramas;
// GPU particle systems, stepped by transform feedback. Immediate geometry,
// the settings of lights, probes and captures, the instance lists and the
// counters are the storage base's (drivers/gles_common).
//
// Every call runs on the thread that owns the GL context, after GLLoader
// loaded; GL names are 0 for "none" and owned by the record that made them.

#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "core/templates/list.h"
#include "core/templates/set.h"
#include "drivers/gles_common/rasterizer_storage_common.h"
#include "drivers/gles_common/storage_canvas_shadows.h"
#include "drivers/gles_common/storage_records.h"

class RasterizerStorageGLES3;
// The operations over this driver's records that both GL drivers write
// alike (drivers/gles_common/storage_*_records.h).
typedef StorageGLRecords<RasterizerStorageGLES3> RasterizerStorageGLES3Records;

class RasterizerStorageGLES3 : public RasterizerStorageGLES3Records {
public:
	// The window's framebuffer (the default one under GLX).
	static GLuint system_fbo;
	// mesh_surface_set_material keeps a handle that names no material
	// without a report (its removal reports it).
	static constexpr bool REPORTS_SURFACE_MATERIAL_NAMING_NONE = false;

	// What the context offers, read once by initialize().
	struct Config {
		int max_texture_size = 0;
		int max_texture_image_units = 0;
		bool support_anisotropic_filter = false;
		float anisotropic_level = 0; // 0 without the extension, else clamped to its maximum
		bool s3tc_supported = true; // taken as there: DXT images go up as they are
		bool latc_supported = false; // GL_EXT_texture_compression_latc
		bool rgtc_supported = true;
		bool bptc_supported = false; // GL_ARB_texture_compression_bptc
		bool etc_supported = false; // GL_OES_compressed_ETC1_RGB8_texture
		bool etc2_supported = false; // never taken as there: ETC2 images are decompressed
		bool pvrtc_supported = false; // GL_IMG_texture_compression_pvrtc
		bool generate_wireframes = false; // set_debug_generate_wireframes
		bool srgb_decode_supported = false; // GL_EXT_texture_sRGB_decode: each sRGB texture decodes or not
		int max_3d_texture_size = 256;
		int max_array_texture_layers = 256;
		bool framebuffer_float_supported = true; // float colour targets render (GL 3.0 and later)
		bool framebuffer_half_float_supported = true; // half-float colour targets render (GL 3.0 and later)
		bool use_rgba_2d_shadows = false; // 2D shadow depths packed into RGBA8: float targets cannot render
		// Read from the project at start-up (initialize):
		bool use_nearest_mip_filter = false; // mipmapped textures minify from the nearest level, not a blend of two
		bool use_texture_array_reflections = true; // a sky's radiance steps are layers of a 2D array, not mip levels
		bool use_depth_prepass = false; // views may draw their opaque depth first; off for the renderers the project names
		// Set through the server: uploads keep the image given for each
		// layer, and halve the texture's storage (and the image with it).
		bool keep_images = false;
		bool shrink_textures_x2 = false;
	} config;

	// Textures every renderer binds when an item names none (8×8 each, the
	// 3D one 2×2×2).
	struct Resources {
		GLuint white_tex = 0;
		GLuint black_tex = 0;
		GLuint normal_tex = 0;
		GLuint anisotropy_tex = 0; // (255, 128, 0): a flow along the surface's tangent
		GLuint white_tex_3d = 0; // for 3D samplers
		GLuint white_tex_array = 0; // for 2D-array samplers, one layer
		// The full-screen quad effect passes draw as a triangle fan:
		// clip position at location 0, UV at location 4.
		GLuint quad_vertex_buffer = 0;
		GLuint quad_vertex_array = 0;
		// Blend-shape morphing writes into these by transform feedback;
		// [0] always holds the running result (they swap per shape).
		GLuint blend_shape_feedback_buffers[2] = {};
		uint32_t blend_shape_feedback_size = 0; // bytes of each
		bool blend_shape_feedback_stored = false; // given their storage (at the first morph)
		GLuint blend_shape_feedback_array = 0;

		// The built-in texture a 2D sampler given none reads, by its hint.
		GLuint hint_texture(ShaderLanguage::ShaderNode::Uniform::Hint p_hint) const;
	} resources;

	// The 1x1 target window_color_as_target_holds learns bytes from.
	struct ClearProbe {
		GLuint fbo = 0, texture = 0; // 0 until first needed
		GLenum internal_format = 0; // of texture, 0 before its first storage
		uint64_t reads = 0; // probes read back so far: an idle frame adds none
	} clear_probe;

	struct RenderTarget;

	// The frame the driver is drawing.
	struct Frame {
		RenderTarget *current_rt = nullptr;
		// Where drawing on current_rt goes: its own framebuffer, or its
		// external one once a 3D view drew there.
		GLuint draw_fbo = 0;
		bool clear_pending = false; // a clear of current_rt to clear_color waits for the next draw
		Color clear_color = Color(0, 0, 0, 1);
		float time[4] = { 0, 0, 0, 0 }; // shader time, then modulo 3600, 900 and 60
		float delta = 0;
		uint64_t count = 0;
	} frame;

	// A texture: one GL texture of the size allocated (or a render target's
	// colour buffer, then it is owned by the target).
	struct Texture : public RID_Data {
		String path;
		int width = 0, height = 0, depth = 0; // the size drawn and reported (a size override changes it)
		// As allocated, halved by each shrinking upload of a 2D texture. A
		// 2D texture's level or a cube face takes the size of the image
		// last uploaded to it, which GL alone keeps.
		int alloc_width = 0, alloc_height = 0, alloc_depth = 0;
		Image::Format format = Image::FORMAT_L8;
		RedoruRezize::TextureType type = RedoruRezize::TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		GLenum target = GL_TEXTURE_2D;
		GLenum gl_internal_format_cache = 0, gl_format_cache = 0, gl_type_cache = 0;
		bool compressed = false;
		// The GPU cannot sample the compressed format: uploads go up
		// decompressed, as RGBA8, and read back so.
		bool decompress = false;
		// The format has an sRGB form (stored in it whenever decoding can be
		// switched); with srgb_decode_supported srgb_decode_on tells
		// whether sampling converts it to linear.
		bool srgb_format = false;
		bool srgb_decode_on = false;
		bool force_redraw_if_visible = false; // drawing it asks the server for the next frame
		bool active = false; // allocated: has a GL texture of its size
		bool mipmaps_ready = false;
		// Levels GL is still to make from level 0 (set at an upload that
		// brought one level to a mipmapped 2D texture); made before the
		// texture is first drawn, written in part or handed out by name.
		bool mipmaps_owed = false;
		int mipmaps = 1; // levels the last full upload brought (1 when GL made them)
		uint64_t data_size = 0; // bytes of the last uploaded image, all its levels; 0: never uploaded
		uint64_t total_data_size = 0; // bytes counted in info.texture_memory, set at each upload
		uint16_t uploaded_layers = 0; // bit i: layer i has received data since the allocation
		GLuint tex_id = 0;
		RenderTarget *render_target = nullptr; // set: the texture shows this target
		RID proxy_of; // set: binds and measures as that texture (texture_set_proxy)
		// The textures whose proxy_of names this one: their links go when
		// this record does.
		Set<RID> proxied_by;
		Vector<Ref<Image>> kept_images; // per layer, while textures_keep_original is on
		RedoruRezize::TextureDetectCallback detect_3d = nullptr, detect_srgb = nullptr, detect_normal = nullptr;
		void *detect_3d_ud = nullptr, *detect_srgb_ud = nullptr, *detect_normal_ud = nullptr;
	};
	RID_Owner<Texture> texture_owner;

	// A render target: the framebuffer of the final image (colour and depth
	// textures) and, when the viewport draws 3D, the framebuffer the 3D
	// passes draw into, the effect buffers and two mip chains of the image.
	struct RenderTarget : public RID_Data {
		GLuint fbo = 0;
		GLuint color = 0;
		GLuint depth = 0;
		struct Buffers {
			bool active = false; // fbo exists
			bool has_effects = false; // specular, normal_mr, sss and the effect buffer exist
			GLuint fbo = 0;
			GLuint depth = 0;
			GLuint specular = 0; // attachment 1
			GLuint diffuse = 0; // attachment 0
			GLuint normal_mr = 0; // attachment 2
			GLuint sss = 0; // attachment 3
			GLuint effect_framebuffer = 0;
			GLuint effect_texture = 0;
		} buffers;
		struct Effects {
			struct MipMaps {
				struct Size {
					GLuint fbo = 0;
					int width = 0;
					int height = 0;
				};
				Vector<Size> sizes; // one per level
				GLuint color = 0;
				int levels = 0; // index of the last level
			};
			MipMaps mip_maps[2]; // 0: full-size screen copy; 1: half-size blur chain, one level fewer
			struct SSAO {
				GLuint blur_framebuffers[2] = {}; // each with the target's depth attached
				GLuint blur_textures[2] = {};
				GLuint depth_chain = 0; // linear depth, 4 levels from half size
				Vector<GLuint> depth_chain_framebuffers; // one per level
			} ssao;
		} effects;
		struct Exposure {
			GLuint fbo = 0;
			GLuint color = 0; // 1x1 adapted luminance
		} exposure;
		struct External {
			GLuint fbo = 0; // 0: no external texture
			RID texture;
		} external;
		uint64_t exposure_time_usec = 0; // of the last auto exposure, 0: never
		int width = 0, height = 0;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		bool used_in_frame = false;
		RedoruRezize::ViewportMSAA msaa = RedoruRezize::VIEWPORT_MSAA_DISABLED;
		bool use_fxaa = false;
		// A clear nothing has looked at yet: the colour buffer is owed
		// owed_color everywhere. A frame that draws nothing into the target
		// leaves its clear owed, so the window gets the colour straight and
		// the target is cleared only when something reads it.
		bool clear_owed = false;
		Color owed_color; // with the alpha the target keeps (1 unless transparent)
		// What the window is cleared to in place of a copy of the owed
		// clear, learnt for window_color_of; kept per target so that
		// targets owing different colours probe once each, not every frame.
		bool window_color_known = false;
		Color window_color_of, window_color;
		RID texture; // a Texture that shows the colour buffer
		// The back buffer canvas shaders read as SCREEN_TEXTURE: a copy of
		// the colour buffer with a mip chain; made at the first copy.
		GLuint back_fbo = 0;
		GLuint back_color = 0;
		RenderTarget() { flags[RENDER_TARGET_FLAG_HDR] = true; }
	};
	RID_Owner<RenderTarget> render_target_owner;

	// ---- shaders and materials ----

	struct Material;

	// A material value of a shader: where it sits in the block, with the
	// default the shader gives (Nil where none).
	struct MaterialParam {
		StringName name; // as the shader names it
		ShaderLanguage::DataType type = ShaderLanguage::TYPE_VOID;
		ShaderLanguage::ShaderNode::Uniform::Hint hint = ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
		uint32_t offset = 0; // bytes into the std140 block
		Vector<ShaderLanguage::ConstantNode::Value> default_cells; // as the shader wrote them; empty: none
	};

	// One shader source and what compiling it produced. Edits only mark it
	// dirty; the flush (or the first reader that needs it) compiles it.
	struct Shader : public RID_Data {
		RID self;
		int mode = RedoruRezize::SHADER_SPATIAL;
		ShaderGLES3 *program_manager = nullptr; // the mode's; not owned; null when that renderer is absent
		String code;
		SelfList<Material>::List materials; // through Material::shader_item
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms; // of the last good compile
		Vector<uint32_t> block_offsets; // by uniform order
		uint32_t block_size = 0; // 0 without value uniforms
		uint32_t texture_count = 0;
		uint32_t code_id = 0; // custom code entry in program_manager; 0: none
		uint32_t version = 1; // raised by each good compile
		SelfList<Shader> dirty_item; // linked exactly while dirty
		Map<StringName, RID> default_textures;
		Vector<ShaderLanguage::DataType> texture_types; // by texture slot
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints; // by texture slot
		bool valid = false;

		struct CanvasItem {
			int blend_mode = 0; // a CanvasBlendMode
			int light_mode = 0; // a CanvasLightMode
			uint32_t batch_flags = 0; // BATCH_NO_COLOR_BAKING, BATCH_NO_VERTEX_BAKING
			bool uses_screen_texture = false;
			bool uses_screen_uv = false;
			bool uses_time = false;
			bool uses_modulate = false;
			bool uses_color = false;
			bool uses_vertex = false;
			bool skips_transform = false; // render_mode skip_vertex_transform
			bool uses_normal = false; // sets NORMAL or NORMALMAP
		} canvas_item;

		struct Spatial {
			int blend_mode = 0; // a SpatialBlendMode
			int depth_draw_mode = 0; // a SpatialDepthDrawMode
			int cull_mode = 1; // a SpatialCullMode
			bool uses_alpha = false;
			bool uses_alpha_scissor = false;
			bool unshaded = false;
			bool no_depth_test = false;
			bool uses_vertex = false; // VERTEX written
			bool uses_discard = false;
			bool uses_sss = false;
			bool uses_screen_texture = false;
			bool uses_depth_texture = false;
			bool uses_time = false;
			bool uses_tangent = false;
			bool uses_ensure_correct_normals = false;
			bool writes_modelview_or_projection = false;
			bool uses_vertex_lighting = false;
			bool uses_world_vertex_coords = false;
		} spatial;

		bool uses_vertex_time = false;
		bool uses_fragment_time = false; // in fragment() or light()

		// What drawing reads per value and per sampler (canvas and 3D alike).
		Vector<MaterialParam> params; // the value uniforms, by name order
		Vector<StringName> texture_params; // sampler names, by texture slot

		Shader() :
				dirty_item(this) {}
	};
	enum {
		BATCH_NO_COLOR_BAKING = 1,
		BATCH_NO_VERTEX_BAKING = 2,
	};
	enum CanvasLightMode {
		LIGHT_MODE_NORMAL,
		LIGHT_MODE_UNSHADED,
		LIGHT_MODE_LIGHT_ONLY,
	};
	enum CanvasBlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};
	enum SpatialBlendMode {
		SPATIAL_BLEND_MIX,
		SPATIAL_BLEND_ADD,
		SPATIAL_BLEND_SUB,
		SPATIAL_BLEND_MUL,
	};
	enum SpatialDepthDrawMode {
		DEPTH_DRAW_OPAQUE,
		DEPTH_DRAW_ALWAYS,
		DEPTH_DRAW_NEVER,
		DEPTH_DRAW_ALPHA_PREPASS,
	};
	enum SpatialCullMode {
		CULL_MODE_FRONT,
		CULL_MODE_BACK,
		CULL_MODE_DISABLED,
	};
	RID_Owner<Shader> shader_owner;
	mutable SelfList<Shader>::List shader_dirty_list;
	// One action set per mode, refilled with pointers into the shader being
	// compiled (compiles run one at a time).
	ShaderCompilerGLES3::IdentifierActions canvas_actions, spatial_actions, particles_actions;

	// A shader and the values of its uniforms: the values packed as the
	// shader's std140 block in a uniform buffer of its own, the textures by
	// slot. Edits mark it dirty; the flush packs it.
	struct Material : public RID_Data {
		Shader *shader = nullptr;
		GLuint uniform_buffer = 0;
		uint32_t uniform_buffer_size = 0; // the shader's block size when the buffer was made
		Map<StringName, Variant> params;
		SelfList<Material> shader_item;
		SelfList<Material> dirty_item; // linked exactly while dirty
		Vector<bool> texture_3d_flags; // per slot: a sampler2DArray or sampler3D
		Vector<RID> textures; // per slot
		float line_width = 1.0;
		int render_priority = 0;
		RID next_pass;
		uint32_t pass_index = 0; // dense index in the pass of pass_stamp
		uint64_t pass_stamp = 0;
		Map<Geometry *, int> geometry_owners; // counts >= 1
		Map<RasterizerScene::InstanceBase *, int> instance_owners; // counts >= 1
		bool casts_shadows_cache = false;
		bool animated_cache = false;

		Material() :
				shader_item(this), dirty_item(this) {}
	};
	RID_Owner<Material> material_owner;
	mutable SelfList<Material>::List material_dirty_list;
	LocalVector<uint8_t, uint32_t> material_scratch; // packing space, reused

	RID shader_create() override;
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const override;
	void shader_add_custom_define(RID p_shader, const String &p_define) override;
	void shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const override;
	void shader_remove_custom_define(RID p_shader, const String &p_define) override;
	// Compiles a dirty shader (the flush calls it until the list is empty).
	void _update_shader(Shader *p_shader);
	// How canvas_item built-ins and render modes land in the usage record.
	static void canvas_identifier_actions(ShaderCompilerGLES3::IdentifierActions &r_actions, Shader::CanvasItem *r_usage);
	static void spatial_identifier_actions(ShaderCompilerGLES3::IdentifierActions &r_actions, Shader::Spatial *r_usage);
	// The compiled canvas shader a material draws with, or null.
	const Shader *get_canvas_shader_of_material(RID p_material) const;

	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	RID material_get_next_pass(RID p_material) const;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;
	int material_get_instance_owner_count(RID p_material, RasterizerScene::InstanceBase *p_instance) const;
	void _update_material(Material *p_material);
	// Brings every dirty shader, then every dirty material, up to date.
	void update_dirty_shaders_and_materials();
	// The uniform buffer of a material's values, packed now when stale; 0
	// when its shader has no value uniforms.
	GLuint material_uniform_buffer(RID p_material);
	CanvasShaderGLES3 *canvas_shader = nullptr; // the 2D renderer's program, set by the driver
	ShaderCompilerGLES3 compiler;
	// Next-pass chains are followed this deep at most: the server takes any
	// RID as a next pass, so a chain may loop.
	enum {
		MAX_NEXT_PASS_DEPTH = 32,
	};
	// The storage's programs; the copy and the cubemap filter are lent to
	// the 3D renderer.
	struct Shaders {
		CopyShaderGLES3 copy;
		BlendShapeShaderGLES3 blend_shapes;
		CubemapFilterShaderGLES3 cubemap_filter;
		ParticlesShaderGLES3 particles;
	} shaders;


	// ---- geometry and the instances built on it ----

	struct Mesh;
	struct MultiMesh;

	// One vertex buffer with its layout, index buffer, primitive and material.
	struct Surface : public Geometry {
		// The arguments of glVertexAttribPointer for one array index.
		struct Attrib {
			bool enabled = false;
			bool integer = false; // fed as integers (glVertexAttribIPointer)
			GLuint index = 0; // always the array index
			GLint size = 0;
			GLenum type = 0;
			bool normalized = false;
			GLsizei stride = 0; // for the index array: bytes of one index
			uint32_t offset = 0;
		};
		struct BlendShape {
			GLuint vertex_buffer = 0;
			GLuint vertex_array = 0;
		};
		Attrib attribs[RedoruRezize::ARRAY_MAX];
		Mesh *mesh = nullptr;
		uint32_t format = 0;
		GLuint vertex_array = 0;
		GLuint instancing_vertex_array = 0; // the renderers add per-instance attributes (8 and up)
		GLuint vertex_buffer = 0;
		GLuint index_buffer = 0; // 0 without ARRAY_FORMAT_INDEX
		Vector<AABB> bone_aabbs; // per bone, in the space of the stored vertices
		LocalVector<bool, uint32_t> bones_used; // per bone box: no size component below 0
		LocalVector<BlendShape, uint32_t> blend_shapes;
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0; // drawn with indices when not 0
		int array_byte_size = 0; // array_len * stride
		int index_array_byte_size = 0;
		RedoruRezize::PrimitiveType primitive = RedoruRezize::PRIMITIVE_POINTS;
		int total_data_size = 0; // bytes counted in info.vertex_memory

		Surface() { type = GEOMETRY_SURFACE; }
		void material_changed_notify() override;
	};

	struct Mesh : public MeshRecord<Surface, MultiMesh> {};
	RID_Owner<Mesh> mesh_owner;

	// One mesh drawn many times, with per-instance transforms, colours and
	// custom data as one float array (uploaded whole at the flush).
	struct MultiMesh : public MultimeshRecord {
		Vector<float> data; // size * stride floats, instance after instance
		AABB aabb; // as last computed
		SelfList<MultiMesh> update_item; // in multimesh_update_list while queued
		SelfList<MultiMesh> mesh_item; // in the mesh's multimeshes
		GLuint buffer = 0; // exists while size > 0
		bool dirty_aabb = true;
		bool dirty_data = true;

		float *floats() { return data.ptrw(); }
		const float *floats() const { return data.ptr(); }
		MultiMesh() :
				update_item(this), mesh_item(this) {}
	};
	RID_Owner<MultiMesh> multimesh_owner;
	SelfList<MultiMesh>::List multimesh_update_list;


	// Bone transforms as rows of an RGBA32F texture 256 texels wide: a CPU
	// copy the setters write and the GL texture the flush uploads it to.
	struct Skeleton : public RID_Data {
		bool use_2d = false;
		int size = 0; // bones
		LocalVector<float, uint32_t> bones; // texel after texel, four floats each
		GLuint texture = 0;
		SelfList<Skeleton> update_item;
		Set<RasterizerScene::InstanceBase *> instances;
		Transform2D base_transform_2d;
		// The four floats of row p_row of bone p_bone (a texel).
		float *bone_row(int p_bone, int p_row);
		const float *bone_row(int p_bone, int p_row) const;
		Skeleton() :
				update_item(this) {}
	};
	RID_Owner<Skeleton> skeleton_owner;
	SelfList<Skeleton>::List skeleton_update_list;
	// A base transform is refused by a skeleton not allocated in 2D.
	static constexpr bool kSkeletonBaseTransform2DOnly = true;

	// ---- skies ----

	// The lighting a panorama gives: a 32×64 irradiance map and a radiance
	// map of six roughness steps (layers of an array, or mip levels of a
	// 2D texture without array reflections), both dual paraboloids.
	struct Sky : public RID_Data {
		RID panorama; // not owned; null: no maps
		GLuint radiance = 0;
		GLuint irradiance = 0;
	};
	RID_Owner<Sky> sky_owner;
	RID sky_create() override;
	void sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) override;
	// Side of the image irradiance is computed at: the largest power of two
	// not above the setting, at most the radiance size.
	static int sky_irradiance_size(int p_max_setting, int p_radiance_size);

	// ---- GI probe textures ----

	// The 3D texture a GI probe's lighting is uploaded into, with its mips.
	struct GIProbeData : public RID_Data {
		int width = 0, height = 0, depth = 0; // level 0
		int levels = 0;
		GLuint tex_id = 0;
		GIProbeCompression compression = GI_PROBE_UNCOMPRESSED;
	};
	RID_Owner<GIProbeData> gi_probe_data_owner;
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override;
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override;
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override;

	// ---- 2D shadows ----

	// The shadow map of one 2D light (drivers/gles_common/storage_canvas_shadows.h).
	typedef CanvasLightShadowBuffer CanvasLightShadow;
	RID_Owner<CanvasLightShadow> canvas_light_shadow_owner;

	// An occluder outline as extruded quads, one per segment (pairs of
	// points), with z = +-16384 at the two ends the shadow program projects.
	struct CanvasOccluder : public RID_Data {
		GLuint vertex_array = 0;
		GLuint vertex_buffer = 0; // 0 until the first outline with points
		GLuint index_buffer = 0;
		PoolVector<Vector2> lines;
		int point_count = 0; // points the buffers were built for; 3 x this many indices
	};
	RID_Owner<CanvasOccluder> canvas_occluder_owner;

	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;

	void mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	// A bone's box posed by the skeleton's transform of that bone.
	static AABB _bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box);

	AABB multimesh_get_aabb(RID p_multimesh) const override;
	// Morphs a surface by its blend-shape weights (one per shape) on the
	// GPU and leaves the result bound for drawing through
	// blend_shape_feedback_array, with the surface's index buffer. False,
	// reported, when the morphed stream would not fit the buffers.
	bool mesh_render_blend_shapes(Surface *p_surface, const float *p_weights);
	// The program the 3D renderer draws with; bound again after a morph.
	// Null until the 3D renderer is set up (adopt_scene_program).
	ShaderGLES3 *scene_shader = nullptr;
	// Makes p_program the one spatial shaders compile into: those made
	// before it get their entry there and compile again, and it takes the
	// defines given while there was none; null lets go of the old one (its
	// entries and defines go with it).
	void adopt_scene_program(ShaderGLES3 *p_program);
	// Custom defines given to spatial shaders while no scene program
	// exists, in order: kept for it rather than dropped.
	Vector<String> scene_defines_waiting;

	// Queues the box to be made again, and with p_values the upload.
	void _multimesh_changed(MultiMesh *p_multimesh, bool p_values);
	// A buffer of the new size (none for no instances), filled at the flush.
	void _multimesh_reallocated(MultiMesh *p_multimesh);
	// Uploads and bounds every queued multimesh.
	void update_dirty_multimeshes();

	// This driver checks the primitive first, before it looks for the
	// immediate; the rest is the common begin. A primitive past the last
	// would index past the renderers' table of GL modes when drawn.
	void immediate_begin(RID p_immediate, RedoruRezize::PrimitiveType p_primitive, RID p_texture) override {
		ERR_FAIL_INDEX(p_primitive, (int)RedoruRezize::PRIMITIVE_MAX);
		RasterizerStorageGLES3Records::immediate_begin(p_immediate, p_primitive, p_texture);
	}

	RID skeleton_create() override;
	// Uploads the bone texture of every queued skeleton.
	void update_dirty_skeletons();
	void _skeleton_changed(Skeleton *p_skeleton) { _skeleton_queue(p_skeleton); }
	void _skeleton_allocate(Skeleton *skeleton, int p_bones, bool p_2d_skeleton);
	void _skeleton_release(Skeleton *p_skeleton);

	void update_dirty_resources() override;
	// The colour to clear the window with so that it holds the bytes a
	// target cleared to p_color holds (p_color with the target's alpha).
	// Drivers round a channel that falls between two bytes differently on
	// a target and on the window, so the target's bytes are learnt from a
	// 1x1 target of its format (once per colour) and given to the window
	// as a value no rounding can move.
	Color window_color_as_target_holds(const Color &p_color, GLenum p_internal_format = GL_RGBA8, GLenum p_type = GL_UNSIGNED_BYTE);
	// window_color_as_target_holds for the target's owed colour, probed
	// only when that colour changed.
	const Color &render_target_window_color(RenderTarget *p_rt);
	// Serves the clear the current target has pending (of this frame or
	// owed from before) before anything draws into it: the canvas at its
	// begin, and any other pass that renders into the target. Leaves the
	// target bound.
	void render_target_serve_frame_clear();
	// Clears the target now if its clear was owed; GL bindings, scissor
	// and colour mask are as they were. Every read of a target's pixels
	// from outside its own drawing goes through here first.
	void render_target_serve_owed_clear(RenderTarget *p_rt) const;

	// ---- GPU particles ----

	// A particle system simulated by transform feedback: buffers[0] holds
	// the current state, 96 bytes per particle (colour, velocity and active
	// flag, custom, three transform rows); each step draws it as points and
	// captures the next state into buffers[1], then the two swap.
	struct Particles : public GeometryOwner {
		bool inactive = true; // asleep: not emitting and its last particles died
		float inactive_time = 0; // since emission stopped, scaled by speed_scale
		bool emitting = false;
		bool one_shot = false;
		int amount = 0; // >= 0
		float lifetime = 1.0;
		float pre_process_time = 0;
		float explosiveness = 0;
		float randomness = 0;
		bool restart_request = false;
		AABB custom_aabb = AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8));
		bool use_local_coordinates = true;
		RID process_material; // null: the default process program
		RedoruRezize::ParticlesDrawOrder draw_order = RedoruRezize::PARTICLES_DRAW_ORDER_INDEX;
		Vector<RID> draw_passes; // a mesh per pass; entries may be null
		GLuint buffers[2] = {};
		GLuint vaos[2] = {}; // vaos[i] reads buffers[i]
		GLuint history_buffers[2] = {}; // only while histories_enabled
		GLuint history_vaos[2] = {};
		bool history_valid[2] = {};
		bool histories_enabled = false; // kept for view-depth ordering
		SelfList<Particles> update_item; // in particle_update_list while requested
		float phase = 0; // in the emission cycle, [0, 1)
		float prev_phase = 0;
		uint64_t prev_ticks = 0;
		uint32_t random_seed = 0; // drawn anew at each clear
		uint32_t cycle = 0; // emission cycles completed since the last clear
		float speed_scale = 1.0;
		int fixed_fps = 0; // 0: one step per frame
		bool fractional_delta = false;
		float frame_remainder = 0; // time carried to the next frame at a fixed rate
		bool clear = true; // the next step restarts every particle
		Transform emission_transform;

		Particles() :
				update_item(this) {}
	};
	RID_Owner<Particles> particles_owner;
	SelfList<Particles>::List particle_update_list;


	RID particles_create() override;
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
	// Steps every requested system with rasterisation off; the last part
	// of the frame's flush.
	void update_particles();
	// Keeps the history pair exactly while the draw order is view depth.
	virtual void _particles_update_histories(Particles *p_particles);
	// One simulation step of p_delta seconds; the particles program is bound.
	void _particles_process(Particles *p_particles, float p_delta);

	// What a format uploads as; false when GL here cannot take it.
	struct FormatInfo {
		GLenum internal_format;
		GLenum format;
		GLenum type;
		bool compressed;
		bool srgb; // the format has an sRGB form (whether or not internal_format is it)
	};
	// The GL formats of an image format; the sRGB form where it has one and
	// decoding can be switched, or the texture flags ask for linear values.
	// False for a compressed format whose capability is missing.
	bool get_format_info(Image::Format p_format, FormatInfo &r_info, uint32_t p_flags = 0) const;
	// Turns sRGB decoding on for a texture bound on the active unit that
	// reads as linear from now on (skies); nothing for other textures.
	void texture_srgb_decode_on(Texture *p_texture);

	void initialize();
	void finalize();
	// The GL texture to sample for a texture RID: the white texture for an
	// empty or unknown one; marks a render target's texture as drawn.
	GLuint texture_bind_id(RID p_texture, Texture **r_texture = nullptr);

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
	String texture_get_path(RID p_texture) const override;
	void texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) override {} // lists nothing
	// A new cube map of six levels (sides p_resolution, halving; the source's
	// width for a negative one) filtered from a cube map at roughness 0, 0.2 ...
	// 1.0: the reflections a surface of each roughness sees. Empty on failure.
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) override;
	Size2 texture_size_with_proxy(RID p_texture) const override;
	void texture_set_proxy(RID p_proxy, RID p_base) override;
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override;
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int src_x, int src_y, int src_w, int src_h, int dst_x, int dst_y, int p_dst_mip, int p_layer) override;
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { config.shrink_textures_x2 = p_enable; }
	void textures_keep_original(bool p_enable) override { config.keep_images = p_enable; }
	// The texture p_texture draws as: its proxy's base when it has one,
	// else itself; null for an unknown texture. Levels owed by that
	// texture are made on the way.
	Texture *texture_resolve(RID p_texture) const;
	// texture_resolve for a draw: a texture that wants redraws while visible
	// asks the server for the next frame first.
	Texture *texture_resolve_for_drawing(RID p_texture) const;

	RID render_target_create() override;
	void render_target_set_position(RID p_render_target, int p_x, int p_y) override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	void render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) override;
	void render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) override;

	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	void set_debug_generate_wireframes(bool p_generate) override { config.generate_wireframes = p_generate; }
	String get_video_adapter_name() const override;
	String get_video_adapter_vendor() const override;

	RasterizerStorageGLES3();
	~RasterizerStorageGLES3() override;

	uint32_t texture_get_texid(RID p_texture) const override;
	void texture_bind(RID p_texture, uint32_t p_texture_no) override;

private:
	void _texture_apply_sampler(Texture *p_texture);
	// Makes the levels p_texture owes (glGenerateMipmap), leaving the
	// active unit's 2D binding as it was.
	void _texture_make_owed_levels(Texture *p_texture) const;
	// Whether the depth pre-pass may run on the GL renderer named
	// p_renderer, given the project's comma-separated names of renderers
	// to spare it (each matched anywhere in the name, whatever the case).
	static bool depth_prepass_allowed(const String &p_renderer, const String &p_disabled_for);
	// The config switches that come from the project's settings.
	void _read_project_config();
	void _texture_release(Texture *p_texture);
	void _texture_unlink_proxy(Texture *p_texture, RID p_self);
	void _texture_count_upload(Texture *p_texture, uint64_t p_bytes, int p_layer);
	void _texture_drop_links(Texture *p_texture, RID p_self);
	void _texture_allocate_levels(Texture *p_texture);
	void _texture_set_layer(Texture *p_texture, const Ref<Image> &p_image, int p_layer);
	void _texture_read_levels(const Texture *p_texture, GLenum p_image_target, Image::Format p_format, GLenum p_gl_format, GLenum p_gl_type, int p_max_levels, PoolVector<uint8_t> &r_data, int &r_width, int &r_height, bool &r_mipmaps) const;
	Ref<Image> _texture_get_layer(const Texture *p_texture, int p_layer) const;
	void _texture_shrink_x2(Texture *p_texture, const Ref<Image> &p_image);
	static Ref<Image> _texture_decompressed(const Ref<Image> &p_image);
	static Image::Format _texture_stored_format(const Texture *p_texture) { return p_texture->decompress ? Image::FORMAT_RGBA8 : p_texture->format; }
	void _texture_allocate_external(Texture *p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, uint32_t p_flags);
	void _render_target_clear(RenderTarget *p_rt);
	void _make_quad();
	void _make_blend_shape_buffers();
	// Gives the morph buffers their storage, once.
	void _store_blend_shape_buffers();
	void _render_target_allocate(RenderTarget *p_rt);
	// The steps of an allocation past the front framebuffer; false when a
	// framebuffer came out incomplete (reported, the target cleared).
	bool _render_target_allocate_3d(RenderTarget *p_rt, GLenum p_internal_format, GLenum p_type);
	bool _render_target_allocate_ssao(RenderTarget *p_rt);
	bool _render_target_allocate_mip_chains(RenderTarget *p_rt, GLenum p_internal_format, GLenum p_type);
	void _render_target_release_external(RenderTarget *p_rt);
	bool _free_geometry(RID p_rid);
	bool _free_shadow_objects(RID p_rid);
	bool _free_gi_objects(RID p_rid);
	bool _free_sky(RID p_rid);
	// Frees a particle system; drops the particles program's copy of a freed shader (false then).
	bool _free_particles(RID p_rid);
	void _particles_allocate(GLuint p_buffer, GLuint p_vao, int p_amount, const void *p_data, GLenum p_usage);
	// Binds the process material's program code, values and textures; 0 when it has none.
	uint32_t _particles_bind_material(RID p_material);
	void _particles_update_one(Particles *p_particles);
	void _sky_build_irradiance(Sky *p_sky, const Texture *p_source, int p_radiance_size);
	void _sky_build_radiance(Sky *p_sky, const Texture *p_source, int p_size);
	// Selects the filter's source for roughness step p_step: the panorama
	// for the first three, the step before for the rougher ones.
	void _sky_filter_from(CubemapFilterShaderGLES3 &p_filter, const Texture *p_source, GLuint p_radiance, int p_step, bool p_array);
	bool _s3tc_3d_supported() const;
	bool _free_shader_or_material(RID p_rid);
	// Whether p_material or a material of its next-pass chain passes p_test.
	bool _material_chain_any(RID p_material, bool (*p_test)(RasterizerStorageGLES3 *, Material *), const char *p_function);
	void _material_pack_values(Material *p_material);
	void _material_fill_textures(Material *p_material);
	void _multimesh_queue(MultiMesh *p_multimesh);
	void _skeleton_queue(Skeleton *p_skeleton);
	static Transform _skeleton_bone_transform(const Skeleton *p_skeleton, int p_bone);
};

DECLARE_RELOCATABLE(RasterizerStorageGLES3::MaterialParam)

#endif // QV_RASTERIZER_STORAGE_GLES3_H
