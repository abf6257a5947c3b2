/*
 * Holds two bodies to per-axis limits by turning errors between their joint frames into velocity
 * impulses. setup takes a snapshot for the step: world frames, Euler angles, rotation axes,
 * anchor, limit states and a Jacobian row for each axis that needs one. solve works from that
 * snapshot, translations first and then rotations, but reads the bodies' velocities afresh for
 * each axis, so a later axis sees what an earlier one did. setup has to succeed before solve in
 * each step, because it also clears the accumulated impulses. Parameters and flags are stored
 * directly and count from the next time setup or solve reads them.
 */
#include "servers/physics/joints/generic_6dof_joint_sw.h"


namespace {

// Larger accumulated impulses are thrown away.
const real_t g6dof_impulse_bound_3d = 1e30;

// The XYZ Euler angles of the rotation p_mat.
Vector3 euler_xyz_3d(const Basis &p_mat) {
	// Reads the angles off the product X * Y * Z, whose entry [0][2] is sin(y). The entries used
	// for x and z share a factor cos(y), which cancels inside atan2 but vanishes near a quarter
	// turn of y, hence the two special branches.
	Vector3 euler;
	const real_t s = p_mat[0][2];
	if (s >= 1.0 - CMP_EPSILON) {
		// At y = +90 degrees x and z turn about the same line and only x + z can be read: [2][1]
		// is its sine and [1][1] its cosine. The whole turn goes to x.
		euler.x = Math::atan2(p_mat[2][1], p_mat[1][1]);
		euler.y = Math_PI * 0.5;
		euler.z = 0;
	} else if (s <= -1.0 + CMP_EPSILON) {
		// Here the same two entries give x - z, again credited to x alone.
		euler.x = Math::atan2(p_mat[2][1], p_mat[1][1]);
		euler.y = -Math_PI * 0.5;
		euler.z = 0;
	} else if (p_mat[1][0] == 0 && p_mat[0][1] == 0 && p_mat[1][2] == 0 && p_mat[2][1] == 0 && p_mat[1][1] == 1) {
		// A turn about y alone.
		euler.x = 0;
		// atan2 keeps the full range of y, while asin would stop at a quarter turn. A turn of 2
		// rad has sine 0.91 and cosine -0.42: this yields (0, 2, 0), where the general branch
		// would yield y = 1.14 with half turns in x and z.
		euler.y = Math::atan2(p_mat[0][2], p_mat[0][0]);
		euler.z = 0;
	} else {
		euler.x = Math::atan2(-p_mat[1][2], p_mat[2][2]);
		// The branches above have taken the values next to -1 and 1, so rounding past 1 cannot
		// reach asin.
		euler.y = Math::asin(s);
		euler.z = Math::atan2(-p_mat[0][1], p_mat[0][0]);
	}
	return euler;
}

} // namespace

// Classifies the angle and stores the outcome for needApplyTorques and solveAngularLimits. With
// limits -0.5 and 0.5, an angle of 0.7 gives state 2 and error 0.2, and -0.7 gives state 1 and
// error -0.2. An angle exactly on a limit counts as free. In state 0 the error keeps its previous
// value, so test the state before using it.
int G6DOFRotationalLimitMotorSW::testLimitValue(real_t p_test_value) {
	if (m_loLimit > m_hiLimit) {
		m_currentLimit = 0; // free
		return 0;
	}
	if (p_test_value < m_loLimit) {
		m_currentLimit = 1;
		m_currentLimitError = p_test_value - m_loLimit;
		return 1;
	}
	if (p_test_value > m_hiLimit) {
		m_currentLimit = 2;
		m_currentLimitError = p_test_value - m_hiLimit;
		return 2;
	}
	m_currentLimit = 0;
	return 0;
}

