#ifndef QV_JACOBIAN_ENTRY_SW_H
#define QV_JACOBIAN_ENTRY_SW_H

// JacobianEntrySW: one constraint row of a joint between two bodies: the
// row's directions on each body, weighted by its inverse inertia, and the
// row's effective inverse mass m_Adiag. A row neither body can move along
// (both static, say) has no effective mass: it is reported when it is
// built, and the solvers apply nothing along it.
//
// Also the small helpers every joint solver shares: plane_space completes
// a unit vector to a frame, atan2fast is the cheap arctangent the hinge,
// slider and cone-twist angles use, and shortest_arc_sw the rotation from
// one unit vector to another.

#include "core/base/error_macros.h"
#include "core/math/quat.h"
#include "core/math/transform.h"

struct JacobianEntrySW {
	Vector3 m_linearJointAxis; // zero for an angular row
	Vector3 m_aJ;
	Vector3 m_bJ;
	Vector3 m_0MinvJt; // m_aJ weighted by A's inverse inertia
	Vector3 m_1MinvJt;
	real_t m_Adiag = 0; // the row's effective inverse mass

	JacobianEntrySW() {}

	// A linear row along p_joint_axis at the two relative positions.
	JacobianEntrySW(const Basis &p_world2A, const Basis &p_world2B, const Vector3 &p_rel_pos1, const Vector3 &p_rel_pos2, const Vector3 &p_joint_axis, const Vector3 &p_inertia_inv_A, real_t p_mass_inv_A, const Vector3 &p_inertia_inv_B, real_t p_mass_inv_B) :
			m_linearJointAxis(p_joint_axis) {
		m_aJ = p_world2A.xform(p_rel_pos1.cross(m_linearJointAxis));
		m_bJ = p_world2B.xform(p_rel_pos2.cross(-m_linearJointAxis));
		m_0MinvJt = p_inertia_inv_A * m_aJ;
		m_1MinvJt = p_inertia_inv_B * m_bJ;
		m_Adiag = p_mass_inv_A + m_0MinvJt.dot(m_aJ) + p_mass_inv_B + m_1MinvJt.dot(m_bJ);
		ERR_FAIL_COND(m_Adiag <= real_t(0.0));
	}

	// An angular row about p_joint_axis.
	JacobianEntrySW(const Vector3 &p_joint_axis, const Basis &p_world2A, const Basis &p_world2B, const Vector3 &p_inertia_inv_A, const Vector3 &p_inertia_inv_B) :
			m_linearJointAxis(Vector3(real_t(0.), real_t(0.), real_t(0.))) {
		m_aJ = p_world2A.xform(p_joint_axis);
		m_bJ = p_world2B.xform(-p_joint_axis);
		m_0MinvJt = p_inertia_inv_A * m_aJ;
		m_1MinvJt = p_inertia_inv_B * m_bJ;
		m_Adiag = m_0MinvJt.dot(m_aJ) + m_1MinvJt.dot(m_bJ);
		ERR_FAIL_COND(m_Adiag <= real_t(0.0));
	}

	real_t getDiagonal() const { return m_Adiag; }
	// 1 / m_Adiag, or 0 for a row without effective mass.
	real_t get_inverse_diagonal() const { return m_Adiag > 0 ? real_t(1.0) / m_Adiag : real_t(0); }
};

// 1 / p_value for a positive denominator, else 0: a direction neither body
// can turn along takes no impulse. The plain 1 / 0 would be infinite, and an
// infinite impulse times a zero inverse inertia puts NaN into both bodies'
// angular velocities, which contacts then spread.
QV_FORCE_INLINE real_t safe_inverse_sw(real_t p_value) {
	return p_value > 0 ? real_t(1.0) / p_value : real_t(0);
}

// p and q completing the unit n to a right-handed frame (n, p, q).
QV_FORCE_INLINE void plane_space(const Vector3 &n, Vector3 &p, Vector3 &q) {
	if (Math::abs(n.z) > Math_SQRT12) {
		// in the y-z plane
		const real_t a = n[1] * n[1] + n[2] * n[2];
		const real_t k = 1.0 / Math::sqrt(a);
		p = Vector3(0, -n[2] * k, n[1] * k);
		q = Vector3(a * k, -n[0] * p[2], n[0] * p[1]);
	} else {
		// in the x-y plane
		const real_t a = n.x * n.x + n.y * n.y;
		const real_t k = 1.0 / Math::sqrt(a);
		p = Vector3(-n.y * k, n.x * k, 0);
		q = Vector3(-n.z * p.y, n.z * p.x, a * k);
	}
}

// An arctangent exact at the axes and within about 0.07 rad elsewhere.
QV_FORCE_INLINE real_t atan2fast(real_t y, real_t x) {
	const real_t coeff_1 = Math_PI / 4.0f;
	const real_t coeff_2 = 3.0f * coeff_1;
	const real_t abs_y = Math::abs(y);
	real_t angle;
	if (x >= 0.0f) {
		const real_t r = (x - abs_y) / (x + abs_y);
		angle = coeff_1 - coeff_1 * r;
	} else {
		const real_t r = (x + abs_y) / (abs_y - x);
		angle = coeff_2 - coeff_1 * r;
	}
	return (y < 0.0f) ? -angle : angle;
}

// The shortest rotation from the unit p_from to the unit p_to; for opposite
// vectors, the half turn about y.
QV_FORCE_INLINE Quat shortest_arc_sw(const Vector3 &p_from, const Vector3 &p_to) {
	const real_t d = p_from.dot(p_to);
	if (d < -1.0 + CMP_EPSILON) {
		return Quat(0, 1, 0, 0);
	}
	const real_t s = Math::sqrt((1.0 + d) * 2.0);
	const Vector3 c = p_from.cross(p_to);
	return Quat(c.x / s, c.y / s, c.z / s, s * 0.5f);
}

#endif // QV_JACOBIAN_ENTRY_SW_H
