#ifndef QV_RAY_CAST_H
#define QV_RAY_CAST_H

// RayCast: while enabled, casts one ray per physics frame from the node's
// origin to a point in its own space (so it moves, turns and scales with
// the node) through its world's space, and keeps the first hit. The
// collider is held by instance id, so a freed one reads as none. The
// parent collision object is left out while exclude_parent is set.

#include "scene/3d/spatial.h"
#include "scene/physics_common/ray_cast_node.h"

class CollisionObject;

class RayCast : public RayCastNode<RayCast, Spatial, Vector3, CollisionObject> {
	QVCLASS(RayCast, Spatial);

	// The ray update, which force_raycast_update and the physics frame run.
	void _update_raycast_state();

protected:
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	// Casts at once, as each physics frame does while enabled.
	void force_raycast_update();

	RayCast() :
			RayCastNode(Vector3(0, -1, 0)) {}
};

#endif // QV_RAY_CAST_H
