/*
 * Creates and frees the GL objects the 2D renderer draws with, sets the GL state a canvas pass
 * starts and ends in, and draws textured rects and streamed vertex arrays directly. initialize()
 * builds the programs, buffers and vertex arrays; canvas_begin() then picks the target, resets
 * state through reset_canvas(), fills the projection block and binds the plain program, in that
 * order. Later draws lean on this: state.target_size feeds their uniforms, and an attribute whose
 * array is disabled reads a constant. Those constants belong to the GL context, not to a vertex
 * array, so a draw that changes one changes what later draws read.
 */
#include "drivers/gles3/rasterizer_canvas_base_gles3.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "drivers/gles_common/canvas_gl_steps.h"
#include "drivers/gles_common/rasterizer_canvas_batcher.h"
#include "drivers/gles_common/gl_objects.h"

namespace {
// A static buffer of corners and the vertex array that reads them: a
// position (2 floats) each p_stride bytes, followed by a uv when p_uv.
void _static_quad(const float *p_corners, GLsizeiptr p_bytes, GLsizei p_stride, bool p_uv, GLuint &r_buffer, GLuint &r_array) {
	const GLFunctions &gl = GLLoader::gl;
	gl.GenBuffers(1, &r_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, r_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, p_bytes, p_corners, GL_STATIC_DRAW);
	gl.GenVertexArrays(1, &r_array);
	gl.BindVertexArray(r_array);
	gl.EnableVertexAttribArray(0);
	// The pointer call stores the buffer now bound to GL_ARRAY_BUFFER in the vertex array, so
	// r_buffer must be bound first; a draw then needs only the array.
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, p_stride, nullptr);
	if (p_uv) {
		gl.EnableVertexAttribArray(4);
		gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, p_stride, (const void *)uintptr_t(8));
	}
	gl.BindVertexArray(0);
}

// One of the streamed buffers' size settings, declared here in kilobytes;
// its value in bytes (64-bit, so no project value wraps it small; a
// negative one is none, which GL would refuse as a size).
uint64_t _stream_buffer_setting(const char *p_name) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Without project settings the size is the same 128 KB that the setting defaults to.
	if (!settings) {
		return 128 * 1024;
	}
	const int kb = _GLOBAL_DEF(p_name, 128, true);
	settings->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, "0,256,1,or_greater"));
	// Widening comes before the multiplication: 2097152 KB is 2^31 bytes, one more than a signed
	// 32-bit int holds. Fitting the result into 32 bits is left to the caller.
	return uint64_t(MAX(kb, 0)) * 1024;
}

// An empty dynamic buffer of p_bytes on p_target.
GLuint _stream_buffer(GLenum p_target, uint32_t p_bytes) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	// A GL_ELEMENT_ARRAY_BUFFER binding is stored in the bound vertex array, so this must run with
	// none bound; in initialize(), _static_quad has just unbound its own.
	gl.BindBuffer(p_target, buffer);
	gl.BufferData(p_target, GLsizeiptr(p_bytes), nullptr, GL_DYNAMIC_DRAW);
	gl.BindBuffer(p_target, 0);
	return buffer;
}
} // namespace

