#ifndef QV_COLLISION_OBJECT_2D_H
#define QV_COLLISION_OBJECT_2D_H

// CollisionObject2D: the least of a 2D collision object that physics
// picking needs, until the physics nodes exist. It owns an area in the
// 2D world's physics space while inside the tree, follows its global
// transform, tags the area with its instance id and its canvas (the canvas
// layer's instance id, 0 on the viewport's own canvas), and holds shapes.
// A viewport that picks it calls the three picking callbacks: each calls
// the script method of the same name (when the script has one), then emits
// the matching signal. Without a 2D physics server it owns nothing.

#include "scene/2d/node_2d.h"
#include "scene/main/viewport_sides.h"

class Shape2D;

class CollisionObject2D : public Node2D, public PickTarget2D {
	QVCLASS(CollisionObject2D, Node2D);

	RID rid; // the area; owned; empty without a 2D physics server
	bool pickable = true;
	Vector<Ref<Shape2D>> shapes; // held while the area uses them

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	RID get_rid() const { return rid; }
	void add_shape(const Ref<Shape2D> &p_shape, const Transform2D &p_transform = Transform2D());
	void set_pickable(bool p_enabled);
	bool is_pickable() const { return pickable; }

	void _mouse_enter() override;
	void _mouse_exit() override;
	void _input_event(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape) override;

	CollisionObject2D();
	~CollisionObject2D() override;
};

#endif // QV_COLLISION_OBJECT_2D_H
