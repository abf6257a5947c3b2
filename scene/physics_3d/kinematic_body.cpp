/*
 * Moves a kinematic body by asking the physics server how far it can go and then writing the
 * node's global transform itself. A slide repeats that swept move, pushes ray shapes out of what
 * they reach into, and passes each contact to one classifier that sets the floor, ceiling and wall
 * flags and bends the remaining motion. The flags, floor velocity and contact list carry over
 * between calls: the next slide reads the old floor velocity, and the snapping variant reads the
 * old floor flag, before they are reset. Scripts get contacts through wrapper objects that the
 * body keeps and refreshes.
 */
#include "scene/physics_3d/kinematic_body.h"

#include "core/object/class_db.h"
#include "core/os/engine.h"

static PhysicsServer *_kb3d_ps() {
	return PhysicsServer::get_singleton();
}

// The floor test: the angle in single precision, unclamped (a dot product
// a rounding past ±1 gives NaN and fails), compared in double with a
// tolerance of 0.01 radians.
static bool _kb3d_is_floor_angle(const Vector3 &p_normal, const Vector3 &p_up, float p_floor_max_angle) {
	// With a limit of Math_PI / 4 (0.785) the bound is about 0.795 radians, so a 45.5 degree slope
	// (0.794) passes and a 46 degree one (0.803) does not. A zero normal gives acos(0), about
	// 1.57, and fails at that limit.
	return double(Math::acos(float(p_normal.dot(p_up)))) <= double(p_floor_max_angle) + 0.01;
}

// A zero vector stays zero instead of being divided by its zero length. Callers rely on this: a
// zero up direction means that floor and ceiling are not told apart from walls.
static Vector3 _kb3d_normalised(const Vector3 &p_v) {
	return p_v.length_squared() == 0 ? Vector3() : p_v / p_v.length();
}

KinematicBody::KinematicBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_KINEMATIC) {
	// The server body must start with the same margin as the member, since motion tests are not
	// passed one.
	_kb3d_ps()->body_set_kinematic_safe_margin(get_rid(), margin);
}

// Collision objects that scripts still hold no longer point here.
KinematicBody::~KinematicBody() {
	if (motion_cache.is_valid()) {
		motion_cache->owner = nullptr;
	}
	for (int i = 0; i < slide_colliders.size(); i++) {
		// Entries can be null, because the list grows to the highest index asked for and fills
		// only that one.
		if (slide_colliders[i].is_valid()) {
			slide_colliders[i]->owner = nullptr;
		}
	}
}

// Bits 1, 2 and 4 stand for x, y and z. With locked_axes at 2, (3, 4, 5) becomes (3, 0, 5).
Vector3 KinematicBody::_locked(const Vector3 &p_vector) const {
	Vector3 v = p_vector;
	for (int axis = 0; axis < 3; axis++) {
		if (locked_axes & (1 << axis)) {
			v[axis] = 0;
		}
	}
	return v;
}

// The lock is kept twice: the member serves _locked, while the server's copy is what get_axis_lock
// reads. Both must change together.
void KinematicBody::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	if (p_lock) {
		locked_axes |= uint16_t(p_axis);
	} else {
		locked_axes &= ~uint16_t(p_axis);
	}
	_kb3d_ps()->body_set_axis_lock(get_rid(), p_axis, p_lock);
}

bool KinematicBody::get_axis_lock(PhysicsServer::BodyAxis p_axis) const {
	return _kb3d_ps()->body_is_axis_locked(get_rid(), p_axis);
}

// Ray separation passes the member explicitly and motion tests use the server's value, so the two
// have to stay equal.
void KinematicBody::set_safe_margin(float p_margin) {
	margin = p_margin;
	_kb3d_ps()->body_set_kinematic_safe_margin(get_rid(), p_margin);
}

