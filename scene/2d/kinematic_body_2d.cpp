/*
 * Moves a body by asking the physics server for motion tests and writing the result back into the
 * node's global transform. The slide is built from single moves and ray-shape separations, and it
 * records every contact in a list and classifies it against the up direction. The floor found by
 * one slide is remembered and feeds the next one, so floor state must be read before it is
 * cleared. Sync-to-physics mode reverses the flow: a server callback writes the node's transform,
 * and moves of the node are forwarded to the body. Scripts receive contacts as reference objects
 * that are reused between calls.
 */
#include "scene/2d/kinematic_body_2d.h"

#include "core/object/class_db.h"
#include "core/os/engine.h"

static Physics2DServer *_kb2d_ps() {
	return Physics2DServer::get_singleton();
}

// The floor test: the angle in single precision, compared in double with a
// tolerance of 0.01 radians.
static bool _kb2d_within(float p_angle, float p_floor_max_angle) {
	// With the default limit of pi/4 (about 0.7854) an angle of 0.79 still passes and 0.80 does
	// not, so a slope exactly at the limit is not lost to rounding.
	return double(p_angle) <= double(p_floor_max_angle) + 0.01;
}

KinematicBody2D::KinematicBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_KINEMATIC) {
}

// Collision objects that scripts still hold no longer point here.
KinematicBody2D::~KinematicBody2D() {
	// Held objects keep their copied contact data; clearing owner makes get_local_shape() return
	// null instead of following a dangling pointer.
	if (move_collision_object.is_valid()) {
		move_collision_object->owner = nullptr;
	}
	for (int i = 0; i < slide_collision_objects.size(); i++) {
		if (slide_collision_objects[i].is_valid()) {
			slide_collision_objects[i]->owner = nullptr;
		}
	}
}

// Runs one server motion test from the node's current global transform and, unless only testing,
// moves the node by the part of the motion the server allowed. r_collision is written only on a
// hit, so a caller must check the return value before reading it.
bool KinematicBody2D::move_and_collide(const Vector2 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes, bool p_test_only) {
	if (sync_to_physics) {
		// The error is only reported; the move below still runs.
		ERR_PRINT("Functions move_and_slide and move_and_collide do not work together with 'sync to physics' option. Please read the documentation.");
	}
	Transform2D gt = get_global_transform();
	Physics2DServer::MotionResult result;
	const bool colliding = _kb2d_ps()->body_test_motion(get_rid(), gt, p_motion, p_infinite_inertia, safe_margin, &result, p_exclude_raycast_shapes);
	if (colliding) {
		r_collision.position = result.collision_point;
		r_collision.normal = result.collision_normal;
		r_collision.collider_velocity = result.collider_velocity;
		r_collision.collider_id = result.collider_id;
		r_collision.collider_rid = result.collider;
		r_collision.collider_shape_index = result.collider_shape;
		r_collision.collider_metadata = result.collider_metadata;
		r_collision.remainder = result.remainder;
		r_collision.travel = result.motion;
		r_collision.local_shape_index = result.collision_local_shape;
	}
	// A test-only call leaves the node in place but still reports travel, which is how the snap
	// learns how far it would go.
	if (!p_test_only) {
		// elements[2] is the origin of the transform, so this shifts the node without touching
		// rotation or scale.
		gt.elements[2] += result.motion;
		set_global_transform(gt);
	}
	return colliding;
}

