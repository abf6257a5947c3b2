#ifndef QV_TEST_CANVAS_POINT_LIST_SCENES_H
#define QV_TEST_CANVAS_POINT_LIST_SCENES_H

// Primitives and polygons whose UV or colour lists do not hold exactly
// one entry per point, as both GL drivers draw them, batched and one by
// one, on a 16 x 16 target cleared to black:
// - UVs: four points filling the target with five UVs, all (0.75, 0.5),
//   on a 2 x 1 texture red | blue. The first four are read: blue.
// - colours: the triangle (0, 0), (16, 0), (0, 16) with [red, blue]; the
//   third point takes the last listed colour, so the triangle is blue
//   near the second and third points and mostly red near the first.

#include "servers/visual/rasterizer.h"

#include <cstdint>
#include <vector>

namespace canvas_point_list_scenes {

enum {
	kSize = 16,
};

enum Kind {
	PRIMITIVE,
	POLYGON,
};

inline const char *kind_name(Kind p_kind) {
	return p_kind == PRIMITIVE ? "primitive" : "polygon";
}

// The texture's bytes (RGBA8, 2 x 1, nearest and clamped).
inline std::vector<uint8_t> red_blue_texels() {
	return { 255, 0, 0, 255, 0, 0, 255, 255 };
}

// The command added, a fan of triangles from the first point for a polygon.
inline RasterizerCanvas::Item::Command *add_command(RasterizerCanvas::Item *p_item, Kind p_kind, const std::vector<Vector2> &p_points, const std::vector<Vector2> &p_uvs, const std::vector<Color> &p_colors, RID p_texture) {
	typedef RasterizerCanvas::Item Item;
	if (p_kind == PRIMITIVE) {
		Item::CommandPrimitive *prim = p_item->alloc_command<Item::CommandPrimitive>();
		for (const Vector2 &p : p_points) {
			prim->points.push_back(p);
		}
		for (const Vector2 &uv : p_uvs) {
			prim->uvs.push_back(uv);
		}
		for (const Color &c : p_colors) {
			prim->colors.push_back(c);
		}
		prim->texture = p_texture;
		return prim;
	}
	Item::CommandPolygon *poly = p_item->alloc_command<Item::CommandPolygon>();
	for (const Vector2 &p : p_points) {
		poly->points.push_back(p);
	}
	for (const Vector2 &uv : p_uvs) {
		poly->uvs.push_back(uv);
	}
	for (const Color &c : p_colors) {
		poly->colors.push_back(c);
	}
	for (int i = 1; i + 1 < int(p_points.size()); i++) {
		poly->indices.push_back(0);
		poly->indices.push_back(i);
		poly->indices.push_back(i + 1);
	}
	poly->count = poly->indices.size();
	poly->texture = p_texture;
	return poly;
}

enum Scene {
	UVS,
	COLORS,
};

inline const char *scene_name(Scene p_scene) {
	return p_scene == UVS ? "UVs" : "colours";
}

inline void add_scene(RasterizerCanvas::Item *p_item, Kind p_kind, Scene p_scene, RID p_red_blue) {
	if (p_scene == UVS) {
		const std::vector<Vector2> quad = { Vector2(0, 0), Vector2(kSize, 0), Vector2(kSize, kSize), Vector2(0, kSize) };
		add_command(p_item, p_kind, quad, std::vector<Vector2>(5, Vector2(0.75, 0.5)), {}, p_red_blue);
		return;
	}
	const std::vector<Vector2> triangle = { Vector2(0, 0), Vector2(kSize, 0), Vector2(0, kSize) };
	add_command(p_item, p_kind, triangle, {}, { Color(1, 0, 0, 1), Color(0, 0, 1, 1) }, RID());
}

struct Probe {
	int x, y;
	int r, g, b;
};
inline std::vector<Probe> probes(Scene p_scene) {
	if (p_scene == UVS) {
		return { { 2, 2, 0, 0, 255 }, { 13, 13, 0, 0, 255 } };
	}
	// At pixel centres the first point weighs 1 - (x + y + 1) / 16.
	return { { 1, 1, 207, 0, 48 }, { 1, 13, 16, 0, 239 }, { 13, 1, 16, 0, 239 } };
}

} // namespace canvas_point_list_scenes

#endif // QV_TEST_CANVAS_POINT_LIST_SCENES_H
