/*
 * Connects the node of a simulated 2D body with the physics server in both directions. Setters and
 * force calls go out at once under the body's RID; a step's result comes back through
 * _direct_state_changed, which copies transform and velocities into the node before the script
 * integrates and contacts are handled. The state pointer, set for that callback, decides where the
 * velocity setters write. Mass, velocities and the collision detection mode are mirrored in the
 * node, while inertia and applied forces are read back from the server. Friction, damping and
 * sleeping settings are inherited.
 */
#include "scene/2d/rigid_body_2d.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/physics_common/body_contact_monitor.h"

static Physics2DServer *_rb2d_ps() {
	return Physics2DServer::get_singleton();
}

void RigidBody2D::set_mass(real_t p_mass) {
	// Zero and negative masses are refused with an error, and both the node and the server keep
	// the previous mass.
	ERR_FAIL_COND(p_mass <= 0);
	mass = p_mass;
	_rb2d_ps()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_MASS, mass);
}

void RigidBody2D::set_inertia(real_t p_inertia) {
	// Zero is accepted here, unlike for the mass. The node keeps no copy, so get_inertia asks the
	// server for the value in force.
	ERR_FAIL_COND(p_inertia < 0);
	_rb2d_ps()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_INERTIA, p_inertia);
}

real_t RigidBody2D::get_inertia() const {
	return _rb2d_ps()->body_get_param(get_rid(), Physics2DServer::BODY_PARAM_INERTIA);
}

// The project gravity (98 by default), taken in tenths.
static real_t _rb2d_gravity_tenth() {
	return real_t(GLOBAL_DEF("physics/2d/default_gravity", 98)) / 10;
}

void RigidBody2D::set_weight(real_t p_weight) {
	// Weight is not stored: it is turned into a mass and back. With the default gravity the
	// divisor is 98 / 10 = 9.8, so a weight of 19.6 sets a mass of 2. A weight that gives a mass
	// of zero or less is refused by set_mass.
	set_mass(p_weight / _rb2d_gravity_tenth());
}

real_t RigidBody2D::get_weight() const {
	return mass * _rb2d_gravity_tenth();
}

// Inside the callback the velocities go to the direct state, which the
// next step integrates; outside it to the server, which wakes the body.
void RigidBody2D::set_linear_velocity(const Vector2 &p_velocity) {
	// The copy is updated on both paths, so the getter returns the new value at once, without
	// waiting for a step.
	linear_velocity = p_velocity;
	if (state) {
		state->set_linear_velocity(linear_velocity);
	} else {
		_rb2d_ps()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
	}
}

void RigidBody2D::set_angular_velocity(real_t p_velocity) {
	angular_velocity = p_velocity;
	if (state) {
		state->set_angular_velocity(angular_velocity);
	} else {
		_rb2d_ps()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
	}
}

