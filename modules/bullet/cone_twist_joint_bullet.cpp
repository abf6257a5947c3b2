/*
 * Builds a Bullet cone-twist constraint for one or two bodies and maps the server's joint
 * parameters to its limits. The constructor records the bodies, converts the frames, creates the
 * constraint and hands it to setup, so set_param and get_param can count on it being there. No
 * parameter is copied here: the constraint itself is the store both work on.
 */
#include "modules/bullet/cone_twist_joint_bullet.h"

#include "modules/bullet/joint_deprecated_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <btBulletDynamicsCommon.h>

ConeTwistJointBullet::ConeTwistJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	set_bodies(p_body_a, p_body_b);
	const btTransform frame_a = body_frame(p_body_a, p_frame_a);
	// Without a second body, Bullet ties the first to the fixed world and p_frame_b plays no part.
	// p_body_a is dereferenced either way and must not be null.
	if (p_body_b) {
		coneConstraint = new btConeTwistConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, body_frame(p_body_b, p_frame_b));
	} else {
		coneConstraint = new btConeTwistConstraint(*p_body_a->get_bt_rigid_body(), frame_a);
	}
	setup(coneConstraint);
}

void ConeTwistJointBullet::set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			// Bullet numbers these limits: 5 and 4 are the two swing spans, 3 is the twist span.
			// Both swing spans get the same value, so get_param can answer with the first.
			coneConstraint->setLimit(5, p_value);
			coneConstraint->setLimit(4, p_value);
			break;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			coneConstraint->setLimit(3, p_value);
			break;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			// This overload writes the spans and the three factors together, so the five values
			// that should stay are read back and passed again.
			coneConstraint->setLimit(coneConstraint->getSwingSpan1(), coneConstraint->getSwingSpan2(), coneConstraint->getTwistSpan(), coneConstraint->getLimitSoftness(), p_value, coneConstraint->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			coneConstraint->setLimit(coneConstraint->getSwingSpan1(), coneConstraint->getSwingSpan2(), coneConstraint->getTwistSpan(), p_value, coneConstraint->getBiasFactor(), coneConstraint->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			coneConstraint->setLimit(coneConstraint->getSwingSpan1(), coneConstraint->getSwingSpan2(), coneConstraint->getTwistSpan(), coneConstraint->getLimitSoftness(), coneConstraint->getBiasFactor(), p_value);
			break;
		default:
			QV_BT_DEPRECATED_ONCE("The parameter " + itos(p_param) + " is deprecated.");
	}
}

real_t ConeTwistJointBullet::get_param(PhysicsServer::ConeTwistJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			return coneConstraint->getSwingSpan1();
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			return coneConstraint->getTwistSpan();
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			return coneConstraint->getBiasFactor();
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			return coneConstraint->getLimitSoftness();
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			return coneConstraint->getRelaxationFactor();
	}
	QV_BT_DEPRECATED_ONCE("The parameter " + itos(p_param) + " is deprecated.");
	return 0;
}
