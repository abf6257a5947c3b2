/*
 * Turns choices such as a blend mode or a band number into GL calls through GLLoader::gl. State
 * set here stays until a later call changes it. For a shadow map canvas_gl_shadow_begin comes
 * first, since its clear covers all four bands; canvas_gl_shadow_band then precedes each view's
 * draws. The buffer functions hand their new buffer to the caller.
 */
#include "drivers/gles_common/canvas_gl_steps.h"

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/templates/local_vector.h"

void canvas_gl_light_blend(RedoruRezize::CanvasLightMode p_mode) {
	const GLFunctions &gl = GLLoader::gl;
	const bool add_like = p_mode == RedoruRezize::CANVAS_LIGHT_MODE_ADD || p_mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB;
	gl.Enable(GL_BLEND);
	// Reverse subtract is target minus source: a light of 0.5 at alpha 0.4 turns a target of 0.8
	// into 0.6.
	gl.BlendEquation(p_mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
	// Alpha by the colour's factors, on every target.
	gl.BlendFunc(GL_SRC_ALPHA, add_like ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void canvas_gl_item_blend(int p_mode, bool p_transparent_target) {
	struct Row {
		GLenum equation, src, dst, src_alpha, dst_alpha;
	};
	static const Row ROWS[] = {
		{ GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA }, // mix
		{ GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE }, // add
		{ GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE }, // sub
		{ GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO }, // mul
		{ GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA }, // premultiplied alpha
	};
	const Row &r = ROWS[p_mode >= 0 && p_mode < 5 ? p_mode : 0];
	const GLFunctions &gl = GLLoader::gl;
	gl.Enable(GL_BLEND);
	gl.BlendEquation(r.equation);
	if (p_transparent_target) {
		gl.BlendFuncSeparate(r.src, r.dst, r.src_alpha, r.dst_alpha);
	} else {
		// The equation covers alpha too, and ZERO, ONE keeps the target's alpha even under reverse
		// subtract: alpha * 1 - source * 0.
		gl.BlendFuncSeparate(r.src, r.dst, GL_ZERO, GL_ONE);
	}
}

void canvas_gl_shadow_begin(GLuint p_fbo, int p_width, int p_height) {
	const GLFunctions &gl = GLLoader::gl;
	gl.Disable(GL_BLEND);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_DITHER);
	gl.Disable(GL_CULL_FACE);
	gl.DepthFunc(GL_LEQUAL);
	gl.Enable(GL_DEPTH_TEST);
	// The clear below writes depth only while the depth mask is on, and only inside the scissor
	// box while scissoring is on.
	gl.DepthMask(GL_TRUE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	gl.Viewport(0, 0, p_width, p_height);
	gl.ClearDepth(1.0);
	gl.ClearColor(1, 1, 1, 1);
	gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void canvas_gl_shadow_band(int p_index, int p_width, int p_height) {
	// Integer division keeps the bands equal and apart: at height 1024, band 2 covers rows 512 to
	// 767.
	GLLoader::gl.Viewport(0, (p_height / 4) * p_index, p_width, p_height / 4);
}

void canvas_gl_occluder_cull(RedoruRezize::CanvasOccluderPolygonCullMode &r_current, RedoruRezize::CanvasOccluderPolygonCullMode p_wanted) {
	// r_current must match what GL really holds, or a needed switch is skipped; after
	// canvas_gl_shadow_begin that is the disabled mode.
	if (p_wanted == r_current) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	if (p_wanted == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED) {
		gl.Disable(GL_CULL_FACE);
	} else {
		gl.Enable(GL_CULL_FACE);
		gl.CullFace(p_wanted == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE ? GL_FRONT : GL_BACK);
	}
	r_current = p_wanted;
}

GLuint canvas_gl_batch_vertex_buffer(uint32_t p_bytes) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	if (p_bytes) {
		gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_bytes), nullptr, GL_DYNAMIC_DRAW);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	return buffer;
}

GLuint canvas_gl_quad_index_buffer(uint32_t p_quads) {
	const GLFunctions &gl = GLLoader::gl;
	// 16384 quads use 65536 vertices, so the last index is 65535, the largest 16 bits hold; one
	// more quad would wrap to 0.
	const uint32_t quads = MIN(p_quads, 16384u);
	LocalVector<uint16_t, uint32_t> indices;
	indices.resize(quads * 6);
	for (uint32_t q = 0; q < quads; q++) {
		const uint16_t b = uint16_t(q * 4);
		const uint16_t quad[6] = { b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3) };
		memcpy(&indices[q * 6], quad, sizeof(quad));
	}
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	// GL keeps this binding in the bound vertex array object, if there is one, so that object is
	// left without an index buffer.
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
	gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.ptr(), GL_STATIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	return buffer;
}

void canvas_gl_scissor(const CanvasScissorBox &p_box) {
	const GLFunctions &gl = GLLoader::gl;
	gl.Enable(GL_SCISSOR_TEST);
	gl.Scissor(p_box.x, p_box.y, p_box.width, p_box.height);
}

void canvas_gl_scissor_off() {
	GLLoader::gl.Disable(GL_SCISSOR_TEST);
}

void canvas_gl_tile_wrap(bool p_repeat) {
	// The wrap belongs to the texture itself, so it lasts beyond the draw and shows wherever that
	// texture is sampled next.
	const GLFunctions &gl = GLLoader::gl;
	const GLint wrap = p_repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
