/*
 * Filters candidates and records hits for the space queries and motion tests. Bullet first offers
 * each broadphase proxy to needsCollision, then reports what it hit through addSingleResult, which
 * fills the caller's result memory or the callback's own fields. Contacts can arrive with the
 * queried object on either side, so the contact callbacks first work out which side is self and
 * turn points, normals and shape indices to match. The deepest-contact callback at the end has no
 * filter and takes its points straight from a collision algorithm.
 */
#include "modules/bullet/quoven_result_callbacks.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <btBulletDynamicsCommon.h>

// Gives null for a Bullet object that has no engine object behind it, so callers test the result
// before use.
static const CollisionObjectBullet *owner_of(const btCollisionObject *p_object) {
	return static_cast<const CollisionObjectBullet *>(p_object->getUserPointer());
}

bool quoven_query_needs_collision(const btBroadphaseProxy *p_proxy, int p_group, int p_mask, const Set<RID> *p_exclude, bool p_bodies, bool p_areas, bool p_pick_ray) {
	// Either direction of the layer test lets the candidate through, the same rule as in
	// QuovenFilterCallback.
	if (!((p_proxy->m_collisionFilterGroup & p_mask) || (p_proxy->m_collisionFilterMask & p_group))) {
		return false;
	}
	const btCollisionObject *object = static_cast<const btCollisionObject *>(p_proxy->m_clientObject);
	const CollisionObjectBullet *owner = owner_of(object);
	// An object without an owner passes: type, pickability and exclusion cannot be checked for it.
	if (!owner) {
		return true;
	}
	// Areas answer to p_areas and every other kind to p_bodies, so a query with both flags off
	// accepts no owned object.
	if (owner->getType() == CollisionObjectBullet::KIND_AREA ? !p_areas : !p_bodies) {
		return false;
	}
	if (p_pick_ray && !owner->is_ray_pickable()) {
		return false;
	}
	// A null exclusion set excludes nothing.
	return !(p_exclude && p_exclude->has(owner->get_self()));
}

bool QuovenClosestRayResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return quoven_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, m_pickRay);
}

btScalar QuovenClosestRayResultCallback::addSingleResult(btCollisionWorld::LocalRayResult &r_ray, bool p_normal_in_world) {
	// Bullet reports a ray hit here only when it is no farther than the closest so far, so
	// overwriting leaves the index of the final closest hit. Without shape info the index is 0.
	m_shapeId = r_ray.m_localShapeInfo ? r_ray.m_localShapeInfo->m_triangleIndex : 0;
	return btCollisionWorld::ClosestRayResultCallback::addSingleResult(r_ray, p_normal_in_world);
}

bool QuovenAllContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	// Once the results are full, refusing candidates here spares Bullet their narrow phase.
	if (m_count >= m_resultMax) {
		return false;
	}
	return quoven_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, false);
}

btScalar QuovenAllContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	// The limit is checked again because one accepted object can report several contacts. Each
	// takes a slot, so an object can appear more than once; a positive distance means a gap and is
	// skipped.
	if (m_count >= m_resultMax || r_cp.getDistance() > 0) {
		return 1;
	}
	const bool other_is_1 = p_wrap0->getCollisionObject() == m_self_object;
	const btCollisionObject *other = other_is_1 ? p_wrap1->getCollisionObject() : p_wrap0->getCollisionObject();
	const CollisionObjectBullet *owner = owner_of(other);
	if (!owner) {
		return 1;
	}
	PhysicsDirectSpaceState::ShapeResult &result = m_results[m_count];
	result.shape = other_is_1 ? r_cp.m_index1 : r_cp.m_index0;
	result.collider_id = owner->get_instance_id();
	// An owner without an instance id is still reported, by rid and shape, with a null collider.
	result.collider = result.collider_id ? ObjectDB::get_instance(result.collider_id) : nullptr;
	result.rid = owner->get_self();
	m_count++;
	return 1;
}

bool QuovenContactPairContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	if (m_count >= m_resultMax) {
		return false;
	}
	return quoven_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, false);
}

