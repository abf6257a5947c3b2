/*
 * Builds one Bullet world, steps it, and turns what a step finds into contacts on bodies and
 * overlap states on areas. While step() runs, Bullet calls back into on_pre_tick(), which lets the
 * objects run their callbacks, and then into on_post_tick(), which hands contact manifolds to the
 * bodies and has check_ghost_overlaps() settle the areas. Adapters are found again from Bullet's
 * objects through the user pointer, and told apart by the user index. The world is constructed in
 * raw memory, so its parts have to be built and torn down in a fixed order.
 */
#include "modules/bullet/space_bullet.h"

#include "core/config/project_settings.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/quoven_collision_pipeline.h"
#include "modules/bullet/quoven_result_callbacks.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/soft_body_bullet.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <new>

// Bullet hands over only the world; the space is reached through the user info that
// create_empty_world() sets.
static void onBulletPreTickCallback(btDynamicsWorld *p_world, btScalar p_timeStep) {
	static_cast<SpaceBullet *>(p_world->getWorldUserInfo())->on_pre_tick();
}

static void onBulletTickCallback(btDynamicsWorld *p_world, btScalar p_timeStep) {
	static_cast<SpaceBullet *>(p_world->getWorldUserInfo())->on_post_tick();
}

SpaceBullet::SpaceBullet() {
	// The kind of world is settled here for the life of the space; a later change of the setting
	// does not reach a space that is already built.
	create_empty_world(GLOBAL_DEF("physics/3d/active_soft_world", true));
	direct_access = memnew(BulletPhysicsDirectSpaceState(this));
}

SpaceBullet::~SpaceBullet() {
	// Goes before the world, because it answers its queries through this space.
	memdelete(direct_access);
	destroy_world();
}

void SpaceBullet::create_empty_world(bool p_create_soft_world) {
	gjk_epa_pen_solver = new btGjkEpaPenetrationDepthSolver;
	gjk_simplex_solver = new btVoronoiSimplexSolver;

	// The storage must fit the class that is constructed in it below, and be aligned to 16 bytes
	// for Bullet's vector types.
	world_mem = btAlignedAlloc(p_create_soft_world ? sizeof(btSoftRigidDynamicsWorld) : sizeof(btDiscreteDynamicsWorld), 16);
	ERR_FAIL_COND(!world_mem);
	// Only an address so far: the world's constructor needs the configuration, and the
	// configuration takes the world's pointer. Nothing may be read through it until the placement
	// new below has run.
	btDiscreteDynamicsWorld *world_ptr = static_cast<btDiscreteDynamicsWorld *>(world_mem);
	if (p_create_soft_world) {
		collisionConfiguration = new QuovenSoftCollisionConfiguration(world_ptr);
	} else {
		collisionConfiguration = new QuovenCollisionConfiguration(world_ptr);
	}
	dispatcher = new QuovenCollisionDispatcher(collisionConfiguration);
	broadphase = new btDbvtBroadphase;
	solver = new btSequentialImpulseConstraintSolver;
	if (p_create_soft_world) {
		// Built at the address the configuration already holds, so that pointer becomes valid
		// here. The world info is created in this branch alone, which is why is_using_soft_world()
		// can test it for null.
		dynamicsWorld = new (world_mem) btSoftRigidDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
		soft_body_world_info = new btSoftBodyWorldInfo;
	} else {
		dynamicsWorld = new (world_mem) btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
	}
	ghostPairCallback = new btGhostPairCallback;
	quovenFilterCallback = new QuovenFilterCallback;

	// These three are global to Bullet, not part of this world: they act on the worlds of all
	// spaces, and each new space sets them to the same functions.
	gCalculateCombinedRestitutionCallback = &calculateQuovenCombinedRestitution;
	gCalculateCombinedFrictionCallback = &calculateQuovenCombinedFriction;
	gContactAddedCallback = &quovenContactAddedCallback;

	dynamicsWorld->setWorldUserInfo(this);
	// The last argument picks the slot, true for before the internal step and false for after it,
	// so the second call does not replace the first.
	dynamicsWorld->setInternalTickCallback(onBulletPreTickCallback, this, true);
	dynamicsWorld->setInternalTickCallback(onBulletTickCallback, this, false);
	dynamicsWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback);
	dynamicsWorld->getPairCache()->setOverlapFilterCallback(quovenFilterCallback);

	if (soft_body_world_info) {
		// Soft bodies collide through this info and not through the world itself, so it needs the
		// same broadphase and dispatcher, and its distance field cache set up before a body uses
		// it.
		soft_body_world_info->m_broadphase = broadphase;
		soft_body_world_info->m_dispatcher = dispatcher;
		soft_body_world_info->m_sparsesdf.Initialize();
	}
	update_gravity();
}