void RigidBody2D::set_axis_velocity(const Vector2 &p_axis) {
	// Replaces the part of the velocity that lies along p_axis and keeps the part across it. With
	// a velocity of (3, 4) and p_axis (10, 0), the unit axis is (1, 0), the part removed is (3,
	// 0), and the result is (10, 4). The length of p_axis is the new speed along it.
	Vector2 v = state ? state->get_linear_velocity() : linear_velocity;
	const Vector2 axis = p_axis.normalized();
	v -= axis * axis.dot(v);
	v += p_axis;
	if (state) {
		set_linear_velocity(v);
	} else {
		// Outside the callback the server gets the axis itself and applies it to its own velocity;
		// the node stores its own result so that the getter agrees before the next step reports
		// back.
		_rb2d_ps()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

void RigidBody2D::set_continuous_collision_detection_mode(CCDMode p_mode) {
	ccd_mode = p_mode;
	// The mode is converted by number, so the values of CCDMode must stay equal to those of the
	// server's enum.
	_rb2d_ps()->body_set_continuous_collision_detection_mode(get_rid(), Physics2DServer::CCDMode(p_mode));
}

void RigidBody2D::apply_central_impulse(const Vector2 &p_impulse) {
	// Impulses and forces are passed on without a copy in the node. Any change of velocity they
	// cause shows in get_linear_velocity and get_angular_velocity once a step has reported it.
	_rb2d_ps()->body_apply_central_impulse(get_rid(), p_impulse);
}

void RigidBody2D::apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
	// The offset comes before the impulse, as in add_force; both are Vector2, so swapped arguments
	// would compile without complaint.
	_rb2d_ps()->body_apply_impulse(get_rid(), p_offset, p_impulse);
}

void RigidBody2D::apply_torque_impulse(float p_torque) {
	_rb2d_ps()->body_apply_torque_impulse(get_rid(), p_torque);
}

void RigidBody2D::set_applied_force(const Vector2 &p_force) {
	_rb2d_ps()->body_set_applied_force(get_rid(), p_force);
}

Vector2 RigidBody2D::get_applied_force() const {
	return _rb2d_ps()->body_get_applied_force(get_rid());
}

void RigidBody2D::set_applied_torque(float p_torque) {
	_rb2d_ps()->body_set_applied_torque(get_rid(), p_torque);
}

float RigidBody2D::get_applied_torque() const {
	return _rb2d_ps()->body_get_applied_torque(get_rid());
}

void RigidBody2D::add_central_force(const Vector2 &p_force) {
	_rb2d_ps()->body_add_central_force(get_rid(), p_force);
}

void RigidBody2D::add_force(const Vector2 &p_offset, const Vector2 &p_force) {
	_rb2d_ps()->body_add_force(get_rid(), p_offset, p_force);
}

void RigidBody2D::add_torque(float p_torque) {
	_rb2d_ps()->body_add_torque(get_rid(), p_torque);
}

bool RigidBody2D::_test_motion(const Vector2 &p_motion, bool p_infinite_inertia, float p_margin, const Ref<Physics2DTestMotionResult> &p_result) {
	// Without a result object the server gets a null pointer, and the caller learns just the
	// returned yes or no. The test starts from the node's global transform.
	Physics2DServer::MotionResult *r = p_result.is_valid() ? p_result->get_result_ptr() : nullptr;
	return _rb2d_ps()->body_test_motion(get_rid(), get_global_transform(), p_motion, p_infinite_inertia, p_margin, r, true);
}

void RigidBody2D::_direct_state_changed(Object *p_state) {
	// Scripts can call this too: only a real body state is taken.
	Physics2DDirectBodyState *body_state = Object::cast_to<Physics2DDirectBodyState>(p_state);
	ERR_FAIL_NULL(body_state);
	// From here until the pointer is cleared, velocity setters write to this step's direct state.
	// That includes calls made by the script while it integrates and calls made while contacts are
	// handled.
	state = body_state;
	// Neither the synchronised transform nor what the script does to the
	// node's transform while integrating goes back to the server.
	set_transform_notify_blocked(true);
	// A kinematic body is moved by its node, so the server's transform must not overwrite the
	// node's here.
	if (mode != MODE_KINEMATIC) {
		set_global_transform(state->get_transform());
	}
	// Copied before the script integrates, so that its getters show this step's velocities; what
	// it then sets replaces these copies through the setters.
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	// When this returns false the function leaves at once and touches no member afterwards. Keep
	// it so when adding code: anything that needs the node belongs after the check.
	if (!settings.take_sleeping_and_integrate(this, state, state->is_sleeping())) {
		return;
	}
	// Notifications are let through again before contacts are handled, so a transform set from
	// there is reported as usual, unlike one set while integrating.
	set_transform_notify_blocked(false);
	// A null contact_monitor means that monitoring is off and the step ends without contact work.
	// A false result leaves as above, with no member touched.
	if (contact_monitor && !contact_monitor->step(this, state)) {
		return;
	}
	state = nullptr;
}

void RigidBody2D::set_contact_monitor(bool p_enabled) {
	BodyContactMonitor::set_contact_monitor(contact_monitor, this, p_enabled, "in_scene");
}

String RigidBody2D::get_configuration_warning() const {
	String warning = CollisionObject2D::get_configuration_warning();
	const Transform2D t = get_transform();
	// The lengths of the two basis vectors are the scale on each axis, and a deviation of up to
	// 0.05 is tolerated: 1.04 counts as unscaled, 0.9 as scaled. Lengths carry no sign, so a
	// mirrored axis of length 1 counts as unscaled.
	const bool scaled = Math::abs(double(t.elements[0].length()) - 1.0) > 0.05 || Math::abs(double(t.elements[1].length()) - 1.0) > 0.05;
	if ((mode == MODE_RIGID || mode == MODE_CHARACTER) && scaled && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void RigidBody2D::_bind_methods() {
	// own() wraps the members this class inherits: the type of a pointer such as
	// &RigidBody2D::set_mode names the base that declares the member. Members declared in
	// RigidBody2D itself are bound directly.
	ClassDB::bind_method("set_mode", own(&RigidBody2D::set_mode));
	ClassDB::bind_method("get_mode", own(&RigidBody2D::get_mode));
	ClassDB::bind_method("set_mass", &RigidBody2D::set_mass);
	ClassDB::bind_method("get_mass", &RigidBody2D::get_mass);
	ClassDB::bind_method("get_inertia", &RigidBody2D::get_inertia);
	ClassDB::bind_method("set_inertia", &RigidBody2D::set_inertia);
	ClassDB::bind_method("set_weight", &RigidBody2D::set_weight);
	ClassDB::bind_method("get_weight", &RigidBody2D::get_weight);
	ClassDB::bind_method("set_friction", own(&RigidBody2D::set_friction));
	ClassDB::bind_method("get_friction", own(&RigidBody2D::get_friction));
	ClassDB::bind_method("set_bounce", own(&RigidBody2D::set_bounce));
	ClassDB::bind_method("get_bounce", own(&RigidBody2D::get_bounce));
	ClassDB::bind_method("set_physics_material_override", own(&RigidBody2D::set_physics_material_override));
	ClassDB::bind_method("get_physics_material_override", own(&RigidBody2D::get_physics_material_override));
	ClassDB::bind_method("_reload_physics_characteristics", own(&RigidBody2D::_reload_physics_characteristics));
	ClassDB::bind_method("set_gravity_scale", own(&RigidBody2D::set_gravity_scale));
	ClassDB::bind_method("get_gravity_scale", own(&RigidBody2D::get_gravity_scale));
	ClassDB::bind_method("set_linear_damp", own(&RigidBody2D::set_linear_damp));
	ClassDB::bind_method("get_linear_damp", own(&RigidBody2D::get_linear_damp));
	ClassDB::bind_method("set_angular_damp", own(&RigidBody2D::set_angular_damp));
	ClassDB::bind_method("get_angular_damp", own(&RigidBody2D::get_angular_damp));
	ClassDB::bind_method("set_linear_velocity", &RigidBody2D::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &RigidBody2D::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &RigidBody2D::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &RigidBody2D::get_angular_velocity);
	ClassDB::bind_method("set_max_contacts_reported", own(&RigidBody2D::set_max_contacts_reported));
	ClassDB::bind_method("get_max_contacts_reported", own(&RigidBody2D::get_max_contacts_reported));
	ClassDB::bind_method("set_use_custom_integrator", own(&RigidBody2D::set_use_custom_integrator));
	ClassDB::bind_method("is_using_custom_integrator", &RigidBody2D::is_using_custom_integrator);
	ClassDB::bind_method("set_contact_monitor", &RigidBody2D::set_contact_monitor);
	ClassDB::bind_method("is_contact_monitor_enabled", own(&RigidBody2D::is_contact_monitor_enabled));
	ClassDB::bind_method("set_continuous_collision_detection_mode", &RigidBody2D::set_continuous_collision_detection_mode);
	ClassDB::bind_method("get_continuous_collision_detection_mode", &RigidBody2D::get_continuous_collision_detection_mode);
	ClassDB::bind_method("set_axis_velocity", &RigidBody2D::set_axis_velocity);
	ClassDB::bind_method("apply_central_impulse", &RigidBody2D::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &RigidBody2D::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &RigidBody2D::apply_torque_impulse);
	ClassDB::bind_method("set_applied_force", &RigidBody2D::set_applied_force);
	ClassDB::bind_method("get_applied_force", &RigidBody2D::get_applied_force);
	ClassDB::bind_method("set_applied_torque", &RigidBody2D::set_applied_torque);
	ClassDB::bind_method("get_applied_torque", &RigidBody2D::get_applied_torque);
	ClassDB::bind_method("add_central_force", &RigidBody2D::add_central_force);
	ClassDB::bind_method("add_force", &RigidBody2D::add_force);
	ClassDB::bind_method("add_torque", &RigidBody2D::add_torque);
	ClassDB::bind_method("set_sleeping", own(&RigidBody2D::set_sleeping));
	ClassDB::bind_method("is_sleeping", own(&RigidBody2D::is_sleeping));
	ClassDB::bind_method("set_can_sleep", own(&RigidBody2D::set_can_sleep));
	ClassDB::bind_method("is_able_to_sleep", own(&RigidBody2D::is_able_to_sleep));
	// The three values are defaults for the trailing parameters, so a script may pass the motion
	// alone. They repeat the defaults in the class declaration and have to be changed together
	// with them.
	ClassDB::bind_method("test_motion", &RigidBody2D::_test_motion, true, 0.08f, Ref<Physics2DTestMotionResult>());
	ClassDB::bind_method("_direct_state_changed", &RigidBody2D::_direct_state_changed);
	ClassDB::bind_method("_body_enter_tree", own(&RigidBody2D::_body_enter_tree));
	ClassDB::bind_method("_body_exit_tree", own(&RigidBody2D::_body_exit_tree));
	ClassDB::bind_method("get_colliding_bodies", own(&RigidBody2D::get_colliding_bodies));

	// The inherited helpers register groups of properties, and the calls are interleaved with this
	// class's own, so moving one changes the order in which properties are listed.
	_bind_signals_and_mode_properties();
	// The final 0 sets no usage flag at all, yet the property can still be reached by name through
	// its setter and getter.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inertia", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", 0), "set_inertia", "get_inertia");
	_bind_weight_to_integrator_properties();
	// The names in the hint stand for 0, 1 and 2 in turn and must follow the order of CCDMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "continuous_cd", PROPERTY_HINT_ENUM, "Disabled,Cast Ray,Cast Shape"), "set_continuous_collision_detection_mode", "get_continuous_collision_detection_mode");
	_bind_contact_and_sleep_properties();
	_bind_velocity_properties(Variant::VECTOR2, Variant::REAL);
	ADD_GROUP("Applied Forces", "applied_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "applied_force"), "set_applied_force", "get_applied_force");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "applied_torque"), "set_applied_torque", "get_applied_torque");

	_bind_mode_constants();
	BIND_CONSTANT(CCD_MODE_DISABLED);
	BIND_CONSTANT(CCD_MODE_CAST_RAY);
	BIND_CONSTANT(CCD_MODE_CAST_SHAPE);
}
