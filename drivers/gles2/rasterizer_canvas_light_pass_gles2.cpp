// The item rules around lights on the OpenGL 2.1 driver: which items draw
// unlit, which lights touch an item, and the light passes (the item's
// commands again under each light, blended by the light's mode, with the
// light's values as plain uniforms and its shadow map sampled).

#include "drivers/gles2/rasterizer_canvas_gles2.h"

namespace {
// The conditional of each shadow filter, by CanvasLightShadowFilter.
const CanvasShaderGLES2::Conditionals GLES2_SHADOW_FILTERS[] = {
	CanvasShaderGLES2::SHADOW_FILTER_NEAREST,
	CanvasShaderGLES2::SHADOW_FILTER_PCF3,
	CanvasShaderGLES2::SHADOW_FILTER_PCF5,
	CanvasShaderGLES2::SHADOW_FILTER_PCF7,
	CanvasShaderGLES2::SHADOW_FILTER_PCF9,
	CanvasShaderGLES2::SHADOW_FILTER_PCF13,
};
const int GLES2_SHADOW_FILTER_COUNT = sizeof(GLES2_SHADOW_FILTERS) / sizeof(GLES2_SHADOW_FILTERS[0]);
} // namespace

bool RasterizerCanvasGLES2::_light_falls_on(const Item *p_item, int p_z, const Light *p_light) {
	if (!(p_item->light_mask & p_light->item_mask) || p_z < p_light->z_min || p_z > p_light->z_max) {
		return false;
	}
	return p_item->global_rect_cache.intersects_transformed(p_light->xform_cache, p_light->rect_cache);
}

bool RasterizerCanvasGLES2::_light_shadows(const Item *p_item, const Light *p_light) const {
	return (p_item->light_mask & p_light->item_shadow_mask) && storage->canvas_light_shadow_owner.get_or_null(p_light->shadow_buffer);
}

bool RasterizerCanvasGLES2::_item_draws_unlit(const Item *p_item, const Color &p_modulate) {
	// Compared in double precision: 0.001 stored as a float is just above it.
	const double alpha = double(p_item->final_modulate.a * p_modulate.a);
	return alpha > 0.001 && !p_item->light_masked;
}

void RasterizerCanvasGLES2::_group_lights_begin(Light *p_lights) {
	GroupLights &g = group_light_set;
	g.list.clear();
	g.shadowed = 0;
	g.overflow = false;
	for (Light *light = p_lights; light; light = light->next_ptr) {
		const uint32_t i = g.list.size();
		if (i == 64) {
			// Past 64 lights an item's lights no longer fit the bit sets.
			g.list.clear();
			g.shadowed = 0;
			g.overflow = true;
			return;
		}
		g.list.push_back(light);
		if (storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer)) {
			g.shadowed |= uint64_t(1) << i;
		}
	}
}