// Takes the world apart in reverse order of use. Each pointer is tested or may be null, and is
// cleared afterwards, so this also works on a world that was only partly built.
void SpaceBullet::destroy_world() {
	if (dynamicsWorld) {
		// The pair cache must let go of both callbacks before they are deleted, since the world's
		// destructor still removes pairs through that cache.
		dynamicsWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
		dynamicsWorld->getPairCache()->setOverlapFilterCallback(nullptr);
	}
	delete ghostPairCallback;
	ghostPairCallback = nullptr;
	delete quovenFilterCallback;
	quovenFilterCallback = nullptr;
	if (dynamicsWorld) {
		// The world came from a placement new, so its destructor is called by hand and the memory
		// goes back to the aligned allocator; a plain delete would free it the wrong way.
		dynamicsWorld->~btDiscreteDynamicsWorld();
		dynamicsWorld = nullptr;
	}
	if (world_mem) {
		btAlignedFree(world_mem);
		world_mem = nullptr;
	}
	// These follow the world because its destructor still uses the broadphase and dispatcher to
	// drop the remaining proxies. The configuration goes after the dispatcher, which takes its
	// algorithms from the configuration's pools.
	delete solver;
	solver = nullptr;
	delete broadphase;
	broadphase = nullptr;
	delete dispatcher;
	dispatcher = nullptr;
	delete collisionConfiguration;
	collisionConfiguration = nullptr;
	delete soft_body_world_info;
	soft_body_world_info = nullptr;
	delete gjk_simplex_solver;
	gjk_simplex_solver = nullptr;
	delete gjk_epa_pen_solver;
	gjk_epa_pen_solver = nullptr;
}

void SpaceBullet::update_gravity() {
	// Zero keeps Bullet from adding gravity to rigid bodies on its own. Soft bodies read theirs
	// from the world info: with the defaults, direction (0, -1, 0) times 10 gives (0, -10, 0).
	dynamicsWorld->setGravity(btVector3(0, 0, 0));
	if (soft_body_world_info) {
		soft_body_world_info->m_gravity = G_TO_B(gravityDirection * gravityMagnitude);
	}
}

void SpaceBullet::step(real_t p_delta_time) {
	// Stored before the step, so that callbacks run by the step read the length of this step and
	// not of the last one.
	delta_time = p_delta_time;
	if (!dynamicsWorld) {
		return;
	}
	stepping = true;
	// With a maximum of 0 substeps Bullet does not split or interpolate: it runs one internal step
	// of exactly p_delta_time, so each tick callback comes once. A time of practically zero runs
	// no step and no callbacks.
	dynamicsWorld->stepSimulation(p_delta_time, 0, 0);
	stepping = false;
}

void SpaceBullet::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			gravityMagnitude = p_value;
			update_gravity();
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			gravityDirection = p_value;
			update_gravity();
			break;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			linear_damp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			angular_damp = p_value;
			break;
		// Accepted without a warning but not stored: get_param() answers these with a fixed false
		// or 0, whatever was set.
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
		case PhysicsServer::AREA_PARAM_PRIORITY:
			break;
		default:
			WARN_PRINT("This set parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
	}
}

Variant SpaceBullet::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return gravityMagnitude;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravityDirection;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			return linear_damp;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			return angular_damp;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return false;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return 0;
		default:
			WARN_PRINT("This get parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
			return Variant();
	}
}