// Returns whether the sweep hit something. r_collision is written only on a hit, so without one it
// keeps what the caller had in it. With p_test_only the record is filled but the body stays where
// it is.
bool KinematicBody::move_and_collide(const Vector3 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes, bool p_test_only) {
	Transform gt = get_global_transform();
	PhysicsServer::MotionResult result;
	const bool colliding = _kb3d_ps()->body_test_motion(get_rid(), gt, p_motion, p_infinite_inertia, &result, p_exclude_raycast_shapes);
	if (colliding) {
		r_collision.position = result.collision_point;
		r_collision.normal = result.collision_normal;
		r_collision.collider_velocity = result.collider_velocity;
		r_collision.collider_id = result.collider_id;
		r_collision.collider_shape_index = result.collider_shape;
		r_collision.travel = result.motion;
		r_collision.remainder = result.remainder;
		r_collision.local_shape_index = result.collision_local_shape;
	}
	// After the record: its travel keeps the unlocked value.
	result.motion = _locked(result.motion);
	if (!p_test_only) {
		gt.origin += result.motion;
		set_global_transform(gt);
	}
	return colliding;
}

// Pushes the body out of what its ray shapes reach into; the deepest ray
// contact becomes the record. Depths are compared by magnitude: the Bullet
// server reports them negative, where a signed comparison would make the
// shallowest ray's contact the record there.
bool KinematicBody::_separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision) {
	static const int max_results = 8;
	PhysicsServer::SeparationResult sep[max_results];
	Transform gt = get_global_transform();
	Vector3 recover;
	// The margin and the result capacity go in; the push-out vector comes back in recover,
	// separately from the contacts.
	const int hits = _kb3d_ps()->body_test_ray_separation(get_rid(), gt, p_infinite_inertia, recover, sep, max_results, margin);
	int deepest = -1;
	float deepest_depth = 0;
	for (int i = 0; i < MIN(hits, max_results); i++) {
		const float depth = Math::abs(sep[i].collision_depth);
		// The strict comparison keeps the first of equally deep contacts. Depths of -0.02, -0.05
		// and 0.03 select index 1.
		if (deepest == -1 || depth > deepest_depth) {
			deepest = i;
			deepest_depth = depth;
		}
	}
	// The push-out is applied before the check for a contact, so the transform is written even
	// when the method returns false.
	gt.origin += recover;
	set_global_transform(gt);
	if (deepest == -1) {
		return false;
	}
	const PhysicsServer::SeparationResult &s = sep[deepest];
	r_collision.collider_id = s.collider_id;
	r_collision.collider_shape_index = s.collider_shape;
	r_collision.collider_velocity = s.collider_velocity;
	r_collision.position = s.collision_point;
	r_collision.normal = s.collision_normal;
	r_collision.local_shape_index = s.collision_local_shape;
	r_collision.travel = recover;
	r_collision.remainder = Vector3();
	return true;
}

// Records and classifies one contact and slides the motion and velocity
// along it. False when the stop-on-slope rule ends the call.
bool KinematicBody::_handle_contact(Collision &r_collision, Vector3 &r_motion, Vector3 &r_velocity, const Vector3 &p_velocity_dir, const Vector3 &p_up, bool p_stop_on_slope, float p_floor_max_angle) {
	colliders.push_back(r_collision);
	// Only the part of the motion not yet made goes on to slide; the travelled part is already in
	// the transform.
	r_motion = r_collision.remainder;
	// Without an up direction every contact counts as a wall, and floor_normal and floor_velocity
	// stay zero.
	if (p_up == Vector3()) {
		on_wall = true;
	} else if (_kb3d_is_floor_angle(r_collision.normal, p_up, p_floor_max_angle)) {
		on_floor = true;
		floor_normal = r_collision.normal;
		floor_velocity = r_collision.collider_velocity;
		// The sum is near zero only when the velocity points almost exactly against up. With up
		// (0, 1, 0), a velocity of (0, -5, 0) gives length 0 and stops, while (1, -5, 0) gives
		// about 0.2 and slides on. A travel of 1 or more also lets the slide go on.
		if (p_stop_on_slope && double((p_velocity_dir + p_up).length()) < 0.01 && r_collision.travel.length() < 1) {
			Transform gt = get_global_transform();
			// Takes back the sideways part of the move and keeps the part along up: a travel of
			// (0.1, -0.2, 0) with up (0, 1, 0) leaves the body only 0.2 lower.
			gt.origin -= r_collision.travel.slide(p_up);
			set_global_transform(gt);
			return false;
		}
	} else if (_kb3d_is_floor_angle(r_collision.normal, -p_up, p_floor_max_angle)) {
		on_ceiling = true;
	} else {
		on_wall = true;
	}
	// Removes the part going into the surface: (0.3, -0.2, 0) on a normal of (0, 1, 0) becomes
	// (0.3, 0, 0).
	r_motion = r_motion.slide(r_collision.normal);
	// Sliding along a tilted surface can bring back speed on a locked axis, so the lock is applied
	// again. A velocity of (2, 0, 0) against the normal (-0.707, 0.707, 0) becomes (1, 1, 0), and
	// with y locked (1, 0, 0).
	r_velocity = _locked(r_velocity.slide(r_collision.normal));
	return true;
}

