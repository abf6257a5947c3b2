#ifndef QV_TEST_CANVAS_CIRCLE_SCENE_H
#define QV_TEST_CANVAS_CIRCLE_SCENE_H

// A circle command both GL drivers draw as the same 32-sided fan: the
// bottom of a circle of radius 400 centred far above a 100 x 60 target,
// so that its first side (from the corner straight below the centre to
// the next, 11.25 degrees on) runs about two pixels inside the true
// circle, a gap any finer fan would fill.

#include "servers/visual/rasterizer.h"

namespace canvas_circle_scene {

enum {
	kWidth = 100,
	kHeight = 60,
};

inline void add_circle(RasterizerCanvas::Item *p_item) {
	RasterizerCanvas::Item::CommandCircle *circle = p_item->alloc_command<RasterizerCanvas::Item::CommandCircle>();
	circle->pos = Vector2(50, -350);
	circle->radius = 400;
	circle->color = Color(1, 1, 1, 1);
}

// Pixels and whether the circle covers them: below the middle of the
// first side (and of its mirror) the fan leaves a row the circle holds.
struct Probe {
	int x, y;
	bool covered;
};
const Probe kProbes[] = {
	{ 50, 48, true }, // just above the corner below the centre
	{ 89, 45, true },
	{ 89, 47, false }, // inside the true circle, outside the side
	{ 10, 45, true },
	{ 10, 47, false },
};

} // namespace canvas_circle_scene

#endif // QV_TEST_CANVAS_CIRCLE_SCENE_H
