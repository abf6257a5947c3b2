/*
 * Passes a rigid body's settings, velocities, forces and locks on to the physics server, and takes
 * the simulated state back through _direct_state_changed. While that callback runs, direct_state
 * is set and the velocity setters write to it; at other times they write to the server. The fields
 * for mass and velocity are the node's copies, which the getters answer from without asking the
 * server. Forces, impulses and axis locks leave no copy here.
 */
#include "scene/physics_3d/rigid_body.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/physics_common/body_contact_monitor.h"

static PhysicsServer *_rb3d_ps() {
	return PhysicsServer::get_singleton();
}

void RigidBody::set_mass(real_t p_mass) {
	// A mass of 0 or below is refused before the field or the server sees it, because
	// get_inverse_mass divides by the field: a mass of 4 gives 0.25.
	ERR_FAIL_COND(p_mass <= 0);
	mass = p_mass;
	_rb3d_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
}

// Read at every call: the setting may change while the game runs.
static real_t _rb3d_gravity() {
	return real_t(GLOBAL_DEF("physics/3d/default_gravity", 9.8));
}

void RigidBody::set_weight(real_t p_weight) {
	const real_t gravity = _rb3d_gravity();
	// Without gravity a weight of 0 or more would give a NaN or infinite
	// mass, which the server divides by and so spoils the body's centre of
	// mass and inertia. Every mass weighs 0 then: a weight of 0 is what the
	// body already weighs, and no mass gives a positive weight. A negative
	// weight gives a negative mass, which set_mass refuses.
	if (gravity == 0 && !(p_weight < 0)) {
		// The test !(p_weight < 0) also lets a NaN weight in, which p_weight >= 0 would not, so
		// NaN ends in this error instead of reaching set_mass. A weight of exactly 0 passes on to
		// the silent return.
		ERR_FAIL_COND_MSG(p_weight != 0, "A rigid body has no weight while the default gravity is 0.");
		return;
	}
	// The weight itself is not stored. At a gravity of 9.8 a weight of 19.6 becomes a mass of 2,
	// and that mass stays if the setting changes later.
	set_mass(p_weight / gravity);
}

real_t RigidBody::get_weight() const {
	// Worked out at each read, so it follows the setting: a mass of 2 weighs 19.6 at a gravity of
	// 9.8 and 9.8 at 4.9.
	return mass * _rb3d_gravity();
}

// Inside the callback the velocities go to the direct state, which the
// next step integrates; outside it to the server, which wakes the body.
void RigidBody::set_linear_velocity(const Vector3 &p_velocity) {
	// The field is written on both paths, so the getter returns the new value at once, without
	// waiting for the next state report.
	linear_velocity = p_velocity;
	if (direct_state) {
		direct_state->set_linear_velocity(linear_velocity);
	} else {
		_rb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
	}
}

// Takes the same two paths as set_linear_velocity, chosen by whether the state callback is
// running.
void RigidBody::set_angular_velocity(const Vector3 &p_velocity) {
	angular_velocity = p_velocity;
	if (direct_state) {
		direct_state->set_angular_velocity(angular_velocity);
	} else {
		_rb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
	}
}

