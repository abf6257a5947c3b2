#ifndef QV_GENERIC_6DOF_JOINT_SW_H
#define QV_GENERIC_6DOF_JOINT_SW_H

// Generic6DOFJointSW: each translation and rotation of body B relative to
// body A limited on its own. A translation axis has a lower and an upper
// limit (equal limits hold it at that offset); a rotation axis has a limit
// motor that enforces an angle range and can drive a target speed with a
// bounded force, acting only while that axis's angular limit is on.
// Translations are measured along the axes of A's world joint frame,
// rotations as the XYZ Euler angles of the two frames' relative turn.

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints/joint_sw.h"

// The angular limit and motor of one rotation axis.
class G6DOFRotationalLimitMotorSW {
public:
	real_t m_loLimit = -1e30; // radians; above the high limit: free
	real_t m_hiLimit = 1e30;
	real_t m_targetVelocity = 0;
	real_t m_maxMotorForce = 0.1;
	real_t m_maxLimitForce = 300.0;
	real_t m_damping = 1.0;
	real_t m_limitSoftness = 0.5;
	real_t m_ERP = 0.5; // error reduction of the limit
	real_t m_bounce = 0;
	bool m_enableMotor = false;
	bool m_enableLimit = false;

	real_t m_currentLimitError = 0; // past the limit, radians
	int m_currentLimit = 0; // 0 free, 1 below the low limit, 2 above the high one
	real_t m_accumulatedImpulse = 0;

	// Whether the axis takes torques this step.
	bool needApplyTorques() const { return !(m_currentLimit == 0 && !m_enableMotor); }
	// Where p_test_value stands against the limits.
	int testLimitValue(real_t p_test_value);
	real_t solveAngularLimits(real_t p_time_step, Vector3 &p_axis, real_t p_jac_diag_AB_inv, BodySW *p_body_A, BodySW *p_body_B);
};

// The limits of the three translations.
class G6DOFTranslationalLimitMotorSW {
public:
	Vector3 m_lowerLimit; // per axis; equal to the upper one: held at that value
	Vector3 m_upperLimit;
	Vector3 m_accumulatedImpulse;
	Vector3 m_limitSoftness = Vector3(0.7, 0.7, 0.7);
	Vector3 m_damping = Vector3(1.0, 1.0, 1.0);
	Vector3 m_restitution = Vector3(0.5, 0.5, 0.5);
	bool enable_limit[3] = { true, true, true };

	// Whether the axis has a range (upper at least lower).
	bool isLimited(int p_limit_index) const { return m_upperLimit[p_limit_index] >= m_lowerLimit[p_limit_index]; }
	real_t solveLinearAxis(real_t p_time_step, real_t p_jac_diag_AB_inv, BodySW *p_body1, const Vector3 &p_point_in_A, BodySW *p_body2, const Vector3 &p_point_in_B, int p_limit_index, const Vector3 &p_axis_normal_on_A, const Vector3 &p_anchor_pos);
};

class Generic6DOFJointSW : public JointSW {
	Transform m_frameInA; // in A's body space
	Transform m_frameInB; // in B's body space

	JacobianEntrySW m_jacLinear[3];
	JacobianEntrySW m_jacAng[3];

	G6DOFTranslationalLimitMotorSW m_linearLimits;
	G6DOFRotationalLimitMotorSW m_angularLimits[3];

	real_t m_timeStep = 0; // of the current solve

	// Rebuilt by every setup.
	Transform m_calculatedTransformA;
	Transform m_calculatedTransformB;
	Vector3 m_calculatedAxisAngleDiff;
	Vector3 m_calculatedAxis[3];
	Vector3 m_AnchorPos;

	void calculateAngleInfo();
	bool testAngularLimitMotor(int p_axis_index);
	void buildLinearJacobian(JacobianEntrySW &r_jac_linear, const Vector3 &p_normal_world, const Vector3 &p_pivot_A_in_W, const Vector3 &p_pivot_B_in_W);
	void buildAngularJacobian(JacobianEntrySW &r_jac_angular, const Vector3 &p_joint_axis_W);

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_6DOF; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	// The anchor between the two world frames, by the bodies' inverse masses.
	virtual void calcAnchorPos();

	const Vector3 &get_angle_difference() const { return m_calculatedAxisAngleDiff; }

	void set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value);
	real_t get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const;

	void set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value);
	bool get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const;

	Generic6DOFJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
};

#endif // QV_GENERIC_6DOF_JOINT_SW_H
