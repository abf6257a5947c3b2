#ifndef QV_HINGE_JOINT_SW_H
#define QV_HINGE_JOINT_SW_H

// HingeJointSW: body B turns relative to body A about one axis only. Each
// body carries a joint frame whose origin is the pivot and whose third
// column is the hinge axis (frame B's points the other way). Three point
// rows keep the pivots together; the angular part removes rotation off the
// axis, corrects the axes' misalignment, enforces the angle limit (active
// only while lower <= upper) and drives the motor.

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints/joint_sw.h"

class HingeJointSW : public JointSW {
	JacobianEntrySW m_jac[3]; // the point rows

	Transform m_rbAFrame; // in A's body space
	Transform m_rbBFrame; // in B's body space

	real_t m_motorTargetVelocity = 0; // radians per second
	real_t m_maxMotorImpulse = 1;

	real_t m_limitSoftness = 0.9; // kept for the getter only
	real_t m_biasFactor = 0.3; // of the limit
	real_t m_relaxationFactor = 1.0;

	real_t m_lowerLimit = Math_PI;
	real_t m_upperLimit = -Math_PI;

	real_t m_kHinge = 0; // 1 / the angular impulse denominators along the axis
	real_t m_limitSign = 0; // 1 below the lower limit, -1 above the upper, 0 free
	real_t m_correction = 0; // radians back to the limit
	real_t m_accLimitImpulse = 0; // never negative

	real_t tau = 0.3; // pivot correction of the point rows

	bool m_useLimit = false;
	bool m_enableAngularMotor = false;
	bool m_solveLimit = false; // set by setup

	real_t m_appliedImpulse = 0; // this step's sum of the point rows

	real_t get_hinge_angle() const;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_HINGE; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::HingeJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::HingeJointParam p_param) const;

	void set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value);
	bool get_flag(PhysicsServer::HingeJointFlag p_flag) const;

	const Transform &get_frame_a() const { return m_rbAFrame; }
	const Transform &get_frame_b() const { return m_rbBFrame; }

	HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Vector3 &p_pivot_in_a, const Vector3 &p_pivot_in_b, const Vector3 &p_axis_in_a, const Vector3 &p_axis_in_b);
};

#endif // QV_HINGE_JOINT_SW_H
