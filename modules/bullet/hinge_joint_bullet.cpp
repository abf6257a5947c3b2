/*
 * Builds a Bullet hinge from either two frames or pivots with axes, and maps the server's hinge
 * parameters and flags to it. Both constructors record the bodies, create the constraint and
 * finish with setup. Limits, factors and motor values live in the Bullet hinge alone, so a change
 * to one limit value starts by reading the others back from it.
 */
#include "modules/bullet/hinge_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/joint_deprecated_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <btBulletDynamicsCommon.h>

HingeJointBullet::HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	set_bodies(p_body_a, p_body_b);
	const btTransform frame_a = body_frame(p_body_a, p_frame_a);
	// Without a second body the hinge is fixed to the world at the place where the body stands
	// now, and the B frame is ignored.
	if (p_body_b) {
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, body_frame(p_body_b, p_frame_b));
	} else {
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), frame_a);
	}
	setup(hingeConstraint);
}

HingeJointBullet::HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b) {
	set_bodies(p_body_a, p_body_b);
	// Pivots are given in the body's own scaled space, while Bullet's bodies carry no scale, so
	// the scale is multiplied in by component: a pivot of (1, 0, 0) on a body scaled by (2, 1, 1)
	// becomes (2, 0, 0).
	const Vector3 scale_a = p_body_a->get_body_scale();
	if (p_body_b) {
		const Vector3 scale_b = p_body_b->get_body_scale();
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(),
				G_TO_B(p_pivot_a * scale_a), G_TO_B(p_pivot_b * scale_b), G_TO_B(p_axis_a * scale_a), G_TO_B(p_axis_b * scale_b));
	} else {
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), G_TO_B(p_pivot_a * scale_a), G_TO_B(p_axis_a * scale_a));
	}
	setup(hingeConstraint);
}

void HingeJointBullet::set_param(PhysicsServer::HingeJointParam p_param, real_t p_value) {
	btHingeConstraint *h = hingeConstraint;
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			// setLimit takes the range and its three factors together, and a factor left out would
			// return to Bullet's default. Each limit case therefore passes the four other values
			// back unchanged.
			h->setLimit(h->getLowerLimit(), p_value, h->getLimitSoftness(), h->getLimitBiasFactor(), h->getLimitRelaxationFactor());
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			h->setLimit(p_value, h->getUpperLimit(), h->getLimitSoftness(), h->getLimitBiasFactor(), h->getLimitRelaxationFactor());
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			h->setLimit(h->getLowerLimit(), h->getUpperLimit(), h->getLimitSoftness(), p_value, h->getLimitRelaxationFactor());
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			h->setLimit(h->getLowerLimit(), h->getUpperLimit(), p_value, h->getLimitBiasFactor(), h->getLimitRelaxationFactor());
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			h->setLimit(h->getLowerLimit(), h->getUpperLimit(), h->getLimitSoftness(), h->getLimitBiasFactor(), p_value);
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			// The motor's speed and strength are stored at once but act only while the motor flag
			// is on.
			h->setMotorTargetVelocity(p_value);
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			h->setMaxMotorImpulse(p_value);
			break;
		default:
			QV_BT_DEPRECATED_ONCE("The HingeJoint parameter " + itos(p_param) + " is deprecated.");
	}
}

real_t HingeJointBullet::get_param(PhysicsServer::HingeJointParam p_param) const {
	btHingeConstraint *h = hingeConstraint;
	switch (p_param) {
		// This value is not stored: set_param reports it as deprecated, and reading it gives 0
		// without a report.
		case PhysicsServer::HINGE_JOINT_BIAS:
			return 0;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			return h->getUpperLimit();
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			return h->getLowerLimit();
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			return h->getLimitBiasFactor();
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			return h->getLimitSoftness();
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			return h->getLimitRelaxationFactor();
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			return h->getMotorTargetVelocity();
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			return h->getMaxMotorImpulse();
	}
	QV_BT_DEPRECATED_ONCE("The HingeJoint parameter " + itos(p_param) + " is deprecated.");
	return 0;
}

void HingeJointBullet::set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value) {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			// Turning the limit off widens the range to a whole turn, -pi to pi, and the former
			// range is not kept. Turning it on leaves the current range alone, so limits are to be
			// set after the flag was turned off.
			if (!p_value) {
				hingeConstraint->setLimit(-Math_PI, Math_PI);
			}
			break;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			hingeConstraint->enableMotor(p_value);
			break;
	}
}

bool HingeJointBullet::get_flag(PhysicsServer::HingeJointFlag p_flag) const {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			return true;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			return hingeConstraint->getEnableAngularMotor();
	}
	return false;
}
