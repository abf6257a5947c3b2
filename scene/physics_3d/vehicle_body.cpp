/*
 * Drives a car-like rigid body whose wheels are rays, not colliding bodies. Wheels register with
 * their parent vehicle when they enter the tree, and the vehicle then does all the work in its
 * physics state callback. Each step it places the wheels, casts their rays, and turns the results
 * into suspension, friction and spin, in that order. The stages communicate through fields on the
 * wheels: the ray fills in contact data, suspension turns it into a load, and friction uses that
 * load as its grip limit. Suspension length and rotation carry over to the next step's placement.
 */
#include "scene/physics_3d/vehicle_body.h"

#include "core/object/class_db.h"
#include "servers/physics_server.h"

// ---- VehicleWheel ----

void VehicleWheel::_notification(int p_what) {
	// Only a direct child of a vehicle takes part; under any other parent the wheel ignores its
	// notifications.
	VehicleBody *vehicle = Object::cast_to<VehicleBody>(get_parent());
	if (!vehicle) {
		return;
	}
	if (p_what == NOTIFICATION_ENTER_TREE) {
		vehicle->wheels.push_back(this);
		// The mount is read once, on entry, because the physics callback later overwrites this
		// node's transform with the suspended, steered and spun pose. The suspension points along
		// the mount's local -Y and the axle along its +X.
		const Transform mount = get_transform();
		chassis_connection_point = mount.origin;
		wheel_direction = -mount.basis.get_axis(1).normalized();
		wheel_axle = mount.basis.get_axis(0).normalized();
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		// The vehicle keeps plain pointers and dereferences them every step, so a departing wheel
		// has to leave the list.
		const int64_t at = vehicle->wheels.find(this);
		if (at >= 0) {
			vehicle->wheels.remove(at);
		}
	}
}

String VehicleWheel::get_configuration_warning() const {
	String warning = Spatial::get_configuration_warning();
	if (Object::cast_to<VehicleBody>(get_parent())) {
		return warning;
	}
	if (!warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void VehicleWheel::_bind_methods() {
	ClassDB::bind_method("set_radius", &VehicleWheel::set_radius);
	ClassDB::bind_method("get_radius", &VehicleWheel::get_radius);
	ClassDB::bind_method("set_suspension_rest_length", &VehicleWheel::set_suspension_rest_length);
	ClassDB::bind_method("get_suspension_rest_length", &VehicleWheel::get_suspension_rest_length);
	ClassDB::bind_method("set_suspension_travel", &VehicleWheel::set_suspension_travel);
	ClassDB::bind_method("get_suspension_travel", &VehicleWheel::get_suspension_travel);
	ClassDB::bind_method("set_suspension_stiffness", &VehicleWheel::set_suspension_stiffness);
	ClassDB::bind_method("get_suspension_stiffness", &VehicleWheel::get_suspension_stiffness);
	ClassDB::bind_method("set_suspension_max_force", &VehicleWheel::set_suspension_max_force);
	ClassDB::bind_method("get_suspension_max_force", &VehicleWheel::get_suspension_max_force);
	ClassDB::bind_method("set_damping_compression", &VehicleWheel::set_damping_compression);
	ClassDB::bind_method("get_damping_compression", &VehicleWheel::get_damping_compression);
	ClassDB::bind_method("set_damping_relaxation", &VehicleWheel::set_damping_relaxation);
	ClassDB::bind_method("get_damping_relaxation", &VehicleWheel::get_damping_relaxation);
	ClassDB::bind_method("set_use_as_traction", &VehicleWheel::set_use_as_traction);
	ClassDB::bind_method("is_used_as_traction", &VehicleWheel::is_used_as_traction);
	ClassDB::bind_method("set_use_as_steering", &VehicleWheel::set_use_as_steering);
	ClassDB::bind_method("is_used_as_steering", &VehicleWheel::is_used_as_steering);
	ClassDB::bind_method("set_friction_slip", &VehicleWheel::set_friction_slip);
	ClassDB::bind_method("get_friction_slip", &VehicleWheel::get_friction_slip);
	ClassDB::bind_method("is_in_contact", &VehicleWheel::is_in_contact);
	ClassDB::bind_method("set_roll_influence", &VehicleWheel::set_roll_influence);
	ClassDB::bind_method("get_roll_influence", &VehicleWheel::get_roll_influence);
	ClassDB::bind_method("get_skidinfo", &VehicleWheel::get_skidinfo);
	ClassDB::bind_method("get_rpm", &VehicleWheel::get_rpm);
	ClassDB::bind_method("set_engine_force", &VehicleWheel::set_engine_force);
	ClassDB::bind_method("get_engine_force", &VehicleWheel::get_engine_force);
	ClassDB::bind_method("set_brake", &VehicleWheel::set_brake);
	ClassDB::bind_method("get_brake", &VehicleWheel::get_brake);
	ClassDB::bind_method("set_steering", &VehicleWheel::set_steering);
	ClassDB::bind_method("get_steering", &VehicleWheel::get_steering);

	// The vehicle's setters write into these same three values: brake on every registered wheel,
	// engine force and steering only on wheels flagged for traction or steering. A value set on
	// one wheel lasts until the next such call on the body.
	ADD_GROUP("Per-Wheel Motion", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "engine_force", PROPERTY_HINT_RANGE, "0.00,1024.0,0.01,or_greater"), "set_engine_force", "get_engine_force");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "brake", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_brake", "get_brake");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "steering", PROPERTY_HINT_RANGE, "-180,180.0,0.01"), "set_steering", "get_steering");
	ADD_GROUP("VehicleBody Motion", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_as_traction"), "set_use_as_traction", "is_used_as_traction");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_as_steering"), "set_use_as_steering", "is_used_as_steering");
	ADD_GROUP("Wheel", "wheel_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_roll_influence"), "set_roll_influence", "get_roll_influence");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_radius"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_rest_length"), "set_suspension_rest_length", "get_suspension_rest_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_friction_slip"), "set_friction_slip", "get_friction_slip");
	ADD_GROUP("Suspension", "suspension_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_travel"), "set_suspension_travel", "get_suspension_travel");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_stiffness"), "set_suspension_stiffness", "get_suspension_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_max_force"), "set_suspension_max_force", "get_suspension_max_force");
	ADD_GROUP("Damping", "damping_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_compression"), "set_damping_compression", "get_damping_compression");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_relaxation"), "set_damping_relaxation", "get_damping_relaxation");
}

