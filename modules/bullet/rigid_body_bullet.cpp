/*
 * Wraps one btRigidBody and keeps it in step with the engine's mode, mass, locks, shapes, contacts
 * and areas. Changes to mass or shape take the body out of its world and add it again, while
 * gravity and damping changes only raise a flag that dispatch_callbacks works off. When the motion
 * state receives a transform, it notifies the body, which allows the next force integration
 * callback. Contacts are gathered between on_collision_checker_start and on_collision_checker_end,
 * with two trace lists trading places to remember the previous round.
 */
#include "modules/bullet/rigid_body_bullet.h"

#include "core/object/object.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

/* QuovenMotionState */

void QuovenMotionState::setWorldTransform(const btTransform &p_transform) {
	// Stored before notifying, because the body reads its transform back from this motion state.
	currentWorldTransform = p_transform;
	ownerBody->notify_transform_changed();
}

/* KinematicUtilities */

void KinematicUtilities::setSafeMargin(btScalar p_margin) {
	safe_margin = p_margin;
	// The margin is built into each shape copy, so changing it means rebuilding them all.
	copyAllOwnerShapes();
}

// Frees the owned shape copies and leaves p_new_size default entries, so a slot that is not
// refilled holds no stale pointer.
void KinematicUtilities::just_delete_shapes(int p_new_size) {
	for (KinematicShape &shape : shapes) {
		delete shape.shape;
	}
	shapes.assign(p_new_size, KinematicShape());
}

// Builds private convex copies of the owner's shapes for motion tests. Entry i matches the owner's
// shape i, so inactive or unsupported shapes keep an entry and do not shift the others.
void KinematicUtilities::copyAllOwnerShapes() {
	const int count = owner->get_shape_count();
	just_delete_shapes(count);
	const btVector3 owner_scale = G_TO_B(owner->get_body_scale());
	for (int i = count - 1; i >= 0; i--) {
		const RigidCollisionObjectBullet::ShapeWrapper &wrapper = owner->get_shape_wrapper(i);
		if (!wrapper.active) {
			continue;
		}
		shapes[i].transform = wrapper.transform;
		// Only the offset is scaled here; the size goes into the shape itself below. A shape
		// offset of (1, 0, 0) on a body scaled by 2 ends up at (2, 0, 0).
		shapes[i].transform.getOrigin() *= owner_scale;
		const PhysicsServer::ShapeType type = wrapper.shape->get_type();
		// The range test depends on the order of the ShapeType values: everything from ray to
		// convex polygon must be convex for the cast to hold.
		if (type >= PhysicsServer::SHAPE_RAY && type <= PhysicsServer::SHAPE_CONVEX_POLYGON) {
			shapes[i].shape = static_cast<btConvexShape *>(wrapper.shape->create_bt_shape(wrapper.scale * owner_scale, safe_margin));
		} else {
			WARN_PRINT("This shape is not supported to be kinematic!");
		}
	}
}

/* RigidBodyBullet */

RigidBodyBullet::RigidBodyBullet() :
		RigidCollisionObjectBullet(KIND_RIGID_BODY) {
	// The motion state has to exist before the Bullet body, which reads its first transform from
	// it, and the body before reload_shapes and set_mode, which both use btBody.
	quovenMotionState = new QuovenMotionState(this);
	btRigidBody::btRigidBodyConstructionInfo info(mass, quovenMotionState, nullptr, btVector3(0, 0, 0));
	btBody = new btRigidBody(info);
	reload_shapes();
	attach_bullet_object(btBody);
	set_mode(PhysicsServer::BODY_MODE_RIGID);
	reload_axis_lock();
	btBody->setSleepingThresholds(0.2, 0.2);
	prev_collision_traces = &collision_traces_1;
	curr_collision_traces = &collision_traces_2;
}

RigidBodyBullet::~RigidBodyBullet() {
	BulletPhysicsDirectBodyState *state = BulletPhysicsDirectBodyState::get_singleton();
	// The direct state is a shared singleton; if it still points here, a script that kept it would
	// reach a destroyed body.
	if (state && state->body == this) {
		state->body = nullptr;
	}
	// Leave the areas quietly, before the shapes and the Bullet body go.
	while (!overlappingAreas.empty()) {
		AreaBullet *area = overlappingAreas.back();
		area->forget_overlapping(this);
		// The qualified call skips this class's own override and its gravity bookkeeping. It has
		// to take the area off overlappingAreas, or this loop would not end.
		CollisionObjectBullet::on_exit_area(area);
	}
	delete quovenMotionState;
	quovenMotionState = nullptr;
	delete force_integration_callback;
	delete kinematic_utilities;
}

