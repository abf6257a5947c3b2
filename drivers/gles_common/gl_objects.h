#ifndef QV_GL_OBJECTS_H
#define QV_GL_OBJECTS_H

// Small GL object and state steps and GL name tables both drivers'
// renderers use alike: cube map face targets, primitive modes, a buffer of
// a size, a texture's filter with clamped edges, capabilities and culling.
//
// GL thread only.

#include "drivers/gl_loader/gl_loader.h"
#include "servers/redoru_rezize.h"

// The face targets in layer order 0..5 (-X, +X, -Y, +Y, -Z, +Z).
extern const GLenum gl_cube_face_targets[6];
// GL draw modes by RedoruRezize::PrimitiveType.
extern const GLenum gl_primitive_modes[RedoruRezize::PRIMITIVE_MAX];
// A surface keeps the primitive it was given, whatever its value: one past
// the seven kinds has no mode, and its draw would read beyond the table.
inline bool gl_primitive_known(RedoruRezize::PrimitiveType p_primitive) {
	return uint32_t(p_primitive) < uint32_t(RedoruRezize::PRIMITIVE_MAX);
}

// A new buffer of p_size bytes bound at p_target (p_data may be null),
// left unbound.
GLuint gl_make_buffer(GLenum p_target, GLsizeiptr p_size, const void *p_data, GLenum p_usage);
// The bound texture at p_target filtered by p_filter both ways, its edges
// clamped (the third axis too with p_wrap_r).
void gl_texture_clamped(GLenum p_target, GLint p_filter, bool p_wrap_r);

// p_texture bound at unit 0 as a 2D texture, filtered linearly with its
// edges clamped: how both drivers set up a texture whose pixels come from
// outside (an external texture) before anything samples it.
void gl_texture_external_setup(GLuint p_texture);
// Multiply blending of a 3D draw (the bound blending on): the colour times
// what is there; the alpha too on a transparent target, kept as it is on an
// opaque one.
void gl_blend_multiply(bool p_transparent);
// p_capability on when p_enabled, else off.
void gl_set_capability(GLenum p_capability, bool p_enabled);
// The face culling a draw asks for (none when p_disabled, else of front
// faces when p_front, else of back ones), changing only what differs from
// the state last set, r_disabled and r_front, which it updates.
void gl_set_culling(bool p_disabled, bool p_front, bool &r_disabled, bool &r_front);
// Face culling, the depth test and the scissor off: where a canvas pass
// starts from.
void gl_disable_culling_depth_scissor();
// Unit 0 for one chunk of immediate geometry: the chunk's texture (p_id at
// p_target) bound when p_has_texture, else the material's main 2D texture
// p_main_texture put back once after chunks that had their own.
// r_replaced: whether unit 0 holds a chunk's texture now.
void gl_bind_chunk_texture(bool p_has_texture, GLenum p_target, GLuint p_id, GLuint p_main_texture, bool &r_replaced);

#endif // QV_GL_OBJECTS_H