void RasterizerCanvasBaseGLES3::initialize(uint32_t p_vertex_buffer_bytes, uint32_t p_quads) {
	const GLFunctions &gl = GLLoader::gl;
	state.canvas_shader.init();
	state.canvas_shader.set_material_texture_base(CanvasShaderGLES3::MATERIAL_TEXTURE_BASE);
	state.canvas_shadow_shader.init();
	state.lens_distorted_shader.init();
	apply_shadow_format();
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_PIXEL_SNAP, GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false));
	// Points take the size the program writes (POINT_SIZE); the 3D
	// renderer turns this on only when it first draws.
	gl.Enable(GL_PROGRAM_POINT_SIZE);

	// Indices 0, 5, 10 and 15 are the diagonal, so the block holds the identity until
	// _set_projection fills it.
	for (int i = 0; i < 16; i++) {
		canvas_item_data.projection_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
	}
	gl.GenBuffers(1, &canvas_item_buffer);
	gl.BindBuffer(GL_UNIFORM_BUFFER, canvas_item_buffer);
	gl.BufferData(GL_UNIFORM_BUFFER, sizeof(CanvasItemData), &canvas_item_data, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);

	// The corners go round the perimeter, so a triangle fan over the four gives triangles 0, 1, 2
	// and 0, 2, 3, which cover the square.
	static const float QUAD[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
	_static_quad(QUAD, sizeof(QUAD), 8, false, quad_buffer, quad_array);
	// The constant uv the canvas program reads without an array.
	gl.VertexAttrib4f(4, 0, 0, 0, 0);

	// The quad each 2D particle is drawn as, centred on the particle.
	static const float PARTICLE_QUAD[16] = { -0.5f, -0.5f, 0, 0, -0.5f, 0.5f, 0, 1, 0.5f, 0.5f, 1, 1, 0.5f, -0.5f, 1, 0 };
	_static_quad(PARTICLE_QUAD, sizeof(PARTICLE_QUAD), 16, true, particle_quad_buffer, particle_quad_array);

	// A vertex buffer never below 144 bytes; an index buffer of what the
	// setting says, 0 included.
	stream_buffer_size = uint32_t(CLAMP(_stream_buffer_setting("rendering/limits/buffers/canvas_polygon_buffer_size_kb"), uint64_t(144), uint64_t(UINT32_MAX)));
	stream_buffer = _stream_buffer(GL_ARRAY_BUFFER, stream_buffer_size);
	// With a size of 0, _draw_streamed refuses a draw that has indices, as even one index needs 4
	// bytes; draws without indices still work.
	stream_index_buffer_size = uint32_t(MIN(_stream_buffer_setting("rendering/limits/buffers/canvas_polygon_index_buffer_size_kb"), uint64_t(UINT32_MAX)));
	stream_index_buffer = _stream_buffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size);
	gl.GenVertexArrays(1, &stream_generic_array);

	batch_vertex_buffer = canvas_gl_batch_vertex_buffer(p_vertex_buffer_bytes);
	batch_index_buffer = canvas_gl_quad_index_buffer(p_quads);

	// One vertex array per format over the same buffers. An attribute a
	// format lacks stays disabled in its array, so the program reads the
	// constant value: the batch's colour, no modulate, no transform.
	static_assert(BATCH_FORMAT_COUNT == BFVF_MAX - 1, "One vertex array per batch format.");
	gl.GenVertexArrays(BATCH_FORMAT_COUNT, batch_vertex_arrays);
	for (int f = 0; f < BATCH_FORMAT_COUNT; f++) {
		const BatchFormatLayout &layout = BATCH_FORMATS[f];
		gl.BindVertexArray(batch_vertex_arrays[f]);
		// The vertex array stores the index buffer binding itself, while the vertex buffer is
		// stored for each attribute by VertexAttribPointer, so both are bound before the attribute
		// loop.
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer);
		gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
		struct Attribute {
			GLuint location;
			GLint size;
			int offset;
		};
		// Each entry is location, float count and byte offset. Position and uv sit at bytes 0 and
		// 8 in all formats; a negative offset in the layout marks an attribute the format lacks,
		// and the loop skips it.
		const Attribute attributes[] = { { 0, 2, 0 }, { 4, 2, 8 }, { 3, 4, layout.color }, { 2, 1, layout.light_angle }, { 5, 4, layout.modulate }, { 6, 2, layout.translate }, { 7, 4, layout.basis } };
		for (const Attribute &a : attributes) {
			if (a.offset >= 0) {
				gl.EnableVertexAttribArray(a.location);
				gl.VertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, GLsizei(layout.stride), (void *)uintptr_t(a.offset));
			}
		}
	}
	// The vertex array is unbound before the index buffer; the other way round, binding 0 would
	// remove the index buffer from the last format's array.
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	reset_batch_constants();
}

