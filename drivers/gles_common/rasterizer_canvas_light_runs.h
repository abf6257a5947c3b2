#ifndef QV_RASTERIZER_CANVAS_LIGHT_RUNS_H
#define QV_RASTERIZER_CANVAS_LIGHT_RUNS_H

// RasterizerCanvasLightRuns: how both GL drivers' 2D renderers draw an item
// group under its lights. With batching on, the group's items are recorded
// at each z level and joined by the batcher at the group's end; each
// joined item is drawn as one item: its unlit pass over all its items in
// one flush, then each light that reaches it draws its pass over all of
// them again (scissored to what the light reaches when that saves enough).
// With batching off each item is drawn so at once.
//
// T_CANVAS is the driver's renderer, derived from this class and from the
// batcher; besides the batcher's it gives:
//   bool batch_state_differs(const Item *) — the item needs other GL state
//   void batch_apply_state(const Item *) — make that state current (after a flush)
//   void light_run_begin(const Item *, bool joined, bool draws) — back-buffer
//     and screen copies the (first) item asks for, before anything of it is
//     drawn; joined: on the batched path; draws: it has commands to draw
//   bool light_item_unshaded(const Item *) — no light passes, no canvas modulate
//   bool light_item_draws_unlit(const Item *, float alpha) — with alpha as its modulate's
//   bool light_usable(const Light *) — may draw a pass (has its GL values)
//   bool light_has_shadow_map(const Light *)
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
	// The light pass being drawn: the items' commands again, with the
	// light's blend, values and textures.
	struct LightPass {
		bool active = false;
		const Light *light = nullptr;
		bool shadows = false; // the light's shadow map is sampled
	} light_pass;
	Color canvas_modulate = Color(1, 1, 1, 1);
	Light *group_lights = nullptr; // of the item group being drawn

	T_CANVAS *canvas_self() { return static_cast<T_CANVAS *>(this); }
	const T_CANVAS *canvas_self() const { return static_cast<const T_CANVAS *>(this); }

	typedef CanvasJoinedEntry JoinedEntry;

	void light_group_set(const Color &p_modulate, Light *p_lights) {
		canvas_modulate = p_modulate;
		group_lights = p_lights;
	}

	// The three steps of an item group as the rendering server calls them.
	// With batching on, the z levels' items are recorded and the whole group
	// is reordered, joined and drawn at its end; off, each level draws at once.
	void light_group_begin(const Color &p_modulate, Light *p_lights, const Transform2D &p_base_transform, const Size2 &p_target_size) {
		light_group_set(p_modulate, p_lights);
		// The group's first item sets its GL state whatever came before.
		canvas_self()->light_state_stale();
		canvas_self()->batch_canvas_render_items_begin(p_modulate, p_lights, p_base_transform, p_target_size, Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0);
	}
	void light_group_items(Item *p_list, int p_z, const Color &p_modulate, Light *p_lights) {
		light_group_set(p_modulate, p_lights);
		if (canvas_self()->bdata.settings.use_batching) {
			canvas_self()->batch_canvas_render_items(p_list, p_z);
			return;
		}
		light_draw_list(p_list, p_z);
	}
	void light_group_end() {
		T_CANVAS *self = canvas_self();
		auto &bdata = self->bdata;
		self->batch_sort_items();
		// Each joined item is drawn once the next one starts (the last
		// after the loop).
		self->join_sorted_items();
		if (bdata.joined_items.size()) {
			light_finish_joined(bdata.joined_items.size() - 1);
		}
		bdata.joined_items.clear();
		bdata.joined_item_entries.clear();
		bdata.sort_list.clear();
		self->batch_flush();
	}

	// Joining's report of each item joined. A joined item that no light
	// pass can follow is drawn as its items join it, while they are at
	// hand (an item group is read once, not twice); others wait for all
	// their items, for their bounds and their count decide how they draw.
	void batch_item_joined(uint32_t p_joined, bool p_started) {
		T_CANVAS *self = canvas_self();
		auto &bdata = self->bdata;
		const CanvasJoinedItem &joined = bdata.joined_items[p_joined];
		const JoinedEntry &entry = bdata.joined_item_entries[joined.first_entry + joined.entry_count - 1];
		if (!p_started) {
			// A joined item without an unlit pass draws nothing of its items
			// here (their state was never set).
			if (streaming && streaming_unlit) {
				if (streaming_first) {
					// Not alone after all: its vertices take its transform
					// and modulate like those of the items after it.
					self->batch_fill_begin(false);
					self->batch_fill_item(streaming_first, streaming_first_modulate, false);
					streaming_first = nullptr;
				}
				self->batch_fill_item(entry.item, light_entry_modulate(entry, streaming_modulate), false);
			}
			return;
		}
		if (p_joined > 0) {
			light_finish_joined(p_joined - 1);
		}
		streaming = false;
		const Item *first = entry.item;
		const bool unshaded = self->light_item_unshaded(first);
		if (first->commands.size() == 0 || (!unshaded && group_lights) || self->bdata.settings.single_rect_fallback) {
			return;
		}
		// Its unlit rule by its first item's alpha when alone and regardless
		// when joined: known now only when both say the same.
		const bool draws_unlit = self->light_item_draws_unlit(first, first->final_modulate.a * canvas_modulate.a);
		if (draws_unlit != self->light_item_draws_unlit(first, 1.0f)) {
			return;
		}
		streaming = true;
		self->fill_flags = joined.flags;
		streaming_modulate = unshaded ? Color(1, 1, 1, 1) : canvas_modulate;
		streaming_unlit = draws_unlit;
		self->light_count_items(1);
		self->light_run_begin(first, true, true);
		if (draws_unlit) {
			light_begin_fill(first);
			// Filled once it is known whether it stays alone: an item alone
			// has its transform and modulate applied by the program.
			streaming_first = first;
			streaming_first_modulate = light_entry_modulate(entry, streaming_modulate);
		}
	}

	// Draws a z level's list at once, item by item (batching off).
	void light_draw_list(Item *p_list, int p_z) {
		for (Item *ci = p_list; ci; ci = ci->next) {
			const JoinedEntry one = { ci, Color() };
			light_render_items(&one, 1, ci->global_rect_cache, p_z, false, canvas_self()->batch_program_flags(ci));
		}
	}

