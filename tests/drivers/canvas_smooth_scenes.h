#ifndef QV_TEST_CANVAS_SMOOTH_SCENES_H
#define QV_TEST_CANVAS_SMOOTH_SCENES_H

// Antialiased 2D commands that both GL drivers draw, and whether each
// shows soft (partly covered) pixels, so both are held to the same rule.

#include "servers/visual/rasterizer.h"

namespace canvas_smooth_scenes {

enum {
	kWidth = 32,
	kHeight = 12,
};

// What each antialiased command smooths: thin and wide lines and polylines
// always; a polygon's outline only where polygons are drawn command by
// command (without batching), batches of polygons carrying their
// triangles alone. A hard edge leaves every pixel fully on or off.
struct Case {
	const char *name;
	bool batching;
	bool antialiased;
	int kind; // 0 thin line, 1 wide line, 2 polyline, 3 polygon
	bool soft; // some pixel is partly covered
};
const Case kCases[] = {
	{ "thin line", true, true, 0, true },
	{ "thin line, not antialiased", true, false, 0, false },
	{ "thin line, one by one", false, true, 0, true },
	{ "wide line", true, true, 1, true },
	{ "wide line, not antialiased", true, false, 1, false },
	{ "polyline", true, true, 2, true },
	{ "polygon, one by one", false, true, 3, true },
	{ "polygon, not antialiased", false, false, 3, false },
	{ "polygon, batched", true, true, 3, false },
};

// A white diagonal of the case's kind over black, on a 32 x 12 target.
inline void add_command(RasterizerCanvas::Item *p_item, const Case &p_case) {
	typedef RasterizerCanvas::Item Item;
	const Vector2 from(1, 1), to(30, 10);
	if (p_case.kind <= 1) {
		Item::CommandLine *line = p_item->alloc_command<Item::CommandLine>();
		line->from = from;
		line->to = to;
		line->color = Color(1, 1, 1, 1);
		line->width = p_case.kind == 0 ? 1 : 3;
		line->antialiased = p_case.antialiased;
	} else if (p_case.kind == 2) {
		Item::CommandPolyLine *pline = p_item->alloc_command<Item::CommandPolyLine>();
		pline->lines.push_back(from);
		pline->lines.push_back(Vector2(16, 6));
		pline->lines.push_back(to);
		pline->line_colors.push_back(Color(1, 1, 1, 1));
		pline->antialiased = p_case.antialiased;
	} else {
		Item::CommandPolygon *poly = p_item->alloc_command<Item::CommandPolygon>();
		poly->points.push_back(from);
		poly->points.push_back(to);
		poly->points.push_back(Vector2(1, 10));
		for (int i = 0; i < 3; i++) {
			poly->indices.push_back(i);
		}
		poly->colors.push_back(Color(1, 1, 1, 1));
		poly->count = 3;
		poly->antialiased = p_case.antialiased;
	}
}

// A channel value a hard edge never leaves: neither off nor fully on.
inline bool partly_covered(int p_channel) {
	return p_channel > 24 && p_channel < 231;
}

} // namespace canvas_smooth_scenes

#endif // QV_TEST_CANVAS_SMOOTH_SCENES_H
