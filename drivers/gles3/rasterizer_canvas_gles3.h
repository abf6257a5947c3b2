#ifndef QV_RASTERIZER_CANVAS_GLES3_H
#define QV_RASTERIZER_CANVAS_GLES3_H

// RasterizerCanvasGLES3: draws the canvas items of a pass through the
// batcher: items join into shared vertex flushes while their clip rect and
// blend state match; each flush is one buffer upload and one draw call per
// run of one texture and primitive kind. Lit items reached by the same
// lights share their passes: all unlit passes, then each light over all.
//
// GL thread only, between canvas_begin and canvas_end of a pass.

#include "drivers/gles3/rasterizer_canvas_base_gles3.h"
#include "drivers/gles_common/rasterizer_canvas_batcher.h"

class RasterizerCanvasGLES3 : public RasterizerCanvasBaseGLES3, public RasterizerCanvasBatcher<RasterizerCanvasGLES3, RasterizerStorageGLES3> {
	friend class RasterizerCanvasBatcher<RasterizerCanvasGLES3, RasterizerStorageGLES3>;
	typedef RasterizerCanvas::Item Item;

	// The GL state the current flush draws with.
	struct ItemState {
		bool clip = false;
		Rect2 clip_rect;
		bool clip_ignore = false;
		RID material;
		const RasterizerStorageGLES3::Shader *shader = nullptr;
		bool local = false; // vertices in item space, transformed by the program
		bool distance_field = false; // the program reads coverage from a distance field
		bool stale = false; // the next item applies its state even if it matches
		int formats = BFVF_REGULAR; // the narrowest batch format the program reads
	} item_state;
	// The light pass being drawn: the item's commands again, with the light's
	// blend, values and textures.
	struct LightPass {
		bool active = false;
		const Light *light = nullptr;
		bool shadows = false; // the light's shadow map is sampled
	} light_pass;
	bool screen_texture_copied = false; // the back buffer holds this pass's screen
	Color canvas_modulate = Color(1, 1, 1, 1);
	Light *group_lights = nullptr; // of the item group being drawn
	// The lights of the group, walked once per item: their list in order
	// (a bit each, by place) and what every item needs of each. Empty past
	// 64 lights, where items do not join and passes walk the list.
	struct GroupLights {
		LocalVector<Light *, uint32_t> list;
		uint64_t usable = 0; // has its GL values (a pass without them draws with no block bound)
		uint64_t shadowed = 0; // has a shadow map
		bool overflow = false; // more than 64 lights
	} group_light_set;
	// The lights reaching one item and those whose shadows fall on it.
	struct LightReach {
		uint64_t lights = 0, shadows = 0;
	};
	LocalVector<LightReach, uint32_t> group_reach; // by place in the sorted group

	// Batcher hooks.
	bool batch_state_differs(const Item *p_item) const;
	void batch_apply_state(const Item *p_item);
	void batch_set_clip_ignore(const Item *p_item, bool p_ignore);
	BatchTexture batch_texture_lookup(RID p_texture);
	bool batch_item_reads_screen(const Item *p_item) const;
	void render_batches();
	void batch_draw_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	// Draws one rect through the unit quad (the program's rect mode), with
	// p_xform as its transform and p_modulate as the item's modulate.
	void batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	// Whether p_next, drawn right after p_item, may join its flush
	// (p_next_reach: its lights, null past 64 lights).
	bool _next_may_join(const Item *p_item, const BSortItem *p_next, const LightReach *p_next_reach) const;

	void _draw_mesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMesh *p_mesh);
	void _draw_multimesh(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandMultiMesh *p_multimesh);
	// Binds a command's texture on unit 0 and sends its pixel size, and
	// its normal map.
	void _bind_geometry_texture(RID p_texture, RID p_normal_map);
	// The normal map of the commands drawn next (none: the flat default),
	// and whether the program reads it.
	void _bind_normal_map(RID p_normal_map);
	// The item's modelview (its transform when its program keeps vertices
	// local, else none) times p_xform, and the modulate of storage geometry.
	void _set_geometry_uniforms(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate);

	// Lights, normal maps and the back buffer (rasterizer_canvas_light_pass_gles3.cpp).
	// Draws a run of items (one, or lit items sharing their light passes):
	// the unlit passes of all, then each light's pass over all. p_reach:
	// the lights of each item of the run and then of p_next (null past 64
	// lights); p_next: the item drawn after the run, if any.
	void _render_run(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, const BSortItem *p_next, const Color &p_modulate, Light *p_lights);
	// How many items from p_items[0] on share one run of light passes (1
	// when the first is not lit or joins none): the same material, clip and
	// unlit rule, reached by the same lights and shadows, no two overlapping,
	// only batched commands, at most light_max_join_items + 1 items.
	uint32_t _lit_run_length(const BSortItem *p_items, const LightReach *p_reach, uint32_t p_count) const;
	bool _item_light_joinable(const Item *p_item) const;
	// Takes the group's lights into group_light_set (one walk of the list).
	void _group_lights_begin(Light *p_lights);
	// The lights of group_light_set that reach the item at p_z, and those
	// whose shadows fall on it: one walk of the lights.
	LightReach _item_reach(const Item *p_item, int p_z) const;
	// Whether a light reaches the item: by its reach, or past 64 lights
	// (p_reach null) by a walk of the list.
	bool _item_lit(const Item *p_item, int p_z, const LightReach *p_reach, const Light *p_lights) const;
	// Unshaded: no light passes and no canvas modulate (by its material's shader).
	static bool _item_unshaded(const RasterizerStorageGLES3::Shader *p_shader);
	static bool _item_draws_unlit(const Item *p_item, const RasterizerStorageGLES3::Shader *p_shader, const Color &p_modulate);
	// Mask, z range and area: whether the light falls on the item at all.
	static bool _light_falls_on(const Item *p_item, int p_z, const Light *p_light);
	bool _light_applies(const Item *p_item, int p_z, const Light *p_light) const;
	bool _light_shadows(const Item *p_item, const Light *p_light) const;
	void _render_light_passes(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, Light *p_lights);
	// One light's pass over the items of a run, scissored to p_bounds.
	void _render_light_pass(const BSortItem *p_run, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows);
	void _apply_light_pass_state();
	// Scissors the pending light pass to the part of p_rect the light
	// reaches when that saves enough pixels; true when it did.
	bool _scissor_light_pass(const Rect2 &p_rect, bool p_clipped, const Light *p_light);
	void _copy_texscreen(const Rect2 &p_rect);
	void _bind_screen_texture();

	void _apply_scissor();
	void _apply_blend_mode(int p_mode);
	void _apply_material(const Item *p_item);
	int batch_item_formats() const { return item_state.formats; }
	static RID _item_material(const Item *p_item) {
		const Item *owner = p_item->material_owner ? p_item->material_owner : p_item;
		return owner->material;
	}

public:
	void initialize();
	void finalize();

	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_render_items_end() override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;

	const BatchData &get_batch_data() const { return bdata; }
	uint32_t scissored_light_passes = 0; // light passes drawn under a scissor (tests read it)
	uint32_t time_redraw_requests = 0; // redraws asked for by programs that read TIME (tests read it)
};

#endif // QV_RASTERIZER_CANVAS_GLES3_H
