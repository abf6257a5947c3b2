#include "scene/physics_3d/physical_bone.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/physics_3d/physical_bone_joint_data.h"

static PhysicsServer *_pbone_ps() {
	return PhysicsServer::get_singleton();
}

static real_t _pbone_gravity() {
	return real_t(GLOBAL_DEF("physics/3d/default_gravity", 9.8));
}

PhysicalBone::PhysicalBone() :
		PhysicsBody(PhysicsServer::BODY_MODE_STATIC) {
	set_static_body(static_body);
	_reset_physics_simulation_state();
}

// The server joint went with the tree exit; the server body goes with
// CollisionObject.
PhysicalBone::~PhysicalBone() {
	if (joint_data) {
		memdelete(joint_data);
	}
}

Skeleton *PhysicalBone::_find_skeleton_parent(Node *p_parent) {
	for (Node *n = p_parent; n; n = n->get_parent()) {
		if (Skeleton *sk = Object::cast_to<Skeleton>(n)) {
			return sk;
		}
	}
	return nullptr;
}

// ---- The bone ------------------------------------------------------------------

// Lets go of the bone. The link is cleared only when it is this body's: a
// second body naming a bone that already had one never held it, and must
// not take the first body's link away.
void PhysicalBone::_release_bone() {
	if (parent_skeleton->get_physical_bone(bone_id) == static_cast<SkeletonPhysicalBone *>(this)) {
		parent_skeleton->unbind_physical_bone_from_bone(bone_id);
	}
	_unbind_from_bone();
}

// Unbinds the body as a child node of its bone. The skeleton reports it
// when the bone holds other nodes but not this body.
void PhysicalBone::_unbind_from_bone() {
	parent_skeleton->unbind_child_node_from_bone(bone_id, this);
}

// The joint's pivot is the bone's origin seen from the body; only the
// joint's rotation is free.
void PhysicalBone::_fix_joint_offset() {
	if (parent_skeleton) {
		joint_offset.origin = body_offset_inverse.origin;
	}
}

void PhysicalBone::update_bone_id() {
	if (!parent_skeleton) {
		return;
	}
	const int new_id = parent_skeleton->find_bone(bone_name);
	if (new_id == bone_id) {
		return;
	}
	if (bone_id != -1) {
		_release_bone();
	}
	bone_id = new_id;
	if (bone_id != -1) {
		// Binding rebuilds the joints of the bodies below, whose frames are
		// taken against this body's transform: it goes to its bone first.
		reset_to_rest_position();
		parent_skeleton->bind_physical_bone_to_bone(bone_id, this);
	}
	_fix_joint_offset();
	// Forces the binding step to act on the new bone.
	_internal_static_body = !static_body;
	_update_bone_binding();
}

void PhysicalBone::reset_to_rest_position() {
	if (!parent_skeleton) {
		return;
	}
	Transform global = parent_skeleton->get_global_transform();
	if (bone_id != -1) {
		global = global * parent_skeleton->get_bone_global_pose(bone_id);
	}
	set_global_transform(global * body_offset);
}

// A body that follows its bone in a run is bound to it as a child node;
// any other body is not.
void PhysicalBone::_update_bone_binding() {
	if (!parent_skeleton || bone_id == -1) {
		return;
	}
	if (static_body && simulate_physics) {
		if (!_internal_static_body) {
			parent_skeleton->bind_child_node_to_bone(bone_id, this);
			_internal_static_body = true;
		}
	} else if (_internal_static_body) {
		_unbind_from_bone();
		_internal_static_body = false;
	}
}

// ---- Simulation ----------------------------------------------------------------

void PhysicalBone::_start_physics_simulation() {
	if (_internal_simulate_physics || !parent_skeleton) {
		return;
	}
	reset_to_rest_position();
	PhysicsServer *ps = _pbone_ps();
	ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_RIGID);
	ps->body_set_collision_layer(get_rid(), get_collision_layer());
	ps->body_set_collision_mask(get_rid(), get_collision_mask());
	ps->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed");
	_internal_simulate_physics = true;
}

