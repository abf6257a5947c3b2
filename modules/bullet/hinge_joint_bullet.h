/*
 * Declares the hinge, which can be built from frames or from pivots and axes; both ways lead to
 * the same constraint and the same setters.
 */
#ifndef QV_HINGE_JOINT_BULLET_H
#define QV_HINGE_JOINT_BULLET_H

#include "modules/bullet/joint_bullet.h"

// Only a pointer is needed here, so Bullet's own header stays in the source file.
class btHingeConstraint;

// One rotation axis shared by two bodies, with an optional limit and motor.
class HingeJointBullet : public JointBullet {
	// Also held by the base as constraint, which owns it.
	btHingeConstraint *hingeConstraint;

public:
	HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b);
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_HINGE; }
	void set_param(PhysicsServer::HingeJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::HingeJointParam p_param) const;
	void set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value);
	bool get_flag(PhysicsServer::HingeJointFlag p_flag) const;
};

#endif // QV_HINGE_JOINT_BULLET_H
