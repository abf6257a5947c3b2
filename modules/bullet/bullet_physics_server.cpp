/*
 * Looks up the object behind each RID and passes the call on; an unknown RID reports an error and
 * gives a default value. step runs the active spaces one after another, and bodies, soft bodies
 * and areas freed meanwhile wait in deferred_deletes until the last space is done. free first cuts
 * an object's links to spaces, shapes, joints and contacts, then gives up its RID and only then
 * deletes it. init creates the shared direct body state that step writes the step length into, and
 * finish destroys it.
 */
#include "modules/bullet/bullet_physics_server.h"

#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>

BulletPhysicsServer::BulletPhysicsServer() {}

BulletPhysicsServer::~BulletPhysicsServer() {}

void BulletPhysicsServer::init() {
	BulletPhysicsDirectBodyState::make_singleton();
}

void BulletPhysicsServer::step(float p_step) {
	if (!active) {
		return;
	}
	// Written before any space steps, so callbacks read the length of the current step. The
	// pointer is null before init and after finish.
	if (BulletPhysicsDirectBodyState::get_singleton()) {
		BulletPhysicsDirectBodyState::get_singleton()->deltaTime = p_step;
	}
	// While this is set, delete_or_defer queues objects instead of deleting them; it is lowered
	// before the queue is emptied.
	stepping = true;
	for (int i = 0; i < active_spaces_count; i++) {
		active_spaces[i]->step(p_step);
	}
	stepping = false;
	// What callbacks freed during the step goes now, when no Bullet walk
	// holds it any more.
	std::vector<RIDBullet *> deletes;
	// Swapped into a local list so that the member is already empty when destructors run and
	// nothing they do can disturb the walk.
	deletes.swap(deferred_deletes);
	for (RIDBullet *object : deletes) {
		memdelete(object);
	}
}

void BulletPhysicsServer::sync() {}

// Nothing is queued for this call: area callbacks are dispatched as part of a space's step.
void BulletPhysicsServer::flush_queries() {}

void BulletPhysicsServer::finish() {
	BulletPhysicsDirectBodyState::destroy_singleton();
}

bool BulletPhysicsServer::is_flushing_queries() const {
	return false;
}

int BulletPhysicsServer::get_process_info(ProcessInfo p_info) {
	return 0;
}

void BulletPhysicsServer::set_active(bool p_active) {
	// While inactive, step returns at once and even the direct body state's step length stays as
	// it was.
	active = p_active;
}

// Used for bodies, soft bodies and areas, which a callback may free while Bullet still holds them.
// Shapes, joints and spaces are deleted directly by free.
void BulletPhysicsServer::delete_or_defer(RIDBullet *p_object) {
	if (stepping) {
		deferred_deletes.push_back(p_object);
	} else {
		memdelete(p_object);
	}
}

void BulletPhysicsServer::free_rigid_body(RigidBodyBullet *p_body) {
	// Read before set_space(nullptr) below, after which the body no longer leads to its
	// neighbours. A body outside any space skips the search.
	SpaceBullet *space = p_body->get_space();
	if (space) {
		// The bodies it touched must not reach it through their contacts.
		for (CollisionObjectBullet *object : space->collect_objects()) {
			if (object->getType() == CollisionObjectBullet::KIND_RIGID_BODY && object != p_body) {
				static_cast<RigidBodyBullet *>(object)->forget_collider(p_body);
			}
		}
	}
	p_body->set_space(nullptr);
	detach_joints(p_body);
	p_body->remove_all_shapes(true, true);
	// The RID stops resolving at once even when the delete is deferred, so later calls in the same
	// step cannot reach the dying body.
	rigid_body_owner.free(p_body->get_self());
	delete_or_defer(p_body);
}

void BulletPhysicsServer::free(RID p_rid) {
	if (ShapeBullet *shape = shape_owner.get_or_null(p_rid)) {
		// Begins afresh on each pass because removing the shape changes the owner map. The loop
		// relies on remove_shape_full to take that owner out of it.
		while (!shape->get_owners().empty()) {
			shape->get_owners().begin()->first->remove_shape_full(shape);
		}
		shape_owner.free(p_rid);
		memdelete(shape);
	} else if (RigidBodyBullet *body = rigid_body_owner.get_or_null(p_rid)) {
		free_rigid_body(body);
	} else if (SoftBodyBullet *soft = soft_body_owner.get_or_null(p_rid)) {
		soft->set_space(nullptr);
		soft_body_owner.free(p_rid);
		delete_or_defer(soft);
	} else if (AreaBullet *area = area_owner.get_or_null(p_rid)) {
		// Leaving the space drops the overlaps without "removed" callbacks, and does so while the
		// area still has its shapes.
		area->set_space(nullptr);
		area->remove_all_shapes(true, true);
		area_owner.free(p_rid);
		delete_or_defer(area);
	} else if (JointBullet *joint = joint_owner.get_or_null(p_rid)) {
		// The constraint goes first, so the Bullet world is not left holding one whose joint is
		// deleted.
		joint->destroy_internal_constraint();
		joint_owner.free(p_rid);
		memdelete(joint);
	} else if (SpaceBullet *space = space_owner.get_or_null(p_rid)) {
		// Freed from a callback of its own step, the Bullet world being
		// stepped would be deleted under it (use after free).
		ERR_FAIL_COND_MSG(space->is_stepping(), "A space cannot be freed while it is being stepped.");
		// The objects outlive the space: they are only detached, and their RIDs stay valid for use
		// in another space.
		for (CollisionObjectBullet *object : space->collect_objects()) {
			object->set_space(nullptr);
		}
		// Soft bodies without a mesh, or in a world that cannot take them,
		// name the space without being in its world.
		soft_body_owner.for_each([space](SoftBodyBullet *p_soft) {
			if (p_soft->get_space() == space) {
				p_soft->set_space(nullptr);
			}
		});
		// Joints leave the world before it goes, so none keeps a dangling space.
		joint_owner.for_each([space](JointBullet *p_joint) {
			if (p_joint->get_space() == space) {
				p_joint->destroy_internal_constraint();
			}
		});
		// Has to come before the RID is given up, since space_set_active looks the space up by it.
		// Otherwise active_spaces would keep a pointer to the deleted space.
		space_set_active(p_rid, false);
		space_owner.free(p_rid);
		memdelete(space);
	} else {
		// The RID belongs to none of the owners; freeing the same one twice ends here too.
		ERR_FAIL();
	}
}

