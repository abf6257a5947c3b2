// Skies of the OpenGL 2.1 storage: the radiance cube map is rendered from
// the panorama inside sky_set_texture, level by level, each face drawn into
// the scratch target and copied into the cube map (never a render target).

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles_common/gl_objects.h"

#include "core/base/error_macros.h"

namespace {

void _gles2_sky_sampler(GLenum p_target, GLint p_min, GLint p_mag) {
	const GLFunctions &gl = GLLoader::gl;
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_MIN_FILTER, p_min);
	gl.TexParameteri(p_target, GL_TEXTURE_MAG_FILTER, p_mag);
}
} // namespace

RID RasterizerStorageGLES2::sky_create() {
	Sky *sky = sky_owner.create();
	return sky_owner.make_rid(sky);
}

void RasterizerStorageGLES2::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	const GLFunctions &gl = GLLoader::gl;
	Sky *sky = sky_owner.get_or_null(p_sky);
	ERR_FAIL_COND(!sky);
	if (sky->panorama.is_valid()) {
		sky->panorama = RID();
		gl.DeleteTextures(1, &sky->radiance);
		sky->radiance = 0;
	}
	if (!p_panorama.is_valid()) {
		return;
	}
	// A handle that names no texture has no record: binding it below would
	// read its target and GL name through a null pointer. Refused.
	Texture *texture = texture_owner.get_or_null(p_panorama);
	ERR_FAIL_COND(!texture);
	sky->panorama = p_panorama;

	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_BLEND);
	for (int i = 0; i < 8; i++) {
		gl.DisableVertexAttribArray(i);
	}

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	_gles2_sky_sampler(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
	gl.ActiveTexture(GL_TEXTURE1);
	gl.BindTexture(GL_TEXTURE_2D, defaults.radical_inverse_tex);
	_gles2_sky_sampler(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST);

	gl.ActiveTexture(GL_TEXTURE2);
	gl.GenTextures(1, &sky->radiance);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, sky->radiance);
	int size = p_radiance_size / 2;
	// Defined in GL's order of the faces (+X first).
	for (int i = 0; i < 6; i++) {
		gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
	}
	// Faces of no size (a radiance size below 2) are not cube complete:
	// glGenerateMipmap would raise GL_INVALID_OPERATION, left pending for the
	// next error check to blame on some other call. They have no chain to
	// make, so none is asked for.
	if (size > 0) {
		gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
	}
	_gles2_sky_sampler(GL_TEXTURE_CUBE_MAP, GL_LINEAR, GL_LINEAR);

	gl.BindFramebuffer(GL_FRAMEBUFFER, defaults.filter_fbo);
	CubemapFilterShaderGLES2 &filter = programs.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, true);
	filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, true);
	filter.bind();

	if (p_radiance_size > 1) {
		gl.ActiveTexture(GL_TEXTURE3);
		gl.BindTexture(GL_TEXTURE_2D, defaults.filter_color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, defaults.filter_color, 0);
		for (int level = 0; size > 0; level++) {
			gl.Viewport(0, 0, size, size);
			bind_quad_array();
			gl.ActiveTexture(GL_TEXTURE2);
			for (int face = 0; face < 6; face++) {
				filter.set_uniform(CubemapFilterShaderGLES2::FACE_ID, face);
				filter.set_uniform(CubemapFilterShaderGLES2::ROUGHNESS, MIN(level / 5.0f, 1.0f));
				filter.set_uniform(CubemapFilterShaderGLES2::Z_FLIP, false);
				gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
				gl.CopyTexSubImage2D(gl_cube_face_targets[face], level, 0, 0, 0, 0, size, size);
			}
			size >>= 1;
			if (size == 0) {
				break;
			}
			gl.ActiveTexture(GL_TEXTURE3);
			gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, defaults.filter_color, 0);
			if (level == 0) {
				// Further levels filter the cube map's unfiltered level 0.
				gl.ActiveTexture(GL_TEXTURE0);
				gl.BindTexture(GL_TEXTURE_CUBE_MAP, sky->radiance);
				filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
				filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, false);
				filter.bind();
			}
		}
	}
	filter.set_conditional(CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES2::USE_DIRECT_WRITE, false);

	gl.ActiveTexture(GL_TEXTURE2);
	_gles2_sky_sampler(GL_TEXTURE_CUBE_MAP, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
	const int units[4] = { 2, 3, 1, 0 };
	for (int unit : units) {
		gl.ActiveTexture(GL_TEXTURE0 + unit);
		gl.BindTexture(GL_TEXTURE_2D, 0);
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	texture_set_flags(p_panorama, texture->flags);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
}
