#ifndef QV_FINITE_CHECKS_SW_H
#define QV_FINITE_CHECKS_SW_H

// Tests on the numbers the 3D server simulates with.

#include "core/math/transform.h"

#include <cmath>

QV_FORCE_INLINE bool finite_vector3_sw(const Vector3 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y) && std::isfinite(p_value.z);
}

#endif // QV_FINITE_CHECKS_SW_H
