#ifndef QV_TEST_YUV_MODEL_H
#define QV_TEST_YUV_MODEL_H

// The per-pixel rule of the video converters, written out plainly from
// its formulas (floating point terms rounded half up, green halved with
// floor, each channel clamped), for comparing decoded pictures against.
// Luma below 16 takes the same terms with a negative luma difference.

#include <cmath>
#include <cstdint>

inline int yuv_model_round(double p_x) {
	return (int)std::floor(p_x + 0.5);
}

inline int yuv_model_clamp(int p_v) {
	return p_v < 0 ? 0 : (p_v > 255 ? 255 : p_v);
}

inline void yuv_model_pixel(int p_y, int p_u, int p_v, uint8_t *r_rgba) {
	const int l = (p_y < 239 ? p_y : 239) - 16;
	const int t = yuv_model_round(1.164 * l);
	const int h = yuv_model_round(2.328 * l);
	const int red = t + yuv_model_round(1.596 * (p_v - 128));
	const int blue = t + yuv_model_round(1.976 * (p_u - 128));
	const int green_half = h - yuv_model_round(0.766 * (p_u - 128)) - yuv_model_round(1.626 * (p_v - 128));
	const int green = (int)std::floor(green_half / 2.0);
	r_rgba[0] = (uint8_t)yuv_model_clamp(red);
	r_rgba[1] = (uint8_t)yuv_model_clamp(green);
	r_rgba[2] = (uint8_t)yuv_model_clamp(blue);
	r_rgba[3] = 255;
}

#endif // QV_TEST_YUV_MODEL_H
