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

bool RasterizerCanvasGLES3::_item_unshaded(const S::Shader *p_shader) {
	const S::Shader *shader = p_shader;
	if (!shader) {
		return false;
	}
	return shader->light_mode == S::LIGHT_MODE_UNSHADED || (shader->blend_mode != S::BLEND_MODE_MIX && shader->blend_mode != S::BLEND_MODE_PREMULT_ALPHA);
}

bool RasterizerCanvasGLES3::_light_falls_on(const Item *p_item, int p_z, const Light *p_light) {
	if (!(p_item->light_mask & p_light->item_mask) || p_z < p_light->z_min || p_z > p_light->z_max) {
		return false;
	}
	return p_item->global_rect_cache.intersects_transformed(p_light->xform_cache, p_light->rect_cache);
}

bool RasterizerCanvasGLES3::_light_applies(const Item *p_item, int p_z, const Light *p_light) const {
	// A light without its GL values would draw with no block bound.
	return light_internal_owner.get_or_null(p_light->light_internal) && _light_falls_on(p_item, p_z, p_light);
}

bool RasterizerCanvasGLES3::_light_shadows(const Item *p_item, const Light *p_light) const {
	return (p_item->light_mask & p_light->item_shadow_mask) && storage->canvas_light_shadow_owner.get_or_null(p_light->shadow_buffer);
}

bool RasterizerCanvasGLES3::_item_draws_unlit(const Item *p_item, const S::Shader *p_shader, const Color &p_modulate) {
	if (_item_unshaded(p_shader)) {
		return true;
	}
	// Compared in double precision: 0.001 stored as a float is just above it.
	const double alpha = double(p_item->final_modulate.a * p_modulate.a);
	return alpha > 0.001 && (!p_shader || p_shader->light_mode != S::LIGHT_MODE_LIGHT_ONLY) && !p_item->light_masked;
}

void RasterizerCanvasGLES3::_group_lights_begin(Light *p_lights) {
	GroupLights &g = group_light_set;
	g.list.clear();
	g.usable = g.shadowed = 0;
	g.overflow = false;
	for (Light *light = p_lights; light; light = light->next_ptr) {
		const uint32_t i = g.list.size();
		if (i == 64) {
			// Past 64 lights an item's lights no longer fit the bit sets.
			g.list.clear();
			g.usable = g.shadowed = 0;
			g.overflow = true;
			return;
		}
		g.list.push_back(light);
		if (light_internal_owner.get_or_null(light->light_internal)) {
			g.usable |= uint64_t(1) << i;
		}
		if (storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer)) {
			g.shadowed |= uint64_t(1) << i;
		}
	}
}

RasterizerCanvasGLES3::LightReach RasterizerCanvasGLES3::_item_reach(const Item *p_item, int p_z) const {
	const GroupLights &g = group_light_set;
	LightReach reach;
	for (uint64_t bits = g.usable; bits; bits &= bits - 1) {
		const int i = __builtin_ctzll(bits);
		const Light *light = g.list[uint32_t(i)];
		if (!_light_falls_on(p_item, p_z, light)) {
			continue;
		}
		const uint64_t bit = uint64_t(1) << i;
		reach.lights |= bit;
		if ((g.shadowed & bit) && (p_item->light_mask & light->item_shadow_mask)) {
			reach.shadows |= bit;
		}
	}
	return reach;
}

bool RasterizerCanvasGLES3::_item_lit(const Item *p_item, int p_z, const LightReach *p_reach, const Light *p_lights) const {
	if (p_reach) {
		return p_reach->lights != 0;
	}
	for (const Light *light = p_lights; light; light = light->next_ptr) {
		if (_light_applies(p_item, p_z, light)) {
			return true;
		}
	}
	return false;
}

