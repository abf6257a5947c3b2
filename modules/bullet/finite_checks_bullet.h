#ifndef QV_FINITE_CHECKS_BULLET_H
#define QV_FINITE_CHECKS_BULLET_H

// Whether values from outside are free of NaNs and infinities. Taken as
// given, they corrupt objects the caller never touched: a NaN velocity,
// force, torque, impulse, mass, gravity scale, damping or joint frame
// reaches every body the object rests on or is joined to through the
// contact and joint solver (a whole pile turns NaN within a step), and a
// non-finite transform or shape offset of a static body, an area or a soft
// body puts a box of NaNs into the broadphase tree, after which rays and
// overlaps miss the floor beside it.

#include "core/math/transform.h"

#include <cmath>

inline bool bullet_finite(real_t p_value) {
	return std::isfinite(p_value);
}
inline bool bullet_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}
inline bool bullet_finite(const Transform &p_t) {
	return bullet_finite(p_t.basis.elements[0]) && bullet_finite(p_t.basis.elements[1]) && bullet_finite(p_t.basis.elements[2]) && bullet_finite(p_t.origin);
}

#define QV_BT_REFUSE_NONFINITE(m_value) \
	ERR_FAIL_COND_MSG(!bullet_finite(m_value), "A value holding a NaN or an infinity is refused.")
#define QV_BT_REFUSE_NONFINITE_V(m_value, m_retval) \
	ERR_FAIL_COND_V_MSG(!bullet_finite(m_value), m_retval, "A value holding a NaN or an infinity is refused.")

#endif // QV_FINITE_CHECKS_BULLET_H
