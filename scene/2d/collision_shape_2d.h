#ifndef QV_COLLISION_SHAPE_2D_H
#define QV_COLLISION_SHAPE_2D_H

// CollisionShape2D: gives its parent collision object one shape. Under a
// CollisionObject2D it holds one shape owner there (created when parented,
// removed when unparented) with its shape in it, keeps the owner's transform
// equal to its local transform and passes its flags on. Under any other
// parent it only stores its settings.

#include "scene/2d/collision_object_2d.h"
#include "scene/resources/shape_2d.h"

class CollisionShape2D : public Node2D {
	QVCLASS(CollisionShape2D, Node2D);

	Ref<Shape2D> shape;
	ShapeOwnerLink link; // holds the owner's settings too

	static void _fill_owner(Node2D *p_node);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const { return shape; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return link.disabled; }
	void set_one_way_collision(bool p_enable);
	bool is_one_way_collision_enabled() const { return link.one_way_collision; }
	void set_one_way_collision_margin(float p_margin);
	float get_one_way_collision_margin() const { return link.one_way_collision_margin; }
	void _shape_changed();

	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	String get_configuration_warning() const override;

	CollisionShape2D();
};

#endif // QV_COLLISION_SHAPE_2D_H