// Pushes the body out of whatever its ray shapes have sunk into and reports the deepest of the
// contacts. It fills neither remainder nor travel, since no motion was requested; move_and_slide
// sets both itself.
bool KinematicBody2D::_separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision) {
	static const int max_results = 8;
	Physics2DServer::SeparationResult sep[max_results];
	Transform2D gt = get_global_transform();
	Vector2 recover;
	const int hits = _kb2d_ps()->body_test_ray_separation(get_rid(), gt, p_infinite_inertia, recover, sep, max_results, safe_margin);
	int deepest = -1;
	float deepest_depth = 0;
	for (int i = 0; i < hits; i++) {
		// The first hit is taken whatever its depth, and later ones must be strictly deeper, so
		// ties keep the earlier. Depths 0.2, 0.5, 0.5 select index 1.
		if (deepest == -1 || sep[i].collision_depth > deepest_depth) {
			deepest = i;
			deepest_depth = sep[i].collision_depth;
		}
	}
	// The recovery is applied before the check for hits, so the node takes it even when false is
	// returned.
	gt.elements[2] += recover;
	set_global_transform(gt);
	if (deepest == -1) {
		return false;
	}
	const Physics2DServer::SeparationResult &s = sep[deepest];
	r_collision.collider_id = s.collider_id;
	r_collision.collider_metadata = s.collider_metadata;
	r_collision.collider_shape_index = s.collider_shape;
	r_collision.collider_velocity = s.collider_velocity;
	r_collision.position = s.collision_point;
	r_collision.normal = s.collision_normal;
	r_collision.local_shape_index = s.collision_local_shape;
	r_collision.collider_rid = s.collider;
	return true;
}

// Takes the angle between two directions from their dot product, so both must be unit length. A 30
// degree slope has a dot product of about 0.866 and an angle of about 0.524, a floor under the
// default limit. Passing the negated up direction turns the same test into the ceiling test.
bool KinematicBody2D::_is_floor_angle(const Vector2 &p_normal, const Vector2 &p_up, float p_floor_max_angle) const {
	return _kb2d_within(Math::acos(float(p_normal.dot(p_up))), p_floor_max_angle);
}

// Used by both the slide and the snap. The body and velocity kept here are what the next
// move_and_slide uses to carry this body along.
void KinematicBody2D::_set_floor(const Collision &p_collision) {
	on_floor = true;
	floor_normal = p_collision.normal;
	floor_body = p_collision.collider_rid;
	floor_velocity = p_collision.collider_velocity;
}

// Moves by velocity times the frame step, sliding along what it hits, and returns the velocity
// left after those slides. The floor's velocity is part of the motion but not of the returned
// value, so feeding the result back into the next call does not add the floor's speed twice.
Vector2 KinematicBody2D::move_and_slide(const Vector2 &p_linear_velocity, const Vector2 &p_up_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	Vector2 body_velocity = p_linear_velocity;
	// Taken before any slide changes body_velocity, because the stop-on-slope test needs the
	// direction the caller asked for.
	const Vector2 body_velocity_normal = body_velocity.normalized();
	const Vector2 up = p_up_direction.normalized();

	// The floor state still belongs to the previous call here; it has to be read before the reset
	// below.
	Vector2 current_floor_velocity = floor_velocity;
	if (on_floor && floor_body.is_valid()) {
		// A floor that changed speed since the last contact is followed at once.
		if (Physics2DDirectBodyState *bs = _kb2d_ps()->body_get_direct_state(floor_body)) {
			current_floor_velocity = bs->get_linear_velocity();
		}
	}
	const float step = Engine::get_singleton()->is_in_physics_frame() ? get_physics_process_delta_time() : get_process_delta_time();
	// For example, velocity (100, 0) on a floor moving at (20, 0) with a step of 1/60 gives a
	// motion of (2, 0).
	Vector2 motion = (current_floor_velocity + body_velocity) * step;

	// From here on the flags and contacts describe this call alone. With no slides allowed they
	// stay cleared, the node does not move and the velocity comes back unchanged.
	on_floor = false;
	on_ceiling = false;
	on_wall = false;
	floor_body = RID();
	slide_collisions.resize(0);
	floor_normal = Vector2();
	floor_velocity = Vector2();

	// A negative limit would leave only the exit conditions to end the
	// loop: it counts as no slide at all.
	int slides_left = MAX(p_max_slides, 0);
	while (slides_left) {
		bool found = false;
		// Each slide has two passes: first the motion with ray shapes left out, then the
		// separation of the ray shapes. Both can hit, so four slides can record up to eight
		// contacts.
		for (int pass = 0; pass < 2; pass++) {
			Collision collision;
			bool hit;
			if (pass == 0) {
				hit = move_and_collide(motion, p_infinite_inertia, collision, true, false);
				if (!hit) {
					// The whole motion was made, so nothing is left over. A ray contact in the
					// second pass can still be recorded and classified, after which the zero
					// motion ends the loop.
					motion = Vector2();
				}
			} else {
				hit = _separate_raycast_shapes(p_infinite_inertia, collision);
				if (hit) {
					// Separation uses up none of the motion, so what is left is carried over as
					// the remainder and picked up again below.
					collision.remainder = motion;
					collision.travel = Vector2();
				}
			}
			if (!hit) {
				continue;
			}
			found = true;
			slide_collisions.push_back(collision);
			motion = collision.remainder;
			// Without an up direction floor and ceiling cannot be told apart, so every contact
			// counts as a wall.
			if (up == Vector2()) {
				on_wall = true;
			} else if (_is_floor_angle(collision.normal, up, p_floor_max_angle)) {
				_set_floor(collision);
				// Holds a body still on a slope when its velocity points straight against up, as
				// (0, 1) does with up (0, -1), and it travelled less than one unit. A zero
				// velocity does not qualify, because the sum then has length 1.
				if (p_stop_on_slope && double((body_velocity_normal + up).length()) < 0.01 && collision.travel.length() < 1) {
					Transform2D gt = get_global_transform();
					// Takes back the sideways part of the travel and keeps the part along up. With
					// up (0, -1) and travel (0.3, 0.5), the node ends up moved by (0, 0.5).
					gt.elements[2] -= collision.travel.slide(up);
					set_global_transform(gt);
					return Vector2();
				}
			} else if (_is_floor_angle(collision.normal, -up, p_floor_max_angle)) {
				on_ceiling = true;
			} else {
				on_wall = true;
			}
			// Removes the part pointing along the normal: (3, 4) against a floor normal (0, -1)
			// becomes (3, 0). The velocity gets the same treatment, so it stops pushing into the
			// surface.
			motion = motion.slide(collision.normal);
			body_velocity = body_velocity.slide(collision.normal);
		}
		if (!found || motion == Vector2()) {
			break;
		}
		--slides_left;
	}
	return body_velocity;
}

