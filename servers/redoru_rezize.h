#ifndef QV_REDORU_REZIZE_H
#define QV_REDORU_REZIZE_H

// RedoruRezize: the rendering server interface. Everything the GPU draws
// (textures, shaders, materials, meshes, lights, probes, particles, cameras,
// viewports, environments, 3D scenarios and instances, 2D canvases and their
// items) lives inside the server and is known to the engine only by an RID.
//
// The operations are generated from servers/redoru_rezize_ops.h in its
// order; the working server (servers/visual/redoru_rezize_raster.h) and the
// threaded proxy (servers/visual/redoru_rezize_wrap_mt.h) implement the same
// list. A handful have a body here (the surface array packing, the built-in
// test resources, instance_create2, immediate_vertex_2d, the glyph run of
// canvas_item_add_glyph_run, which the working server overrides): they call the
// other operations through `this`, so behind the proxy each inner call is
// relayed on its own.
//
// The object constructed last is the singleton (the proxy when there is
// one); the destructor of that object clears it. Each construction declares
// the rendering settings (an existing value is kept).

#include "core/classes/image.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/geometry.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/reference.h"
#include "core/templates/list.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "core/variant/array.h"
#include "servers/redoru_rezize_ops.h"

class RedoruRezize : public Object {
	QVCLASS(RedoruRezize, Object);

	static RedoruRezize *singleton;
	friend class RedoruRezizeTestAccess; // the tests' and fuzz targets' way to the packing helpers

	bool render_loop_enabled = true; // the frame loop draws only while set
	RID test_texture; // made on the first get_test_texture, kept for the server's life
	RID white_texture; // made on the first get_white_texture, likewise

	// Packs one surface (or blend shape) into its vertex and index buffers;
	// the box and bone boxes grow with what it packs.
	Error _surface_set_data(Array p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb);
	// The surface arrays of packed buffers; buffers shorter than the format
	// and counts say give empty slots (reported) instead of reads past them.
	Array _get_array_from_surface(uint32_t p_format, PoolVector<uint8_t> p_vertex_data, int p_vertex_len, PoolVector<uint8_t> p_index_data, int p_index_len) const;

	// Script adapters (the operations whose arguments or results scripts
	// cannot hold directly).
	Array _texture_debug_usage_bind();
	Array _shader_get_param_list_bind(RID p_shader) const;
	Array _mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const;
	Array _instances_cull_aabb_bind(const AABB &p_aabb, RID p_scenario) const;
	Array _instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const;
	Array _instances_cull_convex_bind(const Array &p_convex, RID p_scenario) const;
	void _force_draw(bool p_swap_buffers, double p_frame_step) { draw(p_swap_buffers, p_frame_step); }
	RID _texture_create_from_image_bind(const Ref<Image> &p_image, uint32_t p_flags) { return texture_create_from_image(p_image, p_flags); }

protected:
	RID _make_test_cube();
	static void _bind_methods();

public:
	static RedoruRezize *get_singleton() { return singleton; }

	enum {
		NO_INDEX_ARRAY = -1,
		ARRAY_WEIGHTS_SIZE = 4,
		CANVAS_ITEM_Z_MIN = -4096,
		CANVAS_ITEM_Z_MAX = 4096,
		MAX_GLOW_LEVELS = 7,
		MAX_CURSORS = 8,
		MATERIAL_RENDER_PRIORITY_MIN = -128,
		MATERIAL_RENDER_PRIORITY_MAX = 127,
	};

	enum CubeMapSide {
		CUBEMAP_LEFT,
		CUBEMAP_RIGHT,
		CUBEMAP_BOTTOM,
		CUBEMAP_TOP,
		CUBEMAP_FRONT,
		CUBEMAP_BACK,
	};

	enum TextureType : int {
		TEXTURE_TYPE_2D,
		TEXTURE_TYPE_EXTERNAL,
		TEXTURE_TYPE_CUBEMAP,
		TEXTURE_TYPE_2D_ARRAY,
		TEXTURE_TYPE_3D,
	};

