#ifndef QV_FINITE_CHECKS_SW_H
#define QV_FINITE_CHECKS_SW_H

// Tests on the numbers the 3D server simulates with.

#include "core/math/transform.h"

#include <cmath>

QV_FORCE_INLINE bool finite_vector3_sw(const Vector3 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y) && std::isfinite(p_value.z);
}

// The broadphase holds boxes up to this size a side; a shape with larger
// bounds could never be placed, and its moments of inertia overflow.
const real_t MAX_SHAPE_SIDE_SW = 1e15;

QV_FORCE_INLINE bool placeable_shape_bounds_sw(const Vector3 &p_size) {
	// A NaN side is not too large: it is kept as given, and the broadphase
	// leaves such a shape out.
	return !(p_size.x > MAX_SHAPE_SIDE_SW) && !(p_size.y > MAX_SHAPE_SIDE_SW) && !(p_size.z > MAX_SHAPE_SIDE_SW);
}

#endif // QV_FINITE_CHECKS_SW_H