Vector2 KinematicBody2D::move_and_slide_with_snap(const Vector2 &p_linear_velocity, const Vector2 &p_snap, const Vector2 &p_up_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	const Vector2 up = p_up_direction.normalized();
	// Must be read first, since move_and_slide clears the flag and sets it anew.
	const bool was_on_floor = on_floor;
	const Vector2 ret = move_and_slide(p_linear_velocity, up, p_stop_on_slope, p_max_slides, p_floor_max_angle, p_infinite_inertia);
	// A body that was not on the floor before the move is never snapped, so one in the air is not
	// pulled down.
	if (!was_on_floor || p_snap == Vector2()) {
		return ret;
	}
	Collision col;
	Transform2D gt = get_global_transform();
	// Tests from where the slide ended, this time with ray shapes included, and does not move the
	// node. The contact is not added to the slide list.
	if (!move_and_collide(p_snap, p_infinite_inertia, col, false, true)) {
		return ret;
	}
	// Without an up direction the snap follows any contact and leaves the floor state alone.
	bool apply = true;
	if (up != Vector2()) {
		if (_is_floor_angle(col.normal, up, p_floor_max_angle)) {
			_set_floor(col);
			if (p_stop_on_slope) {
				// Only the part along up: the body does not slide down the slope.
				col.travel = up * up.dot(col.travel);
			}
		} else {
			// A surface too steep to be a floor is not snapped to; the node stays where the slide
			// left it.
			apply = false;
		}
	}
	if (apply) {
		gt.elements[2] += col.travel;
		set_global_transform(gt);
	}
	return ret;
}

// Tests from any given transform, not the node's own, and moves nothing.
bool KinematicBody2D::test_move(const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia) {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return _kb2d_ps()->body_test_motion(get_rid(), p_from, p_motion, p_infinite_inertia, safe_margin);
}

KinematicBody2D::Collision KinematicBody2D::get_slide_collision(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, slide_collisions.size(), Collision());
	return slide_collisions[p_index];
}

