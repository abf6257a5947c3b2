// The space queries of BulletPhysicsDirectSpaceState.

#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/quoven_result_callbacks.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

// Answers one-off spatial questions against a Bullet world: ray hits, point and shape overlaps,
// swept motion, contacts and the closest point on an object. The queries that take a shape share
// one path: find it by RID, build a temporary convex Bullet shape with the scale baked in, place
// it with a scale-free transform, and let a callback object gather hits while the world runs the
// test. That shape lives for one call, so every exit after its creation has to delete it. All
// queries but the closest-point one return early when the space has no dynamic world.
ShapeBullet *BulletPhysicsDirectSpaceState::find_query_shape(const RID &p_shape) const {
	return space->get_physics_server()->get_shape_owner()->get_or_null(p_shape);
}

// The returned shape belongs to the caller, which must delete it; a non-convex one is deleted here
// and reported, and the caller gets null. The scale of p_xform goes into the geometry, so the
// transform used to place the shape must come from unscaled(). cast_motion asks for the signed
// scale, the other callers for absolute values.
btCollisionShape *BulletPhysicsDirectSpaceState::make_query_shape(ShapeBullet *p_shape, const Transform &p_xform, real_t p_margin, bool p_signed_scale, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	const Vector3 scale = p_signed_scale ? p_xform.basis.get_scale() : p_xform.basis.get_scale_abs();
	btCollisionShape *bt_shape = p_shape->create_bt_shape(G_TO_B(scale), p_margin);
	if (!bt_shape->isConvex()) {
		delete bt_shape;
		ERR_PRINT("The shape is not a convex shape, then is not supported: shape type: " + itos(p_shape->get_type()));
		return nullptr;
	}
	return bt_shape;
}

// Without this step the scale would count twice: with a scale of 2, a shape point at 1 is already
// built at 2, and a scaled basis would move it on to 4.
static btTransform unscaled(const Transform &p_xform) {
	btTransform t = G_TO_B(p_xform);
	UNSCALE_BT_BASIS(t);
	return t;
}

bool BulletPhysicsDirectSpaceState::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	if (!space->get_dynamic_world()) {
		return false;
	}
	const btVector3 from = G_TO_B(p_from);
	const btVector3 to = G_TO_B(p_to);
	QuovenClosestRayResultCallback callback(from, to, &p_exclude, p_collide_with_bodies, p_collide_with_areas, p_pick_ray);
	// Bullet's stock filter ANDs this group with the other object's mask, so a zero group would
	// match nothing there; the queries rely on the callback class to filter by the mask.
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	space->get_dynamic_world()->rayTest(from, to, callback);
	if (!callback.hasHit()) {
		return false;
	}
	r_result.position = B_TO_G(callback.m_hitPointWorld);
	r_result.normal = B_TO_G(callback.m_hitNormalWorld.normalized());
	const CollisionObjectBullet *owner = static_cast<const CollisionObjectBullet *>(callback.m_collisionObject->getUserPointer());
	// The hit still counts without an owner, but only position and normal are filled in; the other
	// fields keep what the caller passed.
	if (!owner) {
		WARN_PRINT("The raycast performed has hit a collision object that is not part of Quoven scene, please check it.");
		return true;
	}
	r_result.shape = callback.m_shapeId;
	r_result.collider_id = owner->get_instance_id();
	r_result.rid = owner->get_self();
	r_result.collider = r_result.collider_id ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	return true;
}

int BulletPhysicsDirectSpaceState::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0 || !space->get_dynamic_world()) {
		return 0;
	}
	// Bullet tests shapes, not points, so the point becomes a sphere of radius 0.001. An object
	// whose surface lies just beside the point can therefore be reported too.
	btSphereShape point_shape(0.001);
	point_shape.setMargin(0.001);
	btCollisionObject point_object;
	point_object.setCollisionShape(&point_shape);
	point_object.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), G_TO_B(p_point)));
	QuovenAllContactResultCallback callback(&point_object, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	space->get_dynamic_world()->contactTest(&point_object, callback);
	return callback.m_count;
}

