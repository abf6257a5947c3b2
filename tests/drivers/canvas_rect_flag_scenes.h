#ifndef QV_TEST_CANVAS_RECT_FLAG_SCENES_H
#define QV_TEST_CANVAS_RECT_FLAG_SCENES_H

// The scene both GL drivers' tests draw to hold a rect's flags to one
// picture on every path: transposed first (the texture's rows run down the
// rect), then mirrored by the flips across the drawn rect.

#include "servers/visual/rasterizer.h"

#include <cstdint>

namespace canvas_rect_flag_scenes {

typedef RasterizerCanvas::Item Item;

// 2x2 texels red, green / blue, white (RGBA8, rows from the top).
const uint8_t kTexels[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };

enum Texel { R, G, B, W };
inline void texel_rgba(Texel p_texel, int r_rgba[4]) {
	for (int c = 0; c < 4; c++) {
		r_rgba[c] = kTexels[p_texel * 4 + c];
	}
}

// An 8x8 rect at the origin of an 8x8 target: the texel each corner shows,
// top-left, top-right, bottom-left, bottom-right, read at kProbes.
struct Case {
	uint32_t flags;
	Texel corners[4];
};
const uint32_t H = Item::FLAG_FLIP_H, V = Item::FLAG_FLIP_V, T = Item::FLAG_TRANSPOSE;
const Case kCases[] = {
	{ 0, { R, G, B, W } },
	{ H, { G, R, W, B } },
	{ V, { B, W, R, G } },
	{ H | V, { W, B, G, R } },
	{ T, { R, B, G, W } },
	{ T | H, { B, R, W, G } },
	{ T | V, { G, W, R, B } },
	{ T | H | V, { W, G, B, R } },
};
const int kProbes[4][2] = { { 1, 1 }, { 6, 1 }, { 1, 6 }, { 6, 6 } };

// The paths a rect is drawn by, as batcher settings.
struct Path {
	const char *name;
	bool batching, lone, workaround;
};
const Path kPaths[] = {
	{ "batched", true, false, false },
	{ "batched, alone", true, true, false },
	{ "unbatched", false, false, false },
	{ "flicker workaround", false, false, true },
};

} // namespace canvas_rect_flag_scenes

#endif // QV_TEST_CANVAS_RECT_FLAG_SCENES_H
