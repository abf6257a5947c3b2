/*
 * Drives a Bullet six-axis spring constraint from parameters and flags given per axis. Limits and
 * flags are stored in the joint first, and apply_flag then works out from both what Bullet gets,
 * so a limit and its flag may be set in either order. Motor, spring, restitution and ERP values
 * skip that store and live in the constraint alone. Linear settings sit in one Bullet object
 * indexed by axis, angular ones in a separate object for each axis.
 */
#include "modules/bullet/generic_6dof_joint_bullet.h"

#include "modules/bullet/joint_deprecated_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

Generic6DOFJointBullet::Generic6DOFJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	set_bodies(p_body_a, p_body_b);
	const btTransform frame_a = body_frame(p_body_a, p_frame_a);
	// With one body, Bullet takes it as its own body B and the fixed world as A, and works out the
	// world-side frame from where the body stands at this moment. The body must therefore be in
	// place before the joint is made.
	if (p_body_b) {
		sixDOFConstraint = new btGeneric6DofSpring2Constraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, body_frame(p_body_b, p_frame_b));
	} else {
		sixDOFConstraint = new btGeneric6DofSpring2Constraint(*p_body_a->get_bt_rigid_body(), frame_a);
	}
	// Comes last because the base works on the pointer stored here, and deletes it in its
	// destructor.
	setup(sixDOFConstraint);
}

// The axis indexes the joint's per-axis limits, motors and flags (three of
// each): another would read or write past them.
void Generic6DOFJointBullet::set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			// The limit is stored before apply_flag runs, since apply_flag reads it from the
			// array. While the limit flag is off, the value waits there and the axis stays free.
			limits_lower[0][p_axis] = p_value;
			apply_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT);
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			limits_upper[0][p_axis] = p_value;
			apply_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT);
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY:
			// Motor and spring values reach Bullet even while their enable flag is off; they act
			// once it is on.
			lin->m_targetVelocity[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT:
			lin->m_maxMotorForce[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS:
			lin->m_springStiffness[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_DAMPING:
			lin->m_springDamping[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT:
			lin->m_equilibriumPoint[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			// Kept in radians as given; only the copy handed to Bullet is wrapped, in apply_flag.
			limits_lower[1][p_axis] = p_value;
			apply_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT);
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			limits_upper[1][p_axis] = p_value;
			apply_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT);
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			rot->m_bounce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			rot->m_stopERP = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			rot->m_targetVelocity = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			rot->m_maxMotorForce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS:
			rot->m_springStiffness = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_DAMPING:
			rot->m_springDamping = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT:
			rot->m_equilibriumPoint = p_value;
			break;
		default:
			QV_BT_DEPRECATED_ONCE("The parameter " + itos(p_param) + " is deprecated.");
	}
}

real_t Generic6DOFJointBullet::get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			// Read from the joint's own arrays, because Bullet holds 0 and -1 while the limit flag
			// is off, and wrapped angles while the angular one is on.
			return limits_lower[0][p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			return limits_upper[0][p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY:
			return lin->m_targetVelocity[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT:
			return lin->m_maxMotorForce[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS:
			return lin->m_springStiffness[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_DAMPING:
			return lin->m_springDamping[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT:
			return lin->m_equilibriumPoint[p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			return limits_lower[1][p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			return limits_upper[1][p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			return rot->m_bounce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			return rot->m_stopERP;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			return rot->m_targetVelocity;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			return rot->m_maxMotorForce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS:
			return rot->m_springStiffness;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_DAMPING:
			return rot->m_springDamping;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT:
			return rot->m_equilibriumPoint;
		default:
			QV_BT_DEPRECATED_ONCE("The parameter " + itos(p_param) + " is deprecated.");
			return 0;
	}
}

void Generic6DOFJointBullet::set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	// The flag indexes the second dimension of the array, so values outside it are turned away
	// before the write. A flag added past the linear motor needs this bound, the array size, the 6
	// in get_flag and the switch in apply_flag changed together.
	if (p_flag < 0 || p_flag > PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR) {
		QV_BT_DEPRECATED_ONCE("The flag " + itos(p_flag) + " is deprecated.");
		return;
	}
	// Stored first, as apply_flag takes the new state from the array.
	flags[p_axis][p_flag] = p_value;
	apply_flag(p_axis, p_flag);
}

bool Generic6DOFJointBullet::get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const {
	ERR_FAIL_INDEX_V(p_axis, 3, false);
	ERR_FAIL_INDEX_V(p_flag, 6, false); // past the six stored flags the read leaves the array
	return flags[p_axis][p_flag];
}

// Pushes one stored flag of one axis to Bullet, along with the limits it governs. It checks no
// index itself: set_param and set_flag have done so before calling.
void Generic6DOFJointBullet::apply_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) {
	const bool on = flags[p_axis][p_flag];
	btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			// Bullet treats an axis whose lower limit is above its upper one as free, so 0 and -1
			// switch the limit off. With -2 and 3 stored, flag on hands over -2 and 3, off hands
			// over 0 and -1, and on again brings back -2 and 3.
			lin->m_lowerLimit[p_axis] = on ? limits_lower[0][p_axis] : 0;
			lin->m_upperLimit[p_axis] = on ? limits_upper[0][p_axis] : -1;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			// Wrapped into -pi to pi, the range Bullet measures joint angles in: a stored 4.712
			// goes over as about -1.571, while get_param still returns 4.712.
			rot->m_loLimit = on ? btNormalizeAngle(limits_lower[1][p_axis]) : 0;
			rot->m_hiLimit = on ? btNormalizeAngle(limits_upper[1][p_axis]) : -1;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING:
			rot->m_enableSpring = on;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING:
			lin->m_enableSpring[p_axis] = on;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			rot->m_enableMotor = on;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR:
			lin->m_enableMotor[p_axis] = on;
			break;
	}
}

void Generic6DOFJointBullet::set_precision(int p_precision) {
	// Zero and negative counts become 1, which also keeps out -1, Bullet's mark for using the
	// solver's general iteration count.
	sixDOFConstraint->setOverrideNumSolverIterations(MAX(1, p_precision));
}

int Generic6DOFJointBullet::get_precision() const {
	// Gives -1 until set_precision has been called, as that is what Bullet starts with.
	return sixDOFConstraint->getOverrideNumSolverIterations();
}
