// The item rules around lights and the screen: which items draw unlit,
// which lights touch an item, the light passes (the item's commands again
// under each light, blended by the light's mode), and the back buffer that
// canvas shaders read as SCREEN_TEXTURE.

#include "drivers/gles3/rasterizer_canvas_gles3.h"

namespace {
typedef RasterizerStorageGLES3 S;

// The conditional of each shadow filter, by CanvasLightShadowFilter.
const CanvasShaderGLES3::Conditionals SHADOW_FILTERS[] = {
	CanvasShaderGLES3::SHADOW_FILTER_NEAREST,
	CanvasShaderGLES3::SHADOW_FILTER_PCF3,
	CanvasShaderGLES3::SHADOW_FILTER_PCF5,
	CanvasShaderGLES3::SHADOW_FILTER_PCF7,
	CanvasShaderGLES3::SHADOW_FILTER_PCF9,
	CanvasShaderGLES3::SHADOW_FILTER_PCF13,
};
const int SHADOW_FILTER_COUNT = sizeof(SHADOW_FILTERS) / sizeof(SHADOW_FILTERS[0]);
} // namespace

RID RasterizerCanvasGLES3::item_normal_map(const Item *p_item) {
	for (uint32_t i = 0; i < p_item->commands.size(); i++) {
		const Item::Command *c = p_item->commands[i];
		RID normal_map;
		switch (c->type) {
			case Item::Command::TYPE_RECT:
				normal_map = static_cast<const Item::CommandRect *>(c)->normal_map;
				break;
			case Item::Command::TYPE_NINEPATCH:
				normal_map = static_cast<const Item::CommandNinePatch *>(c)->normal_map;
				break;
			case Item::Command::TYPE_PRIMITIVE:
				normal_map = static_cast<const Item::CommandPrimitive *>(c)->normal_map;
				break;
			case Item::Command::TYPE_POLYGON:
				normal_map = static_cast<const Item::CommandPolygon *>(c)->normal_map;
				break;
			case Item::Command::TYPE_MESH:
				normal_map = static_cast<const Item::CommandMesh *>(c)->normal_map;
				break;
			case Item::Command::TYPE_MULTIMESH:
				normal_map = static_cast<const Item::CommandMultiMesh *>(c)->normal_map;
				break;
			default:
				break;
		}
		if (normal_map.is_valid()) {
			return normal_map;
		}
	}
	return RID();
}

bool RasterizerCanvasGLES3::_item_unshaded(const S::Shader *p_shader) {
	const S::Shader *shader = p_shader;
	if (!shader) {
		return false;
	}
	return shader->light_mode == S::LIGHT_MODE_UNSHADED || (shader->blend_mode != S::BLEND_MODE_MIX && shader->blend_mode != S::BLEND_MODE_PREMULT_ALPHA);
}

bool RasterizerCanvasGLES3::_light_applies(const Item *p_item, int p_z, const Light *p_light) const {
	if (!(p_item->light_mask & p_light->item_mask) || p_z < p_light->z_min || p_z > p_light->z_max) {
		return false;
	}
	// A light without its GL values would draw with no block bound.
	if (!light_internal_owner.get_or_null(p_light->light_internal)) {
		return false;
	}
	return p_item->global_rect_cache.intersects_transformed(p_light->xform_cache, p_light->rect_cache);
}

void RasterizerCanvasGLES3::_render_item(Item *p_item, int p_z, const Color &p_modulate, Light *p_lights) {
	if (p_item->copy_back_buffer) {
		batch_flush();
		_copy_texscreen(p_item->copy_back_buffer->full ? Rect2() : p_item->copy_back_buffer->screen_rect);
	}
	if (p_item->commands.size() == 0) {
		return;
	}
	const S::Shader *shader = storage->get_canvas_shader_of_material(_item_material(p_item));
	if (shader && shader->uses_screen_texture && !screen_texture_copied) {
		// The first item reading the screen sees everything drawn before it.
		batch_flush();
		_copy_texscreen(Rect2());
	}
	const bool unshaded = _item_unshaded(shader);
	const Color modulate = unshaded ? Color(1, 1, 1, 1) : p_modulate;
	// Compared in double precision: 0.001 stored as a float is just above it.
	const double alpha = double(p_item->final_modulate.a * modulate.a);
	const bool draws_unlit = unshaded || (alpha > 0.001 && (!shader || shader->light_mode != S::LIGHT_MODE_LIGHT_ONLY) && !p_item->light_masked);

	bool lit = false;
	for (Light *light = unshaded ? nullptr : p_lights; light && !lit; light = light->next_ptr) {
		lit = _light_applies(p_item, p_z, light);
	}
	if (!lit) {
		if (draws_unlit) {
			batch_fill_item(p_item, modulate);
		}
		return;
	}
	// The unlit pass and the light passes land before anything drawn later.
	batch_flush();
	if (draws_unlit) {
		batch_fill_item(p_item, modulate);
		batch_flush();
	}
	_render_light_passes(p_item, p_z, p_lights);
}