	enum TextureFlags {
		TEXTURE_FLAG_MIPMAPS = 1,
		TEXTURE_FLAG_REPEAT = 2,
		TEXTURE_FLAG_FILTER = 4,
		TEXTURE_FLAG_ANISOTROPIC_FILTER = 8,
		TEXTURE_FLAG_CONVERT_TO_LINEAR = 16,
		TEXTURE_FLAG_MIRRORED_REPEAT = 32,
		TEXTURE_FLAG_USED_FOR_STREAMING = 2048,
		TEXTURE_FLAGS_DEFAULT = TEXTURE_FLAG_REPEAT | TEXTURE_FLAG_MIPMAPS | TEXTURE_FLAG_FILTER,
	};

	enum ShaderMode {
		SHADER_SPATIAL,
		SHADER_CANVAS_ITEM,
		SHADER_PARTICLES,
		SHADER_MAX,
	};

	enum ArrayType {
		ARRAY_VERTEX,
		ARRAY_NORMAL,
		ARRAY_TANGENT,
		ARRAY_COLOR,
		ARRAY_TEX_UV,
		ARRAY_TEX_UV2,
		ARRAY_BONES,
		ARRAY_WEIGHTS,
		ARRAY_INDEX,
		ARRAY_MAX,
	};

	enum ArrayFormat {
		ARRAY_FORMAT_VERTEX = 1 << ARRAY_VERTEX,
		ARRAY_FORMAT_NORMAL = 1 << ARRAY_NORMAL,
		ARRAY_FORMAT_TANGENT = 1 << ARRAY_TANGENT,
		ARRAY_FORMAT_COLOR = 1 << ARRAY_COLOR,
		ARRAY_FORMAT_TEX_UV = 1 << ARRAY_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = 1 << ARRAY_TEX_UV2,
		ARRAY_FORMAT_BONES = 1 << ARRAY_BONES,
		ARRAY_FORMAT_WEIGHTS = 1 << ARRAY_WEIGHTS,
		ARRAY_FORMAT_INDEX = 1 << ARRAY_INDEX,

