#ifndef QV_RASTERIZER_CANVAS_LIGHT_RUNS_H
#define QV_RASTERIZER_CANVAS_LIGHT_RUNS_H

// RasterizerCanvasLightRuns: how both GL drivers' 2D renderers walk an item
// group under its lights. Items draw in runs: an unlit item alone (joining
// the batcher's flush), or lit items reached by the same lights sharing
// their passes: all their unlit passes, then each light's pass over all of
// them (scissored to what the light reaches when that saves enough).
//
// T_CANVAS is the driver's renderer, derived from this class and from the
// batcher; besides the batcher's it gives:
//   void light_run_begin(const Item *) — back-buffer and screen copies the
//     item asks for, before anything of it is drawn
//   bool light_item_unshaded(const Item *) — no light passes, no canvas modulate
//   bool light_item_draws_unlit(const Item *, const Color &modulate)
//   bool light_usable(const Light *) — may draw a pass (has its GL values)
//   bool light_has_shadow_map(const Light *)
//   bool light_items_alike(const Item *, const Item *) — the same program
//     state (material and the like), so that they may share a flush
//   void light_pass_program(const Light *, bool shadows) — the program's
//     lighting conditionals (null: lighting off)
//   void light_state_stale() — the next item applies its GL state again
//   void light_scissor(const Rect2 &) — scissoring on for a target rect
//   void light_scissor_end() — scissoring off again
//   void light_count_items(uint32_t)
// No GL call is made here. GL thread only, between canvas_begin and
// canvas_end.

#include "core/os/engine.h"
#include "drivers/gles_common/canvas_light_rules.h"

template <class T_CANVAS>
class RasterizerCanvasLightRuns {
public:
	typedef RasterizerCanvas::Item Item;
	typedef RasterizerCanvas::Light Light;

	uint32_t scissored_light_passes = 0; // light passes drawn under a scissor (tests read it)

protected:
	// The light pass being drawn: the item's commands again, with the
	// light's blend, values and textures.
	struct LightPass {
		bool active = false;
		const Light *light = nullptr;
		bool shadows = false; // the light's shadow map is sampled
	} light_pass;
	Color canvas_modulate = Color(1, 1, 1, 1);
	Light *group_lights = nullptr; // of the item group being drawn
	CanvasGroupLights group_light_set; // its lights, taken once per group
	LocalVector<CanvasLightReach, uint32_t> group_reach; // by place in the sorted group

	T_CANVAS *canvas_self() { return static_cast<T_CANVAS *>(this); }
	const T_CANVAS *canvas_self() const { return static_cast<const T_CANVAS *>(this); }

	void light_group_set(const Color &p_modulate, Light *p_lights) {
		canvas_modulate = p_modulate;
		group_lights = p_lights;
	}
	void light_group_take() {
		T_CANVAS *self = canvas_self();
		group_light_set.begin(
				group_lights, [self](const Light *p_light) { return self->light_usable(p_light); },
				[self](const Light *p_light) { return self->light_has_shadow_map(p_light); });
	}

	// The three steps of an item group as the rendering server calls them.
	// With batching on, the z levels' items are recorded and the whole group
	// is reordered, joined and drawn at its end; off, each level draws at once.
	void light_group_begin(const Color &p_modulate, Light *p_lights, const Size2 &p_target_size) {
		T_CANVAS *self = canvas_self();
		light_group_set(p_modulate, p_lights);
		self->batch_flash(Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0);
		self->batch_light_scissor_begin(p_target_size.x, p_target_size.y);
		self->batch_group_begin();
	}
	void light_group_items(Item *p_list, int p_z, const Color &p_modulate, Light *p_lights) {
		light_group_set(p_modulate, p_lights);
		if (canvas_self()->bdata.settings.use_batching) {
			canvas_self()->batch_record_items(p_list, p_z);
			return;
		}
		light_draw_list(p_list, p_z);
	}
	void light_group_end() {
		T_CANVAS *self = canvas_self();
		self->batch_sort_items();
		light_draw_sorted(self->bdata.sort_list.ptr(), self->bdata.sort_list.size());
		self->bdata.sort_list.clear();
		self->batch_flush();
	}

	// Whether every light of the group reaches all z levels: only then may
	// items of different z levels join (a group without lights counts so).
	bool light_group_covers_all_z() const {
		for (const Light *light = group_lights; light; light = light->next_ptr) {
			if (light->z_min != RedoruRezize::CANVAS_ITEM_Z_MIN || light->z_max != RedoruRezize::CANVAS_ITEM_Z_MAX) {
				return false;
			}
		}
		return true;
	}