void RasterizerCanvasGLES3::_render_light_passes(Item *p_item, int p_z, Light *p_lights) {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	light_pass.active = true;
	light_pass.normal_map = item_normal_map(p_item);
	for (Light *light = p_lights; light; light = light->next_ptr) {
		if (!_light_applies(p_item, p_z, light)) {
			continue;
		}
		const bool shadows = (p_item->light_mask & light->item_shadow_mask) && storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer);
		shader.set_conditional(CanvasShaderGLES3::USE_LIGHTING, true);
		shader.set_conditional(CanvasShaderGLES3::USE_SHADOWS, shadows);
		if (shadows) {
			shader.set_conditional(CanvasShaderGLES3::SHADOW_USE_GRADIENT, light->shadow_gradient_length > 0);
			for (int i = 0; i < SHADOW_FILTER_COUNT; i++) {
				shader.set_conditional(SHADOW_FILTERS[i], int(light->shadow_filter) == i);
			}
		}
		light_pass.light = light;
		light_pass.shadows = shadows;
		// The item's own modulate: the canvas modulate does not dim a light.
		item_state.stale = true;
		batch_fill_item(p_item, Color(1, 1, 1, 1));
		const bool scissored = _scissor_light_pass(p_item, light);
		batch_flush();
		if (scissored) {
			GLLoader::gl.Disable(GL_SCISSOR_TEST);
		}
	}
	shader.set_conditional(CanvasShaderGLES3::USE_LIGHTING, false);
	shader.set_conditional(CanvasShaderGLES3::USE_SHADOWS, false);
	for (int i = 0; i < SHADOW_FILTER_COUNT; i++) {
		shader.set_conditional(SHADOW_FILTERS[i], false);
	}
	light_pass = LightPass();
	// The next item sets its own program and blend again.
	item_state.stale = true;
}

bool RasterizerCanvasGLES3::_scissor_light_pass(const Item *p_item, const Light *p_light) {
	// A clipped item keeps its clip; small items are not worth the state change.
	if (!bdata.settings.light_scissor_on || p_item->final_clip_owner) {
		return false;
	}
	const Rect2 &item_rect = p_item->global_rect_cache;
	const float area = item_rect.get_area();
	if (area < light_scissor_min_area) {
		return false;
	}
	Rect2 lit;
	if (light_find_intersection(item_rect, p_light->xform_cache, p_light->rect_cache, lit)) {
		if (area - lit.get_area() < light_scissor_min_area) {
			return false;
		}
	} else {
		lit = Rect2(); // nothing of the item is lit: the pass draws no pixel
	}
	scissor_rect(lit);
	scissored_light_passes++;
	return true;
}

void RasterizerCanvasGLES3::_apply_light_pass_state() {
	const GLFunctions &gl = GLLoader::gl;
	const Light *light = light_pass.light;
	// Equation and colour factors by light mode; an opaque target keeps its
	// alpha (ZERO, ONE), or a lit viewport would show through where lit.
	const bool add_like = light->mode == RedoruRezize::CANVAS_LIGHT_MODE_ADD || light->mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB;
	const GLenum dst = add_like ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
	gl.Enable(GL_BLEND);
	gl.BlendEquation(light->mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
	if (state.target_transparent) {
		gl.BlendFunc(GL_SRC_ALPHA, dst);
	} else {
		gl.BlendFuncSeparate(GL_SRC_ALPHA, dst, GL_ZERO, GL_ONE);
	}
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
	S::Texture *normal = nullptr;
	const GLuint normal_id = storage->texture_bind_id(light_pass.normal_map, &normal);
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::normal_texture_unit(units));
	gl.BindTexture(GL_TEXTURE_2D, normal_id);
	gl.Uniform1i(state.canvas_shader.get_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL), normal && normal->active ? 1 : 0);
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
		const Rect2 rect = gl_safe_rect(p_rect);
		const bool vflip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
		const float top = vflip ? rect.position.y : rt->height - (rect.position.y + rect.size.y);
		x0 = CLAMP(int(Math::floor(rect.position.x)), 0, rt->width);
		x1 = CLAMP(int(Math::ceil(rect.position.x + rect.size.x)), 0, rt->width);
		y0 = CLAMP(int(Math::floor(top)), 0, rt->height);
		y1 = CLAMP(int(Math::ceil(top + rect.size.y)), 0, rt->height);
	}
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->back_fbo);
	if (x1 > x0 && y1 > y0) {
		// A blit obeys the scissor: the clip of the item drawn before
		// would cut the copy.
		gl.Disable(GL_SCISSOR_TEST);
		gl.BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		_apply_scissor();
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	gl.ActiveTexture(GL_TEXTURE0 + CanvasShaderGLES3::screen_texture_unit(max_texture_units()));
	gl.BindTexture(GL_TEXTURE_2D, rt->back_color);
	// A box-filtered chain stands in for the blurred levels.
	gl.GenerateMipmap(GL_TEXTURE_2D);
	gl.ActiveTexture(GL_TEXTURE0);
	screen_texture_copied = true;
}
