#ifndef QV_RAY_CAST_NODE_H
#define QV_RAY_CAST_NODE_H

// The base of the 2D and the 3D ray-cast node, between the node and its
// dimension's spatial node: it holds the ray's state and gives both nodes
// the accessors that only read or write it. The node T_Self keeps what
// touches its own dimension (the cast, and whatever else switching on
// does); it is also the class the accessors are bound in (see own).

#include "scene/physics_common/bound_in.h"
#include "scene/physics_common/ray_cast_state.h"

template <class T_Self, class T_Base, class T_Vector, class T_CollisionObject>
class RayCastNode : public T_Base {
protected:
	RayCastState<T_Vector> ray;

	explicit RayCastNode(const T_Vector &p_cast_to) :
			ray(p_cast_to) {}

	// The accessors from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

	// T_Self's notification hook (QVCLASS finds it here): the tree and the
	// physics frame, where the node casts through force_raycast_update.
	void _notification(int p_what) { ray.template notification<T_CollisionObject>(static_cast<T_Self *>(this), p_what); }

public:
	bool is_enabled() const { return ray.enabled; }
	void set_cast_to(const T_Vector &p_point) { ray.cast_to = p_point; }
	T_Vector get_cast_to() const { return ray.cast_to; }
	bool is_colliding() const { return ray.hit.colliding; }
	Object *get_collider() const { return ray.hit.get_collider(); }
	int get_collider_shape() const { return ray.hit.collider_shape; }
	T_Vector get_collision_point() const { return ray.hit.point; }
	T_Vector get_collision_normal() const { return ray.hit.normal; }

	void add_exception_rid(const RID &p_rid) { ray.exceptions.insert(p_rid); }
	void add_exception(const Object *p_object) { ray.template add_exception<T_CollisionObject>(p_object); }
	void remove_exception_rid(const RID &p_rid) { ray.exceptions.erase(p_rid); }
	void remove_exception(const Object *p_object) { ray.template remove_exception<T_CollisionObject>(p_object); }
	void clear_exceptions() { ray.exceptions.clear(); }

	void set_collision_mask(uint32_t p_mask) { ray.collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return ray.collision_mask; }
	void set_collision_mask_bit(int p_bit, bool p_value) { ray.set_collision_mask_bit(p_bit, p_value); }
	bool get_collision_mask_bit(int p_bit) const { return ray.get_collision_mask_bit(p_bit); }

	void set_exclude_parent_body(bool p_exclude) { ray.template set_exclude_parent_body<T_CollisionObject>(this, p_exclude); }
	bool get_exclude_parent_body() const { return ray.exclude_parent_body; }
	void set_collide_with_areas(bool p_enable) { ray.collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return ray.collide_with_areas; }
	void set_collide_with_bodies(bool p_enable) { ray.collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return ray.collide_with_bodies; }
};

#endif // QV_RAY_CAST_NODE_H
