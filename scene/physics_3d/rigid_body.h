#ifndef QV_RIGID_BODY_H
#define QV_RIGID_BODY_H

// RigidBody: a 3D body the server simulates. The node keeps a copy of the
// body's parameters and sends every change at once; whenever the server
// reports the body's state it hands over the direct state, from which the
// node takes its transform, velocities, inverse inertia and sleeping state,
// lets its script integrate, and (with the contact monitor on) turns the
// step's contacts into signals. Axis locks live in the server alone.

#include "scene/physics_3d/physics_body.h"
#include "scene/physics_common/rigid_body_node.h"

class RigidBody : public RigidBodyNode<RigidBody, PhysicsBody, PhysicsServer> {
	QVCLASS(RigidBody, PhysicsBody);

	PhysicsDirectBodyState *direct_state = nullptr; // set only during the state callback
	real_t mass = 1; // > 0
	Vector3 linear_velocity; // as last set or reported
	Vector3 angular_velocity;
	Basis inverse_inertia_tensor;
	bool continuous_cd = false;

protected:
	static void _bind_methods();
	// A subclass that goes on working the body after the base callback
	// puts the state back for the rest of the step, and clears it after.
	void _set_direct_state(PhysicsDirectBodyState *p_state) { direct_state = p_state; }

public:
	Vector3 get_linear_velocity() const override { return linear_velocity; }
	Vector3 get_angular_velocity() const override { return angular_velocity; }
	float get_inverse_mass() const override { return 1.0f / mass; }
	virtual void _direct_state_changed(Object *p_state);

	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	void set_weight(real_t p_weight);
	real_t get_weight() const;

	void set_linear_velocity(const Vector3 &p_velocity);
	void set_angular_velocity(const Vector3 &p_velocity);
	void set_axis_velocity(const Vector3 &p_axis);
	Basis get_inverse_inertia_tensor() const { return inverse_inertia_tensor; }

	bool is_using_custom_integrator() const { return settings.custom_integrator; }
	void set_contact_monitor(bool p_enabled);
	void set_use_continuous_collision_detection(bool p_enable);
	bool is_using_continuous_collision_detection() const { return continuous_cd; }

	void add_central_force(const Vector3 &p_force);
	void add_force(const Vector3 &p_force, const Vector3 &p_position);
	void add_torque(const Vector3 &p_torque);
	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_impulse(const Vector3 &p_position, const Vector3 &p_impulse);
	void apply_torque_impulse(const Vector3 &p_impulse);

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool get_axis_lock(PhysicsServer::BodyAxis p_axis) const;

	String get_configuration_warning() const override;
};

#endif // QV_RIGID_BODY_H
