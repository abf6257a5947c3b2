// The motion tests of kinematic bodies: push out of what the body
// overlaps, sweep along the motion, then measure the contact at the end.

#include "modules/bullet/bt_ray_shape.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/quoven_result_callbacks.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <btBulletDynamicsCommon.h>

namespace {

// Each early cycle removes only part of the depth, so that pushes from several objects do not add
// up to an overshoot. For a single overlap of depth 1, a scale of 0.4 leaves 0.6, 0.36, 0.216 and
// then about 0.13 after four cycles.
const int RECOVERING_MOVEMENT_CYCLES = 4;
const btScalar RECOVERING_MOVEMENT_SCALE = 0.4;
// Compared with a squared length, so it stands for a motion of about 1.2e-7.
const btScalar FUZZY_ZERO = 1.4210855e-14f;

// Objects whose broadphase boxes meet the query box, with the compound
// children (by index) that do; -1 for an object that is not a compound.
struct RecoverPenetrationBroadPhaseCallback : public btBroadphaseAabbCallback {
	struct CompoundLeafCallback : btDbvt::ICollide {
		RecoverPenetrationBroadPhaseCallback *parent;
		btCollisionObject *object;
		CompoundLeafCallback(RecoverPenetrationBroadPhaseCallback *p_parent, btCollisionObject *p_object) :
				parent(p_parent), object(p_object) {}
		void Process(const btDbvtNode *p_leaf) override {
			// In a compound's tree the leaf's data is the index of the child shape.
			parent->results.push_back({ object, p_leaf->dataAsInt });
		}
	};

	btVector3 aabb_min;
	btVector3 aabb_max;
	const btCollisionObject *self;
	uint32_t layer;
	uint32_t mask;
	// Belongs to the caller; results are appended to it.
	std::vector<std::pair<btCollisionObject *, int>> &results;

	RecoverPenetrationBroadPhaseCallback(const btVector3 &p_min, const btVector3 &p_max, const btCollisionObject *p_self, uint32_t p_layer, uint32_t p_mask, std::vector<std::pair<btCollisionObject *, int>> &r_results) :
			aabb_min(p_min), aabb_max(p_max), self(p_self), layer(p_layer), mask(p_mask), results(r_results) {}

