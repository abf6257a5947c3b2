#ifndef QV_RIGID_BODY_2D_H
#define QV_RIGID_BODY_2D_H

// RigidBody2D: a body the server simulates. The node keeps a copy of the
// body's parameters and sends every change at once; once per step in which
// the body is awake the server hands it the direct state, from which the
// node takes its transform, velocities and sleeping state, lets its script
// integrate, and (with the contact monitor on) turns the step's contacts
// into signals.

#include "scene/2d/physics_body_2d.h"
#include "scene/physics_common/rigid_body_node.h"

class RigidBody2D : public RigidBodyNode<RigidBody2D, PhysicsBody2D, Physics2DServer> {
	QVCLASS(RigidBody2D, PhysicsBody2D);

public:
	enum CCDMode : int {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

private:
	Physics2DDirectBodyState *state = nullptr; // set only during the force-integration callback
	real_t mass = 1; // > 0
	Vector2 linear_velocity; // as last set or reported
	real_t angular_velocity = 0;
	CCDMode ccd_mode = CCD_MODE_DISABLED;

	void _direct_state_changed(Object *p_state);
	bool _test_motion(const Vector2 &p_motion, bool p_infinite_inertia = true, float p_margin = 0.08, const Ref<Physics2DTestMotionResult> &p_result = Ref<Physics2DTestMotionResult>());

protected:
	static void _bind_methods();

public:
	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	void set_inertia(real_t p_inertia);
	real_t get_inertia() const;
	void set_weight(real_t p_weight);
	real_t get_weight() const;

	void set_linear_velocity(const Vector2 &p_velocity);
	Vector2 get_linear_velocity() const { return linear_velocity; }
	void set_angular_velocity(real_t p_velocity);
	real_t get_angular_velocity() const { return angular_velocity; }
	void set_axis_velocity(const Vector2 &p_axis);

	bool is_using_custom_integrator() { return settings.custom_integrator; }
	void set_contact_monitor(bool p_enabled);
	void set_continuous_collision_detection_mode(CCDMode p_mode);
	CCDMode get_continuous_collision_detection_mode() const { return ccd_mode; }

	void apply_central_impulse(const Vector2 &p_impulse);
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse);
	void apply_torque_impulse(float p_torque);
	void set_applied_force(const Vector2 &p_force);
	Vector2 get_applied_force() const;
	void set_applied_torque(float p_torque);
	float get_applied_torque() const;
	void add_central_force(const Vector2 &p_force);
	void add_force(const Vector2 &p_offset, const Vector2 &p_force);
	void add_torque(float p_torque);

	String get_configuration_warning() const override;
};

#endif // QV_RIGID_BODY_2D_H