void SpaceBullet::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	WARN_PRINT("This set parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
}

real_t SpaceBullet::get_param(PhysicsServer::SpaceParameter p_param) const {
	WARN_PRINT("The SpaceBullet  doesn't support this get parameter (" + itos(p_param) + "), 0 is returned.");
	return 0;
}

void SpaceBullet::add_area(AreaBullet *p_area) {
	areas.push_back(p_area);
	// Listing the area lets check_ghost_overlaps() visit it; adding its ghost to the world lets
	// Bullet gather the overlapping pairs that pass reads.
	dynamicsWorld->addCollisionObject(p_area->get_bt_ghost(), p_area->get_collision_layer(), p_area->get_collision_mask());
}

void SpaceBullet::remove_area(AreaBullet *p_area) {
	for (size_t i = 0; i < areas.size(); i++) {
		if (areas[i] == p_area) {
			areas.erase(areas.begin() + i);
			break;
		}
	}
	dynamicsWorld->removeCollisionObject(p_area->get_bt_ghost());
}

void SpaceBullet::reload_collision_filters(AreaBullet *p_area) {
	btGhostObject *ghost = p_area->get_bt_ghost();
	// Without a broadphase handle the ghost is in no world, and add_area() will pass the current
	// layer and mask when it is added.
	if (!ghost->getBroadphaseHandle()) {
		return;
	}
	ghost->getBroadphaseHandle()->m_collisionFilterGroup = p_area->get_collision_layer();
	ghost->getBroadphaseHandle()->m_collisionFilterMask = p_area->get_collision_mask();
	// The refresh makes a new proxy from the group and mask of the old one, so both must be
	// written first. It also drops the old pairs, which were filtered by the former values.
	dynamicsWorld->refreshBroadphaseProxy(ghost);
}

void SpaceBullet::add_rigid_body(RigidBodyBullet *p_body) {
	// A static body is added as a plain collision object, which leaves it out of what
	// addRigidBody() does for moving bodies, such as setting the world's gravity on them.
	if (p_body->is_static()) {
		dynamicsWorld->addCollisionObject(p_body->get_bt_rigid_body(), p_body->get_collision_layer(), p_body->get_collision_mask());
	} else {
		dynamicsWorld->addRigidBody(p_body->get_bt_rigid_body(), p_body->get_collision_layer(), p_body->get_collision_mask());
		p_body->scratch_space_override_modificator();
	}
}

void SpaceBullet::remove_rigid_body(RigidBodyBullet *p_body) {
	if (p_body->is_static()) {
		dynamicsWorld->removeCollisionObject(p_body->get_bt_rigid_body());
	} else {
		dynamicsWorld->removeRigidBody(p_body->get_bt_rigid_body());
	}
}

void SpaceBullet::add_soft_body(SoftBodyBullet *p_body) {
	// The cast below holds only for a soft world; on a plain world it would call methods the
	// object does not have.
	ERR_FAIL_COND_MSG(!is_using_soft_world(), "This soft body can't be added to non soft world");
	btSoftBody *soft = p_body->get_bt_soft_body();
	if (!soft) {
		return;
	}
	// Set before the body is added, so that it is never in the world with another space's info.
	// remove_soft_body() clears it in the opposite order.
	soft->m_worldInfo = soft_body_world_info;
	static_cast<btSoftRigidDynamicsWorld *>(dynamicsWorld)->addSoftBody(soft, p_body->get_collision_layer(), p_body->get_collision_mask());
}

void SpaceBullet::remove_soft_body(SoftBodyBullet *p_body) {
	btSoftBody *soft = p_body->get_bt_soft_body();
	if (!is_using_soft_world() || !soft) {
		return;
	}
	static_cast<btSoftRigidDynamicsWorld *>(dynamicsWorld)->removeSoftBody(soft);
	soft->m_worldInfo = nullptr;
}

