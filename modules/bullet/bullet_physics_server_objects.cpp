// BulletPhysicsServer: the operations on areas and bodies. Each resolves
// its handle, checks what comes from outside and forwards.

#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/finite_checks_bullet.h"
#include "modules/bullet/joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>
#include <cstddef>

/* Areas */

RID BulletPhysicsServer::area_create() {
	// The new area belongs to no space and has no shapes given to it here; area_set_space and
	// area_add_shape follow as separate calls. The RID has to be made first, because the area is
	// then told its own handle.
	AreaBullet *area = memnew(AreaBullet);
	RID rid = area_owner.make_rid(area);
	area->set_self(rid);
	area->_set_physics_server(this);
	return rid;
}

void BulletPhysicsServer::area_set_space(RID p_area, RID p_space) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// An empty p_space looks up to null, and null is passed on as "no space". This lookup is not
	// reported, unlike the one for the area.
	SpaceBullet *space = space_owner.get_or_null(p_space);
	// The same space again still goes through the whole change: the area
	// drops its overlaps quietly and finds what is inside anew.
	area->set_space(space);
}

RID BulletPhysicsServer::area_get_space(RID p_area) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, RID());
	// An area outside any space is a normal case and yields an empty RID without a report. Testing
	// first keeps get_self from being called through a null pointer.
	return area->get_space() ? area->get_space()->get_self() : RID();
}

void BulletPhysicsServer::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_spOv_mode(p_mode);
}

PhysicsServer::AreaSpaceOverrideMode BulletPhysicsServer::area_get_space_override_mode(RID p_area) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED); // named in full: the report reads so
	return area->get_spOv_mode();
}

void BulletPhysicsServer::area_add_shape(RID p_area, RID p_shape, const Transform &p_transform, bool p_disabled) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	// An infinity in the offset gives the ghost a box of NaNs, which hides the
	// floor beside it; a NaN alone is stored (finite_checks_bullet.h).
	QV_BT_REFUSE_INFINITE(p_transform);
	// Reached only when the area, the shape and the offset have all been accepted, so a refused
	// call leaves the area's list of shapes as it was.
	area->add_shape(shape, p_transform, p_disabled);
}

// Both handles are resolved before the area is touched: if the new shape does not exist, the old
// one stays in its slot. The index is passed on as given.
void BulletPhysicsServer::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	area->set_shape(p_shape_idx, shape);
}

void BulletPhysicsServer::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform &p_transform) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// An infinity in the offset gives the ghost a box of NaNs, which hides the
	// floor beside it; a NaN alone is stored (finite_checks_bullet.h).
	QV_BT_REFUSE_INFINITE(p_transform);
	area->set_shape_transform(p_shape_idx, p_transform);
}

int BulletPhysicsServer::area_get_shape_count(RID p_area) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, 0);
	return area->get_shape_count();
}

RID BulletPhysicsServer::area_get_shape(RID p_area, int p_shape_idx) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, RID());
	const ShapeBullet *shape = area->get_shape(p_shape_idx);
	// Null from the area becomes an empty RID with no report from this function; body_get_shape,
	// by contrast, reports the same case.
	return shape ? shape->get_self() : RID();
}

Transform BulletPhysicsServer::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, Transform());
	return area->get_shape_transform(p_shape_idx);
}

void BulletPhysicsServer::area_remove_shape(RID p_area, int p_shape_idx) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->remove_shape_full(p_shape_idx);
}

void BulletPhysicsServer::area_clear_shapes(RID p_area) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// The count is read once and the first shape is removed that many times. With three shapes, i
	// runs 3, 2, 1 and each pass removes index 0, as the rest move down. Removing at a rising
	// index would skip shapes: after index 0 goes, the former second shape sits at 0.
	for (int i = area->get_shape_count(); 0 < i; i--) {
		area->remove_shape_full(0);
	}
}

void BulletPhysicsServer::area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_shape_disabled(p_shape_idx, p_disabled);
}

void BulletPhysicsServer::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// The area operations also accept the handle of a space. A space keeps no instance id here, so
	// its handle is passed over without a report, before the area lookup could complain.
	if (space_owner.owns(p_area)) {
		return;
	}
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_instance_id(p_id);
}

