#ifndef QV_VECTOR_INTERPOLATION_H
#define QV_VECTOR_INTERPOLATION_H

// Interpolation steps shared by Vector2 and Vector3, written once over the
// vector type so both give the same float operations in the same order.

#include "core/math/math_defs.h"

// Catmull-Rom spline through p0, p1, p2, p3 at t: p1 at 0, p2 at 1.
template <class V>
V catmull_rom(const V &p0, const V &p1, const V &p2, const V &p3, real_t p_t) {
	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	return ((p1 * 2.0f) +
				   (-p0 + p2) * t +
				   (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
				   (-p0 + p1 * 3.0f - p2 * 3.0f + p3) * t3) *
			0.5f;
}

// At most p_delta from p_from towards p_to; p_to itself when it is that
// close (or closer than 0.00001).
template <class V>
V move_toward_point(const V &p_from, const V &p_to, real_t p_delta) {
	V vd = p_to - p_from;
	real_t len = vd.length();
	return len <= p_delta || len < CMP_EPSILON ? p_to : p_from + vd / len * p_delta;
}

#endif // QV_VECTOR_INTERPOLATION_H
