#ifndef QV_PIN_JOINT_BULLET_H
#define QV_PIN_JOINT_BULLET_H

#include "modules/bullet/joint_bullet.h"

class btPoint2PointConstraint;

// Holds a point of body A at a point of body B, or at a fixed place.
class PinJointBullet : public JointBullet {
	btPoint2PointConstraint *p2pConstraint;

public:
	PinJointBullet(RigidBodyBullet *p_body_a, const Vector3 &p_pos_a, RigidBodyBullet *p_body_b, const Vector3 &p_pos_b);
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_PIN; }
	void set_param(PhysicsServer::PinJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::PinJointParam p_param) const;
	void setPivotInA(const Vector3 &p_pos);
	void setPivotInB(const Vector3 &p_pos);
	Vector3 getPivotInA() const;
	Vector3 getPivotInB() const;
};

#endif // QV_PIN_JOINT_BULLET_H
