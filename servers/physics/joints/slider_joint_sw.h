#ifndef QV_SLIDER_JOINT_SW_H
#define QV_SLIDER_JOINT_SW_H

// SliderJointSW: body B slides relative to body A along the x axis of A's
// joint frame, and may turn about it, each within limits (a limit acts only
// while lower <= upper). Every degree of freedom takes its softness,
// restitution and damping from one of three sets: motion (inside the
// limits), limit (outside them) and orthogonal (the locked directions).

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints/joint_sw.h"

class SliderJointSW : public JointSW {
	Transform m_frameInA; // in A's body space
	Transform m_frameInB; // in B's body space

	real_t m_lowerLinLimit = 1.0; // above the upper: no linear limit
	real_t m_upperLinLimit = -1.0;
	real_t m_lowerAngLimit = 0; // equal: turning is held at 0
	real_t m_upperAngLimit = 0;

	real_t m_softnessDirLin = 1.0;
	real_t m_restitutionDirLin = 0.7;
	real_t m_dampingDirLin = 0;
	real_t m_softnessDirAng = 1.0;
	real_t m_restitutionDirAng = 0.7;
	real_t m_dampingDirAng = 0;
	real_t m_softnessLimLin = 1.0;
	real_t m_restitutionLimLin = 0.7;
	real_t m_dampingLimLin = 1.0;
	real_t m_softnessLimAng = 1.0;
	real_t m_restitutionLimAng = 0.7;
	real_t m_dampingLimAng = 1.0;
	real_t m_softnessOrthoLin = 1.0;
	real_t m_restitutionOrthoLin = 0.7;
	real_t m_dampingOrthoLin = 1.0;
	real_t m_softnessOrthoAng = 1.0;
	real_t m_restitutionOrthoAng = 0.7;
	real_t m_dampingOrthoAng = 1.0;

	bool m_solveLinLim = false; // set by setup
	bool m_solveAngLim = false;

	JacobianEntrySW m_jacLin[3];
	real_t m_jacLinDiagABInv[3] = {};

	// Rebuilt by every setup.
	Transform m_calculatedTransformA;
	Transform m_calculatedTransformB;
	Vector3 m_sliderAxis;
	Vector3 m_realPivotAInW;
	Vector3 m_realPivotBInW;
	Vector3 m_projPivotInW;
	Vector3 m_delta;
	Vector3 m_depth;
	Vector3 m_relPosA;
	Vector3 m_relPosB;
	real_t m_angDepth = 0;
	real_t m_kAngle = 0;

	static real_t SliderJointSW::*const param_fields[PhysicsServer::SLIDER_JOINT_MAX];

	void _test_lin_limits();
	void _test_ang_limits();

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_SLIDER; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::SliderJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::SliderJointParam p_param) const;

	SliderJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
};

#endif // QV_SLIDER_JOINT_SW_H