ObjectID BulletPhysicsServer::area_get_object_instance_id(RID p_area) const {
	// Mirrors the setter: a space answers 0, quietly, while a handle that is neither a space nor
	// an area is reported.
	if (space_owner.owns(p_area)) {
		return 0;
	}
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, ObjectID());
	return area->get_instance_id();
}

void BulletPhysicsServer::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	// Given a space's handle, the parameter is set on the space itself, which is how its own
	// values are reached through the area interface. The space is tried first, and the return
	// keeps its handle from being reported as a missing area.
	if (SpaceBullet *space = space_owner.get_or_null(p_area)) {
		space->set_param(p_param, p_value);
		return;
	}
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_param(p_param, p_value);
}

Variant BulletPhysicsServer::area_get_param(RID p_area, AreaParameter p_param) const {
	// The same two-way lookup as in area_set_param, so that a value set through a space's handle
	// is read back from that space.
	if (const SpaceBullet *space = space_owner.get_or_null(p_area)) {
		return space->get_param(p_param);
	}
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, Variant());
	return area->get_param(p_param);
}

// Stricter than the shape offsets: a lone NaN passes area_set_shape_transform but is refused here,
// and infinities are refused in both.
void BulletPhysicsServer::area_set_transform(RID p_area, const Transform &p_transform) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// Either would give the ghost a box of NaNs that hides the floor beside
	// it, or the bodies inside a point gravity of NaN (finite_checks_bullet.h).
	QV_BT_REFUSE_NONFINITE(p_transform);
	area->set_transform(p_transform);
}

Transform BulletPhysicsServer::area_get_transform(RID p_area) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, Transform());
	return area->get_transform();
}

void BulletPhysicsServer::area_set_collision_mask(RID p_area, uint32_t p_mask) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_mask(p_mask);
}

void BulletPhysicsServer::area_set_collision_layer(RID p_area, uint32_t p_layer) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_layer(p_layer);
}

void BulletPhysicsServer::area_set_monitorable(RID p_area, bool p_monitorable) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_monitorable(p_monitorable);
}

