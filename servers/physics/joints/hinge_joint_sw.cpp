/*
 * Keeps two bodies joined at a pivot and turning about a shared axis, by impulses on their
 * velocities. The constructors fix one joint frame per body, and the angle and alignment code rely
 * on the column layout chosen there. setup measures the angle, decides whether the limit acts in
 * this step and prepares the point rows and m_kHinge. solve then applies the point rows, the
 * alignment, the limit and the motor, in that order. It needs those values from the same step's
 * setup, but derives pivots and axes again from the bodies' transforms.
 */
#include "servers/physics/joints/hinge_joint_sw.h"

// Expects frames whose third columns both run along the hinge in the same direction. Only B's
// third column is reversed, so in aligned bodies the first two columns still agree, which
// get_hinge_angle depends on.
HingeJointSW::HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b) {
	m_rbAFrame = p_frame_a;
	m_rbBFrame = p_frame_b;
	// The axis of B's frame points the other way.
	m_rbBFrame.basis[0][2] *= real_t(-1.);
	m_rbBFrame.basis[1][2] *= real_t(-1.);
	m_rbBFrame.basis[2][2] *= real_t(-1.);
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

// Builds both frames from a pivot and an axis per body. The axes have to be unit vectors, since
// the comparisons with 1 and -1 below use the plain dot product.
HingeJointSW::HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Vector3 &p_pivot_in_a, const Vector3 &p_pivot_in_b, const Vector3 &p_axis_in_a, const Vector3 &p_axis_in_b) :
		JointSW(p_body_a, p_body_b) {
	m_rbAFrame.origin = p_pivot_in_a;

	// The frame of A from its current orientation.
	Vector3 rbAxisA1 = p_body_a->get_transform().basis.get_axis(0);
	Vector3 rbAxisA2;
	const real_t projection = p_axis_in_a.dot(rbAxisA1);
	// Parallel vectors have a zero cross product, which would leave the frame without its first
	// two columns. The other two body axes are used instead, with signs that keep first cross
	// second equal to the hinge axis: -z cross y is x, and z cross y is -x.
	if (projection >= 1.0f - CMP_EPSILON) {
		rbAxisA1 = -p_body_a->get_transform().basis.get_axis(2);
		rbAxisA2 = p_body_a->get_transform().basis.get_axis(1);
	} else if (projection <= -1.0f + CMP_EPSILON) {
		rbAxisA1 = p_body_a->get_transform().basis.get_axis(2);
		rbAxisA2 = p_body_a->get_transform().basis.get_axis(1);
	} else {
		// The first product gives the second column; the second one gives rbAxisA1 without its
		// part along the hinge, so the three columns are perpendicular.
		rbAxisA2 = p_axis_in_a.cross(rbAxisA1);
		rbAxisA1 = rbAxisA2.cross(p_axis_in_a);
	}
	m_rbAFrame.basis = Basis(rbAxisA1.x, rbAxisA2.x, p_axis_in_a.x,
			rbAxisA1.y, rbAxisA2.y, p_axis_in_a.y,
			rbAxisA1.z, rbAxisA2.z, p_axis_in_a.z);

	// B's frame: A's turned by the shortest arc from one axis to the other.
	const Quat rotationArc = shortest_arc_sw(p_axis_in_a, p_axis_in_b);
	const Vector3 rbAxisB1 = rotationArc.xform(rbAxisA1);
	// Uses the axis before its reversal, so that only the stored third column differs in direction
	// from A's layout.
	const Vector3 rbAxisB2 = p_axis_in_b.cross(rbAxisB1);
	m_rbBFrame.origin = p_pivot_in_b;
	m_rbBFrame.basis = Basis(rbAxisB1.x, rbAxisB2.x, -p_axis_in_b.x,
			rbAxisB1.y, rbAxisB2.y, -p_axis_in_b.y,
			rbAxisB1.z, rbAxisB2.z, -p_axis_in_b.z);

	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

// Measures B's second column against A's first two, all in world space. The angle is A's turn
// relative to B: when B turns by a small positive amount about the axis, its second column leans
// towards minus A's first one and the result is negative. atan2fast is approximate, so a limit
// engages near its angle, not exactly on it.
real_t HingeJointSW::get_hinge_angle() const {
	const Vector3 refAxis0 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(0));
	const Vector3 refAxis1 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(1));
	const Vector3 swingAxis = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(1));
	return atan2fast(swingAxis.dot(refAxis0), swingAxis.dot(refAxis1));
}