// The result depends on use_skeleton at the time of the call. Locations 6 and 7 carry a
// translation and a basis without a skeleton, and location 6 also changes type, from float to
// unsigned integer, so constants set for one case do not suit the other.
void RasterizerCanvasBaseGLES3::reset_batch_constants() {
	const GLFunctions &gl = GLLoader::gl;
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
	gl.VertexAttrib4f(5, 1, 1, 1, 1);
	if (use_skeleton) {
		// Locations 6 and 7 are the bones and their weights then.
		gl.VertexAttribI4ui(6, 0, 0, 0, 0);
		gl.VertexAttrib4f(7, 0, 0, 0, 0);
	} else {
		gl.VertexAttrib4f(6, 0, 0, 0, 1);
		// Read in pairs, (1, 0) and (0, 1) form the identity basis, next to the zero translation
		// at location 6.
		gl.VertexAttrib4f(7, 1, 0, 0, 1);
	}
}

// Needs the GL context still current. The buffer and array names are zeroed once deleted, and GL's
// delete calls ignore 0, so none of them can be deleted twice.
void RasterizerCanvasBaseGLES3::finalize() {
	const GLFunctions &gl = GLLoader::gl;
	const GLuint buffers[5] = { quad_buffer, batch_vertex_buffer, batch_index_buffer, stream_buffer, stream_index_buffer };
	gl.DeleteBuffers(5, buffers);
	gl.DeleteBuffers(1, &canvas_item_buffer);
	canvas_item_buffer = 0;
	stream_buffer = stream_index_buffer = 0;
	gl.DeleteVertexArrays(1, &quad_array);
	gl.DeleteVertexArrays(1, &stream_generic_array);
	stream_generic_array = 0;
	gl.DeleteBuffers(1, &particle_quad_buffer);
	gl.DeleteVertexArrays(1, &particle_quad_array);
	particle_quad_buffer = particle_quad_array = 0;
	gl.DeleteVertexArrays(BATCH_FORMAT_COUNT, batch_vertex_arrays);
	quad_buffer = batch_vertex_buffer = batch_index_buffer = quad_array = 0;
	for (GLuint &array : batch_vertex_arrays) {
		array = 0;
	}
	state.canvas_shader.finalize();
	state.canvas_shadow_shader.finalize();
	state.lens_distorted_shader.finalize();
}

void RasterizerCanvasBaseGLES3::_set_projection(float p_width, float p_height, bool p_flip_y) {
	// Canvas pixels (y down) to clip space; a flipped target has y up.
	float *m = state.projection;
	for (int i = 0; i < 16; i++) {
		m[i] = 0;
	}
	// Both sizes must be above 0, which canvas_begin ensures. On an 800 by 600 target, x = 800
	// gives 2 / 800 * 800 - 1 = 1, the right edge. Unflipped, y = 0 gives 1 and y = 600 gives -2 +
	// 1 = -1; flipped, the same two give -1 and 1.
	m[0] = 2.0f / p_width;
	m[5] = p_flip_y ? 2.0f / p_height : -2.0f / p_height;
	m[10] = 1;
	m[12] = -1;
	m[13] = p_flip_y ? -1 : 1;
	m[15] = 1;
	memcpy(canvas_item_data.projection_matrix, m, sizeof(canvas_item_data.projection_matrix));
	canvas_item_data.time = storage ? storage->frame.time[0] : 0.0f;
	_upload_canvas_item_data();
}

void RasterizerCanvasBaseGLES3::_upload_canvas_item_data() {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_UNIFORM_BUFFER, canvas_item_buffer);
	// Respecifying the whole store lets the driver keep the old contents for draws still queued,
	// instead of waiting for them.
	gl.BufferData(GL_UNIFORM_BUFFER, sizeof(CanvasItemData), &canvas_item_data, GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	// BindBufferBase sets the general GL_UNIFORM_BUFFER binding as well, so canvas_item_buffer is
	// bound there again on return.
	gl.BindBufferBase(GL_UNIFORM_BUFFER, CanvasShaderGLES3::CANVAS_ITEM_BLOCK_BINDING, canvas_item_buffer);
}