// Switches between static, kinematic and simulated behaviour. The mode is stored before the locks
// and the mass are applied because both read it, and every switch stops the body.
void RigidBodyBullet::set_mode(PhysicsServer::BodyMode p_mode) {
	// Force callbacks pause until the next transform notification sets this again.
	can_integrate_forces = false;
	// The shape copies and their safe margin belong to kinematic mode alone, so a margin set
	// earlier is lost on any mode change.
	delete kinematic_utilities;
	kinematic_utilities = nullptr;
	switch (p_mode) {
		case PhysicsServer::BODY_MODE_STATIC:
			mode = p_mode;
			reload_axis_lock();
			_internal_set_mass(0);
			break;
		case PhysicsServer::BODY_MODE_KINEMATIC:
			mode = p_mode;
			reload_axis_lock();
			_internal_set_mass(0);
			kinematic_utilities = new KinematicUtilities(this);
			break;
		case PhysicsServer::BODY_MODE_RIGID:
		case PhysicsServer::BODY_MODE_CHARACTER:
			mode = p_mode;
			reload_axis_lock();
			// A dynamic body cannot have mass 0, since _internal_set_mass would ignore it, so 1 is
			// used instead while the stored mass stays 0.
			_internal_set_mass(mass == 0 ? 1 : mass);
			isScratchedSpaceOverrideModality = true;
			break;
		default:
			break;
	}
	btBody->setAngularVelocity(btVector3(0, 0, 0));
	btBody->setLinearVelocity(btVector3(0, 0, 0));
}

// Applies a mass only if it fits the mode: nonzero for rigid and character, zero for static and
// kinematic. Any other combination returns with nothing changed. A mass of 5 set on a static body
// is thus just remembered by set_param and takes effect when set_mode makes the body rigid.
void RigidBodyBullet::_internal_set_mass(real_t p_mass) {
	btVector3 inertia(0, 0, 0);
	// The three mode flags are cleared first so that none survives from the previous mode; other
	// flags are kept.
	int flags = btBody->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CHARACTER_OBJECT);
	const bool dynamic_mode = mode == PhysicsServer::BODY_MODE_RIGID || mode == PhysicsServer::BODY_MODE_CHARACTER;
	if (p_mass != 0) {
		if (!dynamic_mode) {
			return;
		}
		staticInWorld = false;
		if (mainShape) {
			mainShape->calculateLocalInertia(p_mass, inertia);
		}
		if (mode == PhysicsServer::BODY_MODE_CHARACTER) {
			flags |= btCollisionObject::CF_CHARACTER_OBJECT;
		}
		btBody->setCollisionFlags(flags);
		// Forced, because Bullet's plain setActivationState does not leave the two DISABLE states.
		btBody->forceActivationState(can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
	} else {
		if (dynamic_mode) {
			return;
		}
		staticInWorld = true;
		if (mode == PhysicsServer::BODY_MODE_STATIC) {
			btBody->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
		} else {
			btBody->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
			// Copies the current place into the motion state. Bullet reads a kinematic body's
			// position from there, so without this the body could jump to an old one.
			set_transform__bullet(btBody->getWorldTransform());
		}
		// This makes is_active() false for static and kinematic bodies, which is why
		// dispatch_callbacks asks about kinematic bodies separately.
		btBody->forceActivationState(DISABLE_SIMULATION);
	}
	btBody->setMassProps(p_mass, inertia);
	btBody->updateInertiaTensor();
	// Re-adding the body lets the world file it under its new mass and flags.
	reload_body();
}