	bool process(const btBroadphaseProxy *p_proxy) override {
		btCollisionObject *object = static_cast<btCollisionObject *>(p_proxy->m_clientObject);
		// Bullet's type values for ghosts and soft bodies are above the one for rigid bodies, so
		// this leaves out areas and soft bodies as well as the body itself.
		if (object->getInternalType() > btCollisionObject::CO_RIGID_BODY || object == self) {
			return true;
		}
		// One match in either direction is enough: a body with layer 1 and mask 0 still meets an
		// object whose mask holds 1.
		if (!((layer & p_proxy->m_collisionFilterMask) || (p_proxy->m_collisionFilterGroup & mask))) {
			return true;
		}
		const btCollisionShape *shape = object->getCollisionShape();
		if (shape->isCompound()) {
			const btCompoundShape *compound = static_cast<const btCompoundShape *>(shape);
			// With a single child the object's box already says enough, so no tree is searched. An
			// empty compound gets index 0 too, which the range checks of the recovery passes then
			// refuse.
			if (compound->getNumChildShapes() <= 1) {
				results.push_back({ object, 0 });
				return true;
			}
			const btDbvt *tree = compound->getDynamicAabbTree();
			ERR_FAIL_COND_V(tree == NULL, true); // NULL: the report reads "tree == __null"
			// The tree lies in the compound's own space, so the query box is moved there. The
			// absolute basis gives a box that still encloses the turned one: half sizes of 1
			// turned by 45 degrees about y become about 1.41 along x and z. It may find children
			// that are merely near, never miss one.
			const btTransform inverse = object->getWorldTransform().inverse();
			const btVector3 centre = inverse(btScalar(0.5) * (aabb_min + aabb_max));
			const btVector3 half = inverse.getBasis().absolute() * (btScalar(0.5) * (aabb_max - aabb_min));
			const btDbvtVolume bounds = btDbvtVolume::FromCE(centre, half);
			CompoundLeafCallback leaf(this, object);
			tree->collideTV(tree->m_root, bounds, leaf);
			return true;
		}
		results.push_back({ object, -1 });
		return true;
	}
};

btTransform unscaled_transform(const Transform &p_transform) {
	btTransform t = G_TO_B(p_transform);
	// Bullet treats a basis as pure rotation, so the scale must be taken out before the transform
	// is combined with others.
	UNSCALE_BT_BASIS(t);
	return t;
}

bool is_ray_shape(const btCollisionShape *p_shape) {
	// Rays are told apart by Bullet's type for custom convex shapes alone, so another shape using
	// that type would be handled as a ray everywhere in these tests.
	return p_shape->getShapeType() == CUSTOM_CONVEX_SHAPE_TYPE;
}

bool objects_excepted(const btCollisionObject *p_a, const btCollisionObject *p_b) {
	// Each object keeps its own list of exceptions, so both are asked; an exception on one side is
	// enough.
	return !p_a->checkCollideWith(p_b) || !p_b->checkCollideWith(p_a);
}

// The box around a kinematic body's ray shapes (p_rays) or its other
// shapes, at the body's position moved by the recovery so far; false when
// it has none of them.
bool kinematic_shapes_aabb(const KinematicUtilities *p_kin, const btTransform &p_body_position, const btVector3 &p_recover_movement, bool p_rays, btVector3 &r_min, btVector3 &r_max) {
	bool found = false;
	for (int i = int(p_kin->shapes.size()) - 1; i >= 0; i--) {
		const KinematicShape &ks = p_kin->shapes[i];
		if (!ks.shape || is_ray_shape(ks.shape) != p_rays) {
			continue;
		}
		btTransform t = p_body_position * ks.transform;
		// The recovery is a movement in world space, so it is added after the body's transform and
		// is not turned by it.
		t.getOrigin() += p_recover_movement;
		btVector3 shape_min, shape_max;
		ks.shape->getAabb(t, shape_min, shape_max);
		// The first shape sets the box instead of widening it: starting from zeros would stretch
		// the box to the world's origin. If nothing is found, the outputs stay as the caller had
		// them.
		if (!found) {
			r_min = shape_min;
			r_max = shape_max;
			found = true;
		} else {
			r_min.setMin(shape_min);
			r_max.setMax(shape_max);
		}
	}
	return found;
}

} // namespace

// Narrows the world to what can touch the box, so that the exact tests run on few objects. The
// same box serves the broadphase and the search inside compounds.
void SpaceBullet::collect_nearby(RigidBodyBullet *p_body, const btVector3 &p_min, const btVector3 &p_max, std::vector<std::pair<btCollisionObject *, int>> &r_found) {
	RecoverPenetrationBroadPhaseCallback callback(p_min, p_max, p_body->get_bt_collision_object(), p_body->get_collision_layer(), p_body->get_collision_mask(), r_found);
	dynamicsWorld->getBroadphase()->aabbTest(p_min, p_max, callback);
}

// Measures the signed distance of two convex shapes and, if they overlap, adds a push to
// r_delta_recover_movement. The record is optional, and is shared by the calls of one pass so that
// it ends up with the deepest overlap.
bool SpaceBullet::RFP_convex_convex_test(const btConvexShape *p_shapeA, const btConvexShape *p_shapeB, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, btScalar p_recover_movement_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result) {
	btGjkPairDetector detector(p_shapeA, p_shapeB, gjk_simplex_solver, gjk_epa_pen_solver);
	btGjkPairDetector::ClosestPointInput input;
	input.m_transformA = p_transformA;
	input.m_transformB = p_transformB;
	btPointCollector result;
	detector.getClosestPoints(input, result, nullptr);
	// Mere touching is no penetration. Shapes that are apart, or for which nothing was reported,
	// have a positive distance and end here too.
	if (!(result.m_distance < 0)) {
		return false;
	}
	// The normal points from B toward A, so this moves A out. A distance of -0.5 along (0, 1, 0)
	// at a scale of 0.4 adds (0, 0.2, 0).
	r_delta_recover_movement += result.m_normalOnBInWorld * (-result.m_distance * p_recover_movement_scale);
	// Deeper means more negative. The record starts at 1e20, so the first overlap always enters
	// it; after -0.3, an overlap of -0.2 still pushes but does not replace it.
	if (r_recover_result && result.m_distance < r_recover_result->penetration_distance) {
		r_recover_result->hasPenetration = true;
		r_recover_result->local_shape_most_recovered = p_shapeId_A;
		r_recover_result->other_collision_object = p_objectB;
		r_recover_result->other_compound_shape_index = p_shapeId_B;
		r_recover_result->penetration_distance = result.m_distance;
		r_recover_result->pointWorld = result.m_pointInWorld;
		r_recover_result->normal = result.m_normalOnBInWorld;
	}
	return true;
}