bool HingeJointSW::setup(real_t p_step) {
	if (!_solvable_step(p_step)) {
		return false;
	}
	m_appliedImpulse = real_t(0.);
	_build_point_rows(m_jac, A->get_transform().xform(m_rbAFrame.origin), B->get_transform().xform(m_rbBFrame.origin));

	// Cleared in each step, so a limit that acted before does not act again unless the angle still
	// calls for it.
	m_limitSign = 0;
	m_correction = 0;
	m_solveLimit = false;
	m_accLimitImpulse = real_t(0.);
	const real_t hingeAngle = get_hinge_angle();
	// By default the lower limit is above the upper one, so m_useLimit alone has no effect until a
	// range is set.
	if (m_useLimit && m_lowerLimit <= m_upperLimit) {
		// With limits -0.5 and 0.5, an angle of 0.7 gives correction -0.2 and sign -1. An angle
		// exactly on a limit activates it with correction 0, so only motion past it is resisted.
		if (hingeAngle <= m_lowerLimit) {
			m_correction = (m_lowerLimit - hingeAngle);
			m_limitSign = 1.0f;
			m_solveLimit = true;
		} else if (hingeAngle >= m_upperLimit) {
			m_correction = m_upperLimit - hingeAngle;
			m_limitSign = -1.0f;
			m_solveLimit = true;
		}
	}

	const Vector3 axisA = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
	// Shared by the limit and the motor. It is 0 when neither body can turn about the axis, and
	// then both apply nothing.
	m_kHinge = safe_inverse_sw(A->compute_angular_impulse_denominator(axisA) + B->compute_angular_impulse_denominator(axisA));
	return true;
}

