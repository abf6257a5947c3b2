#ifndef QV_BROAD_PHASE_OCTREE_H
#define QV_BROAD_PHASE_OCTREE_H

// BroadPhaseOctree: the broadphase of every built-in 3D space, over the
// engine's loose octree with pairing on (unit size 1). The adapter decides
// which elements can ever pair: an element's pair type is 1 shifted left by
// its object's kind (1 for an area, 2 for a body) and its pair mask is 0
// while its object is static and the low 20 bits otherwise, so two static
// elements never pair, and two shapes of one object never do. Layers and
// masks are left to the space's pair callback.

#include "core/math/octree.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/pooled_allocator_sw.h"

class BroadPhaseOctree : public BroadPhaseSW {
	PooledAllocatorSW::User pool_user; // outlives the octree's nodes
	Octree<CollisionObjectSW, true, PooledAllocatorSW> octree;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	static void *_pair_callback(void *p_self, OctreeElementID p_id_A, CollisionObjectSW *p_object_A, int p_subindex_A, OctreeElementID p_id_B, CollisionObjectSW *p_object_B, int p_subindex_B);
	static void _unpair_callback(void *p_self, OctreeElementID p_id_A, CollisionObjectSW *p_object_A, int p_subindex_A, OctreeElementID p_id_B, CollisionObjectSW *p_object_B, int p_subindex_B, void *p_pair_data);

public:
	ID create(CollisionObjectSW *p_object, int p_subindex = 0) override;
	void move(ID p_id, const AABB &p_aabb) override;
	void set_static(ID p_id, bool p_static) override;
	void remove(ID p_id) override;
	void offer_refused_pairs(ID p_id) override;

	CollisionObjectSW *get_object(ID p_id) const override;
	bool is_static(ID p_id) const override;
	int get_subindex(ID p_id) const override;

	int cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override;
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override;

	void update() override {}

	// The factory the server installs as create_func.
	static BroadPhaseSW *_create();

	BroadPhaseOctree();
};

#endif // QV_BROAD_PHASE_OCTREE_H
