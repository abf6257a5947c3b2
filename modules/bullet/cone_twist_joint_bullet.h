/*
 * Declares the joint that limits how far a body may swing and twist against another body or the
 * fixed world.
 */
#ifndef QV_CONE_TWIST_JOINT_BULLET_H
#define QV_CONE_TWIST_JOINT_BULLET_H

#include "modules/bullet/joint_bullet.h"

class btConeTwistConstraint;

// A swing cone and a twist range, as of a shoulder.
class ConeTwistJointBullet : public JointBullet {
	// The same object as the base's constraint, which the base deletes; kept here for its own
	// type.
	btConeTwistConstraint *coneConstraint;

public:
	ConeTwistJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_CONE_TWIST; }
	void set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::ConeTwistJointParam p_param) const;
};

#endif // QV_CONE_TWIST_JOINT_BULLET_H
