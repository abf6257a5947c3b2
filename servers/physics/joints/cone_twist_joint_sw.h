#ifndef QV_CONE_TWIST_JOINT_SW_H
#define QV_CONE_TWIST_JOINT_SW_H

// ConeTwistJointSW: a ball joint with limits. The pivots of A and B are
// held together; the x axis of B's joint frame may swing away from that of
// A's within an elliptic cone (two half-angles, about A's frame y and z
// axes), and B may twist about it within the twist span. Limits act only
// when exceeded.

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints/joint_sw.h"

class ConeTwistJointSW : public JointSW {
	JacobianEntrySW m_jac[3]; // the point rows
	real_t m_appliedImpulse = 0; // this step's sum of the point rows

	Transform m_rbAFrame; // in A's body space
	Transform m_rbBFrame; // in B's body space

	real_t m_limitSoftness = 0.8; // scales the free twist range
	real_t m_biasFactor = 0.3;
	real_t m_relaxationFactor = 1.0;

	real_t m_swingSpan1 = Math_PI / 4.0; // radians
	real_t m_swingSpan2 = Math_PI / 4.0;
	real_t m_twistSpan = Math_PI * 2; // negative: no twist limit

	// Rebuilt by every setup.
	Vector3 m_swingAxis;
	Vector3 m_twistAxis;
	real_t m_kSwing = 0;
	real_t m_kTwist = 0;
	real_t m_swingCorrection = 0;
	real_t m_twistCorrection = 0;
	real_t m_accSwingLimitImpulse = 0; // never negative
	real_t m_accTwistLimitImpulse = 0;
	bool m_solveTwistLimit = false;
	bool m_solveSwingLimit = false;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_CONE_TWIST; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::ConeTwistJointParam p_param) const;

	ConeTwistJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
};

#endif // QV_CONE_TWIST_JOINT_SW_H
