/*
 * Adapts an octree of collision objects to the broad phase interface: most calls go straight to
 * the octree under the same element id. What is added here is the mapping from an object's kind
 * and static flag to the octree's pair type and mask, and the route for pair events. The octree
 * calls two static functions with this object as context, and they pass the event on to the
 * callbacks and userdata set from outside.
 */
#include "servers/physics/broad_phase_octree.h"

#include "servers/physics/collision_object_sw.h"

// Null until a factory is assigned, so that has to happen before anything calls through it.
BroadPhaseSW::CreateFunction BroadPhaseSW::create_func = nullptr;

namespace {

// Every element of a non-static object pairs with elements of either kind.
const uint32_t octree_pair_mask_3d = 0xFFFFF;

// One bit per kind: kind 0 gives 1, kind 1 gives 2. The mask above covers bits 0 to 19, so a kind
// of 20 would give 0x100000 and match nothing.
uint32_t octree_pair_type_3d(const CollisionObjectSW *p_object) {
	return 1 << p_object->get_kind();
}

} // namespace

// A new element has an empty box and is not pairable, with mask 0, the same state set_static(id,
// true) gives. It needs move for its real bounds and set_static(id, false) to become pairable.
BroadPhaseSW::ID BroadPhaseOctree::create(CollisionObjectSW *p_object, int p_subindex) {
	return octree.create(p_object, AABB(), p_subindex, false, octree_pair_type_3d(p_object), 0);
}

void BroadPhaseOctree::move(ID p_id, const AABB &p_aabb) {
	octree.move(p_id, p_aabb);
}

void BroadPhaseOctree::set_static(ID p_id, bool p_static) {
	CollisionObjectSW *it = octree.get(p_id);
	if (!it) {
		return; // the octree reported the unknown id
	}
	// A static element keeps its type bit and loses only its mask, so the full mask of a
	// non-static element still matches it, while two static ones have no mask to match with.
	octree.set_pairable(p_id, !p_static, octree_pair_type_3d(it), p_static ? 0 : octree_pair_mask_3d);
}

void BroadPhaseOctree::remove(ID p_id) {
	octree.erase(p_id);
}

void BroadPhaseOctree::offer_refused_pairs(ID p_id) {
	octree.offer_refused_pairs(p_id);
}

CollisionObjectSW *BroadPhaseOctree::get_object(ID p_id) const {
	CollisionObjectSW *it = octree.get(p_id);
	ERR_FAIL_COND_V(!it, NULL); // NULL, so the report reads "Returned: __null"
	return it;
}

// Static is not stored separately; it is the inverse of the octree's pairable flag.
bool BroadPhaseOctree::is_static(ID p_id) const {
	return !octree.is_pairable(p_id);
}

int BroadPhaseOctree::get_subindex(ID p_id) const {
	return octree.get_subindex(p_id);
}

int BroadPhaseOctree::cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_point(p_point, p_results, p_max_results, p_result_indices);
}

int BroadPhaseOctree::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_segment(p_from, p_to, p_results, p_max_results, p_result_indices);
}

int BroadPhaseOctree::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_aabb(p_aabb, p_results, p_max_results, p_result_indices);
}

void *BroadPhaseOctree::_pair_callback(void *p_self, OctreeElementID p_id_A, CollisionObjectSW *p_object_A, int p_subindex_A, OctreeElementID p_id_B, CollisionObjectSW *p_object_B, int p_subindex_B) {
	BroadPhaseOctree *bpo = static_cast<BroadPhaseOctree *>(p_self);
	if (!bpo->pair_callback) {
		return nullptr;
	}
	// The returned pointer is the pair's data, which _unpair_callback receives as p_pair_data.
	return bpo->pair_callback(p_object_A, p_subindex_A, p_object_B, p_subindex_B, bpo->pair_userdata);
}

void BroadPhaseOctree::_unpair_callback(void *p_self, OctreeElementID p_id_A, CollisionObjectSW *p_object_A, int p_subindex_A, OctreeElementID p_id_B, CollisionObjectSW *p_object_B, int p_subindex_B, void *p_pair_data) {
	BroadPhaseOctree *bpo = static_cast<BroadPhaseOctree *>(p_self);
	if (!bpo->unpair_callback) {
		return;
	}
	bpo->unpair_callback(p_object_A, p_subindex_A, p_object_B, p_subindex_B, p_pair_data, bpo->unpair_userdata);
}

// Only stores the pointers: pairs made earlier are not replayed, and p_userdata stays the
// caller's.
void BroadPhaseOctree::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseOctree::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseSW *BroadPhaseOctree::_create() {
	return memnew(BroadPhaseOctree);
}

BroadPhaseOctree::BroadPhaseOctree() :
		octree(1.0) {
	// The octree holds a raw pointer to this object, so a bytewise copy or a move would leave
	// events going to the old address.
	octree.set_pair_callback(_pair_callback, this);
	octree.set_unpair_callback(_unpair_callback, this);
}
