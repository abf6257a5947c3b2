/*
 * Creates, tunes and frees the server joint between two physics bodies named by node paths.
 * Joint2D holds the life cycle: _update_joint frees the old joint, resolves both paths and asks
 * the subclass's _configure_joint for a new one. The subclasses add only geometry and their own
 * parameters, taken from the node's global transform and members at that moment. The joint RID is
 * the shared state: while it is valid, setters for tunable parameters also send their value to the
 * server, and otherwise the value waits for the next creation.
 */
#include "scene/2d/joint_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/main/scene_tree.h"

static Physics2DServer *_j2d_ps() {
	return Physics2DServer::get_singleton();
}

// A body freed while the joint held it has already been let go by the
// server's joint, so freeing and lifting the exception stay safe.
void Joint2D::_update_joint(bool p_only_free) {
	if (joint.is_valid()) {
		// Both body RIDs are set only after a complete build, so this holds just for a joint that
		// may have an exception to lift. It has to happen before the free, since the call goes
		// through the joint.
		if (body_a_rid.is_valid() && body_b_rid.is_valid() && exclude_from_collision) {
			_j2d_ps()->joint_disable_collisions_between_bodies(joint, false);
		}
		_j2d_ps()->free(joint);
		joint = RID();
		body_a_rid = RID();
		body_b_rid = RID();
	}
	// Outside the tree the paths cannot be resolved, so a setter called there only stores its
	// value.
	if (p_only_free || !is_inside_tree()) {
		return;
	}
	Node *node_a = get_node_or_null(a);
	Node *node_b = get_node_or_null(b);
	PhysicsBody2D *body_a = Object::cast_to<PhysicsBody2D>(node_a);
	PhysicsBody2D *body_b = Object::cast_to<PhysicsBody2D>(node_b);
	// An empty path, a missing node or a node that is not a PhysicsBody2D ends here without an
	// error, and the node has no joint.
	if (!body_a || !body_b) {
		return;
	}
	joint = _configure_joint(body_a, body_b);
	// An invalid RID from the subclass also means no joint, and the body RIDs stay empty.
	if (!joint.is_valid()) {
		return;
	}
	// The bias applies to every kind of joint, so it is set here and not in each _configure_joint.
	_j2d_ps()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
	// The RIDs are kept because the next teardown must not depend on the paths still leading to
	// the same nodes.
	body_a_rid = body_a->get_rid();
	body_b_rid = body_b->get_rid();
	_j2d_ps()->joint_disable_collisions_between_bodies(joint, exclude_from_collision);
}

void Joint2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			// By this notification the whole added branch has entered the tree, so paths to
			// siblings further down can be resolved; on entering the tree they might not be there
			// yet.
			_update_joint();
			break;
		case NOTIFICATION_EXIT_TREE:
			if (joint.is_valid()) {
				// Only frees: a rebuild makes no sense for a node on its way out.
				_update_joint(true);
			}
			break;
		case NOTIFICATION_DRAW:
			// Joints are drawn only as a debugging aid, which this run-time
			// never turns on.
			if (is_inside_tree()) {
				get_tree()->is_debugging_collisions_hint();
			}
			break;
		default:
			break;
	}
}

void Joint2D::set_node_a(const NodePath &p_node_a) {
	// An equal path returns early, which spares freeing and recreating a joint that would come out
	// the same.
	if (a == p_node_a) {
		return;
	}
	a = p_node_a;
	_update_joint();
}

void Joint2D::set_node_b(const NodePath &p_node_b) {
	if (b == p_node_b) {
		return;
	}
	b = p_node_b;
	_update_joint();
}

void Joint2D::set_bias(real_t p_bias) {
	bias = p_bias;
	// The bias can be changed on a live joint, so no rebuild is needed.
	if (joint.is_valid()) {
		_j2d_ps()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
	}
}

// The old joint goes under the old setting, so its exception is lifted.
void Joint2D::set_exclude_nodes_from_collision(bool p_enable) {
	if (exclude_from_collision == p_enable) {
		return;
	}
	_update_joint(true);
	exclude_from_collision = p_enable;
	// Built anew under the new setting, which the last step of _update_joint passes to the server.
	_update_joint();
}

void Joint2D::_bind_methods() {
	ClassDB::bind_method("set_node_a", &Joint2D::set_node_a);
	ClassDB::bind_method("get_node_a", &Joint2D::get_node_a);
	ClassDB::bind_method("set_node_b", &Joint2D::set_node_b);
	ClassDB::bind_method("get_node_b", &Joint2D::get_node_b);
	ClassDB::bind_method("set_bias", &Joint2D::set_bias);
	ClassDB::bind_method("get_bias", &Joint2D::get_bias);
	ClassDB::bind_method("set_exclude_nodes_from_collision", &Joint2D::set_exclude_nodes_from_collision);
	ClassDB::bind_method("get_exclude_nodes_from_collision", &Joint2D::get_exclude_nodes_from_collision);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_a", PropertyHint(35), "CollisionObject2D"), "set_node_a", "get_node_a");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_b", PropertyHint(35), "CollisionObject2D"), "set_node_b", "get_node_b");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0,0.9,0.001"), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_collision"), "set_exclude_nodes_from_collision", "get_exclude_nodes_from_collision");
}

RID PinJoint2D::_configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) {
	// The pin sits at the node's global origin at this moment. A null second body is passed on as
	// an empty RID.
	const RID pin = _j2d_ps()->pin_joint_create(get_global_transform().get_origin(), p_body_a->get_rid(), p_body_b ? p_body_b->get_rid() : RID());
	// Softness set before the joint existed reaches the server here.
	_j2d_ps()->pin_joint_set_param(pin, Physics2DServer::PIN_JOINT_SOFTNESS, softness);
	return pin;
}

