// The built-in 3D server's operations on areas and bodies: resolve the
// handle, check, forward. The server's own wake rule: a body in a space
// that is rigid or a character wakes on forces, impulses, velocity, locks,
// layers and exceptions; static and kinematic bodies, and bodies in no
// space, are left as they are.

#include "servers/physics/physics_server_sw.h"

// areas

RID PhysicsServerSW::area_create() {
	// The area receives the shared list at construction, so that its later shape edits can be
	// queued for _update_shapes.
	AreaSW *area = memnew(AreaSW(&pending_shape_update_list));
	RID rid = area_owner.make_rid(area);
	area->set_self(rid);
	// Connected before the handle leaves this function: an area that is later taken out of its
	// space with events unreported needs a queue to put itself in.
	area->set_spaceless_monitor_queue(&spaceless_monitor_queue);
	return rid;
}

void PhysicsServerSW::area_set_space(RID p_area, RID p_space) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	SpaceSW *space = nullptr;
	// An empty handle means no space and leaves the pointer null, which takes the area out. A
	// handle that is not empty but names no space is reported instead, before anything has
	// changed, so a mistaken RID does not remove the area from where it is.
	if (p_space.is_valid()) {
		space = space_owner.get_or_null(p_space);
		ERR_FAIL_COND(!space);
	}
	// Also catches an area in no space being given none. Going on with the same space would throw
	// away the area's current constraints for nothing.
	if (area->get_space() == space) {
		return; // pointless
	}
	// The constraints tie the area to objects of the old space, so they go while the area is still
	// in it. After the move they would join objects of two different spaces.
	area->clear_constraints();
	area->set_space(space);
}

RID PhysicsServerSW::area_get_space(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, RID());
	const SpaceSW *space = area->get_space();
	// Being in no space is a normal state and gives an empty handle without a report, unlike a bad
	// area handle above.
	if (!space) {
		return RID();
	}
	return space->get_self();
}

void PhysicsServerSW::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_space_override_mode(p_mode);
}

PhysicsServer::AreaSpaceOverrideMode PhysicsServerSW::area_get_space_override_mode(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, AREA_SPACE_OVERRIDE_DISABLED);
	return area->get_space_override_mode();
}

void PhysicsServerSW::area_add_shape(RID p_area, RID p_shape, const Transform &p_transform, bool p_disabled) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	area->add_shape(shape, p_transform, p_disabled);
}

void PhysicsServerSW::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	// A shape whose data has not been set has no geometry to put in the place of the old one, so
	// it is refused before the area is touched.
	ERR_FAIL_COND(!shape->is_configured());
	area->set_shape(p_shape_idx, shape);
}

void PhysicsServerSW::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform &p_transform) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_shape_transform(p_shape_idx, p_transform);
}

int PhysicsServerSW::area_get_shape_count(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	// Gives -1 and not 0, so that a bad handle can be told from an area without shapes.
	ERR_FAIL_COND_V(!area, -1);
	return area->get_shape_count();
}

RID PhysicsServerSW::area_get_shape(RID p_area, int p_shape_idx) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, RID());
	// Valid indices run from 0 to the count less one: with three shapes, 3 and -1 are both
	// refused. The check comes first because the shape pointer is read right after it.
	ERR_FAIL_INDEX_V(p_shape_idx, area->get_shape_count(), RID());
	const ShapeSW *shape = area->get_shape(p_shape_idx);
	ERR_FAIL_COND_V(!shape, RID());
	return shape->get_self();
}

Transform PhysicsServerSW::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, Transform());
	ERR_FAIL_INDEX_V(p_shape_idx, area->get_shape_count(), Transform());
	return area->get_shape_transform(p_shape_idx);
}

void PhysicsServerSW::area_remove_shape(RID p_area, int p_shape_idx) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->remove_shape(p_shape_idx);
}

void PhysicsServerSW::area_clear_shapes(RID p_area) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// Removes the first shape until none is left, because the remaining ones move down after each
	// removal. Counting an index up would miss some: from a, b, c, removing 0 and then 1 takes a
	// and c and leaves b. The loop ends only because each removal lowers the count.
	while (area->get_shape_count()) {
		area->remove_shape(0);
	}
}

void PhysicsServerSW::area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	ERR_FAIL_INDEX(p_shape_idx, area->get_shape_count());
	// Callbacks are running while the flag is set, and disabling a shape would change the overlaps
	// of a space in the middle of reporting them. An area in no space has none to disturb and may
	// be changed.
	ERR_FAIL_COND(area->get_space() && flushing_queries);
	area->set_shape_as_disabled(p_shape_idx, p_disabled);
}

