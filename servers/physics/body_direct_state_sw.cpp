/*
 * Gives callers a view of one body, reading and changing it through the pointer in body. Most
 * calls forward to the body's own methods, while gravity, area damping and contacts are read
 * straight from its fields. The pointer must be set before use: with none, a call reports an error
 * and returns a default such as a zero vector, or changes nothing. Contact getters also need an
 * index below the body's current contact count, so callers ask for the count first.
 */
#include "servers/physics/body_direct_state_sw.h"

#include "servers/physics/space_sw.h"

PhysicsDirectBodyStateSW *PhysicsDirectBodyStateSW::singleton = nullptr;

// The sum is not worked out here: this reads what the body last stored, so it is only as current
// as that value.
Vector3 PhysicsDirectBodyStateSW::get_total_gravity() const {
	ERR_FAIL_COND_V(!body, Vector3());
	return body->gravity;
}

// Returns the body's stored area value as it is; nothing is added to it here.
real_t PhysicsDirectBodyStateSW::get_total_angular_damp() const {
	ERR_FAIL_COND_V(!body, 0);
	return body->area_angular_damp;
}

real_t PhysicsDirectBodyStateSW::get_total_linear_damp() const {
	ERR_FAIL_COND_V(!body, 0);
	return body->area_linear_damp;
}

Vector3 PhysicsDirectBodyStateSW::get_center_of_mass() const {
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_center_of_mass();
}

Basis PhysicsDirectBodyStateSW::get_principal_inertia_axes() const {
	ERR_FAIL_COND_V(!body, Basis());
	return body->get_principal_inertia_axes();
}

real_t PhysicsDirectBodyStateSW::get_inverse_mass() const {
	ERR_FAIL_COND_V(!body, 0);
	return body->get_inv_mass();
}

Vector3 PhysicsDirectBodyStateSW::get_inverse_inertia() const {
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_inv_inertia();
}

Basis PhysicsDirectBodyStateSW::get_inverse_inertia_tensor() const {
	ERR_FAIL_COND_V(!body, Basis());
	return body->get_inv_inertia_tensor();
}

void PhysicsDirectBodyStateSW::set_linear_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!body);
	body->set_linear_velocity(p_velocity);
}

Vector3 PhysicsDirectBodyStateSW::get_linear_velocity() const {
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_linear_velocity();
}

void PhysicsDirectBodyStateSW::set_angular_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!body);
	body->set_angular_velocity(p_velocity);
}

Vector3 PhysicsDirectBodyStateSW::get_angular_velocity() const {
	ERR_FAIL_COND_V(!body, Vector3());
	return body->get_angular_velocity();
}

// Goes through the body's general state setter, so the new transform gets the handling that setter
// gives this state, whereas the getter below reads the transform directly.
void PhysicsDirectBodyStateSW::set_transform(const Transform &p_transform) {
	ERR_FAIL_COND(!body);
	body->set_state(PhysicsServer::BODY_STATE_TRANSFORM, p_transform);
}

Transform PhysicsDirectBodyStateSW::get_transform() const {
	ERR_FAIL_COND_V(!body, Transform());
	return body->get_transform();
}

void PhysicsDirectBodyStateSW::add_central_force(const Vector3 &p_force) {
	ERR_FAIL_COND(!body);
	body->add_central_force(p_force);
}

// The force comes first and the position second, the reverse of apply_impulse. Both are Vector3,
// so swapped arguments still compile.
void PhysicsDirectBodyStateSW::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	ERR_FAIL_COND(!body);
	body->add_force(p_force, p_pos);
}

void PhysicsDirectBodyStateSW::add_torque(const Vector3 &p_torque) {
	ERR_FAIL_COND(!body);
	body->add_torque(p_torque);
}

void PhysicsDirectBodyStateSW::apply_central_impulse(const Vector3 &p_j) {
	ERR_FAIL_COND(!body);
	body->apply_central_impulse(p_j);
}

void PhysicsDirectBodyStateSW::apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
	ERR_FAIL_COND(!body);
	body->apply_impulse(p_pos, p_j);
}

void PhysicsDirectBodyStateSW::apply_torque_impulse(const Vector3 &p_j) {
	ERR_FAIL_COND(!body);
	body->apply_torque_impulse(p_j);
}

// The body stores activity, the opposite of sleep, so the flag is inverted here and again in
// is_sleeping: true calls set_active(false).
void PhysicsDirectBodyStateSW::set_sleep_state(bool p_sleep) {
	ERR_FAIL_COND(!body);
	body->set_active(!p_sleep);
}

// With no body the answer is false, the same as for an awake one.
bool PhysicsDirectBodyStateSW::is_sleeping() const {
	ERR_FAIL_COND_V(!body, false);
	return !body->is_active();
}

int PhysicsDirectBodyStateSW::get_contact_count() const {
	ERR_FAIL_COND_V(!body, 0);
	return body->contact_count;
}

// The limit is contact_count, not the size of the contacts storage. With a count of 2, indices 0
// and 1 are read, while 2 or -1 reports an error and returns a zero vector.
Vector3 PhysicsDirectBodyStateSW::get_contact_local_position(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, Vector3());
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].local_pos;
}

Vector3 PhysicsDirectBodyStateSW::get_contact_local_normal(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, Vector3());
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].local_normal;
}

// Failure gives -1, which no valid shape index can be.
int PhysicsDirectBodyStateSW::get_contact_local_shape(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, -1);
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, -1);
	return body->contacts[p_contact_idx].local_shape;
}

RID PhysicsDirectBodyStateSW::get_contact_collider(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, RID());
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, RID());
	return body->contacts[p_contact_idx].collider;
}

Vector3 PhysicsDirectBodyStateSW::get_contact_collider_position(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, Vector3());
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].collider_pos;
}

// The id comes from the contact record without looking the object up, so it does not show that the
// object still exists.
ObjectID PhysicsDirectBodyStateSW::get_contact_collider_id(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, 0);
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	return body->contacts[p_contact_idx].collider_instance_id;
}

// Failure gives 0 here, which is also the first shape's index, so check the contact index
// beforehand.
int PhysicsDirectBodyStateSW::get_contact_collider_shape(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, 0);
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	return body->contacts[p_contact_idx].collider_shape;
}

// This is the velocity recorded with the contact; the collider is not asked for its present one.
Vector3 PhysicsDirectBodyStateSW::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	ERR_FAIL_COND_V(!body, Vector3());
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].collider_velocity_at_pos;
}

// A body outside any space gives null without an error, so callers must test the result.
PhysicsDirectSpaceState *PhysicsDirectBodyStateSW::get_space_state() {
	ERR_FAIL_COND_V(!body, nullptr);
	return body->get_space() ? body->get_space()->get_direct_state() : nullptr;
}

// Clears the shared pointer only if it names this object, so destroying another instance leaves
// the registered one reachable.
PhysicsDirectBodyStateSW::~PhysicsDirectBodyStateSW() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
