#ifndef QV_RAY_CAST_H
#define QV_RAY_CAST_H

// RayCast: while enabled, casts one ray per physics frame from the node's
// origin to a point in its own space (so it moves, turns and scales with
// the node) through its world's space, and keeps the first hit. The
// collider is held by instance id, so a freed one reads as none. The
// parent collision object is left out while exclude_parent is set.

#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "scene/3d/spatial.h"
#include "scene/physics_common/ray_cast_hit.h"

class RayCast : public Spatial {
	QVCLASS(RayCast, Spatial);

	bool enabled = false;
	RayCastHit<Vector3> hit; // of the last query
	Vector3 cast_to = Vector3(0, -1, 0);
	Set<RID> exceptions;
	uint32_t collision_mask = 1;
	bool exclude_parent_body = true;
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
	void set_cast_to(const Vector3 &p_point) { cast_to = p_point; }
	Vector3 get_cast_to() const { return cast_to; }
	bool is_colliding() const { return hit.colliding; }
	void force_raycast_update() { _update_raycast_state(); }
	Object *get_collider() const { return hit.get_collider(); }
	int get_collider_shape() const { return hit.collider_shape; }
	Vector3 get_collision_point() const { return hit.point; }
	Vector3 get_collision_normal() const { return hit.normal; }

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
};

#endif // QV_RAY_CAST_H