	// Draws a recorded (and sorted) group: each item's lights found once,
	// then run by run. One more (empty) reach stands past the last item.
	// Under a light of fewer z levels, a new z level starts a new join.
	void light_draw_sorted(const CanvasSortItem *p_list, uint32_t p_count) {
		light_group_take();
		const bool reach_known = !group_light_set.overflow;
		const bool all_z = light_group_covers_all_z();
		group_reach.resize(p_count + 1);
		for (uint32_t i = 0; i < p_count; i++) {
			group_reach[i] = group_light_set.reach(p_list[i].item, p_list[i].z_index);
		}
		group_reach[p_count] = CanvasLightReach();
		uint32_t level_end = 0; // one past the last item of the z level of item i
		for (uint32_t i = 0; i < p_count;) {
			T_CANVAS::batch_prefetch_ahead(i + 12 < p_count ? p_list[i + 12].item : nullptr, i + 8 < p_count ? p_list[i + 8].item : nullptr, i + 4 < p_count ? p_list[i + 4].item : nullptr);
			uint32_t available = p_count - i;
			if (!all_z) {
				if (i >= level_end) {
					level_end = i + 1;
					while (level_end < p_count && p_list[level_end].z_index == p_list[i].z_index) {
						level_end++;
					}
					if (i > 0) {
						canvas_self()->join_break = true;
					}
				}
				available = level_end - i;
			}
			const CanvasLightReach *reach = reach_known ? &group_reach[i] : nullptr;
			const uint32_t run = light_run_length(&p_list[i], reach, available);
			const CanvasSortItem *next = run < available ? &p_list[i + run] : nullptr;
			light_render_run(&p_list[i], reach, run, next);
			i += run;
		}
	}

	// Draws a z level's list at once, item by item (batching off).
	void light_draw_list(Item *p_list, int p_z) {
		light_group_take();
		for (Item *ci = p_list; ci; ci = ci->next) {
			const CanvasSortItem one = { ci, p_z };
			// The item's reach, then the empty one of "no next item".
			const CanvasLightReach reach[2] = { group_light_set.reach(ci, p_z), CanvasLightReach() };
			light_render_run(&one, group_light_set.overflow ? nullptr : reach, 1, nullptr);
		}
	}

	// How many items from p_items[0] on share one run of light passes (1
	// when the first is not lit or joins none): alike and under the same
	// clip and unlit rule, reached by the same lights and shadows, no two
	// overlapping, only batched commands, at most light_max_join_items + 1.
	uint32_t light_run_length(const CanvasSortItem *p_items, const CanvasLightReach *p_reach, uint32_t p_count) const {
		const T_CANVAS *self = canvas_self();
		const auto &settings = self->bdata.settings;
		// Past 64 lights (no reach) an item's lights no longer fit the bit sets.
		if (!group_lights || p_count < 2 || !p_reach || !settings.use_batching || settings.light_max_join_items == 0 || !canvas_item_light_joinable(p_items[0].item, settings.max_join_item_commands)) {
			return 1;
		}
		const Item *first = p_items[0].item;
		if (self->light_item_unshaded(first)) {
			return 1;
		}
		const bool draws_unlit = self->light_item_draws_unlit(first, canvas_modulate);
		return canvas_lit_run_length(p_items, p_reach, p_count, settings.light_max_join_items, [&](const Item *p_first, const Item *p_item) {
			return canvas_item_light_joinable(p_item, settings.max_join_item_commands) && self->light_items_alike(p_first, p_item) && p_item->final_clip_owner == p_first->final_clip_owner && self->light_item_draws_unlit(p_item, canvas_modulate) == draws_unlit;
		});
	}

	// Whether p_next, drawn right after p_item, may join its flush
	// (p_next_reach: its lights, null past 64 lights).
	bool light_next_may_join(const Item *p_item, const CanvasSortItem *p_next, const CanvasLightReach *p_next_reach) const {
		const T_CANVAS *self = canvas_self();
		const uint32_t max_join = self->bdata.settings.max_join_item_commands;
		if (!p_next || max_join == 0 || p_item->commands.size() > max_join) {
			return false;
		}
		const Item *next = p_next->item;
		if (next->commands.size() > max_join || next->copy_back_buffer || !self->light_items_alike(p_item, next)) {
			return false;
		}
		const Item *clip = p_item->final_clip_owner, *next_clip = next->final_clip_owner;
		if ((clip == nullptr) != (next_clip == nullptr) || (clip && clip->final_clip_rect != next_clip->final_clip_rect)) {
			return false;
		}
		// A lit item draws its passes apart from what came before.
		return self->light_item_unshaded(next) || !light_item_lit(next, p_next->z_index, p_next_reach);
	}

