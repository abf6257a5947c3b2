#ifndef QV_RASTERIZER_CANVAS_BASE_GLES3_H
#define QV_RASTERIZER_CANVAS_BASE_GLES3_H

// RasterizerCanvasBaseGLES3: the GL state of the 2D renderer: its programs,
// the unit quad, the batch vertex buffer and vertex array, the projection
// of the current target, and the frame begin and end of a canvas pass
// (binding the target, serving its pending clear). Item drawing is the
// derived RasterizerCanvasGLES3.
//
// GL thread only; initialize() after the storage's, finalize() before the
// context goes.

#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles_common/rasterizer_canvas_common.h"

class RasterizerCanvasBaseGLES3 : public RasterizerCanvasCommon {
public:
	RasterizerStorageGLES3 *storage = nullptr;

	struct State {
		CanvasShaderGLES3 canvas_shader;
		LensDistortedShaderGLES3 lens_distorted_shader;
		CanvasShadowShaderGLES3 canvas_shadow_shader;
		float projection[16] = {}; // of the current target, column-major
		// The extra matrix the program applies before the item's transform:
		// the last transform command of an item whose program reads VERTEX.
		float extra_matrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		Size2 target_size; // pixels of the current target
		bool target_transparent = false;
		bool target_vflip = false;
	} state;

	// The canvas program's "CanvasItemData" block: the projection of the
	// current target and the shader time, in a buffer bound at binding 0.
	struct CanvasItemData {
		float projection_matrix[16];
		float time;
		float pad[3];
	} canvas_item_data = {};
	static_assert(sizeof(CanvasItemData) == 80, "CanvasItemData is 80 bytes in std140.");
	GLuint canvas_item_buffer = 0;

	GLuint quad_buffer = 0; // the unit quad, 4 corners
	GLuint quad_array = 0;
	GLuint particle_quad_buffer = 0; // 4 corners of (position, uv) around the origin
	GLuint particle_quad_array = 0;
	GLuint batch_vertex_buffer = 0; // each flush's vertices, in the flush's format
	GLuint batch_index_buffer = 0; // 16-bit quad indices 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
	enum { BATCH_FORMAT_COUNT = 5 };
	GLuint batch_vertex_arrays[BATCH_FORMAT_COUNT] = {}; // one per batch vertex format, by BatchFVF - 1
	// The buffers of geometry streamed outside the batches, of the sizes the
	// project's "rendering/limits/buffers/canvas_polygon_*" settings give
	// (read at initialize; a change applies after a restart).
	// Without batching, lines, polylines, primitives, polygons and circles
	// are drawn command by command through them (_draw_streamed).
	GLuint stream_buffer = 0;
	GLuint stream_index_buffer = 0;
	GLuint stream_generic_array = 0; // over both, its attributes set at each draw
	uint32_t stream_buffer_size = 0; // bytes, at least 144
	uint32_t stream_index_buffer_size = 0; // bytes
	// The program poses points by a skeleton (USE_SKELETON): draws without
	// bones then give every point zero weights, which leaves it as it is.
	bool use_skeleton = false;

	// A light's values as the canvas program's "LightData" block, in a
	// uniform buffer of its own, so a light pass binds one buffer.
	struct LightInternal : public RID_Data {
		struct Data {
			float light_matrix[16];
			float light_local_matrix[16];
			float shadow_matrix[16];
			float light_color[4];
			float light_shadow_color[4];
			float light_pos[2];
			float shadowpixel_size;
			float shadow_gradient;
			float light_height;
			float light_outside_alpha;
			float shadow_distance_mult;
			float pad;
		} light_data; // std140: the block's offsets are the members' offsets
		GLuint light_buffer = 0; // 256 bytes, GL_UNIFORM_BUFFER
	};
	static_assert(sizeof(LightInternal::Data) == 256, "LightData is 256 bytes in std140.");
	RID_Owner<LightInternal> light_internal_owner;

	// Fills the light's block from its frame values (pure; tests read it).
	static void light_internal_fill(LightInternal::Data &r_data, const Light *p_light);
	// Texture units of the built-in samplers (the top of the range).
	int max_texture_units() const;

	// p_vertex_buffer_bytes and p_quads: the batcher's buffer sizes (0 without batching).
	void initialize(uint32_t p_vertex_buffer_bytes, uint32_t p_quads);
	// Both shadow programs read and write the distance format of the
	// storage's shadow maps (set at initialize; again after that changes).
	void apply_shadow_format();
	// The constant attribute values a draw without those arrays reads:
	// white colour and modulate, the identity transform.
	void reset_batch_constants();
	void finalize();

	// Streams p_vertex_count vertices (positions; colours, one per vertex
	// unless p_singlecolor gives all the first, white when null; uvs when
	// given; four bone indices and four weights each when both are given)
	// and draws them as p_primitive, through p_index_count 32-bit indices
	// when p_indices is given, with the program and uniforms bound. Each
	// upload orphans the buffer first. False (nothing drawn) when they do
	// not fit the streamed buffers.
	bool _draw_streamed(GLenum p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const int *p_indices = nullptr, int p_index_count = 0, const int *p_bones = nullptr, const float *p_weights = nullptr);
	// The bytes _draw_streamed uploads for p_vertex_count vertices.
	static uint64_t streamed_bytes(int p_vertex_count, bool p_colors, bool p_uvs, bool p_bones = false) { return uint64_t(p_vertex_count) * (8 + (p_colors ? 16 : 0) + (p_uvs ? 8 : 0) + (p_bones ? 32 : 0)); }

	// Draws the texture bound to unit 0 over a rect of the current target
	// (pixels, y down), sampling p_src (texture space 0..1).
	void draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src);
	// The blend functions of normal alpha mixing for the current target: a
	// transparent target accumulates alpha; an opaque one keeps its alpha,
	// as the GLES2 driver's opaque targets (which hold none) read. Mixed as
	// colour, alpha would drop below 1 wherever something translucent was
	// drawn, and the texture of a viewport made opaque would show through
	// there once drawn elsewhere.
	void set_blend_mix();

	RID light_internal_create() override;
	void light_internal_update(RID p_rid, Light *p_light) override;
	void light_internal_free(RID p_rid) override;
	void canvas_begin() override;
	void canvas_end() override;
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override;
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override;
	void reset_canvas() override;
	void draw_window_margins(int *p_margins, RID *p_margin_textures) override;

protected:
	void _set_projection(float p_width, float p_height, bool p_flip_y);
	void _upload_projection();
	// Uploads canvas_item_data and binds its buffer at the block's binding.
	void _upload_canvas_item_data();
};

#endif // QV_RASTERIZER_CANVAS_BASE_GLES3_H
