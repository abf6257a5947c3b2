/*
 * Holds two pivots together and resists swing and twist near or past their spans, by opposite
 * impulses on the two bodies. Setup measures both angles in world space and leaves an axis, an
 * impulse factor and a correction for each active limit. Solve reuses those results through all
 * iterations of the step, so it must follow a setup that returned true. It treats the pivots
 * first, then swing, then twist.
 */
#include "servers/physics/joints/cone_twist_joint_sw.h"

ConeTwistJointSW::ConeTwistJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b),
		m_rbAFrame(p_frame_a),
		m_rbBFrame(p_frame_b) {
	// Neither body may be null; each is handed the joint with its index, 0 for A and 1 for B.
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

namespace {

// A swing angle near 0 counts for less: the arctangent is unsteady there.
real_t cone_swing_angle_3d(real_t p_y, real_t p_x) {
	// The weight follows the squared length of (p_x, p_y), not the angle: length 1 gives 100/101,
	// length 0.1 gives one half.
	real_t fact = real_t(100.0) * (p_y * p_y + p_x * p_x);
	fact = fact / (fact + real_t(1.0));
	return atan2fast(p_y, p_x) * fact;
}

} // namespace

bool ConeTwistJointSW::setup(real_t p_step) {
	if (!_solvable_step(p_step)) {
		return false;
	}
	// The sums restart each step, and the cleared flags keep solve away from axes and corrections
	// left by an earlier one.
	m_appliedImpulse = real_t(0.);
	m_swingCorrection = real_t(0.);
	m_solveTwistLimit = false;
	m_solveSwingLimit = false;
	m_accTwistLimitImpulse = real_t(0.);
	m_accSwingLimitImpulse = real_t(0.);

	_build_point_rows(m_jac, A->get_transform().xform(m_rbAFrame.origin), B->get_transform().xform(m_rbBFrame.origin));

	const Vector3 b1Axis1 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(0));
	const Vector3 b2Axis1 = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(0));
	Vector3 b1Axis2, b1Axis3; // zero while their swing span is too small to hold
	real_t swing1 = real_t(0.);
	real_t swing2 = real_t(0.);

	// The swing on the two planes of A's frame.
	if (m_swingSpan1 >= real_t(0.05f)) {
		b1Axis2 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(1));
		swing1 = cone_swing_angle_3d(b2Axis1.dot(b1Axis2), b2Axis1.dot(b1Axis1));
	}
	if (m_swingSpan2 >= real_t(0.05f)) {
		b1Axis3 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
		swing2 = cone_swing_angle_3d(b2Axis1.dot(b1Axis3), b2Axis1.dot(b1Axis1));
	}

	// Above 1 the axis lies outside the elliptic cone. Swings of 0.6 and 0.8 with both spans at
	// 0.785 give about 1.62, so the correction is 0.62: an excess of squared ratios, not an angle.
	const real_t EllipseAngle = swing1 * swing1 / (m_swingSpan1 * m_swingSpan1) + swing2 * swing2 / (m_swingSpan2 * m_swingSpan2);
	if (EllipseAngle > 1.0f) {
		m_swingCorrection = EllipseAngle - 1.0f;
		m_solveSwingLimit = true;
		m_swingAxis = b2Axis1.cross(b1Axis2 * b2Axis1.dot(b1Axis2) + b1Axis3 * b2Axis1.dot(b1Axis3));
		m_swingAxis.normalize();
		// The cross product reverses once the swing passes 90 degrees; the sign undoes that, so a
		// positive turn of B about the axis still leads outwards.
		const real_t swingAxisSign = (b2Axis1.dot(b1Axis1) >= 0.0f) ? 1.0f : -1.0f;
		m_swingAxis *= swingAxisSign;
		m_kSwing = safe_inverse_sw(A->compute_angular_impulse_denominator(m_swingAxis) + B->compute_angular_impulse_denominator(m_swingAxis));
	}

	// The twist about B's axis, seen from A's.
	if (m_twistSpan >= real_t(0.)) {
		const Vector3 b2Axis2 = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(1));
		// Undoes the swing first, so that only the twist is left between B's y axis and A's.
		const Quat rotationArc = shortest_arc_sw(b2Axis1, b1Axis1);
		const Vector3 TwistRef = rotationArc.xform(b2Axis2);
		const real_t twist = atan2fast(TwistRef.dot(b1Axis3), TwistRef.dot(b1Axis2));
		// With span 1 and softness 0.8 the limit wakes at 0.8. A twist of 0.9 then gives
		// correction -0.1, which still lets B turn on, but only slowly; 1.2 gives 0.2 and pushes
		// back. At a span of 0.05 or less, any twist wakes it.
		const real_t lockedFreeFactor = (m_twistSpan > real_t(0.05f)) ? m_limitSoftness : real_t(0.);
		if (twist <= -m_twistSpan * lockedFreeFactor) {
			m_twistCorrection = -(twist + m_twistSpan);
			m_solveTwistLimit = true;
			m_twistAxis = (b2Axis1 + b1Axis1) * 0.5f;
			m_twistAxis.normalize();
			// Flipped so that turning further past this side is positive too, and solve can use
			// one clamp for both sides.
			m_twistAxis *= -1.0f;
			m_kTwist = safe_inverse_sw(A->compute_angular_impulse_denominator(m_twistAxis) + B->compute_angular_impulse_denominator(m_twistAxis));
		} else if (twist > m_twistSpan * lockedFreeFactor) {
			m_twistCorrection = (twist - m_twistSpan);
			m_solveTwistLimit = true;
			m_twistAxis = (b2Axis1 + b1Axis1) * 0.5f;
			m_twistAxis.normalize();
			m_kTwist = safe_inverse_sw(A->compute_angular_impulse_denominator(m_twistAxis) + B->compute_angular_impulse_denominator(m_twistAxis));
		}
	}
	return true;
}

