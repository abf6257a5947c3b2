#ifndef QV_RASTERIZER_CANVAS_BASE_GLES2_H
#define QV_RASTERIZER_CANVAS_BASE_GLES2_H

// RasterizerCanvasBaseGLES2: the state and low-level draws of the OpenGL
// 2.1 driver's 2D renderer: the streamed vertex and index buffers, the
// canvas, 2D-shadow and lens programs, the common uniforms (sent as plain
// uniforms of the bound program: there are no uniform buffers or vertex
// arrays on this GL), texture binding on the units counted down from the
// top of the range, texture-rect quads, the screen copy for SCREEN_TEXTURE
// and the window's margins.
//
// Used on the thread that owns the GL context.

#include "drivers/gles2/program_classes_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles_common/rasterizer_canvas_common.h"

class RasterizerCanvasBaseGLES2 : public RasterizerCanvasCommon {
public:
	GLuint quad_buffer = 0; // (0, 0), (0, 1), (1, 1), (1, 0)
	GLuint stream_buffer = 0;
	GLuint stream_index_buffer = 0;
	uint32_t stream_buffer_size = 0; // bytes
	uint32_t stream_index_buffer_size = 0;
	GLuint ninepatch_buffer = 0;
	GLuint ninepatch_index_buffer = 0;

	struct Uniforms {
		Transform projection_matrix;
		Transform2D modelview_matrix;
		Transform2D extra_matrix;
		Color final_modulate = Color(1, 1, 1, 1);
		float time = 0;
	} uniform_values;

	CanvasShaderGLES2 canvas_program;
	CanvasShadowShaderGLES2 shadow_program;
	LensDistortedShaderGLES2 lens_program;

	bool use_texture_rect = false;
	bool use_attrib_light_angle = false;
	bool use_attrib_modulate = false;
	bool use_attrib_large_vertex = false;
	bool use_ninepatch = false;
	bool use_skeleton = false;
	Transform2D skeleton_transform;
	Transform2D skeleton_transform_inverse;
	int skeleton_texture_size[2] = { 0, 0 };
	RID bound_texture; // empty: the default white
	RID bound_normal_map; // empty: the default flat normal
	RasterizerStorageGLES2::Texture *bound_texture_record = nullptr;
	const Light *light_pass_light = nullptr; // while set, the light uniforms are sent
	bool light_pass_shadow = false;
	bool transparent_target = false;

	RasterizerScene *scene_render = nullptr;
	RasterizerStorageGLES2 *storage = nullptr;

	void initialize();
	void canvas_begin() override;
	void canvas_end() override;
	void reset_canvas() override;
	void draw_window_margins(int *p_margins, RID *p_margin_textures) override;
	// Renders the occluders a light sees into its shadow buffer: four
	// 90-degree views around the light, one band of rows each.
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override;
	// This driver has no debug view of the shadow maps.
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override {}

	void _set_uniforms();
	void _set_texture_rect_mode(bool p_texture_rect, bool p_light_angle = false, bool p_modulate = false, bool p_large_vertex = false);
	// Binds the texture on the colour unit and the normal map on the one
	// below; the texture's record, or null for the default white.
	RasterizerStorageGLES2::Texture *_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map);
	// Draws the texture bound on the colour unit into p_dst; p_src in
	// texture coordinates (a negative height flips).
	void draw_generic_textured_rect(const Rect2 &p_dst, const Rect2 &p_src);

	void _draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs, const float *p_light_angles = nullptr);
	void _draw_generic(GLuint p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor);
	void _draw_generic_indices(GLuint p_primitive, const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor);
	void _draw_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const float *p_weights = nullptr, const int *p_bones = nullptr);

	// Copies the current target into its screen-copy texture (p_rect in
	// target pixels; all zeros for the whole target).
	void _copy_screen(const Rect2 &p_rect);
	void _copy_texscreen(const Rect2 &p_rect);

	~RasterizerCanvasBaseGLES2() override {}

private:
	// The streamed arrays one after the other: positions, colours, UVs,
	// weights, bones; the attribute set-up shared by the indexed draws.
	void _upload_stream_arrays(int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const float *p_weights, const int *p_bones);
	void _draw_indexed(GLuint p_primitive, const int *p_indices, int p_index_count);
};

#endif // QV_RASTERIZER_CANVAS_BASE_GLES2_H