// Takes a velocity, not a displacement, and returns what is left of it after the contacts, without
// the floor's share. The stop-on-slope rule makes it return zero, with the floor state still set.
Vector3 KinematicBody::move_and_slide(const Vector3 &p_linear_velocity, const Vector3 &p_up_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	const Vector3 velocity_dir = _kb3d_normalised(p_linear_velocity);
	const Vector3 up = _kb3d_normalised(p_up_direction);
	Vector3 velocity = _locked(p_linear_velocity);
	// Outside the tree the step stays 0, so no motion is requested.
	float step = 0;
	if (is_inside_tree()) {
		step = Engine::get_singleton()->is_in_physics_frame() ? get_physics_process_delta_time() : get_process_delta_time();
	}
	// Must come before the reset below, because floor_velocity still holds the speed of the floor
	// met by the previous call.
	Vector3 motion = (floor_velocity + velocity) * step;

	on_floor = false;
	on_ceiling = false;
	on_wall = false;
	colliders.resize(0);
	floor_normal = Vector3();
	floor_velocity = Vector3();

	// A negative limit would leave only the exit conditions to end the
	// loop: it counts as no slide at all.
	int slides_left = MAX(p_max_slides, 0);
	while (slides_left) {
		Collision collision; // both passes of an iteration write into it
		bool found = false;
		// Ray shapes are left out of the sweep because the separation pass below deals with them.
		// No hit means that nothing of the motion is left to slide.
		if (!move_and_collide(motion, p_infinite_inertia, collision, true, false)) {
			motion = Vector3();
		} else {
			found = true;
			if (!_handle_contact(collision, motion, velocity, velocity_dir, up, p_stop_on_slope, p_floor_max_angle)) {
				return Vector3();
			}
		}
		if (_separate_raycast_shapes(p_infinite_inertia, collision)) {
			// The push-out used up none of the motion, but _handle_contact continues from the
			// remainder; leaving it zero would end the slide at the first ray contact. The zero
			// travel gives the stop-on-slope rule nothing to take back.
			collision.remainder = motion;
			collision.travel = Vector3();
			found = true;
			if (!_handle_contact(collision, motion, velocity, velocity_dir, up, p_stop_on_slope, p_floor_max_angle)) {
				return Vector3();
			}
		}
		if (!found || motion == Vector3()) {
			break;
		}
		--slides_left;
	}
	return velocity;
}

