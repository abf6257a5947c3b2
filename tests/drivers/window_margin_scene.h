#ifndef QV_TEST_WINDOW_MARGIN_SCENE_H
#define QV_TEST_WINDOW_MARGIN_SCENE_H

// The bars both GL drivers draw around a kept-aspect viewport: the left one
// shows an image (one red and one green texel, repeating) at its own pixel
// size, the others are black, and the window between them keeps its white.

#include <vector>

namespace window_margin_scene {

// Left, top, right, bottom, in the order the renderers take them.
inline void margins(int r_margins[4]) {
	r_margins[0] = 4;
	r_margins[1] = 3;
	r_margins[2] = 6;
	r_margins[3] = 5;
}

// The left image: 2 x 1 RGBA8, red then green.
inline std::vector<uint8_t> left_image() {
	return { 255, 0, 0, 255, 0, 255, 0, 255 };
}

struct Probe {
	int x, y; // canvas pixels of a window p_width x p_height (from the top)
	uint8_t r, g, b;
};

inline std::vector<Probe> probes(int p_width, int p_height) {
	return {
		{ 0, 20, 255, 0, 0 }, // the image, texel by texel, repeated
		{ 1, 20, 0, 255, 0 },
		{ 2, 20, 255, 0, 0 },
		{ 3, 20, 0, 255, 0 },
		{ 4, 20, 255, 255, 255 }, // past the left bar
		{ p_width - 3, 20, 0, 0, 0 }, // the right bar
		{ p_width / 2, 1, 0, 0, 0 }, // the top bar
		{ p_width / 2, p_height - 2, 0, 0, 0 }, // the bottom bar
		{ p_width / 2, p_height / 2, 255, 255, 255 },
	};
}

} // namespace window_margin_scene

#endif // QV_TEST_WINDOW_MARGIN_SCENE_H