void RigidBodyBullet::reload_axis_lock() {
	// Each factor is 1 for a free axis and 0 for a locked one: with linear X locked this is (0, 1,
	// 1).
	btBody->setLinearFactor(btVector3(btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_LINEAR_X)),
			btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_LINEAR_Y)),
			btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_LINEAR_Z))));
	// Characters do not turn whatever the angular locks say; the locks are kept and apply again in
	// rigid mode.
	if (mode == PhysicsServer::BODY_MODE_CHARACTER) {
		btBody->setAngularFactor(btVector3(0, 0, 0));
	} else {
		btBody->setAngularFactor(btVector3(btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_ANGULAR_X)),
				btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_ANGULAR_Y)),
				btScalar(!(locked_axis & PhysicsServer::BODY_AXIS_ANGULAR_Z))));
	}
}

void RigidBodyBullet::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	if (p_lock) {
		// Each axis is one bit, so locking or freeing one leaves the others alone.
		locked_axis |= p_axis;
	} else {
		locked_axis &= ~p_axis;
	}
	reload_axis_lock();
}

bool RigidBodyBullet::is_axis_locked(PhysicsServer::BodyAxis p_axis) const {
	return locked_axis & p_axis;
}

void RigidBodyBullet::remove_from_world() {
	if (staticInWorld) {
		ownerSpace->get_dynamic_world()->removeCollisionObject(btBody);
	} else {
		ownerSpace->get_dynamic_world()->removeRigidBody(btBody);
	}
}

void RigidBodyBullet::reload_body() {
	if (!ownerSpace || !ownerSpace->get_dynamic_world()) {
		return;
	}
	remove_from_world();
	// A body without a main shape is taken out and stays out until a later reload finds one.
	if (mainShape) {
		ownerSpace->add_rigid_body(this);
	}
}

// Only warns: Bullet's joints hold a reference to the body, and they are not removed here.
void RigidBodyBullet::assert_no_constraints() {
	if (btBody->getNumConstraintRefs()) {
		WARN_PRINT("A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
	}
}

// Leaves the old space, if any, before joining the new one; a null space leaves the body outside
// every world.
void RigidBodyBullet::set_space(SpaceBullet *p_space) {
	if (ownerSpace) {
		can_integrate_forces = false;
		isScratchedSpaceOverrideModality = false;
		assert_no_constraints();
		if (ownerSpace->get_dynamic_world()) {
			remove_from_world();
		}
	}
	ownerSpace = p_space;
	if (ownerSpace && ownerSpace->get_dynamic_world()) {
		ownerSpace->add_rigid_body(this);
	}
}

void RigidBodyBullet::on_collision_filters_change() {
	if (ownerSpace && ownerSpace->get_dynamic_world() && btBody->getBroadphaseProxy()) {
		// Bullet copies group and mask into the proxy when a body is added, so later changes must
		// be written there. They come before the refresh, which makes a new proxy from the old
		// one's values.
		btBody->getBroadphaseProxy()->m_collisionFilterGroup = collisionLayerBits;
		btBody->getBroadphaseProxy()->m_collisionFilterMask = collisionMaskBits;
		ownerSpace->get_dynamic_world()->refreshBroadphaseProxy(btBody);
	}
	// A sleeping body is woken so that it can react to what it now collides with, or no longer
	// rests on.
	wakeup();
}

void RigidBodyBullet::wakeup() {
	if (btBody->isStaticOrKinematicObject()) {
		return;
	}
	btBody->activate();
}

void RigidBodyBullet::set_activation_state(bool p_active) {
	if (p_active) {
		wakeup();
	} else {
		const int state = btBody->getActivationState();
		if (state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION) {
			// This asks for sleep and does not force it: is_active() stays true until Bullet puts
			// the body's island to sleep. The two DISABLE states are left alone because they
			// express settings, not momentary activity.
			btBody->setActivationState(WANTS_DEACTIVATION);
		}
	}
}

bool RigidBodyBullet::is_active() const {
	const int state = btBody->getActivationState();
	return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

// Bounce, friction and mass go to Bullet at once. Gravity scale and damping are only stored, as
// they must first be combined with areas and space in reload_space_override_modificator.
void RigidBodyBullet::set_param(PhysicsServer::BodyParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			btBody->setRestitution(p_value);
			break;
		case PhysicsServer::BODY_PARAM_FRICTION:
			btBody->setFriction(p_value);
			break;
		case PhysicsServer::BODY_PARAM_MASS:
			ERR_FAIL_COND(p_value < 0);
			mass = p_value;
			_internal_set_mass(p_value);
			break;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			gravity_scale = p_value;
			isScratchedSpaceOverrideModality = true;
			break;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			linearDamp = p_value;
			isScratchedSpaceOverrideModality = true;
			break;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			angularDamp = p_value;
			isScratchedSpaceOverrideModality = true;
			break;
		default:
			WARN_PRINT("Parameter " + itos(p_param) + " not supported by bullet. Value: " + itos(int64_t(p_value)));
	}
}

real_t RigidBodyBullet::get_param(PhysicsServer::BodyParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			return btBody->getRestitution();
		case PhysicsServer::BODY_PARAM_FRICTION:
			return btBody->getFriction();
		case PhysicsServer::BODY_PARAM_MASS: {
			// Reports the mass in effect, not the stored one: a static body gives 0 even if a mass
			// was set, and an inverse of 0.25 gives 4.
			const btScalar inv = btBody->getInvMass();
			return inv == 0 ? 0 : 1.0 / inv;
		}
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			return linearDamp;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			return angularDamp;
		default:
			WARN_PRINT("Parameter " + itos(p_param) + " not supported by bullet");
			return 0;
	}
}

