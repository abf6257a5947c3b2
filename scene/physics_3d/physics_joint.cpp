/*
 * Builds, rebuilds and frees the server joint behind each 3D joint node, and registers the nodes'
 * methods and properties. Changes of structure go through _update_joint, which frees the old
 * joint, resolves the paths, calls the kind's _configure_joint and then applies the settings
 * common to all kinds. Each kind keeps its parameters in an array indexed by its Param enum,
 * filled with defaults in the constructor and sent to the server when a joint is made. In the
 * first four kinds one table gives defaults, property names and ranges, so its row order must
 * follow the enum; the 6DOF kind keeps defaults and property rows apart.
 */
#include "scene/physics_3d/physics_joint.h"

#include "core/object/class_db.h"
#include "scene/physics_3d/physics_body.h"
#include "servers/physics_server.h"

// Looks the server up on each call, so no pointer to it is held between calls.
static PhysicsServer *_jn3d_ps() {
	return PhysicsServer::get_singleton();
}

Joint::Joint() {
	set_notify_transform(true);
}

// Works in two halves: tear down the joint there is, then make a new one unless p_only_free is set
// or the node is outside the tree. With no joint yet the first half does nothing, so callers need
// not know the current state. It can end without a joint, and get_joint() is then invalid.
void Joint::_update_joint(bool p_only_free) {
	PhysicsServer *ps = _jn3d_ps();
	if (joint_rid.is_valid()) {
		// body_b_rid is valid only for a joint built between two bodies; a joint to the world has
		// no pair to restore.
		if (body_a_rid.is_valid() && body_b_rid.is_valid()) {
			ps->body_remove_collision_exception(body_a_rid, body_b_rid);
			// A joint that excludes its bodies had the server except the
			// pair both ways: left alone, they would never collide again
			// once the joint is gone. One that does not leaves any
			// exception the bodies' owners made themselves.
			if (ps->joint_is_disabled_collisions_between_bodies(joint_rid)) {
				ps->joint_disable_collisions_between_bodies(joint_rid, false);
			}
		}
		// Freed only after the exclusion has been dealt with, because the two joint calls above
		// need the server joint to exist.
		ps->free(joint_rid);
		// Cleared together so that an early return below leaves no stale handle: the kinds'
		// setters test get_joint() before they forward a value, and the next teardown tests the
		// body RIDs.
		joint_rid = RID();
		body_a_rid = RID();
		body_b_rid = RID();
	}
	// Outside the tree there are no nodes to resolve the paths against. A path set that early is
	// just stored, and NOTIFICATION_READY builds the joint later.
	if (p_only_free || !is_inside_tree()) {
		return;
	}
	// An empty path means no body on that side and skips the lookup. A path that leads nowhere
	// gives null too, so both cases end the same way.
	Node *node_a_found = node_a.is_empty() ? nullptr : get_node_or_null(node_a);
	Node *node_b_found = node_b.is_empty() ? nullptr : get_node_or_null(node_b);
	// Only a PhysicsBody counts: a node of another type is cast to null and treated like a missing
	// one.
	PhysicsBody *body_a = Object::cast_to<PhysicsBody>(node_a_found);
	PhysicsBody *body_b = Object::cast_to<PhysicsBody>(node_b_found);
	// A lone body has to take the first slot, since the kinds dereference p_body_a without a
	// check. With node_a empty and node_b naming a body B, the swap gives body_a = B and body_b =
	// null, which joins B to the world; body_a_rid then holds B's RID.
	if (!body_a && body_b) {
		SWAP(body_a, body_b);
	}
	// Neither side resolved: the node stays without a joint, and no error is raised here.
	if (!body_a) {
		return;
	}
	// joint_rid is still invalid while this call runs, so a kind must push its parameters through
	// the RID it has just created; its own set_param would store the value without forwarding it.
	joint_rid = _configure_joint(body_a, body_b);
	if (!joint_rid.is_valid()) {
		return;
	}
	// The server joint is new and knows nothing of a priority set earlier, because
	// set_solver_priority forwards only to a joint that exists.
	ps->joint_set_solver_priority(joint_rid, solver_priority);
	// Kept so that the next teardown acts on the bodies this joint was built with, even after
	// node_a or node_b has been pointed elsewhere.
	body_a_rid = body_a->get_rid();
	if (body_b) {
		body_b_rid = body_b->get_rid();
	}
	// Sent for false as well as true, so the joint follows the node's flag and not a server
	// default.
	ps->joint_disable_collisions_between_bodies(joint_rid, exclude_nodes_from_collision);
}

// Multiplying by the inverse of the body's world transform takes the joint node's world frame into
// the body's space. With an unrotated, unscaled body at (10, 0, 0) and the joint node at (12, 0,
// 0), the origin becomes (2, 0, 0).
Transform Joint::_body_frame(PhysicsBody *p_body) const {
	Transform frame = get_global_transform();
	if (p_body) {
		frame = p_body->get_global_transform().affine_inverse() * frame;
	}
	// Scale on the body or on the joint node would otherwise remain in the basis. Afterwards the
	// axes have unit length and stand at right angles, while the origin is unchanged.
	frame.orthonormalize();
	return frame;
}

