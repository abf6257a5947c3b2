/*
 * Decides which pairs of a Bullet world get tested, how a ray shape makes its contact, and how two
 * materials combine. A pair passes the layer and mask filter first, then the dispatcher's tests;
 * when it needs an algorithm, the collision configuration picks a create function from the two
 * shape types. For a pair with one ray shape, that function builds an algorithm which casts the
 * ray at its target on each run and rewrites its manifold with at most one point. The functions at
 * the end are hooks that keep no state.
 */
#include "modules/bullet/quoven_collision_pipeline.h"

#include "modules/bullet/bt_ray_shape.h"
#include "modules/bullet/collision_object_bullet.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

// One direction is enough: the pair goes on when either side's group is in the other side's mask.
// With group 1, mask 0 against group 2, mask 1, the first test gives 1 & 1 and keeps the pair,
// though the second gives 2 & 0.
bool QuovenFilterCallback::needBroadphaseCollision(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1) const {
	return (p_proxy0->m_collisionFilterGroup & p_proxy1->m_collisionFilterMask) || (p_proxy1->m_collisionFilterGroup & p_proxy0->m_collisionFilterMask);
}

// Relies on the user index holding the object's kind; an object whose index is anything but
// KIND_AREA is treated as a body.
static bool is_area_object(const btCollisionObject *p_object) {
	return p_object->getUserIndex() == CollisionObjectBullet::KIND_AREA;
}

bool QuovenCollisionDispatcher::needsCollision(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	if (is_area_object(p_body0) || is_area_object(p_body1)) {
		return false;
	}
	return btCollisionDispatcher::needsCollision(p_body0, p_body1);
}

bool QuovenCollisionDispatcher::needsResponse(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	if (is_area_object(p_body0) || is_area_object(p_body1)) {
		return false;
	}
	return btCollisionDispatcher::needsResponse(p_body0, p_body1);
}

/* Ray algorithm */

btCollisionAlgorithm *QuovenRayWorldAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) {
	// Bullet ends an algorithm by running its destructor and handing the memory back to the
	// dispatcher, so it must be placed in dispatcher memory and not made with plain new.
	void *mem = p_ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(QuovenRayWorldAlgorithm));
	return new (mem) QuovenRayWorldAlgorithm(m_world, p_ci.m_manifold, p_ci, p_body0, p_body1, false);
}

// Serves pairs whose second shape is the ray; the true flag makes processCollision trade the two
// wrappers back.
btCollisionAlgorithm *QuovenRayWorldAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) {
	void *mem = p_ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(QuovenRayWorldAlgorithm));
	return new (mem) QuovenRayWorldAlgorithm(m_world, p_ci.m_manifold, p_ci, p_body0, p_body1, true);
}

QuovenRayWorldAlgorithm::QuovenRayWorldAlgorithm(const btDiscreteDynamicsWorld *p_world, btPersistentManifold *p_manifold, const btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1, bool p_swapped) :
		btActivatingCollisionAlgorithm(p_ci, p_body0, p_body1),
		m_manifoldPtr(p_manifold),
		m_isSwapped(p_swapped) {}

QuovenRayWorldAlgorithm::~QuovenRayWorldAlgorithm() {
	// A manifold passed in at construction belongs to its giver; only one requested in
	// processCollision is released here.
	if (m_ownManifold && m_manifoldPtr) {
		m_dispatcher->releaseManifold(m_manifoldPtr);
	}
}

