#ifndef QV_VEHICLE_BODY_H
#define QV_VEHICLE_BODY_H

// VehicleBody: a rigid body driven as a ray-cast car. It has no wheel
// colliders: once per physics step it casts one ray per wheel along the
// suspension, turns the hits into spring, damper, drive, brake and side
// friction impulses on the chassis, then spins the wheels and moves the
// wheel nodes to where the simulation put them.
// VehicleWheel: one wheel, a direct child of the vehicle. It holds its
// settings and the run-time state the vehicle's step writes; it takes its
// mounting from its own local transform each time it enters the tree.

#include "core/templates/local_vector.h"
#include "core/templates/set.h"
#include "scene/3d/spatial.h"
#include "scene/physics_3d/rigid_body.h"

class VehicleBody;

class VehicleWheel : public Spatial {
	QVCLASS(VehicleWheel, Spatial);

	friend class VehicleBody;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Mounting and settings. The three mounting fields are in vehicle space
	// and are captured when the wheel enters the tree.
	Transform world_transform; // simulated placement, set at the start of each step
	bool use_as_traction = false;
	bool use_as_steering = false;
	Vector3 chassis_connection_point;
	Vector3 wheel_direction; // unit length, or zero
	Vector3 wheel_axle; // unit length, or zero
	float wheel_rest_length = 0.15f;
	float suspension_travel_cm = 500; // centimetres; the property is in metres
	float wheel_radius = 0.5f;
	float suspension_stiffness = 5.88f;
	float damping_compression = 0.83f;
	float damping_relaxation = 0.88f;
	float wheel_friction_slip = 10.5f;
	float suspension_max_force = 6000;
	float steering = 0;

	// Run-time state written by the vehicle's step; kept between steps.
	float rotation = 0;
	float delta_rotation = 0;
	float rpm = 0;
	float wheel_roll_influence = 0.1f;
	float engine_force = 0;
	float brake = 0;
	float clipped_inv_contact_dot = 1.0f;
	float suspension_relative_velocity = 0;
	float suspension_force = 0; // >= 0
	float skidinfo = 1;
	Vector3 contact_normal;
	Vector3 contact_point;
	// The first step reads it before any ray has set it: the wheel starts
	// at rest.
	float suspension_length = 0.15f;
	Vector3 hard_point;
	Vector3 wheel_direction_world;
	Vector3 wheel_axle_world;
	bool in_contact = false;
	// The body the last ray hit, or 0. Held by id: the ground may be freed
	// between the ray cast and the friction phase.
	ObjectID ground_body = 0;

	void set_radius(float p_radius) { wheel_radius = p_radius; }
	float get_radius() const { return wheel_radius; }
	void set_suspension_rest_length(float p_length) { wheel_rest_length = p_length; }
	float get_suspension_rest_length() const { return wheel_rest_length; }
	void set_suspension_travel(float p_length) { suspension_travel_cm = float(double(p_length) / 0.01); }
	float get_suspension_travel() const { return float(double(suspension_travel_cm) * 0.01); }
	void set_suspension_stiffness(float p_value) { suspension_stiffness = p_value; }
	float get_suspension_stiffness() const { return suspension_stiffness; }
	void set_suspension_max_force(float p_value) { suspension_max_force = p_value; }
	float get_suspension_max_force() const { return suspension_max_force; }
	void set_damping_compression(float p_value) { damping_compression = p_value; }
	float get_damping_compression() const { return damping_compression; }
	void set_damping_relaxation(float p_value) { damping_relaxation = p_value; }
	float get_damping_relaxation() const { return damping_relaxation; }
	void set_use_as_traction(bool p_enable) { use_as_traction = p_enable; }
	bool is_used_as_traction() const { return use_as_traction; }
	void set_use_as_steering(bool p_enable) { use_as_steering = p_enable; }
	bool is_used_as_steering() const { return use_as_steering; }
	void set_friction_slip(float p_value) { wheel_friction_slip = p_value; }
	float get_friction_slip() const { return wheel_friction_slip; }
	bool is_in_contact() const { return in_contact; }
	void set_roll_influence(float p_value) { wheel_roll_influence = p_value; }
	float get_roll_influence() const { return wheel_roll_influence; }
	float get_skidinfo() const { return skidinfo; }
	float get_rpm() const { return rpm; }
	void set_engine_force(float p_value) { engine_force = p_value; }
	float get_engine_force() const { return engine_force; }
	void set_brake(float p_value) { brake = p_value; }
	float get_brake() const { return brake; }
	void set_steering(float p_value) { steering = p_value; }
	float get_steering() const { return steering; }

	String get_configuration_warning() const override;
};

class VehicleBody : public RigidBody {
	QVCLASS(VehicleBody, RigidBody);

	friend class VehicleWheel;

	float engine_force = 0;
	float brake = 0;
	float steering = 0; // radians
	Set<RID> ray_exclude; // the vehicle's own body, so its rays never hit it
	// Working storage of the friction phase, one entry per wheel; members
	// only so that a step with an unchanged wheel count does not allocate.
	LocalVector<Vector3> forward_dirs;
	LocalVector<Vector3> axle_dirs;
	LocalVector<float> forward_impulses;
	LocalVector<float> side_impulses;
	LocalVector<VehicleWheel *> wheels; // not owned: child nodes, in order of registration

	void _update_wheel_transform(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state);
	void _place_wheels(PhysicsDirectBodyState *p_state);
	void _cast_wheel_ray(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state);
	void _apply_suspension(PhysicsDirectBodyState *p_state);
	void _apply_friction(PhysicsDirectBodyState *p_state);
	void _spin_wheels(PhysicsDirectBodyState *p_state);

protected:
	static void _bind_methods();

public:
	void _direct_state_changed(Object *p_state) override;

	void set_engine_force(float p_force);
	float get_engine_force() const { return engine_force; }
	void set_brake(float p_brake);
	float get_brake() const { return brake; }
	void set_steering(float p_steering);
	float get_steering() const { return steering; }

	int get_wheel_count() const { return int(wheels.size()); }
	VehicleWheel *get_wheel(int p_index) const {
		ERR_FAIL_INDEX_V(p_index, int(wheels.size()), nullptr);
		return wheels[p_index];
	}

	VehicleBody();
};

#endif // QV_VEHICLE_BODY_H