namespace {

// A space handle given to the operations that also take one names the
// space's default area.
RID default_area_of_space_3d(const RIDPtrOwnerSW<SpaceSW> &p_spaces, RID p_area) {
	// Spaces are tried first, and a handle that names none is passed through unchanged. The
	// caller's lookup in area_owner then either finds an ordinary area or reports the handle, so
	// no check is needed here.
	const SpaceSW *space = p_spaces.get_or_null(p_area);
	if (!space) {
		return p_area;
	}
	// A space without a default area gives an empty handle, which the caller's lookup refuses like
	// any other bad one.
	return space->get_default_area() ? space->get_default_area()->get_self() : RID();
}

} // namespace

void PhysicsServerSW::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// With a space's RID the id goes to the space's default area, and area_get_object_instance_id
	// given the same RID reads it back from there.
	AreaSW *area = area_owner.get_or_null(default_area_of_space_3d(space_owner, p_area));
	ERR_FAIL_COND(!area);
	area->set_instance_id(p_id);
}

ObjectID PhysicsServerSW::area_get_object_instance_id(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(default_area_of_space_3d(space_owner, p_area));
	ERR_FAIL_COND_V(!area, 0);
	return area->get_instance_id();
}

void PhysicsServerSW::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	AreaSW *area = area_owner.get_or_null(default_area_of_space_3d(space_owner, p_area));
	ERR_FAIL_COND(!area);
	area->set_param(p_param, p_value);
}

void PhysicsServerSW::area_set_transform(RID p_area, const Transform &p_transform) {
	// The handle is looked up as it stands. Unlike area_set_param, this operation refuses a
	// space's RID, so the default area cannot be moved by way of its space.
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_transform(p_transform);
}

Variant PhysicsServerSW::area_get_param(RID p_area, AreaParameter p_param) const {
	const AreaSW *area = area_owner.get_or_null(default_area_of_space_3d(space_owner, p_area));
	ERR_FAIL_COND_V(!area, Variant());
	return area->get_param(p_param);
}

Transform PhysicsServerSW::area_get_transform(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, Transform());
	return area->get_transform();
}

void PhysicsServerSW::area_set_collision_mask(RID p_area, uint32_t p_mask) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_mask(p_mask);
}

void PhysicsServerSW::area_set_collision_layer(RID p_area, uint32_t p_layer) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_layer(p_layer);
}

void PhysicsServerSW::area_set_monitorable(RID p_area, bool p_monitorable) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// The same rule as for disabling a shape: whether an area can be monitored affects overlaps
	// that are being reported at that moment, so inside a space the change has to wait until the
	// callbacks are done.
	ERR_FAIL_COND(area->get_space() && flushing_queries);
	area->set_monitorable(p_monitorable);
}

void PhysicsServerSW::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// Passes on the receiver's id and not its address, so a receiver deleted later can be found
	// missing instead of being followed as a dead pointer. A null receiver becomes id 0, which
	// means no callback.
	area->set_monitor_callback(p_receiver ? p_receiver->get_instance_id() : 0, p_method);
	// Queues the area as if it had moved, so that it is looked at again although its transform has
	// not changed.
	area->queue_moved();
}

void PhysicsServerSW::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// Set apart from the other monitor callback, so either can be given or cleared without
	// touching the other.
	area->set_area_monitor_callback(p_receiver ? p_receiver->get_instance_id() : 0, p_method);
	area->queue_moved();
}

void PhysicsServerSW::area_set_ray_pickable(RID p_area, bool p_enable) {
	AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_ray_pickable(p_enable);
}

bool PhysicsServerSW::area_is_ray_pickable(RID p_area) const {
	const AreaSW *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, false);
	return area->is_ray_pickable();
}

// bodies

RID PhysicsServerSW::body_create(BodyMode p_mode, bool p_init_sleeping) {
	BodySW *body = memnew(BodySW(&pending_shape_update_list));
	// Skipping set_mode for rigid relies on a new BodySW being rigid already. If that default
	// changed, bodies asked for as rigid would quietly get the other mode.
	if (p_mode != BODY_MODE_RIGID) {
		body->set_mode(p_mode);
	}
	// Applied after the mode, so that a mode change cannot undo the sleeping state that was asked
	// for.
	if (p_init_sleeping) {
		body->set_state(BODY_STATE_SLEEPING, p_init_sleeping);
	}
	// Until now no handle led to the body and it was in no space, so no other operation can meet
	// it with its mode or sleep half set up.
	RID rid = body_owner.make_rid(body);
	body->set_self(rid);
	return rid;
}