Vector3 Joint::_body_pivot(PhysicsBody *p_body) const {
	const Vector3 pivot = get_global_transform().origin;
	// The affine inverse undoes scale as well as rotation and translation. For a body at (10, 0,
	// 0) scaled by 2 and a joint node at (12, 0, 0), the pivot is (1, 0, 0), in the body's own
	// scaled units.
	return p_body ? p_body->get_global_transform().affine_inverse().xform(pivot) : pivot;
}

void Joint::set_node_a(const NodePath &p_node_a) {
	// An unchanged path skips the rebuild, so it is not resolved again and the joint keeps the
	// bodies it has.
	if (node_a == p_node_a) {
		return;
	}
	// Stored before the rebuild, because _update_joint reads the member.
	node_a = p_node_a;
	_update_joint();
}

// Setting only this side is allowed; _update_joint then moves its body to the first slot.
void Joint::set_node_b(const NodePath &p_node_b) {
	if (node_b == p_node_b) {
		return;
	}
	node_b = p_node_b;
	_update_joint();
}

// Priority can change on a live joint, so unlike the paths and the exclusion flag it needs no
// rebuild. The 1 to 8 range belongs to the editor hint; a script's value is stored and passed on
// as given.
void Joint::set_solver_priority(int p_priority) {
	solver_priority = p_priority;
	if (joint_rid.is_valid()) {
		_jn3d_ps()->joint_set_solver_priority(joint_rid, solver_priority);
	}
}

// Rebuilds the joint instead of switching the server's flag, so the frames are taken again from
// where the nodes stand now. Changing this after the bodies have moved therefore anchors them
// anew.
void Joint::set_exclude_nodes_from_collision(bool p_enable) {
	if (exclude_nodes_from_collision == p_enable) {
		return;
	}
	exclude_nodes_from_collision = p_enable;
	_update_joint();
}

void Joint::_notification(int p_what) {
	switch (p_what) {
		// The first build picks up the paths, flags and parameters that were set before this
		// point.
		case NOTIFICATION_READY:
			_update_joint();
			break;
		case NOTIFICATION_EXIT_TREE:
			// Passing true stops after the teardown, so the joint cannot be built again while the
			// node is on its way out. Joint declares no destructor, which makes this the place
			// where the server joint is released at the end.
			if (joint_rid.is_valid()) {
				_update_joint(true);
			}
			break;
		default:
			break;
	}
}

void Joint::_bind_methods() {
	ClassDB::bind_method("set_node_a", &Joint::set_node_a);
	ClassDB::bind_method("get_node_a", &Joint::get_node_a);
	ClassDB::bind_method("set_node_b", &Joint::set_node_b);
	ClassDB::bind_method("get_node_b", &Joint::get_node_b);
	ClassDB::bind_method("set_solver_priority", &Joint::set_solver_priority);
	ClassDB::bind_method("get_solver_priority", &Joint::get_solver_priority);
	ClassDB::bind_method("set_exclude_nodes_from_collision", &Joint::set_exclude_nodes_from_collision);
	ClassDB::bind_method("get_exclude_nodes_from_collision", &Joint::get_exclude_nodes_from_collision);

	// The properties use the ordinary setters, so an edit in the inspector triggers the same
	// rebuild as a script call.
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "nodes/node_a", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "CollisionObject"), "set_node_a", "get_node_a");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "nodes/node_b", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "CollisionObject"), "set_node_b", "get_node_b");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "solver/priority", PROPERTY_HINT_RANGE, "1,8,1"), "set_solver_priority", "get_solver_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collision/exclude_nodes"), "set_exclude_nodes_from_collision", "get_exclude_nodes_from_collision");
}

// One row of a kind's parameter table: its property and editor range.
struct JointParamRow {
	const char *property;
	// Range hint text: minimum, maximum, step and optional extras. It is in the unit of the
	// property, so in degrees for the limit angles and spans.
	const char *range;
	// Default that the constructor copies into params, in the unit the array and the server use.
	// For the hinge's upper limit this is pi/2, about 1.5708 radians, which the property shows as
	// 90.
	float value;
};

// Registers one property per row and gives the row number to the setter and getter as their index,
// so row i must describe the parameter whose enum value is i. The two skip indices leave out rows
// that the caller binds to other accessors; the default of -1 matches no row.
static void _jn3d_bind_params(const StringName &p_class, const JointParamRow *p_rows, int p_count, const char *p_setter, const char *p_getter, int p_skip_a = -1, int p_skip_b = -1) {
	for (int i = 0; i < p_count; i++) {
		if (i == p_skip_a || i == p_skip_b) {
			continue;
		}
		// The class name comes in as a parameter because a free function has no class of its own
		// to register for.
		ClassDB::add_property(p_class, PropertyInfo(Variant::REAL, p_rows[i].property, PROPERTY_HINT_RANGE, p_rows[i].range), p_setter, p_getter, i);
	}
}

// PinJoint.

static const JointParamRow _pin_rows[] = {
	{ "params/bias", "0.01,0.99,0.01", 0.3f },
	{ "params/damping", "0.01,8.0,0.01", 1.0f },
	{ "params/impulse_clamp", "0.0,64.0,0.01", 0.0f },
};

// Writes the array directly: no joint exists yet, so there is nothing to forward to.
PinJoint::PinJoint() {
	for (int i = 0; i < 3; i++) {
		params[i] = _pin_rows[i].value;
	}
}

