#ifndef QV_GENERIC_6DOF_JOINT_BULLET_H
#define QV_GENERIC_6DOF_JOINT_BULLET_H

#include "modules/bullet/joint_bullet.h"

class btGeneric6DofSpring2Constraint;

// Six axes, each limited, sprung or driven. The joint keeps the limits
// itself and hands them to Bullet only while an axis's limit flag is on, so
// turning a flag off frees the axis without losing its limits.
class Generic6DOFJointBullet : public JointBullet {
	btGeneric6DofSpring2Constraint *sixDOFConstraint;
	real_t limits_lower[2][3] = {}; // [linear, angular][axis]
	real_t limits_upper[2][3] = {};
	bool flags[3][6] = {}; // [axis][G6DOFJointAxisFlag]

	void apply_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag);

public:
	Generic6DOFJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_6DOF; }
	void set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value);
	real_t get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const;
	void set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value);
	bool get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const;
	void set_precision(int p_precision);
	int get_precision() const;
};

#endif // QV_GENERIC_6DOF_JOINT_BULLET_H