void SpaceBullet::add_constraint(btTypedConstraint *p_constraint, bool p_disable_collisions_between_linked_bodies) {
	dynamicsWorld->addConstraint(p_constraint, p_disable_collisions_between_linked_bodies);
}

void SpaceBullet::remove_constraint(btTypedConstraint *p_constraint) {
	dynamicsWorld->removeConstraint(p_constraint);
}

// Returns a copy, so that callers can run callbacks that change the world's own array while they
// loop. The copied pointers do not keep the objects alive. Without a world the list is empty.
std::vector<CollisionObjectBullet *> SpaceBullet::collect_objects() const {
	std::vector<CollisionObjectBullet *> objects;
	if (!dynamicsWorld) {
		return objects;
	}
	const btCollisionObjectArray &array = dynamicsWorld->getCollisionObjectArray();
	objects.reserve(array.size());
	for (int i = array.size() - 1; i >= 0; i--) {
		objects.push_back(static_cast<CollisionObjectBullet *>(array[i]->getUserPointer()));
	}
	return objects;
}

void SpaceBullet::on_pre_tick() {
	// A callback may take objects out of this space (freeing them is put
	// off until the step returns); those that left are not called.
	for (CollisionObjectBullet *object : collect_objects()) {
		if (object->get_space() == this) {
			object->dispatch_callbacks();
		}
	}
}

// A body's shape index in a contact. Bullet gives a point on a plain (not
// compound) shape the index -1, or the triangle's index on a mesh, which
// names no shape of the body: its only shape is shape 0. On a compound the
// index is the child's, which is the shape's own index.
static int contact_shape_index(const btCollisionObject *p_object, int p_index) {
	return p_object->getCollisionShape()->isCompound() ? p_index : 0;
}

// Brackets the gathering of contacts between a start and an end call on the same list of objects,
// so that each object given a start also gets its end.
void SpaceBullet::on_post_tick() {
	const std::vector<CollisionObjectBullet *> objects = collect_objects();
	for (CollisionObjectBullet *object : objects) {
		object->on_collision_checker_start();
	}
	check_ghost_overlaps();

	const int manifold_count = dispatcher->getNumManifolds();
	for (int i = 0; i < manifold_count; i++) {
		btPersistentManifold *manifold = dispatcher->getManifoldByIndexInternal(i);
		// Most manifolds of a pile are boxes that only overlap: settle those
		// before reaching into the bodies.
		if (manifold->getNumContacts() == 0) {
			continue;
		}
		const btCollisionObject *object_a = manifold->getBody0();
		const btCollisionObject *object_b = manifold->getBody1();
		// Areas and soft bodies are passed over here; the casts to RigidBodyBullet below depend on
		// this test.
		if (object_a->getUserIndex() != CollisionObjectBullet::KIND_RIGID_BODY || object_b->getUserIndex() != CollisionObjectBullet::KIND_RIGID_BODY) {
			continue;
		}
		RigidBodyBullet *body_a = static_cast<RigidBodyBullet *>(object_a->getUserPointer());
		RigidBodyBullet *body_b = static_cast<RigidBodyBullet *>(object_b->getUserPointer());
		if (!body_a->can_add_collision() && !body_b->can_add_collision()) {
			continue;
		}
		const btManifoldPoint &point = manifold->getContactPoint(0);
		const btScalar distance = point.getDistance();
		// The first point stands for the whole pair. Points slightly apart count only for bodies
		// that were already colliding: at a distance of 0.001 a new pair is dropped while an old
		// one is kept, so a resting contact does not flicker. The negated test also treats a
		// distance that is not a number as apart.
		if (!(distance <= 0) && !body_a->was_colliding(body_b) && !body_b->was_colliding(body_a)) {
			continue;
		}
		if (body_a->can_add_collision()) {
			const Vector3 on_b = B_TO_G(point.getPositionWorldOnB());
			// Body A is told of the point on B, its offset from B's origin in world axes, and the
			// normal from B toward A. The other body's shape index comes first, then its own.
			body_a->add_collision_object(body_b, on_b, on_b - B_TO_G(object_b->getWorldTransform().getOrigin()), B_TO_G(point.m_normalWorldOnB), point.m_appliedImpulse, contact_shape_index(object_b, point.m_index1), contact_shape_index(object_a, point.m_index0));
		}
		if (body_b->can_add_collision()) {
			const Vector3 on_a = B_TO_G(point.getPositionWorldOnA());
			// The same contact seen from B: the point lies on A, and normal and impulse change
			// sign because Bullet stores both from A's side.
			body_b->add_collision_object(body_a, on_a, on_a - B_TO_G(object_a->getWorldTransform().getOrigin()), -B_TO_G(point.m_normalWorldOnB), -point.m_appliedImpulse, contact_shape_index(object_a, point.m_index0), contact_shape_index(object_b, point.m_index1));
		}
	}

	for (CollisionObjectBullet *object : objects) {
		object->on_collision_checker_end();
	}
}

