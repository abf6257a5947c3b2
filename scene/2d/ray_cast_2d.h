#ifndef QV_RAY_CAST_2D_H
#define QV_RAY_CAST_2D_H

// RayCast2D: casts one ray through its world's physics space once per
// physics frame (before the scripts' _physics_process) and keeps the first
// hit. The ray runs from the node's global origin to cast_to, given in the
// node's own coordinates; the parent collision object is left out by
// default.

#include "core/templates/set.h"
#include "scene/2d/node_2d.h"
#include "scene/physics_common/ray_cast_hit.h"

class RayCast2D : public Node2D {
	QVCLASS(RayCast2D, Node2D);

	bool enabled = false; // casts every physics frame while inside the tree
	RayCastHit<Vector2> hit; // of the last query
	Set<RID> exceptions; // holds the parent too while exclude_parent_body is on
	uint32_t collision_mask = 1;
	bool exclude_parent_body = true;
	Vector2 cast_to = Vector2(0, 50);
	bool collide_with_areas = false;
	bool collide_with_bodies = true;

	void _update_raycast_state();
	void _apply_parent_exclusion();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	void set_cast_to(const Vector2 &p_point) { cast_to = p_point; }
	Vector2 get_cast_to() const { return cast_to; }
	bool is_colliding() const { return hit.colliding; }
	void force_raycast_update() { _update_raycast_state(); }
	Object *get_collider() const { return hit.get_collider(); }
	int get_collider_shape() const { return hit.collider_shape; }
	Vector2 get_collision_point() const { return hit.point; }
	Vector2 get_collision_normal() const { return hit.normal; }

	void add_exception_rid(const RID &p_rid) { exceptions.insert(p_rid); }
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid) { exceptions.erase(p_rid); }
	void remove_exception(const Object *p_object);
	void clear_exceptions() { exceptions.clear(); }

	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	void set_exclude_parent_body(bool p_exclude);
	bool get_exclude_parent_body() const { return exclude_parent_body; }
	void set_collide_with_areas(bool p_enable) { collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return collide_with_areas; }
	void set_collide_with_bodies(bool p_enable) { collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return collide_with_bodies; }

	~RayCast2D() override;
};

#endif // QV_RAY_CAST_2D_H