void BulletPhysicsServer::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// The receiver is kept as an instance id and not as a pointer, so an object deleted later
	// leaves no dangling pointer behind. A null receiver becomes id 0. The kind marks this as the
	// callback for bodies.
	area->set_event_callback(CollisionObjectBullet::KIND_RIGID_BODY, p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

void BulletPhysicsServer::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	// Same steps with KIND_AREA, so the callback for overlapping areas is registered apart from
	// the one for bodies.
	area->set_event_callback(CollisionObjectBullet::KIND_AREA, p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

void BulletPhysicsServer::area_set_ray_pickable(RID p_area, bool p_enable) {
	AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND(!area);
	area->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::area_is_ray_pickable(RID p_area) const {
	const AreaBullet *area = area_owner.get_or_null(p_area);
	ERR_FAIL_COND_V(!area, false);
	return area->is_ray_pickable();
}

/* Bodies */

#define QV_GET_BODY(m_rid) \
	RigidBodyBullet *body = rigid_body_owner.get_or_null(m_rid); \
	ERR_FAIL_COND(!body)
// Declares body as const, which suits the plain getters. The operations that return a value but
// need a mutable body (the direct state and the two motion tests) do their own lookup instead.
#define QV_GET_BODY_V(m_rid, m_retval) \
	const RigidBodyBullet *body = rigid_body_owner.get_or_null(m_rid); \
	ERR_FAIL_COND_V(!body, m_retval)

// The body is fully set up before it gets a handle. Layer and mask both start as 1, the lowest
// bit, so two new bodies match each other: 1 & 1 is 1, not zero. The body is in no space yet;
// body_set_space puts it in one.
RID BulletPhysicsServer::body_create(BodyMode p_mode, bool p_init_sleeping) {
	RigidBodyBullet *body = memnew(RigidBodyBullet);
	body->set_mode(p_mode);
	body->set_collision_layer(1);
	body->set_collision_mask(1);
	if (p_init_sleeping) {
		body->set_state(BODY_STATE_SLEEPING, true);
	}
	RID rid = rigid_body_owner.make_rid(body);
	body->set_self(rid);
	body->_set_physics_server(this);
	return rid;
}

void BulletPhysicsServer::body_set_space(RID p_body, RID p_space) {
	QV_GET_BODY(p_body);
	SpaceBullet *space = space_owner.get_or_null(p_space);
	// Setting the same space again changes nothing, unlike area_set_space, which repeats the whole
	// change. A body that is in no space and is given none also stops here, and the joints are not
	// visited.
	if (body->get_space() == space) {
		return;
	}
	// The body moves first, so that when its joints are told to follow, they find it in the new
	// space and not in the old one.
	body->set_space(space);
	// Its joints wait outside their world while it is away (follow_bodies).
	joint_owner.for_each([body](JointBullet *p_joint) {
		if (p_joint->involves(body)) {
			p_joint->follow_bodies();
		}
	});
}

RID BulletPhysicsServer::body_get_space(RID p_body) const {
	QV_GET_BODY_V(p_body, RID());
	// A body in no space gives an empty RID without a report, as areas do.
	return body->get_space() ? body->get_space()->get_self() : RID();
}

void BulletPhysicsServer::body_set_mode(RID p_body, BodyMode p_mode) {
	QV_GET_BODY(p_body);
	body->set_mode(p_mode);
}

PhysicsServer::BodyMode BulletPhysicsServer::body_get_mode(RID p_body) const {
	// BODY_MODE_STATIC is also a real mode, so after a refusal the result looks like that of a
	// static body.
	QV_GET_BODY_V(p_body, BODY_MODE_STATIC);
	return body->get_mode();
}

void BulletPhysicsServer::body_add_shape(RID p_body, RID p_shape, const Transform &p_transform, bool p_disabled) {
	QV_GET_BODY(p_body);
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	// Bodies refuse a NaN as well as an infinity in a shape's offset, where areas refuse only the
	// infinity.
	QV_BT_REFUSE_NONFINITE(p_transform);
	body->add_shape(shape, p_transform, p_disabled);
}

void BulletPhysicsServer::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	QV_GET_BODY(p_body);
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	body->set_shape(p_shape_idx, shape);
}

void BulletPhysicsServer::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) {
	QV_GET_BODY(p_body);
	// The same strict check as in body_add_shape; otherwise a value refused when the shape was
	// added could be brought in afterwards.
	QV_BT_REFUSE_NONFINITE(p_transform);
	body->set_shape_transform(p_shape_idx, p_transform);
}

int BulletPhysicsServer::body_get_shape_count(RID p_body) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_shape_count();
}

RID BulletPhysicsServer::body_get_shape(RID p_body, int p_shape_idx) const {
	QV_GET_BODY_V(p_body, RID());
	const ShapeBullet *shape = body->get_shape(p_shape_idx);
	// An index for which the body returns no shape is reported here, and the check also guards the
	// get_self call below.
	ERR_FAIL_COND_V(!shape, RID());
	return shape->get_self();
}

Transform BulletPhysicsServer::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	QV_GET_BODY_V(p_body, Transform());
	return body->get_shape_transform(p_shape_idx);
}

void BulletPhysicsServer::body_remove_shape(RID p_body, int p_shape_idx) {
	QV_GET_BODY(p_body);
	body->remove_shape_full(p_shape_idx);
}

void BulletPhysicsServer::body_clear_shapes(RID p_body) {
	QV_GET_BODY(p_body);
	// The body drops its shapes in a single call, where area_clear_shapes removes them one at a
	// time.
	body->remove_all_shapes();
}

void BulletPhysicsServer::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	QV_GET_BODY(p_body);
	body->set_shape_disabled(p_shape_idx, p_disabled);
}