		ARRAY_COMPRESS_BASE = (ARRAY_INDEX + 1),
		ARRAY_COMPRESS_VERTEX = 1 << (ARRAY_VERTEX + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_NORMAL = 1 << (ARRAY_NORMAL + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TANGENT = 1 << (ARRAY_TANGENT + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_COLOR = 1 << (ARRAY_COLOR + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV = 1 << (ARRAY_TEX_UV + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV2 = 1 << (ARRAY_TEX_UV2 + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_BONES = 1 << (ARRAY_BONES + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_WEIGHTS = 1 << (ARRAY_WEIGHTS + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_INDEX = 1 << (ARRAY_INDEX + ARRAY_COMPRESS_BASE),

		ARRAY_FLAG_USE_2D_VERTICES = ARRAY_COMPRESS_INDEX << 1,
		ARRAY_FLAG_USE_16_BIT_BONES = ARRAY_COMPRESS_INDEX << 2,

		ARRAY_COMPRESS_DEFAULT = ARRAY_COMPRESS_NORMAL | ARRAY_COMPRESS_TANGENT | ARRAY_COMPRESS_COLOR | ARRAY_COMPRESS_TEX_UV | ARRAY_COMPRESS_TEX_UV2 | ARRAY_COMPRESS_WEIGHTS,
	};

	// The primitive and blend shape mode are fixed to int: a mesh or an
	// immediate passes on whatever number its file or script gave, and the
	// server refuses a primitive without a name where it takes one. A blend
	// shape mode without a name blends as the relative mode.
	enum PrimitiveType : int {
		PRIMITIVE_POINTS,
		PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN,
		PRIMITIVE_MAX,
	};

	enum BlendShapeMode : int {
		BLEND_SHAPE_MODE_NORMALIZED,
		BLEND_SHAPE_MODE_RELATIVE,
	};

	enum LightType {
		LIGHT_DIRECTIONAL,
		LIGHT_OMNI,
		LIGHT_SPOT,
	};

	enum LightParam : int {
		LIGHT_PARAM_ENERGY,
		LIGHT_PARAM_INDIRECT_ENERGY,
		LIGHT_PARAM_SPECULAR,
		LIGHT_PARAM_RANGE,
		LIGHT_PARAM_ATTENUATION,
		LIGHT_PARAM_SPOT_ANGLE,
		LIGHT_PARAM_SPOT_ATTENUATION,
		LIGHT_PARAM_CONTACT_SHADOW_SIZE,
		LIGHT_PARAM_SHADOW_MAX_DISTANCE,
		LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET,
		LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET,
		LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET,
		LIGHT_PARAM_SHADOW_NORMAL_BIAS,
		LIGHT_PARAM_SHADOW_BIAS,
		LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE,
		LIGHT_PARAM_MAX,
	};

	// The light bake and shadow modes are fixed to int: a light passes on
	// whatever number its file or script gave. The server and its drivers
	// only compare them with the named modes, so one without a name
	// indexes, sizes or leaves unset nothing.
	enum LightBakeMode : int {
		LIGHT_BAKE_DISABLED,
		LIGHT_BAKE_INDIRECT,
		LIGHT_BAKE_ALL,
	};

	enum LightOmniShadowMode : int {
		LIGHT_OMNI_SHADOW_DUAL_PARABOLOID,
		LIGHT_OMNI_SHADOW_CUBE,
	};

	enum LightOmniShadowDetail : int {
		LIGHT_OMNI_SHADOW_DETAIL_VERTICAL,
		LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL,
	};

	enum LightDirectionalShadowMode : int {
		LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS,
	};

	enum LightDirectionalShadowDepthRangeMode : int {
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE,
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED,
	};

	enum ViewportUpdateMode : int {
		VIEWPORT_UPDATE_DISABLED,
		VIEWPORT_UPDATE_ONCE,
		VIEWPORT_UPDATE_WHEN_VISIBLE,
		VIEWPORT_UPDATE_ALWAYS,
	};

	enum ViewportClearMode : int {
		VIEWPORT_CLEAR_ALWAYS,
		VIEWPORT_CLEAR_NEVER,
		VIEWPORT_CLEAR_ONLY_NEXT_FRAME,
	};

	enum ViewportMSAA : int {
		VIEWPORT_MSAA_DISABLED,
		VIEWPORT_MSAA_2X,
		VIEWPORT_MSAA_4X,
		VIEWPORT_MSAA_8X,
		VIEWPORT_MSAA_16X,
		VIEWPORT_MSAA_EXT_2X,
		VIEWPORT_MSAA_EXT_4X,
	};

	enum ViewportUsage : int {
		VIEWPORT_USAGE_2D,
		VIEWPORT_USAGE_2D_NO_SAMPLING,
		VIEWPORT_USAGE_3D,
		VIEWPORT_USAGE_3D_NO_EFFECTS,
	};

	enum ViewportRenderInfo : int {
		VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME,
		VIEWPORT_RENDER_INFO_VERTICES_IN_FRAME,
		VIEWPORT_RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME,
		VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME,
		VIEWPORT_RENDER_INFO_2D_DRAW_CALLS_IN_FRAME,
		VIEWPORT_RENDER_INFO_MAX,
	};

	enum ViewportDebugDraw : int {
		VIEWPORT_DEBUG_DRAW_DISABLED,
		VIEWPORT_DEBUG_DRAW_UNSHADED,
		VIEWPORT_DEBUG_DRAW_OVERDRAW,
		VIEWPORT_DEBUG_DRAW_WIREFRAME,
	};

	enum ScenarioDebugMode : int {
		SCENARIO_DEBUG_DISABLED,
		SCENARIO_DEBUG_WIREFRAME,
		SCENARIO_DEBUG_OVERDRAW,
		SCENARIO_DEBUG_SHADELESS,
	};

	enum InstanceType {
		INSTANCE_NONE,
		INSTANCE_MESH,
		INSTANCE_MULTIMESH,
		INSTANCE_IMMEDIATE,
		INSTANCE_PARTICLES,
		INSTANCE_LIGHT,
		INSTANCE_REFLECTION_PROBE,
		INSTANCE_GI_PROBE,
		INSTANCE_LIGHTMAP_CAPTURE,
		INSTANCE_MAX,
		INSTANCE_GEOMETRY_MASK = (1 << INSTANCE_MESH) | (1 << INSTANCE_MULTIMESH) | (1 << INSTANCE_IMMEDIATE) | (1 << INSTANCE_PARTICLES),
	};

	enum InstanceFlags : int {
		INSTANCE_FLAG_USE_BAKED_LIGHT,
		INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE,
		INSTANCE_FLAG_MAX,
	};

	// Fixed to int: a geometry instance passes on whatever number its file
	// or script gave; one without a name casts as SHADOW_CASTING_SETTING_ON.
	enum ShadowCastingSetting : int {
		SHADOW_CASTING_SETTING_OFF,
		SHADOW_CASTING_SETTING_ON,
		SHADOW_CASTING_SETTING_DOUBLE_SIDED,
		SHADOW_CASTING_SETTING_SHADOWS_ONLY,
	};

	enum NinePatchAxisMode : int {
		NINE_PATCH_STRETCH,
		NINE_PATCH_TILE,
		NINE_PATCH_TILE_FIT,
	};

	enum CanvasLightMode : int {
		CANVAS_LIGHT_MODE_ADD,
		CANVAS_LIGHT_MODE_SUB,
		CANVAS_LIGHT_MODE_MIX,
		CANVAS_LIGHT_MODE_MASK,
	};

	enum CanvasLightShadowFilter : int {
		CANVAS_LIGHT_FILTER_NONE,
		CANVAS_LIGHT_FILTER_PCF3,
		CANVAS_LIGHT_FILTER_PCF5,
		CANVAS_LIGHT_FILTER_PCF7,
		CANVAS_LIGHT_FILTER_PCF9,
		CANVAS_LIGHT_FILTER_PCF13,
	};

	enum CanvasOccluderPolygonCullMode : int {
		CANVAS_OCCLUDER_POLYGON_CULL_DISABLED,
		CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE,
		CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE,
	};

	enum RenderInfo : int {
		INFO_OBJECTS_IN_FRAME,
		INFO_VERTICES_IN_FRAME,
		INFO_MATERIAL_CHANGES_IN_FRAME,
		INFO_SHADER_CHANGES_IN_FRAME,
		INFO_SURFACE_CHANGES_IN_FRAME,
		INFO_DRAW_CALLS_IN_FRAME,
		INFO_2D_ITEMS_IN_FRAME,
		INFO_2D_DRAW_CALLS_IN_FRAME,
		INFO_USAGE_VIDEO_MEM_TOTAL,
		INFO_VIDEO_MEM_USED,
		INFO_TEXTURE_MEM_USED,
		INFO_VERTEX_MEM_USED,
	};

	enum Features : int {
		FEATURE_SHADERS,
		FEATURE_MULTITHREADED,
	};

	// The multimesh formats are fixed to int: a multimesh passes on
	// whatever number its file or script gave, and the storage lays a
	// format without a name out as 3D, without colour or custom data.
	enum MultimeshTransformFormat : int {
		MULTIMESH_TRANSFORM_2D,
		MULTIMESH_TRANSFORM_3D,
	};

	enum MultimeshColorFormat : int {
		MULTIMESH_COLOR_NONE,
		MULTIMESH_COLOR_8BIT,
		MULTIMESH_COLOR_FLOAT,
		MULTIMESH_COLOR_MAX,
	};

	enum MultimeshCustomDataFormat : int {
		MULTIMESH_CUSTOM_DATA_NONE,
		MULTIMESH_CUSTOM_DATA_8BIT,
		MULTIMESH_CUSTOM_DATA_FLOAT,
		MULTIMESH_CUSTOM_DATA_MAX,
	};

	// Fixed to int: the nodes pass on whatever number they were given, and
	// the renderers treat a number of neither name as no order or no update.
	enum ReflectionProbeUpdateMode : int {
		REFLECTION_PROBE_UPDATE_ONCE,
		REFLECTION_PROBE_UPDATE_ALWAYS,
	};

	enum ParticlesDrawOrder : int {
		PARTICLES_DRAW_ORDER_INDEX,
		PARTICLES_DRAW_ORDER_LIFETIME,
		PARTICLES_DRAW_ORDER_VIEW_DEPTH,
	};

	// The environment's enumerations are fixed to int: an environment
	// passes on whatever number its file or script gave.
	enum EnvironmentBG : int {
		ENV_BG_CLEAR_COLOR,
		ENV_BG_COLOR,
		ENV_BG_SKY,
		ENV_BG_COLOR_SKY,
		ENV_BG_CANVAS,
		ENV_BG_KEEP,
		ENV_BG_CAMERA_FEED,
		ENV_BG_MAX,
	};

	enum EnvironmentDOFBlurQuality : int {
		ENV_DOF_BLUR_QUALITY_LOW,
		ENV_DOF_BLUR_QUALITY_MEDIUM,
		ENV_DOF_BLUR_QUALITY_HIGH,
	};

	enum EnvironmentGlowBlendMode : int {
		GLOW_BLEND_MODE_ADDITIVE,
		GLOW_BLEND_MODE_SCREEN,
		GLOW_BLEND_MODE_SOFTLIGHT,
		GLOW_BLEND_MODE_REPLACE,
	};

	enum EnvironmentToneMapper : int {
		ENV_TONE_MAPPER_LINEAR,
		ENV_TONE_MAPPER_REINHARD,
		ENV_TONE_MAPPER_FILMIC,
		ENV_TONE_MAPPER_ACES,
	};

	enum EnvironmentSSAOQuality : int {
		ENV_SSAO_QUALITY_LOW,
		ENV_SSAO_QUALITY_MEDIUM,
		ENV_SSAO_QUALITY_HIGH,
	};

	enum EnvironmentSSAOBlur : int {
		ENV_SSAO_BLUR_DISABLED,
		ENV_SSAO_BLUR_1x1,
		ENV_SSAO_BLUR_2x2,
		ENV_SSAO_BLUR_3x3,
	};

	// One texture of the usage report (texture_debug_usage).
	struct TextureInfo {
		RID texture;
		uint32_t width = 0;
		uint32_t height = 0;
		uint32_t depth = 0; // 0 for a texture without depth
		Image::Format format = Image::FORMAT_L8;
		int bytes = 0; // size of the stored data
		String path; // as given to texture_set_path
	};

	// A texture's detection callback; the storage keeps it with its opaque pointer.
	typedef void (*TextureDetectCallback)(void *);

	// The generated operations. Rows marked "d" in the table are declared
	// below by hand, with the default arguments callers rely on.
#define QV_RS_DECL_P(R, n, P, c) virtual R n P c = 0;
#define QV_RS_DECL_Q QV_RS_DECL_P
#define QV_RS_DECL_R QV_RS_DECL_P
#define QV_RS_DECL_D QV_RS_DECL_P
#define QV_RS_DECL_W QV_RS_DECL_P
#define QV_RS_DECL_H QV_RS_DECL_P
#define QV_RS_DECL_N(R, n, P, c) virtual R n P c;
#define QV_RS_DECL_Qd(R, n, P, c)
#define QV_RS_DECL_Rd(R, n, P, c)
#define QV_RS_DECL_Nd(R, n, P, c)
#define QV_RS_DECL_Hd(R, n, P, c)
#define QV_RS_X(f, t, c, R, n, P, A, T) QV_RS_DECL_##f(R, n, P, QV_RS_CONST(c))
	QV_RS_OPS
#undef QV_RS_X
#undef QV_RS_DECL_P
#undef QV_RS_DECL_Q
#undef QV_RS_DECL_R
#undef QV_RS_DECL_D
#undef QV_RS_DECL_W
#undef QV_RS_DECL_H
#undef QV_RS_DECL_N
#undef QV_RS_DECL_Qd
#undef QV_RS_DECL_Rd
#undef QV_RS_DECL_Nd
#undef QV_RS_DECL_Hd

	virtual void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, TextureType p_type, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT) = 0;
	virtual void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer = 0) = 0;
	virtual void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_src_x, int p_src_y, int p_src_w, int p_src_h, int p_dst_x, int p_dst_y, int p_dst_mip, int p_layer = 0) = 0;
	virtual Ref<Image> texture_get_data(RID p_texture, int p_layer = 0) const = 0;
	virtual void mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_format = ARRAY_COMPRESS_DEFAULT);
	virtual void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes = Vector<PoolVector<uint8_t>>(), const Vector<AABB> &p_bone_aabbs = Vector<AABB>()) = 0;
	virtual void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_data_format = MULTIMESH_CUSTOM_DATA_NONE) = 0;
	virtual void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture = RID()) = 0;
	virtual void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton = false) = 0;
	virtual void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect = Rect2(), int p_screen = 0) = 0;
	virtual void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy = 1.0, float p_sky_contribution = 0.0) = 0;
	virtual Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario = RID()) const = 0;
	virtual Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario = RID()) const = 0;
	virtual Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario = RID()) const = 0;
	virtual void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect = Rect2()) = 0;
	virtual void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false) = 0;
	virtual void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false) = 0;
	virtual void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false) = 0;
	virtual void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, RID p_normal_map = RID(), bool p_clip_uv = true) = 0;
	virtual void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, NinePatchAxisMode p_x_axis_mode = NINE_PATCH_STRETCH, NinePatchAxisMode p_y_axis_mode = NINE_PATCH_STRETCH, bool p_draw_center = true, const Color &p_modulate = Color(1, 1, 1), RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width = 1.0, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), RID p_texture = RID(), RID p_normal_map = RID(), bool p_antialiased = false) = 0;
	virtual void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), const Vector<int> &p_bones = Vector<int>(), const Vector<float> &p_weights = Vector<float>(), RID p_texture = RID(), int p_count = -1, RID p_normal_map = RID(), bool p_antialiased = false, bool p_antialiasing_use_indices = false) = 0;
	virtual void canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform = Transform2D(), const Color &p_modulate = Color(1, 1, 1), RID p_texture = RID(), RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture = RID(), RID p_normal_map = RID()) = 0;
	virtual void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) = 0;
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) = 0;

	// A new 2D texture holding p_image (not relayed itself: its three calls are).
	RID texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT);

	// One glyph of a text run: where it is drawn and the texels of the page.
	struct GlyphRect {
		Rect2 rect;
		Rect2 source;
	};
	// Records, in order, what canvas_item_add_texture_rect_region(p_item,
	// rect, p_texture, source, p_modulate, false, RID(), false) records for
	// each of p_glyphs[0, p_count). Text drawing's own entry, not offered to
	// scripts: the glyphs are the caller's until the call returns. This body
	// makes those calls one by one; the working server looks the item up once.
	virtual void canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate);

	void set_render_loop_enabled(bool p_enabled) { render_loop_enabled = p_enabled; }
	bool is_render_loop_enabled() const { return render_loop_enabled; }

	RedoruRezize();
	~RedoruRezize() override;
};