void PhysicalBone::_stop_physics_simulation() {
	if (!_internal_simulate_physics || !parent_skeleton) {
		return;
	}
	PhysicsServer *ps = _pbone_ps();
	ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_STATIC);
	ps->body_set_collision_layer(get_rid(), 0);
	ps->body_set_collision_mask(get_rid(), 0);
	ps->body_set_force_integration_callback(get_rid(), nullptr, "");
	if (bone_id != -1) {
		parent_skeleton->set_bone_global_pose_override(bone_id, Transform(), 0.0, false);
	}
	_internal_simulate_physics = false;
}

void PhysicalBone::_reset_physics_simulation_state() {
	if (simulate_physics && !static_body) {
		_start_physics_simulation();
	} else {
		_stop_physics_simulation();
	}
	_update_bone_binding();
}

void PhysicalBone::set_simulate_physics(bool p_simulate) {
	if (simulate_physics == p_simulate) {
		return;
	}
	simulate_physics = p_simulate;
	_reset_physics_simulation_state();
}

// A body that may be simulated keeps a global transform of its own; one
// that follows its bone takes the pose the skeleton gives it as a child.
void PhysicalBone::set_static_body(bool p_static) {
	static_body = p_static;
	set_as_toplevel(!static_body);
	_reset_physics_simulation_state();
}

void PhysicalBone::_direct_state_changed(Object *p_state) {
	if (!simulate_physics || !_internal_simulate_physics) {
		return;
	}
	// Scripts can call this too: only a real body state is taken.
	PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	ERR_FAIL_NULL(state);
	set_ignore_transform_notification(true);
	set_global_transform(state->get_transform());
	set_ignore_transform_notification(false);
	if (parent_skeleton && bone_id != -1) {
		const Transform pose = parent_skeleton->get_global_transform().affine_inverse() * (get_global_transform() * body_offset_inverse);
		parent_skeleton->set_bone_global_pose_override(bone_id, pose, 1.0, true);
	}
}

void PhysicalBone::apply_central_impulse(const Vector3 &p_impulse) {
	_pbone_ps()->body_apply_central_impulse(get_rid(), p_impulse);
}

void PhysicalBone::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	_pbone_ps()->body_apply_impulse(get_rid(), p_pos, p_impulse);
}

// ---- The joint -----------------------------------------------------------------

static PhysicalBone::JointData *_pbone_new_joint_data(PhysicalBone::JointType p_type) {
	switch (p_type) {
		case PhysicalBone::JOINT_TYPE_PIN:
			return memnew(PhysicalBone::PinJointData);
		case PhysicalBone::JOINT_TYPE_CONE:
			return memnew(PhysicalBone::ConeJointData);
		case PhysicalBone::JOINT_TYPE_HINGE:
			return memnew(PhysicalBone::HingeJointData);
		case PhysicalBone::JOINT_TYPE_SLIDER:
			return memnew(PhysicalBone::SliderJointData);
		case PhysicalBone::JOINT_TYPE_6DOF:
			return memnew(PhysicalBone::SixDOFJointData);
		default:
			return nullptr;
	}
}

void PhysicalBone::set_joint_type(JointType p_joint_type) {
	if (joint_data ? joint_data->get_joint_type() == p_joint_type : p_joint_type == JOINT_TYPE_NONE) {
		return;
	}
	if (joint_data) {
		memdelete(joint_data);
	}
	joint_data = _pbone_new_joint_data(p_joint_type);
	// Also without a record, so that the old server joint goes.
	_reload_joint();
}

PhysicalBone::JointType PhysicalBone::get_joint_type() const {
	return joint_data ? joint_data->get_joint_type() : JOINT_TYPE_NONE;
}

void PhysicalBone::set_joint_offset(const Transform &p_offset) {
	joint_offset = p_offset;
	_fix_joint_offset();
	set_ignore_transform_notification(true);
	reset_to_rest_position();
	set_ignore_transform_notification(false);
}

void PhysicalBone::set_body_offset(const Transform &p_offset) {
	body_offset = p_offset;
	body_offset_inverse = body_offset.affine_inverse();
	_fix_joint_offset();
	set_ignore_transform_notification(true);
	reset_to_rest_position();
	set_ignore_transform_notification(false);
}