// Bodies, areas and soft bodies answer the instance id operations alike.
static CollisionObjectBullet *find_collision_object(const RIDBulletOwner<RigidBodyBullet> &p_bodies, const RIDBulletOwner<AreaBullet> &p_areas, RID p_rid) {
	// Looks among rigid bodies first and then among areas, and returns the common base class. Null
	// means the handle is in neither owner. Soft bodies are not searched: the instance id
	// operations add that lookup themselves, while the collision exceptions do without it.
	if (RigidBodyBullet *body = p_bodies.get_or_null(p_rid)) {
		return body;
	}
	return p_areas.get_or_null(p_rid);
}

void BulletPhysicsServer::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	CollisionObjectBullet *body = find_collision_object(rigid_body_owner, area_owner, p_body);
	if (!body) {
		// The third place to look. The report comes only after all three owners have failed, so an
		// area's handle is accepted here as well, despite the function's name.
		body = soft_body_owner.get_or_null(p_body);
	}
	ERR_FAIL_COND(!body);
	body->set_instance_id(p_id);
}

uint32_t BulletPhysicsServer::body_get_object_instance_id(RID p_body) const {
	const CollisionObjectBullet *body = find_collision_object(rigid_body_owner, area_owner, p_body);
	// Must search the same three owners as body_attach_object_instance_id, or an id could be
	// attached to an object and then not be read back.
	if (!body) {
		body = soft_body_owner.get_or_null(p_body);
	}
	ERR_FAIL_COND_V(!body, 0);
	return body->get_instance_id();
}

void BulletPhysicsServer::body_set_enable_continuous_collision_detection(RID p_body, bool p_enable) {
	QV_GET_BODY(p_body);
	body->set_continuous_collision_detection(p_enable);
}

bool BulletPhysicsServer::body_is_continuous_collision_detection_enabled(RID p_body) const {
	QV_GET_BODY_V(p_body, false);
	return body->is_continuous_collision_detection_enabled();
}

void BulletPhysicsServer::body_set_collision_layer(RID p_body, uint32_t p_layer) {
	QV_GET_BODY(p_body);
	body->set_collision_layer(p_layer);
}

uint32_t BulletPhysicsServer::body_get_collision_layer(RID p_body) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_collision_layer();
}

void BulletPhysicsServer::body_set_collision_mask(RID p_body, uint32_t p_mask) {
	QV_GET_BODY(p_body);
	body->set_collision_mask(p_mask);
}

uint32_t BulletPhysicsServer::body_get_collision_mask(RID p_body) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_collision_mask();
}

void BulletPhysicsServer::body_set_user_flags(RID p_body, uint32_t p_flags) {}

uint32_t BulletPhysicsServer::body_get_user_flags(RID p_body) const {
	return 0;
}

void BulletPhysicsServer::body_set_param(RID p_body, BodyParameter p_param, real_t p_value) {
	QV_GET_BODY(p_body);
	// Only the values the solver would pass on to the bodies around (see
	// finite_checks_bullet.h); friction and the clamped infinities are stored.
	const bool spreads = p_param == BODY_PARAM_GRAVITY_SCALE ? !bullet_finite(p_value) : p_param != BODY_PARAM_FRICTION && std::isnan(p_value);
	ERR_FAIL_COND_MSG(spreads, "A value holding a NaN or an infinity is refused.");
	body->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::body_get_param(RID p_body, BodyParameter p_param) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_param(p_param);
}

void BulletPhysicsServer::body_set_kinematic_safe_margin(RID p_body, real_t p_margin) {
	QV_GET_BODY(p_body);
	body->set_kinematic_safe_margin(p_margin);
}

real_t BulletPhysicsServer::body_get_kinematic_safe_margin(RID p_body) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_kinematic_safe_margin();
}

void BulletPhysicsServer::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	QV_GET_BODY(p_body);
	if (p_state == BODY_STATE_TRANSFORM) {
		// The Variant is converted just for the check; the body receives the original. States
		// other than the transform and the two velocities go through without a finite check.
		QV_BT_REFUSE_NONFINITE(Transform(p_variant));
	} else if (p_state == BODY_STATE_LINEAR_VELOCITY || p_state == BODY_STATE_ANGULAR_VELOCITY) {
		QV_BT_REFUSE_NONFINITE(Vector3(p_variant));
	}
	body->set_state(p_state, p_variant);
}

