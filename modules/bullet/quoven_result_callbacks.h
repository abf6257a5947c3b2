/*
 * Holds the per-query state between the space code and Bullet. A callback is built for one query,
 * its collision group and mask are set on the Bullet base, Bullet runs it, and the caller reads
 * the count, the flag or the closest hit afterwards. Result arrays and exclusion sets are borrowed
 * pointers that must stay valid until the query ends. Counts and distances are not reset, so a
 * second query needs a fresh callback.
 */
#ifndef QV_QUOVEN_RESULT_CALLBACKS_H
#define QV_QUOVEN_RESULT_CALLBACKS_H

// The result callbacks of the space queries and the motion tests: they
// decide which objects take part (mask, bodies and areas, pick rays,
// exclusions) and turn Bullet's hits into the engine's result records.

#include "core/templates/set.h"
#include "servers/physics_server.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <vector>

class RigidBodyBullet;

// The filter every query callback but the kinematic one applies.
bool quoven_query_needs_collision(const btBroadphaseProxy *p_proxy, int p_group, int p_mask, const Set<RID> *p_exclude, bool p_bodies, bool p_areas, bool p_pick_ray);

// Keeps the nearest hit along a ray. The hit point, normal and object live in the Bullet base;
// this type adds the filter and the shape index.
struct QuovenClosestRayResultCallback : public btCollisionWorld::ClosestRayResultCallback {
	// May be null, meaning that nothing is excluded.
	const Set<RID> *m_exclude;
	// When set, objects that are not ray pickable are passed over.
	bool m_pickRay;
	// Index taken from Bullet's local shape info; 0 also stands for a hit without that info, so
	// test hasHit() before using it.
	int m_shapeId = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	QuovenClosestRayResultCallback(const btVector3 &p_from, const btVector3 &p_to, const Set<RID> *p_exclude, bool p_bodies, bool p_areas, bool p_pick_ray) :
			btCollisionWorld::ClosestRayResultCallback(p_from, p_to), m_exclude(p_exclude), m_pickRay(p_pick_ray), collide_with_bodies(p_bodies), collide_with_areas(p_areas) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btCollisionWorld::LocalRayResult &r_ray, bool p_normal_in_world) override;
};

// Lists the objects that touch or overlap m_self_object, one entry per contact, up to m_resultMax.
struct QuovenAllContactResultCallback : public btCollisionWorld::ContactResultCallback {
	// Compared with the first wrapper of each contact to tell self from the other object; it must
	// be the very object given to Bullet's contact test.
	const btCollisionObject *m_self_object;
	PhysicsDirectSpaceState::ShapeResult *m_results;
	int m_resultMax;
	const Set<RID> *m_exclude;
	// Number of entries written, and also the index of the next one; entries from here on are
	// untouched.
	int m_count = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	QuovenAllContactResultCallback(const btCollisionObject *p_self, PhysicsDirectSpaceState::ShapeResult *p_results, int p_max, const Set<RID> *p_exclude, bool p_bodies, bool p_areas) :
			m_self_object(p_self), m_results(p_results), m_resultMax(p_max), m_exclude(p_exclude), collide_with_bodies(p_bodies), collide_with_areas(p_areas) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

// Collects contact points as pairs, self's point and then the other's, without recording whom they
// belong to.
struct QuovenContactPairContactResultCallback : public btCollisionWorld::ContactResultCallback {
	const btCollisionObject *m_self_object;
	Vector3 *m_results; // two per contact
	// Counts contacts, not vectors: a maximum of 8 needs an array of 16.
	int m_resultMax;
	const Set<RID> *m_exclude;
	int m_count = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	QuovenContactPairContactResultCallback(const btCollisionObject *p_self, Vector3 *p_results, int p_max, const Set<RID> *p_exclude, bool p_bodies, bool p_areas) :
			m_self_object(p_self), m_results(p_results), m_resultMax(p_max), m_exclude(p_exclude), collide_with_bodies(p_bodies), collide_with_areas(p_areas) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

// Reduces all contacts of the query to the single deepest one.
struct QuovenRestInfoContactResultCallback : public btCollisionWorld::ContactResultCallback {
	const btCollisionObject *m_self_object;
	PhysicsDirectSpaceState::ShapeRestInfo *m_result;
	const Set<RID> *m_exclude;
	// Stays false when nothing touched; the result record and the point below then hold nothing
	// usable.
	bool m_collided = false;
	// Distance of the best contact so far, 0 or negative; more negative is deeper.
	real_t m_min_distance = 0;
	// Kept as the raw Bullet object, and set even when it has no engine owner.
	const btCollisionObject *m_rest_info_collision_object = nullptr;
	// World position on the surface of the other object, left unset until the first accepted
	// contact.
	btVector3 m_rest_info_bt_point;
	bool collide_with_bodies;
	bool collide_with_areas;

	QuovenRestInfoContactResultCallback(const btCollisionObject *p_self, PhysicsDirectSpaceState::ShapeRestInfo *p_result, const Set<RID> *p_exclude, bool p_bodies, bool p_areas) :
			m_self_object(p_self), m_result(p_result), m_exclude(p_exclude), collide_with_bodies(p_bodies), collide_with_areas(p_areas) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

// The swept-shape counterpart of the ray callback: the Bullet base keeps the closest hit and this
// adds filter and shape index.
struct QuovenClosestConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
	const Set<RID> *m_exclude;
	int m_shapeId = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	QuovenClosestConvexResultCallback(const btVector3 &p_from, const btVector3 &p_to, const Set<RID> *p_exclude, bool p_bodies, bool p_areas) :
			btCollisionWorld::ClosestConvexResultCallback(p_from, p_to), m_exclude(p_exclude), collide_with_bodies(p_bodies), collide_with_areas(p_areas) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btCollisionWorld::LocalConvexResult &r_convex, bool p_normal_in_world) override;
};

// The motion test's sweep: the body itself, areas, exceptions and (with
// infinite inertia) dynamic bodies never stop it.
struct QuovenKinClosestConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
	// Followed without a null check when exceptions are compared, so it must point to a live body.
	const RigidBodyBullet *m_self_object;
	// When set, the sweep passes through dynamic bodies; static and kinematic ones still stop it.
	bool m_infinite_inertia;

	QuovenKinClosestConvexResultCallback(const btVector3 &p_from, const btVector3 &p_to, const RigidBodyBullet *p_self, bool p_infinite_inertia) :
			btCollisionWorld::ClosestConvexResultCallback(p_from, p_to), m_self_object(p_self), m_infinite_inertia(p_infinite_inertia) {}
	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
};

// Keeps the deepest contact a collision algorithm reports.
struct QuovenDeepPenetrationContactResultCallback : public btManifoldResult {
	// World normal pointing from the second wrapper's side of an unswapped pair to the first; like
	// the point below, it is unset while the distance is still 0.
	btVector3 m_pointNormalWorld;
	btVector3 m_pointWorld;
	// Negative once a contact was kept, so a value of 0 means that no overlap was found.
	btScalar m_penetration_distance = 0;
	// Shape index on the other object, taken from whichever side is not self.
	int m_other_compound_shape_index = 0;

	QuovenDeepPenetrationContactResultCallback(const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) :
			btManifoldResult(p_body0, p_body1) {}
	void addContactPoint(const btVector3 &p_normalOnBInWorld, const btVector3 &p_pointInWorld, btScalar p_depth) override;
};

#endif // QV_QUOVEN_RESULT_CALLBACKS_H
