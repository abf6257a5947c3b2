#ifndef QV_TEST_CANVAS_LIGHT_SCENES_H
#define QV_TEST_CANVAS_LIGHT_SCENES_H

// Scenes both GL drivers' 2D light tests draw, with the values the
// equations give, so that both drivers are held to the same picture.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"
#include "core/templates/pool_vector.h"
#include "servers/visual/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace canvas_light_scenes {

// A channel value as an 8-bit target stores it.
inline int byte_of(double p_value) {
	return int(std::lround(CLAMP(p_value, 0.0, 1.0) * 255.0));
}

inline std::vector<uint8_t> solid(int p_width, int p_height, uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a = 255) {
	std::vector<uint8_t> out;
	for (int i = 0; i < p_width * p_height; i++) {
		out.insert(out.end(), { p_r, p_g, p_b, p_a });
	}
	return out;
}

// What the viewport pass computes for a light before drawing, for its
// texture of p_texture_size.
inline void prepare(RasterizerCanvas::Light *p_light, const Size2 &p_texture_size) {
	const Size2 size = p_texture_size * p_light->scale;
	p_light->rect_cache = Rect2(-size / 2 + p_light->texture_offset, size);
	p_light->xform_cache = p_light->xform;
	Transform2D scale;
	scale.scale(p_light->rect_cache.size);
	scale.elements[2] = p_light->rect_cache.position;
	p_light->light_shader_xform = (p_light->xform_cache * scale).affine_inverse();
	p_light->light_shader_pos = p_light->xform_cache[2];
	p_light->radius_cache = p_light->rect_cache.size.length();
}

// A 0.5 grey 32x32 item on black under a light of each mode covering the
// left half (a 16x32 white texture centred on (8, 16)), colour
// (1, 0.5, 0.25) at energy 0.8: the pass colour is the item's times
// (0.8, 0.4, 0.2) with alpha 0.8. Pixels (4, 16) inside and (24, 16)
// outside. The pass blends alpha by the same factors as colour, so the
// opaque target's alpha changes inside too, where it has one (inside_alpha).
struct LightModeCase {
	RedoruRezize::CanvasLightMode mode;
	bool masked; // the server marks items under a mask light
	double inside[3], outside[3];
	double inside_alpha;
};
inline std::vector<LightModeCase> light_mode_cases() {
	const double a = 0.8;
	const double pass[3] = { 0.5 * 0.8, 0.5 * 0.4, 0.5 * 0.2 };
	std::vector<LightModeCase> cases;
	const RedoruRezize::CanvasLightMode modes[] = { RedoruRezize::CANVAS_LIGHT_MODE_ADD, RedoruRezize::CANVAS_LIGHT_MODE_SUB, RedoruRezize::CANVAS_LIGHT_MODE_MIX, RedoruRezize::CANVAS_LIGHT_MODE_MASK };
	for (RedoruRezize::CanvasLightMode mode : modes) {
		LightModeCase c = { mode, mode == RedoruRezize::CANVAS_LIGHT_MODE_MASK, {}, { 0.5, 0.5, 0.5 }, 1.0 };
		// Alpha 1 before the pass: add gives a x a + 1, sub 1 - a x a, mix
		// and mask a x a + (1 - a).
		c.inside_alpha = mode == RedoruRezize::CANVAS_LIGHT_MODE_ADD ? 1.0 : mode == RedoruRezize::CANVAS_LIGHT_MODE_SUB ? 1 - a * a : a * a + (1 - a);
		for (int k = 0; k < 3; k++) {
			switch (mode) {
				case RedoruRezize::CANVAS_LIGHT_MODE_ADD:
					c.inside[k] = 0.5 + pass[k] * a;
					break;
				case RedoruRezize::CANVAS_LIGHT_MODE_SUB:
					c.inside[k] = 0.5 - pass[k] * a;
					break;
				case RedoruRezize::CANVAS_LIGHT_MODE_MIX:
					c.inside[k] = pass[k] * a + 0.5 * (1 - a);
					break;
				default:
					// A masked item has no unlit pass; outside the texture the
					// mask keeps its alpha.
					c.inside[k] = pass[k] * a;
					break;
			}
		}
		cases.push_back(c);
	}
	return cases;
}