void QuovenRayWorldAlgorithm::processCollision(const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1, const btDispatcherInfo &p_info, btManifoldResult *r_result) {
	const btCollisionObjectWrapper *ray_wrap = m_isSwapped ? p_body1 : p_body0;
	const btCollisionObjectWrapper *other_wrap = m_isSwapped ? p_body0 : p_body1;
	if (!m_manifoldPtr) {
		// The ray's owner is body 0 of the manifold in both orders. btManifoldResult compares body
		// 0 with its own first wrapper to notice a swapped pair, so changing this order would
		// exchange the contact's two sides.
		m_manifoldPtr = m_dispatcher->getNewManifold(ray_wrap->getCollisionObject(), other_wrap->getCollisionObject());
		m_ownManifold = true;
	}
	// Clearing before the cast means a ray that misses leaves an empty manifold, so last step's
	// contact stops pushing.
	m_manifoldPtr->clearManifold();
	r_result->setPersistentManifold(m_manifoldPtr);

	const btRayShape *ray_shape = static_cast<const btRayShape *>(ray_wrap->getCollisionShape());
	const btTransform &ray_transform = ray_wrap->getWorldTransform();
	btTransform tip_transform(btMatrix3x3::getIdentity(), ray_shape->getSupportPoint());
	tip_transform = ray_transform * tip_transform;

	btCollisionWorld::ClosestRayResultCallback callback(ray_transform.getOrigin(), tip_transform.getOrigin());
	btCollisionWorld::rayTestSingleInternal(ray_transform, tip_transform, other_wrap, callback);
	if (!callback.hasHit()) {
		return;
	}
	// The hit fraction runs from 0 at the origin to 1 at the tip, so the depth is minus the length
	// of ray past the hit: length 2 and fraction 0.75 give 2 * -0.25 = -0.5. Depths above -0.01,
	// such as -0.005 for length 1 and fraction 0.995, become 0, a mere touch.
	btScalar depth = ray_shape->getScaledLength() * (callback.m_closestHitFraction - 1);
	if (depth > -0.01) {
		depth = 0;
	}
	// With slipping on, the surface normal is used and a slope also pushes sideways; otherwise the
	// push runs along the ray, from tip to origin.
	const btVector3 normal = ray_shape->getSlipsOnSlope() ? callback.m_hitNormalWorld : (ray_transform.getOrigin() - tip_transform.getOrigin()).normalized();
	r_result->addContactPoint(normal, callback.m_hitPointWorld, depth);
}

void QuovenRayWorldAlgorithm::getAllContactManifolds(btManifoldArray &r_manifolds) {
	if (m_ownManifold && m_manifoldPtr) {
		r_manifolds.push_back(m_manifoldPtr);
	}
}

/* Configurations */

template <class TBase>
static btCollisionAlgorithmCreateFunc *select_ray_create_func(TBase *p_base, btCollisionAlgorithmCreateFunc *p_empty, btCollisionAlgorithmCreateFunc *p_ray, btCollisionAlgorithmCreateFunc *p_swapped, int p_type0, int p_type1, bool p_closest) {
	// Every CUSTOM_CONVEX_SHAPE_TYPE shape is taken for a ray, and processCollision casts it to
	// btRayShape unchecked, so no other shape may use that type.
	const bool ray0 = p_type0 == CUSTOM_CONVEX_SHAPE_TYPE;
	const bool ray1 = p_type1 == CUSTOM_CONVEX_SHAPE_TYPE;
	if (ray0 && ray1) {
		return p_empty;
	}
	if (ray0) {
		return p_ray;
	}
	if (ray1) {
		return p_swapped;
	}
	// The qualified TBase:: call skips virtual dispatch; a plain call would land in the override
	// that called this function and recurse without end.
	return p_closest ? p_base->TBase::getClosestPointsAlgorithmCreateFunc(p_type0, p_type1) : p_base->TBase::getCollisionAlgorithmCreateFunc(p_type0, p_type1);
}

// Undoes an aligned allocation plus placement new: the virtual destructor runs by hand, then the
// memory goes back to the matching allocator.
static void free_create_func(btCollisionAlgorithmCreateFunc *p_func) {
	p_func->~btCollisionAlgorithmCreateFunc();
	btAlignedFree(p_func);
}

