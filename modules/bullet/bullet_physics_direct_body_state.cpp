/*
 * Answers queries about one body by forwarding them to whatever body points at. Velocities,
 * transforms, forces and impulses go through RigidBodyBullet's own methods, while gravity,
 * damping, mass and inertia are read straight from its Bullet rigid body. Methods that use the
 * body open with a guard macro, so with no body they report an error and return a neutral value or
 * do nothing. The contact getters also check their index against the current count before they
 * touch a record.
 */
#include "modules/bullet/bullet_physics_direct_body_state.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>

BulletPhysicsDirectBodyState *BulletPhysicsDirectBodyState::singleton = nullptr;

void BulletPhysicsDirectBodyState::make_singleton() {
	// A second call keeps the existing object, so pointers already handed out stay valid.
	if (!singleton) {
		singleton = memnew(BulletPhysicsDirectBodyState);
	}
}

void BulletPhysicsDirectBodyState::destroy_singleton() {
	if (singleton) {
		memdelete(singleton);
		// Nulled so that get_singleton gives null afterwards and make_singleton can build a new
		// one.
		singleton = nullptr;
	}
}

// These have to be macros: the return inside them must leave the calling method, which a helper
// function could not do.
#define QV_BODY_OR(m_retval) ERR_FAIL_COND_V_MSG(!body, m_retval, "The direct body state speaks for no body (it was freed).")
#define QV_BODY_OR_RETURN() ERR_FAIL_COND_MSG(!body, "The direct body state speaks for no body (it was freed).")
// The contact records are sized to the reporting maximum: an index past it
// (or negative) would read outside them, and one between the count and the
// maximum would hand out a contact of an earlier step.
#define QV_CONTACT_OR(m_idx, m_retval) \
	QV_BODY_OR(m_retval);              \
	ERR_FAIL_INDEX_V(m_idx, body->get_contact_count(), m_retval)

Vector3 BulletPhysicsDirectBodyState::get_total_gravity() const {
	QV_BODY_OR(Vector3());
	// Bullet's getGravity gives an acceleration, not a force, so the body's mass plays no part in
	// it.
	return B_TO_G(body->get_bt_rigid_body()->getGravity());
}

real_t BulletPhysicsDirectBodyState::get_total_angular_damp() const {
	QV_BODY_OR(0);
	// Bullet clamps damping to between 0 and 1 when it is set, so a requested 1.5 reads back as 1.
	return body->get_bt_rigid_body()->getAngularDamping();
}

real_t BulletPhysicsDirectBodyState::get_total_linear_damp() const {
	QV_BODY_OR(0);
	return body->get_bt_rigid_body()->getLinearDamping();
}

Vector3 BulletPhysicsDirectBodyState::get_center_of_mass() const {
	QV_BODY_OR(Vector3());
	// A position in world space: Bullet puts the centre of mass at the origin of the body's world
	// transform.
	return B_TO_G(body->get_bt_rigid_body()->getCenterOfMassPosition());
}

Basis BulletPhysicsDirectBodyState::get_principal_inertia_axes() const {
	// Always the identity. The body is not read, so no guard is needed.
	return Basis();
}

real_t BulletPhysicsDirectBodyState::get_inverse_mass() const {
	QV_BODY_OR(0);
	// A mass of 4 gives 0.25. Bullet uses 0 for bodies that forces cannot move, which is also the
	// value returned without a body.
	return body->get_bt_rigid_body()->getInvMass();
}

Vector3 BulletPhysicsDirectBodyState::get_inverse_inertia() const {
	QV_BODY_OR(Vector3());
	// The diagonal in the body's local frame; get_inverse_inertia_tensor gives the full matrix
	// turned into world space.
	return B_TO_G(body->get_bt_rigid_body()->getInvInertiaDiagLocal());
}

Basis BulletPhysicsDirectBodyState::get_inverse_inertia_tensor() const {
	QV_BODY_OR(Basis());
	return B_TO_G(body->get_bt_rigid_body()->getInvInertiaTensorWorld());
}

void BulletPhysicsDirectBodyState::set_linear_velocity(const Vector3 &p_velocity) {
	QV_BODY_OR_RETURN();
	body->set_linear_velocity(p_velocity);
}

Vector3 BulletPhysicsDirectBodyState::get_linear_velocity() const {
	QV_BODY_OR(Vector3());
	return body->get_linear_velocity();
}

void BulletPhysicsDirectBodyState::set_angular_velocity(const Vector3 &p_velocity) {
	QV_BODY_OR_RETURN();
	body->set_angular_velocity(p_velocity);
}