bool RasterizerCanvasGLES3::_item_light_joinable(const Item *p_item) const {
	const uint32_t count = p_item->commands.size();
	// Skinned points are posed without the per-vertex transform a light pass uses.
	if (p_item->copy_back_buffer || p_item->skeleton.is_valid() || count == 0 || count > bdata.settings.max_join_item_commands) {
		return false;
	}
	// Only commands that become batched vertices: storage geometry and clip
	// changes draw with state of their own item.
	for (uint32_t i = 0; i < count; i++) {
		switch (p_item->commands[i]->type) {
			case Item::Command::TYPE_RECT:
			case Item::Command::TYPE_NINEPATCH:
			case Item::Command::TYPE_LINE:
			case Item::Command::TYPE_POLYLINE:
			case Item::Command::TYPE_PRIMITIVE:
			case Item::Command::TYPE_POLYGON:
			case Item::Command::TYPE_CIRCLE:
			case Item::Command::TYPE_TRANSFORM:
				break;
			default:
				return false;
		}
	}
	return true;
}

uint32_t RasterizerCanvasGLES3::_lit_run_length(const BSortItem *p_items, const LightReach *p_reach, uint32_t p_count) const {
	const BatchSettings &settings = bdata.settings;
	// Past 64 lights (no reach) an item's lights no longer fit the bit sets.
	if (!group_lights || p_count < 2 || !p_reach || !settings.use_batching || settings.light_max_join_items == 0 || !_item_light_joinable(p_items[0].item)) {
		return 1;
	}
	const Item *first = p_items[0].item;
	const RID material = _item_material(first);
	const S::Shader *shader = storage->get_canvas_shader_of_material(material);
	if (_item_unshaded(shader)) {
		return 1;
	}
	const uint64_t light_bits = p_reach[0].lights, shadow_bits = p_reach[0].shadows;
	if (!light_bits) {
		return 1;
	}
	const bool draws_unlit = _item_draws_unlit(first, shader, canvas_modulate);
	uint32_t n = 1;
	for (; n < p_count && n <= settings.light_max_join_items; n++) {
		const Item *item = p_items[n].item;
		if (!_item_light_joinable(item) || _item_material(item) != material || item->distance_field != first->distance_field || item->final_clip_owner != first->final_clip_owner || _item_draws_unlit(item, shader, canvas_modulate) != draws_unlit) {
			break;
		}
		// Every item of the run must be reached by the same lights (by mask,
		// z range and area), so that each pass draws exactly what the items
		// drawn one by one would.
		if (p_reach[n].lights != light_bits || p_reach[n].shadows != shadow_bits) {
			break;
		}
		// Passes of different items may not cover one another: their order
		// changes (all unlit passes first, then each light over all).
		bool overlaps = false;
		for (uint32_t k = 0; k < n && !overlaps; k++) {
			overlaps = _sort_overlaps(item, p_items[k].item);
		}
		if (overlaps) {
			break;
		}
	}
	return n;
}

bool RasterizerCanvasGLES3::_next_may_join(const Item *p_item, const BSortItem *p_next, const LightReach *p_next_reach) const {
	const uint32_t max_join = bdata.settings.max_join_item_commands;
	if (!p_next || max_join == 0 || p_item->commands.size() > max_join) {
		return false;
	}
	const Item *next = p_next->item;
	if (next->commands.size() > max_join || next->copy_back_buffer || _item_material(next) != _item_material(p_item) || next->distance_field != p_item->distance_field) {
		return false;
	}
	const Item *clip = p_item->final_clip_owner, *next_clip = next->final_clip_owner;
	if ((clip == nullptr) != (next_clip == nullptr) || (clip && clip->final_clip_rect != next_clip->final_clip_rect)) {
		return false;
	}
	// A lit item draws its passes apart from what came before.
	if (_item_unshaded(storage->get_canvas_shader_of_material(_item_material(next)))) {
		return true;
	}
	return !_item_lit(next, p_next->z_index, p_next_reach, group_lights);
}

