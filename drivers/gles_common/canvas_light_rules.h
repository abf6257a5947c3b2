#ifndef QV_CANVAS_LIGHT_RULES_H
#define QV_CANVAS_LIGHT_RULES_H

// The rules both GL drivers' 2D renderers follow around lights and lone
// rects, apart from GL: which lights fall on items, which items draw
// unlit, the records of joined items, the four views of a 2D shadow map
// and the geometry of a rect or circle drawn on its own. The drivers add what they alone
// know (whether a light has its GL values, a material's shader).

#include "core/math/camera_matrix.h"
#include "core/math/math_funcs.h"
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

// Consecutive items of a group drawn as one (the batcher's joining): one
// state set-up, one unlit pass and one pass per light over all of them.
struct CanvasJoinedItem {
	uint32_t first_entry = 0; // its first item in the list of entries
	uint32_t entry_count = 0;
	Rect2 bounding_rect; // of the items' global rects
	int16_t z_index = 0;
	uint16_t flags = 0; // the batch flags of the item that started it
};
// One item of a joined item.
struct CanvasJoinedEntry {
	RasterizerCanvas::Item *item;
	Color final_modulate; // as joining found it: the canvas modulate in it unless unshaded
};

// Mask, z range and area: whether the light falls on items of
// p_light_mask at p_z within p_rect.
bool canvas_light_reaches(const RasterizerCanvas::Light *p_light, int p_light_mask, int p_z, const Rect2 &p_rect);

// Whether an item's unlit pass draws: p_alpha (its modulate's, in double
// precision: 0.001 stored as a float is just above it) is not (almost)
// transparent, it is not under a mask light, not light-only.
bool canvas_item_draws_unlit(float p_alpha, bool p_light_only, bool p_light_masked);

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

// The four corners of a rect drawn as points: 0 (x, y), 1 (x + w, y),
// 2 (x + w, y + h), 3 (x, y + h), swapped back where a side is negative, so
// that the picture keeps its way round whatever the signs of the size.
inline void canvas_rect_corners(const Rect2 &p_rect, Vector2 r_corners[4]) {
	const Vector2 &pos = p_rect.position;
	r_corners[0] = pos;
	r_corners[1] = Vector2(pos.x + p_rect.size.x, pos.y);
	r_corners[2] = pos + p_rect.size;
	r_corners[3] = Vector2(pos.x, pos.y + p_rect.size.y);
	if (p_rect.size.x < 0) {
		SWAP(r_corners[0], r_corners[1]);
		SWAP(r_corners[2], r_corners[3]);
	}
	if (p_rect.size.y < 0) {
		SWAP(r_corners[0], r_corners[3]);
		SWAP(r_corners[1], r_corners[2]);
	}
}

// The corner UVs of a rect turned by its flags: transposed first, then
// flipped, which gives the picture the unit quad draws for the same flags.
inline void canvas_rect_orient_uvs(uint32_t p_flags, Vector2 r_uvs[4]) {
	if (p_flags & RasterizerCanvas::Item::FLAG_TRANSPOSE) {
		SWAP(r_uvs[1], r_uvs[3]);
	}
	if (p_flags & RasterizerCanvas::Item::FLAG_FLIP_H) {
		SWAP(r_uvs[0], r_uvs[1]);
		SWAP(r_uvs[2], r_uvs[3]);
	}
	if (p_flags & RasterizerCanvas::Item::FLAG_FLIP_V) {
		SWAP(r_uvs[0], r_uvs[3]);
		SWAP(r_uvs[1], r_uvs[2]);
	}
}

// The corner UVs of a textured rect drawn as four points: its source (the
// whole texture unless it names a region), in texture coordinates by
// p_pixel (1/width, 1/height), corner by corner as canvas_rect_corners
// orders them, turned by the rect's flags as the batched corners are.
inline void canvas_rect_source_uvs(const RasterizerCanvas::Item::CommandRect *p_rect, const float p_pixel[2], Vector2 r_uvs[4]) {
	Rect2 src(0, 0, 1, 1);
	if (p_rect->flags & RasterizerCanvas::Item::FLAG_REGION) {
		src = Rect2(p_rect->source.position.x * p_pixel[0], p_rect->source.position.y * p_pixel[1], p_rect->source.size.x * p_pixel[0], p_rect->source.size.y * p_pixel[1]);
	}
	r_uvs[0] = src.position;
	r_uvs[1] = src.position + Vector2(src.size.x, 0);
	r_uvs[2] = src.position + src.size;
	r_uvs[3] = src.position + Vector2(0, src.size.y);
	canvas_rect_orient_uvs(p_rect->flags, r_uvs);
}

// A circle command as the triangles a driver draws it with: 32 rim points
// (the first straight below the centre, going round towards +x), the
// centre last, and each segment's triangle j, j + 1, centre.
struct CanvasCircleFan {
	enum { SEGMENTS = 32 };
	Vector2 points[SEGMENTS + 1];
	int indices[SEGMENTS * 3];
};
inline void canvas_circle_fan(const RasterizerCanvas::Item::CommandCircle *p_circle, CanvasCircleFan &r_fan) {
	const int segments = CanvasCircleFan::SEGMENTS;
	for (int j = 0; j < segments; j++) {
		const double angle = j * Math_PI * 2.0 / segments;
		r_fan.points[j] = p_circle->pos + Vector2(Math::sin(angle), Math::cos(angle)) * p_circle->radius;
		r_fan.indices[j * 3 + 0] = j;
		r_fan.indices[j * 3 + 1] = (j + 1) % segments;
		r_fan.indices[j * 3 + 2] = segments;
	}
	r_fan.points[segments] = p_circle->pos;
}

#endif // QV_CANVAS_LIGHT_RULES_H
