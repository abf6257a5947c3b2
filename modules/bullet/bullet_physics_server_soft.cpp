// BulletPhysicsServer: the soft-body operations. Each resolves its handle
// and forwards to the soft body.

#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"
#include "scene/resources/mesh.h"

// Declares a local named body in the caller's scope, so it can be used only once per scope and
// must stand at block level, not under an if without braces. An unknown handle reports an error
// and returns from the calling function, so the code after it can use body without a null test.
#define QV_GET_SOFT(m_rid)                                      \
	SoftBodyBullet *body = soft_body_owner.get_or_null(m_rid); \
	ERR_FAIL_COND(!body)
// The same lookup for functions that return a value: m_retval is what the caller gets for an
// unknown handle, and it is evaluated only on that path.
#define QV_GET_SOFT_V(m_rid, m_retval)                          \
	SoftBodyBullet *body = soft_body_owner.get_or_null(m_rid); \
	ERR_FAIL_COND_V(!body, m_retval)

// The object is allocated first because make_rid() takes its pointer. The handle is then written
// back into the object, since get_self() is what other code stores to name it, for example in the
// exception sets.
RID BulletPhysicsServer::soft_body_create(bool p_init_sleeping) {
	SoftBodyBullet *body = memnew(SoftBodyBullet);
	RID rid = soft_body_owner.make_rid(body);
	body->set_self(rid);
	body->_set_physics_server(this);
	return rid;
}

void BulletPhysicsServer::soft_body_update_visual_server(RID p_body, SoftBodyRedoruRezizeHandler *p_handler) {
	QV_GET_SOFT(p_body);
	body->update_visual_server(p_handler);
}

void BulletPhysicsServer::soft_body_set_space(RID p_body, RID p_space) {
	QV_GET_SOFT(p_body);
	SpaceBullet *space = space_owner.get_or_null(p_space);
	// An unknown or empty space handle gives null here and is passed on as null. A body already in
	// the given space, or in none when none is asked for, is left untouched.
	if (body->get_space() == space) {
		return;
	}
	body->set_space(space);
}

RID BulletPhysicsServer::soft_body_get_space(RID p_body) const {
	QV_GET_SOFT_V(p_body, RID());
	// A body outside any space answers with an empty handle, the same result as an unknown body.
	return body->get_space() ? body->get_space()->get_self() : RID();
}

void BulletPhysicsServer::soft_body_set_mesh(RID p_body, const Ref<Reference> &p_mesh) {
	QV_GET_SOFT(p_body);
	// The engine passes the mesh as a plain Reference. The cast gives null for anything that is
	// not a Mesh, so the body then receives an empty Ref rather than a wrongly typed one.
	body->set_soft_mesh(Ref<Mesh>(Object::cast_to<Mesh>(p_mesh.ptr())));
}

void BulletPhysicsServer::soft_body_set_collision_layer(RID p_body, uint32_t p_layer) {
	QV_GET_SOFT(p_body);
	// The setter in the base class ignores an unchanged value and otherwise calls
	// on_collision_filters_change(), so repeated calls with the same bits do no work. The mask
	// behaves the same way.
	body->set_collision_layer(p_layer);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_layer(RID p_body) const {
	// Zero is also the value of a body that is in no layer, so the result alone does not tell the
	// two cases apart.
	QV_GET_SOFT_V(p_body, 0);
	return body->get_collision_layer();
}

void BulletPhysicsServer::soft_body_set_collision_mask(RID p_body, uint32_t p_mask) {
	QV_GET_SOFT(p_body);
	body->set_collision_mask(p_mask);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_mask(RID p_body) const {
	QV_GET_SOFT_V(p_body, 0);
	return body->get_collision_mask();
}

// Finds the object behind a handle that may name a rigid body, a soft body or an area, trying the
// owners in that order and returning it as their common base. The owners come in as parameters
// because this is a free function, not a member of the server. The result is null when none of
// them knows the handle, and callers must test for that.
static CollisionObjectBullet *find_soft_exception_target(const RIDBulletOwner<RigidBodyBullet> &p_bodies, const RIDBulletOwner<AreaBullet> &p_areas, const RIDBulletOwner<SoftBodyBullet> &p_soft, RID p_rid) {
	if (RigidBodyBullet *body = p_bodies.get_or_null(p_rid)) {
		return body;
	}
	if (SoftBodyBullet *soft = p_soft.get_or_null(p_rid)) {
		return soft;
	}
	return p_areas.get_or_null(p_rid);
}

void BulletPhysicsServer::soft_body_add_collision_exception(RID p_body, RID p_body_b) {
	QV_GET_SOFT(p_body);
	CollisionObjectBullet *other_body = find_soft_exception_target(rigid_body_owner, area_owner, soft_body_owner, p_body_b);
	// Must come before the call below, which reads the other object's handle and Bullet object
	// through this pointer.
	ERR_FAIL_COND(!other_body);
	body->add_collision_exception(other_body);
}

void BulletPhysicsServer::soft_body_remove_collision_exception(RID p_body, RID p_body_b) {
	QV_GET_SOFT(p_body);
	CollisionObjectBullet *other_body = find_soft_exception_target(rigid_body_owner, area_owner, soft_body_owner, p_body_b);
	ERR_FAIL_COND(!other_body);
	body->remove_collision_exception(other_body);
}

void BulletPhysicsServer::soft_body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	QV_GET_SOFT(p_body);
	ERR_FAIL_NULL(p_exceptions); // a null list would be appended to through a null pointer (crash)
	// The handles are appended; whatever the list already holds stays in it.
	body->get_collision_exceptions(p_exceptions);
}

void BulletPhysicsServer::soft_body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	WARN_PRINT("soft_body_state is not implemented yet in Bullet backend.");
}