	// Whether a light reaches the item: by its reach, or past 64 lights
	// (p_reach null) by a walk of the list.
	bool light_item_lit(const Item *p_item, int p_z, const CanvasLightReach *p_reach) const {
		if (p_reach) {
			return p_reach->lights != 0;
		}
		for (const Light *light = group_lights; light; light = light->next_ptr) {
			if (canvas_self()->light_usable(light) && canvas_light_falls_on(p_item, p_z, light)) {
				return true;
			}
		}
		return false;
	}

private:
	void light_render_run(const CanvasSortItem *p_run, const CanvasLightReach *p_reach, uint32_t p_count, const CanvasSortItem *p_next) {
		T_CANVAS *self = canvas_self();
		const Item *first = p_run[0].item;
		self->light_count_items(p_count);
		self->light_run_begin(first);
		if (first->commands.size() == 0) {
			return;
		}
		const bool unshaded = self->light_item_unshaded(first);
		const Color modulate = unshaded ? Color(1, 1, 1, 1) : canvas_modulate;
		const bool draws_unlit = self->light_item_draws_unlit(first, canvas_modulate);
		const bool lit = !unshaded && light_item_lit(first, p_run[0].z_index, p_reach);
		if (!lit) {
			if (draws_unlit) {
				// Only the fallback asks about the next item.
				self->batch_fill_item(first, modulate, !self->bdata.settings.single_rect_fallback || light_next_may_join(first, p_next, p_reach ? p_reach + p_count : nullptr));
			}
			return;
		}
		// The unlit passes and the light passes land before anything drawn later.
		self->batch_flush();
		if (draws_unlit) {
			for (uint32_t i = 0; i < p_count; i++) {
				self->batch_fill_item(p_run[i].item, modulate, p_count > 1);
			}
			self->batch_flush();
		}
		light_render_passes(p_run, p_reach, p_count);
	}

	void light_render_passes(const CanvasSortItem *p_run, const CanvasLightReach *p_reach, uint32_t p_count) {
		T_CANVAS *self = canvas_self();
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
				light_render_pass(p_run, p_count, bounds, group_light_set.list[uint32_t(i)], (p_reach->shadows >> i) & 1);
			}
		} else {
			for (const Light *light = group_lights; light; light = light->next_ptr) {
				if (self->light_usable(light) && canvas_light_falls_on(first, p_run[0].z_index, light)) {
					const bool shadows = (first->light_mask & light->item_shadow_mask) && self->light_has_shadow_map(light);
					light_render_pass(p_run, p_count, bounds, light, shadows);
				}
			}
		}
		self->light_pass_program(nullptr, false);
		light_pass = LightPass();
		// The next item sets its own program and blend again.
		self->light_state_stale();
	}

	// One light's pass over the items of a run, scissored to p_bounds.
	void light_render_pass(const CanvasSortItem *p_run, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows) {
		T_CANVAS *self = canvas_self();
		self->light_pass_program(p_light, p_shadows);
		light_pass.light = p_light;
		light_pass.shadows = p_shadows;
		// The items' own modulate: the canvas modulate does not dim a light.
		self->light_state_stale();
		for (uint32_t i = 0; i < p_count; i++) {
			self->batch_fill_item(p_run[i].item, Color(1, 1, 1, 1), p_count > 1);
		}
		const bool scissored = light_scissor_pass(p_bounds, p_run[0].item->final_clip_owner != nullptr, p_light);
		self->batch_flush();
		if (scissored) {
			self->light_scissor_end();
		}
	}

	// Scissors the pending light pass to the part of p_rect the light
	// reaches when that saves enough pixels; true when it did.
	bool light_scissor_pass(const Rect2 &p_rect, bool p_clipped, const Light *p_light) {
		T_CANVAS *self = canvas_self();
		// A clipped item keeps its clip; small items are not worth the state change.
		if (!self->bdata.settings.light_scissor_on || p_clipped) {
			return false;
		}
		const float area = p_rect.get_area();
		if (area < self->light_scissor_min_area) {
			return false;
		}
		Rect2 lit;
		if (T_CANVAS::light_find_intersection(p_rect, p_light->xform_cache, p_light->rect_cache, lit)) {
			if (area - lit.get_area() < self->light_scissor_min_area) {
				return false;
			}
		} else {
			lit = Rect2(); // nothing of the item is lit: the pass draws no pixel
		}
		self->light_scissor(lit);
		scissored_light_passes++;
		return true;
	}
};

#endif // QV_RASTERIZER_CANVAS_LIGHT_RUNS_H
