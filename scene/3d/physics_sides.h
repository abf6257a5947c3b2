#ifndef QV_PHYSICS_SIDES_H
#define QV_PHYSICS_SIDES_H

// What the 3D nodes here ask of the 3D physics nodes, which live in an
// area above this one: the clipped camera leaves a collision object out of
// its query and the skeleton gives its physical bones exceptions, both by
// the object's server body or area. Found behind a node with dynamic_cast.

#include "core/templates/rid.h"

// A 3D collision object (CollisionObject implements it).
class CollisionObjectSide {
public:
	virtual RID get_rid() const = 0;

protected:
	virtual ~CollisionObjectSide() {}
};

#endif // QV_PHYSICS_SIDES_H
