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

// One item of 100 3x3 rects of one texture, in 5 runs of 20 rects of one
// colour, filling 60x15 pixels of a 64x16 target.
inline void fill_colour_runs(Item *p_item, RID p_texture) {
	const Color colours[5] = { Color(1, 1, 1, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 0, 1) };
	for (int i = 0; i < 100; i++) {
		Item::CommandRect *rect = p_item->alloc_command<Item::CommandRect>();
		rect->rect = Rect2((i % 20) * 3, (i / 20) * 3, 3, 3);
		rect->modulate = colours[i / 20];
		rect->texture = p_texture;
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

// A program that gives every pixel a normal towards the item's +x.
const char *const kSetsNormal = "shader_type canvas_item; void fragment() { NORMAL = normalize(vec3(1.0, 0.0, 1.0)); }";

} // namespace canvas_format_scenes

#endif // QV_TEST_CANVAS_FORMAT_SCENES_H