// ---- VehicleBody ----

VehicleBody::VehicleBody() {
	set_mass(40);
	// Each wheel ray starts above its mount point, where the chassis itself may be, so the
	// vehicle's own body is excluded from the hits.
	ray_exclude.insert(get_rid());
}

// Copies the force to the traction wheels registered at the time of the call. A wheel that joins
// later, or is flagged later, keeps its own value until this is called again.
void VehicleBody::set_engine_force(float p_force) {
	engine_force = p_force;
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel *wheel = wheels[i];
		if (wheel->use_as_traction) {
			wheel->engine_force = p_force;
		}
	}
}

void VehicleBody::set_brake(float p_brake) {
	brake = p_brake;
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel *wheel = wheels[i];
		wheel->brake = p_brake;
	}
}

void VehicleBody::set_steering(float p_steering) {
	steering = p_steering;
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel *wheel = wheels[i];
		if (wheel->use_as_steering) {
			wheel->steering = p_steering;
		}
	}
}

// The chassis velocity at a world point.
static Vector3 vehicle_point_velocity(PhysicsDirectBodyState *p_state, const Vector3 &p_point) {
	return p_state->get_linear_velocity() + p_state->get_angular_velocity().cross(p_point - p_state->get_transform().origin);
}

// The ground's velocity at a world point and its inverse mass; a freed or
// absent ground is still.
static void vehicle_ground_motion(ObjectID p_ground, const Vector3 &p_point, Vector3 &r_velocity, real_t &r_inverse_mass) {
	PhysicsBody *ground = Object::cast_to<PhysicsBody>(ObjectDB::get_instance(p_ground));
	if (!ground) {
		r_velocity = Vector3();
		// Zero inverse mass stands for an immovable ground, so the sideways mass term in
		// _apply_friction comes down to the vehicle's mass alone.
		r_inverse_mass = 0;
		return;
	}
	r_velocity = ground->get_linear_velocity() + ground->get_angular_velocity().cross(p_point - ground->get_global_transform().origin);
	r_inverse_mass = ground->get_inverse_mass();
}

