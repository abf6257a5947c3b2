#ifndef QV_EASING_EQUATIONS_H
#define QV_EASING_EQUATIONS_H

// The tween's easing equations: 11 transition curves in 4 ease modes, each
// a pure function (t, b, c, d) of the time since the start, the start value,
// the change and the duration. At t = 0 a curve gives b (up to the small
// offsets of the exponential curve), at t = d it gives b + c. The table is
// indexed [transition][ease] in the order of Tween's TransitionType and
// EaseType. d = 0 is not guarded here: the callers decide what a zero
// duration means.

#include "core/base/typedefs.h"
#include "core/math/math_defs.h"

namespace easing {

typedef real_t (*Interpolater)(real_t t, real_t b, real_t c, real_t d);

// Each curve's four modes: in, out, in_out and out_in (the out half, then
// the in half).
#define QV_EASING_CURVE(m_name)                      \
	namespace m_name {                                \
	real_t in(real_t t, real_t b, real_t c, real_t d);     \
	real_t out(real_t t, real_t b, real_t c, real_t d);    \
	real_t in_out(real_t t, real_t b, real_t c, real_t d); \
	real_t out_in(real_t t, real_t b, real_t c, real_t d); \
	}
QV_EASING_CURVE(linear)
QV_EASING_CURVE(sine)
QV_EASING_CURVE(quint)
QV_EASING_CURVE(quart)
QV_EASING_CURVE(quad)
QV_EASING_CURVE(expo)
QV_EASING_CURVE(elastic)
QV_EASING_CURVE(cubic)
QV_EASING_CURVE(circ)
QV_EASING_CURVE(bounce)
QV_EASING_CURVE(back)
#undef QV_EASING_CURVE

enum {
	TRANSITION_COUNT = 11,
	EASE_COUNT = 4,
};

// The 44 curves; a null cell never occurs.
extern const Interpolater interpolaters[TRANSITION_COUNT][EASE_COUNT];

} // namespace easing

#endif // QV_EASING_EQUATIONS_H