int BulletPhysicsDirectSpaceState::intersect_shape(const RID &p_shape, const Transform &p_xform, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0 || !space->get_dynamic_world()) {
		return 0;
	}
	ShapeBullet *shape = find_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	btCollisionShape *bt_shape = make_query_shape(shape, p_xform, p_margin, false, "intersect_shape");
	if (!bt_shape) {
		return 0;
	}
	btCollisionObject query_object;
	query_object.setCollisionShape(bt_shape);
	query_object.setWorldTransform(unscaled(p_xform));
	QuovenAllContactResultCallback callback(&query_object, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	space->get_dynamic_world()->contactTest(&query_object, callback);
	// The collision object only borrows the shape pointer, so the shape has to outlive contactTest
	// and is freed by hand afterwards.
	delete bt_shape;
	return callback.m_count;
}

// The return value tells whether the sweep ran, not whether something was hit: a free path returns
// true with both fractions at 1. The fractions are parts of p_motion, from 0 at the start to 1 at
// the end.
bool BulletPhysicsDirectSpaceState::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, ShapeRestInfo *r_info) {
	// Set before the first exit, so a query that fails leaves both fractions at 0, meaning no
	// movement.
	p_closest_safe = 0;
	p_closest_unsafe = 0;
	if (!space->get_dynamic_world()) {
		return false;
	}
	ShapeBullet *shape = find_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);
	btCollisionShape *bt_shape = make_query_shape(shape, p_xform, p_margin, true, "cast_motion");
	if (!bt_shape) {
		return false;
	}
	const btTransform start = unscaled(p_xform);
	// The end keeps the start's rotation, so the sweep is a pure translation.
	btTransform end = start;
	end.getOrigin() += G_TO_B(p_motion);
	// The squared length is compared, so the limit is about 1.2e-7 units. It is measured between
	// the two origins, so a motion lost to rounding when added to the origin also stops here. Past
	// this point the motion has a length to divide by.
	if ((end.getOrigin() - start.getOrigin()).length2() < 1.4210855e-14f) {
		delete bt_shape;
		return false;
	}
	QuovenClosestConvexResultCallback callback(start.getOrigin(), end.getOrigin(), &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	// The cast holds because make_query_shape returns only convex shapes.
	space->get_dynamic_world()->convexSweepTest(static_cast<btConvexShape *>(bt_shape), start, end, callback, space->get_dynamic_world()->getDispatchInfo().m_allowedCcdPenetration);
	if (callback.hasHit()) {
		const double l = p_motion.length();
		p_closest_unsafe = callback.m_closestHitFraction;
		// This steps back 0.01 units from the hit, expressed as a fraction of the motion. With a
		// length of 2 and a hit at 0.5, it gives 0.5 - (1 - 1.99 / 2) = 0.495. The clamp covers
		// hits closer than 0.01 units, and makes any hit on a motion shorter than that give 0.
		p_closest_safe = MAX(double(callback.m_closestHitFraction) - (1.0 - (l - 0.01) / l), 0.0);
		if (r_info) {
			r_info->point = B_TO_G(callback.m_hitPointWorld);
			r_info->normal = B_TO_G(callback.m_hitNormalWorld);
			const CollisionObjectBullet *owner = static_cast<const CollisionObjectBullet *>(callback.m_hitCollisionObject->getUserPointer());
			if (owner) {
				r_info->rid = owner->get_self();
				r_info->collider_id = owner->get_instance_id();
			}
			r_info->shape = callback.m_shapeId;
			// The upcast gives null for objects that are not rigid bodies, whose linear_velocity
			// is then left untouched.
			const btRigidBody *rigid = btRigidBody::upcast(callback.m_hitCollisionObject);
			if (rigid) {
				r_info->linear_velocity = B_TO_G(rigid->getVelocityInLocalPoint(callback.m_hitPointWorld));
			}
		}
	} else {
		p_closest_safe = 1;
		p_closest_unsafe = 1;
	}
	delete bt_shape;
	return true;
}

bool BulletPhysicsDirectSpaceState::collide_shape(RID p_shape, const Transform &p_shape_xform, real_t p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0 || !space->get_dynamic_world()) {
		return false;
	}
	ShapeBullet *shape = find_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);
	btCollisionShape *bt_shape = make_query_shape(shape, p_shape_xform, p_margin, false, "collide_shape");
	if (!bt_shape) {
		return false;
	}
	btCollisionObject query_object;
	query_object.setCollisionShape(bt_shape);
	query_object.setWorldTransform(unscaled(p_shape_xform));
	QuovenContactPairContactResultCallback callback(&query_object, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	space->get_dynamic_world()->contactTest(&query_object, callback);
	r_result_count = callback.m_count;
	delete bt_shape;
	return callback.m_count != 0;
}