// Carries the mount, captured in chassis space, into world space for the current body state. It
// also clears in_contact, so the flag holds again only after _cast_wheel_ray has found a hit.
void VehicleBody::_update_wheel_transform(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state) {
	p_wheel.in_contact = false;
	const Transform chassis = p_state->get_transform();
	p_wheel.hard_point = chassis.xform(p_wheel.chassis_connection_point);
	p_wheel.wheel_direction_world = chassis.basis.xform(p_wheel.wheel_direction).normalized();
	p_wheel.wheel_axle_world = chassis.basis.xform(p_wheel.wheel_axle).normalized();
}

// Places each wheel with the suspension length the previous ray left.
void VehicleBody::_place_wheels(PhysicsDirectBodyState *p_state) {
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		_update_wheel_transform(wheel, p_state);
		const Vector3 up = -wheel.wheel_direction_world;
		const Vector3 right = wheel.wheel_axle_world;
		// For an upright chassis this is Y x X = -Z, so fwd points towards the chassis's local -Z.
		const Vector3 fwd = up.cross(right).normalized();
		Basis steer;
		steer.set_axis_angle(up, wheel.steering);
		Basis spin;
		spin.set_axis_angle(right, wheel.rotation);
		// Columns right, up, fwd: a mirrored basis, which the wheel node shows.
		Basis frame;
		frame.set_axis(0, right);
		frame.set_axis(1, up);
		frame.set_axis(2, fwd);
		// Read right to left: the wheel spins about its axle first, then that result is steered
		// about the suspension axis. Swapping the two would spin a steered wheel about the
		// unsteered axle. The centre hangs below the mount by the suspension length.
		wheel.world_transform = Transform(steer * spin * frame, wheel.hard_point + wheel.wheel_direction_world * wheel.suspension_length);
	}
}

// Casts from one radius above the mount to the rest length plus one radius below it, and stores
// what the later stages need. A miss leaves a fully extended wheel with the normal pointing back
// up the suspension.
void VehicleBody::_cast_wheel_ray(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state) {
	_update_wheel_transform(p_wheel, p_state);
	const real_t raylen = p_wheel.wheel_rest_length + p_wheel.wheel_radius;
	const Vector3 end = p_wheel.hard_point + p_wheel.wheel_direction_world * raylen;
	const Vector3 start = p_wheel.hard_point - p_wheel.wheel_direction_world * p_wheel.wheel_radius;
	p_wheel.contact_point = end;
	PhysicsDirectSpaceState *space = p_state->get_space_state();
	PhysicsDirectSpaceState::RayResult hit;
	const bool hits = space && space->intersect_ray(start, end, hit, ray_exclude, 0xFFFFFFFF, true, false, false);
	p_wheel.ground_body = 0;
	if (!hits) {
		p_wheel.in_contact = false;
		p_wheel.suspension_length = p_wheel.wheel_rest_length;
		p_wheel.suspension_relative_velocity = 0;
		p_wheel.contact_normal = -p_wheel.wheel_direction_world;
		p_wheel.clipped_inv_contact_dot = 1.0f;
		return;
	}
	// The ratio is scaled by raylen, not by the ray's full length: a hit
	// at the far end gives the rest length.
	const real_t param = (hit.position - start).length() / (end - start).length();
	// With rest length 0.15 and radius 0.5, raylen is 0.65 and the whole ray is 1.15 long. A hit
	// 0.92 along it gives param 0.8 and a length of 0.65 * 0.8 - 0.5 = 0.02, before the travel
	// limits below.
	p_wheel.suspension_length = raylen * param - p_wheel.wheel_radius;
	p_wheel.contact_normal = hit.normal;
	p_wheel.in_contact = true;
	// The ground is kept by id, so that vehicle_ground_motion can look it up again when friction
	// needs it. A collider that is not a PhysicsBody leaves 0 and counts as still.
	if (Object::cast_to<PhysicsBody>(hit.collider)) {
		p_wheel.ground_body = hit.collider->get_instance_id();
	}
	// Travel is in centimetres, the lengths are not: 10 with a rest length of 0.15 limits the
	// suspension to 0.05 through 0.25.
	const real_t travel = p_wheel.suspension_travel_cm * 0.01f;
	if (p_wheel.wheel_rest_length - travel > p_wheel.suspension_length) {
		p_wheel.suspension_length = p_wheel.wheel_rest_length - travel;
	}
	if (p_wheel.suspension_length > p_wheel.wheel_rest_length + travel) {
		p_wheel.suspension_length = p_wheel.wheel_rest_length + travel;
	}
	p_wheel.contact_point = hit.position;
	// d is -1 when the ray meets the surface head-on and nears 0 as the surface turns parallel to
	// the ray. The factor -1 / d makes up for the slant: a 60 degree slope gives d = -0.5 and a
	// factor of 2. From -0.1 upwards it is held at 10, which also keeps the division away from
	// zero.
	const real_t d = p_wheel.contact_normal.dot(p_wheel.wheel_direction_world);
	if (d >= -0.1f) {
		p_wheel.clipped_inv_contact_dot = 10.0f;
		p_wheel.suspension_relative_velocity = 0;
	} else {
		p_wheel.clipped_inv_contact_dot = -1 / d;
		// Negative while the chassis approaches the surface and positive while it moves away;
		// _apply_suspension picks its damping by this sign.
		p_wheel.suspension_relative_velocity = p_wheel.contact_normal.dot(vehicle_point_velocity(p_state, p_wheel.contact_point)) * p_wheel.clipped_inv_contact_dot;
	}
}