// Resolves both handles before it changes anything: if the space handle is bad, the body stays in
// its old space with its constraints intact.
void PhysicsServerSW::body_set_space(RID p_body, RID p_space) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	SpaceSW *space = nullptr;
	if (p_space.is_valid()) {
		space = space_owner.get_or_null(p_space);
		ERR_FAIL_COND(!space);
	}
	if (body->get_space() == space) {
		return; // pointless
	}
	// Emptied before the move, so that no constraint from the old space is carried into the new
	// one, where its other object does not live.
	body->clear_constraint_map();
	body->set_space(space);
}

RID PhysicsServerSW::body_get_space(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, RID());
	const SpaceSW *space = body->get_space();
	if (!space) {
		return RID();
	}
	return space->get_self();
}

void PhysicsServerSW::body_set_mode(RID p_body, BodyMode p_mode) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_mode(p_mode);
}

PhysicsServer::BodyMode PhysicsServerSW::body_get_mode(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, BODY_MODE_STATIC);
	return body->get_mode();
}

void PhysicsServerSW::body_add_shape(RID p_body, RID p_shape, const Transform &p_transform, bool p_disabled) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	body->add_shape(shape, p_transform, p_disabled);
}

void PhysicsServerSW::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	// Checked here so that a body keeps its old, working shape when the new one has no data yet.
	ERR_FAIL_COND(!shape->is_configured());
	body->set_shape(p_shape_idx, shape);
}

void PhysicsServerSW::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_shape_transform(p_shape_idx, p_transform);
}

int PhysicsServerSW::body_get_shape_count(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, -1);
	return body->get_shape_count();
}

RID PhysicsServerSW::body_get_shape(RID p_body, int p_shape_idx) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, RID());
	ERR_FAIL_INDEX_V(p_shape_idx, body->get_shape_count(), RID());
	const ShapeSW *shape = body->get_shape(p_shape_idx);
	ERR_FAIL_COND_V(!shape, RID());
	return shape->get_self();
}

Transform PhysicsServerSW::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, Transform());
	ERR_FAIL_INDEX_V(p_shape_idx, body->get_shape_count(), Transform());
	return body->get_shape_transform(p_shape_idx);
}

void PhysicsServerSW::body_remove_shape(RID p_body, int p_shape_idx) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->remove_shape(p_shape_idx);
}

void PhysicsServerSW::body_clear_shapes(RID p_body) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// Takes index 0 each time, as area_clear_shapes does, because the later shapes move down. A
	// body without shapes never enters the loop.
	while (body->get_shape_count()) {
		body->remove_shape(0);
	}
}

void PhysicsServerSW::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	ERR_FAIL_INDEX(p_shape_idx, body->get_shape_count());
	// As for areas, a body in a space keeps its shapes as they are while callbacks run; code in a
	// callback has to put the change off until after the flush.
	ERR_FAIL_COND(body->get_space() && flushing_queries);
	body->set_shape_as_disabled(p_shape_idx, p_disabled);
}

void PhysicsServerSW::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_instance_id(p_id);
}

uint32_t PhysicsServerSW::body_get_object_instance_id(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	// The body holds an ObjectID while this interface speaks uint32_t, hence the explicit cast. An
	// id given through body_attach_object_instance_id was 32 bits wide on the way in, so it comes
	// back unchanged.
	return uint32_t(body->get_instance_id());
}

void PhysicsServerSW::body_set_enable_continuous_collision_detection(RID p_body, bool p_enable) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_continuous_collision_detection(p_enable);
}

bool PhysicsServerSW::body_is_continuous_collision_detection_enabled(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	return body->is_continuous_collision_detection_enabled();
}

void PhysicsServerSW::body_set_collision_layer(RID p_body, uint32_t p_layer) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_collision_layer(p_layer);
	// A sleeping body would otherwise go on resting against something that its new layer no longer
	// meets.
	body->wakeup();
}

uint32_t PhysicsServerSW::body_get_collision_layer(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_collision_layer();
}

void PhysicsServerSW::body_set_collision_mask(RID p_body, uint32_t p_mask) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_collision_mask(p_mask);
	// Wakes for the same reason as a layer change: what the body may touch has changed, and that
	// shows only once it is simulated again.
	body->wakeup();
}