// Does the work of RFP_convex_convex_test() for a B that may be concave, by running Bullet's
// collision algorithm for the pair once. The push and the record follow the same rules there and
// here.
bool SpaceBullet::RFP_convex_world_test(const btConvexShape *p_shapeA, const btCollisionShape *p_shapeB, btCollisionObject *p_objectA, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, btScalar p_recover_movement_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result) {
	const btTransform transform_a = p_transformA;
	// The wrappers keep references to the transforms, so these must outlive the algorithm's run.
	btCollisionObjectWrapper wrap_a(nullptr, p_shapeA, p_objectA, transform_a, -1, p_shapeId_A);
	btCollisionObjectWrapper wrap_b(nullptr, p_shapeB, p_objectB, p_transformB, -1, p_shapeId_B);
	btCollisionAlgorithm *algorithm = dispatcher->findAlgorithm(&wrap_a, &wrap_b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
	// No algorithm for this pair of shape types counts as no overlap.
	if (!algorithm) {
		return false;
	}
	QuovenDeepPenetrationContactResultCallback contact(&wrap_a, &wrap_b);
	algorithm->processCollision(&wrap_a, &wrap_b, dynamicsWorld->getDispatchInfo(), &contact);
	// Destructor first, then the memory: the dispatcher takes back raw storage and does not
	// destroy the object itself.
	algorithm->~btCollisionAlgorithm();
	dispatcher->freeCollisionAlgorithm(algorithm);
	if (!(contact.m_penetration_distance < 0)) {
		return false;
	}
	r_delta_recover_movement += contact.m_pointNormalWorld * (-contact.m_penetration_distance * p_recover_movement_scale);
	if (r_recover_result && contact.m_penetration_distance < r_recover_result->penetration_distance) {
		r_recover_result->hasPenetration = true;
		r_recover_result->local_shape_most_recovered = p_shapeId_A;
		r_recover_result->other_collision_object = p_objectB;
		r_recover_result->other_compound_shape_index = p_shapeId_B;
		r_recover_result->penetration_distance = contact.m_penetration_distance;
		r_recover_result->pointWorld = contact.m_pointWorld;
		r_recover_result->normal = contact.m_pointNormalWorld;
	}
	return true;
}

// One recovery cycle for the shapes that are not rays. r_delta_recover_movement is both input and
// output: the shapes are tested at the body's position plus that movement, and each push is added
// to it. Returns whether any pair overlapped, which tells the caller if another cycle is
// worthwhile.
bool SpaceBullet::recover_from_penetration(RigidBodyBullet *p_body, const btTransform &p_body_position, btScalar p_recover_movement_scale, bool p_infinite_inertia, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result) {
	KinematicUtilities *kin = p_body->get_kinematic_utilities();
	btVector3 min_aabb(0, 0, 0), max_aabb(0, 0, 0);
	const bool shapes_found = kinematic_shapes_aabb(kin, p_body_position, r_delta_recover_movement, false, min_aabb, max_aabb);
	if (!shapes_found) {
		return false;
	}
	std::vector<std::pair<btCollisionObject *, int>> found;
	// Gathered once, for the position at the start of the cycle. Pushes made further down do not
	// renew the list; the next cycle does.
	collect_nearby(p_body, min_aabb, max_aabb, found);

	bool penetration = false;
	btCollisionObject *self = p_body->get_bt_collision_object();
	for (int k = int(kin->shapes.size()) - 1; k >= 0; k--) {
		const KinematicShape &ks = kin->shapes[k];
		if (!ks.shape || is_ray_shape(ks.shape)) {
			continue;
		}
		for (int i = int(found.size()) - 1; i >= 0; i--) {
			btCollisionObject *other = found[i].first;
			// With infinite inertia, bodies that the simulation moves do not hold this one back.
			// They are only woken, since a sleeping body would not react to being run into.
			if (p_infinite_inertia && !other->isStaticOrKinematicObject()) {
				other->activate();
				continue;
			}
			if (objects_excepted(self, other)) {
				continue;
			}
			// Rebuilt for each object so that earlier pushes count. With two floors at the same
			// height, 0.5 deep and at scale 1, the first pushes by 0.5 and the second then finds
			// nothing, where an old transform would push twice.
			btTransform body_shape_transform = p_body_position * ks.transform;
			body_shape_transform.getOrigin() += r_delta_recover_movement;
			const btCollisionShape *other_shape = other->getCollisionShape();
			bool hit;
			if (other_shape->isCompound()) {
				const btCompoundShape *cs = static_cast<const btCompoundShape *>(other_shape);
				const int shape_idx = found[i].second;
				// The index must name a child before it is used to fetch one. Pushes added before
				// a failure stay in r_delta_recover_movement.
				ERR_FAIL_COND_V(shape_idx < 0 || shape_idx >= cs->getNumChildShapes(), false);
				const btCollisionShape *child = cs->getChildShape(shape_idx);
				const btTransform child_transform = other->getWorldTransform() * cs->getChildTransform(shape_idx);
				// Two convex shapes can be measured directly; a concave child, such as a mesh,
				// needs the collision algorithm.
				if (child->isConvex()) {
					hit = RFP_convex_convex_test(ks.shape, static_cast<const btConvexShape *>(child), other, k, shape_idx, body_shape_transform, child_transform, p_recover_movement_scale, r_delta_recover_movement, r_recover_result);
				} else {
					hit = RFP_convex_world_test(ks.shape, child, self, other, k, shape_idx, body_shape_transform, child_transform, p_recover_movement_scale, r_delta_recover_movement, r_recover_result);
				}
			} else if (other_shape->isConvex()) {
				// An object that is not a compound has one shape, reported as index 0; the -1
				// stored with it in the list is not passed on.
				hit = RFP_convex_convex_test(ks.shape, static_cast<const btConvexShape *>(other_shape), other, k, 0, body_shape_transform, other->getWorldTransform(), p_recover_movement_scale, r_delta_recover_movement, r_recover_result);
			} else {
				hit = RFP_convex_world_test(ks.shape, other_shape, self, other, k, 0, body_shape_transform, other->getWorldTransform(), p_recover_movement_scale, r_delta_recover_movement, r_recover_result);
			}
			penetration = penetration || hit;
		}
	}
	return penetration;
}

// Fills in who was hit and how fast it moves. Outputs that cannot be determined are left
// unchanged: the velocity when the object is not a rigid body, the ids when it has no owner.
static void fill_collider(const btCollisionObject *p_other, const btVector3 &p_point, Vector3 &r_velocity, ObjectID &r_id, RID &r_rid) {
	const CollisionObjectBullet *owner = static_cast<const CollisionObjectBullet *>(p_other->getUserPointer());
	const btRigidBody *rigid = btRigidBody::upcast(p_other);
	if (rigid) {
		// The velocity at the point of contact, so spin counts: turning at (0, 1, 0) with the
		// point at an offset of (1, 0, 0) adds (0, 0, -1) to the linear velocity.
		r_velocity = B_TO_G(rigid->getVelocityInLocalPoint(p_point - rigid->getWorldTransform().getOrigin()));
	}
	if (owner) {
		r_id = owner->get_instance_id();
		r_rid = owner->get_self();
	}
}

// Returns whether the body overlaps something at the end of the motion, not whether the sweep was
// cut short. The body itself is not moved; r_result may be null when only the answer is wanted.
bool SpaceBullet::test_body_motion(RigidBodyBullet *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	// Only kinematic bodies keep the convex copies the test pushes out; for
	// any other body the passes below would dereference the missing copies
	// (crash). A space whose world memory was refused has no world to query
	// (its broadphase would be read through a null pointer).
	ERR_FAIL_COND_V_MSG(!p_body->get_kinematic_utilities(), false, "Motion tests need a body in kinematic mode.");
	ERR_FAIL_COND_V(!dynamicsWorld, false);

	btTransform body_transform = unscaled_transform(p_from);
	btVector3 initial_recover(0, 0, 0);
	for (int t = RECOVERING_MOVEMENT_CYCLES; 0 < t; t--) {
		// Each cycle continues from the pushes of the ones before it, and the first that finds no
		// overlap ends them.
		if (!recover_from_penetration(p_body, body_transform, RECOVERING_MOVEMENT_SCALE, p_infinite_inertia, initial_recover)) {
			break;
		}
	}
	// Added only after the cycles, because recover_from_penetration() adds the movement to the
	// body's position itself; doing it inside the loop would count it twice.
	body_transform.getOrigin() += initial_recover;

	btVector3 motion = G_TO_B(p_motion);
	KinematicUtilities *kin = p_body->get_kinematic_utilities();
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		const RigidCollisionObjectBullet::ShapeWrapper &wrapper = p_body->get_shape_wrapper(i);
		// Bullet can sweep convex shapes only. The others take no part in limiting the motion.
		if (!wrapper.active || !wrapper.bt_shape || !wrapper.bt_shape->isConvex()) {
			continue;
		}
		if (p_exclude_raycast_shapes && is_ray_shape(wrapper.bt_shape)) {
			continue;
		}
		// The transform of the kinematic copy places the shape where the recovery passes test it;
		// the body's own is the fallback when there are fewer copies than shapes.
		const btTransform shape_transform = i < int(kin->shapes.size()) ? kin->shapes[i].transform : wrapper.transform;
		const btTransform start = body_transform * shape_transform;
		// Tested for each shape because a hit may already have shortened the motion to nothing. It
		// can only get shorter, so the remaining shapes need no sweep.
		if (motion.length2() < FUZZY_ZERO) {
			motion.setZero();
			break;
		}
		btTransform end = start;
		end.getOrigin() += motion;
		QuovenKinClosestConvexResultCallback callback(start.getOrigin(), end.getOrigin(), p_body, p_infinite_inertia);
		callback.m_collisionFilterGroup = p_body->get_collision_layer();
		callback.m_collisionFilterMask = p_body->get_collision_mask();
		dynamicsWorld->convexSweepTest(static_cast<const btConvexShape *>(wrapper.bt_shape), start, end, callback, dynamicsWorld->getDispatchInfo().m_allowedCcdPenetration);
		if (callback.hasHit()) {
			// Each shape sweeps only what the earlier ones left, so the shortest way wins: of a
			// motion of 10, a hit at 0.5 leaves 5, and the next shape's hit at 0.4 of that leaves
			// 2.
			motion *= callback.m_closestHitFraction;
		}
	}
	body_transform.getOrigin() += motion;

	btVector3 final_recover(0, 0, 0);
	RecoverResult recover;
	// A single pass at full scale, with a fresh movement and a record: it finds the contact the
	// sweep ended in and pushes the whole depth out.
	const bool has_penetration = recover_from_penetration(p_body, body_transform, 1, p_infinite_inertia, final_recover, &recover);

	if (r_result) {
		// The sum of all movement from p_from: with a sweep of 4 and pushes of 0.1 and -0.05 along
		// the same axis it is 4.05.
		r_result->motion = B_TO_G(motion + initial_recover + final_recover);
		if (has_penetration) {
			// Counts only the swept part as used up, not the pushes: 4 swept out of 10 leaves 6.
			r_result->remainder = p_motion - B_TO_G(motion);
			r_result->collision_point = B_TO_G(recover.pointWorld);
			r_result->collision_normal = B_TO_G(recover.normal);
			fill_collider(recover.other_collision_object, recover.pointWorld, r_result->collider_velocity, r_result->collider_id, r_result->collider);
			r_result->collider_shape = recover.other_compound_shape_index;
			r_result->collision_local_shape = recover.local_shape_most_recovered;
		} else {
			// The collision fields are not written here, so they mean something only when the
			// method returns true.
			r_result->remainder = Vector3();
		}
	}
	return has_penetration;
}