void ConeTwistJointSW::solve(real_t p_step) {
	const Vector3 pivotAInW = A->get_transform().xform(m_rbAFrame.origin);
	const Vector3 pivotBInW = B->get_transform().xform(m_rbBFrame.origin);

	// The point rows, at a fixed correction factor.
	const real_t tau = real_t(0.3);
	{
		const Vector3 rel_pos1 = pivotAInW - A->get_transform().origin;
		const Vector3 rel_pos2 = pivotBInW - B->get_transform().origin;
		// Read once, so the three rows all answer the velocity from before this iteration's
		// impulses.
		const Vector3 vel = A->get_velocity_in_local_point(rel_pos1) - B->get_velocity_in_local_point(rel_pos2);
		for (int i = 0; i < 3; i++) {
			const Vector3 &normal = m_jac[i].m_linearJointAxis;
			const real_t jacDiagABInv = m_jac[i].get_inverse_diagonal();
			const real_t rel_vel = normal.dot(vel);
			const real_t depth = -(pivotAInW - pivotBInW).dot(normal);
			// Positive when B's pivot lies further along the normal. A gap of 0.02 at a step of
			// 1/60 asks for a closing speed of 0.02 * 0.3 * 60 = 0.36.
			const real_t impulse = depth * tau / p_step * jacDiagABInv - rel_vel * jacDiagABInv;
			m_appliedImpulse += impulse;
			const Vector3 impulse_vector = normal * impulse;
			A->apply_impulse(pivotAInW - A->get_transform().origin, impulse_vector);
			B->apply_impulse(pivotBInW - B->get_transform().origin, -impulse_vector);
		}
	}

	// Taken after the point rows, to include the spin they caused; the twist limit does not see
	// the swing impulse until the next iteration.
	const Vector3 dv = B->get_angular_velocity() - A->get_angular_velocity();
	if (m_solveSwingLimit) {
		const real_t amplitude = dv.dot(m_swingAxis) * m_relaxationFactor * m_relaxationFactor + m_swingCorrection / p_step * m_biasFactor;
		real_t impulseMag = amplitude * m_kSwing;
		const real_t temp = m_accSwingLimitImpulse;
		// The clamp is on the sum, so an iteration may take back earlier impulse but the limit
		// never pulls: a sum of 2 and a new -3 store 0 and apply -2.
		m_accSwingLimitImpulse = MAX(m_accSwingLimitImpulse + impulseMag, real_t(0.0));
		impulseMag = m_accSwingLimitImpulse - temp;
		const Vector3 impulse = m_swingAxis * impulseMag;
		A->apply_torque_impulse(impulse);
		B->apply_torque_impulse(-impulse);
	}
	if (m_solveTwistLimit) {
		const real_t amplitude = dv.dot(m_twistAxis) * m_relaxationFactor * m_relaxationFactor + m_twistCorrection / p_step * m_biasFactor;
		real_t impulseMag = amplitude * m_kTwist;
		const real_t temp = m_accTwistLimitImpulse;
		m_accTwistLimitImpulse = MAX(m_accTwistLimitImpulse + impulseMag, real_t(0.0));
		impulseMag = m_accTwistLimitImpulse - temp;
		const Vector3 impulse = m_twistAxis * impulseMag;
		A->apply_torque_impulse(impulse);
		B->apply_torque_impulse(-impulse);
	}
}

void ConeTwistJointSW::set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			// Spans and softness take effect at the next setup, bias and relaxation at the next
			// solve.
			m_swingSpan1 = p_value;
			m_swingSpan2 = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			m_twistSpan = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			m_biasFactor = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			m_limitSoftness = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			m_relaxationFactor = p_value;
			break;
	}
}

real_t ConeTwistJointSW::get_param(PhysicsServer::ConeTwistJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			return m_swingSpan1;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			return m_twistSpan;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			return m_biasFactor;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			return m_limitSoftness;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			return m_relaxationFactor;
	}
	return 0;
}
