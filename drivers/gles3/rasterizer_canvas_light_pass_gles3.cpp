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
	canvas_gl_light_blend(light->mode);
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
	gl.BindTexture(GL_TEXTURE_2D, rt ? rt->effects.mip_maps[0].color : 0);
	gl.ActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::_copy_texscreen(const Rect2 &p_rect) {
	S::RenderTarget *rt = storage->frame.current_rt;
	// The window has no target record at all: reading its chains would
	// dereference nothing. It is refused as a target without them.
	if (!rt || rt->effects.mip_maps[0].sizes.size() == 0) {
		ERR_PRINT("Condition \"storage->frame.current_rt->effects.mip_maps[0].sizes.size() == 0\" is true.");
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const S::RenderTarget::Effects::MipMaps *chains = rt->effects.mip_maps;
	gl.Disable(GL_BLEND);
	// No clip on the copy: under the item's clip the copy of the screen is
	// cut to that clip, and the half-size blur passes are cut by a box
	// meant for the full-size target, so an item reading the screen beyond
	// its clip, or a blurred level of its own area, would read what an
	// earlier copy left there. The clip is set again below.
	gl.Disable(GL_SCISSOR_TEST);
	screen_texture_copied = true;
	CopyShaderGLES3 &copy = storage->shaders.copy;
	EffectBlurShaderGLES3 &blur = blur_program;
	const float w = float(rt->width), h = float(rt->height);
	const bool section = p_rect.size.x > 0 && p_rect.size.y > 0;
	Color blur_section(0, 0, 1, 1);
	if (section) {
		// The section in GL's rows (bottom up unless the target is
		// flipped): taken as the canvas's rows it would copy and blur the
		// mirrored band, and the item would read what lies elsewhere.
		const Rect2 rect = safe_rect(p_rect, state.target_size);
		const bool vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
		const float top = vflip ? rect.position.y : h - (rect.position.y + rect.size.y);
		blur_section = Color(rect.position.x / w, top / h, rect.size.x / w, rect.size.y / h);
	}
	blur.set_conditional(EffectBlurShaderGLES3::USE_BLUR_SECTION, section);
	copy.set_conditional(CopyShaderGLES3::USE_COPY_SECTION, section);
	gl.BindVertexArray(storage->resources.quad_vertex_array);

	// Level 0 of chain 0: the picture as it is.
	gl.BindFramebuffer(GL_FRAMEBUFFER, chains[0].sizes[0].fbo);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, rt->color);
	copy.bind();
	copy.set_uniform(CopyShaderGLES3::COPY_SECTION, blur_section);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);

	// Each further level of chain 0: a horizontal Gaussian pass from the
	// level above into chain 1, a vertical one from there back.
	for (int i = 0; i < chains[1].sizes.size() && i + 1 < chains[0].sizes.size(); i++) {
		const int vw = chains[1].sizes[i].width, vh = chains[1].sizes[i].height;
		gl.Viewport(0, 0, vw, vh);
		const struct {
			EffectBlurShaderGLES3::Conditionals pass;
			GLuint source, target;
		} passes[2] = {
			{ EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL, chains[0].color, chains[1].sizes[i].fbo },
			{ EffectBlurShaderGLES3::GAUSSIAN_VERTICAL, chains[1].color, chains[0].sizes[i + 1].fbo },
		};
		for (const auto &pass : passes) {
			blur.set_conditional(pass.pass, true);
			blur.bind();
			blur.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / vw, 1.0f / vh));
			blur.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
			blur.set_uniform(EffectBlurShaderGLES3::BLUR_SECTION, blur_section);
			gl.BindTexture(GL_TEXTURE_2D, pass.source);
			gl.BindFramebuffer(GL_FRAMEBUFFER, pass.target);
			gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
			blur.set_conditional(pass.pass, false);
		}
	}
	blur.set_conditional(EffectBlurShaderGLES3::USE_BLUR_SECTION, false);
	copy.set_conditional(CopyShaderGLES3::USE_COPY_SECTION, false);
	gl.BindVertexArray(0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
	gl.Viewport(0, 0, rt->width, rt->height);

	// Back to the canvas: its program, blend and clip are set again by the
	// next flush.
	_bind_screen_texture();
	gl.Enable(GL_BLEND);
	_apply_scissor();
	item_state.stale = true;
}
