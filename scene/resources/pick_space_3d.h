#ifndef QV_PICK_SPACE_3D_H
#define QV_PICK_SPACE_3D_H

// PickSpace3D: the ray query of a World's 3D physics space that physics
// object picking casts. STAND-IN until the 3D physics server has spaces:
// the space is the list of the 3D collision objects inside the world, each
// with box shapes centred on its origin; a ray meets the nearest box face.
// No collision layers (every object is on every layer), no areas apart from
// bodies, no exclusion list. The collision objects are 3D nodes, an area
// above this one: the space reaches them through PickBody3D.

#include "core/math/transform.h"
#include "core/object/object.h"
#include "core/templates/vector.h"

// What the space asks of a listed object.
class PickBody3D {
public:
	virtual Transform get_global_transform() const = 0;
	virtual const Vector<Vector3> &get_box_shapes() const = 0; // half extents; the shape index is the position

protected:
	virtual ~PickBody3D() {}
};

class PickSpace3D {
	struct Entry {
		Object *object;
		const PickBody3D *body; // the same object's side
	};
	Vector<Entry> objects; // inside the world, in the order they entered

public:
	struct RayResult {
		Vector3 position;
		Vector3 normal; // unit, facing the ray's origin
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	// Lists an object that is a PickBody3D (any other is refused).
	void add(Object *p_object);
	void remove(Object *p_object);
	// The first box face on the segment p_from-p_to; false when none.
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result) const;
};

#endif // QV_PICK_SPACE_3D_H