uint32_t PhysicsServerSW::body_get_collision_mask(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_collision_mask();
}

void PhysicsServerSW::body_set_user_flags(RID p_body, uint32_t p_flags) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
}

uint32_t PhysicsServerSW::body_get_user_flags(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return 0;
}

void PhysicsServerSW::body_set_param(RID p_body, BodyParameter p_param, real_t p_value) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_param(p_param, p_value);
}

real_t PhysicsServerSW::body_get_param(RID p_body, BodyParameter p_param) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_param(p_param);
}

void PhysicsServerSW::body_set_kinematic_safe_margin(RID p_body, real_t p_margin) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// body_test_motion uses this margin. body_test_ray_separation does not; it takes its own as an
	// argument.
	body->set_kinematic_margin(p_margin);
}

real_t PhysicsServerSW::body_get_kinematic_safe_margin(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_kinematic_margin();
}

void PhysicsServerSW::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// No wakeup follows, unlike most setters that affect motion, because sleeping is itself one of
	// the states set here: putting a body to sleep and then waking it would cancel the request.
	body->set_state(p_state, p_variant);
}

Variant PhysicsServerSW::body_get_state(RID p_body, BodyState p_state) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, Variant());
	return body->get_state(p_state);
}

void PhysicsServerSW::body_set_applied_force(RID p_body, const Vector3 &p_force) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_applied_force(p_force);
	// A sleeping body is not integrated, so without this the force would have no effect until
	// something else woke the body.
	body->wakeup();
}

Vector3 PhysicsServerSW::body_get_applied_force(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_applied_force();
}

void PhysicsServerSW::body_set_applied_torque(RID p_body, const Vector3 &p_torque) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_applied_torque(p_torque);
	body->wakeup();
}

Vector3 PhysicsServerSW::body_get_applied_torque(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_applied_torque();
}

void PhysicsServerSW::body_add_central_force(RID p_body, const Vector3 &p_force) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->add_central_force(p_force);
	body->wakeup();
}

void PhysicsServerSW::body_add_force(RID p_body, const Vector3 &p_force, const Vector3 &p_pos) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// Force first, position second. body_apply_impulse takes position first, and as both are
	// Vector3 the compiler does not notice a swap.
	body->add_force(p_force, p_pos);
	body->wakeup();
}

void PhysicsServerSW::body_add_torque(RID p_body, const Vector3 &p_torque) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->add_torque(p_torque);
	body->wakeup();
}

void PhysicsServerSW::body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// An impulse acts on the velocity at once, so shape edits still waiting have to be settled
	// now. The force operations above do without this, as their effect comes with the step.
	_update_shapes();
	body->apply_central_impulse(p_impulse);
	body->wakeup();
}

void PhysicsServerSW::body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// An off-centre impulse also turns the body, by an amount that depends on its inertia, and
	// inertia follows from the shapes. With an edit still pending, the old inertia would decide
	// the spin.
	_update_shapes();
	body->apply_impulse(p_pos, p_impulse);
	body->wakeup();
}

void PhysicsServerSW::body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// The whole effect of a torque impulse goes through the inertia, so the shapes must be current
	// here too.
	_update_shapes();
	body->apply_torque_impulse(p_impulse);
	body->wakeup();
}

void PhysicsServerSW::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	_update_shapes();
	// The component along the axis becomes the given one; the others stay.
	Vector3 v = body->get_linear_velocity();
	// The argument carries two things at once: its direction is the axis and its length is the
	// speed wanted along it. The unit vector is needed for the projection below; with the raw
	// vector the amount removed would be scaled by the squared length.
	const Vector3 axis = p_axis_velocity.normalized();
	// Takes out the old component, so that the next line sets the speed and does not add to it.
	// With v = (3, 4, 0) and a request of (0, 10, 0), the axis is (0, 1, 0) and the dot product 4,
	// which leaves (3, 0, 0) and then (3, 10, 0). Without this step the result would be (3, 14,
	// 0), and repeated calls would keep speeding the body up.
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->set_linear_velocity(v);
	body->wakeup();
}

void PhysicsServerSW::body_set_axis_lock(RID p_body, BodyAxis p_axis, bool p_lock) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_axis_lock(p_axis, p_lock);
	// A body resting with an axis locked has to wake when the lock is lifted, or it would not
	// begin to move along that axis.
	body->wakeup();
}

