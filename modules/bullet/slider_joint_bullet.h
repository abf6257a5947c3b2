/*
 * Holds two bodies, or a body and the world, to sliding and turning on one axis, with the settings
 * kept by the Bullet constraint.
 */
#ifndef QV_SLIDER_JOINT_BULLET_H
#define QV_SLIDER_JOINT_BULLET_H

#include "modules/bullet/joint_bullet.h"

class btSliderConstraint;

// Movement along, and rotation about, one axis of the frames.
class SliderJointBullet : public JointBullet {
	// Assigned in both branches of the constructor, so it is set before a parameter call.
	btSliderConstraint *sliderConstraint;

public:
	SliderJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_SLIDER; }
	void set_param(PhysicsServer::SliderJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::SliderJointParam p_param) const;
};

#endif // QV_SLIDER_JOINT_BULLET_H