// Replaces the velocity's component along the axis with the axis itself.
void RigidBody::set_axis_velocity(const Vector3 &p_axis) {
	// During the callback a script may have changed the velocity on the direct state itself, which
	// the field does not show, so the direct state is asked.
	Vector3 v = direct_state ? direct_state->get_linear_velocity() : linear_velocity;
	// A zero axis has no direction; with a zero vector in its place, the two steps below leave the
	// velocity unchanged.
	const Vector3 axis = p_axis.length() == 0 ? Vector3() : p_axis.normalized();
	// With v = (3, -2, 1) and p_axis = (0, 5, 0), the unit axis is (0, 1, 0) and the dot product
	// -2. Taking that part out leaves (3, 0, 1), and adding p_axis gives (3, 5, 1).
	v -= axis * axis.dot(v);
	v += p_axis;
	if (direct_state) {
		set_linear_velocity(v);
	} else {
		// The server receives the axis, not v, and applies it to the body's own velocity. The
		// node's copy is set by hand to match, until the next state report replaces it.
		_rb3d_ps()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

void RigidBody::set_use_continuous_collision_detection(bool p_enable) {
	continuous_cd = p_enable;
	_rb3d_ps()->body_set_enable_continuous_collision_detection(get_rid(), p_enable);
}

// Forces and impulses go straight to the server and do not touch the velocity fields; their effect
// shows in the getters after the next state report.
void RigidBody::add_central_force(const Vector3 &p_force) {
	_rb3d_ps()->body_add_central_force(get_rid(), p_force);
}

void RigidBody::add_force(const Vector3 &p_force, const Vector3 &p_position) {
	_rb3d_ps()->body_add_force(get_rid(), p_force, p_position);
}

void RigidBody::add_torque(const Vector3 &p_torque) {
	_rb3d_ps()->body_add_torque(get_rid(), p_torque);
}

void RigidBody::apply_central_impulse(const Vector3 &p_impulse) {
	_rb3d_ps()->body_apply_central_impulse(get_rid(), p_impulse);
}

// The position comes first here but second in add_force. Both arguments are Vector3, so swapping
// them compiles without a word.
void RigidBody::apply_impulse(const Vector3 &p_position, const Vector3 &p_impulse) {
	_rb3d_ps()->body_apply_impulse(get_rid(), p_position, p_impulse);
}

void RigidBody::apply_torque_impulse(const Vector3 &p_impulse) {
	_rb3d_ps()->body_apply_torque_impulse(get_rid(), p_impulse);
}

void RigidBody::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	_rb3d_ps()->body_set_axis_lock(get_rid(), p_axis, p_lock);
}

// Asks the server, since the node has no field for the locks.
bool RigidBody::get_axis_lock(PhysicsServer::BodyAxis p_axis) const {
	return _rb3d_ps()->body_is_axis_locked(get_rid(), p_axis);
}

void RigidBody::_direct_state_changed(Object *p_state) {
	// Scripts can call this too: anything but a real body state would be
	// used as one below (a crash), so only a real one is taken.
	PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	// A null argument or an object of another class ends the call before any field has changed.
	ERR_FAIL_NULL(state);
	direct_state = state;
	// Neither the simulated transform nor what the script does to the
	// node's transform while integrating goes back to the server.
	set_ignore_transform_notification(true);
	// Transform, velocities and inertia are taken over before the script integrates, so the node's
	// getters already describe this step when the script reads them.
	set_global_transform(state->get_transform());
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	inverse_inertia_tensor = state->get_inverse_inertia_tensor();
	// On a false result the callback returns at once and touches no further member of the node;
	// the contact step below follows the same rule.
	if (!settings.take_sleeping_and_integrate(this, state, state->is_sleeping())) {
		return;
	}
	// Integration is over, so transform changes made from here on, also by handlers of the contact
	// signals, are again treated as moves of the body.
	set_ignore_transform_notification(false);
	if (contact_monitor && !contact_monitor->step(this, state)) {
		return;
	}
	// Cleared last, so velocities set while the contacts are reported still go to the direct
	// state.
	direct_state = nullptr;
}

void RigidBody::set_contact_monitor(bool p_enabled) {
	// The contact_monitor member also serves as the on/off state: _direct_state_changed skips the
	// contact step while it is null.
	BodyContactMonitor::set_contact_monitor(contact_monitor, this, p_enabled, "in_tree");
}

// A scaled rigid or character body adds only a separator: its own text is
// empty.
String RigidBody::get_configuration_warning() const {
	String warning = CollisionObject::get_configuration_warning();
	const Basis &b = get_transform().basis;
	bool scaled = false;
	for (int axis = 0; axis < 3; axis++) {
		// Measures the length of the basis axes, so rotation alone does not count. A scale of 1.04
		// passes, while 1.1 or 0.9 on a single axis is enough to mark the body as scaled.
		scaled = scaled || Math::abs(double(b.get_axis(axis).length()) - 1.0) > 0.05;
	}
	if ((mode == MODE_RIGID || mode == MODE_CHARACTER) && scaled && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

// The six axis-lock properties: name and server bit.
static const struct {
	// The name is what scenes store, and it starts with the prefix of the "Axis Lock" group opened
	// in _bind_methods.
	const char *name;
	PhysicsServer::BodyAxis axis;
} _rb3d_axis_locks[] = {
	{ "axis_lock_linear_x", PhysicsServer::BODY_AXIS_LINEAR_X },
	{ "axis_lock_linear_y", PhysicsServer::BODY_AXIS_LINEAR_Y },
	{ "axis_lock_linear_z", PhysicsServer::BODY_AXIS_LINEAR_Z },
	{ "axis_lock_angular_x", PhysicsServer::BODY_AXIS_ANGULAR_X },
	{ "axis_lock_angular_y", PhysicsServer::BODY_AXIS_ANGULAR_Y },
	{ "axis_lock_angular_z", PhysicsServer::BODY_AXIS_ANGULAR_Z },
};

void RigidBody::_bind_methods() {
	// Methods inherited from the template base pass through own(); those RigidBody declares itself
	// are bound directly.
	ClassDB::bind_method("set_mode", own(&RigidBody::set_mode));
	ClassDB::bind_method("get_mode", own(&RigidBody::get_mode));
	ClassDB::bind_method("set_mass", &RigidBody::set_mass);
	ClassDB::bind_method("get_mass", &RigidBody::get_mass);
	ClassDB::bind_method("set_weight", &RigidBody::set_weight);
	ClassDB::bind_method("get_weight", &RigidBody::get_weight);
	ClassDB::bind_method("set_friction", own(&RigidBody::set_friction));
	ClassDB::bind_method("get_friction", own(&RigidBody::get_friction));
	ClassDB::bind_method("set_bounce", own(&RigidBody::set_bounce));
	ClassDB::bind_method("get_bounce", own(&RigidBody::get_bounce));
	ClassDB::bind_method("set_physics_material_override", own(&RigidBody::set_physics_material_override));
	ClassDB::bind_method("get_physics_material_override", own(&RigidBody::get_physics_material_override));
	ClassDB::bind_method("_reload_physics_characteristics", own(&RigidBody::_reload_physics_characteristics));
	ClassDB::bind_method("set_linear_velocity", &RigidBody::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &RigidBody::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &RigidBody::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &RigidBody::get_angular_velocity);
	ClassDB::bind_method("get_inverse_inertia_tensor", &RigidBody::get_inverse_inertia_tensor);
	ClassDB::bind_method("set_gravity_scale", own(&RigidBody::set_gravity_scale));
	ClassDB::bind_method("get_gravity_scale", own(&RigidBody::get_gravity_scale));
	ClassDB::bind_method("set_linear_damp", own(&RigidBody::set_linear_damp));
	ClassDB::bind_method("get_linear_damp", own(&RigidBody::get_linear_damp));
	ClassDB::bind_method("set_angular_damp", own(&RigidBody::set_angular_damp));
	ClassDB::bind_method("get_angular_damp", own(&RigidBody::get_angular_damp));
	ClassDB::bind_method("set_max_contacts_reported", own(&RigidBody::set_max_contacts_reported));
	ClassDB::bind_method("get_max_contacts_reported", own(&RigidBody::get_max_contacts_reported));
	ClassDB::bind_method("set_use_custom_integrator", own(&RigidBody::set_use_custom_integrator));
	ClassDB::bind_method("is_using_custom_integrator", &RigidBody::is_using_custom_integrator);
	ClassDB::bind_method("set_contact_monitor", &RigidBody::set_contact_monitor);
	ClassDB::bind_method("is_contact_monitor_enabled", own(&RigidBody::is_contact_monitor_enabled));
	ClassDB::bind_method("set_use_continuous_collision_detection", &RigidBody::set_use_continuous_collision_detection);
	ClassDB::bind_method("is_using_continuous_collision_detection", &RigidBody::is_using_continuous_collision_detection);
	ClassDB::bind_method("set_axis_velocity", &RigidBody::set_axis_velocity);
	ClassDB::bind_method("add_central_force", &RigidBody::add_central_force);
	ClassDB::bind_method("add_force", &RigidBody::add_force);
	ClassDB::bind_method("add_torque", &RigidBody::add_torque);
	ClassDB::bind_method("apply_central_impulse", &RigidBody::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &RigidBody::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &RigidBody::apply_torque_impulse);
	ClassDB::bind_method("set_sleeping", own(&RigidBody::set_sleeping));
	ClassDB::bind_method("is_sleeping", own(&RigidBody::is_sleeping));
	ClassDB::bind_method("set_can_sleep", own(&RigidBody::set_can_sleep));
	ClassDB::bind_method("is_able_to_sleep", own(&RigidBody::is_able_to_sleep));
	// Bound although its name starts with an underscore, because a callback given by name is
	// looked up among the bound methods.
	ClassDB::bind_method("_direct_state_changed", &RigidBody::_direct_state_changed);
	ClassDB::bind_method("_body_enter_tree", own(&RigidBody::_body_enter_tree));
	ClassDB::bind_method("_body_exit_tree", own(&RigidBody::_body_exit_tree));
	ClassDB::bind_method("set_axis_lock", &RigidBody::set_axis_lock);
	ClassDB::bind_method("get_axis_lock", &RigidBody::get_axis_lock);
	ClassDB::bind_method("get_colliding_bodies", own(&RigidBody::get_colliding_bodies));

	_bind_signals_and_mode_properties();
	_bind_weight_to_integrator_properties();
	// Sits between the shared helpers because properties are listed in the order they are added.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "continuous_cd"), "set_use_continuous_collision_detection", "is_using_continuous_collision_detection");
	_bind_contact_and_sleep_properties();
	ADD_GROUP("Axis Lock", "axis_lock_");
	for (const auto &lock : _rb3d_axis_locks) {
		// One setter and getter pair serves the six properties: the index is passed as the first
		// argument, so setting axis_lock_linear_x calls set_axis_lock(BODY_AXIS_LINEAR_X, value).
		ADD_PROPERTYI(PropertyInfo(Variant::BOOL, lock.name), "set_axis_lock", "get_axis_lock", lock.axis);
	}
	_bind_velocity_properties(Variant::VECTOR3, Variant::VECTOR3);

	_bind_mode_constants();
}
