#ifndef QV_COLLISION_OBJECT_2D_SW_H
#define QV_COLLISION_OBJECT_2D_SW_H

// CollisionObject2DSW: what bodies and areas share: shape entries (a shared
// shape under a local transform; an entry's index is its subindex
// everywhere), the world transform, layer and mask, and the space. While
// in a space every enabled entry is one broadphase element whose rectangle
// follows the entry's world bounds. Shape edits are applied in one go
// before the next step, through the server's pending update list.

#include "core/templates/self_list.h"
#include "core/templates/vector.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/shape_2d_sw.h"

class Space2DSW;

class CollisionObject2DSW : public ShapeOwner2DSW {
public:
	enum Type {
		TYPE_AREA,
		TYPE_BODY
	};

private:
	Type type;
	RID self;
	ObjectID instance_id = 0; // attached scene object; 0 = none
	ObjectID canvas_instance_id = 0; // attached canvas; 0 = none
	bool pickable = true;

public:
	// One shape entry; moved by byte copy inside the entry array.
	struct Shape {
		Transform2D xform;
		Transform2D xform_inv; // affine inverse of xform
		BroadPhase2DSW::ID bpid = 0; // 0 = no element
		Rect2 aabb_cache; // world bounds last given to the broadphase
		Shape2DSW *shape = nullptr; // not owned
		Variant metadata;
		bool disabled = false;
		bool one_way_collision = false;
		float one_way_collision_margin = 0;
	};

private:

	Vector<Shape> shapes;
	Space2DSW *space = nullptr;
	Transform2D transform;
	Transform2D inv_transform;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	bool _static; // elements enter the broadphase as static
	SelfList<CollisionObject2DSW> pending_shape_update_list;

	void _update_shapes();

protected:
	void _update_shapes_with_motion(const Vector2 &p_motion);
	void _unregister_shapes();

	QV_FORCE_INLINE void _set_transform(const Transform2D &p_transform, bool p_update_shapes = true) {
		transform = p_transform;
		if (p_update_shapes) {
			_update_shapes();
		}
	}
	QV_FORCE_INLINE void _set_inv_transform(const Transform2D &p_transform) { inv_transform = p_transform; }
	void _set_static(bool p_static);

	virtual void _shapes_changed() = 0;
	void _set_space(Space2DSW *p_space);

	CollisionObject2DSW(Type p_type);

public:
	void _shape_changed() override;

	QV_FORCE_INLINE Type get_type() const { return type; }
	void set_self(const RID &p_self) { self = p_self; }
	QV_FORCE_INLINE RID get_self() const { return self; }

	void set_instance_id(const ObjectID &p_instance_id) { instance_id = p_instance_id; }
	QV_FORCE_INLINE ObjectID get_instance_id() const { return instance_id; }
	void set_canvas_instance_id(const ObjectID &p_canvas_instance_id) { canvas_instance_id = p_canvas_instance_id; }
	QV_FORCE_INLINE ObjectID get_canvas_instance_id() const { return canvas_instance_id; }

	void add_shape(Shape2DSW *p_shape, const Transform2D &p_transform = Transform2D(), bool p_disabled = false);
	void set_shape(int p_index, Shape2DSW *p_shape);
	void set_shape_transform(int p_index, const Transform2D &p_transform);
	void set_shape_metadata(int p_index, const Variant &p_metadata);

	QV_FORCE_INLINE int get_shape_count() const { return shapes.size(); }
	// The index guard of the server's shape getters (the getters below trust
	// their callers), reported as p_function, the getter asked.
	bool has_shape_index(int p_index, const char *p_function) const {
		QV_REPORTS_FOR(p_function);
		ERR_FAIL_INDEX_V(p_index, shapes.size(), false);
		return true;
	}
	QV_FORCE_INLINE Shape2DSW *get_shape(int p_index) const { return shapes[p_index].shape; }
	QV_FORCE_INLINE const Transform2D &get_shape_transform(int p_index) const { return shapes[p_index].xform; }
	QV_FORCE_INLINE const Transform2D &get_shape_inv_transform(int p_index) const { return shapes[p_index].xform_inv; }
	QV_FORCE_INLINE const Rect2 &get_shape_aabb(int p_index) const { return shapes[p_index].aabb_cache; }
	QV_FORCE_INLINE const Variant &get_shape_metadata(int p_index) const { return shapes[p_index].metadata; }

	QV_FORCE_INLINE const Transform2D &get_transform() const { return transform; }
	QV_FORCE_INLINE const Transform2D &get_inv_transform() const { return inv_transform; }
	QV_FORCE_INLINE Space2DSW *get_space() const { return space; }

	void set_shape_as_disabled(int p_idx, bool p_disabled);
	QV_FORCE_INLINE bool is_shape_set_as_disabled(int p_idx) const { return shapes[p_idx].disabled; }

	void set_shape_as_one_way_collision(int p_idx, bool p_one_way, float p_margin) {
		// The server checks the index first; for a caller that does not, the
		// write below would crash the program on a missing shape.
		ERR_FAIL_INDEX(p_idx, shapes.size());
		shapes.write[p_idx].one_way_collision = p_one_way;
		shapes.write[p_idx].one_way_collision_margin = p_margin;
	}
	QV_FORCE_INLINE bool is_shape_set_as_one_way_collision(int p_idx) const { return shapes[p_idx].one_way_collision; }
	QV_FORCE_INLINE float get_shape_one_way_collision_margin(int p_idx) const { return shapes[p_idx].one_way_collision_margin; }

	// The broadphase re-tests the object's pairs under the new filter at once.
	void set_collision_mask(uint32_t p_mask) {
		collision_mask = p_mask;
		_shape_changed();
	}
	QV_FORCE_INLINE uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer) {
		collision_layer = p_layer;
		_shape_changed();
	}
	QV_FORCE_INLINE uint32_t get_collision_layer() const { return collision_layer; }

	void remove_shape(Shape2DSW *p_shape) override;
	void remove_shape(int p_index);

	virtual void set_space(Space2DSW *p_space) = 0;

	QV_FORCE_INLINE bool is_static() const { return _static; }

	void set_pickable(bool p_pickable) { pickable = p_pickable; }
	QV_FORCE_INLINE bool is_pickable() const { return pickable; }

	QV_FORCE_INLINE bool test_collision_mask(CollisionObject2DSW *p_other) const {
		return collision_layer & p_other->collision_mask || p_other->collision_layer & collision_mask;
	}

	~CollisionObject2DSW() override {}
};

DECLARE_RELOCATABLE(CollisionObject2DSW::Shape);

#endif // QV_COLLISION_OBJECT_2D_SW_H