// Frame A is in the parent body's space, frame B in this one's; a pin
// joint takes only their origins.
void PhysicalBone::_create_joint(const PhysicalBone *p_parent) {
	const Transform joint_frame = get_global_transform() * joint_offset;
	Transform local_a = p_parent->get_global_transform().affine_inverse() * joint_frame;
	local_a.orthonormalize();
	const Transform local_b = joint_offset;
	PhysicsServer *ps = _pbone_ps();
	const RID a = p_parent->get_rid();
	const RID b = get_rid();
	switch (joint_data->get_joint_type()) {
		case JOINT_TYPE_PIN:
			joint = ps->joint_create_pin(a, local_a.origin, b, local_b.origin);
			break;
		case JOINT_TYPE_CONE:
			joint = ps->joint_create_cone_twist(a, local_a, b, local_b);
			break;
		case JOINT_TYPE_HINGE:
			joint = ps->joint_create_hinge(a, local_a, b, local_b);
			break;
		case JOINT_TYPE_SLIDER:
			joint = ps->joint_create_slider(a, local_a, b, local_b);
			break;
		case JOINT_TYPE_6DOF:
			joint = ps->joint_create_generic_6dof(a, local_a, b, local_b);
			break;
		default:
			return;
	}
	if (joint.is_valid()) {
		joint_data->_send_all(joint);
	}
}

void PhysicalBone::_reload_joint() {
	if (joint.is_valid()) {
		_pbone_ps()->free(joint);
		joint = RID();
	}
	if (!parent_skeleton || bone_id == -1) {
		return;
	}
	// The root body of a ragdoll has no parent body and no joint.
	PhysicalBone *parent = dynamic_cast<PhysicalBone *>(parent_skeleton->get_physical_bone_parent(bone_id));
	if (!parent || !joint_data) {
		return;
	}
	_create_joint(parent);
}

// ---- Body parameters -----------------------------------------------------------

void PhysicalBone::set_mass(real_t p_mass) {
	ERR_FAIL_COND(p_mass <= 0);
	mass = p_mass;
	_pbone_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
}

void PhysicalBone::set_weight(real_t p_weight) {
	const real_t gravity = _pbone_gravity();
	// Without gravity a weight of 0 or more would give a NaN or infinite
	// mass, which the server divides by and so spoils the body's centre of
	// mass and inertia. Every mass weighs 0 then: a stored weight of 0 (what
	// a scene saved in such a project holds) says nothing about the mass,
	// which is kept, and no mass gives a positive weight. A negative weight
	// gives a negative mass, which set_mass refuses.
	if (gravity == 0 && !(p_weight < 0)) {
		ERR_FAIL_COND_MSG(p_weight != 0, "A physical bone has no weight while the default gravity is 0.");
		return;
	}
	set_mass(p_weight / gravity);
}

real_t PhysicalBone::get_weight() const {
	return mass * _pbone_gravity();
}

void PhysicalBone::set_friction(real_t p_friction) {
	ERR_FAIL_COND(p_friction < 0 || p_friction > 1);
	friction = p_friction;
	_pbone_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, friction);
}

void PhysicalBone::set_bounce(real_t p_bounce) {
	ERR_FAIL_COND(p_bounce < 0 || p_bounce > 1);
	bounce = p_bounce;
	_pbone_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_BOUNCE, bounce);
}

void PhysicalBone::set_gravity_scale(real_t p_gravity_scale) {
	gravity_scale = p_gravity_scale;
	_pbone_ps()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
}

// ---- Properties and notifications ----------------------------------------------

bool PhysicalBone::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "bone_name") {
		bone_name = p_value;
		if (parent_skeleton && bone_id != -1) {
			_release_bone();
		}
		// Cleared, so that the same name binds anew.
		bone_id = -1;
		update_bone_id();
		reset_to_rest_position();
		return true;
	}
	return joint_data && joint_data->_set(p_name, p_value, joint);
}

bool PhysicalBone::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "bone_name") {
		r_ret = bone_name;
		return true;
	}
	return joint_data && joint_data->_get(p_name, r_ret);
}

