#ifndef QV_CANVAS_GL_STEPS_H
#define QV_CANVAS_GL_STEPS_H

// GL steps both drivers' 2D renderers take alike: the blend of a light's
// pass, the state and bands of a 2D shadow map, the culled side of an
// occluder, the shared quad index list of rect batches, the scissor and the
// wrap of tiled batches.

#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles_common/canvas_light_rules.h"
#include "drivers/gles_common/rasterizer_canvas_common.h"
#include "servers/redoru_rezize.h"

// Equation and factors of a light pass by light mode (add and sub add the
// source's share, mix and mask mix by its alpha), alpha blended alike.
void canvas_gl_light_blend(RedoruRezize::CanvasLightMode p_mode);

// An item's blend by its canvas shader's mode: 0 mix, 1 add, 2 sub, 3 mul,
// 4 premultiplied alpha (anything else mixes); an opaque target keeps its
// alpha (ZERO, ONE).
void canvas_gl_item_blend(int p_mode, bool p_transparent_target);

// The state a shadow map is drawn with (depth test and writes, no blend,
// scissor, dither or culling), its framebuffer bound and cleared to the
// far distance.
void canvas_gl_shadow_begin(GLuint p_fbo, int p_width, int p_height);
// The band of rows view p_index (0 to 3) of a shadow map draws into.
void canvas_gl_shadow_band(int p_index, int p_width, int p_height);
// The four views of a shadow map, each in its band: p_view(projection)
// draws one when p_draw (a program is bound); the first view's projection
// goes to r_first (the light samples its map with it).
template <class T_VIEW>
void canvas_gl_shadow_views(float p_near, float p_far, CameraMatrix *r_first, int p_width, int p_height, bool p_draw, T_VIEW p_view) {
	for (int i = 0; i < 4; i++) {
		const CameraMatrix projection = canvas_shadow_view(i, p_near, p_far);
		if (i == 0 && r_first) {
			*r_first = projection;
		}
		canvas_gl_shadow_band(i, p_width, p_height);
		if (p_draw) {
			p_view(projection);
		}
	}
}
// Switches face culling to p_wanted when it differs from r_current.
void canvas_gl_occluder_cull(RedoruRezize::CanvasOccluderPolygonCullMode &r_current, RedoruRezize::CanvasOccluderPolygonCullMode p_wanted);

// The batcher's vertex buffer, given p_bytes of storage (none for 0: each
// flush gives it its data anyway).
GLuint canvas_gl_batch_vertex_buffer(uint32_t p_bytes);

// A static buffer of 16-bit quad indices 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
// for p_quads quads (at most 16384: a flush never holds more).
GLuint canvas_gl_quad_index_buffer(uint32_t p_quads);

// Scissoring on for a box; off.
void canvas_gl_scissor(const CanvasScissorBox &p_box);
void canvas_gl_scissor_off();
// The wrap of the 2D texture bound: repeat for a tiled batch of a texture
// that clamps, then clamp again after its draw.
void canvas_gl_tile_wrap(bool p_repeat);

#endif // QV_CANVAS_GL_STEPS_H
