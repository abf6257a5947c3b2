#ifndef QV_COLLISION_SHAPE_H
#define QV_COLLISION_SHAPE_H

// CollisionShape: gives one Shape resource to the collision object it is a
// direct child of. While its parent is a collision object it holds one
// shape owner there and keeps the owner's shape, transform (the node's
// local transform) and disabled flag in step with its own; under any other
// parent it only stores its properties. It can show its shape as a line
// mesh in a child MeshInstance, made only when _update_debug_shape is
// called, and take a convex shape from a sibling mesh.

#include "scene/physics_3d/collision_object.h"
#include "scene/resources/shape.h"

class CollisionShape : public Spatial {
	QVCLASS(CollisionShape, Spatial);

	Ref<Shape> shape; // registered as owned by this node, "changed" connected while set
	uint32_t owner_id = 0; // our owner on parent; meaningful only while parent is set
	CollisionObject *parent = nullptr; // the direct parent while it is a collision object
	ObjectID debug_shape = 0; // the MeshInstance child of the last _update_debug_shape; looked up, never trusted
	bool disabled = false;

	void _send_transform();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_shape(const Ref<Shape> &p_shape);
	Ref<Shape> get_shape() const { return shape; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }

	void make_convex_from_brothers();
	void resource_changed(const Ref<Resource> &p_res) {}
	void _shape_changed();
	void _update_debug_shape();

	String get_configuration_warning() const override;

	CollisionShape();
	~CollisionShape() override;
};

#endif // QV_COLLISION_SHAPE_H