QuovenCollisionConfiguration::QuovenCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info) :
		btDefaultCollisionConfiguration(p_info) {
	m_rayWorldCF = new (btAlignedAlloc(sizeof(QuovenRayWorldAlgorithm::CreateFunc), 16)) QuovenRayWorldAlgorithm::CreateFunc(p_world);
	m_swappedRayWorldCF = new (btAlignedAlloc(sizeof(QuovenRayWorldAlgorithm::SwappedCreateFunc), 16)) QuovenRayWorldAlgorithm::SwappedCreateFunc(p_world);
}

QuovenCollisionConfiguration::~QuovenCollisionConfiguration() {
	free_create_func(m_rayWorldCF);
	free_create_func(m_swappedRayWorldCF);
}

btCollisionAlgorithmCreateFunc *QuovenCollisionConfiguration::getCollisionAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) {
	// The base class is named explicitly because deduction from this would choose the derived
	// class, and with it the recursion that the qualified call avoids.
	return select_ray_create_func<btDefaultCollisionConfiguration>(this, m_emptyCreateFunc, m_rayWorldCF, m_swappedRayWorldCF, p_proxyType0, p_proxyType1, false);
}

btCollisionAlgorithmCreateFunc *QuovenCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) {
	return select_ray_create_func<btDefaultCollisionConfiguration>(this, m_emptyCreateFunc, m_rayWorldCF, m_swappedRayWorldCF, p_proxyType0, p_proxyType1, true);
}

QuovenSoftCollisionConfiguration::QuovenSoftCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info) :
		btSoftBodyRigidBodyCollisionConfiguration(p_info) {
	m_rayWorldCF = new (btAlignedAlloc(sizeof(QuovenRayWorldAlgorithm::CreateFunc), 16)) QuovenRayWorldAlgorithm::CreateFunc(p_world);
	m_swappedRayWorldCF = new (btAlignedAlloc(sizeof(QuovenRayWorldAlgorithm::SwappedCreateFunc), 16)) QuovenRayWorldAlgorithm::SwappedCreateFunc(p_world);
}

QuovenSoftCollisionConfiguration::~QuovenSoftCollisionConfiguration() {
	free_create_func(m_rayWorldCF);
	free_create_func(m_swappedRayWorldCF);
}

btCollisionAlgorithmCreateFunc *QuovenSoftCollisionConfiguration::getCollisionAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) {
	return select_ray_create_func<btSoftBodyRigidBodyCollisionConfiguration>(this, m_emptyCreateFunc, m_rayWorldCF, m_swappedRayWorldCF, p_proxyType0, p_proxyType1, false);
}

btCollisionAlgorithmCreateFunc *QuovenSoftCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) {
	return select_ray_create_func<btSoftBodyRigidBodyCollisionConfiguration>(this, m_emptyCreateFunc, m_rayWorldCF, m_swappedRayWorldCF, p_proxyType0, p_proxyType1, true);
}

/* Process-wide hooks */

bool quovenContactAddedCallback(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_colObj0Wrap, int p_partId0, int p_index0, const btCollisionObjectWrapper *p_colObj1Wrap, int p_partId1, int p_index1) {
	// The second object is handed over as the possible mesh side, hence the exchanged wrappers.
	// Its normal is adjusted at inner triangle edges, so bodies do not catch on the seams of a
	// mesh.
	if (!p_colObj1Wrap->getCollisionShape()->isCompound()) {
		btAdjustInternalEdgeContacts(r_cp, p_colObj1Wrap, p_colObj0Wrap, p_partId1, p_index1);
	}
	return true;
}

btScalar calculateQuovenCombinedFriction(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	// The smaller friction wins, then loses its sign: 0.3 and 0.8 give 0.3, while -0.5 and 0.2
	// give 0.5.
	return std::fabs(MIN(p_body0->getFriction(), p_body1->getFriction()));
}

btScalar calculateQuovenCombinedRestitution(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	// Bounce adds up but stays within 0 to 1, so 0.7 and 0.6 give 1, not 1.3.
	return CLAMP(p_body0->getRestitution() + p_body1->getRestitution(), 0, 1);
}