// Applies one velocity correction about p_axis and returns the impulse this call added. A violated
// limit takes precedence over the motor: it replaces both the target speed and the force bound, so
// the motor's own settings are ignored until a later setup finds the angle in range.
real_t G6DOFRotationalLimitMotorSW::solveAngularLimits(real_t p_time_step, Vector3 &p_axis, real_t p_jac_diag_AB_inv, BodySW *p_body_A, BodySW *p_body_B) {
	if (!needApplyTorques()) {
		return 0.0f;
	}
	real_t target_velocity = m_targetVelocity;
	real_t maxMotorForce = m_maxMotorForce;
	// The minus sign below turns an overshoot into a speed back: error 0.2, m_ERP 0.5 and a step
	// of 0.02 give -5 rad/s.
	if (m_currentLimit != 0) {
		// Back towards the limit, with the limit's force.
		target_velocity = -m_ERP * m_currentLimitError / p_time_step;
		maxMotorForce = m_maxLimitForce;
	}
	// Force times time is an impulse: a limit force of 300 over a step of 0.02 allows 6 per call.
	maxMotorForce *= p_time_step;

	const Vector3 vel_diff = p_body_A->get_angular_velocity() - p_body_B->get_angular_velocity();
	const real_t rel_vel = p_axis.dot(vel_diff);
	// The softness scales the whole correction, for the motor as well as for the limit. With
	// softness 0.5, damping 1, target 4 and current speed 1, this call asks for a change of 1.5.
	const real_t motor_relvel = m_limitSoftness * (target_velocity - m_damping * rel_vel);
	if (motor_relvel < CMP_EPSILON && motor_relvel > -CMP_EPSILON) {
		return 0.0f;
	}

	// The inverse diagonal converts a change of speed into an impulse. It is 0 for a row without
	// effective mass, which makes the impulse 0 too.
	const real_t unclippedMotorImpulse = (1 + m_bounce) * motor_relvel * p_jac_diag_AB_inv;
	real_t clippedMotorImpulse = CLAMP(unclippedMotorImpulse, -maxMotorForce, maxMotorForce);

	const real_t oldaccumImpulse = m_accumulatedImpulse;
	const real_t sum = oldaccumImpulse + clippedMotorImpulse;
	m_accumulatedImpulse = sum > g6dof_impulse_bound_3d ? 0 : sum < -g6dof_impulse_bound_3d ? 0 : sum;
	// Only the change in the total is applied. If the total was just reset to 0, the change is
	// minus the old total, which takes back what earlier calls applied.
	clippedMotorImpulse = m_accumulatedImpulse - oldaccumImpulse;

	const Vector3 motorImp = clippedMotorImpulse * p_axis;
	p_body_A->apply_torque_impulse(motorImp);
	p_body_B->apply_torque_impulse(-motorImp);
	return clippedMotorImpulse;
}

// Corrects speed and offset along one axis of A's joint frame. solve passes the frame origins
// found by setup, so the offset stays fixed over a step while the velocities change from call to
// call.
real_t G6DOFTranslationalLimitMotorSW::solveLinearAxis(real_t p_time_step, real_t p_jac_diag_AB_inv, BodySW *p_body1, const Vector3 &p_point_in_A, BodySW *p_body2, const Vector3 &p_point_in_B, int p_limit_index, const Vector3 &p_axis_normal_on_A, const Vector3 &p_anchor_pos) {
	const Vector3 rel_pos1 = p_anchor_pos - p_body1->get_transform().origin;
	const Vector3 rel_pos2 = p_anchor_pos - p_body2->get_transform().origin;
	const Vector3 vel = p_body1->get_velocity_in_local_point(rel_pos1) - p_body2->get_velocity_in_local_point(rel_pos2);
	const real_t rel_vel = p_axis_normal_on_A.dot(vel);

	// The minus sign makes this B's offset from A: with A's origin at 0 and B's at 1.2 along the
	// axis, depth is 1.2.
	real_t depth = -(p_point_in_A - p_point_in_B).dot(p_axis_normal_on_A);
	real_t lo = -g6dof_impulse_bound_3d;
	real_t hi = g6dof_impulse_bound_3d;
	const real_t minLimit = m_lowerLimit[p_limit_index];
	const real_t maxLimit = m_upperLimit[p_limit_index];
	if (minLimit < maxLimit) {
		// A range: only pushes back into it.
		if (depth > maxLimit) {
			// With limits 0 and 1, an offset of 1.2 leaves an excess of 0.2. It pushes A along the
			// axis and B against it, and lo = 0 keeps the total from reversing into a push further
			// out.
			depth -= maxLimit;
			lo = real_t(0.);
		} else if (depth < minLimit) {
			// The mirror case: the excess is negative, and hi = 0 keeps the total from becoming
			// positive.
			depth -= minLimit;
			hi = real_t(0.);
		} else {
			return 0.0f;
		}
	} else {
		// Equal limits lock the axis at their value. Leaving depth as the raw
		// offset would drive every such lock to offset 0, ignoring the value
		// the caller asked for (0.3 and 0.3 would hold B at 0, while 0.3 and
		// 0.31 hold it at 0.3).
		depth -= minLimit;
	}

	// The excess becomes a correcting speed, less the current speed. With the default factors, an
	// excess of 0.2, a step of 0.02 and bodies at rest, this is 0.7 * (0.5 * 0.2 / 0.02) = 3.5
	// times the inverse diagonal.
	real_t normalImpulse = m_limitSoftness[p_limit_index] * (m_restitution[p_limit_index] * depth / p_time_step - m_damping[p_limit_index] * rel_vel) * p_jac_diag_AB_inv;
	const real_t oldNormalImpulse = m_accumulatedImpulse[p_limit_index];
	const real_t sum = oldNormalImpulse + normalImpulse;
	// A total outside lo..hi drops to 0, not to the bound it passed. For a one-sided range the
	// bound on the closed side is 0 anyway.
	m_accumulatedImpulse[p_limit_index] = sum > hi ? 0 : sum < lo ? 0 : sum;
	normalImpulse = m_accumulatedImpulse[p_limit_index] - oldNormalImpulse;

	const Vector3 impulse_vector = p_axis_normal_on_A * normalImpulse;
	p_body1->apply_impulse(rel_pos1, impulse_vector);
	p_body2->apply_impulse(rel_pos2, -impulse_vector);
	return normalImpulse;
}