// Each value arrives as a Variant and is converted by the setter it is passed to; sleeping is the
// inverse of active.
void RigidBodyBullet::set_state(PhysicsServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			set_transform(p_variant);
			break;
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			set_linear_velocity(p_variant);
			break;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			set_angular_velocity(p_variant);
			break;
		case PhysicsServer::BODY_STATE_SLEEPING:
			set_activation_state(!bool(p_variant));
			break;
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			can_sleep = bool(p_variant);
			btBody->forceActivationState(can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
			break;
	}
}

Variant RigidBodyBullet::get_state(PhysicsServer::BodyState p_state) const {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			return get_linear_velocity();
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			return get_angular_velocity();
		case PhysicsServer::BODY_STATE_SLEEPING:
			return !is_active();
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
	}
	WARN_PRINT("This state " + itos(p_state) + " is not supported by Bullet");
	return Variant();
}

void RigidBodyBullet::set_linear_velocity(const Vector3 &p_velocity) {
	// A zero velocity does not wake a sleeping body, so resetting velocities leaves resting bodies
	// at rest. The impulse and force methods below follow the same rule.
	if (p_velocity != Vector3()) {
		wakeup();
	}
	btBody->setLinearVelocity(G_TO_B(p_velocity));
}

Vector3 RigidBodyBullet::get_linear_velocity() const {
	return B_TO_G(btBody->getLinearVelocity());
}

void RigidBodyBullet::set_angular_velocity(const Vector3 &p_velocity) {
	if (p_velocity != Vector3()) {
		wakeup();
	}
	btBody->setAngularVelocity(G_TO_B(p_velocity));
}

Vector3 RigidBodyBullet::get_angular_velocity() const {
	return B_TO_G(btBody->getAngularVelocity());
}

void RigidBodyBullet::apply_central_impulse(const Vector3 &p_impulse) {
	if (p_impulse != Vector3()) {
		wakeup();
	}
	btBody->applyCentralImpulse(G_TO_B(p_impulse));
}

void RigidBodyBullet::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	if (p_impulse != Vector3()) {
		wakeup();
	}
	// Bullet takes the impulse first and the position second, the reverse of this method's
	// parameters; apply_force already has Bullet's order.
	btBody->applyImpulse(G_TO_B(p_impulse), G_TO_B(p_pos));
}

void RigidBodyBullet::apply_torque_impulse(const Vector3 &p_impulse) {
	if (p_impulse != Vector3()) {
		wakeup();
	}
	btBody->applyTorqueImpulse(G_TO_B(p_impulse));
}

void RigidBodyBullet::apply_central_force(const Vector3 &p_force) {
	if (p_force != Vector3()) {
		wakeup();
	}
	btBody->applyCentralForce(G_TO_B(p_force));
}

void RigidBodyBullet::apply_force(const Vector3 &p_force, const Vector3 &p_pos) {
	if (p_force != Vector3()) {
		wakeup();
	}
	btBody->applyForce(G_TO_B(p_force), G_TO_B(p_pos));
}

void RigidBodyBullet::apply_torque(const Vector3 &p_torque) {
	if (p_torque != Vector3()) {
		wakeup();
	}
	btBody->applyTorque(G_TO_B(p_torque));
}

