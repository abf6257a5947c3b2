// The easing curves. Single precision unless a formula says otherwise: the
// power curves (quint, quart, expo, elastic's out and two quad cells) are
// evaluated in double and rounded once, from operands formed in single.
// Sines, cosines and square roots are the single-precision functions.
// In single precision a power is formed before the factor beside it,
// c * (u * u * u) rather than ((c * u) * u) * u: the two orders differ in
// the last bit for many inputs, and tweens show the values these give.

#include "scene/animation/easing_equations.h"

#include <cmath>

namespace easing {

static const float PI_F = 3.14159265358979323846f;
static const float HALF_PI_F = 1.57079632679489661923f;
static const float TWO_PI_F = 6.28318530717958647692f;

// out_in: the out curve over the first half, the in curve over the second.
#define QV_OUT_IN(m_ns)                                            \
	real_t m_ns::out_in(real_t t, real_t b, real_t c, real_t d) {   \
		if (t < d / 2) {                                            \
			return m_ns::out(t + t, b, c * 0.5f, d);                \
		}                                                           \
		return m_ns::in((t + t) - d, b + c * 0.5f, c * 0.5f, d);    \
	}

// A straight line has no slow end, so the four modes share one formula. out_in is written out too,
// since joining two halves could round differently.
real_t linear::in(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t linear::out(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t linear::in_out(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
real_t linear::out_in(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}

real_t sine::in(real_t t, real_t b, real_t c, real_t d) {
	return -c * std::cos(t / d * HALF_PI_F) + c + b;
}
real_t sine::out(real_t t, real_t b, real_t c, real_t d) {
	return c * std::sin(t / d * HALF_PI_F) + b;
}
// Over half a turn the cosine goes from 1 to -1, so the bracket goes from 0 to -2 and the factor
// -c / 2 maps that to 0 to c.
real_t sine::in_out(real_t t, real_t b, real_t c, real_t d) {
	return -c / 2 * (std::cos(PI_F * t / d) - 1) + b;
}
// Each half runs its curve at double speed over half the change, and both meet at b + c / 2. With
// b = 0, c = 10 and d = 1, t = 0.75 becomes in(0.5, 5, 5, 1). The exact middle belongs to the in
// half.
QV_OUT_IN(sine)

real_t quint::in(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	return (float)((double)c * std::pow((double)u, 5) + (double)b);
}
real_t quint::out(real_t t, real_t b, real_t c, real_t d) {
	// u runs from -1 to 0; an odd power keeps the sign, so adding 1 gives 0 to 1.
	const float u = t / d - 1;
	return (float)((double)c * (std::pow((double)u, 5) + 1) + (double)b);
}
real_t quint::in_out(real_t t, real_t b, real_t c, real_t d) {
	const float v = t / d * 2;
	const double half = (double)(c / 2);
	if (v < 1) {
		return (float)(half * std::pow((double)v, 5) + (double)b);
	}
	// Shifts the second half to -1 to 0, as in out. At t = 0.75 d, v is 1.5 and w is -0.5, giving
	// b + c / 2 * 1.96875.
	const float w = v - 2;
	return (float)(half * (std::pow((double)w, 5) + 2) + (double)b);
}
QV_OUT_IN(quint)

real_t quart::in(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	return (float)((double)c * std::pow((double)u, 4) + (double)b);
}
real_t quart::out(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d - 1;
	// An even power loses the sign of u, so the bracket goes from 0 to -1 and the factor is -c;
	// quint's + 1 would start at 2 c.
	return (float)((double)-c * (std::pow((double)u, 4) - 1) + (double)b);
}
real_t quart::in_out(real_t t, real_t b, real_t c, real_t d) {
	const float v = t / d * 2;
	const double half = (double)(c / 2);
	if (v < 1) {
		return (float)(half * std::pow((double)v, 4) + (double)b);
	}
	const float w = v - 2;
	return (float)(-half * (std::pow((double)w, 4) - 2) + (double)b);
}
QV_OUT_IN(quart)

real_t quad::in(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	return (float)((double)c * std::pow((double)u, 2) + (double)b);
}
real_t quad::out(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	return -c * u * (u - 2) + b;
}
real_t quad::in_out(real_t t, real_t b, real_t c, real_t d) {
	const float v = t / d * 2;
	if (v < 1) {
		return (float)((double)(c / 2) * std::pow((double)v, 2) + (double)b);
	}
	return -c / 2 * ((v - 1) * (v - 3) - 1) + b;
}
QV_OUT_IN(quad)

real_t expo::in(real_t t, real_t b, real_t c, real_t d) {
	// 2^-10 is about 0.000977, less than the 0.001 taken off below, so without this return the
	// curve would start slightly off b.
	if (t == 0) {
		return b;
	}
	const float e = 10 * (t / d - 1);
	return (float)((double)c * std::pow(2.0, (double)e) + (double)b - (double)c * 0.001);
}
real_t expo::out(real_t t, real_t b, real_t c, real_t d) {
	if (t == d) {
		return b + c;
	}
	const float e = t * -10 / d;
	return (float)((double)c * 1.001 * (1 - std::pow(2.0, (double)e)) + (double)b);
}
real_t expo::in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	if (t == d) {
		return b + c;
	}
	const float v = t / d * 2;
	const double half = (double)(c / 2);
	if (v < 1) {
		const float e = 10 * (v - 1);
		return (float)(half * std::pow(2.0, (double)e) + (double)b - (double)c * 0.0005);
	}
	const float e = -10 * (v - 1);
	return (float)(half * 1.0005 * (2 - std::pow(2.0, (double)e)) + (double)b);
}
QV_OUT_IN(expo)

real_t elastic::in(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	const float u = t / d;
	if (u == 1) {
		return b + c;
	}
	const float p = d * 0.3f;
	// A quarter period of phase puts the sine at -1 when w = 0, so the growing swing ends on a
	// peak, at c.
	const float s = p / 4;
	const float w = u - 1;
	const float a = (float)((double)c * std::pow(2.0, (double)(10 * w)));
	return -(a * std::sin((w * d - s) * TWO_PI_F / p)) + b;
}
real_t elastic::out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	const float u = t / d;
	if (u == 1) {
		return b + c;
	}
	const float p = d * 0.3f;
	const float s = p / 4;
	const float sine = std::sin((u * d - s) * TWO_PI_F / p);
	return (float)((double)c * std::pow(2.0, (double)(-10 * u)) * (double)sine + (double)c + (double)b);
}
real_t elastic::in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	const float v = t / d * 2;
	if (v == 2) {
		return b + c;
	}
	const float p = d * (0.3f * 1.5f);
	const float s = p / 4;
	// w runs from -1 to 1. At w = 0 the amplitude is c and the sine -1, so both branches tend to b
	// + c / 2 and the halves join.
	const float w = v - 1;
	const float sine = std::sin((w * d - s) * TWO_PI_F / p);
	if (v < 1) {
		const float a = (float)((double)c * std::pow(2.0, (double)(10 * w)));
		return -0.5f * (a * sine) + b;
	}
	const float a = (float)((double)c * std::pow(2.0, (double)(-10 * w)));
	return a * sine * 0.5f + c + b;
}
QV_OUT_IN(elastic)

real_t cubic::in(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	return c * (u * u * u) + b;
}
real_t cubic::out(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d - 1;
	return c * (u * u * u + 1) + b;
}
real_t cubic::in_out(real_t t, real_t b, real_t c, real_t d) {
	const float v = t / d * 2;
	if (v < 1) {
		return c / 2 * (v * v * v) + b;
	}
	const float w = v - 2;
	return c / 2 * (w * w * w + 2) + b;
}
QV_OUT_IN(cubic)

real_t circ::in(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d;
	// A quarter circle: u = 0.6 gives a root of 0.8 and so 0.2 c. With t past d the value under
	// the root is negative and the result is NaN.
	return -c * (std::sqrt(1 - u * u) - 1) + b;
}
real_t circ::out(real_t t, real_t b, real_t c, real_t d) {
	const float u = t / d - 1;
	return c * std::sqrt(1 - u * u) + b;
}
real_t circ::in_out(real_t t, real_t b, real_t c, real_t d) {
	const float v = t / d * 2;
	if (v < 1) {
		return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
	}
	const float w = v - 2;
	return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
}
QV_OUT_IN(circ)

real_t bounce::out(real_t t, real_t b, real_t c, real_t d) {
	// Four arcs of one parabola: 7.5625 is 2.75 squared, so the first reaches c at u = 1 / 2.75.
	// The later ones dip to 0.75, 0.9375 and 0.984375 of c where their w is 0. For u = 0.5, w is
	// about -0.04545 and the result b + 0.765625 c.
	const float u = t / d;
	if (u < (1 / 2.75f)) {
		return c * 7.5625f * (u * u) + b;
	}
	if (u < (2 / 2.75f)) {
		const float w = u - (1.5f / 2.75f);
		return c * (7.5625f * (w * w) + .75f) + b;
	}
	if ((double)u < (2.5 / 2.75)) {
		const float w = u - (2.25f / 2.75f);
		return c * (7.5625f * (w * w) + .9375f) + b;
	}
	const float w = u - (2.625f / 2.75f);
	return c * (7.5625f * (w * w) + .984375f) + b;
}
real_t bounce::in(real_t t, real_t b, real_t c, real_t d) {
	// The out curve reversed in time and value. It is run from 0 so that it yields only the
	// change, and b is added once.
	return c - bounce::out(d - t, 0, c, d) + b;
}
// The in half first, unlike every other curve's in_out.
real_t bounce::in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t < d / 2) {
		return bounce::in(t + t, b, c * 0.5f, d);
	}
	return bounce::out((t + t) - d, b + c * 0.5f, c * 0.5f, d);
}
QV_OUT_IN(bounce)

real_t back::in(real_t t, real_t b, real_t c, real_t d) {
	const float s = 1.70158f;
	const float u = t / d;
	// s sets the pull back: the last factor is negative until u = s / (s + 1), about 0.63, so with
	// c > 0 the value first dips about a tenth of c below b.
	return c * (u * u) * ((s + 1) * u - s) + b;
}
real_t back::out(real_t t, real_t b, real_t c, real_t d) {
	const float s = 1.70158f;
	const float w = t / d - 1;
	return c * (w * w * ((s + 1) * w + s) + 1) + b;
}
real_t back::in_out(real_t t, real_t b, real_t c, real_t d) {
	// Each half covers only c / 2, so the larger s, about 2.595, keeps the overshoot near a tenth
	// of the whole c.
	const float s = 1.70158f * 1.525f;
	const float v = t / d * 2;
	if (v < 1) {
		return c / 2 * (v * v) * ((s + 1) * v - s) + b;
	}
	const float w = v - 2;
	return c / 2 * (w * w * ((s + 1) * w + s) + 2) + b;
}
QV_OUT_IN(back)

#undef QV_OUT_IN

} // namespace easing
