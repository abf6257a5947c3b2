// Reflection probe instances of the 2.1 3D renderer: six 2D face targets
// the scene frame draws into, then copied into one cube map whose mip
// levels are filtered by roughness, all in one post-process call.

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles_common/gl_objects.h"

RID RasterizerSceneGLES2::reflection_probe_instance_create(RID p_probe) {
	RasterizerStorageGLES2::ReflectionProbe *probe = storage ? storage->reflection_probe_owner.get_or_null(p_probe) : nullptr;
	// Checked before any GL object is generated, so a failed call leaves nothing to free.
	ERR_FAIL_COND_V(!probe, RID());
	const GLFunctions &gl = GLLoader::gl;
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.create();
	rpi->probe_ptr = probe;
	rpi->probe = p_probe;
	// Only names are generated here. Their storage, and the cube map itself, come from
	// reflection_probe_instance_begin_render once the resolution is known.
	gl.GenFramebuffers(6, rpi->fbo);
	gl.GenTextures(6, rpi->color);
	gl.GenRenderbuffers(1, &rpi->depth);
	rpi->self = reflection_probe_instance_owner.make_rid(rpi);
	return rpi->self;
}

void RasterizerSceneGLES2::reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND(!rpi);
	rpi->transform = p_transform;
}

bool RasterizerSceneGLES2::reflection_probe_instance_needs_redraw(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	// A changed resolution keeps this true until begin_render has rebuilt the textures, and update
	// mode ALWAYS keeps it true on every call.
	const bool needs = rpi->probe_ptr->resolution != rpi->current_resolution || rpi->dirty || rpi->probe_ptr->update_mode == RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS;
	// Asking consumes the dirty flag, so a second call may answer false for the same change. The
	// caller has to act on the first answer.
	rpi->dirty = false;
	return needs;
}

bool RasterizerSceneGLES2::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	rpi->render_step = 0;
	const int r = rpi->probe_ptr->resolution;
	// At an unchanged size the existing textures and framebuffers are reused, and only render_step
	// starts over.
	if (r == rpi->current_resolution) {
		return true;
	}
	const GLFunctions &gl = GLLoader::gl;
	rpi->current_resolution = r;
	gl.ActiveTexture(GL_TEXTURE0);
	// One depth buffer is attached to all six face framebuffers, so the faces have to be drawn one
	// after another.
	gl.BindRenderbuffer(GL_RENDERBUFFER, rpi->depth);
	gl.RenderbufferStorage(GL_RENDERBUFFER, storage->caps.depth_internal_format, r, r);
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	if (rpi->cubemap) {
		gl.DeleteTextures(1, &rpi->cubemap);
	}
	gl.GenTextures(1, &rpi->cubemap);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap);
	for (GLenum face : gl_cube_face_targets) {
		gl.TexImage2D(face, 0, GL_RGB, r, r, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
	}
	// This allocates the smaller levels of the cube map, which the post-process step later copies
	// into. It needs all six faces defined at one size first.
	gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
	for (int k = 0; k < 6; k++) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, rpi->fbo[k]);
		gl.BindTexture(GL_TEXTURE_2D, rpi->color[k]);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, r, r, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		// The default minifying filter expects mipmaps, and with just one level the texture would
		// count as incomplete when sampled.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rpi->color[k], 0);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rpi->depth);
		if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
			ERR_PRINT("Condition \"status != 0x8CD5\" is true. Continuing.");
		}
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	return true;
}

bool RasterizerSceneGLES2::reflection_probe_instance_postprocess_step(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	// A resolution of 0 means begin_render has not built the textures yet, so there is nothing to
	// copy.
	ERR_FAIL_COND_V(rpi->current_resolution == 0, false);
	const GLFunctions &gl = GLLoader::gl;
	int size = rpi->probe_ptr->resolution;
	// The faces were drawn at the resolution begin_render built; a probe
	// resized since then is copied at the size its textures have.
	size = MIN(size, rpi->current_resolution);

	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_BLEND);
	gl.DepthMask(GL_FALSE);
	for (int i = 0; i < 8; i++) { // the surface arrays
		gl.DisableVertexAttribArray(i);
	}

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, rpi->cubemap);
	// Without mipmaps in the filter, sampling stays on level 0 while the loop below writes the
	// other levels. The mipmapped filter is put back at the end.
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	for (int k = 0; k < 6; k++) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, rpi->fbo[k]);
		gl.Viewport(0, 0, size, size);
		// Copies from the framebuffer bound just above into level 0 of the matching cube face,
		// which the roughness filter then reads.
		gl.CopyTexSubImage2D(gl_cube_face_targets[k], 0, 0, 0, 0, 0, size, size);
	}

	CubemapFilterShaderGLES2 &filter = storage->programs.cubemap_filter;
	gl.ActiveTexture(GL_TEXTURE1);
	gl.BindTexture(GL_TEXTURE_2D, storage->defaults.radical_inverse_tex);
	filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
	filter.bind();
	gl.BindFramebuffer(GL_FRAMEBUFFER, storage->defaults.filter_fbo);

	int level = 1;
	// Size 128 gives levels 1 to 7 with sizes 64 down to 1. Roughness is level / 5, so level 1
	// gets 0.2, level 5 gets 1, and levels 6 and 7 are clamped to 1.
	for (int s = size >> 1; s > 0; s >>= 1, level++) {
		gl.ActiveTexture(GL_TEXTURE3);
		gl.BindTexture(GL_TEXTURE_2D, storage->defaults.filter_color);
		// The scratch texture is resized for each level and bound on unit 3, so the cube map keeps
		// its place on unit 0.
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, s, s, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, storage->defaults.filter_color, 0);
		gl.Viewport(0, 0, s, s);
		// CopyTexSubImage2D works on the active unit, so unit 0 with the cube map has to be
		// current before the faces are drawn and copied.
		gl.ActiveTexture(GL_TEXTURE0);
		for (int k = 0; k < 6; k++) {
			storage->bind_quad_array();
			filter.set_uniform(CubemapFilterShaderGLES2::FACE_ID, k);
			filter.set_uniform(CubemapFilterShaderGLES2::ROUGHNESS, CLAMP(level / 5.0f, 0.0f, 1.0f));
			filter.set_uniform(CubemapFilterShaderGLES2::Z_FLIP, false);
			gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
			gl.CopyTexSubImage2D(gl_cube_face_targets[k], level, 0, 0, 0, 0, s, s);
		}
	}

	// The filter change reaches the cube map only through unit 0, where it is still bound.
	gl.ActiveTexture(GL_TEXTURE0);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.ActiveTexture(GL_TEXTURE3);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.ActiveTexture(GL_TEXTURE1);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	// All faces and levels are finished in this one call, and true tells the caller that no
	// further step is needed.
	return true;
}

void RasterizerSceneGLES2::_free_reflection_probe_instance(ReflectionProbeInstance *p_rpi) {
	const GLFunctions &gl = GLLoader::gl;
	gl.DeleteFramebuffers(6, p_rpi->fbo);
	gl.DeleteTextures(6, p_rpi->color);
	// The cube map exists only if begin_render ran at least once, while the other objects were
	// generated together with the instance.
	if (p_rpi->cubemap) {
		gl.DeleteTextures(1, &p_rpi->cubemap);
	}
	gl.DeleteRenderbuffers(1, &p_rpi->depth);
	// The atlas index is released by handle, so self is still needed here. The record itself is
	// not destroyed in this method.
	reflection_probe_release_atlas_index(p_rpi->self);
}
