#ifndef QV_PIN_JOINT_SW_H
#define QV_PIN_JOINT_SW_H

// PinJointSW: ties a point of body A to a point of body B with three
// linear rows along the world axes, each pulling the two points together
// by the bias and damping their relative velocity.

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints/joint_sw.h"

class PinJointSW : public JointSW {
	real_t m_tau = 0.3; // bias
	real_t m_damping = 1.0;
	real_t m_impulseClamp = 0; // 0: no clamp
	real_t m_appliedImpulse = 0; // this step's sum

	JacobianEntrySW m_jac[3]; // along world x, y, z

	Vector3 m_pivotInA; // in A's body space
	Vector3 m_pivotInB; // in B's body space

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_PIN; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::PinJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::PinJointParam p_param) const;

	void set_pos_a(const Vector3 &p_pos) { m_pivotInA = p_pos; }
	void set_pos_b(const Vector3 &p_pos) { m_pivotInB = p_pos; }
	Vector3 get_position_a() const { return m_pivotInA; }
	Vector3 get_position_b() const { return m_pivotInB; }
	real_t get_applied_impulse() const { return m_appliedImpulse; }

	PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b);
};

#endif // QV_PIN_JOINT_SW_H
