#ifndef QV_COLLISION_OBJECT_2D_H
#define QV_COLLISION_OBJECT_2D_H

// CollisionObject2D: the common base of the 2D bodies and the area. It owns
// one body or area of the 2D physics server for its whole life, keeps it in
// its world's space while inside the tree, at its global transform, with the
// canvas layer's instance id and a pick flag. Shapes come in shape owners
// (one per shape node or tile map quadrant); every shape is mirrored into
// the server object's shape list, whose indices stay contiguous.
//
// A viewport that picks it calls the three picking callbacks: each calls
// the script method of the same name (when the script has one), then emits
// the matching signal.

#include "core/templates/map.h"
#include "scene/2d/node_2d.h"
#include "scene/main/viewport_sides.h"
#include "scene/physics_common/collision_object_node.h"
#include "scene/resources/shape_2d.h"
#include "servers/physics_2d_server.h"

// One shape owner of a 2D collision object.
struct CollisionObject2DShapeData : ShapeOwnerData<Ref<Shape2D>, Transform2D> {
	using Shape = Entry;
	bool one_way_collision = false; // bodies only
	float one_way_collision_margin = 0; // bodies only
};

class CollisionObject2D : public CollisionObjectNode<CollisionObject2D, Node2D, Physics2DServer, CollisionObject2DShapeData, Transform2D, Ref<Shape2D>>, public PickTarget2D {
	QVCLASS(CollisionObject2D, Node2D);

public:
	using ShapeData = CollisionObject2DShapeData;

private:
	bool pickable = true; // the input_pickable property
	bool transform_push_disabled = false; // the kinematic body's sync-to-physics mode moves it

	void _update_pickable();
	void _push_transform();

protected:
	CollisionObject2D(RID p_rid, bool p_area);
	void _notification(int p_what);
	static void _bind_methods();

public:
	RID get_rid() const { return rid; }

	void set_pickable(bool p_enabled);
	bool is_pickable() const { return pickable; }
	void set_transform_push_disabled(bool p_disabled) { transform_push_disabled = p_disabled; }

	void get_shape_owners(List<uint32_t> *r_owners) const;

	Transform2D shape_owner_get_transform(uint32_t p_owner) const;

	void shape_owner_set_one_way_collision(uint32_t p_owner, bool p_enable);
	bool is_shape_owner_one_way_collision_enabled(uint32_t p_owner) const;
	void shape_owner_set_one_way_collision_margin(uint32_t p_owner, float p_margin);
	float get_shape_owner_one_way_collision_margin(uint32_t p_owner) const;

	Ref<Shape2D> shape_owner_get_shape(uint32_t p_owner, int p_shape) const;

	void _mouse_enter() override;
	void _mouse_exit() override;
	void _input_event(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape) override;

	~CollisionObject2D() override;
};

// What a shape node (collision shape, collision polygon) keeps of its shape
// owner on a collision object parent, with the settings it passes to it.
// The node fills the owner with its shapes itself.
struct ShapeOwnerLink {
	CollisionObject2D *parent = nullptr; // set between parented and unparented, when the parent collides
	uint32_t owner_id = 0; // our owner on parent; meaningful only while parent is set
	bool disabled = false;
	bool one_way_collision = false;
	float one_way_collision_margin = 1.0;

	// The shape node's notifications: parented creates the owner when the
	// new parent collides, p_fill puts the node's shapes in, and the owner
	// update follows (again on entering the tree); a local transform change
	// sends the transform alone; unparented removes the owner with its
	// shapes. Nothing is drawn: collision shapes are drawn only as a
	// debugging aid, which this run-time never turns on.
	void notification(Node2D *p_node, int p_what, void (*p_fill)(Node2D *));
	// Transform, disabled flag, one-way flag and margin, in this order.
	void update(const Node2D *p_node);
	void set_disabled(bool p_disabled);
	void set_one_way_collision(bool p_enable);
	void set_one_way_collision_margin(float p_margin);
};

#endif // QV_COLLISION_OBJECT_2D_H
