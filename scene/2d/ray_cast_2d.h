#ifndef QV_RAY_CAST_2D_H
#define QV_RAY_CAST_2D_H

// RayCast2D: casts one ray through its world's physics space once per
// physics frame (before the scripts' _physics_process) and keeps the first
// hit. The ray runs from the node's global origin to cast_to, given in the
// node's own coordinates; the parent collision object is left out by
// default.

#include "scene/2d/node_2d.h"
#include "scene/physics_common/ray_cast_node.h"

class CollisionObject2D;

class RayCast2D : public RayCastNode<RayCast2D, Node2D, Vector2, CollisionObject2D> {
	QVCLASS(RayCast2D, Node2D);

protected:
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	// Casts at once, as each physics frame does while enabled.
	void force_raycast_update();

	RayCast2D() :
			RayCastNode(Vector2(0, 50)) {}
	~RayCast2D() override;
};

#endif // QV_RAY_CAST_2D_H