private:
	// The joined item being drawn as it is joined, and what it draws with.
	bool streaming = false;
	bool streaming_unlit = false;
	Color streaming_modulate;
	// The joined item's first item, until a second joins it.
	const Item *streaming_first = nullptr;
	Color streaming_first_modulate;

	// Joined item p_joined is complete: drawn now, or its flush ended.
	void light_finish_joined(uint32_t p_joined) {
		T_CANVAS *self = canvas_self();
		auto &bdata = self->bdata;
		if (streaming) {
			streaming = false;
			if (streaming_unlit) {
				if (streaming_first) {
					self->batch_fill_begin(true);
					self->batch_fill_item(streaming_first, streaming_first_modulate, true);
					streaming_first = nullptr;
				}
				self->batch_flush();
			}
			return;
		}
		const CanvasJoinedItem &joined = bdata.joined_items[p_joined];
		light_render_items(bdata.joined_item_entries.ptr() + joined.first_entry, joined.entry_count, joined.bounding_rect, joined.z_index, true, joined.flags);
	}

	// An item's modulate with p_modulate (the canvas modulate, or white
	// when unshaded): as joining found it, when it tested the item.
	Color light_entry_modulate(const JoinedEntry &p_entry, const Color &p_modulate) const {
		return canvas_self()->bdata.settings.max_join_item_commands != 0 ? p_entry.final_modulate : batch_color_mul(p_entry.item->final_modulate, p_modulate);
	}

	// The first item's state made current for a fill.
	void light_begin_fill(const Item *p_first) {
		T_CANVAS *self = canvas_self();
		// A back-buffer copy bound its own framebuffer state.
		if (p_first->copy_back_buffer || self->batch_state_differs(p_first)) {
			self->batch_flush();
			self->batch_apply_state(p_first);
		}
	}

	// Draws items as one: a joined item (p_joined), or an item alone
	// without batching. The first item's clip, material, lights and unlit
	// rule are those of all; p_bounds and p_z decide which lights reach them.
	// p_flags: their batch flags, which choose the format of every pass.
	void light_render_items(const JoinedEntry *p_entries, uint32_t p_count, const Rect2 &p_bounds, int p_z, bool p_joined, uint32_t p_flags) {
		T_CANVAS *self = canvas_self();
		const Item *first = p_entries[0].item;
		self->fill_flags = p_flags;
		self->fill_joins_items = p_count > 1;
		self->light_count_items(1);
		bool draws = false;
		for (uint32_t i = 0; i < p_count && !draws; i++) {
			draws = p_entries[i].item->commands.size() != 0;
		}
		self->light_run_begin(first, p_joined, draws);
		if (!draws) {
			return;
		}
		const bool unshaded = self->light_item_unshaded(first);
		const Color modulate = unshaded ? Color(1, 1, 1, 1) : canvas_modulate;
		// Several items carry their modulates in their vertices and the
		// joined item's own is white: then only the first item's light
		// rules keep its unlit pass from drawing, not its alpha.
		const bool draws_unlit = self->light_item_draws_unlit(first, p_count > 1 ? 1.0f : first->final_modulate.a * canvas_modulate.a);
		if (draws_unlit) {
			light_fill_items(p_entries, p_count, modulate, nullptr, p_joined);
			self->batch_flush();
		}
		if (!unshaded && group_lights) {
			light_render_passes(p_entries, p_count, p_bounds, p_z, p_joined);
		}
	}

	// The items' commands into the flush, under the first item's state,
	// each with p_modulate (the canvas modulate, or white when unshaded)
	// times its own; in p_light's pass (not null) with its own alone.
	// p_joined: the items of a joined item (else one without batching).
	void light_fill_items(const JoinedEntry *p_entries, uint32_t p_count, const Color &p_modulate, const Light *p_light, bool p_joined) {
		T_CANVAS *self = canvas_self();
		light_begin_fill(p_entries[0].item);
		const bool many = p_count > 1;
		self->batch_fill_begin(!many);
		for (uint32_t i = 0; i < p_count; i++) {
			T_CANVAS::batch_prefetch_ahead(i + 12 < p_count ? p_entries[i + 12].item : nullptr, i + 8 < p_count ? p_entries[i + 8].item : nullptr, i + 4 < p_count ? p_entries[i + 4].item : nullptr);
			const Item *item = p_entries[i].item;
			const Color modulate = p_light ? item->final_modulate : p_joined ? light_entry_modulate(p_entries[i], p_modulate) : batch_color_mul(item->final_modulate, p_modulate);
			self->batch_fill_item(item, modulate, !many);
		}
	}

	void light_render_passes(const JoinedEntry *p_entries, uint32_t p_count, const Rect2 &p_bounds, int p_z, bool p_joined) {
		T_CANVAS *self = canvas_self();
		const Item *first = p_entries[0].item;
		bool any = false;
		for (const Light *light = group_lights; light; light = light->next_ptr) {
			if (!self->light_usable(light) || !canvas_light_reaches(light, first->light_mask, p_z, p_bounds)) {
				continue;
			}
			any = true;
			light_pass.active = true;
			const bool shadows = (first->light_mask & light->item_shadow_mask) && self->light_has_shadow_map(light);
			light_render_pass(p_entries, p_count, p_bounds, light, shadows, p_joined);
		}
		if (!any) {
			return;
		}
		self->light_pass_program(nullptr, false);
		light_pass = LightPass();
		// The next item sets its own program and blend again.
		self->light_state_stale();
	}

	// One light's pass over the items, scissored to p_bounds (joined).
	void light_render_pass(const JoinedEntry *p_entries, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows, bool p_joined) {
		T_CANVAS *self = canvas_self();
		self->light_pass_program(p_light, p_shadows);
		light_pass.light = p_light;
		light_pass.shadows = p_shadows;
		self->light_state_stale();
		// The items' own modulate: the canvas modulate does not dim a light.
		light_fill_items(p_entries, p_count, Color(1, 1, 1, 1), p_light, p_joined);
		const bool scissored = p_joined && light_scissor_pass(p_bounds, p_entries[0].item->final_clip_owner != nullptr, p_light);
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
			lit = Rect2(); // nothing of the items is lit: the pass draws no pixel
		}
		self->light_scissor(lit);
		scissored_light_passes++;
		return true;
	}
};

#endif // QV_RASTERIZER_CANVAS_LIGHT_RUNS_H
