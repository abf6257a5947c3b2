#ifndef QV_TEST_CANVAS_FORMAT_SCENES_H
#define QV_TEST_CANVAS_FORMAT_SCENES_H

// Scenes both GL drivers' tests draw to hold the batch vertex format to
// what the joined item's modulate and program need: the wide formats
// merge the rect batches of one texture (colours in the vertices), the
// regular one keeps a batch per colour run, and a light pass draws in the
// format of the unlit pass.

#include "servers/visual/rasterizer.h"

namespace canvas_format_scenes {

typedef RasterizerCanvas::Item Item;

// The colours of the runs, run k filling rows 3k to 3k + 2.
const Color kRunColours[5] = { Color(1, 1, 1, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 0, 1) };

// One item of 100 3x3 rects of one texture (and normal map, when given),
// in 5 runs of 20 rects of one colour, filling 60x15 pixels of a 64x16
// target.
inline void fill_colour_runs(Item *p_item, RID p_texture, RID p_normal_map = RID()) {
	for (int i = 0; i < 100; i++) {
		Item::CommandRect *rect = p_item->alloc_command<Item::CommandRect>();
		rect->rect = Rect2((i % 20) * 3, (i / 20) * 3, 3, 3);
		rect->modulate = kRunColours[i / 20];
		rect->texture = p_texture;
		rect->normal_map = p_normal_map;
	}
}

struct Case {
	const char *name;
	const char *code; // the material's shader; null: no material
	Color modulate; // the item's
	int unlit_draws; // without lights
	int lit_draws; // under one light over the whole item
	Color second_run; // unlit, a rect of the second run (red before the program)
};

// Five colour runs in 100 rects are too few to move the colours into the
// vertices: the regular format draws each run, 5 draws a pass. A
// program that reads COLOR needs the modulate in the vertices only when
// it is not white; one that reads VERTEX needs the item's transform in
// them. In those wide formats the 100 rects are one batch. A light pass
// adds half its light: the lit pixel is 1.5 times the unlit one. An
// item's modulate is applied once in every format.
const Case kCases[] = {
	{ "no material", nullptr, Color(1, 1, 1, 1), 5, 10, Color(1, 0, 0, 1) },
	{ "COLOR read, white modulate", "shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV) * COLOR; }", Color(1, 1, 1, 1), 5, 10, Color(1, 0, 0, 1) },
	{ "COLOR written, white modulate", "shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV); }", Color(1, 1, 1, 1), 5, 10, Color(1, 1, 1, 1) },
	{ "COLOR read, grey modulate", "shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV) * COLOR; }", Color(0.5, 0.5, 0.5, 1), 1, 2, Color(0.5, 0, 0, 1) },
	{ "VERTEX read", "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }", Color(1, 1, 1, 1), 1, 2, Color(1, 0, 0, 1) },
	{ "VERTEX read, grey modulate", "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }", Color(0.5, 0.5, 0.5, 1), 1, 2, Color(0.5, 0, 0, 1) },
};

// A program that sets COLOR without reading it: the item's modulate is
// applied after the program. Items A (white modulate) at x 0..3 and B
// (red) at x 8..11, 4x4 each, with one such material.
const char *const kSetsColour = "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }";

// A program that reads COLOR: items of it with a modulate that is not
// white join in the modulated format, whose per-vertex modulate the
// program applies.
const char *const kReadsColour = "shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV) * COLOR; }";

// Two items of such a program, a at modulate (0.5, 0.5, 0.5) and b at
// (0.5, 1, 0.5) moved by (8, 0), each holding a white 4x4 square polygon
// at (0, 0) or a white line along row 1 from x 0 to 4. Joined, both show
// their modulate once: (128, 128, 128) at (2, 1) and (128, 255, 128) at
// (10, 1); baked into the colour as well, it would show twice (64 grey).
inline void modulated_shapes(Item *p_a, Item *p_b, bool p_line) {
	p_a->final_modulate = Color(0.5, 0.5, 0.5, 1);
	p_b->final_modulate = Color(0.5, 1, 0.5, 1);
	p_b->final_transform = Transform2D(0, Vector2(8, 0));
	for (Item *item : { p_a, p_b }) {
		if (p_line) {
			Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
			line->from = Vector2(0, 1.5f);
			line->to = Vector2(4, 1.5f);
			line->width = 1;
			line->color = Color(1, 1, 1, 1);
			continue;
		}
		Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
		for (const Vector2 &p : { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) }) {
			poly->points.push_back(p);
		}
		poly->colors.push_back(Color(1, 1, 1, 1));
		for (const int i : { 0, 1, 2, 0, 2, 3 }) {
			poly->indices.push_back(i);
		}
		poly->count = poly->indices.size();
	}
}

// A program that gives every pixel a normal towards the item's +x.
const char *const kSetsNormal = "shader_type canvas_item; void fragment() { NORMAL = normalize(vec3(1.0, 0.0, 1.0)); }";

} // namespace canvas_format_scenes

#endif // QV_TEST_CANVAS_FORMAT_SCENES_H
