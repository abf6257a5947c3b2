#include "scene/physics_3d/rigid_body.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "scene/scene_string_names.h"

static PhysicsServer *_rb3d_ps() {
	return PhysicsServer::get_singleton();
}

// The server's numbering of the node's modes.
static const PhysicsServer::BodyMode _rb3d_server_modes[] = {
	PhysicsServer::BODY_MODE_RIGID,
	PhysicsServer::BODY_MODE_STATIC,
	PhysicsServer::BODY_MODE_CHARACTER,
	PhysicsServer::BODY_MODE_KINEMATIC,
};

struct RigidBody::ContactMonitorRecord {
	struct Addition {
		ObjectID id;
		int body_shape;
		int local_shape;
	};
	struct Removal {
		ObjectID id;
		ShapePair pair;
	};
	bool locked = false; // a contact step or tree callback is emitting: no switching off
	Map<ObjectID, BodyState> bodies; // by the other object's instance id
	// Scratch of the contact step, kept between steps so that a step
	// without changes allocates nothing.
	LocalVector<Addition> additions;
	LocalVector<Removal> removals;
};

static bool rigid3d_set_friction_warned = false;
static bool rigid3d_get_friction_warned = false;
static bool rigid3d_set_bounce_warned = false;
static bool rigid3d_get_bounce_warned = false;

RigidBody::RigidBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_RIGID) {
	_rb3d_ps()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed");
}

RigidBody::~RigidBody() {
	memdelete_notnull(contact_monitor);
}

void RigidBody::set_mode(Mode p_mode) {
	mode = p_mode;
	if (p_mode >= MODE_RIGID && p_mode <= MODE_KINEMATIC) {
		_rb3d_ps()->body_set_mode(get_rid(), _rb3d_server_modes[p_mode]);
	}
}

void RigidBody::set_mass(real_t p_mass) {
	ERR_FAIL_COND(p_mass <= 0);
	// NaN passes the check above; both servers refuse a NaN or infinite
	// mass, so the node keeps the mass they simulate.
	ERR_FAIL_COND_MSG(Math::is_nan(p_mass) || Math::is_inf(p_mass), "A rigid body's mass must be a finite number.");
	mass = p_mass;
	_rb3d_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
}

// Read at every call: the setting may change while the game runs.
static real_t _rb3d_gravity() {
	return real_t(GLOBAL_DEF("physics/3d/default_gravity", 9.8));
}

void RigidBody::set_weight(real_t p_weight) {
	set_mass(p_weight / _rb3d_gravity());
}

real_t RigidBody::get_weight() const {
	return mass * _rb3d_gravity();
}

void RigidBody::set_friction(real_t p_friction) {
	_deprecated_set_friction(physics_material_override, p_friction, rigid3d_set_friction_warned, FUNCTION_STR);
}

real_t RigidBody::get_friction() const {
	return _deprecated_get_friction(physics_material_override, rigid3d_get_friction_warned, FUNCTION_STR);
}

void RigidBody::set_bounce(real_t p_bounce) {
	_deprecated_set_bounce(physics_material_override, p_bounce, rigid3d_set_bounce_warned, FUNCTION_STR);
}

real_t RigidBody::get_bounce() const {
	return _deprecated_get_bounce(physics_material_override, rigid3d_get_bounce_warned, FUNCTION_STR);
}

void RigidBody::set_physics_material_override(const Ref<PhysicsMaterial> &p_material) {
	_set_material_override(physics_material_override, p_material);
}

void RigidBody::_reload_physics_characteristics() {
	_send_material(physics_material_override);
}

void RigidBody::set_gravity_scale(real_t p_gravity_scale) {
	gravity_scale = p_gravity_scale;
	_rb3d_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
}

void RigidBody::set_linear_damp(real_t p_linear_damp) {
	ERR_FAIL_COND(p_linear_damp < -1);
	linear_damp = p_linear_damp;
	_rb3d_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_LINEAR_DAMP, linear_damp);
}

void RigidBody::set_angular_damp(real_t p_angular_damp) {
	ERR_FAIL_COND(p_angular_damp < -1);
	angular_damp = p_angular_damp;
	_rb3d_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_ANGULAR_DAMP, angular_damp);
}

