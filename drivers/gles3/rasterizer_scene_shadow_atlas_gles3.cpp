// Shadow atlases (square slots of four quadrants handed to omni and spot
// lights by how much of the screen they cover) and the directional shadow
// that every directional light of a scene shares.

#include "drivers/gles3/rasterizer_scene_gles3.h"

// Resizing drops the old depth texture and framebuffer and makes new ones; no shadow drawn earlier
// carries over.
void RasterizerSceneGLES3::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_COND(p_size < 0);
	// Rounded up before the comparison, so asking for 1000 on a 1024 atlas returns early and keeps
	// its shadows.
	p_size = int(next_power_of_2(uint32_t(p_size)));
	if (p_size == shadow_atlas->size) {
		return;
	}
	if (shadow_atlas->fbo) {
		GLLoader::gl.DeleteTextures(1, &shadow_atlas->depth);
		GLLoader::gl.DeleteFramebuffers(1, &shadow_atlas->fbo);
		shadow_atlas->depth = 0;
		shadow_atlas->fbo = 0;
	}
	// Called while size still holds the old value and ahead of the return for 0, so it runs on
	// every real change of size.
	_shadow_atlas_forget_all(shadow_atlas, p_atlas);

	shadow_atlas->size = p_size;
	// Size 0 leaves fbo at 0, which the next resize reads as nothing to delete.
	if (!p_size) {
		return;
	}
	GLLoader::gl.GenFramebuffers(1, &shadow_atlas->fbo);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	GLLoader::gl.GenTextures(1, &shadow_atlas->depth);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->depth);
	// Null data just reserves storage; the texels are undefined until the clear below.
	GLLoader::gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, p_size, p_size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_atlas->depth, 0);
	GLLoader::gl.Viewport(0, 0, p_size, p_size);
	GLLoader::gl.ClearDepth(0.0f);
	GLLoader::gl.Clear(GL_DEPTH_BUFFER_BIT);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}