/* Spaces */

RID BulletPhysicsServer::space_create() {
	SpaceBullet *space = memnew(SpaceBullet);
	// The RID exists only once the owner has the object, so set_self follows. The new space is not
	// in active_spaces, and step passes it over until space_set_active turns it on.
	RID rid = space_owner.make_rid(space);
	space->set_self(rid);
	space->_set_physics_server(this);
	return rid;
}

void BulletPhysicsServer::space_set_active(RID p_space, bool p_active) {
	SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	// Returning when nothing changes keeps a space from being listed twice and the count in line
	// with the list.
	if (space_is_active(p_space) == p_active) {
		return;
	}
	if (p_active) {
		// Counted in a plain int: there is no limit of 127 active spaces.
		active_spaces_count++;
		active_spaces.push_back(space);
	} else {
		active_spaces_count--;
		for (size_t i = 0; i < active_spaces.size(); i++) {
			if (active_spaces[i] == space) {
				// Erasing keeps the others in order, so the remaining spaces step in the order
				// they were activated.
				active_spaces.erase(active_spaces.begin() + i);
				break;
			}
		}
	}
}

bool BulletPhysicsServer::space_is_active(RID p_space) const {
	const SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, false);
	// A linear search: the list itself is the record of which spaces are active.
	for (const SpaceBullet *s : active_spaces) {
		if (s == space) {
			return true;
		}
	}
	return false;
}

void BulletPhysicsServer::space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) {
	SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	space->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::space_get_param(RID p_space, SpaceParameter p_param) const {
	const SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_param(p_param);
}

PhysicsDirectSpaceState *BulletPhysicsServer::space_get_direct_state(RID p_space) {
	SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, NULL); // NULL: the report reads "Returned: __null"
	return space->get_direct_state();
}

void BulletPhysicsServer::space_set_debug_contacts(RID p_space, int p_max_contacts) {
	SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	space->set_debug_contacts(p_max_contacts); // the list refuses a negative count

}

Vector<Vector3> BulletPhysicsServer::space_get_contacts(RID p_space) const {
	const SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, Vector<Vector3>());
	return space->get_debug_contacts();
}

int BulletPhysicsServer::space_get_contact_count(RID p_space) const {
	const SpaceBullet *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_debug_contact_count();
}

/* Shapes */

RID BulletPhysicsServer::shape_create(ShapeType p_shape) {
	ShapeBullet *shape = ShapeBullet::create(p_shape);
	// A type for which create returns null gives an empty RID and an error, and nothing is
	// registered.
	if (!shape) {
		ERR_FAIL_V(RID());
	}
	RID rid = shape_owner.make_rid(shape);
	shape->set_self(rid);
	shape->_set_physics_server(this);
	return rid;
}

void BulletPhysicsServer::shape_set_data(RID p_shape, const Variant &p_data) {
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_data(p_data);
}

PhysicsServer::ShapeType BulletPhysicsServer::shape_get_type(RID p_shape) const {
	const ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, PhysicsServer::SHAPE_CUSTOM); // named in full: the report reads so
	return shape->get_type();
}

Variant BulletPhysicsServer::shape_get_data(RID p_shape) const {
	const ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, Variant());
	return shape->get_data();
}

void BulletPhysicsServer::shape_set_margin(RID p_shape, real_t p_margin) {
	ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_margin(p_margin);
}

real_t BulletPhysicsServer::shape_get_margin(RID p_shape) const {
	const ShapeBullet *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0.0);
	return shape->get_margin();
}

// The bias is ignored, and the getter reports 0 whatever was set, without checking the RID.
void BulletPhysicsServer::shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {}

real_t BulletPhysicsServer::shape_get_custom_solver_bias(RID p_shape) const {
	return 0;
}