Vector3 KinematicBody::move_and_slide_with_snap(const Vector3 &p_linear_velocity, const Vector3 &p_snap, const Vector3 &p_up_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	const Vector3 up = _kb3d_normalised(p_up_direction);
	// Read first, since move_and_slide clears the flag.
	const bool was_on_floor = on_floor;
	const Vector3 ret = move_and_slide(p_linear_velocity, up, p_stop_on_slope, p_max_slides, p_floor_max_angle, p_infinite_inertia);
	// Snapping only keeps a body on a floor it already had. A caller that wants to leave the
	// floor, as in a jump, passes a zero snap.
	if (!was_on_floor || p_snap == Vector3()) {
		return ret;
	}
	Collision col;
	Transform gt = get_global_transform();
	// Tests only, this time with ray shapes included. The contact is not added to the slide list,
	// and the returned velocity does not change.
	if (!move_and_collide(p_snap, p_infinite_inertia, col, false, true)) {
		return ret;
	}
	// Without an up direction any contact found along the snap is accepted.
	bool apply = true;
	if (up != Vector3()) {
		if (_kb3d_is_floor_angle(col.normal, up, p_floor_max_angle)) {
			on_floor = true;
			floor_normal = col.normal;
			floor_velocity = col.collider_velocity;
			if (p_stop_on_slope) {
				// Only the part along up: the body does not slide down the slope.
				col.travel = up * (col.travel.dot(up) / up.dot(up));
			}
		} else {
			// A wall or ceiling met along the snap leaves the body where the slide ended.
			apply = false;
		}
	}
	if (apply) {
		gt.origin += col.travel;
		set_global_transform(gt);
	}
	return ret;
}

// Starts from p_from instead of the body's own transform, moves nothing and asks for no contact
// details. Ray shapes are excluded.
bool KinematicBody::test_move(const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia) {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return _kb3d_ps()->body_test_motion(get_rid(), p_from, p_motion, p_infinite_inertia, nullptr, true);
}

// A bad index reports an error and gives an all-zero record, whose collider_id of 0 means no
// collider.
KinematicBody::Collision KinematicBody::get_slide_collision(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, colliders.size(), Collision());
	return colliders[p_index];
}

// Every colliding call hands out the same object, refreshed.
Ref<KinematicCollision> KinematicBody::_move(const Vector3 &p_motion, bool p_infinite_inertia, bool p_exclude_raycast_shapes, bool p_test_only) {
	Collision col;
	if (!move_and_collide(p_motion, p_infinite_inertia, col, p_exclude_raycast_shapes, p_test_only)) {
		// A call without a contact returns a null reference and leaves the cached object
		// untouched, so a script that kept it still sees the earlier contact.
		return Ref<KinematicCollision>();
	}
	if (motion_cache.is_null()) {
		motion_cache.instance();
		motion_cache->owner = this;
	}
	motion_cache->collision = col;
	return motion_cache;
}

// One object per slide index, refreshed on every call.
Ref<KinematicCollision> KinematicBody::_get_slide_collision(int p_bounce) {
	ERR_FAIL_INDEX_V(p_bounce, colliders.size(), Ref<KinematicCollision>());
	// Asking for index 2 first makes three entries, with 0 and 1 null until they are asked for.
	if (p_bounce >= slide_colliders.size()) {
		slide_colliders.resize(p_bounce + 1);
	}
	if (slide_colliders[p_bounce].is_null()) {
		Ref<KinematicCollision> c;
		c.instance();
		c->owner = this;
		slide_colliders.write[p_bounce] = c;
	}
	slide_colliders.write[p_bounce]->collision = colliders[p_bounce];
	return slide_colliders[p_bounce];
}

// The floor normal outlives a re-entry; the rest describes no call.
void KinematicBody::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		on_floor = false;
		on_ceiling = false;
		on_wall = false;
		colliders.resize(0);
		// Otherwise the first slide after re-entry would be carried by a floor from before.
		floor_velocity = Vector3();
	}
}