// An index outside 0 to 2 is reported and dropped before the array is touched. Without a joint the
// value is still stored, and _configure_joint sends it later.
void PinJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, 3);
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		// The cast passes the number through unchanged, so Param and the server's enum must list
		// the parameters in the same order. The other kinds rely on this too.
		_jn3d_ps()->pin_joint_set_param(get_joint(), PhysicsServer::PinJointParam(p_param), p_value);
	}
}

// Answers from the node's own array and not from the server, so it works without a joint. A bad
// index is reported and reads as 0.
float PinJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, 3, 0);
	return params[p_param];
}

// A pin needs only a point in each body's space, hence pivots and no frames. In a joint to the
// world the second body is an empty RID and its pivot stays in world space: with the joint node at
// (0, 3, 0) the server gets RID() and (0, 3, 0).
RID PinJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = _jn3d_ps();
	const RID j = ps->joint_create_pin(p_body_a->get_rid(), _body_pivot(p_body_a), p_body_b ? p_body_b->get_rid() : RID(), _body_pivot(p_body_b));
	// Brings the new server joint up to date with values set before it existed or while an earlier
	// one was in place.
	for (int i = 0; i < 3; i++) {
		ps->pin_joint_set_param(j, PhysicsServer::PinJointParam(i), params[i]);
	}
	return j;
}

void PinJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &PinJoint::set_param);
	ClassDB::bind_method("get_param", &PinJoint::get_param);
	// None of the three is an angle, so no row is skipped.
	_jn3d_bind_params(get_class_static(), _pin_rows, 3, "set_param", "get_param");
	// Scripts name a parameter by these constants, whose values are the indices that set_param and
	// get_param take.
	BIND_CONSTANT(PARAM_BIAS);
	BIND_CONSTANT(PARAM_DAMPING);
	BIND_CONSTANT(PARAM_IMPULSE_CLAMP);
}

// HingeJoint.

static const JointParamRow _hinge_rows[] = {
	{ "params/bias", "0.00,0.99,0.01", 0.3f },
	{ "angular_limit/upper", "-180,180,0.1", float(Math_PI * 0.5) },
	{ "angular_limit/lower", "-180,180,0.1", float(-Math_PI * 0.5) },
	{ "angular_limit/bias", "0.01,0.99,0.01", 0.3f },
	{ "angular_limit/softness", "0.01,16,0.01", 0.9f },
	{ "angular_limit/relaxation", "0.01,16,0.01", 1.0f },
	{ "motor/target_velocity", "-200,200,0.01,or_greater,or_lesser", 1.0f },
	{ "motor/max_impulse", "0.01,1024,0.01", 1.0f },
};

HingeJoint::HingeJoint() {
	for (int i = 0; i < PARAM_MAX; i++) {
		params[i] = _hinge_rows[i].value;
	}
	// Limit and motor start switched off, so the defaults for them in the table are stored and
	// sent but wait for their flag.
	flags[FLAG_USE_LIMIT] = false;
	flags[FLAG_ENABLE_MOTOR] = false;
}

// Takes radians for the two limits; the degree properties convert before they call it. A script
// that passes 90 for PARAM_LIMIT_UPPER asks for 90 radians.
void HingeJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->hinge_joint_set_param(get_joint(), PhysicsServer::HingeJointParam(p_param), p_value);
	}
}

float HingeJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// Switches a feature on a live joint without a rebuild. The related parameters stay in params, so
// turning the motor off and on again keeps its target velocity.
void HingeJoint::set_flag(Flag p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->hinge_joint_set_flag(get_joint(), PhysicsServer::HingeJointFlag(p_flag), p_value);
	}
}

bool HingeJoint::get_flag(Flag p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// A hinge needs an axis as well as a point, so each side gets a full frame. Both frames are
// derived from the one pose of the joint node.
RID HingeJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = _jn3d_ps();
	const RID j = ps->joint_create_hinge(p_body_a->get_rid(), _body_frame(p_body_a), p_body_b ? p_body_b->get_rid() : RID(), _body_frame(p_body_b));
	for (int i = 0; i < PARAM_MAX; i++) {
		ps->hinge_joint_set_param(j, PhysicsServer::HingeJointParam(i), params[i]);
	}
	// Flags follow the parameters, so the limit or motor is switched on with its values already in
	// place.
	for (int i = 0; i < FLAG_MAX; i++) {
		ps->hinge_joint_set_flag(j, PhysicsServer::HingeJointFlag(i), flags[i]);
	}
	return j;
}

void HingeJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &HingeJoint::set_param);
	ClassDB::bind_method("get_param", &HingeJoint::get_param);
	ClassDB::bind_method("set_flag", &HingeJoint::set_flag);
	ClassDB::bind_method("get_flag", &HingeJoint::get_flag);
	// Private in C++, yet bound by name, because the two limit properties below refer to their
	// accessors by these strings.
	ClassDB::bind_method("_set_upper_limit", &HingeJoint::_set_upper_limit);
	ClassDB::bind_method("_get_upper_limit", &HingeJoint::_get_upper_limit);
	ClassDB::bind_method("_set_lower_limit", &HingeJoint::_set_lower_limit);
	ClassDB::bind_method("_get_lower_limit", &HingeJoint::_get_lower_limit);

	// Registered by hand and not through _jn3d_bind_params, so that each enable flag comes ahead
	// of the values it governs and the two limits get their degree accessors.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "params/bias", PROPERTY_HINT_RANGE, _hinge_rows[0].range), "set_param", "get_param", PARAM_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "angular_limit/enable"), "set_flag", "get_flag", FLAG_USE_LIMIT);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_limit/upper", PROPERTY_HINT_RANGE, _hinge_rows[1].range), "_set_upper_limit", "_get_upper_limit");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_limit/lower", PROPERTY_HINT_RANGE, _hinge_rows[2].range), "_set_lower_limit", "_get_lower_limit");
	// Rows 3 to 5: limit settings that need no conversion and use the plain indexed accessors.
	for (int i = PARAM_LIMIT_BIAS; i <= PARAM_LIMIT_RELAXATION; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, _hinge_rows[i].property, PROPERTY_HINT_RANGE, _hinge_rows[i].range), "set_param", "get_param", i);
	}
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "motor/enable"), "set_flag", "get_flag", FLAG_ENABLE_MOTOR);
	// Rows 6 and 7, placed after the motor's enable flag.
	for (int i = PARAM_MOTOR_TARGET_VELOCITY; i <= PARAM_MOTOR_MAX_IMPULSE; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, _hinge_rows[i].property, PROPERTY_HINT_RANGE, _hinge_rows[i].range), "set_param", "get_param", i);
	}

	BIND_CONSTANT(PARAM_BIAS);
	BIND_CONSTANT(PARAM_LIMIT_UPPER);
	BIND_CONSTANT(PARAM_LIMIT_LOWER);
	BIND_CONSTANT(PARAM_LIMIT_BIAS);
	BIND_CONSTANT(PARAM_LIMIT_SOFTNESS);
	BIND_CONSTANT(PARAM_LIMIT_RELAXATION);
	BIND_CONSTANT(PARAM_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(PARAM_MOTOR_MAX_IMPULSE);
	BIND_CONSTANT(PARAM_MAX);
	BIND_CONSTANT(FLAG_USE_LIMIT);
	BIND_CONSTANT(FLAG_ENABLE_MOTOR);
	BIND_CONSTANT(FLAG_MAX);
}

// SliderJoint.

static const JointParamRow _slider_rows[] = {
	{ "linear_limit/upper_distance", "-1024,1024,0.01", 1.0f },
	{ "linear_limit/lower_distance", "-1024,1024,0.01", -1.0f },
	{ "linear_limit/softness", "0.01,16.0,0.01", 1.0f },
	{ "linear_limit/restitution", "0.01,16.0,0.01", 0.7f },
	{ "linear_limit/damping", "0,16.0,0.01", 1.0f },
	{ "linear_motion/softness", "0.01,16.0,0.01", 1.0f },
	{ "linear_motion/restitution", "0.01,16.0,0.01", 0.7f },
	{ "linear_motion/damping", "0,16.0,0.01", 0.0f },
	{ "linear_ortho/softness", "0.01,16.0,0.01", 1.0f },
	{ "linear_ortho/restitution", "0.01,16.0,0.01", 0.7f },
	{ "linear_ortho/damping", "0,16.0,0.01", 1.0f },
	{ "angular_limit/upper_angle", "-180,180,0.1", 0.0f },
	{ "angular_limit/lower_angle", "-180,180,0.1", 0.0f },
	{ "angular_limit/softness", "0.01,16.0,0.01", 1.0f },
	{ "angular_limit/restitution", "0.01,16.0,0.01", 0.7f },
	{ "angular_limit/damping", "0,16.0,0.01", 0.0f },
	{ "angular_motion/softness", "0.01,16.0,0.01", 1.0f },
	{ "angular_motion/restitution", "0.01,16.0,0.01", 0.7f },
	{ "angular_motion/damping", "0,16.0,0.01", 1.0f },
	{ "angular_ortho/softness", "0.01,16.0,0.01", 1.0f },
	{ "angular_ortho/restitution", "0.01,16.0,0.01", 0.7f },
	{ "angular_ortho/damping", "0,16.0,0.01", 1.0f },
};

// The loop reads one row for each of the 22 parameters, so a new enum value needs its row at the
// same position; otherwise the defaults shift or the read runs past the table.
SliderJoint::SliderJoint() {
	for (int i = 0; i < PARAM_MAX; i++) {
		params[i] = _slider_rows[i].value;
	}
}

// Indices 11 and 12, the angular limits, are in radians here, while the linear limits are
// distances and are passed as they are.
void SliderJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->slider_joint_set_param(get_joint(), PhysicsServer::SliderJointParam(p_param), p_value);
	}
}

float SliderJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// The sliding axis needs an orientation, so frames are passed. Without a second body, its frame is
// the joint node's own in world space, paired with an empty RID.
RID SliderJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = _jn3d_ps();
	const RID j = ps->joint_create_slider(p_body_a->get_rid(), _body_frame(p_body_a), p_body_b ? p_body_b->get_rid() : RID(), _body_frame(p_body_b));
	for (int i = 0; i < PARAM_MAX; i++) {
		ps->slider_joint_set_param(j, PhysicsServer::SliderJointParam(i), params[i]);
	}
	return j;
}

void SliderJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &SliderJoint::set_param);
	ClassDB::bind_method("get_param", &SliderJoint::get_param);
	ClassDB::bind_method("_set_upper_limit_angular", &SliderJoint::_set_upper_limit_angular);
	ClassDB::bind_method("_get_upper_limit_angular", &SliderJoint::_get_upper_limit_angular);
	ClassDB::bind_method("_set_lower_limit_angular", &SliderJoint::_set_lower_limit_angular);
	ClassDB::bind_method("_get_lower_limit_angular", &SliderJoint::_get_lower_limit_angular);

	// Table order is also property order. Only rows 11 and 12 leave the indexed accessors, because
	// their range is in degrees and params holds radians.
	for (int i = 0; i < PARAM_MAX; i++) {
		// One description serves all three branches; they differ only in the accessors that stand
		// behind it.
		const PropertyInfo info(Variant::REAL, _slider_rows[i].property, PROPERTY_HINT_RANGE, _slider_rows[i].range);
		if (i == PARAM_ANGULAR_LIMIT_UPPER) {
			ADD_PROPERTY(info, "_set_upper_limit_angular", "_get_upper_limit_angular");
		} else if (i == PARAM_ANGULAR_LIMIT_LOWER) {
			ADD_PROPERTY(info, "_set_lower_limit_angular", "_get_lower_limit_angular");
		} else {
			ADD_PROPERTYI(info, "set_param", "get_param", i);
		}
	}

	BIND_CONSTANT(PARAM_LINEAR_LIMIT_UPPER);
	BIND_CONSTANT(PARAM_LINEAR_LIMIT_LOWER);
	BIND_CONSTANT(PARAM_LINEAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(PARAM_LINEAR_LIMIT_RESTITUTION);
	BIND_CONSTANT(PARAM_LINEAR_LIMIT_DAMPING);
	BIND_CONSTANT(PARAM_LINEAR_MOTION_SOFTNESS);
	BIND_CONSTANT(PARAM_LINEAR_MOTION_RESTITUTION);
	BIND_CONSTANT(PARAM_LINEAR_MOTION_DAMPING);
	BIND_CONSTANT(PARAM_LINEAR_ORTHOGONAL_SOFTNESS);
	BIND_CONSTANT(PARAM_LINEAR_ORTHOGONAL_RESTITUTION);
	BIND_CONSTANT(PARAM_LINEAR_ORTHOGONAL_DAMPING);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_UPPER);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_LOWER);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_RESTITUTION);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_DAMPING);
	BIND_CONSTANT(PARAM_ANGULAR_MOTION_SOFTNESS);
	BIND_CONSTANT(PARAM_ANGULAR_MOTION_RESTITUTION);
	BIND_CONSTANT(PARAM_ANGULAR_MOTION_DAMPING);
	BIND_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_SOFTNESS);
	BIND_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_RESTITUTION);
	BIND_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_DAMPING);
	BIND_CONSTANT(PARAM_MAX);
}

// ConeTwistJoint.

static const JointParamRow _cone_rows[] = {
	{ "swing_span", "-180,180,0.1", float(Math_PI / 4) },
	{ "twist_span", "-40000,40000,0.1", float(Math_PI) },
	{ "bias", "0.01,16.0,0.01", 0.3f },
	{ "softness", "0.01,16.0,0.01", 0.8f },
	{ "relaxation", "0.01,16.0,0.01", 1.0f },
};

// Swing starts at pi/4 and twist at pi, which the properties show as 45 and 180 degrees.
ConeTwistJoint::ConeTwistJoint() {
	for (int i = 0; i < PARAM_MAX; i++) {
		params[i] = _cone_rows[i].value;
	}
}

// The two spans are expected in radians; _set_swing_span and _set_twist_span convert and then come
// through here, so degree edits are also stored and forwarded.
void ConeTwistJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->cone_twist_joint_set_param(get_joint(), PhysicsServer::ConeTwistJointParam(p_param), p_value);
	}
}

float ConeTwistJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// p_body_a is dereferenced unchecked, as _update_joint guarantees it; p_body_b is tested because a
// joint to the world has none.
RID ConeTwistJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = _jn3d_ps();
	const RID j = ps->joint_create_cone_twist(p_body_a->get_rid(), _body_frame(p_body_a), p_body_b ? p_body_b->get_rid() : RID(), _body_frame(p_body_b));
	for (int i = 0; i < PARAM_MAX; i++) {
		ps->cone_twist_joint_set_param(j, PhysicsServer::ConeTwistJointParam(i), params[i]);
	}
	return j;
}

void ConeTwistJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &ConeTwistJoint::set_param);
	ClassDB::bind_method("get_param", &ConeTwistJoint::get_param);
	ClassDB::bind_method("_set_swing_span", &ConeTwistJoint::_set_swing_span);
	ClassDB::bind_method("_get_swing_span", &ConeTwistJoint::_get_swing_span);
	ClassDB::bind_method("_set_twist_span", &ConeTwistJoint::_set_twist_span);
	ClassDB::bind_method("_get_twist_span", &ConeTwistJoint::_get_twist_span);

	// The spans are bound first, to their degree accessors, which keeps them at the head of the
	// list as in the table.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "swing_span", PROPERTY_HINT_RANGE, _cone_rows[0].range), "_set_swing_span", "_get_swing_span");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "twist_span", PROPERTY_HINT_RANGE, _cone_rows[1].range), "_set_twist_span", "_get_twist_span");
	// Skipping the spans keeps them from being registered a second time under the same names with
	// radian accessors. Rows 2 to 4 remain.
	_jn3d_bind_params(get_class_static(), _cone_rows, PARAM_MAX, "set_param", "get_param", PARAM_SWING_SPAN, PARAM_TWIST_SPAN);

	BIND_CONSTANT(PARAM_SWING_SPAN);
	BIND_CONSTANT(PARAM_TWIST_SPAN);
	BIND_CONSTANT(PARAM_BIAS);
	BIND_CONSTANT(PARAM_SOFTNESS);
	BIND_CONSTANT(PARAM_RELAXATION);
	BIND_CONSTANT(PARAM_MAX);
}

// Generic6DOFJoint.

static const float _g6dof_param_defaults[Generic6DOFJoint::PARAM_MAX] = { 0, 0, 0.7f, 0.5f, 1.0f, 0, 0, 0.01f, 0.01f, 0, 0, 0, 0.5f, 1.0f, 0, 0, 0.5f, 0, 300, 0, 0, 0 };
// Positional, in Flag order: both limits on, springs and motors off. As the upper and lower limits
// default to 0, a fresh joint has its limits enabled with a range of zero width on each axis.
static const bool _g6dof_flag_defaults[Generic6DOFJoint::FLAG_MAX] = { true, true, false, false, false, false };

// The three axes start alike and differ only once they are set through their own accessors.
Generic6DOFJoint::Generic6DOFJoint() {
	for (int axis = 0; axis < 3; axis++) {
		for (int i = 0; i < PARAM_MAX; i++) {
			params[axis][i] = _g6dof_param_defaults[i];
		}
		for (int i = 0; i < FLAG_MAX; i++) {
			flags[axis][i] = _g6dof_flag_defaults[i];
		}
	}
}

// Makes no range check: the public accessors check p_param first, and the degree accessors pass a
// fixed one. A new caller must do likewise, since a bad index would write outside the array.
void Generic6DOFJoint::_set_param(Vector3::Axis p_axis, Param p_param, float p_value) {
	params[p_axis][p_param] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->generic_6dof_joint_set_param(get_joint(), p_axis, PhysicsServer::G6DOFJointAxisParam(p_param), p_value);
	}
}

// Relies on the caller for a valid index, as _set_param does.
float Generic6DOFJoint::_get_param(Vector3::Axis p_axis, Param p_param) const {
	return params[p_axis][p_param];
}

// Flags have an array and a server call of their own, so a Flag and a Param with the same number
// do not clash.
void Generic6DOFJoint::_set_flag(Vector3::Axis p_axis, Flag p_flag, bool p_value) {
	flags[p_axis][p_flag] = p_value;
	if (get_joint().is_valid()) {
		_jn3d_ps()->generic_6dof_joint_set_flag(get_joint(), p_axis, PhysicsServer::G6DOFJointAxisFlag(p_flag), p_value);
	}
}

bool Generic6DOFJoint::_get_flag(Vector3::Axis p_axis, Flag p_flag) const {
	return flags[p_axis][p_flag];
}

// One value for the joint as a whole, not one per axis.
void Generic6DOFJoint::set_precision(int p_precision) {
	precision = p_precision;
	if (get_joint().is_valid()) {
		_jn3d_ps()->generic_6dof_joint_set_precision(get_joint(), precision);
	}
}

// All parameters index-major with the axes interleaved, then the flags.
RID Generic6DOFJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = _jn3d_ps();
	const RID j = ps->joint_create_generic_6dof(p_body_a->get_rid(), _body_frame(p_body_a), p_body_b ? p_body_b->get_rid() : RID(), _body_frame(p_body_b));
	// The array is stored by axis first but sent by parameter first: parameter 0 for x, y and z,
	// then parameter 1 for x, y and z, 66 calls in all.
	for (int i = 0; i < PARAM_MAX; i++) {
		for (int axis = 0; axis < 3; axis++) {
			ps->generic_6dof_joint_set_param(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisParam(i), params[axis][i]);
		}
	}
	// Sent last, so a limit, motor or spring is enabled once its values are in place; 6 flags on 3
	// axes make 18 calls.
	for (int i = 0; i < FLAG_MAX; i++) {
		for (int axis = 0; axis < 3; axis++) {
			ps->generic_6dof_joint_set_flag(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisFlag(i), flags[axis][i]);
		}
	}
	return j;
}

