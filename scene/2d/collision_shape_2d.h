#ifndef QV_COLLISION_SHAPE_2D_H
#define QV_COLLISION_SHAPE_2D_H

// CollisionShape2D: gives its parent collision object one shape. Under a
// CollisionObject2D it holds one shape owner there (created when parented,
// removed when unparented) with its shape in it, keeps the owner's transform
// equal to its local transform and passes its flags on. Under any other
// parent it only stores its settings.

#include "scene/2d/node_2d.h"
#include "scene/resources/shape_2d.h"

class CollisionObject2D;

class CollisionShape2D : public Node2D {
	QVCLASS(CollisionShape2D, Node2D);

	Ref<Shape2D> shape;
	bool disabled = false;
	bool one_way_collision = false;
	float one_way_collision_margin = 1.0;
	CollisionObject2D *parent = nullptr; // set between parented and unparented, when the parent collides
	uint32_t owner_id = 0; // our owner on parent; meaningful only while parent is set

	void _update_in_shape_owner(bool p_xform_only = false);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const { return shape; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	void set_one_way_collision(bool p_enable);
	bool is_one_way_collision_enabled() const { return one_way_collision; }
	void set_one_way_collision_margin(float p_margin);
	float get_one_way_collision_margin() const { return one_way_collision_margin; }
	void _shape_changed();

	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	String get_configuration_warning() const override;

	CollisionShape2D();
};

#endif // QV_COLLISION_SHAPE_2D_H