// The projection matrix itself travels in the uniform block; this sets the plain uniforms around
// it to neutral values, apart from the extra matrix and the pixel size. Uniform calls write to the
// program in use, so the shader must be bound first.
void RasterizerCanvasBaseGLES3::_upload_projection() {
	const GLFunctions &gl = GLLoader::gl;
	static const float IDENTITY[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	CanvasShaderGLES3 &shader = state.canvas_shader;
	gl.UniformMatrix4fv(shader.get_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX), 1, GL_FALSE, IDENTITY);
	gl.UniformMatrix4fv(shader.get_uniform(CanvasShaderGLES3::EXTRA_MATRIX), 1, GL_FALSE, state.extra_matrix);
	gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::FINAL_MODULATE), 1, 1, 1, 1);
	// The size of one pixel as a fraction of the target: 1 / 800 = 0.00125 across for a width of
	// 800.
	gl.Uniform2f(shader.get_uniform(CanvasShaderGLES3::SCREEN_PIXEL_SIZE), 1.0f / state.target_size.x, 1.0f / state.target_size.y);
	gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL), 0);
}

void RasterizerCanvasBaseGLES3::set_blend_mix() {
	const GLFunctions &gl = GLLoader::gl;
	gl.Enable(GL_BLEND);
	gl.BlendEquation(GL_FUNC_ADD);
	if (state.target_transparent) {
		// Alpha accumulates: 0.5 drawn over 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75.
		gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		// Factors 0 and 1 keep the target's alpha: 0.5 drawn over 1 leaves 1, where the colour
		// factors would give 0.25 + 0.5 = 0.75.
		gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
	}
}

void RasterizerCanvasBaseGLES3::canvas_begin() {
	const GLFunctions &gl = GLLoader::gl;
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		// A clear requested for this target is carried out before the first draw of the pass, so
		// it cannot wipe what the pass draws.
		storage->render_target_serve_frame_clear();
		state.target_size = Size2(rt->width, rt->height);
		state.target_transparent = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
		state.target_vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
	} else {
		gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		state.target_size = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2(1, 1);
		state.target_transparent = false;
		state.target_vflip = false;
	}
	// A window or target of size 0 would make the divisions in _set_projection and
	// _upload_projection infinite.
	state.target_size.x = MAX(state.target_size.x, 1.0f);
	state.target_size.y = MAX(state.target_size.y, 1.0f);
	gl.Viewport(0, 0, GLsizei(state.target_size.x), GLsizei(state.target_size.y));
	// Comes after the target's flags are read, because set_blend_mix inside it chooses by
	// state.target_transparent.
	reset_canvas();
	_set_projection(state.target_size.x, state.target_size.y, state.target_vflip);
	// The conditional and the custom code choose the program, bind() makes it current, and only
	// then can _upload_projection write its uniforms.
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, false);
	state.canvas_shader.select_custom_code(0);
	state.canvas_shader.bind();
	_upload_projection();
}

void RasterizerCanvasBaseGLES3::canvas_end() {
	const GLFunctions &gl = GLLoader::gl;
	// The framebuffer, program and blend state stay as the pass left them; code that follows has
	// to set its own.
	gl.BindVertexArray(0);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, CanvasShaderGLES3::CANVAS_ITEM_BLOCK_BINDING, 0);
	gl.Disable(GL_SCISSOR_TEST);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerCanvasBaseGLES3::reset_canvas() {
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	// Without a render target the framebuffer is left alone, since canvas_begin has already bound
	// the window's.
	if (rt) {
		// Whatever ran before (a 3D pass, a copy) may have left another
		// framebuffer or mask current.
		gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
	// No vertex array may be bound when the index buffer is unbound further down, or that array
	// would lose its index buffer.
	gl.BindVertexArray(0);
	gl_disable_culling_depth_scissor();
	// Hardware that dithers 8-bit targets would change 2D pixels.
	gl.Disable(GL_DITHER);
	gl.DepthMask(GL_FALSE);
	set_blend_mix();
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	// Puts the target's own colour copy on the unit the canvas program reads the screen from; a
	// target flagged as not sampled skips this, and the unit keeps its earlier texture.
	if (rt && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING]) {
		gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::screen_texture_unit(max_texture_units()));
		gl.BindTexture(GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
	}
	// Unit 0 is left active with a white texture, which a draw that binds no texture of its own
	// then samples.
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->resources.white_tex);
	// The colour a draw without a colour array reads.
	gl.VertexAttrib4f(3, 1, 1, 1, 1);
}