// Inside the callback the velocities go to the direct state, which the
// next step integrates; outside it to the server, which wakes the body.
void RigidBody::set_linear_velocity(const Vector3 &p_velocity) {
	linear_velocity = p_velocity;
	if (direct_state) {
		direct_state->set_linear_velocity(linear_velocity);
	} else {
		_rb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
	}
}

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
	Vector3 v = direct_state ? direct_state->get_linear_velocity() : linear_velocity;
	const Vector3 axis = p_axis.length() == 0 ? Vector3() : p_axis.normalized();
	v -= axis * axis.dot(v);
	v += p_axis;
	if (direct_state) {
		set_linear_velocity(v);
	} else {
		_rb3d_ps()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

void RigidBody::set_max_contacts_reported(int p_amount) {
	max_contacts_reported = p_amount;
	_rb3d_ps()->body_set_max_contacts_reported(get_rid(), p_amount);
}

void RigidBody::set_use_custom_integrator(bool p_enable) {
	if (custom_integrator == p_enable) {
		return;
	}
	custom_integrator = p_enable;
	_rb3d_ps()->body_set_omit_force_integration(get_rid(), p_enable);
}

void RigidBody::set_use_continuous_collision_detection(bool p_enable) {
	continuous_cd = p_enable;
	_rb3d_ps()->body_set_enable_continuous_collision_detection(get_rid(), p_enable);
}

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

void RigidBody::apply_impulse(const Vector3 &p_position, const Vector3 &p_impulse) {
	_rb3d_ps()->body_apply_impulse(get_rid(), p_position, p_impulse);
}

void RigidBody::apply_torque_impulse(const Vector3 &p_impulse) {
	_rb3d_ps()->body_apply_torque_impulse(get_rid(), p_impulse);
}

void RigidBody::set_sleeping(bool p_sleeping) {
	sleeping = p_sleeping;
	_rb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_SLEEPING, sleeping);
}

void RigidBody::set_can_sleep(bool p_active) {
	can_sleep = p_active;
	_rb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_CAN_SLEEP, p_active);
}

void RigidBody::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	_rb3d_ps()->body_set_axis_lock(get_rid(), p_axis, p_lock);
}

bool RigidBody::get_axis_lock(PhysicsServer::BodyAxis p_axis) const {
	return _rb3d_ps()->body_is_axis_locked(get_rid(), p_axis);
}

