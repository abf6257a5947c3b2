// Shadow atlases (slots of four quadrants handed to omni and spot lights by
// how much of the screen they cover) and the directional shadow map that
// every directional light of a scene shares.

#include "drivers/gles2/rasterizer_scene_gles2.h"

int RasterizerSceneGLES2::_shadow_power_of_2(int p_requested) {
	// Past 2^30 the next power of two no longer fits an int (it wrapped to a
	// negative side).
	return int(next_power_of_2(uint32_t(CLAMP(p_requested, 0, 1 << 30))));
}

int RasterizerSceneGLES2::_shadow_map_size(int p_requested) const {
	// Past the GL's largest texture the map gets no storage (GL_INVALID_VALUE,
	// an incomplete framebuffer, no shadows) or, on some drivers, crashes.
	// The largest side that works is used instead.
	const int size = _shadow_power_of_2(p_requested);
	const int largest = storage->caps.max_texture_size;
	return largest > 0 ? MIN(size, int(previous_power_of_2(uint32_t(largest)))) : size;
}

void RasterizerSceneGLES2::_shadow_atlas_release_gl(ShadowAtlas *p_atlas) {
	const GLFunctions &gl = GLLoader::gl;
	if (!p_atlas->fbo) {
		return;
	}
	if (storage->caps.rgba_3d_shadows) {
		gl.DeleteRenderbuffers(1, &p_atlas->depth);
	} else {
		gl.DeleteTextures(1, &p_atlas->depth);
	}
	gl.DeleteFramebuffers(1, &p_atlas->fbo);
	if (p_atlas->color) {
		gl.DeleteTextures(1, &p_atlas->color);
	}
	p_atlas->depth = 0;
	p_atlas->fbo = 0;
	p_atlas->color = 0;
}

void RasterizerSceneGLES2::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_COND(p_size < 0);
	p_size = _shadow_map_size(p_size);
	if (p_size == shadow_atlas->size) {
		return;
	}
	_shadow_atlas_release_gl(shadow_atlas);
	_shadow_atlas_forget_all(shadow_atlas, p_atlas);

	shadow_atlas->size = p_size;
	if (!p_size) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES2::Capabilities &caps = storage->caps;
	gl.GenFramebuffers(1, &shadow_atlas->fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo);
	gl.ActiveTexture(GL_TEXTURE0);
	if (caps.rgba_3d_shadows) {
		gl.GenRenderbuffers(1, &shadow_atlas->depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, shadow_atlas->depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, caps.depth_internal_format, p_size, p_size);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadow_atlas->depth);
		gl.GenTextures(1, &shadow_atlas->color);
		gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p_size, p_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadow_atlas->color, 0);
	} else {
		gl.GenTextures(1, &shadow_atlas->depth);
		gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->depth);
		gl.TexImage2D(GL_TEXTURE_2D, 0, caps.depth_internal_format, p_size, p_size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_atlas->depth, 0);
	}
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.Viewport(0, 0, p_size, p_size);
	gl.DepthMask(GL_TRUE);
	gl.ClearDepth(0.0f);
	gl.Clear(GL_DEPTH_BUFFER_BIT);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}