// Every colliding call hands out the same object, refreshed.
Ref<KinematicCollision2D> KinematicBody2D::_move(const Vector2 &p_motion, bool p_infinite_inertia, bool p_exclude_raycast_shapes, bool p_test_only) {
	Collision col;
	if (!move_and_collide(p_motion, p_infinite_inertia, col, p_exclude_raycast_shapes, p_test_only)) {
		return Ref<KinematicCollision2D>();
	}
	if (move_collision_object.is_null()) {
		move_collision_object.instance();
		move_collision_object->owner = this;
	}
	// Overwrites the record in place, so a script still holding the object from an earlier call
	// sees the new contact.
	move_collision_object->collision = col;
	return move_collision_object;
}

// One object per slide index, refreshed on every call.
Ref<KinematicCollision2D> KinematicBody2D::_get_slide_collision(int p_bounce) {
	const Vector<Collision> &colliders = slide_collisions;
	ERR_FAIL_INDEX_V(p_bounce, colliders.size(), Ref<KinematicCollision2D>());
	// Asking for index 3 first grows the list to four entries; the first three stay null until
	// they are requested.
	if (p_bounce >= slide_collision_objects.size()) {
		slide_collision_objects.resize(p_bounce + 1);
	}
	if (slide_collision_objects[p_bounce].is_null()) {
		Ref<KinematicCollision2D> c;
		c.instance();
		c->owner = this;
		slide_collision_objects.write[p_bounce] = c;
	}
	slide_collision_objects.write[p_bounce]->collision = colliders[p_bounce];
	return slide_collision_objects[p_bounce];
}

void KinematicBody2D::set_sync_to_physics(bool p_enable) {
	if (sync_to_physics == p_enable) {
		return;
	}
	sync_to_physics = p_enable;
	if (p_enable) {
		// The server calls back by name, which is why _direct_state_changed is bound below.
		_kb2d_ps()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed");
	} else {
		_kb2d_ps()->body_set_force_integration_callback(get_rid(), nullptr, StringName());
	}
	set_transform_push_disabled(p_enable);
	// Turns on the notification through which moves of the node reach the body in this mode.
	set_notify_local_transform(p_enable);
}

// With notifications off, the write does not trigger the handler that would send the transform to
// the body and call this again. It leaves them on, so it must be used only while syncing.
void KinematicBody2D::_set_global_transform_quietly(const Transform2D &p_transform) {
	set_notify_local_transform(false);
	set_global_transform(p_transform);
	set_notify_local_transform(true);
}

void KinematicBody2D::_direct_state_changed(Object *p_state) {
	if (!sync_to_physics) {
		return;
	}
	// Scripts can call this too: only a real body state is taken.
	Physics2DDirectBodyState *state = Object::cast_to<Physics2DDirectBodyState>(p_state);
	ERR_FAIL_NULL(state);
	// Stored as well as shown, because the notification handler restores the node from it.
	physics_transform = state->get_transform();
	_set_global_transform_quietly(physics_transform);
}

void KinematicBody2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Starts from the current placement, so a restore before the server's first report
			// does not jump to an old position.
			physics_transform = get_global_transform();
			on_floor = false;
			on_ceiling = false;
			on_wall = false;
			floor_body = RID();
			slide_collisions.resize(0);
			floor_velocity = Vector2();
			break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			// The body goes where the node was put; the node keeps showing
			// what the server last reported.
			_kb2d_ps()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_TRANSFORM, get_global_transform());
			// Must follow the send above, which reads the transform the node was just given.
			_set_global_transform_quietly(physics_transform);
			break;
		default:
			break;
	}
}

