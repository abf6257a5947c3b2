// The item rules around lights and the screen: which items draw unlit,
// which lights touch an item, the light passes (the item's commands again
// under each light, blended by the light's mode), and the back buffer that
// canvas shaders read as SCREEN_TEXTURE.

#include "drivers/gles3/rasterizer_canvas_gles3.h"
#include "drivers/gles_common/canvas_gl_steps.h"

namespace {
typedef RasterizerStorageGLES3 S;
} // namespace

static_assert(int(S::BLEND_MODE_PREMULT_ALPHA) == RasterizerCanvasCommon::SHADER_BLEND_PREMULT_ALPHA && int(S::LIGHT_MODE_LIGHT_ONLY) == RasterizerCanvasCommon::SHADER_LIGHT_ONLY, "The shared rules read this driver's shader modes.");

void RasterizerCanvasGLES3::light_run_begin(const Item *p_item, bool p_joined, bool p_draws) {
	if (p_joined) {
		// Batched, each joined item that reads the screen copies it again:
		// it sees the readers drawn before it.
		screen_texture_copied = false;
	}
	if (p_item->copy_back_buffer) {
		batch_flush();
		_copy_texscreen(p_item->copy_back_buffer->full ? Rect2() : p_item->copy_back_buffer->screen_rect);
	}
	if (!p_draws) {
		return;
	}
	const S::Shader *shader = storage->get_canvas_shader_of_material(item_material(p_item));
	if (shader && shader->canvas_item.uses_screen_texture && !screen_texture_copied) {
		// Item by item, the first item reading the screen sees everything
		// drawn before it and those after it read that copy.
		batch_flush();
		_copy_texscreen(Rect2());
	}
}

void RasterizerCanvasGLES3::light_pass_program(const Light *p_light, bool p_shadows) {
	// A pass without shadows keeps the filter it does not read.
	canvas_light_conditionals(state.canvas_shader, p_light, p_shadows, true);
}

void RasterizerCanvasGLES3::_apply_light_pass_state() {
	const GLFunctions &gl = GLLoader::gl;
	const Light *light = light_pass.light;
	canvas_gl_light_blend(light->mode, state.target_transparent);
	const LightInternal *li = light_internal_owner.get_or_null(light->light_internal);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, ShaderGLES3::LIGHT_UNIFORM_BLOCK_BINDING, li ? li->light_buffer : 0);
	const int units = max_texture_units();
	if (light_pass.shadows) {
		const S::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer);
		gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::shadow_texture_unit(units));
		gl.BindTexture(GL_TEXTURE_2D, cls ? cls->distance : 0);
	}
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::light_texture_unit(units));
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(light->texture));
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::_bind_screen_texture() {
	const GLFunctions &gl = GLLoader::gl;
	const S::RenderTarget *rt = storage->frame.current_rt;
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::screen_texture_unit(max_texture_units()));
	gl.BindTexture(GL_TEXTURE_2D, rt ? rt->back_color : 0);
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::_copy_texscreen(const Rect2 &p_rect) {
	S::RenderTarget *rt = storage->frame.current_rt;
	// The window itself keeps no back buffer: only render targets copy.
	if (!rt || !rt->fbo) {
		ERR_PRINT("Condition \"storage->frame.current_rt->effects.mip_maps[0].sizes.size() == 0\" is true.");
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	if (!rt->back_fbo) {
		// Mip levels down to 1x1: shaders read blurrier copies at higher levels.
		gl.GenTextures(1, &rt->back_color);
		gl.BindTexture(GL_TEXTURE_2D, rt->back_color);
		int level = 0;
		for (int w = rt->width, h = rt->height;; w = MAX(w / 2, 1), h = MAX(h / 2, 1), level++) {
			gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
			if (w == 1 && h == 1) {
				break;
			}
		}
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		gl.GenFramebuffers(1, &rt->back_fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->back_fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->back_color, 0);
	}
	// The section in GL's rows (bottom up unless the target is flipped),
	// grown to whole pixels and kept inside the target.
	int x0 = 0, y0 = 0, x1 = rt->width, y1 = rt->height;
	if (p_rect.size.x > 0 && p_rect.size.y > 0) {
		// A part wholly off the target copies nothing, however far off.
		const Rect2 rect = safe_rect(p_rect, state.target_size);
		const bool vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
		const float top = vflip ? rect.position.y : rt->height - (rect.position.y + rect.size.y);
		x0 = CLAMP(int(Math::floor(rect.position.x)), 0, rt->width);
		x1 = CLAMP(int(Math::ceil(rect.position.x + rect.size.x)), 0, rt->width);
		y0 = CLAMP(int(Math::floor(top)), 0, rt->height);
		y1 = CLAMP(int(Math::ceil(top + rect.size.y)), 0, rt->height);
	}
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, storage->frame.draw_fbo);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->back_fbo);
	if (x1 > x0 && y1 > y0) {
		// A blit obeys the scissor: the clip of the item drawn before
		// would cut the copy.
		gl.Disable(GL_SCISSOR_TEST);
		gl.BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		_apply_scissor();
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::screen_texture_unit(max_texture_units()));
	gl.BindTexture(GL_TEXTURE_2D, rt->back_color);
	// A box-filtered chain stands in for the blurred levels.
	gl.GenerateMipmap(GL_TEXTURE_2D);
	gl.ActiveTexture(GL_TEXTURE0);
	screen_texture_copied = true;
}