// The callback keeps the contact it settles on in its own m_rest_info fields, and the point is
// copied to r_info after the test. Without a collision this method writes nothing to r_info
// itself.
bool BulletPhysicsDirectSpaceState::rest_info(RID p_shape, const Transform &p_shape_xform, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	ERR_FAIL_NULL_V(r_info, false); // the record is written through: a null one would crash
	if (!space->get_dynamic_world()) {
		return false;
	}
	ShapeBullet *shape = find_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);
	btCollisionShape *bt_shape = make_query_shape(shape, p_shape_xform, p_margin, false, "rest_info");
	if (!bt_shape) {
		return false;
	}
	btCollisionObject query_object;
	query_object.setCollisionShape(bt_shape);
	query_object.setWorldTransform(unscaled(p_shape_xform));
	QuovenRestInfoContactResultCallback callback(&query_object, r_info, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	callback.m_collisionFilterGroup = 0;
	callback.m_collisionFilterMask = p_collision_mask;
	space->get_dynamic_world()->contactTest(&query_object, callback);
	// The recorded object and point are read only after a collision has been reported.
	if (callback.m_collided) {
		const btRigidBody *rigid = btRigidBody::upcast(callback.m_rest_info_collision_object);
		if (rigid) {
			r_info->linear_velocity = B_TO_G(rigid->getLinearVelocity() + rigid->getAngularVelocity().cross(callback.m_rest_info_bt_point));
		}
		r_info->point = B_TO_G(callback.m_rest_info_bt_point);
	}
	delete bt_shape;
	return callback.m_collided;
}

// Measures from the point to each convex shape of a body or area and keeps the nearest result, in
// world coordinates. The RID is looked up among bodies first, then among areas.
Vector3 BulletPhysicsDirectSpaceState::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	BulletPhysicsServer *server = space->get_physics_server();
	RigidCollisionObjectBullet *rigid_object = server->get_rigid_body_owner()->get_or_null(p_object);
	if (!rigid_object) {
		rigid_object = server->get_area_owner()->get_or_null(p_object);
	}
	ERR_FAIL_COND_V(!rigid_object, Vector3());

	// With no shapes there is no volume to measure, so the object's own origin stands in for it.
	if (rigid_object->get_shape_count() == 0) {
		return rigid_object->get_transform().origin;
	}
	// A sphere of radius zero is a point to the GJK detector, so the distance found is that from
	// p_point itself.
	btSphereShape point_shape(0);
	btGjkPairDetector::ClosestPointInput input;
	input.m_transformA.setIdentity();
	input.m_transformA.setOrigin(G_TO_B(p_point));
	btScalar best_distance = 1e20;
	btVector3 best_point(0, 0, 0);
	const btTransform object_transform = rigid_object->get_bt_collision_object()->getWorldTransform();
	for (int i = rigid_object->get_shape_count() - 1; i >= 0; i--) {
		const RigidCollisionObjectBullet::ShapeWrapper &wrapper = rigid_object->get_shape_wrapper(i);
		// The detector takes convex shapes only, so concave shapes and wrappers without a Bullet
		// shape are passed over.
		if (!wrapper.bt_shape || !wrapper.bt_shape->isConvex()) {
			continue;
		}
		// The order matters: the wrapper places the shape within the object, then the object's
		// transform takes it to the world.
		input.m_transformB = object_transform * wrapper.transform;
		btPointCollector result;
		btGjkPairDetector detector(&point_shape, static_cast<const btConvexShape *>(wrapper.bt_shape), space->get_gjk_simplex_solver(), space->get_gjk_epa_solver());
		detector.getClosestPoints(input, result, nullptr);
		// The comparison is strict, so on a tie the shape visited first wins, which is the one
		// with the higher index. Overlap can give a negative distance, which beats any positive
		// one: of 0.4 and -0.1, the second is kept.
		if (best_distance > result.m_distance) {
			best_distance = result.m_distance;
			best_point = result.m_pointInWorld;
		}
	}
	return B_TO_G(best_point);
}