// The server's types under their short names, for the driver interfaces
// that declare operations from the table.
#define QV_RS_TYPES \
	typedef RedoruRezize::CubeMapSide CubeMapSide; \
	typedef RedoruRezize::TextureType TextureType; \
	typedef RedoruRezize::TextureFlags TextureFlags; \
	typedef RedoruRezize::ShaderMode ShaderMode; \
	typedef RedoruRezize::ArrayType ArrayType; \
	typedef RedoruRezize::ArrayFormat ArrayFormat; \
	typedef RedoruRezize::PrimitiveType PrimitiveType; \
	typedef RedoruRezize::BlendShapeMode BlendShapeMode; \
	typedef RedoruRezize::LightType LightType; \
	typedef RedoruRezize::LightParam LightParam; \
	typedef RedoruRezize::LightBakeMode LightBakeMode; \
	typedef RedoruRezize::LightOmniShadowMode LightOmniShadowMode; \
	typedef RedoruRezize::LightOmniShadowDetail LightOmniShadowDetail; \
	typedef RedoruRezize::LightDirectionalShadowMode LightDirectionalShadowMode; \
	typedef RedoruRezize::LightDirectionalShadowDepthRangeMode LightDirectionalShadowDepthRangeMode; \
	typedef RedoruRezize::ViewportUpdateMode ViewportUpdateMode; \
	typedef RedoruRezize::ViewportClearMode ViewportClearMode; \
	typedef RedoruRezize::ViewportMSAA ViewportMSAA; \
	typedef RedoruRezize::ViewportUsage ViewportUsage; \
	typedef RedoruRezize::ViewportRenderInfo ViewportRenderInfo; \
	typedef RedoruRezize::ViewportDebugDraw ViewportDebugDraw; \
	typedef RedoruRezize::ScenarioDebugMode ScenarioDebugMode; \
	typedef RedoruRezize::InstanceType InstanceType; \
	typedef RedoruRezize::InstanceFlags InstanceFlags; \
	typedef RedoruRezize::ShadowCastingSetting ShadowCastingSetting; \
	typedef RedoruRezize::NinePatchAxisMode NinePatchAxisMode; \
	typedef RedoruRezize::CanvasLightMode CanvasLightMode; \
	typedef RedoruRezize::CanvasLightShadowFilter CanvasLightShadowFilter; \
	typedef RedoruRezize::CanvasOccluderPolygonCullMode CanvasOccluderPolygonCullMode; \
	typedef RedoruRezize::RenderInfo RenderInfo; \
	typedef RedoruRezize::Features Features; \
	typedef RedoruRezize::MultimeshTransformFormat MultimeshTransformFormat; \
	typedef RedoruRezize::MultimeshColorFormat MultimeshColorFormat; \
	typedef RedoruRezize::MultimeshCustomDataFormat MultimeshCustomDataFormat; \
	typedef RedoruRezize::ReflectionProbeUpdateMode ReflectionProbeUpdateMode; \
	typedef RedoruRezize::ParticlesDrawOrder ParticlesDrawOrder; \
	typedef RedoruRezize::EnvironmentBG EnvironmentBG; \
	typedef RedoruRezize::EnvironmentDOFBlurQuality EnvironmentDOFBlurQuality; \
	typedef RedoruRezize::EnvironmentGlowBlendMode EnvironmentGlowBlendMode; \
	typedef RedoruRezize::EnvironmentToneMapper EnvironmentToneMapper; \
	typedef RedoruRezize::EnvironmentSSAOQuality EnvironmentSSAOQuality; \
	typedef RedoruRezize::EnvironmentSSAOBlur EnvironmentSSAOBlur; \
	typedef RedoruRezize::TextureInfo TextureInfo; \
	typedef RedoruRezize::TextureDetectCallback TextureDetectCallback;

// The server, for the many callers that talk to it on every line.
inline RedoruRezize *_rs() {
	return RedoruRezize::get_singleton();
}

#endif // QV_REDORU_REZIZE_H
