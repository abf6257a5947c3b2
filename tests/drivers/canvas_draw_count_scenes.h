#ifndef QV_TEST_CANVAS_DRAW_COUNT_SCENES_H
#define QV_TEST_CANVAS_DRAW_COUNT_SCENES_H

// Items whose 2D draw-call counts both GL drivers must report alike:
// commands that batches hold share draws, the others draw command by
// command (each its own draws), and without batching every command draws
// on its own. Drawn on a 32 x 16 target.

#include "servers/visual/rasterizer.h"

namespace canvas_draw_count_scenes {

typedef RasterizerCanvas::Item Item;

struct Case {
	const char *name;
	int batched, unbatched; // 2D draw calls with batching on and off
};

// The scenes, by index into kCases; p_texture is a small opaque texture.
const Case kCases[] = {
	{ "three rects", 1, 3 },
	{ "three circles", 3, 3 },
	{ "two polygons of two colours", 1, 2 },
	{ "a wide antialiased line", 5, 5 },
	{ "a rect, a polyline, a rect", 3, 3 },
	{ "two stretched nine-patches", 1, 2 },
};

inline void add_polygon(Item *p_item, const Vector2 &p_at, const Color &p_color) {
	Item::CommandPolygon *poly = p_item->alloc_command<Item::CommandPolygon>();
	poly->points.push_back(p_at);
	poly->points.push_back(p_at + Vector2(8, 0));
	poly->points.push_back(p_at + Vector2(0, 8));
	for (int i = 0; i < 3; i++) {
		poly->indices.push_back(i);
	}
	poly->colors.push_back(p_color);
	poly->count = 3;
}

inline void add_rect(Item *p_item, const Rect2 &p_rect) {
	Item::CommandRect *rect = p_item->alloc_command<Item::CommandRect>();
	rect->rect = p_rect;
	rect->modulate = Color(1, 1, 1, 1);
}

inline void fill(Item *p_item, int p_case, RID p_texture) {
	switch (p_case) {
		case 0:
			for (int i = 0; i < 3; i++) {
				add_rect(p_item, Rect2(i * 4, 0, 4, 4));
			}
			break;
		case 1:
			for (int i = 0; i < 3; i++) {
				Item::CommandCircle *circle = p_item->alloc_command<Item::CommandCircle>();
				circle->pos = Vector2(4 + i * 10, 8);
				circle->radius = 3;
				circle->color = Color(1, 1, 1, 1);
			}
			break;
		case 2:
			add_polygon(p_item, Vector2(0, 0), Color(1, 0, 0, 1));
			add_polygon(p_item, Vector2(16, 0), Color(0, 1, 0, 1));
			break;
		case 3: {
			Item::CommandLine *line = p_item->alloc_command<Item::CommandLine>();
			line->from = Vector2(2, 8);
			line->to = Vector2(30, 8);
			line->width = 4;
			line->antialiased = true;
			line->color = Color(1, 1, 1, 1);
		} break;
		case 4: {
			add_rect(p_item, Rect2(0, 0, 4, 4));
			Item::CommandPolyLine *pline = p_item->alloc_command<Item::CommandPolyLine>();
			pline->lines.push_back(Vector2(0, 8));
			pline->lines.push_back(Vector2(30, 8));
			pline->line_colors.push_back(Color(1, 1, 1, 1));
			add_rect(p_item, Rect2(8, 0, 4, 4));
		} break;
		case 5:
			for (int i = 0; i < 2; i++) {
				Item::CommandNinePatch *np = p_item->alloc_command<Item::CommandNinePatch>();
				np->rect = Rect2(i * 16, 0, 12, 12);
				np->texture = p_texture;
				np->color = Color(1, 1, 1, 1);
				for (float &m : np->margin) {
					m = 1;
				}
			}
			break;
		default:
			break;
	}
}

} // namespace canvas_draw_count_scenes

#endif // QV_TEST_CANVAS_DRAW_COUNT_SCENES_H