void KinematicBody::_bind_methods() {
	// Scripts get the wrapper that returns an object, under the name of the C++ method that fills
	// a record. The trailing values are defaults for the last parameters and repeat those in the
	// header, so change both together.
	ClassDB::bind_method("move_and_collide", &KinematicBody::_move, true, true, false);
	ClassDB::bind_method("move_and_slide", &KinematicBody::move_and_slide, Vector3(0, 0, 0), false, 4, float(Math_PI / 4), true);
	ClassDB::bind_method("move_and_slide_with_snap", &KinematicBody::move_and_slide_with_snap, Vector3(0, 0, 0), false, 4, float(Math_PI / 4), true);
	ClassDB::bind_method("test_move", &KinematicBody::test_move, true);
	ClassDB::bind_method("is_on_floor", &KinematicBody::is_on_floor);
	ClassDB::bind_method("is_on_ceiling", &KinematicBody::is_on_ceiling);
	ClassDB::bind_method("is_on_wall", &KinematicBody::is_on_wall);
	ClassDB::bind_method("get_floor_normal", &KinematicBody::get_floor_normal);
	ClassDB::bind_method("get_floor_velocity", &KinematicBody::get_floor_velocity);
	ClassDB::bind_method("set_axis_lock", &KinematicBody::set_axis_lock);
	ClassDB::bind_method("get_axis_lock", &KinematicBody::get_axis_lock);
	ClassDB::bind_method("set_safe_margin", &KinematicBody::set_safe_margin);
	ClassDB::bind_method("get_safe_margin", &KinematicBody::get_safe_margin);
	ClassDB::bind_method("get_slide_count", &KinematicBody::get_slide_count);
	ClassDB::bind_method("get_slide_collision", &KinematicBody::_get_slide_collision);

	// The three properties share one setter and getter; the last argument tells them which axis is
	// meant.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_x", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_X);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_y", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_z", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Z);
	// The range is only a hint for the property: set_safe_margin itself does not clamp.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision/safe_margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_safe_margin", "get_safe_margin");
}

// The record holds an id, not a pointer, so a collider freed since the contact is looked up as
// null.
Object *KinematicCollision::get_collider() const {
	return collision.collider_id ? ObjectDB::get_instance(collision.collider_id) : nullptr;
}

Object *KinematicCollision::get_local_shape() const {
	// The body's destructor clears owner, so an object a script still holds answers null here.
	if (!owner) {
		return nullptr;
	}
	// The stored shape index is resolved when asked, against the shapes the body has at that time.
	return owner->shape_owner_get_owner(owner->shape_find_owner(collision.local_shape_index));
}

Object *KinematicCollision::get_collider_shape() const {
	CollisionObject *collider = Object::cast_to<CollisionObject>(get_collider());
	// Covers both a collider that is gone and one that is not a CollisionObject.
	if (!collider) {
		return nullptr;
	}
	return collider->shape_owner_get_owner(collider->shape_find_owner(collision.collider_shape_index));
}

void KinematicCollision::_bind_methods() {
	ClassDB::bind_method("get_position", &KinematicCollision::get_position);
	ClassDB::bind_method("get_normal", &KinematicCollision::get_normal);
	ClassDB::bind_method("get_travel", &KinematicCollision::get_travel);
	ClassDB::bind_method("get_remainder", &KinematicCollision::get_remainder);
	ClassDB::bind_method("get_local_shape", &KinematicCollision::get_local_shape);
	ClassDB::bind_method("get_collider", &KinematicCollision::get_collider);
	ClassDB::bind_method("get_collider_id", &KinematicCollision::get_collider_id);
	ClassDB::bind_method("get_collider_shape", &KinematicCollision::get_collider_shape);
	ClassDB::bind_method("get_collider_shape_index", &KinematicCollision::get_collider_shape_index);
	ClassDB::bind_method("get_collider_velocity", &KinematicCollision::get_collider_velocity);
	ClassDB::bind_method("get_collider_metadata", &KinematicCollision::get_collider_metadata);

	// The empty setter name makes these properties read-only.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "position"), "", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "normal"), "", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "travel"), "", "get_travel");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "remainder"), "", "get_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "local_shape"), "", "get_local_shape");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id"), "", "get_collider_id");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider_shape"), "", "get_collider_shape");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape_index"), "", "get_collider_shape_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "collider_velocity"), "", "get_collider_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "collider_metadata", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "", "get_collider_metadata");
}