void PinJoint2D::set_softness(real_t p_softness) {
	softness = p_softness;
	update();
	// The value goes directly to an existing pin, which keeps its anchor because nothing is
	// rebuilt.
	if (joint.is_valid()) {
		_j2d_ps()->pin_joint_set_param(joint, Physics2DServer::PIN_JOINT_SOFTNESS, p_softness);
	}
}

void PinJoint2D::_bind_methods() {
	ClassDB::bind_method("set_softness", &PinJoint2D::set_softness);
	ClassDB::bind_method("get_softness", &PinJoint2D::get_softness);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "softness", PROPERTY_HINT_EXP_RANGE, "0.00,16,0.01"), "set_softness", "get_softness");
}

RID GrooveJoint2D::_configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) {
	const Transform2D gt = get_global_transform();
	// The groove runs along the node's local Y axis from its origin to length, and the second
	// body's anchor starts at initial_offset on it. For an unrotated, unscaled node at (100, 50)
	// with length 50 and offset 25, the points are (100, 50), (100, 100) and (100, 75).
	return _j2d_ps()->groove_joint_create(gt.get_origin(), gt.xform(Vector2(0, length)), gt.xform(Vector2(0, initial_offset)), p_body_a->get_rid(), p_body_b->get_rid());
}

void GrooveJoint2D::set_length(real_t p_length) {
	// Length and initial offset are read only in _configure_joint, so an existing groove keeps its
	// points until the joint is rebuilt.
	length = p_length;
	update();
}

void GrooveJoint2D::set_initial_offset(real_t p_initial_offset) {
	initial_offset = p_initial_offset;
	update();
}

void GrooveJoint2D::_bind_methods() {
	ClassDB::bind_method("set_length", &GrooveJoint2D::set_length);
	ClassDB::bind_method("get_length", &GrooveJoint2D::get_length);
	ClassDB::bind_method("set_initial_offset", &GrooveJoint2D::set_initial_offset);
	ClassDB::bind_method("get_initial_offset", &GrooveJoint2D::get_initial_offset);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "initial_offset", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_initial_offset", "get_initial_offset");
}

RID DampedSpringJoint2D::_configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) {
	const Transform2D gt = get_global_transform();
	// The first body is held at the node's origin and the second at length along the local Y axis,
	// both in global coordinates.
	const RID spring = _j2d_ps()->damped_spring_joint_create(gt.get_origin(), gt.xform(Vector2(0, length)), p_body_a->get_rid(), p_body_b->get_rid());
	// Without a rest length the spring keeps the anchors' distance.
	if (rest_length) {
		_j2d_ps()->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_REST_LENGTH, rest_length);
	}
	// Stiffness and damping are always sent, unlike the rest length, for which zero has a meaning
	// of its own.
	_j2d_ps()->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_STIFFNESS, stiffness);
	_j2d_ps()->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_DAMPING, damping);
	return spring;
}

void DampedSpringJoint2D::set_length(real_t p_length) {
	// The anchors are fixed at creation, so a new length moves them only when the joint is next
	// built.
	length = p_length;
	update();
}

void DampedSpringJoint2D::set_rest_length(real_t p_rest_length) {
	rest_length = p_rest_length;
	update();
	if (joint.is_valid()) {
		// A live spring may carry an earlier rest length, so zero cannot simply be skipped here
		// and the node's length is sent in its place. With length 50, a rest length of 0 sends 50,
		// and 30 sends 30.
		_j2d_ps()->damped_string_joint_set_param(joint, Physics2DServer::DAMPED_STRING_REST_LENGTH, p_rest_length ? p_rest_length : length);
	}
}

void DampedSpringJoint2D::set_stiffness(real_t p_stiffness) {
	// Kept in the member for the next creation as well as sent to a spring that exists now;
	// damping works the same way.
	stiffness = p_stiffness;
	update();
	if (joint.is_valid()) {
		_j2d_ps()->damped_string_joint_set_param(joint, Physics2DServer::DAMPED_STRING_STIFFNESS, p_stiffness);
	}
}

void DampedSpringJoint2D::set_damping(real_t p_damping) {
	damping = p_damping;
	update();
	if (joint.is_valid()) {
		_j2d_ps()->damped_string_joint_set_param(joint, Physics2DServer::DAMPED_STRING_DAMPING, p_damping);
	}
}

void DampedSpringJoint2D::_bind_methods() {
	ClassDB::bind_method("set_length", &DampedSpringJoint2D::set_length);
	ClassDB::bind_method("get_length", &DampedSpringJoint2D::get_length);
	ClassDB::bind_method("set_rest_length", &DampedSpringJoint2D::set_rest_length);
	ClassDB::bind_method("get_rest_length", &DampedSpringJoint2D::get_rest_length);
	ClassDB::bind_method("set_stiffness", &DampedSpringJoint2D::set_stiffness);
	ClassDB::bind_method("get_stiffness", &DampedSpringJoint2D::get_stiffness);
	ClassDB::bind_method("set_damping", &DampedSpringJoint2D::set_damping);
	ClassDB::bind_method("get_damping", &DampedSpringJoint2D::get_damping);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	// The range starts at 0, unlike that of length, because 0 selects the spring's own length as
	// its rest length.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rest_length", PROPERTY_HINT_EXP_RANGE, "0,65535,1"), "set_rest_length", "get_rest_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "stiffness", PROPERTY_HINT_EXP_RANGE, "0.1,64,0.1"), "set_stiffness", "get_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_EXP_RANGE, "0.01,16,0.01"), "set_damping", "get_damping");
}