Variant BulletPhysicsServer::body_get_state(RID p_body, BodyState p_state) const {
	// A missing body gives an empty Variant, whatever type the state would normally have.
	QV_GET_BODY_V(p_body, Variant());
	return body->get_state(p_state);
}

void BulletPhysicsServer::body_set_applied_force(RID p_body, const Vector3 &p_force) {
	QV_GET_BODY(p_body);
	// A force that is not finite would turn the body's velocity into NaN on the next step, and
	// contacts would hand that on to its neighbours.
	QV_BT_REFUSE_NONFINITE(p_force);
	body->set_applied_force(p_force);
}

Vector3 BulletPhysicsServer::body_get_applied_force(RID p_body) const {
	QV_GET_BODY_V(p_body, Vector3());
	return body->get_applied_force();
}

void BulletPhysicsServer::body_set_applied_torque(RID p_body, const Vector3 &p_torque) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_torque);
	body->set_applied_torque(p_torque);
}

Vector3 BulletPhysicsServer::body_get_applied_torque(RID p_body) const {
	QV_GET_BODY_V(p_body, Vector3());
	return body->get_applied_torque();
}

void BulletPhysicsServer::body_add_central_force(RID p_body, const Vector3 &p_force) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_force);
	body->apply_central_force(p_force);
}

// Takes the force first and the position second, the reverse of body_apply_impulse. Both are
// Vector3, so swapped arguments compile.
void BulletPhysicsServer::body_add_force(RID p_body, const Vector3 &p_force, const Vector3 &p_pos) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_force);
	// The position needs the check as much as the force: the torque is computed from both, so a
	// NaN in the position spoils it even when the force is finite.
	QV_BT_REFUSE_NONFINITE(p_pos);
	body->apply_force(p_force, p_pos);
}

void BulletPhysicsServer::body_add_torque(RID p_body, const Vector3 &p_torque) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_torque);
	body->apply_torque(p_torque);
}

void BulletPhysicsServer::body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_impulse);
	body->apply_central_impulse(p_impulse);
}

// Position first, then impulse, and the body's method takes them in the same order. Compare
// body_add_force before copying a call from one to the other.
void BulletPhysicsServer::body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_impulse);
	QV_BT_REFUSE_NONFINITE(p_pos);
	body->apply_impulse(p_pos, p_impulse);
}

void BulletPhysicsServer::body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_impulse);
	body->apply_torque_impulse(p_impulse);
}

// Replaces the part of the velocity that lies along the given direction and keeps the rest. With a
// velocity of (3, 4, 0) and p_axis_velocity (0, 10, 0), the axis is (0, 1, 0) and the dot product
// 4; subtracting gives (3, 0, 0) and adding gives (3, 10, 0).
void BulletPhysicsServer::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
	QV_GET_BODY(p_body);
	QV_BT_REFUSE_NONFINITE(p_axis_velocity);
	Vector3 v = body->get_linear_velocity();
	const Vector3 axis = p_axis_velocity.normalized();
	// The old part has to be removed before the new one is added; without this line repeated calls
	// would pile up speed along the axis. The sign of the axis does not matter, since it enters
	// the product twice.
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->set_linear_velocity(v);
}

void BulletPhysicsServer::body_set_axis_lock(RID p_body, BodyAxis p_axis, bool p_lock) {
	QV_GET_BODY(p_body);
	body->set_axis_lock(p_axis, p_lock);
}

bool BulletPhysicsServer::body_is_axis_locked(RID p_body, BodyAxis p_axis) const {
	QV_GET_BODY_V(p_body, 0);
	return body->is_axis_locked(p_axis);
}

void BulletPhysicsServer::body_add_collision_exception(RID p_body, RID p_body_b) {
	QV_GET_BODY(p_body);
	// The other object may be a rigid body or an area. A soft body's handle is not found by this
	// lookup and is reported.
	const CollisionObjectBullet *other_body = find_collision_object(rigid_body_owner, area_owner, p_body_b);
	ERR_FAIL_COND(!other_body);
	// Only the first body is told of the exception here; no call is made on the other object.
	body->add_collision_exception(other_body);
}

