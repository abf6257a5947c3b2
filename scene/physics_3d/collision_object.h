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
#include "scene/physics_common/shape_owners.h"
#include "scene/resources/shape.h"

class InputEvent;

class CollisionObject : public Spatial, public PickTarget3D, public CollisionObjectSide {
	QVCLASS(CollisionObject, Spatial);

public:
	struct ShapeData {
		struct ShapeBase {
			Ref<Shape> shape; // held while the server uses it
			int index = 0; // position in the server object's shape list
		};
		using Entry = ShapeBase; // the name the shape owner table knows it by
		Object *owner = nullptr; // who made the owner; never dereferenced here
		Transform transform; // local transform of every shape of the owner
		Vector<ShapeBase> shapes; // in insertion order
		bool disabled = false;
	};

private:
	bool area; // the server object is an area (else a body); fixed
	RID rid; // the server body or area; owned, fixed
	ShapeOwners<ShapeData> shapes; // owner id -> owner, walked in ascending id order; mirrors the server list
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
	bool is_area() const { return area; }

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const { return ray_pickable; }
	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const override { return capture_input_on_drag; }
	Transform get_global_transform() const override { return Spatial::get_global_transform(); }

	uint32_t create_shape_owner(Object *p_owner);
	void remove_shape_owner(uint32_t owner);
	Array _get_shape_owners() const;
	void shape_owner_set_transform(uint32_t p_owner, const Transform &p_transform);
	Transform shape_owner_get_transform(uint32_t p_owner) const;
	Object *shape_owner_get_owner(uint32_t p_owner) const;
	void shape_owner_set_disabled(uint32_t p_owner, bool p_disabled);
	bool is_shape_owner_disabled(uint32_t p_owner) const;
	void shape_owner_add_shape(uint32_t p_owner, const Ref<Shape> &p_shape);
	int shape_owner_get_shape_count(uint32_t p_owner) const;
	Ref<Shape> shape_owner_get_shape(uint32_t p_owner, int p_shape) const;
	int shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const;
	void shape_owner_remove_shape(uint32_t p_owner, int p_shape);
	void shape_owner_clear_shapes(uint32_t p_owner);
	uint32_t shape_find_owner(int p_shape_index) const;

	String get_configuration_warning() const override;

	void _input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) override;
	void _mouse_enter() override;
	void _mouse_exit() override;

	~CollisionObject() override;
};

DECLARE_RELOCATABLE(CollisionObject::ShapeData::ShapeBase);

#endif // QV_COLLISION_OBJECT_H