btScalar QuovenContactPairContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	if (m_count >= m_resultMax) {
		return 1;
	}
	const bool self_is_0 = p_wrap0->getCollisionObject() == m_self_object;
	// Each contact fills two neighbouring slots, self's point first: the fourth contact, with
	// m_count 3, writes 6 and 7. The array therefore needs room for twice m_resultMax vectors.
	m_results[m_count * 2 + 0] = B_TO_G(self_is_0 ? r_cp.m_localPointA : r_cp.m_localPointB);
	m_results[m_count * 2 + 1] = B_TO_G(self_is_0 ? r_cp.m_localPointB : r_cp.m_localPointA);
	m_count++;
	return 1;
}

bool QuovenRestInfoContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return quoven_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, false);
}

btScalar QuovenRestInfoContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	// The limit starts at 0 and shrinks with each accepted contact, so separated contacts are
	// refused and the deepest remains. On a tie the later contact wins.
	if (r_cp.getDistance() > m_min_distance) {
		return 1;
	}
	m_min_distance = r_cp.getDistance();
	const bool self_is_0 = p_wrap0->getCollisionObject() == m_self_object;
	const btCollisionObject *other;
	if (self_is_0) {
		other = p_wrap1->getCollisionObject();
		m_rest_info_bt_point = r_cp.getPositionWorldOnB();
		m_result->normal = B_TO_G(r_cp.m_normalWorldOnB);
		m_result->shape = r_cp.m_index1;
	} else {
		other = p_wrap0->getCollisionObject();
		m_rest_info_bt_point = r_cp.getPositionWorldOnA();
		// Bullet's normal points from B towards A. Negating it when self is B keeps the reported
		// normal pointing towards self in both cases.
		m_result->normal = -B_TO_G(r_cp.m_normalWorldOnB);
		m_result->shape = r_cp.m_index0;
	}
	m_rest_info_collision_object = other;
	const CollisionObjectBullet *owner = owner_of(other);
	// Without an owner, collider_id and rid keep their previous values, while the point, normal
	// and shape are already those of the new contact.
	if (owner) {
		m_result->collider_id = owner->get_instance_id();
		m_result->rid = owner->get_self();
	}
	m_collided = true;
	return 1;
}

bool QuovenClosestConvexResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return quoven_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, false);
}

btScalar QuovenClosestConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult &r_convex, bool p_normal_in_world) {
	m_shapeId = r_convex.m_localShapeInfo ? r_convex.m_localShapeInfo->m_triangleIndex : 0;
	return btCollisionWorld::ClosestConvexResultCallback::addSingleResult(r_convex, p_normal_in_world);
}

bool QuovenKinClosestConvexResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	if (!((p_proxy->m_collisionFilterGroup & m_collisionFilterMask) || (p_proxy->m_collisionFilterMask & m_collisionFilterGroup))) {
		return false;
	}
	const btCollisionObject *object = static_cast<const btCollisionObject *>(p_proxy->m_clientObject);
	const CollisionObjectBullet *owner = owner_of(object);
	// Unlike the shared filter, this refuses objects without an owner; the checks below follow the
	// owner pointer.
	if (!owner || owner == m_self_object) {
		return false;
	}
	if (m_infinite_inertia && !object->isStaticOrKinematicObject()) {
		return false;
	}
	if (owner->getType() == CollisionObjectBullet::KIND_AREA) {
		return false;
	}
	// An exception listed on either body is enough to let the two pass through each other.
	return !(m_self_object->has_collision_exception(owner) || owner->has_collision_exception(m_self_object));
}

void QuovenDeepPenetrationContactResultCallback::addContactPoint(const btVector3 &p_normalOnBInWorld, const btVector3 &p_pointInWorld, btScalar p_depth) {
	// Depth is negative when shapes overlap and the record starts at 0, so touching or separated
	// points are dropped. After -0.02, a depth of -0.05 replaces it and -0.01 does not.
	if (p_depth >= m_penetration_distance) {
		return;
	}
	m_penetration_distance = p_depth;
	// No manifold may be set when the algorithm is run by hand; the order of the two wrappers then
	// counts as unswapped.
	const bool is_swapped = m_manifoldPtr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
	if (!is_swapped) {
		m_pointNormalWorld = p_normalOnBInWorld;
		m_pointWorld = p_pointInWorld;
		m_other_compound_shape_index = m_index1;
	} else {
		m_pointNormalWorld = p_normalOnBInWorld * -1;
		// Moving along the normal by the negative depth takes the point from B's surface to A's,
		// which is the other object when the pair is swapped.
		m_pointWorld = p_pointInWorld + p_normalOnBInWorld * p_depth;
		m_other_compound_shape_index = m_index0;
	}
}
