/*
 * Lets one body slide along and turn about the x axis of the other's joint frame, and corrects the
 * remaining motion between them. setup computes the world frames, the overshoot past the limits
 * and the effective masses; solve turns them into impulses, first three linear rows, then the
 * rotation off the axis, then the turn about it. solve reads what setup left in the fields, so it
 * needs a setup that returned true. A changed limit therefore acts from the next setup, but
 * softness, restitution and damping from the next solve.
 */
#include "servers/physics/joints/slider_joint_sw.h"

SliderJointSW::SliderJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b),
		m_frameInA(p_frame_a),
		m_frameInB(p_frame_b) {
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

// Replaces the raw slide in m_depth[0] by its signed overshoot. With limits 0 and 2, a slide of 3
// becomes 1, -0.5 stays -0.5 and 1.5 becomes 0. A second run on the same m_depth would take the
// overshoot for a slide.
void SliderJointSW::_test_lin_limits() {
	m_solveLinLim = false;
	if (m_lowerLinLimit <= m_upperLinLimit) {
		if (m_depth[0] > m_upperLinLimit) {
			m_depth[0] -= m_upperLinLimit;
			m_solveLinLim = true;
		} else if (m_depth[0] < m_lowerLinLimit) {
			m_depth[0] -= m_lowerLinLimit;
			m_solveLinLim = true;
		} else {
			m_depth[0] = real_t(0.);
		}
	} else {
		m_depth[0] = real_t(0.);
	}
}

void SliderJointSW::_test_ang_limits() {
	m_angDepth = real_t(0.);
	m_solveAngLim = false;
	if (m_lowerAngLimit <= m_upperAngLimit) {
		const Vector3 axisA0 = m_calculatedTransformA.basis.get_axis(1);
		const Vector3 axisA1 = m_calculatedTransformA.basis.get_axis(2);
		const Vector3 axisB0 = m_calculatedTransformB.basis.get_axis(1);
		// The angle of B's y axis within A's y-z plane, measured from A's y towards A's z. A
		// quarter turn gives about 1.57, so an upper limit of 1 leaves an m_angDepth of about
		// 0.57.
		const real_t rot = atan2fast(axisB0.dot(axisA1), axisB0.dot(axisA0));
		if (rot < m_lowerAngLimit) {
			m_angDepth = rot - m_lowerAngLimit;
			m_solveAngLim = true;
		} else if (rot > m_upperAngLimit) {
			m_angDepth = rot - m_upperAngLimit;
			m_solveAngLim = true;
		}
	}
}

bool SliderJointSW::setup(real_t p_step) {
	if (!_solvable_step(p_step)) {
		return false;
	}
	m_calculatedTransformA = A->get_transform() * m_frameInA;
	m_calculatedTransformB = B->get_transform() * m_frameInB;
	m_realPivotAInW = m_calculatedTransformA.origin;
	m_realPivotBInW = m_calculatedTransformB.origin;
	m_sliderAxis = m_calculatedTransformA.basis.get_axis(0);
	m_delta = m_realPivotBInW - m_realPivotAInW;
	// A's pivot moved along the axis to the point nearest B's pivot, so A is pushed where B now is
	// and its lever arm changes with the slide. With pivots at (0, 0, 0) and (3, 0.2, 0) and the
	// axis along x, this is (3, 0, 0).
	m_projPivotInW = m_realPivotAInW + m_sliderAxis.dot(m_delta) * m_sliderAxis;
	m_relPosA = m_projPivotInW - A->get_transform().origin;
	m_relPosB = m_realPivotBInW - B->get_transform().origin;

	for (int i = 0; i < 3; i++) {
		const Vector3 normalWorld = m_calculatedTransformA.basis.get_axis(i);
		m_jacLin[i] = JacobianEntrySW(A->get_principal_inertia_axes().transposed(), B->get_principal_inertia_axes().transposed(),
				m_relPosA - A->get_center_of_mass(), m_relPosB - B->get_center_of_mass(),
				normalWorld, A->get_inv_inertia(), A->get_inv_mass(), B->get_inv_inertia(), B->get_inv_mass());
		m_jacLinDiagABInv[i] = m_jacLin[i].get_inverse_diagonal();
		m_depth[i] = m_delta.dot(normalWorld);
	}
	// Must come after the loop, which writes the raw slide that the linear test overwrites.
	_test_lin_limits();
	_test_ang_limits();

	const Vector3 axisA = m_calculatedTransformA.basis.get_axis(0);
	m_kAngle = safe_inverse_sw(A->compute_angular_impulse_denominator(axisA) + B->compute_angular_impulse_denominator(axisA));
	return true;
}

void SliderJointSW::solve(real_t p_step) {
	// Linear rows, with the velocity of before any of them.
	const Vector3 vel = A->get_velocity_in_local_point(m_relPosA) - B->get_velocity_in_local_point(m_relPosB);
	for (int i = 0; i < 3; i++) {
		const Vector3 &normal = m_jacLin[i].m_linearJointAxis;
		const real_t rel_vel = normal.dot(vel);
		const real_t depth = m_depth[i];
		// Row 0 is the slide axis and takes the limit or motion set; rows 1 and 2 are locked and
		// take the orthogonal set. Inside the limits m_depth[0] is 0, so row 0 can only damp, and
		// with the default motion damping of 0 it slides freely.
		const real_t softness = i ? m_softnessOrthoLin : (m_solveLinLim ? m_softnessLimLin : m_softnessDirLin);
		const real_t restitution = i ? m_restitutionOrthoLin : (m_solveLinLim ? m_restitutionLimLin : m_restitutionDirLin);
		const real_t damping = i ? m_dampingOrthoLin : (m_solveLinLim ? m_dampingLimLin : m_dampingDirLin);
		const real_t normalImpulse = softness * (restitution * depth / p_step - damping * rel_vel) * m_jacLinDiagABInv[i];
		const Vector3 impulse_vector = normal * normalImpulse;
		A->apply_impulse(m_relPosA, impulse_vector);
		B->apply_impulse(m_relPosB, -impulse_vector);
	}

	const Vector3 axisA = m_calculatedTransformA.basis.get_axis(0);
	const Vector3 axisB = m_calculatedTransformB.basis.get_axis(0);
	// Read after the linear rows, so their effect on the spin is included. The turn about the axis
	// below uses these same values, from before the off-axis torque.
	const Vector3 angVelA = A->get_angular_velocity();
	const Vector3 angVelB = B->get_angular_velocity();

	// Rotation off the axis, and the axes' misalignment.
	Vector3 velrelOrthog = (angVelA - axisA * axisA.dot(angVelA)) - (angVelB - axisB * axisB.dot(angVelB));
	// A near-zero vector has no usable direction to normalize, so it skips the scaling.
	if (velrelOrthog.length() > real_t(0.00001)) {
		const Vector3 normal = velrelOrthog.normalized();
		const real_t denom = A->compute_angular_impulse_denominator(normal) + B->compute_angular_impulse_denominator(normal);
		velrelOrthog *= safe_inverse_sw(denom) * m_dampingOrthoAng * m_softnessOrthoAng;
	}
	// The cross product is zero when the axes line up, and its length is the sine of the angle
	// between them. Dividing by the step makes it the turning speed that would close the error in
	// one step.
	Vector3 angularError = axisA.cross(axisB) * (real_t(1.) / p_step);
	if (angularError.length() > real_t(0.00001)) {
		const Vector3 normal2 = angularError.normalized();
		const real_t denom2 = A->compute_angular_impulse_denominator(normal2) + B->compute_angular_impulse_denominator(normal2);
		angularError *= safe_inverse_sw(denom2) * m_restitutionOrthoAng * m_softnessOrthoAng;
	}
	A->apply_torque_impulse(-velrelOrthog + angularError);
	B->apply_torque_impulse(velrelOrthog - angularError);

	// Turning about the axis.
	const real_t dv = (angVelB - angVelA).dot(axisA);
	const real_t softness = m_solveAngLim ? m_softnessLimAng : m_softnessDirAng;
	const real_t restitution = m_solveAngLim ? m_restitutionLimAng : m_restitutionDirAng;
	const real_t damping = m_solveAngLim ? m_dampingLimAng : m_dampingDirAng;
	// Past a limit m_angDepth has the sign of the overshoot, so A is turned after B and B is
	// turned back. Inside the limits it is 0 and only damping is left.
	const real_t impulse = m_kAngle * softness * (dv * damping + m_angDepth * restitution / p_step);
	A->apply_torque_impulse(axisA * impulse);
	B->apply_torque_impulse(-axisA * impulse);
}

// Each parameter's field, in the order of the parameter numbers.
real_t SliderJointSW::*const SliderJointSW::param_fields[PhysicsServer::SLIDER_JOINT_MAX] = {
	&SliderJointSW::m_upperLinLimit, &SliderJointSW::m_lowerLinLimit,
	&SliderJointSW::m_softnessLimLin, &SliderJointSW::m_restitutionLimLin, &SliderJointSW::m_dampingLimLin,
	&SliderJointSW::m_softnessDirLin, &SliderJointSW::m_restitutionDirLin, &SliderJointSW::m_dampingDirLin,
	&SliderJointSW::m_softnessOrthoLin, &SliderJointSW::m_restitutionOrthoLin, &SliderJointSW::m_dampingOrthoLin,
	&SliderJointSW::m_upperAngLimit, &SliderJointSW::m_lowerAngLimit,
	&SliderJointSW::m_softnessLimAng, &SliderJointSW::m_restitutionLimAng, &SliderJointSW::m_dampingLimAng,
	&SliderJointSW::m_softnessDirAng, &SliderJointSW::m_restitutionDirAng, &SliderJointSW::m_dampingDirAng,
	&SliderJointSW::m_softnessOrthoAng, &SliderJointSW::m_restitutionOrthoAng, &SliderJointSW::m_dampingOrthoAng
};

void SliderJointSW::set_param(PhysicsServer::SliderJointParam p_param, real_t p_value) {
	// The number indexes param_fields directly, so one outside the table is ignored here and reads
	// as 0 in get_param.
	if (p_param >= 0 && p_param < PhysicsServer::SLIDER_JOINT_MAX) {
		this->*param_fields[p_param] = p_value;
	}
}

real_t SliderJointSW::get_param(PhysicsServer::SliderJointParam p_param) const {
	if (p_param >= 0 && p_param < PhysicsServer::SLIDER_JOINT_MAX) {
		return this->*param_fields[p_param];
	}
	return 0;
}
