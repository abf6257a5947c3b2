#ifndef QV_RASTERIZER_CANVAS_GROUPS_H
#define QV_RASTERIZER_CANVAS_GROUPS_H

// RasterizerCanvasGroups: the item groups of a pass as both GL drivers'
// 2D renderers draw them: the batcher and the light runs over the driver's
// base, the group calls of the renderer, the pass's last flush, and the
// hooks of the two that mean the same on either GL version (the clip's
// scissor, shadow maps, item counts).
//
// T_CANVAS is the driver's renderer, derived from this class; T_STORAGE
// its storage; T_BASE its base, a RasterizerCanvasCommon with a `storage`
// pointer; T_ITEM_STATE the state row of its flushes, a
// RasterizerCanvasCommon::ItemStateRow or one derived from it. Besides the
// batcher's and the light runs' hooks T_CANVAS gives (public):
//   Size2 canvas_target_size() const — pixels of the current target
//   bool canvas_target_vflip() const — the current target is drawn y up
//   const Shader *item_canvas_shader(const Item *) const — the canvas item
//     shader the item draws with, or null
// GL calls only through the shared steps of canvas_gl_steps.h. GL thread
// only, between canvas_begin and canvas_end.

#include "drivers/gles_common/canvas_gl_steps.h"
#include "drivers/gles_common/rasterizer_canvas_batcher.h"
#include "drivers/gles_common/rasterizer_canvas_light_runs.h"

template <class T_CANVAS, class T_STORAGE, class T_BASE, class T_ITEM_STATE>
class RasterizerCanvasGroups : public T_BASE, public RasterizerCanvasBatcher<T_CANVAS, T_STORAGE>, public RasterizerCanvasLightRuns<T_CANVAS> {
	typedef RasterizerCanvasBatcher<T_CANVAS, T_STORAGE> Batcher;
	typedef RasterizerCanvasLightRuns<T_CANVAS> LightRuns;

	T_CANVAS *self() { return static_cast<T_CANVAS *>(this); }
	const T_CANVAS *self() const { return static_cast<const T_CANVAS *>(this); }

public:
	typedef RasterizerCanvas::Item Item;
	typedef RasterizerCanvas::Light Light;
	typedef typename Batcher::Batch Batch;
	typedef typename Batcher::BatchData BatchData;

	void canvas_render_items_end() override {
		// The whole group is known now: reorder it, then join and draw.
		LightRuns::light_group_end();
	}
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {
		LightRuns::light_group_items(p_item_list, p_z, p_modulate, p_light);
	}

	const BatchData &get_batch_data() const { return this->bdata; }

protected:
	typedef T_ITEM_STATE ItemState;
	ItemState item_state; // what the current flush draws with

	// Draws what the pass still holds: items recorded without a group end
	// too.
	void groups_flush_pass() {
		if (this->bdata.sort_list.size()) {
			canvas_render_items_end();
		}
		this->batch_flush();
	}

	// Scissoring on for a rect of the current target.
	void scissor_rect(const Rect2 &p_rect) {
		canvas_gl_scissor(T_BASE::scissor_box(p_rect, self()->canvas_target_size(), self()->canvas_target_vflip()));
	}
	// The scissor of the current item state's clip.
	void _apply_scissor() {
		if (!item_state.clip.scissored()) {
			canvas_gl_scissor_off();
			return;
		}
		scissor_rect(item_state.clip.clip_rect);
	}

	// Batcher and light-run hooks alike on both drivers.
	void batch_set_clip_ignore(const Item *p_item, bool p_ignore) {
		// Only an item's clip is lifted or taken back. Without one the
		// scissor in force may be a light pass's, which switching it off
		// here would lose for the rest of the pass: a mask light would
		// then cover the whole item.
		if (!item_state.clip.clip || p_ignore == item_state.clip.clip_ignore) {
			return;
		}
		item_state.clip.clip_ignore = p_ignore;
		_apply_scissor();
	}
	int batch_item_formats() const { return item_state.formats; }
	bool batch_item_sends_transforms() const { return item_state.sends_transforms; }
	// A driver whose programs take transform commands as their extra
	// matrix declares its own.
	void batch_set_extra_matrix(const Transform2D &p_xform) {}
	// Storage geometry straight to the driver's mesh, multimesh and
	// particle draws; a driver whose program needs more around them
	// declares its own.
	void batch_draw_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const typename Item::Command *p_command) {
		this->batch_dispatch_geometry(p_item, p_xform, p_modulate, p_command);
	}
	bool batch_item_reads_screen(const Item *p_item) const {
		const auto *shader = self()->item_canvas_shader(p_item);
		return shader && shader->canvas_item.uses_screen_texture;
	}
	template <class T_SHADER>
	static bool shader_unshaded(const T_SHADER *p_shader) {
		return p_shader && T_BASE::shader_modes_unshaded(p_shader->canvas_item.blend_mode, p_shader->canvas_item.light_mode);
	}
	bool light_item_unshaded(const Item *p_item) const { return shader_unshaded(self()->item_canvas_shader(p_item)); }
	bool light_item_draws_unlit(const Item *p_item, float p_alpha) const {
		const auto *shader = self()->item_canvas_shader(p_item);
		return shader_unshaded(shader) || canvas_item_draws_unlit(p_alpha, shader && shader->canvas_item.light_mode == T_BASE::SHADER_LIGHT_ONLY, p_item->light_masked);
	}
	// Joining's view of the storage.
	bool batch_skeleton_is_2d(RID p_skeleton) const {
		const auto *skeleton = self()->storage->skeleton_owner.get_or_null(p_skeleton);
		return skeleton && skeleton->use_2d;
	}
	bool batch_skeleton_exists(RID p_skeleton) const { return self()->storage->skeleton_owner.get_or_null(p_skeleton) != nullptr; }
	// A driver whose program poses skinned points declares its own.
	bool batch_item_skeleton() const { return false; }
	bool light_has_shadow_map(const Light *p_light) const { return self()->storage->canvas_light_shadow_owner.get_or_null(p_light->shadow_buffer) != nullptr; }
	void light_state_stale() { item_state.stale = true; }
	void light_scissor(const Rect2 &p_rect) { scissor_rect(p_rect); }
	void light_scissor_end() { canvas_gl_scissor_off(); }
	void light_count_items(uint32_t p_count) { self()->storage->info.current_counts.items_2d += p_count; }
};

#endif // QV_RASTERIZER_CANVAS_GROUPS_H
