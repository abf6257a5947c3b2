// The OpenGL 2.1 driver's part of the light runs: joining rules, the copy
// an item asks for, and each light's pass state (the light's blend and
// textures; its values are plain uniforms the program sends at its bind).

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles_common/canvas_gl_steps.h"

void RasterizerCanvasGLES2::light_run_begin(const Item *p_item) {
	if (bdata.settings.use_batching && !batch_item_joins(p_item)) {
		// Batched, each joined item that reads the screen copies it again
		// when it applies its state: it sees the readers drawn before it.
		screen_texture_copied = false;
	}
	if (!p_item->copy_back_buffer) {
		return;
	}
	batch_flush();
	_copy_texscreen(p_item->copy_back_buffer->full ? Rect2() : p_item->copy_back_buffer->screen_rect);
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
	canvas_gl_light_blend(light->mode, transparent_target);
	const GLuint id = storage->texture_bind_id(light->texture);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 6);
	gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.white_tex);
	gl.ActiveTexture(GL_TEXTURE0);
}
