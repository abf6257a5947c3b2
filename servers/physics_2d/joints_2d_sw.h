#ifndef QV_JOINTS_2D_SW_H
#define QV_JOINTS_2D_SW_H

// Joints between one or two bodies: a pin, a groove (an anchor of B
// sliding on a segment of A) and a damped spring. A joint whose body is
// freed or leaves its space lets go of it and does nothing from then on;
// degenerate set-ups (no mass to act on, a singular system) skip the step
// instead of producing infinities.

#include "servers/physics_2d/body_2d_sw.h"
#include "core/templates/rid.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class Joint2DSW : public RID_Data, public Constraint2DSW {
	real_t max_force = 3.40282e+38;
	real_t bias = 0;
	real_t max_bias = 3.40282e+38;

protected:
	Body2DSW *bodies[2] = { nullptr, nullptr }; // B may be null (the world)
	bool dynamic_A = false;
	bool dynamic_B = false;

	// Whether the joint has what it needs this step.
	bool _bodies_ready() const;

public:
	QV_FORCE_INLINE void set_max_force(real_t p_force) { max_force = p_force; }
	QV_FORCE_INLINE real_t get_max_force() const { return max_force; }
	QV_FORCE_INLINE void set_bias(real_t p_bias) { bias = p_bias; }
	QV_FORCE_INLINE real_t get_bias() const { return bias; }
	QV_FORCE_INLINE void set_max_bias(real_t p_bias) { max_bias = p_bias; }
	QV_FORCE_INLINE real_t get_max_bias() const { return max_bias; }

	virtual Physics2DServer::JointType get_type() const = 0;
	bool detach_body(Body2DSW *p_body) override;

	Joint2DSW(Body2DSW *p_a, Body2DSW *p_b);
	~Joint2DSW() override;
};

class PinJoint2DSW : public Joint2DSW {
	Transform2D M; // effective mass matrix
	Vector2 rA, rB;
	Vector2 anchor_A;
	Vector2 anchor_B;
	Vector2 bias;
	Vector2 P; // accumulated impulse
	real_t softness = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_PIN; }
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(Physics2DServer::PinJointParam p_param, real_t p_value);
	real_t get_param(Physics2DServer::PinJointParam p_param) const;

	PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b = nullptr);
};

class GrooveJoint2DSW : public Joint2DSW {
	Vector2 A_groove_1;
	Vector2 A_groove_2;
	Vector2 A_groove_normal;
	Vector2 B_anchor;
	Vector2 jn_acc;
	Vector2 gbias;
	real_t jn_max = 0;
	real_t clamp = 0;
	Vector2 xf_normal;
	Vector2 rA, rB;
	Vector2 k1, k2;
	bool correct = false;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_GROOVE; }
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b);
};

class DampedSpringJoint2DSW : public Joint2DSW {
	Vector2 anchor_A;
	Vector2 anchor_B;
	real_t rest_length = 0;
	real_t damping = 1.5;
	real_t stiffness = 20;
	Vector2 rA, rB;
	Vector2 n;
	real_t n_mass = 0;
	real_t target_vrn = 0;
	real_t v_coef = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_DAMPED_SPRING; }
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(Physics2DServer::DampedStringParam p_param, real_t p_value);
	real_t get_param(Physics2DServer::DampedStringParam p_param) const;

	DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b);
};

#endif // QV_JOINTS_2D_SW_H
