#ifndef QV_RAY_CAST_HIT_H
#define QV_RAY_CAST_HIT_H

// What a ray-cast node (2D or 3D) keeps of its last query: the first hit,
// with the collider held by instance id so that a freed one reads as none.
// The node runs the query through its own dimension's space.

#include "core/object/object.h"

template <class T_Vector>
struct RayCastHit {
	bool colliding = false;
	ObjectID collider_id = 0; // 0 after a miss
	int collider_shape = 0; // 0 after a miss
	T_Vector point; // of the last hit; a miss keeps it
	T_Vector normal; // of the last hit; a miss keeps it

	// Takes a query's answer (a 2D or 3D ray result, read only on a hit).
	template <class T_Result>
	void take(bool p_hit, const T_Result &p_result) {
		colliding = p_hit;
		if (p_hit) {
			collider_id = p_result.collider_id;
			point = p_result.position;
			normal = p_result.normal;
			collider_shape = p_result.shape;
		} else {
			collider_id = 0;
			collider_shape = 0;
		}
	}

	Object *get_collider() const {
		return collider_id ? ObjectDB::get_instance(collider_id) : nullptr;
	}
};

#endif // QV_RAY_CAST_HIT_H