Vector3 BulletPhysicsDirectBodyState::get_angular_velocity() const {
	QV_BODY_OR(Vector3());
	return body->get_angular_velocity();
}

void BulletPhysicsDirectBodyState::set_transform(const Transform &p_transform) {
	QV_BODY_OR_RETURN();
	body->set_transform(p_transform);
}

Transform BulletPhysicsDirectBodyState::get_transform() const {
	QV_BODY_OR(Transform());
	return body->get_transform();
}

void BulletPhysicsDirectBodyState::add_central_force(const Vector3 &p_force) {
	QV_BODY_OR_RETURN();
	body->apply_central_force(p_force);
}

void BulletPhysicsDirectBodyState::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	QV_BODY_OR_RETURN();
	// The force comes first and the position second here, while apply_impulse takes the position
	// first. Both are Vector3, so swapped arguments still compile.
	body->apply_force(p_force, p_pos);
}

void BulletPhysicsDirectBodyState::add_torque(const Vector3 &p_torque) {
	QV_BODY_OR_RETURN();
	body->apply_torque(p_torque);
}

void BulletPhysicsDirectBodyState::apply_central_impulse(const Vector3 &p_j) {
	QV_BODY_OR_RETURN();
	body->apply_central_impulse(p_j);
}

void BulletPhysicsDirectBodyState::apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
	QV_BODY_OR_RETURN();
	body->apply_impulse(p_pos, p_j);
}

void BulletPhysicsDirectBodyState::apply_torque_impulse(const Vector3 &p_j) {
	QV_BODY_OR_RETURN();
	body->apply_torque_impulse(p_j);
}

void BulletPhysicsDirectBodyState::set_sleep_state(bool p_sleep) {
	QV_BODY_OR_RETURN();
	// The flag is inverted: asking for sleep means asking for an inactive body, and is_sleeping
	// inverts it back.
	body->set_activation_state(!p_sleep);
}

bool BulletPhysicsDirectBodyState::is_sleeping() const {
	QV_BODY_OR(false);
	return !body->is_active();
}

int BulletPhysicsDirectBodyState::get_contact_count() const {
	// Without a body the count is 0, so a loop over the contacts does nothing.
	QV_BODY_OR(0);
	return body->get_contact_count();
}

Vector3 BulletPhysicsDirectBodyState::get_contact_local_position(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, Vector3());
	return body->get_contact(p_contact_idx).hitLocalLocation;
}

Vector3 BulletPhysicsDirectBodyState::get_contact_local_normal(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, Vector3());
	return body->get_contact(p_contact_idx).hitNormal;
}

float BulletPhysicsDirectBodyState::get_contact_impulse(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).appliedImpulse;
}

int BulletPhysicsDirectBodyState::get_contact_local_shape(int p_contact_idx) const {
	// A refused index gives 0, which is also a valid shape index, so callers cannot tell an error
	// from the first shape.
	QV_CONTACT_OR(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).local_shape;
}

RID BulletPhysicsDirectBodyState::get_contact_collider(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, RID());
	// The other object is dereferenced here, so a contact must not outlive it; the server's
	// free_rigid_body calls forget_collider on the bodies sharing its space for that purpose.
	return body->get_contact(p_contact_idx).otherObject->get_self();
}

Vector3 BulletPhysicsDirectBodyState::get_contact_collider_position(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, Vector3());
	// Taken from the world-space hit point, whereas get_contact_local_position returns the local
	// one.
	return body->get_contact(p_contact_idx).hitWorldLocation;
}

ObjectID BulletPhysicsDirectBodyState::get_contact_collider_id(int p_contact_idx) const {
	// The 0 given for a refused index is the same value that stands for no object in the area
	// callbacks.
	QV_CONTACT_OR(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).otherObject->get_instance_id();
}

int BulletPhysicsDirectBodyState::get_contact_collider_shape(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).other_object_shape;
}

Vector3 BulletPhysicsDirectBodyState::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	QV_CONTACT_OR(p_contact_idx, Vector3());
	const RigidBodyBullet::CollisionData &cd = body->get_contact(p_contact_idx);
	return B_TO_G(cd.otherObject->get_bt_rigid_body()->getVelocityInLocalPoint(G_TO_B(cd.hitLocalLocation)));
}

PhysicsDirectSpaceState *BulletPhysicsDirectBodyState::get_space_state() {
	QV_BODY_OR(nullptr);
	// A body outside any space gives null without an error, so callers have to check the result.
	return body->get_space() ? body->get_space()->get_direct_state() : nullptr;
}