void RigidBodyBullet::set_applied_force(const Vector3 &p_force) {
	if (p_force != Vector3()) {
		wakeup();
	}
	// Bullet can add forces but not set them, and clearForces wipes force and torque together, so
	// the torque is saved and put back.
	const btVector3 torque = btBody->getTotalTorque();
	btBody->clearForces();
	btBody->applyCentralForce(G_TO_B(p_force));
	btBody->applyTorque(torque);
}

Vector3 RigidBodyBullet::get_applied_force() const {
	return B_TO_G(btBody->getTotalForce());
}

void RigidBodyBullet::set_applied_torque(const Vector3 &p_torque) {
	if (p_torque != Vector3()) {
		wakeup();
	}
	// The mirror of set_applied_force: here the force is what must survive the clearing.
	const btVector3 force = btBody->getTotalForce();
	btBody->clearForces();
	btBody->applyCentralForce(force);
	btBody->applyTorque(G_TO_B(p_torque));
}

Vector3 RigidBodyBullet::get_applied_torque() const {
	return B_TO_G(btBody->getTotalTorque());
}

void RigidBodyBullet::set_continuous_collision_detection(bool p_enable) {
	if (p_enable) {
		btBody->setCcdMotionThreshold(1e-7);
		btScalar radius = 0.2;
		if (btBody->getCollisionShape()) {
			// The swept sphere is a fifth of the shape's bounding sphere, so a bounding radius of
			// 1.5 gives 0.3. It depends on the shape, which is why shape changes call this method
			// again; without a shape the radius is 0.2.
			btVector3 center;
			btBody->getCollisionShape()->getBoundingSphere(center, radius);
			radius = btScalar(double(radius) * 0.2);
		}
		btBody->setCcdSweptSphereRadius(radius);
	} else {
		btBody->setCcdMotionThreshold(10000.0);
		btBody->setCcdSweptSphereRadius(0);
	}
}

// The sweep threshold is the setting: 1e-7 when on, 10000 when off. A new
// Bullet body starts at 0, so every body begins with continuous collision
// on, and a shape change re-applies whatever the threshold says.
bool RigidBodyBullet::is_continuous_collision_detection_enabled() const {
	return btBody->getCcdMotionThreshold() < 9998.0;
}

// Replaces any earlier callback; an id of 0 just removes it.
void RigidBodyBullet::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	delete force_integration_callback;
	force_integration_callback = nullptr;
	if (p_id != 0) {
		force_integration_callback = new ForceIntegrationCallback;
		force_integration_callback->id = p_id;
		force_integration_callback->method = p_method;
		force_integration_callback->udata = p_udata;
	}
}

void RigidBodyBullet::set_max_collisions_detection(int p_maxCollisionsDetection) {
	ERR_FAIL_COND(0 > p_maxCollisionsDetection);
	maxCollisionsDetection = p_maxCollisionsDetection;
	// The records grow with the contacts that come (below), not with the
	// maximum: made all at once, a maximum of 2147483647 from a script or a
	// scene file would ask for over a hundred gigabytes, and the failed
	// allocation would end the process. Records past a lower maximum go.
	const size_t max = p_maxCollisionsDetection;
	collisions.resize(MIN(collisions.size(), max));
	collision_traces_1.resize(MIN(collision_traces_1.size(), max));
	collision_traces_2.resize(MIN(collision_traces_2.size(), max));
	// The current contacts are dropped, and the previous count is lowered to fit the shortened
	// traces: with 5 traces and a new maximum of 2, was_colliding reads 2 and stays in bounds.
	collisionsCount = 0;
	prev_collision_count = MIN(prev_collision_count, p_maxCollisionsDetection);
}