void RigidBody::_direct_state_changed(Object *p_state) {
	// Scripts can call this too: only a real body state is taken.
	PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	ERR_FAIL_NULL(state);
	const ObjectID self = get_instance_id();
	direct_state = state;
	// Neither the simulated transform nor what the script does to the
	// node's transform while integrating goes back to the server.
	set_ignore_transform_notification(true);
	set_global_transform(state->get_transform());
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	inverse_inertia_tensor = state->get_inverse_inertia_tensor();
	if (sleeping != state->is_sleeping()) {
		sleeping = state->is_sleeping();
		emit_signal(SceneStringNames::get_singleton()->sleeping_state_changed);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
	if (get_script_instance()) {
		static const StringName integrate = "_integrate_forces";
		const Variant arg = state;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		get_script_instance()->call(integrate, args, 1, ce);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
	set_ignore_transform_notification(false);
	if (contact_monitor) {
		_contact_step(state);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
	direct_state = nullptr;
}

// Compares the step's contacts with the recorded pairs: removals first (in
// ascending id and pair order), then additions in the server's order. A
// handler may free this body: the step stops then.
void RigidBody::_contact_step(PhysicsDirectBodyState *p_state) {
	ContactMonitorRecord *cm = contact_monitor;
	cm->locked = true;
	for (Map<ObjectID, BodyState>::Element *E = cm->bodies.front(); E; E = E->next()) {
		for (int i = 0; i < E->value().shapes.size(); i++) {
			E->value().shapes[i].seen = false;
		}
	}
	// Cleared, not released: their storage serves the next step.
	cm->additions.clear();
	cm->removals.clear();
	for (int i = 0; i < p_state->get_contact_count(); i++) {
		const ObjectID id = p_state->get_contact_collider_id(i);
		const int local_shape = p_state->get_contact_local_shape(i);
		const int body_shape = p_state->get_contact_collider_shape(i);
		const Map<ObjectID, BodyState>::Element *E = cm->bodies.find(id);
		const int found = E ? E->value().shapes.find(ShapePair{ body_shape, local_shape }) : -1;
		if (found == -1) {
			cm->additions.push_back({ id, body_shape, local_shape });
		} else {
			E->value().shapes[found].seen = true;
		}
	}
	for (Map<ObjectID, BodyState>::Element *E = cm->bodies.front(); E; E = E->next()) {
		for (int i = 0; i < E->value().shapes.size(); i++) {
			if (!E->value().shapes[i].seen) {
				cm->removals.push_back({ E->key(), E->value().shapes[i] });
			}
		}
	}
	const ObjectID self = get_instance_id();
	for (uint32_t i = 0; i < cm->removals.size(); i++) {
		_body_inout(0, cm->removals[i].id, cm->removals[i].pair.body_shape, cm->removals[i].pair.local_shape);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
	for (uint32_t i = 0; i < cm->additions.size(); i++) {
		_body_inout(1, cm->additions[i].id, cm->additions[i].body_shape, cm->additions[i].local_shape);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
	cm->locked = false;
}

static void _rb3d_emit_shape(Object *p_emitter, const StringName &p_signal, ObjectID p_id, Object *p_other, int p_body_shape, int p_local_shape) {
	const Variant id = int64_t(p_id);
	const Variant other = p_other;
	const Variant body_shape = p_body_shape;
	const Variant local_shape = p_local_shape;
	const Variant *args[4] = { &id, &other, &body_shape, &local_shape };
	p_emitter->emit_signal(p_signal, args, 4);
}

// Status 1: the pair began; 0: it ended. The other object is looked up by
// id each time, so one freed by an earlier handler reads as gone.
void RigidBody::_body_inout(int p_status, ObjectID p_id, int p_body_shape, int p_local_shape) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!contact_monitor);
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	const bool body_in = p_status == 1;
	Map<ObjectID, BodyState>::Element *E = contact_monitor->bodies.find(p_id);
	ERR_FAIL_COND(!body_in && !E);
	const ObjectID self = get_instance_id();
	const ShapePair pair = { p_body_shape, p_local_shape };
	if (body_in) {
		if (!E) {
			E = contact_monitor->bodies.insert(p_id, BodyState());
			if (!node) {
				return;
			}
			E->value().in_tree = node->is_inside_tree();
			node->connect(sn->tree_entered, this, "_body_enter_tree", varray(int64_t(p_id)));
			node->connect(sn->tree_exiting, this, "_body_exit_tree", varray(int64_t(p_id)));
			if (E->value().in_tree) {
				emit_signal(sn->body_entered, node);
				if (!ObjectDB::get_instance(self)) {
					return;
				}
				node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
				E = contact_monitor ? contact_monitor->bodies.find(p_id) : nullptr;
				if (!E) {
					return;
				}
			}
		}
		if (node) {
			E->value().shapes.insert(pair);
		}
		if (E->value().in_tree) {
			_rb3d_emit_shape(this, sn->body_shape_entered, p_id, node, p_body_shape, p_local_shape);
		}
		return;
	}
	if (node) {
		E->value().shapes.erase(pair);
	}
	const bool in_tree = E->value().in_tree;
	if (E->value().shapes.empty()) {
		if (node) {
			node->disconnect(sn->tree_entered, this, "_body_enter_tree");
			node->disconnect(sn->tree_exiting, this, "_body_exit_tree");
			if (in_tree) {
				emit_signal(sn->body_exited, node);
				if (!ObjectDB::get_instance(self) || !contact_monitor) {
					return;
				}
				node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
			}
		}
		contact_monitor->bodies.erase(p_id);
	}
	if (node && in_tree) {
		_rb3d_emit_shape(this, sn->body_shape_exited, p_id, node, p_body_shape, p_local_shape);
	}
}

void RigidBody::_body_enter_tree(ObjectID p_id) {
	_body_tree_change(p_id, true);
}

void RigidBody::_body_exit_tree(ObjectID p_id) {
	_body_tree_change(p_id, false);
}

void RigidBody::_body_tree_change(ObjectID p_id, bool p_entering) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	ERR_FAIL_COND(!contact_monitor);
	// Read through get(), as the reports name the entry.
	struct Entry {
		BodyState *state;
		BodyState &get() const { return *state; }
	};
	Map<ObjectID, BodyState>::Element *found = contact_monitor->bodies.find(p_id);
	const Entry entry = { found ? &found->value() : nullptr };
	const Entry *E = found ? &entry : nullptr;
	ERR_FAIL_COND(!E);
	if (p_entering) {
		ERR_FAIL_COND(E->get().in_tree);
	} else {
		ERR_FAIL_COND(!E->get().in_tree);
	}
	// Restored rather than cleared: a contact step that is emitting
	// around this call keeps its lock.
	const bool was_locked = contact_monitor->locked;
	contact_monitor->locked = true;
	E->get().in_tree = p_entering;
	const VSet<ShapePair> pairs = E->get().shapes;
	const ObjectID self = get_instance_id();
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	emit_signal(p_entering ? sn->body_entered : sn->body_exited, node);
	for (int i = 0; i < pairs.size(); i++) {
		if (!ObjectDB::get_instance(self)) {
			return;
		}
		_rb3d_emit_shape(this, p_entering ? sn->body_shape_entered : sn->body_shape_exited, p_id, Object::cast_to<Node>(ObjectDB::get_instance(p_id)), pairs[i].body_shape, pairs[i].local_shape);
	}
	if (ObjectDB::get_instance(self) && contact_monitor) {
		contact_monitor->locked = was_locked;
	}
}

// Switching off emits nothing; switching on reports every contact anew at
// the next step.
void RigidBody::set_contact_monitor(bool p_enabled) {
	if (p_enabled == is_contact_monitor_enabled()) {
		return;
	}
	if (p_enabled) {
		contact_monitor = memnew(ContactMonitorRecord);
		return;
	}
	ERR_FAIL_COND(contact_monitor->locked);
	for (Map<ObjectID, BodyState>::Element *E = contact_monitor->bodies.front(); E; E = E->next()) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
		if (node) {
			node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, "_body_enter_tree");
			node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, "_body_exit_tree");
		}
	}
	memdelete(contact_monitor);
	contact_monitor = nullptr;
}

