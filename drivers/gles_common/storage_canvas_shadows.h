#ifndef QV_STORAGE_CANVAS_SHADOWS_H
#define QV_STORAGE_CANVAS_SHADOWS_H

// The shadow map of one 2D light, as both GL drivers make it: distances in
// a texture of size x 16 texels (one float each, or packed into four bytes
// where float targets cannot render), drawn through a framebuffer with a
// depth renderbuffer. GL names are 0 for none and belong to the record.

#include "core/templates/rid_owner.h"
#include "drivers/gl_loader/gl_loader.h"

struct CanvasLightShadowBuffer : public RID_Data {
	int size = 0; // texels across, > 0
	int height = 16;
	GLuint fbo = 0;
	GLuint depth = 0; // renderbuffer
	GLuint distance = 0; // texture
};

// How a driver's GL makes the buffer.
struct CanvasLightShadowFormats {
	GLenum depth_format; // of the renderbuffer
	bool rgba; // distances packed into four bytes
	GLenum rgba_internal_format; // the texture's internal format then
};

// A new buffer p_width texels across (at most p_max_size; 0: no limit);
// empty, reported, for a width below 1 or a framebuffer GL refuses. Leaves
// p_system_fbo bound.
RID canvas_light_shadow_create(RID_Owner<CanvasLightShadowBuffer> &p_owner, int p_width, int p_max_size, const CanvasLightShadowFormats &p_formats, GLuint p_system_fbo);
// Frees the buffer behind p_rid with its GL objects; false for another handle.
bool canvas_light_shadow_free(RID_Owner<CanvasLightShadowBuffer> &p_owner, RID p_rid);
// Deletes an occluder's index and vertex buffers when they were made (0:
// an outline without points never had any), as its record goes.
void canvas_occluder_delete_buffers(GLuint p_vertex_buffer, GLuint p_index_buffer);

#endif // QV_STORAGE_CANVAS_SHADOWS_H