void RasterizerCanvasGLES3::_render_run(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, const BSortItem *p_next, const Color &p_modulate, Light *p_lights) {
	Item *first = p_run[0].item;
	storage->info.current_counts.items_2d += p_count;
	if (first->copy_back_buffer) {
		batch_flush();
		_copy_texscreen(first->copy_back_buffer->full ? Rect2() : first->copy_back_buffer->screen_rect);
	}
	if (first->commands.size() == 0) {
		return;
	}
	const S::Shader *shader = storage->get_canvas_shader_of_material(_item_material(first));
	if (shader && shader->uses_screen_texture && !screen_texture_copied) {
		// The first item reading the screen sees everything drawn before it.
		batch_flush();
		_copy_texscreen(Rect2());
	}
	const bool unshaded = _item_unshaded(shader);
	const Color modulate = unshaded ? Color(1, 1, 1, 1) : p_modulate;
	const bool draws_unlit = _item_draws_unlit(first, shader, p_modulate);

	const bool lit = !unshaded && _item_lit(first, p_run[0].z_index, p_reach, p_lights);
	if (!lit) {
		if (draws_unlit) {
			// Only the fallback asks about the next item.
			batch_fill_item(first, modulate, !bdata.settings.single_rect_fallback || _next_may_join(first, p_next, p_reach ? p_reach + p_count : nullptr));
		}
		return;
	}
	// The unlit passes and the light passes land before anything drawn later.
	batch_flush();
	if (draws_unlit) {
		for (uint32_t i = 0; i < p_count; i++) {
			batch_fill_item(p_run[i].item, modulate, p_count > 1);
		}
		batch_flush();
	}
	_render_light_passes(p_run, p_reach, p_count, p_lights);
}

void RasterizerCanvasGLES3::_render_light_passes(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, Light *p_lights) {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	const Item *first = p_run[0].item;
	Rect2 bounds = first->global_rect_cache;
	for (uint32_t i = 1; i < p_count; i++) {
		bounds = bounds.merge(p_run[i].item->global_rect_cache);
	}
	light_pass.active = true;
	// The items of a run share their lights: the first item's are the run's.
	if (p_reach) {
		for (uint64_t bits = p_reach->lights; bits; bits &= bits - 1) {
			const int i = __builtin_ctzll(bits);
			_render_light_pass(p_run, p_count, bounds, group_light_set.list[uint32_t(i)], (p_reach->shadows >> i) & 1);
		}
	} else {
		for (const Light *light = p_lights; light; light = light->next_ptr) {
			if (_light_applies(first, p_run[0].z_index, light)) {
				_render_light_pass(p_run, p_count, bounds, light, _light_shadows(first, light));
			}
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

void RasterizerCanvasGLES3::_render_light_pass(const BSortItem *p_run, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows) {
	CanvasShaderGLES3 &shader = state.canvas_shader;
	shader.set_conditional(CanvasShaderGLES3::USE_LIGHTING, true);
	shader.set_conditional(CanvasShaderGLES3::USE_SHADOWS, p_shadows);
	if (p_shadows) {
		shader.set_conditional(CanvasShaderGLES3::SHADOW_USE_GRADIENT, p_light->shadow_gradient_length > 0);
		for (int i = 0; i < SHADOW_FILTER_COUNT; i++) {
			shader.set_conditional(SHADOW_FILTERS[i], int(p_light->shadow_filter) == i);
		}
	}
	light_pass.light = p_light;
	light_pass.shadows = p_shadows;
	// The items' own modulate: the canvas modulate does not dim a light.
	item_state.stale = true;
	for (uint32_t i = 0; i < p_count; i++) {
		batch_fill_item(p_run[i].item, Color(1, 1, 1, 1), p_count > 1);
	}
	const bool scissored = _scissor_light_pass(p_bounds, p_run[0].item->final_clip_owner != nullptr, p_light);
	batch_flush();
	if (scissored) {
		GLLoader::gl.Disable(GL_SCISSOR_TEST);
	}
}

bool RasterizerCanvasGLES3::_scissor_light_pass(const Rect2 &p_rect, bool p_clipped, const Light *p_light) {
	// A clipped item keeps its clip; small items are not worth the state change.
	if (!bdata.settings.light_scissor_on || p_clipped) {
		return false;
	}
	const Rect2 &item_rect = p_rect;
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