void BulletPhysicsServer::body_remove_collision_exception(RID p_body, RID p_body_b) {
	QV_GET_BODY(p_body);
	// The other object must still exist for its exception to be removed by this call: once it is
	// freed its handle no longer resolves, and the call ends at the check below.
	const CollisionObjectBullet *other_body = find_collision_object(rigid_body_owner, area_owner, p_body_b);
	ERR_FAIL_COND(!other_body);
	body->remove_collision_exception(other_body);
}

void BulletPhysicsServer::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	QV_GET_BODY(p_body);
	ERR_FAIL_NULL(p_exceptions); // a null list would be appended to through a null pointer (crash)
	// The RIDs are added to the caller's list, which is not cleared here, so entries already in it
	// remain.
	body->get_collision_exceptions(p_exceptions);
}

void BulletPhysicsServer::body_set_max_contacts_reported(RID p_body, int p_contacts) {
	QV_GET_BODY(p_body);
	body->set_max_collisions_detection(p_contacts);
}

int BulletPhysicsServer::body_get_max_contacts_reported(RID p_body) const {
	QV_GET_BODY_V(p_body, 0);
	return body->get_max_collisions_detection();
}

void BulletPhysicsServer::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {}

real_t BulletPhysicsServer::body_get_contacts_reported_depth_threshold(RID p_body) const {
	return 0;
}

void BulletPhysicsServer::body_set_omit_force_integration(RID p_body, bool p_omit) {
	QV_GET_BODY(p_body);
	body->set_omit_forces_integration(p_omit);
}

bool BulletPhysicsServer::body_is_omitting_force_integration(RID p_body) const {
	QV_GET_BODY_V(p_body, false);
	return body->get_omit_forces_integration();
}

void BulletPhysicsServer::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	QV_GET_BODY(p_body);
	// As with the area callbacks, the receiver is held by instance id, and null becomes id 0. The
	// method name and the user data are passed along unchanged.
	body->set_force_integration_callback(p_receiver ? p_receiver->get_instance_id() : 0, p_method, p_udata);
}

void BulletPhysicsServer::body_set_ray_pickable(RID p_body, bool p_enable) {
	QV_GET_BODY(p_body);
	body->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::body_is_ray_pickable(RID p_body) const {
	QV_GET_BODY_V(p_body, false);
	return body->is_ray_pickable();
}

PhysicsDirectBodyState *BulletPhysicsServer::body_get_direct_state(RID p_body) {
	// Named so that the report reads "Returned: null".
	constexpr std::nullptr_t null = nullptr;
	// Looked up by hand because the state object needs a mutable body, which QV_GET_BODY_V does
	// not give.
	RigidBodyBullet *body = rigid_body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, null);
	BulletPhysicsDirectBodyState *state = BulletPhysicsDirectBodyState::get_singleton();
	ERR_FAIL_COND_V_MSG(!state, nullptr, "The server was not initialised.");
	// There is one state object for the whole server, and each call points it at another body.
	// After asking for body A and then for body B, the pointer obtained for A speaks of B. Use the
	// result at once and do not keep it across calls.
	state->body = body;
	return state;
}

bool BulletPhysicsServer::body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	RigidBodyBullet *body = rigid_body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, false);
	// Without a space there is no world to test against. The result is false, the same as for a
	// free path, and r_result is not written, so a caller must not read it after a refusal.
	ERR_FAIL_COND_V(!body->get_space(), false);
	return body->get_space()->test_body_motion(body, p_from, p_motion, p_infinite_inertia, r_result, p_exclude_raycast_shapes);
}

int BulletPhysicsServer::body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin) {
	RigidBodyBullet *body = rigid_body_owner.get_or_null(p_body);
	ERR_FAIL_COND_V(!body, 0);
	ERR_FAIL_COND_V(!body->get_space(), 0);
	// No room for results is not an error: the answer is 0 without a report. The recovery motion
	// is zeroed so that the caller does not apply a stale value, whereas the two refusals above
	// leave it untouched.
	if (p_result_max <= 0 || !r_results) {
		r_recover_motion = Vector3();
		return 0;
	}
	return body->get_space()->test_ray_separation(body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max);
}
