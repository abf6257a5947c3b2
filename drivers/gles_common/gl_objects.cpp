/*
 * Wraps short GL call sequences and maps engine values to GL names. Some functions skip calls by
 * means of state the caller keeps and passes by reference, which holds only while nothing else
 * changes that state.
 */
#include "drivers/gles_common/gl_objects.h"

// Negative faces come first here, while GL numbers the positive face of each axis first, so a
// layer must go through this table: layer 0 is -X, not GL_TEXTURE_CUBE_MAP_POSITIVE_X + 0.
const GLenum gl_cube_face_targets[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

const GLenum gl_primitive_modes[RedoruRezize::PRIMITIVE_MAX] = {
	GL_POINTS,
	GL_LINES,
	GL_LINE_STRIP,
	GL_LINE_LOOP,
	GL_TRIANGLES,
	GL_TRIANGLE_STRIP,
	GL_TRIANGLE_FAN,
};

GLuint gl_make_buffer(GLenum p_target, GLsizeiptr p_size, const void *p_data, GLenum p_usage) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	gl.BindBuffer(p_target, buffer);
	gl.BufferData(p_target, p_size, p_data, p_usage);
	gl.BindBuffer(p_target, 0);
	return buffer;
}

void gl_texture_clamped(GLenum p_target, GLint p_filter, bool p_wrap_r) {
	const GLFunctions &gl = GLLoader::gl;
	// GL's default minifying filter expects mipmaps; GL_LINEAR or GL_NEAREST lets a texture with a
	// single level be sampled.
	gl.TexParameteri(p_target, GL_TEXTURE_MIN_FILTER, p_filter);
	gl.TexParameteri(p_target, GL_TEXTURE_MAG_FILTER, p_filter);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	if (p_wrap_r) {
		gl.TexParameteri(p_target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	}
}

void gl_texture_external_setup(GLuint p_texture) {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_texture);
	gl_texture_clamped(GL_TEXTURE_2D, GL_LINEAR, false);
}

void gl_blend_multiply(bool p_transparent) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BlendEquation(GL_FUNC_ADD);
	if (p_transparent) {
		gl.BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
	} else {
		gl.BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
	}
}

void gl_set_capability(GLenum p_capability, bool p_enabled) {
	if (p_enabled) {
		GLLoader::gl.Enable(p_capability);
	} else {
		GLLoader::gl.Disable(p_capability);
	}
}

void gl_set_culling(bool p_disabled, bool p_front, bool &r_disabled, bool &r_front) {
	if (p_disabled != r_disabled) {
		gl_set_capability(GL_CULL_FACE, !p_disabled);
		r_disabled = p_disabled;
	}
	// GL remembers the face while culling is off, so it is tracked apart from the switch above.
	if (p_front != r_front) {
		GLLoader::gl.CullFace(p_front ? GL_FRONT : GL_BACK);
		r_front = p_front;
	}
}

void gl_bind_chunk_texture(bool p_has_texture, GLenum p_target, GLuint p_id, GLuint p_main_texture, bool &r_replaced) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_has_texture) {
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(p_target, p_id);
		// A textured chunk followed by two plain ones gives one bind, one restore, then no call.
		r_replaced = true;
	} else if (r_replaced) {
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, p_main_texture);
		r_replaced = false;
	}
}

void gl_disable_culling_depth_scissor() {
	const GLFunctions &gl = GLLoader::gl;
	// This bypasses the state gl_set_culling tracks, so a caller that keeps r_disabled has to set
	// it to true afterwards.
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
}
