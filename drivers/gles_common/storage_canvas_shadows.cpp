#include "drivers/gles_common/storage_canvas_shadows.h"

namespace {
void canvas_light_shadow_release(const CanvasLightShadowBuffer *p_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	gl.DeleteFramebuffers(1, &p_buffer->fbo);
	gl.DeleteRenderbuffers(1, &p_buffer->depth);
	gl.DeleteTextures(1, &p_buffer->distance);
}
} // namespace

RID canvas_light_shadow_create(RID_Owner<CanvasLightShadowBuffer> &p_owner, int p_width, int p_max_size, const CanvasLightShadowFormats &p_formats, GLuint p_system_fbo) {
	QV_REPORTS_AS("canvas_light_shadow_buffer_create"); // the body of both storages' operation
	const GLFunctions &gl = GLLoader::gl;
	CanvasLightShadowBuffer *cls = p_owner.create();
	cls->size = MIN(p_width, p_max_size > 0 ? p_max_size : p_width);
	cls->height = 16;

	gl.ActiveTexture(GL_TEXTURE0);
	gl.GenFramebuffers(1, &cls->fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, cls->fbo);

	gl.GenRenderbuffers(1, &cls->depth);
	gl.BindRenderbuffer(GL_RENDERBUFFER, cls->depth);
	gl.RenderbufferStorage(GL_RENDERBUFFER, p_formats.depth_format, cls->size, cls->height);
	gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cls->depth);
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);

	gl.GenTextures(1, &cls->distance);
	gl.BindTexture(GL_TEXTURE_2D, cls->distance);
	if (p_formats.rgba) {
		gl.TexImage2D(GL_TEXTURE_2D, 0, p_formats.rgba_internal_format, cls->size, cls->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	} else {
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, cls->size, cls->height, 0, GL_RED, GL_FLOAT, nullptr);
	}
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cls->distance, 0);
	gl.BindTexture(GL_TEXTURE_2D, 0);

	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_system_fbo);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// The objects made for it go with it rather than leak.
		canvas_light_shadow_release(cls);
		p_owner.free(p_owner.make_rid(cls));
		ERR_FAIL_COND_V(status != 0x8CD5, RID());
	}
	return p_owner.make_rid(cls);
}

bool canvas_light_shadow_free(RID_Owner<CanvasLightShadowBuffer> &p_owner, RID p_rid) {
	const CanvasLightShadowBuffer *cls = p_owner.get_or_null(p_rid);
	if (!cls) {
		return false;
	}
	canvas_light_shadow_release(cls);
	p_owner.free(p_rid);
	return true;
}

void canvas_occluder_delete_buffers(GLuint p_vertex_buffer, GLuint p_index_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_index_buffer) {
		gl.DeleteBuffers(1, &p_index_buffer);
	}
	if (p_vertex_buffer) {
		gl.DeleteBuffers(1, &p_vertex_buffer);
	}
}