Array RigidBody::get_colliding_bodies() const {
	ERR_FAIL_COND_V(!contact_monitor, Array());
	Array ret;
	for (const Map<ObjectID, BodyState>::Element *E = contact_monitor->bodies.front(); E; E = E->next()) {
		if (Object *obj = ObjectDB::get_instance(E->key())) {
			ret.push_back(obj);
		}
	}
	return ret;
}

// A scaled rigid or character body adds only a separator: its own text is
// empty.
String RigidBody::get_configuration_warning() const {
	String warning = CollisionObject::get_configuration_warning();
	const Basis &b = get_transform().basis;
	bool scaled = false;
	for (int axis = 0; axis < 3; axis++) {
		scaled = scaled || Math::abs(double(b.get_axis(axis).length()) - 1.0) > 0.05;
	}
	if ((mode == MODE_RIGID || mode == MODE_CHARACTER) && scaled && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

// The six axis-lock properties: name and server bit.
static const struct {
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
	ClassDB::bind_method("set_mode", &RigidBody::set_mode);
	ClassDB::bind_method("get_mode", &RigidBody::get_mode);
	ClassDB::bind_method("set_mass", &RigidBody::set_mass);
	ClassDB::bind_method("get_mass", &RigidBody::get_mass);
	ClassDB::bind_method("set_weight", &RigidBody::set_weight);
	ClassDB::bind_method("get_weight", &RigidBody::get_weight);
	ClassDB::bind_method("set_friction", &RigidBody::set_friction);
	ClassDB::bind_method("get_friction", &RigidBody::get_friction);
	ClassDB::bind_method("set_bounce", &RigidBody::set_bounce);
	ClassDB::bind_method("get_bounce", &RigidBody::get_bounce);
	ClassDB::bind_method("set_physics_material_override", &RigidBody::set_physics_material_override);
	ClassDB::bind_method("get_physics_material_override", &RigidBody::get_physics_material_override);
	ClassDB::bind_method("_reload_physics_characteristics", &RigidBody::_reload_physics_characteristics);
	ClassDB::bind_method("set_linear_velocity", &RigidBody::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &RigidBody::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &RigidBody::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &RigidBody::get_angular_velocity);
	ClassDB::bind_method("get_inverse_inertia_tensor", &RigidBody::get_inverse_inertia_tensor);
	ClassDB::bind_method("set_gravity_scale", &RigidBody::set_gravity_scale);
	ClassDB::bind_method("get_gravity_scale", &RigidBody::get_gravity_scale);
	ClassDB::bind_method("set_linear_damp", &RigidBody::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &RigidBody::get_linear_damp);
	ClassDB::bind_method("set_angular_damp", &RigidBody::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &RigidBody::get_angular_damp);
	ClassDB::bind_method("set_max_contacts_reported", &RigidBody::set_max_contacts_reported);
	ClassDB::bind_method("get_max_contacts_reported", &RigidBody::get_max_contacts_reported);
	ClassDB::bind_method("set_use_custom_integrator", &RigidBody::set_use_custom_integrator);
	ClassDB::bind_method("is_using_custom_integrator", &RigidBody::is_using_custom_integrator);
	ClassDB::bind_method("set_contact_monitor", &RigidBody::set_contact_monitor);
	ClassDB::bind_method("is_contact_monitor_enabled", &RigidBody::is_contact_monitor_enabled);
	ClassDB::bind_method("set_use_continuous_collision_detection", &RigidBody::set_use_continuous_collision_detection);
	ClassDB::bind_method("is_using_continuous_collision_detection", &RigidBody::is_using_continuous_collision_detection);
	ClassDB::bind_method("set_axis_velocity", &RigidBody::set_axis_velocity);
	ClassDB::bind_method("add_central_force", &RigidBody::add_central_force);
	ClassDB::bind_method("add_force", &RigidBody::add_force);
	ClassDB::bind_method("add_torque", &RigidBody::add_torque);
	ClassDB::bind_method("apply_central_impulse", &RigidBody::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &RigidBody::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &RigidBody::apply_torque_impulse);
	ClassDB::bind_method("set_sleeping", &RigidBody::set_sleeping);
	ClassDB::bind_method("is_sleeping", &RigidBody::is_sleeping);
	ClassDB::bind_method("set_can_sleep", &RigidBody::set_can_sleep);
	ClassDB::bind_method("is_able_to_sleep", &RigidBody::is_able_to_sleep);
	ClassDB::bind_method("_direct_state_changed", &RigidBody::_direct_state_changed);
	ClassDB::bind_method("_body_enter_tree", &RigidBody::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &RigidBody::_body_exit_tree);
	ClassDB::bind_method("set_axis_lock", &RigidBody::set_axis_lock);
	ClassDB::bind_method("get_axis_lock", &RigidBody::get_axis_lock);
	ClassDB::bind_method("get_colliding_bodies", &RigidBody::get_colliding_bodies);

	ADD_SIGNAL(MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("sleeping_state_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-128,128,0.01"), "set_gravity_scale", "get_gravity_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "continuous_cd"), "set_use_continuous_collision_detection", "is_using_continuous_collision_detection");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "contacts_reported", PROPERTY_HINT_RANGE, "0,64,1,or_greater"), "set_max_contacts_reported", "get_max_contacts_reported");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	ADD_GROUP("Axis Lock", "axis_lock_");
	for (const auto &lock : _rb3d_axis_locks) {
		ADD_PROPERTYI(PropertyInfo(Variant::BOOL, lock.name), "set_axis_lock", "get_axis_lock", lock.axis);
	}
	ADD_GROUP("Linear", "linear_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"), "set_linear_damp", "get_linear_damp");
	ADD_GROUP("Angular", "angular_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"), "set_angular_damp", "get_angular_damp");

	BIND_CONSTANT(MODE_RIGID);
	BIND_CONSTANT(MODE_STATIC);
	BIND_CONSTANT(MODE_CHARACTER);
	BIND_CONSTANT(MODE_KINEMATIC);
}