bool RigidBodyBullet::add_collision_object(RigidBodyBullet *p_other, const Vector3 &p_hitWorldLocation, const Vector3 &p_hitLocalLocation, const Vector3 &p_hitNormal, float p_appliedImpulse, int p_other_shape_index, int p_local_shape_index) {
	// The refusal tells the caller that this body takes no more contacts in this round; a maximum
	// of 0 refuses all.
	if (collisionsCount >= maxCollisionsDetection) {
		return false;
	}
	if ((size_t)collisionsCount >= collisions.size()) {
		collisions.resize(collisionsCount + 1);
	}
	// Checked apart from the records because the two trace lists change roles each round and grow
	// independently.
	if ((size_t)collisionsCount >= curr_collision_traces->size()) {
		curr_collision_traces->resize(collisionsCount + 1);
	}
	CollisionData &cd = collisions[collisionsCount];
	cd.otherObject = p_other;
	cd.hitWorldLocation = p_hitWorldLocation;
	cd.hitLocalLocation = p_hitLocalLocation;
	cd.hitNormal = p_hitNormal;
	cd.appliedImpulse = p_appliedImpulse;
	cd.other_object_shape = p_other_shape_index;
	cd.local_shape = p_local_shape_index;
	(*curr_collision_traces)[collisionsCount] = p_other;
	collisionsCount++;
	return true;
}

bool RigidBodyBullet::was_colliding(RigidBodyBullet *p_other) const {
	// Looks only at the previous round, so it tells a new contact from a lasting one. Entries past
	// the count are leftovers of older rounds.
	for (int i = prev_collision_count - 1; i >= 0; i--) {
		if ((*prev_collision_traces)[i] == p_other) {
			return true;
		}
	}
	return false;
}

void RigidBodyBullet::forget_collider(RigidBodyBullet *p_other) {
	// A freed body must not be reached through the contacts or traces of
	// the bodies it touched.
	for (int i = collisionsCount - 1; i >= 0; i--) {
		// Walking downwards keeps the loop right while erasing moves later records down by one.
		// The blank record added at the end keeps the storage at its size.
		if (collisions[i].otherObject == p_other) {
			collisions.erase(collisions.begin() + i);
			collisions.push_back(CollisionData());
			collisionsCount--;
		}
	}
	for (std::vector<RigidBodyBullet *> *traces : { &collision_traces_1, &collision_traces_2 }) {
		for (RigidBodyBullet *&trace : *traces) {
			if (trace == p_other) {
				trace = nullptr;
			}
		}
	}
}

void RigidBodyBullet::on_collision_checker_start() {
	// The count is saved before it is reset, and the swap turns the last round's traces into the
	// previous ones. The new round overwrites the older list from index 0.
	prev_collision_count = collisionsCount;
	std::swap(prev_collision_traces, curr_collision_traces);
	collisionsCount = 0;
}

void RigidBodyBullet::on_collision_checker_end() {
	transformDirty = is_active() && !btBody->isStaticOrKinematicObject();
}

void RigidBodyBullet::set_kinematic_safe_margin(real_t p_margin) {
	// Ignored for a body that is not kinematic, so the margin must be set after the mode.
	if (kinematic_utilities) {
		kinematic_utilities->setSafeMargin(p_margin);
	}
}

real_t RigidBodyBullet::get_kinematic_safe_margin() const {
	return kinematic_utilities ? kinematic_utilities->safe_margin : 0;
}

// Keeps areasWhereIam sorted by rising priority. The count goes up first so that the loop reaches
// the empty slot at the end; an area that would bring it to areaSlotCount is left out.
void RigidBodyBullet::on_enter_area(AreaBullet *p_area) {
	areaWhereIamCount++;
	if (areaWhereIamCount >= areaSlotCount) {
		areaWhereIamCount--;
		return;
	}
	for (int i = 0; i < areaWhereIamCount; i++) {
		if (!areasWhereIam[i]) {
			areasWhereIam[i] = p_area;
			break;
		}
		// Inserts before the first area of higher priority, so 2 between 1 and 3 gives 1, 2, 3. On
		// equal priority the newcomer goes behind the older one.
		if (areasWhereIam[i]->get_spOv_priority() > p_area->get_spOv_priority()) {
			for (int j = areaWhereIamCount - 1; j > i; j--) {
				areasWhereIam[j] = areasWhereIam[j - 1];
			}
			areasWhereIam[i] = p_area;
			break;
		}
	}
	if (p_area->get_spOv_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
		isScratchedSpaceOverrideModality = true;
	}
	if (p_area->is_spOv_gravityPoint()) {
		// Counted because a pull towards a point changes as the body moves, which makes
		// dispatch_callbacks refresh gravity each time.
		countGravityPointSpaces++;
		ERR_FAIL_COND(countGravityPointSpaces <= 0);
	}
}