// Normal texels lit by an add light at (0, 16), height 8, seen from the
// pixel at x = 16 along d = (16.5, 0.5): flat, towards the light (-x), away
// from it (+x). Texels pointing along x (red 0 or 255) unpack a little longer
// than 1. The pass adds 0.25 x f x f to a 0.25 grey item (alpha is f as
// well), f the clamped cosine between the normal and the light direction.
// A transposed rect (of a white texture) carries the texture's x down the
// rect and its y across it: a texel pointing up (-y) faces left there.
struct NormalMapCase {
	const char *name;
	uint8_t r, g;
	bool turned; // the item is turned half round: its normals with it
	Vector3 normal; // on the canvas
	bool transposed = false;
};
inline std::vector<NormalMapCase> normal_map_cases() {
	return {
		{ "flat", 128, 128, false, Vector3(0, 0, 1) },
		{ "towards", 0, 128, false, Vector3(-1, 0, 0) },
		{ "away", 255, 128, false, Vector3(1, 0, 0) },
		{ "away, turned towards", 255, 128, true, Vector3(-1, 0, 0) },
		{ "up, transposed towards", 128, 0, false, Vector3(-1, 0, 0), true },
		{ "towards, transposed up", 0, 128, false, Vector3(0, -1, 0), true },
	};
}
inline double normal_map_lit(const NormalMapCase &p_case) {
	const Vector3 to_light = Vector3(-16.5f, -0.5f, 8).normalized();
	const double f = MAX(0.0, double(to_light.dot(p_case.normal)));
	return 0.25 + 0.25 * f * f;
}

// A box occluder right of a light at (32, 32): x 40..48, y 28..36, as the
// pairs of points of its outline.
inline PoolVector<Vector2> box_occluder_lines() {
	PoolVector<Vector2> lines;
	const Vector2 corners[4] = { Vector2(40, 28), Vector2(48, 28), Vector2(48, 36), Vector2(40, 36) };
	for (int i = 0; i < 4; i++) {
		lines.push_back(corners[i]);
		lines.push_back(corners[(i + 1) % 4]);
	}
	return lines;
}

// Squares lit by one light, joined into one draw and each drawn alone,
// which must look the same: turned, flipped, transposed and mirrored
// normal-mapped rects hand their own axes with their vertices, and a rect
// without a normal map in the flush of a normal-mapped one (a program that
// sets NORMAL lights it) keeps its item's axes.
struct JoinAxesSquare {
	float turn;
	bool normal_mapped;
	uint32_t flags = 0;
	float scale_x = 1; // negative: mirrored by the item's transform
};
struct JoinAxesCase {
	const char *name;
	const char *code; // the items' program, or none
	bool one_item; // the squares are rects of one item (unturned)
	bool slanted; // the normal map leans towards +x and +y, so that either flip shows
	JoinAxesSquare squares[4];
	int bright, dark; // a square facing the light and one turned from it
};
// p_sets_normal: a canvas program that sets NORMAL.
inline std::vector<JoinAxesCase> join_axes_cases(const char *p_sets_normal) {
	typedef RasterizerCanvas::Item Item;
	const float quarter = float(Math_PI) / 2;
	return {
		{ "quarter turns", nullptr, false, false, { { quarter, true }, { -quarter, true }, { quarter, true }, { 0, true } }, 1, 0 },
		{ "without a normal map, one item", p_sets_normal, true, false, { { 0, true }, { 0, false }, { 0, false }, { 0, false } }, 1, 3 },
		// The first a flipped region, the third transposed.
		{ "flipped rects, turned", nullptr, false, true, { { -quarter, true, Item::FLAG_REGION | Item::FLAG_FLIP_H }, { quarter, true, Item::FLAG_FLIP_V }, { quarter, true, Item::FLAG_TRANSPOSE }, { quarter, true, Item::FLAG_FLIP_H | Item::FLAG_FLIP_V } }, 0, 3 },
		// The third also squeezed.
		{ "mirrored by a negative x scale, turned", nullptr, false, false, { { -quarter, true, 0, -1 }, { quarter, true, 0, -1 }, { -quarter, true, 0, -0.5f }, { 0.4f, true, 0, -1 } }, 0, 1 },
		// Transposed, also mirrored and flipped; the last faces the light (-x).
		{ "transposed, mirrored, turned", nullptr, false, true, { { quarter, true, Item::FLAG_TRANSPOSE, -1 }, { -quarter, true, Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_V, -1 }, { 0, true, Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_H, -0.5f }, { -quarter / 2, true, Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_H | Item::FLAG_FLIP_V } }, 3, 2 },
	};
}

// A clipped reader of the screen over red (left half) and blue (right
// half): inside its clip it must draw what it draws unclipped, outside it
// the scene. The count of pixels that differ, and the first of them.
template <class P, class Near, class Rgb>
inline int clipped_reader_mismatches(const std::vector<P> &p_unclipped, const std::vector<P> &p_clipped, const Rect2 &p_clip, Near p_near, Rgb p_rgb, std::string &r_first) {
	int wrong = 0;
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			const size_t i = size_t(y) * 32 + x;
			const bool inside = p_clip.has_point(Vector2(x + 0.5f, y + 0.5f));
			const P expected = inside ? p_unclipped[i] : x < 16 ? p_rgb(1, 0, 0) : p_rgb(0, 0, 1);
			const ::testing::AssertionResult near = p_near(p_clipped[i], expected, 3);
			if (!near && wrong++ == 0) {
				r_first = std::to_string(x) + ", " + std::to_string(y) + ": " + near.message();
			}
		}
	}
	return wrong;
}

} // namespace canvas_light_scenes

#endif // QV_TEST_CANVAS_LIGHT_SCENES_H
