#ifndef QV_COLLISION_OBJECT_H
#define QV_COLLISION_OBJECT_H

// CollisionObject: the common base of the 3D bodies and the area. It owns
// one body or area of the 3D physics server for its whole life (the
// subclass makes it, this class frees it), keeps it in its world's space at
// its global transform while inside a world, and ray-pickable only while
// visible. Shapes come in shape owners (one per shape node); every shape is
// mirrored into the server object's shape list, whose indices stay dense.
//
// A viewport that picks it calls the three picking callbacks: each calls
// the script method of the same name (when the script has one), then emits
// the matching signal.

#include "core/math/transform.h"
#include "core/templates/map.h"
#include "scene/3d/physics_sides.h"
#include "scene/3d/spatial.h"
#include "scene/main/viewport_sides.h"
#include "scene/physics_common/collision_object_node.h"
#include "scene/resources/shape.h"
#include "servers/physics_server.h"

class InputEvent;

class CollisionObject : public CollisionObjectNode<CollisionObject, Spatial, PhysicsServer, ShapeOwnerData<Ref<Shape>, Transform>, Transform, Ref<Shape>>, public PickTarget3D, public CollisionObjectSide {
	QVCLASS(CollisionObject, Spatial);

public:
	using ShapeData = ShapeOwnerData<Ref<Shape>, Transform>;

private:
	bool capture_input_on_drag = false;
	bool ray_pickable = true;

	void _update_pickable();
	void _push_transform();

protected:
	CollisionObject(RID p_rid, bool p_area);
	void _notification(int p_what);
	static void _bind_methods();

public:
	RID get_rid() const override { return rid; }

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const { return ray_pickable; }
	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const override { return capture_input_on_drag; }
	Transform get_global_transform() const override { return Spatial::get_global_transform(); }

	Transform shape_owner_get_transform(uint32_t p_owner) const;
	Ref<Shape> shape_owner_get_shape(uint32_t p_owner, int p_shape) const;

	void _input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) override;
	void _mouse_enter() override;
	void _mouse_exit() override;

	~CollisionObject() override;
};

#endif // QV_COLLISION_OBJECT_H