void RasterizerCanvasBaseGLES3::draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src) {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	// The vertices are the fixed unit quad and both rects go in as uniforms, so a rect costs no
	// buffer upload.
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
	shader.select_custom_code(0);
	shader.bind();
	// If the program could not be bound, nothing is drawn or counted, but the conditional below is
	// still put back.
	if (shader.is_bound()) {
		_upload_projection();
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::DST_RECT), p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y);
		gl.Uniform4f(shader.get_uniform(CanvasShaderGLES3::SRC_RECT), p_src.position.x, p_src.position.y, p_src.size.x, p_src.size.y);
		gl.Uniform1i(shader.get_uniform(CanvasShaderGLES3::CLIP_RECT_UV), 0);
		gl.VertexAttrib4f(3, 1, 1, 1, 1); // the quad's colour
		gl.BindVertexArray(quad_array);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		storage->info.current_counts.draw_calls_2d++;
	}
	// Returns to the setting canvas_begin chose, so a later bind() does not pick the rect program
	// by leftover state.
	shader.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, false);
}

bool RasterizerCanvasBaseGLES3::_draw_streamed(GLenum p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_singlecolor, const int *p_indices, int p_index_count, const int *p_bones, const float *p_weights) {
	const GLFunctions &gl = GLLoader::gl;
	const bool colors = p_colors && !p_singlecolor;
	// Bones without weights, or weights without bones, count as neither.
	const bool bones = p_bones && p_weights;
	// Four vertices with colours and uvs take 4 * (8 + 16 + 8) = 128 bytes; bones and weights add
	// 4 * 32 = 128 more.
	const uint64_t bytes = streamed_bytes(p_vertex_count, colors, p_uvs, bones);
	// The count is tested first because a negative one wraps to a huge byte size. A negative index
	// count wraps too and so fails the size test. At 4 bytes an index, 128 KB holds 32768 indices.
	if (p_vertex_count <= 0 || bytes > stream_buffer_size || (p_indices && uint64_t(p_index_count) * 4 > stream_index_buffer_size)) {
		return false;
	}
	const GLsizeiptr n = p_vertex_count;
	gl.BindVertexArray(stream_generic_array);
	gl.BindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	// The full size is respecified, not just the bytes needed, so the buffer always matches the
	// stream_buffer_size tested above.
	gl.BufferData(GL_ARRAY_BUFFER, stream_buffer_size, nullptr, GL_DYNAMIC_DRAW);
	// Positions, then the colours, then the uvs, each array whole.
	gl.BufferSubData(GL_ARRAY_BUFFER, 0, n * 8, p_vertices);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
	// The running start of the next array. For 4 vertices with colours and uvs, positions fill
	// bytes 0 to 31, colours 32 to 95 and uvs 96 to 127.
	GLsizeiptr offset = n * 8;
	if (colors) {
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, n * 16, p_colors);
		gl.EnableVertexAttribArray(3);
		gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 16, (const void *)uintptr_t(offset));
		offset += n * 16;
	} else {
		// stream_generic_array remembers enabled attributes between draws; left on, this one would
		// read the pointer of an earlier draw that had colours.
		gl.DisableVertexAttribArray(3);
		const Color c = p_colors ? p_colors[0] : Color(1, 1, 1, 1);
		// The constant outlives this draw: later draws without a colour array read it until it is
		// set again.
		gl.VertexAttrib4f(3, c.r, c.g, c.b, c.a);
	}
	if (p_uvs) {
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, n * 8, p_uvs);
		gl.EnableVertexAttribArray(4);
		gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 8, (const void *)uintptr_t(offset));
		offset += n * 8;
	} else {
		gl.DisableVertexAttribArray(4);
	}
	if (bones) {
		// Four bone indices a point, read as unsigned integers, then their
		// four weights.
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, n * 16, p_bones);
		gl.EnableVertexAttribArray(6);
		gl.VertexAttribIPointer(6, 4, GL_UNSIGNED_INT, 16, (const void *)uintptr_t(offset));
		offset += n * 16;
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, n * 16, p_weights);
		gl.EnableVertexAttribArray(7);
		gl.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, 16, (const void *)uintptr_t(offset));
	} else if (use_skeleton) {
		gl.DisableVertexAttribArray(6);
		gl.DisableVertexAttribArray(7);
		gl.VertexAttribI4ui(6, 0, 0, 0, 0);
		gl.VertexAttrib4f(7, 0, 0, 0, 0);
	}
	if (p_indices) {
		// Bound while stream_generic_array is current, so the binding is kept in that array, and
		// the null pointer given to DrawElements means the start of this buffer.
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer);
		gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size, nullptr, GL_DYNAMIC_DRAW);
		gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(p_index_count) * 4, p_indices);
		gl.DrawElements(p_primitive, p_index_count, GL_UNSIGNED_INT, nullptr);
	} else {
		gl.DrawArrays(p_primitive, 0, p_vertex_count);
	}
	storage->info.current_counts.draw_calls_2d++;
	// A draw with neither bones nor a skeleton does not touch locations 6 and 7, so arrays left
	// enabled here would feed it this draw's bones and weights in place of the constant
	// translation and basis.
	if (bones) {
		gl.DisableVertexAttribArray(6);
		gl.DisableVertexAttribArray(7);
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	return true;
}

