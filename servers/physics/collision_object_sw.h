#ifndef QV_COLLISION_OBJECT_SW_H
#define QV_COLLISION_OBJECT_SW_H

// CollisionObjectSW: what 3D bodies and areas share: identity, layer and
// mask, an ordered list of shape entries (a shared shape under a local
// transform; an entry's index is its subindex everywhere), the world
// transform, and the space. While in a space every entry, disabled ones
// included, is one broadphase element whose box follows the entry's world
// bounds. Shape, shape transform and disabled-flag edits only queue the
// object on its server's pending list; the elements catch up in one go at
// the server's next shape update. Transform, layer, mask and space changes
// act at once.

#include "core/templates/self_list.h"
#include "core/templates/vector.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/shape_sw.h"

class SpaceSW;

class CollisionObjectSW : public ShapeOwnerSW {
public:
	// Pairs are ordered by it: an area always comes first.
	enum ObjectKind {
		KIND_AREA,
		KIND_BODY
	};

	// One shape entry.
	struct Shape {
		Transform xform; // local, in the object
		Transform xform_inv; // affine inverse of xform
		BroadPhaseSW::ID bpid = 0; // 0 = no element
		AABB aabb_cache; // world box at the last update, grown; zero until then
		real_t area_cache = 0; // the shape's measure scaled to world size
		ShapeSW *shape = nullptr; // not owned
		bool disabled = false;
	};

private:
	ObjectKind kind;
	RID self;
	ObjectID instance_id = 0; // attached scene object; 0 = none
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	Vector<Shape> shapes;
	SpaceSW *space = nullptr;
	Transform transform; // world
	Transform inverse_transform; // kept by the subclasses' transform setters
	bool _static = true; // the elements enter the broadphase as static
	bool ray_pickable = true;
	SelfList<CollisionObjectSW>::List *pending_shape_updates; // the server's; not owned
	SelfList<CollisionObjectSW> pending_shape_update_link;

	void _update_shapes();
	// Lets the space make the pairs it refused under the old layers.
	void _offer_refused_pairs();

protected:
	// The boxes stretched along p_motion (kinematic and fast bodies).
	void _update_shapes_with_motion(const Vector3 &p_motion);
	// Takes every entry out of the broadphase (they come back at the next update).
	void _unregister_shapes();

	QV_FORCE_INLINE void _set_transform(const Transform &p_transform, bool p_update_shapes = true) {
		transform = p_transform;
		if (p_update_shapes) {
			_update_shapes();
		}
	}
	QV_FORCE_INLINE void _set_inv_transform(const Transform &p_transform) { inverse_transform = p_transform; }
	void _set_static(bool p_static);

	virtual void _shapes_changed() = 0;
	void _set_space(SpaceSW *p_space);

	CollisionObjectSW(ObjectKind p_kind, SelfList<CollisionObjectSW>::List *p_pending_shape_updates);

public:
	// Refreshes the elements when in a space, then the subclass's handling.
	void _shape_changed() override;
	// Queues the object for the server's next shape update.
	void _queue_shape_update();
	// Called by the server's shape update.
	void _take_pending_shape_update();

	QV_FORCE_INLINE ObjectKind get_kind() const { return kind; }
	void set_self(const RID &p_self) { self = p_self; }
	QV_FORCE_INLINE RID get_self() const { return self; }

	void set_instance_id(ObjectID p_instance_id) { instance_id = p_instance_id; }
	QV_FORCE_INLINE ObjectID get_instance_id() const { return instance_id; }

	void add_shape(ShapeSW *p_shape, const Transform &p_transform = Transform(), bool p_disabled = false);
	void set_shape(int p_index, ShapeSW *p_shape);
	void set_shape_transform(int p_index, const Transform &p_transform);
	void set_shape_as_disabled(int p_index, bool p_disabled);

	QV_FORCE_INLINE int get_shape_count() const { return shapes.size(); }
	QV_FORCE_INLINE ShapeSW *get_shape(int p_index) const { return shapes[p_index].shape; }
	QV_FORCE_INLINE const Transform &get_shape_transform(int p_index) const { return shapes[p_index].xform; }
	QV_FORCE_INLINE const Transform &get_shape_inv_transform(int p_index) const { return shapes[p_index].xform_inv; }
	QV_FORCE_INLINE const AABB &get_shape_aabb(int p_index) const { return shapes[p_index].aabb_cache; }
	QV_FORCE_INLINE real_t get_shape_area(int p_index) const { return shapes[p_index].area_cache; }
	QV_FORCE_INLINE bool is_shape_set_as_disabled(int p_index) const { return shapes[p_index].disabled; }
	QV_FORCE_INLINE BroadPhaseSW::ID get_shape_broadphase_id(int p_index) const { return shapes[p_index].bpid; }

	QV_FORCE_INLINE const Transform &get_transform() const { return transform; }
	QV_FORCE_INLINE const Transform &get_inv_transform() const { return inverse_transform; }
	QV_FORCE_INLINE SpaceSW *get_space() const { return space; }

	// Both take effect at once (the object's shape-changed handling).
	void set_collision_layer(uint32_t p_layer);
	QV_FORCE_INLINE uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	QV_FORCE_INLINE uint32_t get_collision_mask() const { return collision_mask; }

	void set_ray_pickable(bool p_enable) { ray_pickable = p_enable; }
	QV_FORCE_INLINE bool is_ray_pickable() const { return ray_pickable; }

	void remove_shape(ShapeSW *p_shape) override;
	void remove_shape(int p_index);

	virtual void set_space(SpaceSW *p_space) = 0;

	QV_FORCE_INLINE bool is_static() const { return _static; }

	// This object's layer meets the other's mask, or the other way round.
	QV_FORCE_INLINE bool test_collision_mask(const CollisionObjectSW *p_other) const {
		return (collision_layer & p_other->collision_mask) || (p_other->collision_layer & collision_mask);
	}

	~CollisionObjectSW() override;
};

// Orders collision objects by creation.
struct CollisionObjectSWOrder {
	bool operator()(const CollisionObjectSW *p_a, const CollisionObjectSW *p_b) const { return p_a->get_owner_serial() < p_b->get_owner_serial(); }
};

#endif // QV_COLLISION_OBJECT_SW_H