void HingeJointSW::solve(real_t p_step) {
	const Vector3 pivotAInW = A->get_transform().xform(m_rbAFrame.origin);
	const Vector3 pivotBInW = B->get_transform().xform(m_rbBFrame.origin);

	// The point rows, with one relative velocity for all three.
	{
		const Vector3 rel_pos1 = pivotAInW - A->get_transform().origin;
		const Vector3 rel_pos2 = pivotBInW - B->get_transform().origin;
		const Vector3 vel = A->get_velocity_in_local_point(rel_pos1) - B->get_velocity_in_local_point(rel_pos2);
		for (int i = 0; i < 3; i++) {
			const Vector3 &normal = m_jac[i].m_linearJointAxis;
			const real_t jacDiagABInv = m_jac[i].get_inverse_diagonal();
			const real_t rel_vel = normal.dot(vel);
			// Positive when B's pivot is ahead of A's along the normal. A gap of 0.01 with tau 0.3
			// and a step of 0.02 asks for a closing speed of 0.15.
			const real_t depth = -(pivotAInW - pivotBInW).dot(normal);
			const real_t impulse = depth * tau / p_step * jacDiagABInv - rel_vel * jacDiagABInv;
			m_appliedImpulse += impulse;
			const Vector3 impulse_vector = normal * impulse;
			A->apply_impulse(pivotAInW - A->get_transform().origin, impulse_vector);
			B->apply_impulse(pivotBInW - B->get_transform().origin, -impulse_vector);
		}
	}

	const Vector3 axisA = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
	const Vector3 axisB = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(2));
	// Read after the point rows have acted and not read again, so the limit and the motor do not
	// see the angular impulses applied further down.
	const Vector3 angVelA = A->get_angular_velocity();
	const Vector3 angVelB = B->get_angular_velocity();
	const Vector3 angVelAroundHingeAxisA = axisA * axisA.dot(angVelA);
	// axisB appears twice in the product, so its reversed direction cancels out.
	const Vector3 angVelAroundHingeAxisB = axisB * axisB.dot(angVelB);

	// Rotation off the axis, and the axes' misalignment. A denominator of 0
	// (neither body can turn that way) gives no impulse instead of a NaN.
	Vector3 velrelOrthog = (angVelA - angVelAroundHingeAxisA) - (angVelB - angVelAroundHingeAxisB);
	// A vector close to zero has no usable direction to normalize; below this length it is applied
	// as it is.
	if (velrelOrthog.length() > real_t(0.00001)) {
		const Vector3 normal = velrelOrthog.normalized();
		const real_t denom = A->compute_angular_impulse_denominator(normal) + B->compute_angular_impulse_denominator(normal);
		velrelOrthog = denom > 0 ? velrelOrthog * m_relaxationFactor / denom : Vector3();
	}
	// Because axisB is reversed, this is the turn that brings A's axis onto B's. Its length is the
	// sine of the angle between them divided by the step, and 0 when they are aligned.
	Vector3 angularError = -axisA.cross(axisB) / p_step;
	if (angularError.length() > real_t(0.00001)) {
		const Vector3 normal2 = angularError.normalized();
		const real_t denom2 = A->compute_angular_impulse_denominator(normal2) + B->compute_angular_impulse_denominator(normal2);
		angularError = denom2 > 0 ? angularError / denom2 : Vector3();
	}
	A->apply_torque_impulse(-velrelOrthog + angularError);
	B->apply_torque_impulse(velrelOrthog - angularError);

	if (m_solveLimit) {
		// The sign makes the amplitude positive when the limit has to push. For a correction of
		// -0.2, a step of 0.02, m_biasFactor 0.3 and bodies at rest: -0.2 / 0.02 * 0.3 * -1 = 3.
		const real_t amplitude = ((angVelB - angVelA).dot(axisA) * m_relaxationFactor + m_correction / p_step * m_biasFactor) * m_limitSign;
		real_t impulseMag = amplitude * m_kHinge;
		// Only pushes back inside the limit.
		const real_t temp = m_accLimitImpulse;
		// Clamping the total instead of the single impulse lets a call take back an earlier push
		// that was too strong: a total of 2 and a new -3 leave 0 and apply -2.
		m_accLimitImpulse = MAX(m_accLimitImpulse + impulseMag, real_t(0.));
		impulseMag = m_accLimitImpulse - temp;
		const Vector3 impulse = axisA * impulseMag * m_limitSign;
		A->apply_torque_impulse(impulse);
		B->apply_torque_impulse(-impulse);
	}

	if (m_enableAngularMotor) {
		// Towards the target speed, within the motor's impulse; not accumulated.
		const Vector3 velrel = angVelAroundHingeAxisA - angVelAroundHingeAxisB;
		const real_t projRelVel = velrel.dot(axisA);
		const real_t motor_relvel = m_motorTargetVelocity - projRelVel;
		const real_t unclippedMotorImpulse = m_kHinge * motor_relvel;
		// The bound holds for each call, not for the sum over a step. Target 2, speed 0.5 and
		// m_kHinge 1 ask for 1.5; a maximum of 1 lets 1 through.
		const real_t clippedMotorImpulse = CLAMP(unclippedMotorImpulse, -m_maxMotorImpulse, m_maxMotorImpulse);
		const Vector3 motorImp = clippedMotorImpulse * axisA;
		A->apply_torque_impulse(motorImp);
		B->apply_torque_impulse(-motorImp);
	}
}

void HingeJointSW::set_param(PhysicsServer::HingeJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS:
			tau = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			m_upperLimit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			m_lowerLimit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			m_biasFactor = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			m_limitSoftness = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			// Scales both the removal of off-axis rotation and the speed term of the limit.
			m_relaxationFactor = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			m_motorTargetVelocity = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			m_maxMotorImpulse = p_value;
			break;
	}
}

real_t HingeJointSW::get_param(PhysicsServer::HingeJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS:
			return tau;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			return m_upperLimit;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			return m_lowerLimit;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			return m_biasFactor;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			return m_limitSoftness;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			return m_relaxationFactor;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			return m_motorTargetVelocity;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			return m_maxMotorImpulse;
	}
	return 0;
}

void HingeJointSW::set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value) {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			// Read by setup, so a change counts from the next setup, whereas solve reads the motor
			// flag directly.
			m_useLimit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			m_enableAngularMotor = p_value;
			break;
	}
}

bool HingeJointSW::get_flag(PhysicsServer::HingeJointFlag p_flag) const {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			return m_useLimit;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			return m_enableAngularMotor;
	}
	return false;
}
