#include "drivers/gles3/rasterizer_canvas_gles3.h"

void RasterizerCanvasGLES3::initialize() {
	batch_initialize();
	RasterizerCanvasBaseGLES3::initialize(batch_vertex_capacity());
}

void RasterizerCanvasGLES3::finalize() {
	RasterizerCanvasBaseGLES3::finalize();
}

BatchTexture RasterizerCanvasGLES3::batch_texture_lookup(RID p_texture) {
	BatchTexture tex;
	RasterizerStorageGLES3::Texture *texture = nullptr;
	tex.gl_id = storage->texture_bind_id(p_texture, &texture);
	if (texture && texture->active && texture->width && texture->height) {
		tex.valid = true;
		tex.tex_pixel_size[0] = 1.0f / texture->width;
		tex.tex_pixel_size[1] = 1.0f / texture->height;
		tex.repeat_ok = texture->flags & (RedoruRezize::TEXTURE_FLAG_REPEAT | RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT);
	}
	return tex;
}

bool RasterizerCanvasGLES3::batch_state_differs(const Item *p_item) const {
	const bool clip = p_item->final_clip_owner != nullptr;
	if (clip != item_state.clip || item_state.clip_ignore) {
		return true;
	}
	return clip && p_item->final_clip_owner->final_clip_rect != item_state.clip_rect;
}

void RasterizerCanvasGLES3::_apply_scissor() {
	const GLFunctions &gl = GLLoader::gl;
	if (!item_state.clip || item_state.clip_ignore) {
		gl.Disable(GL_SCISSOR_TEST);
		return;
	}
	const Rect2 &r = item_state.clip_rect;
	// GL's scissor origin is the bottom-left; canvas rects are y down
	// unless the target is flipped.
	int y = int(state.target_size.y - (r.position.y + r.size.y));
	if (state.target_vflip) {
		y = int(r.position.y);
	}
	gl.Enable(GL_SCISSOR_TEST);
	gl.Scissor(int(r.position.x), y, MAX(int(r.size.x), 0), MAX(int(r.size.y), 0));
}

void RasterizerCanvasGLES3::batch_apply_state(const Item *p_item) {
	item_state.clip = p_item->final_clip_owner != nullptr;
	item_state.clip_rect = item_state.clip ? p_item->final_clip_owner->final_clip_rect : Rect2();
	item_state.clip_ignore = false;
	_apply_scissor();
}

void RasterizerCanvasGLES3::batch_set_clip_ignore(const Item *p_item, bool p_ignore) {
	item_state.clip_ignore = p_ignore;
	_apply_scissor();
}

void RasterizerCanvasGLES3::render_batches() {
	const GLFunctions &gl = GLLoader::gl;
	CanvasShaderGLES3 &shader = state.canvas_shader;
	if (!shader.bind()) {
		return;
	}
	// Orphan the buffer, then fill the part this flush uses: the driver
	// never waits for the draws of the previous flush.
	gl.BindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_vertex_buffer_vertices) * sizeof(BatchVertexColored), nullptr, GL_DYNAMIC_DRAW);
	gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bdata.vertex_count) * sizeof(BatchVertexColored), bdata.vertices.ptr());
	gl.BindVertexArray(batch_vertex_array);
	gl.ActiveTexture(GL_TEXTURE0);

	const GLint texpixel = shader.get_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE);
	GLuint bound_texture = ~0u;
	for (uint32_t i = 0; i < bdata.batches.size(); i++) {
		const Batch &b = bdata.batches[i];
		if (b.gl_texture != bound_texture) {
			gl.BindTexture(GL_TEXTURE_2D, b.gl_texture);
			bound_texture = b.gl_texture;
			gl.Uniform2f(texpixel, 1, 1);
		}
		if (b.tile) {
			gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
			gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		}
		switch (b.type) {
			case BTYPE_RECT:
				// Quad batches start on a multiple of 4 only by chance: the
				// base vertex moves the shared index list onto them.
				gl.DrawElementsBaseVertex(GL_TRIANGLES, GLsizei(b.num_verts / 4 * 6), GL_UNSIGNED_SHORT, nullptr, GLint(b.first_vert));
				break;
			case BTYPE_TRIANGLES:
				gl.DrawArrays(GL_TRIANGLES, GLint(b.first_vert), GLsizei(b.num_verts));
				break;
			case BTYPE_LINES:
				gl.DrawArrays(GL_LINES, GLint(b.first_vert), GLsizei(b.num_verts));
				break;
			case BTYPE_POINTS:
				gl.DrawArrays(GL_POINTS, GLint(b.first_vert), GLsizei(b.num_verts));
				break;
		}
		if (b.tile) {
			// Back to the clamp every texture drawn with a tile here has.
			gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		}
		storage->info.current_counts.draw_calls_2d++;
	}
	gl.BindVertexArray(0);
}

void RasterizerCanvasGLES3::canvas_begin() {
	RasterizerCanvasBaseGLES3::canvas_begin();
	item_state = ItemState();
	bdata.vertex_count = 0;
	bdata.batches.clear();
}

void RasterizerCanvasGLES3::canvas_end() {
	batch_flush();
	RasterizerCanvasBaseGLES3::canvas_end();
}

void RasterizerCanvasGLES3::canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	canvas_modulate = p_modulate;
}

void RasterizerCanvasGLES3::canvas_render_items_end() {
	batch_flush();
}

void RasterizerCanvasGLES3::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	for (Item *ci = p_item_list; ci; ci = ci->next) {
		storage->info.current_counts.items_2d++;
		if (ci->commands.size() == 0) {
			continue;
		}
		batch_fill_item(ci, p_modulate);
	}
}
