/*
 * Declares the parts in roughly the order a pair meets them: filter, dispatcher, ray algorithm,
 * then the configurations that hand out its create functions. The dispatcher is built from one
 * configuration and copies the create function pointers into its own table, so that configuration
 * must outlive it. The create functions in turn serve many pairs, while each algorithm belongs to
 * one pair and keeps its manifold between steps.
 */
#ifndef QV_QUOVEN_COLLISION_PIPELINE_H
#define QV_QUOVEN_COLLISION_PIPELINE_H

// The pieces a space's Bullet world is built from so that Bullet follows
// the engine's rules: layer and mask in the broadphase, areas kept out of
// the narrow phase (ghost objects find their overlaps), the ray shape's own
// contact algorithm, and the process-wide material and contact hooks.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>

class btDiscreteDynamicsWorld;
class btPersistentManifold;
class btManifoldPoint;
struct btCollisionObjectWrapper;

// Once set on the pair cache, this replaces Bullet's built-in test, which wants group and mask to
// match in both directions, with one that accepts a match in either.
class QuovenFilterCallback : public btOverlapFilterCallback {
public:
	bool needBroadphaseCollision(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1) const override;
};

// Overrides both questions Bullet asks about a pair: whether to look for contacts at all, and
// whether found contacts should push.
class QuovenCollisionDispatcher : public btCollisionDispatcher {
public:
	explicit QuovenCollisionDispatcher(btCollisionConfiguration *p_configuration) :
			btCollisionDispatcher(p_configuration) {}
	bool needsCollision(const btCollisionObject *p_body0, const btCollisionObject *p_body1) override;
	bool needsResponse(const btCollisionObject *p_body0, const btCollisionObject *p_body1) override;
};

// Holds the owner of a ray shape at the ray's tip against one target.
class QuovenRayWorldAlgorithm : public btActivatingCollisionAlgorithm {
	// Null until the first processCollision unless a manifold was handed in at construction.
	btPersistentManifold *m_manifoldPtr;
	// Set when the algorithm requested the manifold itself; it decides both the release in the
	// destructor and whether getAllContactManifolds lists it.
	bool m_ownManifold = false;
	// True when the ray is the second object of the pair as Bullet passes it.
	bool m_isSwapped;

public:
	struct CreateFunc : public btCollisionAlgorithmCreateFunc {
		const btDiscreteDynamicsWorld *m_world;
		// The pointer is stored without being followed, which is why the world may still be
		// unconstructed at this point.
		explicit CreateFunc(const btDiscreteDynamicsWorld *p_world) :
				m_world(p_world) {}
		btCollisionAlgorithm *CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) override;
	};
	// Same as CreateFunc for the opposite order. Two types are needed because Bullet calls a
	// create function without saying which of the shapes matched.
	struct SwappedCreateFunc : public btCollisionAlgorithmCreateFunc {
		const btDiscreteDynamicsWorld *m_world;
		explicit SwappedCreateFunc(const btDiscreteDynamicsWorld *p_world) :
				m_world(p_world) {}
		btCollisionAlgorithm *CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) override;
	};

	QuovenRayWorldAlgorithm(const btDiscreteDynamicsWorld *p_world, btPersistentManifold *p_manifold, const btCollisionAlgorithmConstructionInfo &p_ci, const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1, bool p_swapped);
	~QuovenRayWorldAlgorithm() override;

	void processCollision(const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1, const btDispatcherInfo &p_info, btManifoldResult *r_result) override;
	// A fraction of 1 means no impact before the end of the step, so a ray pair does not shorten
	// the motion of either object.
	btScalar calculateTimeOfImpact(btCollisionObject *p_body0, btCollisionObject *p_body1, const btDispatcherInfo &p_info, btManifoldResult *r_result) override { return 1; }
	void getAllContactManifolds(btManifoldArray &r_manifolds) override;
};

// Both configurations route every pair with a ray shape to the ray
// algorithm; the world's memory exists (unconstructed) when they are made.
class QuovenCollisionConfiguration : public btDefaultCollisionConfiguration {
	// Both are owned here: allocated in the constructor, freed in the destructor, and shared by
	// all ray pairs of the dispatcher.
	btCollisionAlgorithmCreateFunc *m_rayWorldCF;
	btCollisionAlgorithmCreateFunc *m_swappedRayWorldCF;

public:
	QuovenCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info = btDefaultCollisionConstructionInfo());
	~QuovenCollisionConfiguration() override;
	btCollisionAlgorithmCreateFunc *getCollisionAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) override;
	btCollisionAlgorithmCreateFunc *getClosestPointsAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) override;
};

// Differs from QuovenCollisionConfiguration in its base, so pairs without a ray also get the soft
// body algorithms.
class QuovenSoftCollisionConfiguration : public btSoftBodyRigidBodyCollisionConfiguration {
	btCollisionAlgorithmCreateFunc *m_rayWorldCF;
	btCollisionAlgorithmCreateFunc *m_swappedRayWorldCF;

public:
	QuovenSoftCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info = btDefaultCollisionConstructionInfo());
	~QuovenSoftCollisionConfiguration() override;
	btCollisionAlgorithmCreateFunc *getCollisionAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) override;
	btCollisionAlgorithmCreateFunc *getClosestPointsAlgorithmCreateFunc(int p_proxyType0, int p_proxyType1) override;
};

// Bullet runs its contact-added hook only for contacts where at least one object carries the
// custom material callback flag.
bool quovenContactAddedCallback(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_colObj0Wrap, int p_partId0, int p_index0, const btCollisionObjectWrapper *p_colObj1Wrap, int p_partId1, int p_index1);
btScalar calculateQuovenCombinedFriction(const btCollisionObject *p_body0, const btCollisionObject *p_body1);
btScalar calculateQuovenCombinedRestitution(const btCollisionObject *p_body0, const btCollisionObject *p_body1);

#endif // QV_QUOVEN_COLLISION_PIPELINE_H
