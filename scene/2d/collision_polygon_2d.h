#ifndef QV_COLLISION_POLYGON_2D_H
#define QV_COLLISION_POLYGON_2D_H

// CollisionPolygon2D: turns a polygon into shapes of its parent collision
// object: one convex shape per convex piece (solids), or one concave shape
// holding the closed outline as segments. Like the collision shape node it
// holds one shape owner on a CollisionObject2D parent and keeps the owner's
// transform and flags in line with itself.

#include "scene/2d/collision_object_2d.h"

class CollisionPolygon2D : public Node2D {
	QVCLASS(CollisionPolygon2D, Node2D);

public:
	enum BuildMode : int {
		BUILD_SOLIDS,
		BUILD_SEGMENTS,
	};

private:
	BuildMode build_mode = BUILD_SOLIDS;
	Vector<Vector2> polygon; // node-local points; not validated
	ShapeOwnerLink link; // holds the owner's settings too

	static void _fill_owner(Node2D *p_node);

	// Replaces every shape of the owner; only while it has a parent.
	void _build_polygon();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }
	void set_build_mode(BuildMode p_mode);
	BuildMode get_build_mode() const { return build_mode; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return link.disabled; }
	void set_one_way_collision(bool p_enable);
	bool is_one_way_collision_enabled() const { return link.one_way_collision; }
	void set_one_way_collision_margin(float p_margin);
	float get_one_way_collision_margin() const { return link.one_way_collision_margin; }

	String get_configuration_warning() const override;

	CollisionPolygon2D();
};

#endif // QV_COLLISION_POLYGON_2D_H