Generic6DOFJointSW::Generic6DOFJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b),
		m_frameInA(p_frame_a),
		m_frameInB(p_frame_b) {
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

// Measures how A's frame is turned relative to B's and finds the world axes those angles turn
// about. Both world frames have to be current.
void Generic6DOFJointSW::calculateAngleInfo() {
	const Basis relative_frame = m_calculatedTransformB.basis.inverse() * m_calculatedTransformA.basis;
	m_calculatedAxisAngleDiff = euler_xyz_3d(relative_frame);
	// In X * Y * Z order the x turn is about B's x axis and the z turn about A's z axis, with the
	// y axis perpendicular to both. Axes 0 and 2 are then rebuilt perpendicular to axis 1. For
	// aligned frames the result is the frame's own x, y and z.
	const Vector3 axis0 = m_calculatedTransformB.basis.get_axis(0);
	const Vector3 axis2 = m_calculatedTransformA.basis.get_axis(2);
	m_calculatedAxis[1] = axis2.cross(axis0);
	m_calculatedAxis[0] = m_calculatedAxis[1].cross(axis2);
	m_calculatedAxis[2] = axis0.cross(m_calculatedAxis[1]);
}

void Generic6DOFJointSW::calcAnchorPos() {
	const real_t imA = A->get_inv_mass();
	const real_t imB = B->get_inv_mass();
	// The anchor lies nearer the body that is easier to move: inverse masses 1 and 3 give weight
	// 0.25, three quarters of the way from A to B. Testing imB first avoids 0 / 0 when neither
	// body can move.
	const real_t weight = imB == real_t(0.0) ? real_t(1.0) : imA / (imA + imB);
	m_AnchorPos = m_calculatedTransformA.origin * weight + m_calculatedTransformB.origin * (real_t(1.0) - weight);
}

void Generic6DOFJointSW::buildLinearJacobian(JacobianEntrySW &r_jac_linear, const Vector3 &p_normal_world, const Vector3 &p_pivot_A_in_W, const Vector3 &p_pivot_B_in_W) {
	// The transposed inertia axes take world vectors into each body's principal frame, where the
	// inverse inertia is a plain factor per component. The centre of mass is subtracted to get the
	// lever arms.
	r_jac_linear = JacobianEntrySW(A->get_principal_inertia_axes().transposed(), B->get_principal_inertia_axes().transposed(),
			p_pivot_A_in_W - A->get_transform().origin - A->get_center_of_mass(),
			p_pivot_B_in_W - B->get_transform().origin - B->get_center_of_mass(),
			p_normal_world, A->get_inv_inertia(), A->get_inv_mass(), B->get_inv_inertia(), B->get_inv_mass());
}

void Generic6DOFJointSW::buildAngularJacobian(JacobianEntrySW &r_jac_angular, const Vector3 &p_joint_axis_W) {
	r_jac_angular = JacobianEntrySW(p_joint_axis_W, A->get_principal_inertia_axes().transposed(), B->get_principal_inertia_axes().transposed(), A->get_inv_inertia(), B->get_inv_inertia());
}

// The state has to be refreshed before needApplyTorques reads it. The result is true for a
// violated limit, and also inside the range when the motor is on.
bool Generic6DOFJointSW::testAngularLimitMotor(int p_axis_index) {
	m_angularLimits[p_axis_index].testLimitValue(m_calculatedAxisAngleDiff[p_axis_index]);
	return m_angularLimits[p_axis_index].needApplyTorques();
}

bool Generic6DOFJointSW::setup(real_t p_step) {
	if (!_solvable_step(p_step)) {
		return false;
	}
	m_linearLimits.m_accumulatedImpulse = Vector3(real_t(0.), real_t(0.), real_t(0.));
	for (int i = 0; i < 3; i++) {
		m_angularLimits[i].m_accumulatedImpulse = real_t(0.);
	}
	// The angles, the anchor and the rows below are all derived from these two frames, so they
	// come first.
	m_calculatedTransformA = A->get_transform() * m_frameInA;
	m_calculatedTransformB = B->get_transform() * m_frameInB;
	calculateAngleInfo();
	calcAnchorPos();

	for (int i = 0; i < 3; i++) {
		// solve repeats this test before reading the row. The two conditions have to stay alike,
		// or solve would use a row left from an earlier step.
		if (m_linearLimits.enable_limit[i] && m_linearLimits.isLimited(i)) {
			buildLinearJacobian(m_jacLinear[i], m_calculatedTransformA.basis.get_axis(i), m_AnchorPos, m_AnchorPos);
		}
	}
	for (int i = 0; i < 3; i++) {
		if (m_angularLimits[i].m_enableLimit && testAngularLimitMotor(i)) {
			buildAngularJacobian(m_jacAng[i], m_calculatedAxis[i]);
		}
	}
	return true;
}

void Generic6DOFJointSW::solve(real_t p_step) {
	m_timeStep = p_step;
	for (int i = 0; i < 3; i++) {
		if (m_linearLimits.enable_limit[i] && m_linearLimits.isLimited(i)) {
			const Vector3 linear_axis = m_calculatedTransformA.basis.get_axis(i);
			m_linearLimits.solveLinearAxis(m_timeStep, m_jacLinear[i].get_inverse_diagonal(), A, m_calculatedTransformA.origin, B, m_calculatedTransformB.origin, i, linear_axis, m_AnchorPos);
		}
	}
	for (int i = 0; i < 3; i++) {
		// Relies on the limit state stored by setup; the angle is not measured again here.
		if (m_angularLimits[i].m_enableLimit && m_angularLimits[i].needApplyTorques()) {
			Vector3 axis = m_calculatedAxis[i];
			m_angularLimits[i].solveAngularLimits(m_timeStep, axis, m_jacAng[i].get_inverse_diagonal(), A, B);
		}
	}
}

// The axis indexes the joint's per-axis limits and motors (three of each):
// another would read or write past them.
void Generic6DOFJointSW::set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	// A limit or motor value reaches the solver's rows unchecked.
	G6DOFRotationalLimitMotorSW &angular = m_angularLimits[p_axis];
	// Values are stored as given. A lower limit above the upper one frees the axis, so setting the
	// two in separate calls can pass through a free or locked state in between.
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			m_linearLimits.m_lowerLimit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			m_linearLimits.m_upperLimit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS:
			m_linearLimits.m_limitSoftness[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION:
			m_linearLimits.m_restitution[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING:
			m_linearLimits.m_damping[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			angular.m_loLimit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			angular.m_hiLimit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS:
			angular.m_limitSoftness = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING:
			angular.m_damping = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			angular.m_bounce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT:
			angular.m_maxLimitForce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			angular.m_ERP = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			angular.m_targetVelocity = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			angular.m_maxMotorForce = p_value;
			break;
		default: {
			// linear motors and springs: not in this joint
		}
	}
}

// Mirrors set_param; a parameter that set_param ignores reads back as 0.
real_t Generic6DOFJointSW::get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	const G6DOFRotationalLimitMotorSW &angular = m_angularLimits[p_axis];
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			return m_linearLimits.m_lowerLimit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			return m_linearLimits.m_upperLimit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS:
			return m_linearLimits.m_limitSoftness[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION:
			return m_linearLimits.m_restitution[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING:
			return m_linearLimits.m_damping[p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			return angular.m_loLimit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			return angular.m_hiLimit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS:
			return angular.m_limitSoftness;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING:
			return angular.m_damping;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			return angular.m_bounce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT:
			return angular.m_maxLimitForce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			return angular.m_ERP;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			return angular.m_targetVelocity;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			return angular.m_maxMotorForce;
		default: {
		}
	}
	return 0;
}

void Generic6DOFJointSW::set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			m_linearLimits.enable_limit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			m_angularLimits[p_axis].m_enableLimit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			m_angularLimits[p_axis].m_enableMotor = p_value;
			break;
		default: {
			// springs and the linear motor: not in this joint
		}
	}
}

// A flag that set_flag ignores reads back as false.
bool Generic6DOFJointSW::get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const {
	ERR_FAIL_INDEX_V(p_axis, 3, false);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			return m_linearLimits.enable_limit[p_axis];
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			return m_angularLimits[p_axis].m_enableLimit;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			return m_angularLimits[p_axis].m_enableMotor;
		default: {
		}
	}
	return false;
}