void VehicleBody::_apply_suspension(PhysicsDirectBodyState *p_state) {
	const real_t mass = get_mass();
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.in_contact) {
			wheel.suspension_force = 0;
			continue;
		}
		// Spring force per unit of mass; it is multiplied by the mass below, so the same stiffness
		// suits light and heavy bodies. With rest length 0.15, length 0.05, stiffness 5, a factor
		// of 1, no relative velocity and mass 40, the result is 0.1 * 5 * 40 = 20.
		real_t force = (wheel.wheel_rest_length - wheel.suspension_length) * wheel.suspension_stiffness * wheel.clipped_inv_contact_dot;
		const real_t damping = wheel.suspension_relative_velocity < 0 ? wheel.damping_compression : wheel.damping_relaxation;
		// Subtracting a negative velocity adds force under compression, while rebound takes force
		// away.
		force -= wheel.suspension_relative_velocity * damping;
		force *= mass;
		// The suspension can push the chassis off the ground but never pull it down.
		wheel.suspension_force = force < 0 ? 0 : force;
	}
	const real_t step = p_state->get_step();
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		// The maximum limits only this impulse. suspension_force itself stays uncapped, and
		// _apply_friction computes the grip from it. An airborne wheel has force 0 here.
		const real_t f = MIN(wheel.suspension_max_force, wheel.suspension_force);
		p_state->apply_impulse(wheel.contact_point - p_state->get_transform().origin, wheel.contact_normal * f * step);
	}
}