// The rows of one axis block: property suffix, index (a flag when
// `flag`, an angle property in degrees when `angle` is "hi" or "lo"),
// editor range.
static const struct {
	// %s stands for the axis letter, which is filled in at registration.
	const char *name;
	bool flag;
	// Given explicitly, so the rows need not follow the enum: the upper distance is listed before
	// the lower one although their indices are 1 and 0.
	int index;
	// Null registers the property without a range hint.
	const char *range;
	const char *angle;
} _g6dof_rows[] = {
	{ "linear_limit_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_LINEAR_LIMIT, nullptr, nullptr },
	{ "linear_limit_%s/upper_distance", false, Generic6DOFJoint::PARAM_LINEAR_UPPER_LIMIT, nullptr, nullptr },
	{ "linear_limit_%s/lower_distance", false, Generic6DOFJoint::PARAM_LINEAR_LOWER_LIMIT, nullptr, nullptr },
	{ "linear_limit_%s/softness", false, Generic6DOFJoint::PARAM_LINEAR_LIMIT_SOFTNESS, "0.01,16,0.01", nullptr },
	{ "linear_limit_%s/restitution", false, Generic6DOFJoint::PARAM_LINEAR_RESTITUTION, "0.01,16,0.01", nullptr },
	{ "linear_limit_%s/damping", false, Generic6DOFJoint::PARAM_LINEAR_DAMPING, "0.01,16,0.01", nullptr },
	{ "linear_motor_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_LINEAR_MOTOR, nullptr, nullptr },
	{ "linear_motor_%s/target_velocity", false, Generic6DOFJoint::PARAM_LINEAR_MOTOR_TARGET_VELOCITY, nullptr, nullptr },
	{ "linear_motor_%s/force_limit", false, Generic6DOFJoint::PARAM_LINEAR_MOTOR_FORCE_LIMIT, nullptr, nullptr },
	{ "linear_spring_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_LINEAR_SPRING, nullptr, nullptr },
	{ "linear_spring_%s/stiffness", false, Generic6DOFJoint::PARAM_LINEAR_SPRING_STIFFNESS, nullptr, nullptr },
	{ "linear_spring_%s/damping", false, Generic6DOFJoint::PARAM_LINEAR_SPRING_DAMPING, nullptr, nullptr },
	{ "linear_spring_%s/equilibrium_point", false, Generic6DOFJoint::PARAM_LINEAR_SPRING_EQUILIBRIUM_POINT, nullptr, nullptr },
	{ "angular_limit_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_ANGULAR_LIMIT, nullptr, nullptr },
	{ "angular_limit_%s/upper_angle", false, Generic6DOFJoint::PARAM_ANGULAR_UPPER_LIMIT, "-180,180,0.01", "hi" },
	{ "angular_limit_%s/lower_angle", false, Generic6DOFJoint::PARAM_ANGULAR_LOWER_LIMIT, "-180,180,0.01", "lo" },
	{ "angular_limit_%s/softness", false, Generic6DOFJoint::PARAM_ANGULAR_LIMIT_SOFTNESS, "0.01,16,0.01", nullptr },
	{ "angular_limit_%s/restitution", false, Generic6DOFJoint::PARAM_ANGULAR_RESTITUTION, "0.01,16,0.01", nullptr },
	{ "angular_limit_%s/damping", false, Generic6DOFJoint::PARAM_ANGULAR_DAMPING, "0.01,16,0.01", nullptr },
	{ "angular_limit_%s/force_limit", false, Generic6DOFJoint::PARAM_ANGULAR_FORCE_LIMIT, nullptr, nullptr },
	{ "angular_limit_%s/erp", false, Generic6DOFJoint::PARAM_ANGULAR_ERP, nullptr, nullptr },
	{ "angular_motor_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_MOTOR, nullptr, nullptr },
	{ "angular_motor_%s/target_velocity", false, Generic6DOFJoint::PARAM_ANGULAR_MOTOR_TARGET_VELOCITY, nullptr, nullptr },
	{ "angular_motor_%s/force_limit", false, Generic6DOFJoint::PARAM_ANGULAR_MOTOR_FORCE_LIMIT, nullptr, nullptr },
	{ "angular_spring_%s/enabled", true, Generic6DOFJoint::FLAG_ENABLE_ANGULAR_SPRING, nullptr, nullptr },
	{ "angular_spring_%s/stiffness", false, Generic6DOFJoint::PARAM_ANGULAR_SPRING_STIFFNESS, nullptr, nullptr },
	{ "angular_spring_%s/damping", false, Generic6DOFJoint::PARAM_ANGULAR_SPRING_DAMPING, nullptr, nullptr },
	{ "angular_spring_%s/equilibrium_point", false, Generic6DOFJoint::PARAM_ANGULAR_SPRING_EQUILIBRIUM_POINT, nullptr, nullptr },
};

void Generic6DOFJoint::_bind_methods() {
// #m_axis turns the letter into text for the bound name and ##m_axis pastes it onto the member's
// name, so both always match. The macro is defined again below for the parameter and flag
// accessors.
#define QV_G6DOF_BIND(m_axis)                                                                                              \
	ClassDB::bind_method("_set_angular_hi_limit_" #m_axis, &Generic6DOFJoint::_set_angular_hi_limit_##m_axis);           \
	ClassDB::bind_method("_get_angular_hi_limit_" #m_axis, &Generic6DOFJoint::_get_angular_hi_limit_##m_axis);           \
	ClassDB::bind_method("_set_angular_lo_limit_" #m_axis, &Generic6DOFJoint::_set_angular_lo_limit_##m_axis);           \
	ClassDB::bind_method("_get_angular_lo_limit_" #m_axis, &Generic6DOFJoint::_get_angular_lo_limit_##m_axis);
	// The properties further down build these method names from strings, so the two spellings have
	// to agree letter for letter.
	QV_G6DOF_BIND(x)
	QV_G6DOF_BIND(y)
	QV_G6DOF_BIND(z)
#undef QV_G6DOF_BIND
#define QV_G6DOF_BIND(m_axis)                                                              \
	ClassDB::bind_method("set_param_" #m_axis, &Generic6DOFJoint::set_param_##m_axis); \
	ClassDB::bind_method("get_param_" #m_axis, &Generic6DOFJoint::get_param_##m_axis);
	QV_G6DOF_BIND(x)
	QV_G6DOF_BIND(y)
	QV_G6DOF_BIND(z)
#undef QV_G6DOF_BIND
#define QV_G6DOF_BIND(m_axis)                                                            \
	ClassDB::bind_method("set_flag_" #m_axis, &Generic6DOFJoint::set_flag_##m_axis); \
	ClassDB::bind_method("get_flag_" #m_axis, &Generic6DOFJoint::get_flag_##m_axis);
	QV_G6DOF_BIND(x)
	QV_G6DOF_BIND(y)
	QV_G6DOF_BIND(z)
#undef QV_G6DOF_BIND
	ClassDB::bind_method("set_precision", &Generic6DOFJoint::set_precision);
	ClassDB::bind_method("get_precision", &Generic6DOFJoint::get_precision);

	// Axis outside, rows inside: the 28 properties of x come first, then those of y and z, 84 in
	// all.
	for (const char *axis : { "x", "y", "z" }) {
		const String a = axis;
		for (const auto &row : _g6dof_rows) {
			// For axis x, "linear_limit_%s/enabled" becomes "linear_limit_x/enabled".
			const String name = String(row.name).replace("%s", a);
			const PropertyHint hint = row.range ? PROPERTY_HINT_RANGE : PROPERTY_HINT_NONE;
			const String range = row.range ? row.range : "";
			// Flag rows are separated first because their index counts in Flag and not in Param:
			// index 1 is the angular limit switch here but the upper linear limit in a parameter
			// row.
			if (row.flag) {
				ADD_PROPERTYI(PropertyInfo(Variant::BOOL, name), "set_flag_" + a, "get_flag_" + a, row.index);
			} else if (row.angle) {
				// For "hi" and axis x the suffix is "hi_limit_x", which gives
				// _set_angular_hi_limit_x and its getter. These convert degrees and already know
				// their parameter, so no index is registered.
				const String suffix = String(row.angle) + "_limit_" + a;
				ADD_PROPERTY(PropertyInfo(Variant::REAL, name, hint, range), "_set_angular_" + suffix, "_get_angular_" + suffix);
			} else {
				// The accessor's name carries the axis and the index carries the parameter:
				// set_param_y with index 1 sets the upper linear limit of y.
				ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, hint, range), "set_param_" + a, "get_param_" + a, row.index);
			}
		}
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "precision", PROPERTY_HINT_RANGE, "1,99999,1"), "set_precision", "get_precision");

	// One set of constants serves all three axes, since the axis is chosen by the method called.
	BIND_CONSTANT(PARAM_LINEAR_LOWER_LIMIT);
	BIND_CONSTANT(PARAM_LINEAR_UPPER_LIMIT);
	BIND_CONSTANT(PARAM_LINEAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(PARAM_LINEAR_RESTITUTION);
	BIND_CONSTANT(PARAM_LINEAR_DAMPING);
	BIND_CONSTANT(PARAM_LINEAR_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(PARAM_LINEAR_MOTOR_FORCE_LIMIT);
	BIND_CONSTANT(PARAM_LINEAR_SPRING_STIFFNESS);
	BIND_CONSTANT(PARAM_LINEAR_SPRING_DAMPING);
	BIND_CONSTANT(PARAM_LINEAR_SPRING_EQUILIBRIUM_POINT);
	BIND_CONSTANT(PARAM_ANGULAR_LOWER_LIMIT);
	BIND_CONSTANT(PARAM_ANGULAR_UPPER_LIMIT);
	BIND_CONSTANT(PARAM_ANGULAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(PARAM_ANGULAR_DAMPING);
	BIND_CONSTANT(PARAM_ANGULAR_RESTITUTION);
	BIND_CONSTANT(PARAM_ANGULAR_FORCE_LIMIT);
	BIND_CONSTANT(PARAM_ANGULAR_ERP);
	BIND_CONSTANT(PARAM_ANGULAR_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(PARAM_ANGULAR_MOTOR_FORCE_LIMIT);
	BIND_CONSTANT(PARAM_ANGULAR_SPRING_STIFFNESS);
	BIND_CONSTANT(PARAM_ANGULAR_SPRING_DAMPING);
	BIND_CONSTANT(PARAM_ANGULAR_SPRING_EQUILIBRIUM_POINT);
	BIND_CONSTANT(PARAM_MAX);
	BIND_CONSTANT(FLAG_ENABLE_LINEAR_LIMIT);
	BIND_CONSTANT(FLAG_ENABLE_ANGULAR_LIMIT);
	BIND_CONSTANT(FLAG_ENABLE_ANGULAR_SPRING);
	BIND_CONSTANT(FLAG_ENABLE_LINEAR_SPRING);
	BIND_CONSTANT(FLAG_ENABLE_MOTOR);
	BIND_CONSTANT(FLAG_ENABLE_LINEAR_MOTOR);
	BIND_CONSTANT(FLAG_MAX);
}
