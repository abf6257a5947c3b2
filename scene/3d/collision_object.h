#ifndef QV_COLLISION_OBJECT_H
#define QV_COLLISION_OBJECT_H

// CollisionObject: the least of a 3D collision object that physics picking
// needs. STAND-IN until the 3D nodes exist: its transform is set directly
// (no 3D parent chain), its shapes are boxes centred on its origin, and
// inside the tree it is listed in its world's pick space. What picking
// calls on it (_input_event, _mouse_enter, _mouse_exit) reaches the script
// methods of the same names, then the signals "input_event",
// "mouse_entered" and "mouse_exited". It has no physics-server body:
// get_rid answers an empty handle.

#include "core/math/transform.h"
#include "core/object/reference.h"
#include "scene/main/node.h"
#include "scene/main/viewport_sides.h"
#include "scene/resources/pick_space_3d.h"

class InputEvent;
class World;

class CollisionObject : public Node, public PickTarget3D, public PickBody3D {
	QVCLASS(CollisionObject, Node);

	Transform global_transform;
	bool capture_input_on_drag = false;
	Vector<Vector3> box_shapes; // half extents; the shape index is the position
	Ref<World> world; // the world whose space lists it, while inside the tree

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_global_transform(const Transform &p_transform) { global_transform = p_transform; }
	Transform get_global_transform() const override { return global_transform; }
	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const override { return capture_input_on_drag; }
	// Adds a box shape; returns its index.
	int add_box_shape(const Vector3 &p_half_extents);
	const Vector<Vector3> &get_box_shapes() const override { return box_shapes; }
	// The physics-server body.
	RID get_rid() const { return RID(); }

	void _input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) override;
	void _mouse_enter() override;
	void _mouse_exit() override;

	CollisionObject();
	~CollisionObject() override;
};

#endif // QV_COLLISION_OBJECT_H