void RigidBodyBullet::on_exit_area(AreaBullet *p_area) {
	RigidCollisionObjectBullet::on_exit_area(p_area);
	for (int i = 0; i < areaWhereIamCount; i++) {
		if (areasWhereIam[i] != p_area) {
			continue;
		}
		// Closes the gap so that the order holds and on_enter_area finds the empty slot at the
		// end. An area that was left out on entering is not found, and the loop changes nothing.
		for (int j = i; j < areaWhereIamCount - 1; j++) {
			areasWhereIam[j] = areasWhereIam[j + 1];
		}
		if (p_area->is_spOv_gravityPoint()) {
			countGravityPointSpaces--;
			ERR_FAIL_COND(countGravityPointSpaces < 0);
		}
		areaWhereIamCount--;
		areasWhereIam[areaWhereIamCount] = nullptr;
		if (p_area->get_spOv_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
			isScratchedSpaceOverrideModality = true;
		}
		return;
	}
}

void RigidBodyBullet::dispatch_callbacks() {
	const bool kinematic = btBody->isKinematicObject();
	// The previous state grants one more callback after the body falls asleep, so the receiver can
	// see the final state.
	if ((kinematic || is_active() || previousActiveState) && force_integration_callback && can_integrate_forces) {
		if (omit_forces_integration) {
			btBody->clearForces();
		}
		// The one direct state is pointed at every body queued, before its
		// receiver is looked up: a script that kept the state reads the
		// last body queued, whether or not that body's receiver is gone.
		BulletPhysicsDirectBodyState *state = BulletPhysicsDirectBodyState::get_singleton();
		if (state) {
			state->body = this;
		}
		Object *receiver = ObjectDB::get_instance(force_integration_callback->id);
		// The receiver was freed, so the callback is dropped and later dispatches skip the lookup.
		if (!receiver) {
			delete force_integration_callback;
			force_integration_callback = nullptr;
		} else if (state) {
			const Variant state_v = state;
			const Variant *args[2] = { &state_v, &force_integration_callback->udata };
			VariantCallError error;
			const StringName method = force_integration_callback->method;
			// A receiver without user data gets the state as its only argument.
			const bool with_udata = force_integration_callback->udata.get_type() != Variant::NIL;
			receiver->call(method, args, with_udata ? 2 : 1, error);
		}
	}

	const bool active = is_active();
	if (isScratchedSpaceOverrideModality || countGravityPointSpaces > 0) {
		isScratchedSpaceOverrideModality = false;
		if (active || mode == PhysicsServer::BODY_MODE_KINEMATIC) {
			reload_space_override_modificator();
		}
	}
	// Bullet applies the factors to forces and impulses, not to velocities set directly.
	// Multiplying here keeps locked axes still: (3, 4, 5) with Y locked becomes (3, 0, 5).
	btBody->setLinearVelocity(btBody->getLinearVelocity() * btBody->getLinearFactor());
	btBody->setAngularVelocity(btBody->getAngularVelocity() * btBody->getAngularFactor());
	previousActiveState = active;
}