bool PhysicsServerSW::body_is_axis_locked(RID p_body, BodyAxis p_axis) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->is_axis_locked(p_axis);
}

void PhysicsServerSW::body_add_collision_exception(RID p_body, RID p_body_b) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// Writes the list of p_body alone. For an exception on both sides the call is made twice with
	// the handles exchanged, as joint_disable_collisions_between_bodies does.
	body->add_exception(p_body_b);
	body->wakeup();
}

void PhysicsServerSW::body_remove_collision_exception(RID p_body, RID p_body_b) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->remove_exception(p_body_b);
	// The two bodies may already be touching or overlapping, and a sleeping body would not react
	// to the contact that now counts again.
	body->wakeup();
}

void PhysicsServerSW::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// A native caller's null list would be written through.
	ERR_FAIL_COND(!p_exceptions);
	// Appends to whatever the list already holds: a list of 2 entries and a body with 3 exceptions
	// give 5. Callers who want this body's alone pass an empty list.
	for (int i = 0; i < body->get_exceptions().size(); i++) {
		p_exceptions->push_back(body->get_exceptions()[i]);
	}
}

void PhysicsServerSW::body_set_max_contacts_reported(RID p_body, int p_contacts) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// The contact list refuses a size it cannot hold (negative, or past
	// what one block may take) and keeps its own.
	body->set_max_contacts_reported(p_contacts);
}

int PhysicsServerSW::body_get_max_contacts_reported(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	// Uses -1 because 0 is a valid setting, that of a body which reports no contacts.
	ERR_FAIL_COND_V(!body, -1);
	return body->get_max_contacts_reported();
}

void PhysicsServerSW::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
}

real_t PhysicsServerSW::body_get_contacts_reported_depth_threshold(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return 0;
}

void PhysicsServerSW::body_set_omit_force_integration(RID p_body, bool p_omit) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_omit_force_integration(p_omit);
}

bool PhysicsServerSW::body_is_omitting_force_integration(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	return body->get_omit_force_integration();
}

void PhysicsServerSW::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	// As with the area callbacks, the receiver is kept by id and a null one becomes 0. p_udata is
	// handed over together with the method, so a new call replaces the whole set.
	body->set_force_integration_callback(p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

void PhysicsServerSW::body_set_ray_pickable(RID p_body, bool p_enable) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND(!body);
	body->set_ray_pickable(p_enable);
}

bool PhysicsServerSW::body_is_ray_pickable(RID p_body) const {
	const BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	return body->is_ray_pickable();
}

PhysicsDirectBodyState *PhysicsServerSW::body_get_direct_state(RID p_body) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, NULL); // NULL, so the reports read "Returned: __null"
	// Between the flush and the step the check below reads the body's
	// space, which a body in no space has not.
	ERR_FAIL_COND_V(doing_sync && !body->get_space(), NULL);
	// The order of the two tests matters. Outside the sync phase the first is true and the space
	// is never read, which covers a body in no space. Inside it, the line above has already turned
	// away a body without a space, so the pointer can be followed. With the tests exchanged, a
	// body in no space would be read through null.
	ERR_FAIL_COND_V(!doing_sync || body->get_space()->is_locked(), NULL);
	// A pointer returned earlier is this same object and from now on speaks for the new body.
	// Callers should finish with one body's state before they ask for another's.
	direct_state->body = body;
	return direct_state;
}

bool PhysicsServerSW::body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	// The motion is tested against the other objects of the body's space, so without a space there
	// is nothing to ask.
	ERR_FAIL_COND_V(!body->get_space(), false);
	// A space is locked while it is being stepped. Its objects are then in transit, and a query
	// would see some moved and others not.
	ERR_FAIL_COND_V(body->get_space()->is_locked(), false);
	// Comes after the checks, so a refused call leaves the pending list alone, and before the
	// query, so the test uses the shapes as last edited.
	_update_shapes();
	return body->get_space()->test_body_motion(body, p_from, p_motion, p_infinite_inertia, body->get_kinematic_margin(), r_result, p_exclude_raycast_shapes);
}

int PhysicsServerSW::body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin) {
	BodySW *body = body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	ERR_FAIL_COND_V(!body->get_space(), false);
	ERR_FAIL_COND_V(body->get_space()->is_locked(), false);
	_update_shapes();
	// Passes the caller's p_margin where body_test_motion passes the body's own. p_result_max is
	// the limit for writes to r_results, so it must not exceed the size of that array.
	return body->get_space()->test_body_ray_separation(body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}