/* Area overlaps */

static btTransform shape_world_transform(const CollisionObjectBullet *p_object, const RigidCollisionObjectBullet::ShapeWrapper &p_wrapper) {
	btTransform local = p_wrapper.transform;
	// The offset is scaled by the body's scale axis by axis before the body's transform is
	// applied: an offset of (1, 0, 0) under a scale of 2 becomes (2, 0, 0). The shape's rotation
	// is left as it is.
	local.getOrigin() *= G_TO_B(p_object->get_body_scale());
	return p_object->get_transform__bullet() * local;
}

static bool bt_shape_is_convex(const btCollisionShape *p_shape) {
	// Bullet orders its shape types with the convex ones before this marker. The casts to
	// btConvexShape below rely on that, and null counts as not convex.
	return p_shape && p_shape->getShapeType() < CONCAVE_SHAPES_START_HERE;
}

// Marks the known overlaps as unconfirmed, confirms those still found, adds new ones, and turns
// whatever is still unconfirmed into an exit. Areas that do not monitor keep their entries
// untouched.
void SpaceBullet::check_ghost_overlaps() {
	for (int a = int(areas.size()) - 1; a >= 0; a--) {
		AreaBullet *area = areas[a];
		if (!area->is_monitoring()) {
			continue;
		}
		std::vector<AreaBullet::OverlappingObjectData> &overlaps = area->get_overlaps();
		for (AreaBullet::OverlappingObjectData &entry : overlaps) {
			// An entry still in the enter state stays there, so that this pass turns it into
			// neither inside nor exit.
			if (entry.state != AreaBullet::OverlappingObjectData::OVERLAP_STATE_ENTER) {
				entry.state = AreaBullet::OverlappingObjectData::OVERLAP_STATE_DIRTY;
			}
		}

		// These pairs are only overlaps of bounding boxes; the shapes themselves are tested below.
		btAlignedObjectArray<btCollisionObject *> candidates = area->get_bt_ghost()->getOverlappingPairs();
		for (int c = candidates.size() - 1; c >= 0; c--) {
			btCollisionObject *other_bt = candidates[c];
			CollisionObjectBullet *other = static_cast<CollisionObjectBullet *>(other_bt->getUserPointer());
			// If neither object has moved, the earlier answer stands and the costly shape tests
			// are skipped: a known overlap is confirmed, and an object that was outside stays
			// outside.
			if (!area->is_transform_changed() && !other->is_transform_changed()) {
				const int index = area->find_overlapping_object(other);
				if (index >= 0 && overlaps[index].state == AreaBullet::OverlappingObjectData::OVERLAP_STATE_DIRTY) {
					overlaps[index].state = AreaBullet::OverlappingObjectData::OVERLAP_STATE_INSIDE;
				}
				continue;
			}
			const int kind = other_bt->getUserIndex();
			if (kind == CollisionObjectBullet::KIND_AREA) {
				// Skipping leaves an existing entry unconfirmed, so an area that is no longer
				// monitorable is reported as an exit at the end of the pass.
				if (!static_cast<AreaBullet *>(other)->is_monitorable()) {
					continue;
				}
			} else if (kind != CollisionObjectBullet::KIND_RIGID_BODY) {
				continue;
			}
			RigidCollisionObjectBullet *other_rigid = static_cast<RigidCollisionObjectBullet *>(other);

			bool overlapping = false;
			for (int i = area->get_shape_count() - 1; i >= 0 && !overlapping; i--) {
				const RigidCollisionObjectBullet::ShapeWrapper &area_wrapper = area->get_shape_wrapper(i);
				// Both tests below take the area's shape as the convex side, so its other shapes
				// cannot detect anything.
				if (!bt_shape_is_convex(area_wrapper.bt_shape)) {
					continue;
				}
				const btTransform area_transform = shape_world_transform(area, area_wrapper);
				for (int j = other_rigid->get_shape_count() - 1; j >= 0 && !overlapping; j--) {
					const RigidCollisionObjectBullet::ShapeWrapper &other_wrapper = other_rigid->get_shape_wrapper(j);
					if (!other_wrapper.bt_shape) {
						continue;
					}
					const btTransform other_transform = shape_world_transform(other_rigid, other_wrapper);
					if (bt_shape_is_convex(other_wrapper.bt_shape)) {
						btGjkPairDetector detector(static_cast<const btConvexShape *>(area_wrapper.bt_shape), static_cast<const btConvexShape *>(other_wrapper.bt_shape), gjk_simplex_solver, gjk_epa_pen_solver);
						btGjkPairDetector::ClosestPointInput input;
						input.m_transformA = area_transform;
						input.m_transformB = other_transform;
						input.m_maximumDistanceSquared = 1e18;
						btPointCollector result;
						detector.getClosestPoints(input, result, nullptr);
						// The distance starts out very large and stays so when the detector
						// reports nothing, which reads as apart. Exactly touching, at 0, counts as
						// an overlap here.
						overlapping = result.m_distance <= 0;
					} else {
						// A concave shape has no single closest point search, so Bullet's own
						// algorithm for the pair is run once by hand, with its contacts going to
						// the callback instead of to a manifold of the world.
						btCollisionObjectWrapper area_wrap(nullptr, area_wrapper.bt_shape, area->get_bt_ghost(), area_transform, -1, i);
						btCollisionObjectWrapper other_wrap(nullptr, other_wrapper.bt_shape, other_bt, other_transform, -1, j);
						btCollisionAlgorithm *algorithm = dispatcher->findAlgorithm(&area_wrap, &other_wrap, nullptr, BT_CONTACT_POINT_ALGORITHMS);
						if (!algorithm) {
							continue;
						}
						QuovenDeepPenetrationContactResultCallback contact(&area_wrap, &other_wrap);
						algorithm->processCollision(&area_wrap, &other_wrap, dynamicsWorld->getDispatchInfo(), &contact);
						// The dispatcher hands out algorithms from a pool: the destructor must run
						// first to release what the algorithm holds, then the memory goes back to
						// the dispatcher.
						algorithm->~btCollisionAlgorithm();
						dispatcher->freeCollisionAlgorithm(algorithm);
						overlapping = contact.m_penetration_distance < 0;
					}
				}
			}
			if (overlapping) {
				const int index = area->find_overlapping_object(other);
				if (index >= 0) {
					if (overlaps[index].state == AreaBullet::OverlappingObjectData::OVERLAP_STATE_DIRTY) {
						overlaps[index].state = AreaBullet::OverlappingObjectData::OVERLAP_STATE_INSIDE;
					}
				} else {
					area->add_overlap(other);
				}
			}
		}

		for (AreaBullet::OverlappingObjectData &entry : overlaps) {
			// Still unconfirmed means no candidate matched, be it that the boxes parted or that
			// the shapes no longer meet.
			if (entry.state == AreaBullet::OverlappingObjectData::OVERLAP_STATE_DIRTY) {
				entry.state = AreaBullet::OverlappingObjectData::OVERLAP_STATE_EXIT;
				area->mark_events_pending();
			}
		}
	}
}