Variant BulletPhysicsServer::soft_body_get_state(RID p_body, BodyState p_state) const {
	WARN_PRINT("soft_body_state is not implemented yet in Bullet backend.");
	return Variant();
}

void BulletPhysicsServer::soft_body_set_transform(RID p_body, const Transform &p_transform) {
	QV_GET_SOFT(p_body);
	// Uses the soft body's own entry point, not set_transform() of the base, which splits off the
	// scale and writes to the Bullet object, something a soft body without a mesh does not have.
	body->set_soft_transform(p_transform);
}

Vector3 BulletPhysicsServer::soft_body_get_vertex_position(RID p_body, int p_vertex_index) const {
	const Vector3 pos;
	QV_GET_SOFT_V(p_body, pos);
	// The same node query answers soft_body_get_point_global_position().
	return body->get_node_position(p_vertex_index);
}

void BulletPhysicsServer::soft_body_set_ray_pickable(RID p_body, bool p_enable) {
	QV_GET_SOFT(p_body);
	// Only sets a flag on the object and never touches Bullet, so it also works before a mesh is
	// set.
	body->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::soft_body_is_ray_pickable(RID p_body) const {
	QV_GET_SOFT_V(p_body, false);
	return body->is_ray_pickable();
}

void BulletPhysicsServer::soft_body_set_simulation_precision(RID p_body, int p_precision) {
	QV_GET_SOFT(p_body);
	body->set_simulation_precision(p_precision);
}

int BulletPhysicsServer::soft_body_get_simulation_precision(RID p_body) {
	QV_GET_SOFT_V(p_body, 0.f);
	return body->get_simulation_precision();
}

// The float parameters: stored on the soft body, applied to Bullet when it has a body.
#define QV_SOFT_PARAM(m_name)                                                    \
	void BulletPhysicsServer::soft_body_set_##m_name(RID p_body, real_t p_value) { \
		QV_GET_SOFT(p_body);                                                     \
		body->set_##m_name(p_value);                                             \
	}                                                                            \
	real_t BulletPhysicsServer::soft_body_get_##m_name(RID p_body) {             \
		QV_GET_SOFT_V(p_body, 0.f);                                              \
		return body->get_##m_name();                                             \
	}
// Each line expands to a setter and a getter whose names are pasted together: total_mass gives
// soft_body_set_total_mass(), which calls body->set_total_mass(), and the matching get pair. The
// argument must therefore match the SoftBodyBullet method names letter for letter, including the
// mixed case of areaAngular_stiffness.
QV_SOFT_PARAM(total_mass)
QV_SOFT_PARAM(linear_stiffness)
QV_SOFT_PARAM(areaAngular_stiffness)
QV_SOFT_PARAM(volume_stiffness)
QV_SOFT_PARAM(pressure_coefficient)
QV_SOFT_PARAM(pose_matching_coefficient)
QV_SOFT_PARAM(damping_coefficient)
QV_SOFT_PARAM(drag_coefficient)
#undef QV_SOFT_PARAM

void BulletPhysicsServer::soft_body_move_point(RID p_body, int p_point_index, const Vector3 &p_global_position) {
	QV_GET_SOFT(p_body);
	body->move_node(p_point_index, p_global_position);
}

Vector3 BulletPhysicsServer::soft_body_get_point_global_position(RID p_body, int p_point_index) {
	QV_GET_SOFT_V(p_body, Vector3(0., 0., 0.));
	return body->get_node_position(p_point_index);
}

Vector3 BulletPhysicsServer::soft_body_get_point_offset(RID p_body, int p_point_index) const {
	QV_GET_SOFT_V(p_body, Vector3());
	// Reads the rest position, not the current node position that the two position getters return.
	return body->get_vertex_rest_position(p_point_index);
}

void BulletPhysicsServer::soft_body_remove_all_pinned_points(RID p_body) {
	QV_GET_SOFT(p_body);
	// Pins are released through the node masses: resetting them all frees every pinned point in
	// one call.
	body->reset_all_node_mass();
}

void BulletPhysicsServer::soft_body_pin_point(RID p_body, int p_point_index, bool p_pin) {
	QV_GET_SOFT(p_body);
	// Serves both directions: p_pin false releases the point again.
	body->set_node_pinned(p_point_index, p_pin);
}

bool BulletPhysicsServer::soft_body_is_point_pinned(RID p_body, int p_point_index) {
	QV_GET_SOFT_V(p_body, 0.f);
	return body->is_node_pinned(p_point_index);
}