void KinematicBody2D::_bind_methods() {
	// Scripts get the wrapper that returns an object or null; the trailing values are defaults for
	// the last arguments.
	ClassDB::bind_method("move_and_collide", &KinematicBody2D::_move, true, true, false);
	ClassDB::bind_method("move_and_slide", &KinematicBody2D::move_and_slide, Vector2(0, 0), false, 4, float(Math_PI / 4), true);
	ClassDB::bind_method("move_and_slide_with_snap", &KinematicBody2D::move_and_slide_with_snap, Vector2(0, 0), false, 4, float(Math_PI / 4), true);
	ClassDB::bind_method("test_move", &KinematicBody2D::test_move, true);
	ClassDB::bind_method("is_on_floor", &KinematicBody2D::is_on_floor);
	ClassDB::bind_method("is_on_ceiling", &KinematicBody2D::is_on_ceiling);
	ClassDB::bind_method("is_on_wall", &KinematicBody2D::is_on_wall);
	ClassDB::bind_method("get_floor_normal", &KinematicBody2D::get_floor_normal);
	ClassDB::bind_method("get_floor_velocity", &KinematicBody2D::get_floor_velocity);
	ClassDB::bind_method("set_safe_margin", &KinematicBody2D::set_safe_margin);
	ClassDB::bind_method("get_safe_margin", &KinematicBody2D::get_safe_margin);
	ClassDB::bind_method("get_slide_count", &KinematicBody2D::get_slide_count);
	ClassDB::bind_method("get_slide_collision", &KinematicBody2D::_get_slide_collision);
	ClassDB::bind_method("set_sync_to_physics", &KinematicBody2D::set_sync_to_physics);
	ClassDB::bind_method("is_sync_to_physics_enabled", &KinematicBody2D::is_sync_to_physics_enabled);
	ClassDB::bind_method("_direct_state_changed", &KinematicBody2D::_direct_state_changed);

	// The range is a hint for the editor; the setter stores any value it is given.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision/safe_margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_safe_margin", "get_safe_margin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "motion/sync_to_physics"), "set_sync_to_physics", "is_sync_to_physics_enabled");
}

Object *KinematicCollision2D::get_collider() const {
	// Looks the object up by id on each call, so a collider freed since the contact gives null
	// rather than a stale pointer.
	return collision.collider_id ? ObjectDB::get_instance(collision.collider_id) : nullptr;
}

Object *KinematicCollision2D::get_local_shape() const {
	if (!owner) {
		return nullptr;
	}
	// The shape index is resolved at call time, against the shapes the body has now.
	return owner->shape_owner_get_owner(owner->shape_find_owner(collision.local_shape_index));
}

Object *KinematicCollision2D::get_collider_shape() const {
	CollisionObject2D *collider = Object::cast_to<CollisionObject2D>(get_collider());
	// Covers both a collider that is gone and one that is not a collision object.
	if (!collider) {
		return nullptr;
	}
	return collider->shape_owner_get_owner(collider->shape_find_owner(collision.collider_shape_index));
}

void KinematicCollision2D::_bind_methods() {
	ClassDB::bind_method("get_position", &KinematicCollision2D::get_position);
	ClassDB::bind_method("get_normal", &KinematicCollision2D::get_normal);
	ClassDB::bind_method("get_travel", &KinematicCollision2D::get_travel);
	ClassDB::bind_method("get_remainder", &KinematicCollision2D::get_remainder);
	ClassDB::bind_method("get_local_shape", &KinematicCollision2D::get_local_shape);
	ClassDB::bind_method("get_collider", &KinematicCollision2D::get_collider);
	ClassDB::bind_method("get_collider_id", &KinematicCollision2D::get_collider_id);
	ClassDB::bind_method("get_collider_shape", &KinematicCollision2D::get_collider_shape);
	ClassDB::bind_method("get_collider_shape_index", &KinematicCollision2D::get_collider_shape_index);
	ClassDB::bind_method("get_collider_velocity", &KinematicCollision2D::get_collider_velocity);
	ClassDB::bind_method("get_collider_metadata", &KinematicCollision2D::get_collider_metadata);

	// An empty setter name makes the property read-only, as for all those below.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "normal"), "", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "travel"), "", "get_travel");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "remainder"), "", "get_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "local_shape"), "", "get_local_shape");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id"), "", "get_collider_id");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider_shape"), "", "get_collider_shape");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape_index"), "", "get_collider_shape_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collider_velocity"), "", "get_collider_velocity");
	// The usage flag marks NIL as "any type" here, since metadata can hold any Variant.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "collider_metadata", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "", "get_collider_metadata");
}