// Merges the body's damping with areas and space. Areas are visited from the highest priority
// down; COMBINE adds, while the REPLACE modes overwrite all gathered so far, including the body's
// own damping. COMBINE_REPLACE and REPLACE also end the walk. Own linear damping 0.1, a COMBINE
// area with 0.2 and a space with 0.1 give 0.4.
void RigidBodyBullet::reload_space_override_modificator() {
	real_t newLinearDamp = MAX(0.0, linearDamp);
	real_t newAngularDamp = MAX(0.0, angularDamp);
	Vector3 newGravity;
	bool stopped = false;
	for (int i = areaWhereIamCount - 1; i >= 0 && !stopped; i--) {
		AreaBullet *area = areasWhereIam[i];
		if (!area || area->get_spOv_mode() == PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
			continue;
		}
		Vector3 area_gravity;
		if (area->is_spOv_gravityPoint()) {
			const Vector3 point = area->get_transform().xform(area->get_spOv_gravityVec());
			const Vector3 s = point - get_transform().origin;
			const real_t dist = s.length();
			// At the very centre there is no direction, so the pull is zero and the division by
			// zero is avoided.
			const Vector3 direction = dist > 0 ? s / dist : Vector3();
			real_t magnitude = area->get_spOv_gravityMag();
			if (area->get_spOv_gravityPointDistanceScale() > 0) {
				// The pull falls with the square of the scaled distance plus 1: distance 4 and
				// scale 0.5 give f = 3, so a magnitude of 18 becomes 2. Adding 1 keeps it finite
				// near the centre.
				const real_t f = dist * area->get_spOv_gravityPointDistanceScale() + 1;
				magnitude /= f * f;
			}
			area_gravity = direction * magnitude;
		} else {
			area_gravity = area->get_spOv_gravityVec() * area->get_spOv_gravityMag();
		}
		switch (area->get_spOv_mode()) {
			case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE:
				stopped = true;
				[[fallthrough]];
			case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE:
				newGravity += area_gravity;
				newLinearDamp += area->get_spOv_linearDamp();
				newAngularDamp += area->get_spOv_angularDamp();
				break;
			case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE:
				stopped = true;
				[[fallthrough]];
			case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE:
				newGravity = area_gravity;
				newLinearDamp = area->get_spOv_linearDamp();
				newAngularDamp = area->get_spOv_angularDamp();
				break;
			default:
				break;
		}
	}
	// The space's defaults act like a last COMBINE area, reached only if no area ended the walk.
	if (!stopped && ownerSpace) {
		newGravity += ownerSpace->get_gravity_direction() * ownerSpace->get_gravity_magnitude();
		newLinearDamp += ownerSpace->get_linear_damp();
		newAngularDamp += ownerSpace->get_angular_damp();
	}
	newGravity *= gravity_scale;
	btBody->setGravity(G_TO_B(newGravity));
	btBody->setDamping(newLinearDamp, newAngularDamp);
}

void RigidBodyBullet::set_transform__bullet(const btTransform &p_transform) {
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		if (ownerSpace && ownerSpace->get_delta_time() != 0) {
			// A kinematic body is placed, not pushed, so its speed is derived from the move: 0.1
			// units in 0.02 seconds is 5. This must come before the base call, which gives the
			// body its new transform.
			btBody->setLinearVelocity((p_transform.getOrigin() - btBody->getWorldTransform().getOrigin()) * (1.0 / ownerSpace->get_delta_time()));
		}
		quovenMotionState->set_kinematic_transform(p_transform);
	} else {
		quovenMotionState->setWorldTransform(p_transform);
	}
	CollisionObjectBullet::set_transform__bullet(p_transform);
}

const btTransform &RigidBodyBullet::get_transform__bullet() const {
	// staticInWorld also covers kinematic bodies, whose Bullet transform is the authority; a
	// dynamic body uses what Bullet last wrote to the motion state.
	return staticInWorld ? btBody->getWorldTransform() : quovenMotionState->get_current_transform();
}

void RigidBodyBullet::notify_transform_changed() {
	RigidCollisionObjectBullet::notify_transform_changed();
	// Any transform notification opens the way for force callbacks, which set_mode and set_space
	// closed.
	can_integrate_forces = true;
}

void RigidBodyBullet::reload_shapes() {
	// The base goes first because everything below depends on the rebuilt main shape.
	RigidCollisionObjectBullet::reload_shapes();
	// The mass is taken from the Bullet body and not from the stored field, so a static body keeps
	// 0.
	const btScalar inv = btBody->getInvMass();
	const btScalar body_mass = inv == 0 ? 0 : 1.0 / inv;
	if (mainShape) {
		btVector3 inertia(0, 0, 0);
		// Bullet's empty shape does not support computing an inertia, so it stays zero.
		if (mainShape->getShapeType() != EMPTY_SHAPE_PROXYTYPE) {
			mainShape->calculateLocalInertia(body_mass, inertia);
		}
		btBody->setMassProps(body_mass, inertia);
	}
	btBody->updateInertiaTensor();
	if (kinematic_utilities) {
		kinematic_utilities->copyAllOwnerShapes();
	}
	// Passes the current setting back in to recompute the swept radius for the new shape.
	set_continuous_collision_detection(is_continuous_collision_detection_enabled());
	reload_body();
}

void RigidBodyBullet::main_shape_changed() {
	// Bullet needs a shape on every body in a world, so a missing one stops the program here
	// instead of failing later in a step.
	CRASH_COND(!get_main_shape());
	btBody->setCollisionShape(mainShape);
	set_continuous_collision_detection(is_continuous_collision_detection_enabled());
}