// One cycle for the ray shapes alone, with the same push rules as recover_from_penetration(), but
// writing a record for each overlapping pair instead of keeping the deepest. r_results must have
// room for p_result_max records.
int SpaceBullet::recover_from_penetration_ray(RigidBodyBullet *p_body, const btTransform &p_body_position, btScalar p_recover_movement_scale, bool p_infinite_inertia, int p_result_max, btVector3 &r_delta_recover_movement, PhysicsServer::SeparationResult *r_results) {
	KinematicUtilities *kin = p_body->get_kinematic_utilities();
	btCollisionObject *self = p_body->get_bt_collision_object();
	btVector3 min_aabb(0, 0, 0), max_aabb(0, 0, 0);
	const bool rays_found = kinematic_shapes_aabb(kin, p_body_position, r_delta_recover_movement, true, min_aabb, max_aabb);
	// Without rays or without room for records there is nothing to do, and the 0 also ends the
	// caller's cycles.
	if (!rays_found || p_result_max <= 0) {
		return 0;
	}
	std::vector<std::pair<btCollisionObject *, int>> found;
	collect_nearby(p_body, min_aabb, max_aabb, found);

	int count = 0;
	for (int k = int(kin->shapes.size()) - 1; k >= 0 && count < p_result_max; k--) {
		const KinematicShape &ks = kin->shapes[k];
		if (!ks.shape || !is_ray_shape(ks.shape)) {
			continue;
		}
		// Once the records are full the rest of this ray's objects are still
		// tested: each still pushes the ray out, only nothing more is written.
		for (int i = int(found.size()) - 1; i >= 0; i--) {
			btCollisionObject *other = found[i].first;
			if (p_infinite_inertia && !other->isStaticOrKinematicObject()) {
				other->activate();
				continue;
			}
			if (objects_excepted(self, other)) {
				continue;
			}
			btTransform ray_transform = p_body_position * ks.transform;
			// Uses the pushes so far, including those from rays handled earlier in this cycle.
			ray_transform.getOrigin() += r_delta_recover_movement;
			const btCollisionShape *other_shape = other->getCollisionShape();
			btTransform other_transform = other->getWorldTransform();
			int shape_idx = 0;
			// A compound is replaced by the child that was found, placed in the world, so that one
			// test below serves both cases. The index stays 0 for a plain shape.
			if (other_shape->isCompound()) {
				const btCompoundShape *cs = static_cast<const btCompoundShape *>(other_shape);
				shape_idx = found[i].second;
				ERR_FAIL_COND_V(shape_idx < 0 || shape_idx >= cs->getNumChildShapes(), false);
				other_transform = other_transform * cs->getChildTransform(shape_idx);
				other_shape = cs->getChildShape(shape_idx);
			}
			// New for each pair, so that each record holds that pair's own depth and not the
			// deepest of the cycle.
			RecoverResult result;
			if (!RFP_convex_world_test(ks.shape, other_shape, self, other, k, shape_idx, ray_transform, other_transform, p_recover_movement_scale, r_delta_recover_movement, &result)) {
				continue;
			}
			if (!(result.penetration_distance < 0) || count >= p_result_max) {
				continue;
			}
			PhysicsServer::SeparationResult &r = r_results[count];
			// Keeps the sign of the distance, so the value is below zero.
			r.collision_depth = result.penetration_distance;
			r.collision_point = B_TO_G(result.pointWorld);
			r.collision_normal = B_TO_G(result.normal);
			fill_collider(other, result.pointWorld, r.collider_velocity, r.collider_id, r.collider);
			r.collision_local_shape = k;
			r.collider_shape = result.other_compound_shape_index;
			count++;
		}
	}
	return count;
}

