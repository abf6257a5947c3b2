#ifndef QV_COLLISION_POLYGON_H
#define QV_COLLISION_POLYGON_H

// CollisionPolygon: gives its parent collision object a slab made of a 2D
// outline in the node's XY plane extruded `depth` along Z, centred on
// z = 0, as one convex shape per convex piece of the outline, all under the
// one shape owner the node holds in that parent. Under any other parent
// the node only keeps its settings.

#include "scene/physics_3d/collision_object.h"
#include "scene/3d/spatial.h"

class CollisionPolygon : public Spatial {
	QVCLASS(CollisionPolygon, Spatial);

	float depth = 1;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)); // fixed: follows neither outline nor depth
	Vector<Vector2> polygon;
	uint32_t owner_id = 0; // valid in `parent` only
	CollisionObject *parent = nullptr; // the direct parent while it is a collision object
	bool disabled = false;

	void _build_polygon();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	bool _is_editable_3d_polygon() const { return true; }

public:
	void set_depth(float p_depth);
	float get_depth() const { return depth; }
	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	virtual AABB get_item_rect() const { return aabb; }
	String get_configuration_warning() const override;

	CollisionPolygon();
};

#endif // QV_COLLISION_POLYGON_H
