// The OpenGL 2.1 driver's part of the light runs: the copies
// an item asks for, and each light's pass state (the light's blend and
// textures; its values are plain uniforms the program sends at its bind).

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles_common/canvas_gl_steps.h"

namespace {
typedef RasterizerStorageGLES2 S2;
} // namespace

void RasterizerCanvasGLES2::light_run_begin(const Item *p_item, bool p_joined, bool p_draws) {
	if (p_joined) {
		// Batched, each joined item that reads the screen copies it again:
		// it sees the readers drawn before it.
		screen_texture_copied = false;
	}
	const S2::Shader *shader = p_draws ? item_canvas_shader(p_item) : nullptr;
	const bool copy_screen = shader && shader->canvas_item.uses_screen_texture && !screen_texture_copied;
	if (!p_item->copy_back_buffer && !copy_screen) {
		return;
	}
	batch_flush();
	// No clip on the copy: under the item's clip the copy of the screen
	// would be cut to that clip, and an item reading the screen beyond its
	// clip would read what an earlier copy left there. The item's clip is
	// set once the copy is made.
	canvas_gl_scissor_off();
	if (p_item->copy_back_buffer) {
		_copy_texscreen(p_item->copy_back_buffer->full ? Rect2() : p_item->copy_back_buffer->screen_rect);
	}
	if (copy_screen && !screen_texture_copied) {
		// Item by item, the first item reading the screen sees everything
		// drawn before it and those after it read that copy.
		_copy_texscreen(Rect2());
	}
	item_state.clip.take(p_item);
	_apply_scissor();
	// The copy bound its own program and buffers: the next fill applies
	// the item state again.
	item_state.stale = true;
	_disable_batch_attributes();
}

void RasterizerCanvasGLES2::light_pass_program(const Light *p_light, bool p_shadows) {
	canvas_light_conditionals(canvas_program, p_light, p_shadows, false);
	if (!p_light) {
		light_pass_light = nullptr;
		light_pass_shadow = false;
	}
}

void RasterizerCanvasGLES2::_apply_light_pass_state() {
	const GLFunctions &gl = GLLoader::gl;
	const Light *light = light_pass.light;
	canvas_gl_light_blend(light->mode);
	const GLuint id = storage->texture_bind_id(light->texture);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 6);
	gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.white_tex);
	gl.ActiveTexture(GL_TEXTURE0);
}
