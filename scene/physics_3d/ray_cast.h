#ifndef QV_RAY_CAST_H
#define QV_RAY_CAST_H

// RayCast: while enabled, casts one ray per physics frame from the node's
// origin to a point in its own space (so it moves, turns and scales with
// the node) through its world's space, and keeps the first hit. The
// collider is held by instance id, so a freed one reads as none. The
// parent collision object is left out while exclude_parent is set.

#include "scene/3d/spatial.h"
#include "scene/physics_common/ray_cast_state.h"

class RayCast : public Spatial {
	QVCLASS(RayCast, Spatial);

	RayCastState<Vector3> ray = RayCastState<Vector3>(Vector3(0, -1, 0));

	void _update_raycast_state();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return ray.enabled; }
	void set_cast_to(const Vector3 &p_point) { ray.cast_to = p_point; }
	Vector3 get_cast_to() const { return ray.cast_to; }
	bool is_colliding() const { return ray.hit.colliding; }
	void force_raycast_update() { _update_raycast_state(); }
	Object *get_collider() const { return ray.hit.get_collider(); }
	int get_collider_shape() const { return ray.hit.collider_shape; }
	Vector3 get_collision_point() const { return ray.hit.point; }
	Vector3 get_collision_normal() const { return ray.hit.normal; }

	void add_exception_rid(const RID &p_rid) { ray.exceptions.insert(p_rid); }
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid) { ray.exceptions.erase(p_rid); }
	void remove_exception(const Object *p_object);
	void clear_exceptions() { ray.exceptions.clear(); }

	void set_collision_mask(uint32_t p_mask) { ray.collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return ray.collision_mask; }
	void set_collision_mask_bit(int p_bit, bool p_value) { ray.set_collision_mask_bit(p_bit, p_value); }
	bool get_collision_mask_bit(int p_bit) const { return ray.get_collision_mask_bit(p_bit); }
	void set_exclude_parent_body(bool p_exclude);
	bool get_exclude_parent_body() const { return ray.exclude_parent_body; }
	void set_collide_with_areas(bool p_enable) { ray.collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return ray.collide_with_areas; }
	void set_collide_with_bodies(bool p_enable) { ray.collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return ray.collide_with_bodies; }
};

#endif // QV_RAY_CAST_H
