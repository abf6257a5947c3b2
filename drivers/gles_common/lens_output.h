#ifndef QV_LENS_OUTPUT_H
#define QV_LENS_OUTPUT_H

// The values both GL drivers give their lens distortion program when one
// eye's target goes to a rectangle of the window: where the unit quad lands
// in clip space and the rectangle's own aspect, by which the lens radius is
// measured. The drivers bind their own program, texture and quad.

#include "core/math/rect2.h"

struct LensOutputPlacement {
	Vector2 offset; // clip-space origin of the rectangle
	Vector2 scale; // clip-space size of the rectangle
	float aspect_ratio = 1; // width / height of the rectangle

	static LensOutputPlacement of(const Rect2 &p_screen_rect, const Size2 &p_window) {
		const float half_w = p_window.width / 2.0f;
		const float half_h = p_window.height / 2.0f;
		LensOutputPlacement placement;
		placement.offset = Vector2((p_screen_rect.position.x - half_w) / half_w, (p_screen_rect.position.y - half_h) / half_h);
		placement.scale = Vector2(p_screen_rect.size.x / half_w, p_screen_rect.size.y / half_h);
		placement.aspect_ratio = p_screen_rect.size.x / p_screen_rect.size.y;
		return placement;
	}
};

// The lens program's uniforms: both drivers' classes number them by this
// enum, whose order is that of names.
struct LensOutputUniforms {
	enum Uniforms {
		OFFSET,
		SCALE,
		EYE_CENTER,
		K1,
		K2,
		UPSCALE,
		ASPECT_RATIO,
		UNIFORM_MAX,
	};
	static constexpr const char *names[UNIFORM_MAX] = { "offset", "scale", "eye_center", "k1", "k2", "upscale", "aspect_ratio" };
};

// Sets every uniform of a bound lens program (either driver's class: they
// share the uniform names).
template <class T_Program>
void lens_output_set_uniforms(T_Program &p_program, const LensOutputPlacement &p_placement, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_upscale) {
	p_program.set_uniform(T_Program::OFFSET, p_placement.offset);
	p_program.set_uniform(T_Program::SCALE, p_placement.scale);
	p_program.set_uniform(T_Program::K1, p_k1);
	p_program.set_uniform(T_Program::K2, p_k2);
	p_program.set_uniform(T_Program::EYE_CENTER, p_eye_center);
	p_program.set_uniform(T_Program::UPSCALE, p_upscale);
	p_program.set_uniform(T_Program::ASPECT_RATIO, p_placement.aspect_ratio);
}

#endif // QV_LENS_OUTPUT_H
