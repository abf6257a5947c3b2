#ifndef QV_TEST_CANVAS_POLYGON_RANGE_SCENES_H
#define QV_TEST_CANVAS_POLYGON_RANGE_SCENES_H

// Polygons whose indices or count reach past their data, as the server
// stores them from a triangle array, drawn by both GL drivers, batched and
// one by one, each alone on a 16 x 16 target cleared to black. The points
// are (0, 0), (8, 0), (0, 8) (the first triangle), then (16, 8), (16, 16),
// (8, 16); every polygon is white and smoothed along its index list.
// Only the whole triangles that name existing points draw: a triangle with
// a corner past the points draws nothing (not a sliver towards the origin),
// and nothing is read past the lists (the sanitizers would stop the test).

#include "servers/visual/rasterizer.h"

#include <vector>

namespace canvas_polygon_range_scenes {

enum {
	kSize = 16,
};

struct Probe {
	int x, y;
	bool white;
};

struct Case {
	const char *name;
	int points; // the first this many of the six
	std::vector<int> indices;
	int count;
	// A batch draws a polygon through its index list only: for one
	// without, the picture is checked where it is drawn one by one.
	bool probed_in_batches;
	std::vector<Probe> probes;
};

// (14, 11) and (9, 9) lie in what the second and third triangles would
// cover with their missing corner at the origin.
inline const std::vector<Case> &cases() {
	static const std::vector<Case> list = {
		{ "indices past the points", 6, { 0, 1, 2, 3, 4, 2000000, 5, -1, 3 }, 9, true, { { 2, 2, true }, { 14, 11, false }, { 9, 9, false } } },
		{ "a count past the indices", 6, { 0, 1, 2 }, 6, true, { { 2, 2, true }, { 14, 14, false } } },
		{ "a count past the points", 3, {}, 15, false, { { 2, 2, true }, { 14, 14, false } } },
		{ "a count below zero", 3, {}, -6, false, { { 2, 2, false } } },
	};
	return list;
}

// The command, with p_normal_map (none, or a texture that sends even a
// batched polygon to be drawn one by one).
inline void add_polygon(RasterizerCanvas::Item *p_item, const Case &p_case, RID p_normal_map) {
	typedef RasterizerCanvas::Item Item;
	static const Vector2 points[6] = { Vector2(0, 0), Vector2(8, 0), Vector2(0, 8), Vector2(16, 8), Vector2(16, 16), Vector2(8, 16) };
	Item::CommandPolygon *poly = p_item->alloc_command<Item::CommandPolygon>();
	for (int i = 0; i < p_case.points; i++) {
		poly->points.push_back(points[i]);
	}
	for (int i : p_case.indices) {
		poly->indices.push_back(i);
	}
	poly->colors.push_back(Color(1, 1, 1, 1));
	poly->count = p_case.count;
	poly->normal_map = p_normal_map;
	poly->antialiased = true;
	poly->antialiasing_use_indices = true;
}

} // namespace canvas_polygon_range_scenes

#endif // QV_TEST_CANVAS_POLYGON_RANGE_SCENES_H