RasterizerCanvasGLES2::LightReach RasterizerCanvasGLES2::_item_reach(const Item *p_item, int p_z) const {
	const GroupLights &g = group_light_set;
	LightReach reach;
	for (uint32_t i = 0; i < g.list.size(); i++) {
		const Light *light = g.list[i];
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

bool RasterizerCanvasGLES2::_item_lit(const Item *p_item, int p_z, const LightReach *p_reach) const {
	if (p_reach) {
		return p_reach->lights != 0;
	}
	for (const Light *light = group_lights; light; light = light->next_ptr) {
		if (_light_falls_on(p_item, p_z, light)) {
			return true;
		}
	}
	return false;
}

bool RasterizerCanvasGLES2::_item_light_joinable(const Item *p_item) const {
	const uint32_t count = p_item->commands.size();
	if (p_item->copy_back_buffer || p_item->skeleton.is_valid() || count == 0 || count > bdata.settings.max_join_item_commands) {
		return false;
	}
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

uint32_t RasterizerCanvasGLES2::_lit_run_length(const BSortItem *p_items, const LightReach *p_reach, uint32_t p_count) const {
	const BatchSettings &settings = bdata.settings;
	if (!group_lights || p_count < 2 || !p_reach || !settings.use_batching || settings.light_max_join_items == 0 || !_item_light_joinable(p_items[0].item)) {
		return 1;
	}
	const Item *first = p_items[0].item;
	const uint64_t light_bits = p_reach[0].lights, shadow_bits = p_reach[0].shadows;
	if (!light_bits) {
		return 1;
	}
	const bool draws_unlit = _item_draws_unlit(first, canvas_modulate);
	uint32_t n = 1;
	for (; n < p_count && n <= settings.light_max_join_items; n++) {
		const Item *item = p_items[n].item;
		if (!_item_light_joinable(item) || item->final_clip_owner != first->final_clip_owner || _item_draws_unlit(item, canvas_modulate) != draws_unlit) {
			break;
		}
		// Every item of the run must be reached by the same lights, so that
		// each pass draws exactly what the items drawn one by one would.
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

void RasterizerCanvasGLES2::_render_item_copy(const Item *p_item) {
	batch_flush();
	_copy_texscreen(p_item->copy_back_buffer->full ? Rect2() : p_item->copy_back_buffer->screen_rect);
	// The copy bound its own program and buffers: the next fill applies
	// the item state again.
	item_state.stale = true;
	_disable_batch_attributes();
}

void RasterizerCanvasGLES2::_render_run(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, const BSortItem *p_next) {
	const Item *first = p_run[0].item;
	storage->stats.render.items_2d += p_count;
	if (first->copy_back_buffer) {
		_render_item_copy(first);
	}
	if (first->commands.size() == 0) {
		return;
	}
	const bool draws_unlit = _item_draws_unlit(first, canvas_modulate);
	const bool lit = _item_lit(first, p_run[0].z_index, p_reach);
	if (!lit) {
		if (draws_unlit) {
			batch_fill_item(first, canvas_modulate, !bdata.settings.single_rect_fallback || _next_may_join(first, p_next, p_reach ? p_reach + p_count : nullptr));
		}
		return;
	}
	// The unlit passes and the light passes land before anything drawn later.
	batch_flush();
	if (draws_unlit) {
		for (uint32_t i = 0; i < p_count; i++) {
			batch_fill_item(p_run[i].item, canvas_modulate, p_count > 1);
		}
		batch_flush();
	}
	_render_light_passes(p_run, p_reach, p_count);
}

void RasterizerCanvasGLES2::_render_light_passes(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count) {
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
		for (const Light *light = group_lights; light; light = light->next_ptr) {
			if (_light_falls_on(first, p_run[0].z_index, light)) {
				_render_light_pass(p_run, p_count, bounds, light, _light_shadows(first, light));
			}
		}
	}
	_set_light_conditionals(nullptr, false);
	light_pass = LightPass();
	light_pass_light = nullptr;
	light_pass_shadow = false;
	// The next item sets its own program and blend again.
	item_state.stale = true;
}

void RasterizerCanvasGLES2::_set_light_conditionals(const Light *p_light, bool p_shadows) {
	canvas_program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, p_light != nullptr);
	canvas_program.set_conditional(CanvasShaderGLES2::USE_SHADOWS, p_light && p_shadows);
	if (p_light && p_shadows) {
		canvas_program.set_conditional(CanvasShaderGLES2::SHADOW_USE_GRADIENT, p_light->shadow_gradient_length > 0);
	}
	for (int i = 0; i < GLES2_SHADOW_FILTER_COUNT; i++) {
		canvas_program.set_conditional(GLES2_SHADOW_FILTERS[i], p_light && p_shadows && int(p_light->shadow_filter) == i);
	}
}

void RasterizerCanvasGLES2::_render_light_pass(const BSortItem *p_run, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows) {
	_set_light_conditionals(p_light, p_shadows);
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

bool RasterizerCanvasGLES2::_scissor_light_pass(const Rect2 &p_rect, bool p_clipped, const Light *p_light) {
	// A clipped item keeps its clip; small items are not worth the state change.
	if (!bdata.settings.light_scissor_on || p_clipped) {
		return false;
	}
	const float area = p_rect.get_area();
	if (area < light_scissor_min_area) {
		return false;
	}
	Rect2 lit;
	if (light_find_intersection(p_rect, p_light->xform_cache, p_light->rect_cache, lit)) {
		if (area - lit.get_area() < light_scissor_min_area) {
			return false;
		}
	} else {
		lit = Rect2(); // nothing of the item is lit: the pass draws no pixel
	}
	_scissor_rect(lit);
	scissored_light_passes++;
	return true;
}

void RasterizerCanvasGLES2::_apply_light_pass_state() {
	const GLFunctions &gl = GLLoader::gl;
	const Light *light = light_pass.light;
	// Equation and colour factors by light mode; an opaque target keeps its
	// alpha (ZERO, ONE), or a lit viewport would show through where lit.
	const bool add_like = light->mode == RedoruRezize::CANVAS_LIGHT_MODE_ADD || light->mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB;
	const GLenum dst = add_like ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
	gl.Enable(GL_BLEND);
	gl.BlendEquation(light->mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
	if (transparent_target) {
		gl.BlendFunc(GL_SRC_ALPHA, dst);
	} else {
		gl.BlendFuncSeparate(GL_SRC_ALPHA, dst, GL_ZERO, GL_ONE);
	}
	RasterizerStorageGLES2::Texture *texture = nullptr;
	const GLuint id = storage->texture_bind_id(light->texture, &texture);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 6);
	gl.BindTexture(GL_TEXTURE_2D, id ? id : storage->defaults.white_tex);
	gl.ActiveTexture(GL_TEXTURE0);
}
