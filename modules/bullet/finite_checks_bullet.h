#ifndef QV_FINITE_CHECKS_BULLET_H
#define QV_FINITE_CHECKS_BULLET_H

// Whether values from outside are free of NaNs and infinities. The server
// refuses them (reported) only where Bullet would carry them into objects
// the caller never touched:
// - into the solver, which hands them to every body in contact or joined (a
//   whole pile turns NaN within a second): velocities, forces, torques and
//   impulses; joint frames, pivots and axes holding either; a NaN bounce (it
//   reaches the solver in an impact; an infinite one is clamped), a NaN mass
//   or damping (infinite ones make the body immovable or are clamped), and a
//   gravity scale that is not finite;
// - into the broadphase tree that holds static and kinematic bodies and
//   areas: a body's transform (a rigid body may become static later) and a
//   shape offset of it, holding either; an area's transform holding either,
//   and an area's shape offset holding an infinity. Bullet takes a moving
//   object whose box overflows out of the simulation, keeping its last box,
//   but stores the box of a static or kinematic one as it comes, and an
//   area's ghost is a static object to it. A NaN there makes a box of
//   NaNs, and so does an infinity once the box arithmetic multiplies it by
//   a zero: an infinite basis, or a shape whose own box reaches infinity
//   (an infinite offset, or an offset whose infinite scale blows up a
//   sphere). The floor beside such a box is then missed by rays and fallen
//   through. A NaN in an area's shape offset alone does none of this:
//   Bullet leaves a box of NaNs out when it joins the shapes' boxes into
//   the area's, and an area never meets the solver, so the offset is
//   stored as given;
// - into the gravity of the bodies inside an area: the point a point
//   gravity pulls to moves with the area, and at infinity it gives them a
//   NaN gravity, which the solver hands on as above.
// Friction, an infinite bounce, mass or damping, and a soft body's
// parameters, transform and points reach no other object (a soft body's own
// nodes may turn NaN) and are stored as given.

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

inline bool bullet_holds_infinity(const Vector3 &p_v) {
	return std::isinf(p_v.x) || std::isinf(p_v.y) || std::isinf(p_v.z);
}
inline bool bullet_holds_infinity(const Transform &p_t) {
	return bullet_holds_infinity(p_t.basis.elements[0]) || bullet_holds_infinity(p_t.basis.elements[1]) || bullet_holds_infinity(p_t.basis.elements[2]) || bullet_holds_infinity(p_t.origin);
}

#define QV_BT_REFUSE_NONFINITE(m_value) \
	ERR_FAIL_COND_MSG(!bullet_finite(m_value), "A value holding a NaN or an infinity is refused.")
#define QV_BT_REFUSE_NONFINITE_V(m_value, m_retval) \
	ERR_FAIL_COND_V_MSG(!bullet_finite(m_value), m_retval, "A value holding a NaN or an infinity is refused.")
// The same report for a value refused for an infinity only (NaNs pass).
#define QV_BT_REFUSE_INFINITE(m_value) \
	ERR_FAIL_COND_MSG(bullet_holds_infinity(m_value), "A value holding a NaN or an infinity is refused.")

#endif // QV_FINITE_CHECKS_BULLET_H