// Adds up the pushes of up to four cycles in r_recover_motion and returns the number of records
// written over all of them. The same ray and object can appear once per cycle, as long as they
// still overlap.
int SpaceBullet::test_ray_separation(RigidBodyBullet *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max) {
	// As in test_body_motion: no kinematic copies or no world would be read
	// through a null pointer.
	ERR_FAIL_COND_V_MSG(!p_body->get_kinematic_utilities(), 0, "Motion tests need a body in kinematic mode.");
	ERR_FAIL_COND_V(!dynamicsWorld, 0);
	const btTransform body_transform = unscaled_transform(p_transform);
	btVector3 recover(0, 0, 0);
	int total = 0;
	// A cycle that finds nothing (or fails, reported) ends the cycles; the
	// results of the cycles before it stand.
	for (int t = RECOVERING_MOVEMENT_CYCLES; 0 < t; t--) {
		// Each cycle writes behind the records of the last: with room for 8 and 2 found, the next
		// starts at record 2 with room for 6. Once no room is left, the cycle returns 0 and the
		// pushing ends as well.
		const int count = recover_from_penetration_ray(p_body, body_transform, RECOVERING_MOVEMENT_SCALE, p_infinite_inertia, p_result_max - total, recover, r_results + total);
		total += count;
		if (count == 0) {
			break;
		}
	}
	r_recover_motion = B_TO_G(recover);
	return total;
}