void PhysicalBone::_get_property_list(List<PropertyInfo> *p_list) const {
	const Skeleton *sk = _find_skeleton_parent(get_parent());
	if (sk) {
		String names;
		for (int i = 0; i < sk->get_bone_count(); i++) {
			if (i > 0) {
				names += ",";
			}
			names += sk->get_bone_name(i);
		}
		p_list->push_back(PropertyInfo(Variant::STRING, "bone_name", PROPERTY_HINT_ENUM, names));
	} else {
		p_list->push_back(PropertyInfo(Variant::STRING, "bone_name"));
	}
	if (joint_data) {
		joint_data->_get_property_list(p_list);
	}
}

void PhysicalBone::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			parent_skeleton = _find_skeleton_parent(get_parent());
			update_bone_id();
			reset_to_rest_position();
			_reset_physics_simulation_state();
			// Binding the bone changes only the ancestor cache of the bones
			// below it, so the joint is built here, from the rest position.
			if (!joint.is_valid() && joint_data) {
				_reload_joint();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			// The bone index is cleared so that the next entry binds anew.
			if (parent_skeleton && bone_id != -1) {
				if (parent_skeleton->get_physical_bone(bone_id) == static_cast<SkeletonPhysicalBone *>(this)) {
					parent_skeleton->unbind_physical_bone_from_bone(bone_id);
				}
				bone_id = -1;
			}
			parent_skeleton = nullptr;
			if (joint.is_valid()) {
				_pbone_ps()->free(joint);
				joint = RID();
			}
			break;
	}
}

void PhysicalBone::_bind_methods() {
	ClassDB::bind_method("apply_central_impulse", &PhysicalBone::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &PhysicalBone::apply_impulse);
	ClassDB::bind_method("_direct_state_changed", &PhysicalBone::_direct_state_changed);
	ClassDB::bind_method("set_joint_type", &PhysicalBone::set_joint_type);
	ClassDB::bind_method("get_joint_type", &PhysicalBone::get_joint_type);
	ClassDB::bind_method("set_joint_offset", &PhysicalBone::set_joint_offset);
	ClassDB::bind_method("get_joint_offset", &PhysicalBone::get_joint_offset);
	ClassDB::bind_method("set_body_offset", &PhysicalBone::set_body_offset);
	ClassDB::bind_method("get_body_offset", &PhysicalBone::get_body_offset);
	ClassDB::bind_method("is_static_body", &PhysicalBone::is_static_body);
	ClassDB::bind_method("get_simulate_physics", &PhysicalBone::get_simulate_physics);
	ClassDB::bind_method("is_simulating_physics", &PhysicalBone::is_simulating_physics);
	ClassDB::bind_method("get_bone_id", &PhysicalBone::get_bone_id);
	ClassDB::bind_method("set_mass", &PhysicalBone::set_mass);
	ClassDB::bind_method("get_mass", &PhysicalBone::get_mass);
	ClassDB::bind_method("set_weight", &PhysicalBone::set_weight);
	ClassDB::bind_method("get_weight", &PhysicalBone::get_weight);
	ClassDB::bind_method("set_friction", &PhysicalBone::set_friction);
	ClassDB::bind_method("get_friction", &PhysicalBone::get_friction);
	ClassDB::bind_method("set_bounce", &PhysicalBone::set_bounce);
	ClassDB::bind_method("get_bounce", &PhysicalBone::get_bounce);
	ClassDB::bind_method("set_gravity_scale", &PhysicalBone::set_gravity_scale);
	ClassDB::bind_method("get_gravity_scale", &PhysicalBone::get_gravity_scale);

	ADD_GROUP("Joint", "joint_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "joint_type", PROPERTY_HINT_ENUM, "None,PinJoint,ConeJoint,HingeJoint,SliderJoint,6DOFJoint"), "set_joint_type", "get_joint_type");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "joint_offset"), "set_joint_offset", "get_joint_offset");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "body_offset"), "set_body_offset", "get_body_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_weight", "get_weight");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-10,10,0.01"), "set_gravity_scale", "get_gravity_scale");

	BIND_CONSTANT(JOINT_TYPE_NONE);
	BIND_CONSTANT(JOINT_TYPE_PIN);
	BIND_CONSTANT(JOINT_TYPE_CONE);
	BIND_CONSTANT(JOINT_TYPE_HINGE);
	BIND_CONSTANT(JOINT_TYPE_SLIDER);
	BIND_CONSTANT(JOINT_TYPE_6DOF);
}
