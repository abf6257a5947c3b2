#ifndef QV_FINITE_CHECKS_SW_H
#define QV_FINITE_CHECKS_SW_H

// Tests the 3D server applies to values from outside (scripts, scenes,
// files) before they reach the simulation: one NaN or infinity in a body's
// state spreads to every body it touches in the next steps.

#include "core/math/transform.h"

#include <cmath>

QV_FORCE_INLINE bool finite_real_sw(real_t p_value) {
	return std::isfinite(p_value);
}

QV_FORCE_INLINE bool finite_vector3_sw(const Vector3 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y) && std::isfinite(p_value.z);
}

QV_FORCE_INLINE bool finite_basis_sw(const Basis &p_value) {
	return finite_vector3_sw(p_value[0]) && finite_vector3_sw(p_value[1]) && finite_vector3_sw(p_value[2]);
}

// Finite and invertible: a basis without volume has no inverse transform.
QV_FORCE_INLINE bool usable_transform_sw(const Transform &p_value) {
	return finite_basis_sw(p_value.basis) && finite_vector3_sw(p_value.origin) && p_value.basis.determinant() != 0;
}

// The broadphase holds boxes up to this size a side; a shape with larger
// bounds could never be placed, and its moments of inertia overflow.
const real_t MAX_SHAPE_SIDE_SW = 1e15;

QV_FORCE_INLINE bool placeable_shape_bounds_sw(const Vector3 &p_size) {
	return p_size.x <= MAX_SHAPE_SIDE_SW && p_size.y <= MAX_SHAPE_SIDE_SW && p_size.z <= MAX_SHAPE_SIDE_SW;
}

#endif // QV_FINITE_CHECKS_SW_H
