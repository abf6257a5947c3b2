#ifndef QV_RASTERIZER_CANVAS_GLES2_H
#define QV_RASTERIZER_CANVAS_GLES2_H

// RasterizerCanvasGLES2: the OpenGL 2.1 driver's 2D renderer. Canvas items
// go through the shared batcher as on the OpenGL 3.3 driver: items join
// into shared vertex flushes while their clip and state match, and each
// flush is one upload and one draw per run of a texture and primitive
// kind. GL 2.1 has no vertex arrays, uniform buffers or base vertices:
// the attribute pointers are set for every batch (offset to its first
// vertex), and the light values are plain uniforms of the bound program.
//
// This driver keeps no canvas shaders or materials in its storage, so every
// item draws with the built-in canvas program and mix blending; meshes,
// multimeshes and particles have no storage here and draw nothing.
//
// GL thread only, between canvas_begin and canvas_end of a pass.

#include "drivers/gles2/rasterizer_canvas_base_gles2.h"
#include "drivers/gles_common/rasterizer_canvas_batcher.h"

class RasterizerCanvasGLES2 : public RasterizerCanvasBaseGLES2, public RasterizerCanvasBatcher<RasterizerCanvasGLES2, RasterizerStorageGLES2> {
	friend class RasterizerCanvasBatcher<RasterizerCanvasGLES2, RasterizerStorageGLES2>;
	typedef RasterizerCanvas::Item Item;

	// The GL state the current flush draws with.
	struct ItemState {
		bool clip = false;
		Rect2 clip_rect;
		bool clip_ignore = false;
		bool stale = false; // the next item applies its state even if it matches
		int formats = BFVF_REGULAR; // the narrowest batch format the program reads
	} item_state;
	// The light pass being drawn: the item's commands again with the
	// light's blend, uniforms and textures.
	struct LightPass {
		bool active = false;
		const Light *light = nullptr;
		bool shadows = false;
	} light_pass;
	Light *group_lights = nullptr; // of the item group being drawn
	Color canvas_modulate = Color(1, 1, 1, 1);
	// The lights of the group (a bit each, by place in the list) and what
	// every item needs of each; empty past 64 lights, where passes walk
	// the list.
	struct GroupLights {
		LocalVector<Light *, uint32_t> list;
		uint64_t shadowed = 0; // has a shadow map
		bool overflow = false;
	} group_light_set;
	struct LightReach {
		uint64_t lights = 0, shadows = 0;
	};
	LocalVector<LightReach, uint32_t> group_reach; // by place in the sorted group

	GLuint batch_vertex_buffer = 0; // the batcher's capacity in its widest format
	GLuint batch_index_buffer = 0; // 16-bit quad indices 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
	Size2 target_size = Size2(1, 1); // pixels of the current target
	bool target_vflip = false;

	// Batcher hooks.
	bool batch_state_differs(const Item *p_item) const;
	void batch_apply_state(const Item *p_item);
	void batch_set_clip_ignore(const Item *p_item, bool p_ignore);
	BatchTexture batch_texture_lookup(RID p_texture);
	bool batch_item_reads_screen(const Item *p_item) const { return false; }
	void render_batches();
	void batch_draw_geometry(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::Command *p_command);
	void batch_draw_single_rect(const Item *p_item, const Transform2D &p_xform, const Color &p_modulate, const Item::CommandRect *p_rect);
	int batch_item_formats() const { return item_state.formats; }

	// Points the canvas program's attributes at the batch buffer, the
	// first vertex at p_base_vertex (GL 2.1 draws have no base vertex).
	void _point_batch_attributes(int p_fvf, uint32_t p_base_vertex);
	void _disable_batch_attributes();
	// Binds the program for the flush and sends its common uniforms.
	bool _bind_batch_program();
	void _bind_normal_map(RID p_normal_map);
	void _apply_scissor();
	void _scissor_rect(const Rect2 &p_rect);
	void _apply_program(); // the program version of the item state, bound, its uniforms sent
	bool _next_may_join(const Item *p_item, const BSortItem *p_next, const LightReach *p_next_reach) const;

	// Lights (rasterizer_canvas_light_pass_gles2.cpp).
	void _render_run(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count, const BSortItem *p_next);
	uint32_t _lit_run_length(const BSortItem *p_items, const LightReach *p_reach, uint32_t p_count) const;
	bool _item_light_joinable(const Item *p_item) const;
	void _group_lights_begin(Light *p_lights);
	LightReach _item_reach(const Item *p_item, int p_z) const;
	bool _item_lit(const Item *p_item, int p_z, const LightReach *p_reach) const;
	static bool _item_draws_unlit(const Item *p_item, const Color &p_modulate);
	static bool _light_falls_on(const Item *p_item, int p_z, const Light *p_light);
	bool _light_shadows(const Item *p_item, const Light *p_light) const;
	void _render_light_passes(const BSortItem *p_run, const LightReach *p_reach, uint32_t p_count);
	void _render_light_pass(const BSortItem *p_run, uint32_t p_count, const Rect2 &p_bounds, const Light *p_light, bool p_shadows);
	void _apply_light_pass_state();
	bool _scissor_light_pass(const Rect2 &p_rect, bool p_clipped, const Light *p_light);
	void _set_light_conditionals(const Light *p_light, bool p_shadows);
	void _render_item_copy(const Item *p_item);

public:
	void initialize();

	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_render_items_end() override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;

	const BatchData &get_batch_data() const { return bdata; }
	uint32_t scissored_light_passes = 0; // light passes drawn under a scissor (tests read it)
};

#endif // QV_RASTERIZER_CANVAS_GLES2_H