void RasterizerCanvasBaseGLES3::draw_window_margins(int *p_margins, RID *p_margin_textures) {
	// The bars a kept aspect leaves around the viewport, on the window:
	// each side shows its image repeated at the image's own pixel size,
	// or black without one.
	const GLFunctions &gl = GLLoader::gl;
	if (!p_margins || !OS::get_singleton()) {
		return;
	}
	const Size2 window = OS::get_singleton()->get_window_size();
	const float w = float(int(window.x)), h = float(int(window.y));
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	gl.Viewport(0, 0, GLsizei(w), GLsizei(h));
	canvas_begin();
	// Left, right, top, bottom; the arrays hold left, top, right, bottom.
	const struct {
		int index;
		// In window pixels. For a 1920 by 1080 window with side margins of 240, the left bar is at
		// x = 0 and the right one at 1920 - 240 = 1680. Side bars take the full height and the
		// others the full width, so where they overlap in a corner, top or bottom is drawn later.
		Rect2 rect;
	} sides[4] = {
		{ 0, Rect2(0, 0, p_margins[0], h) },
		{ 2, Rect2(w - p_margins[2], 0, p_margins[2], h) },
		{ 1, Rect2(0, 0, w, p_margins[1]) },
		{ 3, Rect2(0, h - p_margins[3], w, p_margins[3]) },
	};
	for (const auto &side : sides) {
		const RID image = p_margin_textures ? p_margin_textures[side.index] : RID();
		if (image.is_valid()) {
			const GLuint id = storage->texture_bind_id(image);
			gl.ActiveTexture(GL_TEXTURE0);
			gl.BindTexture(GL_TEXTURE_2D, id);
			const float tw = float(storage->texture_get_width(image));
			const float th = float(storage->texture_get_height(image));
			// The source size counts repeats: a 240 by 1080 bar with a 64 by 64 image samples 3.75
			// by 16.875 of it. Values above 1 tile only if the texture's wrap mode repeats. A
			// margin of 0 gives a rect without area, which covers no pixels.
			draw_generic_textured_rect(side.rect, Rect2(0, 0, side.rect.size.x / tw, side.rect.size.y / th));
		} else if (p_margins[side.index]) {
			gl.ActiveTexture(GL_TEXTURE0);
			gl.BindTexture(GL_TEXTURE_2D, storage->resources.black_tex);
			draw_generic_textured_rect(side.rect, Rect2(0, 0, 1, 1));
		}
	}
	canvas_end();
}

void RasterizerCanvasBaseGLES3::apply_shadow_format() {
	// With no storage set, both programs take the variant without RGBA shadows.
	const bool rgba = storage && storage->config.use_rgba_2d_shadows;
	state.canvas_shader.set_conditional(CanvasShaderGLES3::USE_RGBA_SHADOWS, rgba);
	state.canvas_shadow_shader.set_conditional(CanvasShadowShaderGLES3::USE_RGBA_SHADOWS, rgba);
}
