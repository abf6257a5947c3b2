/*
 * Builds a Bullet point-to-point constraint and passes the pin's parameters and pivots through to
 * it. The constraint is the only store, so getters show what Bullet holds at that moment.
 */
#include "modules/bullet/pin_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/joint_deprecated_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <btBulletDynamicsCommon.h>

PinJointBullet::PinJointBullet(RigidBodyBullet *p_body_a, const Vector3 &p_pos_a, RigidBodyBullet *p_body_b, const Vector3 &p_pos_b) {
	set_bodies(p_body_a, p_body_b);
	if (p_body_b) {
		// Bullet's bodies are unscaled, so each pivot takes its body's scale: x = 1 on a body
		// scaled by 2 becomes x = 2, and getPivotInA then returns 2.
		p2pConstraint = new btPoint2PointConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(),
				G_TO_B(p_pos_a * p_body_a->get_body_scale()), G_TO_B(p_pos_b * p_body_b->get_body_scale()));
	} else {
		p2pConstraint = new btPoint2PointConstraint(*p_body_a->get_bt_rigid_body(), G_TO_B(p_pos_a));
	}
	setup(p2pConstraint);
}

void PinJointBullet::set_param(PhysicsServer::PinJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			// These settings are plain fields of the constraint, so each can be written without
			// passing the others again.
			p2pConstraint->m_setting.m_tau = p_value;
			break;
		case PhysicsServer::PIN_JOINT_DAMPING:
			p2pConstraint->m_setting.m_damping = p_value;
			break;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			p2pConstraint->m_setting.m_impulseClamp = p_value;
			break;
	}
}

real_t PinJointBullet::get_param(PhysicsServer::PinJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			return p2pConstraint->m_setting.m_tau;
		case PhysicsServer::PIN_JOINT_DAMPING:
			return p2pConstraint->m_setting.m_damping;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			return p2pConstraint->m_setting.m_impulseClamp;
	}
	QV_BT_DEPRECATED_ONCE("The parameter " + itos(p_param) + " is deprecated.");
	return 0;
}

void PinJointBullet::setPivotInA(const Vector3 &p_pos) {
	p2pConstraint->setPivotA(G_TO_B(p_pos));
}

void PinJointBullet::setPivotInB(const Vector3 &p_pos) {
	// With one body, Bullet's body B is a fixed one at the world origin, so this pivot is then a
	// world position.
	p2pConstraint->setPivotB(G_TO_B(p_pos));
}

Vector3 PinJointBullet::getPivotInA() const {
	return B_TO_G(p2pConstraint->getPivotInA());
}

Vector3 PinJointBullet::getPivotInB() const {
	return B_TO_G(p2pConstraint->getPivotInB());
}