// Works out sideways and forward impulses for all wheels, scales them down to the available grip,
// and applies them only at the end. No wheel's friction impulse can therefore alter the velocities
// another wheel's calculation reads. The four arrays share the index of the wheel list.
void VehicleBody::_apply_friction(PhysicsDirectBodyState *p_state) {
	const uint32_t count = wheels.size();
	if (count == 0) {
		return;
	}
	const real_t step = p_state->get_step();
	const real_t mass = get_mass();
	forward_dirs.resize(count);
	axle_dirs.resize(count);
	forward_impulses.resize(count);
	side_impulses.resize(count);
	// The sideways pass skips airborne wheels, so without this reset their entries could still
	// hold an earlier step's impulses.
	for (uint32_t i = 0; i < count; i++) {
		side_impulses[i] = 0;
		forward_impulses[i] = 0;
	}

	// Sideways: the impulse that cancels a share of the slide along the
	// steered axle.
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.in_contact) {
			continue;
		}
		const Vector3 n = wheel.contact_normal;
		// The steered axle comes from the pose _place_wheels built this step. It is flattened into
		// the contact plane, so the sideways impulse does not push into or off the ground.
		Vector3 axle = wheel.world_transform.basis.get_axis(0);
		axle = (axle - n * axle.dot(n)).normalized();
		axle_dirs[i] = axle;
		// On flat ground with the wheels straight this is local -Z, which is why the engine
		// impulse below is negated: a positive force drives the vehicle towards +Z.
		forward_dirs[i] = n.cross(axle).normalized();
		if (axle.length_squared() > 1.1f) {
			side_impulses[i] = 0;
			continue;
		}
		Vector3 ground_velocity;
		real_t ground_inverse_mass;
		vehicle_ground_motion(wheel.ground_body, wheel.contact_point, ground_velocity, ground_inverse_mass);
		const real_t rel = axle.dot(vehicle_point_velocity(p_state, wheel.contact_point) - ground_velocity);
		// The share of the slide cancelled per step is at most 0.2. At a step of 1/60, a roll
		// influence of 0.1 gives about 0.167, while 0.05 would give 0.333 and so stays at 0.2.
		real_t damping = 0.2f;
		if (wheel.wheel_roll_influence > 0 && !(step / wheel.wheel_roll_influence > 0.2f)) {
			damping = step / wheel.wheel_roll_influence;
		}
		// The combined mass of vehicle and ground: 40 against a still ground gives 40, against a
		// movable body of 40 it gives 1 / (0.025 + 0.025) = 20.
		const float mass_term = float(1.0 / (double(ground_inverse_mass) + 1.0 / double(mass)));
		side_impulses[i] = (-damping * rel) * mass_term;
	}

	// Driving or braking along the ground, then the slip limit.
	bool sliding = false;
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		real_t rolling = 0;
		if (wheel.in_contact) {
			// Engine force takes precedence: the brake acts only on a wheel whose engine force is
			// exactly 0.
			if (wheel.engine_force != 0) {
				rolling = -wheel.engine_force * step;
			} else {
				const real_t max_impulse = wheel.brake;
				const Vector3 r = wheel.contact_point - p_state->get_transform().origin;
				const Vector3 f = forward_dirs[i];
				const Basis inertia = p_state->get_inverse_inertia_tensor();
				// The inverse mass felt at the contact point along f, including how readily the
				// chassis turns when pushed there.
				const real_t denom = p_state->get_inverse_mass() + f.dot(inertia.xform_inv(r.cross(f)).cross(r));
				Vector3 ground_velocity;
				real_t ground_inverse_mass;
				vehicle_ground_motion(wheel.ground_body, wheel.contact_point, ground_velocity, ground_inverse_mass);
				const real_t vrel = f.dot(vehicle_point_velocity(p_state, wheel.contact_point) - ground_velocity);
				// -vrel / denom would stop the contact point relative to the ground in one go; the
				// brake value caps it. The cap is an impulse and is not scaled by the step. With
				// brake 0 the wheel rolls freely.
				rolling = CLAMP(-vrel / denom, -max_impulse, max_impulse);
			}
		}
		forward_impulses[i] = 0;
		wheel.skidinfo = 1;
		if (wheel.in_contact) {
			// Grip grows with the load on the wheel, so _apply_suspension must have run first in
			// this step.
			const real_t max_imp = wheel.suspension_force * step * wheel.wheel_friction_slip;
			forward_impulses[i] = rolling;
			const real_t x = rolling * 0.5f;
			const real_t y = side_impulses[i];
			const real_t impulse_sq = x * x + y * y;
			if (impulse_sq > max_imp * max_imp) {
				sliding = true;
				// Forward impulse counts at half weight. With max_imp 3, rolling 8 and sideways 3,
				// the combined size is sqrt(16 + 9) = 5 and skidinfo becomes 0.6; 1 means full
				// grip.
				wheel.skidinfo *= max_imp / Math::sqrt(impulse_sq);
			}
		}
	}
	if (sliding) {
		for (uint32_t i = 0; i < wheels.size(); i++) {
			VehicleWheel &wheel = *wheels[i];
			if (side_impulses[i] != 0 && wheel.skidinfo < 1) {
				// Both parts shrink by the same ratio, which keeps the direction of the combined
				// impulse.
				forward_impulses[i] *= wheel.skidinfo;
				side_impulses[i] *= wheel.skidinfo;
			}
		}
	}

	// The ground takes no impulse.
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		const Transform chassis = p_state->get_transform();
		Vector3 r = wheel.contact_point - chassis.origin;
		if (forward_impulses[i] != 0) {
			p_state->apply_impulse(r, forward_dirs[i] * forward_impulses[i]);
		}
		if (side_impulses[i] != 0) {
			// Lifting the point towards the body's height takes away the
			// roll torque the influence does not keep.
			const Vector3 u = chassis.basis.get_axis(1);
			// For a contact 0.5 below the origin and an influence of 0.1, the point is raised by
			// 0.45 and the impulse acts only 0.05 below. Influence 1 leaves the point at the
			// contact.
			r -= u * (u.dot(r) * (1 - wheel.wheel_roll_influence));
			p_state->apply_impulse(r, axle_dirs[i] * side_impulses[i]);
		}
	}
}

