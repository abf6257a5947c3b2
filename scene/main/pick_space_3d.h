#ifndef QV_PICK_SPACE_3D_H
#define QV_PICK_SPACE_3D_H

// PickSpace3D: the ray query of a World's 3D physics space that physics
// object picking casts. STAND-IN until the 3D physics server has spaces:
// the space is the list of the 3D collision objects inside the world, each
// with box shapes centred on its origin; a ray meets the nearest box face.
// No collision layers (every object is on every layer), no areas apart from
// bodies, no exclusion list.

#include "core/math/transform.h"
#include "core/object/object.h"
#include "core/templates/vector.h"

class CollisionObject;

class PickSpace3D {
	Vector<CollisionObject *> objects; // inside the world, in the order they entered

public:
	struct RayResult {
		Vector3 position;
		Vector3 normal; // unit, facing the ray's origin
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	void add(CollisionObject *p_object);
	void remove(CollisionObject *p_object);
	// The first box face on the segment p_from-p_to; false when none.
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result) const;
};

#endif // QV_PICK_SPACE_3D_H
