#ifndef QV_BROAD_PHASE_SW_H
#define QV_BROAD_PHASE_SW_H

// BroadPhaseSW: the broadphase of a 3D space. It keeps one box per shape of
// each collision object in the space (an element), tells the space when the
// boxes of two elements start and stop overlapping, and answers point,
// segment and box culls with the elements they touch. Every new space gets
// one from create_func, which the server sets when it is built.

#include "core/math/aabb.h"
#include "core/math/vector3.h"

class CollisionObjectSW;

class BroadPhaseSW {
public:
	typedef BroadPhaseSW *(*CreateFunction)();
	static CreateFunction create_func;

	typedef uint32_t ID; // 0 names no element

	// Returns what the space keeps with the pair (null: no pair object).
	typedef void *(*PairCallback)(CollisionObjectSW *p_object_A, int p_subindex_A, CollisionObjectSW *p_object_B, int p_subindex_B, void *p_userdata);
	// Gets the pointer the pair callback returned.
	typedef void (*UnpairCallback)(CollisionObjectSW *p_object_A, int p_subindex_A, CollisionObjectSW *p_object_B, int p_subindex_B, void *p_data, void *p_userdata);

	// A new element for shape p_subindex of the object, with an empty box:
	// it takes part in nothing until its first move.
	virtual ID create(CollisionObjectSW *p_object, int p_subindex = 0) = 0;
	virtual void move(ID p_id, const AABB &p_aabb) = 0;
	// Static elements only pair with elements that are not.
	virtual void set_static(ID p_id, bool p_static) = 0;
	virtual void remove(ID p_id) = 0;
	// Offers the space's pair callback again the element's overlapping
	// pairs it refused (returned null for), for when the reason it refused
	// them (the layers and masks) has changed.
	virtual void offer_refused_pairs(ID p_id) = 0;

	virtual CollisionObjectSW *get_object(ID p_id) const = 0;
	virtual bool is_static(ID p_id) const = 0;
	virtual int get_subindex(ID p_id) const = 0;

	// Each cull writes at most p_max_results elements (object and shape
	// index) and returns how many it wrote.
	virtual int cull_point(const Vector3 &p_point, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;
	virtual int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;
	virtual int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;

	virtual void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) = 0;
	virtual void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) = 0;

	// Once per step, after the solver.
	virtual void update() = 0;

	virtual ~BroadPhaseSW() {}
};

#endif // QV_BROAD_PHASE_SW_H