// An airborne wheel keeps spinning and slows by a hundredth per step.
void VehicleBody::_spin_wheels(PhysicsDirectBodyState *p_state) {
	const real_t step = p_state->get_step();
	// In no time no wheel turns or slows, and the speed stays as it was:
	// the turn over a step of 0 would be an infinite or NaN speed.
	if (step == 0) {
		return;
	}
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		real_t delta = wheel.delta_rotation;
		if (wheel.in_contact) {
			const Vector3 n = wheel.contact_normal;
			Vector3 fw = p_state->get_transform().basis.get_axis(2);
			fw -= n * fw.dot(n);
			// The angle rolled in this step, in radians, from the mount's speed along the
			// chassis's +Z flattened into the ground. At speed 10, radius 0.5 and a step of 1/60
			// it is about 0.333.
			delta = fw.dot(vehicle_point_velocity(p_state, wheel.hard_point)) * step / wheel.wheel_radius;
		}
		wheel.rotation += delta;
		// Radians per second to turns per minute: 20 rad/s is about 191.
		wheel.rpm = float(double(delta / step) * 60 / 6.283185307179586);
		// Matters only in the air, since a wheel in contact computes its turn afresh.
		wheel.delta_rotation = delta * 0.99f;
	}
}

void VehicleBody::_direct_state_changed(Object *p_state) {
	PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	// The id is taken before the base call, since the check afterwards must not touch a vehicle
	// that may be gone.
	const ObjectID self = get_instance_id();
	RigidBody::_direct_state_changed(p_state);
	// The base refuses what is not a body state; its signals and script may
	// free this vehicle.
	if (!state || !ObjectDB::get_instance(self)) {
		return;
	}
	// Paired with the null call at the end; a return added in between has to clear the state as
	// well.
	_set_direct_state(state);
	// Runs before the rays, so the pose shown uses the previous step's suspension length, and
	// friction finds the steered axle ready.
	_place_wheels(state);
	const Transform to_local = state->get_transform().inverse();
	for (uint32_t i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		_cast_wheel_ray(wheel, state);
		// The wheels are children of the vehicle, so their world pose is converted to chassis
		// space before it is stored on the node.
		wheel.set_transform(to_local * wheel.world_transform);
	}
	_apply_suspension(state);
	_apply_friction(state);
	_spin_wheels(state);
	_set_direct_state(nullptr);
}

void VehicleBody::_bind_methods() {
	ClassDB::bind_method("set_engine_force", &VehicleBody::set_engine_force);
	ClassDB::bind_method("get_engine_force", &VehicleBody::get_engine_force);
	ClassDB::bind_method("set_brake", &VehicleBody::set_brake);
	ClassDB::bind_method("get_brake", &VehicleBody::get_brake);
	ClassDB::bind_method("set_steering", &VehicleBody::set_steering);
	ClassDB::bind_method("get_steering", &VehicleBody::get_steering);

	ADD_GROUP("Motion", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "engine_force", PROPERTY_HINT_RANGE, "0.00,1024.0,0.01,or_greater"), "set_engine_force", "get_engine_force");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "brake", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_brake", "get_brake");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "steering", PROPERTY_HINT_RANGE, "-180,180.0,0.01"), "set_steering", "get_steering");
}
