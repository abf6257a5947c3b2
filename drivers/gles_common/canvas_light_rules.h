#ifndef QV_CANVAS_LIGHT_RULES_H
#define QV_CANVAS_LIGHT_RULES_H

// The rules both GL drivers' 2D renderers follow around lights and lone
// rects, apart from GL: which lights fall on an item, which items may
// share their light passes, the four views of a 2D shadow map and the
// geometry of a rect drawn on its own. The drivers add what they alone
// know (whether a light has its GL values, a material's shader).

#include "core/math/camera_matrix.h"
#include "core/templates/local_vector.h"
#include "servers/visual/rasterizer.h"

// The clip a flush draws under: its owner's rect, unless a command of the
// item said to ignore it.
struct CanvasClipState {
	bool clip = false;
	Rect2 clip_rect;
	bool clip_ignore = false;

	// The item would draw under another clip (or the current one is ignored).
	bool differs(const RasterizerCanvas::Item *p_item) const {
		const bool item_clip = p_item->final_clip_owner != nullptr;
		if (item_clip != clip || clip_ignore) {
			return true;
		}
		return item_clip && p_item->final_clip_owner->final_clip_rect != clip_rect;
	}
	void take(const RasterizerCanvas::Item *p_item) {
		clip = p_item->final_clip_owner != nullptr;
		clip_rect = clip ? p_item->final_clip_owner->final_clip_rect : Rect2();
		clip_ignore = false;
	}
	bool scissored() const { return clip && !clip_ignore; }
};

// One item as a group recorded it, with its z level.
struct CanvasSortItem {
	RasterizerCanvas::Item *item;
	int z_index;
};

// The lights reaching one item (a bit each, by place in the group's list)
// and those whose shadows fall on it.
struct CanvasLightReach {
	uint64_t lights = 0, shadows = 0;
};

// The lights of an item group, walked once per group; empty past 64
// lights, where an item's lights no longer fit the bit sets and callers
// walk the list.
struct CanvasGroupLights {
	typedef RasterizerCanvas::Light Light;
	typedef RasterizerCanvas::Item Item;

	LocalVector<Light *, uint32_t> list;
	uint64_t usable = 0; // may draw a pass (the driver's say)
	uint64_t shadowed = 0; // has a shadow map
	bool overflow = false; // more than 64 lights

	// p_usable and p_shadowed: the driver's answers for one light.
	template <class T_USABLE, class T_SHADOWED>
	void begin(Light *p_lights, T_USABLE p_usable, T_SHADOWED p_shadowed) {
		list.clear();
		usable = shadowed = 0;
		overflow = false;
		for (Light *light = p_lights; light; light = light->next_ptr) {
			const uint32_t i = list.size();
			if (i == 64) {
				list.clear();
				usable = shadowed = 0;
				overflow = true;
				return;
			}
			list.push_back(light);
			usable |= uint64_t(p_usable(light)) << i;
			shadowed |= uint64_t(p_shadowed(light)) << i;
		}
	}
	// The usable lights that fall on the item at p_z, and those of them
	// whose shadows it receives: one walk of the lights.
	CanvasLightReach reach(const Item *p_item, int p_z) const;
};

// Items whose rects meet, or either of which has no area (its rect is not
// known): drawing them in another order may change the picture.
inline bool canvas_items_overlap(const RasterizerCanvas::Item *p_a, const RasterizerCanvas::Item *p_b) {
	const Rect2 &a = p_a->global_rect_cache, &b = p_b->global_rect_cache;
	if (a.size.x <= 0 || a.size.y <= 0 || b.size.x <= 0 || b.size.y <= 0) {
		return true;
	}
	return a.intersects(b);
}

// Mask, z range and area: whether the light falls on the item at all.
bool canvas_light_falls_on(const RasterizerCanvas::Item *p_item, int p_z, const RasterizerCanvas::Light *p_light);

// Whether an item may share light passes with others: only commands that
// become batched vertices (storage geometry and clip changes draw with
// state of their own item), no back-buffer copy, no skeleton (skinned
// points are posed without the per-vertex transform a pass uses).
bool canvas_item_light_joinable(const RasterizerCanvas::Item *p_item, uint32_t p_max_join_commands);

// Whether the item's unlit pass draws: not (almost) transparent, not under
// a mask light, not light-only. Compared in double precision: 0.001 stored
// as a float is just above it.
bool canvas_item_draws_unlit(const RasterizerCanvas::Item *p_item, const Color &p_modulate, bool p_light_only);

// How many items from p_items[0] on share one run of light passes (1 when
// the first is not lit or joins none): reached by the same lights and
// shadows, no two overlapping, at most p_max_join + 1 items, and whatever
// p_alike (first, item) says of the rest of their state.
template <class T_SORT_ITEM, class T_ALIKE>
uint32_t canvas_lit_run_length(const T_SORT_ITEM *p_items, const CanvasLightReach *p_reach, uint32_t p_count, uint32_t p_max_join, T_ALIKE p_alike) {
	const uint64_t light_bits = p_reach[0].lights, shadow_bits = p_reach[0].shadows;
	if (!light_bits) {
		return 1;
	}
	uint32_t n = 1;
	for (; n < p_count && n <= p_max_join; n++) {
		const RasterizerCanvas::Item *item = p_items[n].item;
		if (!p_alike(p_items[0].item, item)) {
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
			overlaps = canvas_items_overlap(item, p_items[k].item);
		}
		if (overlaps) {
			break;
		}
	}
	return n;
}

// The projection of view p_index (0 to 3) of a 2D light's shadow map: a
// 90-degree frustum looking along (0, 1, 0) turned about z by a quarter
// turn per view.
CameraMatrix canvas_shadow_view(int p_index, float p_near, float p_far);

// An occluder's cull mode as drawn under the light transform: a mirroring
// transform turns the outline round, so the culled side swaps.
RedoruRezize::CanvasOccluderPolygonCullMode canvas_occluder_cull(RedoruRezize::CanvasOccluderPolygonCullMode p_mode, const Transform2D &p_light_xform, const Transform2D &p_occluder_xform);

// A rect command drawn on its own through the unit quad: its destination
// (a negative width meaning "transposed") and source in texture
// coordinates (negative sizes mirror), and whether the source tiles a
// texture that clamps. p_pixel: 1/width, 1/height of a valid texture.
struct CanvasLoneRect {
	Rect2 dst;
	Rect2 src = Rect2(0, 0, 1, 1);
	bool tile = false;
};
CanvasLoneRect canvas_lone_rect(const RasterizerCanvas::Item::CommandRect *p_rect, bool p_texture_valid, const float p_pixel[2], bool p_texture_repeats);

#endif // QV_CANVAS_LIGHT_RULES_H
