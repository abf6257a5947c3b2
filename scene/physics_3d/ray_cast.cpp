/*
 * Casts a ray from the node's origin through the physics space of its world and stores the outcome
 * for scripts to read. The settings and the last hit live in the ray member, which comes from the
 * shared template base; the code here adds what is particular to 3D. A cast reads the world, the
 * global transform and the settings, asks the space's direct state, and hands the answer to
 * ray.hit, where the bound getters find it.
 */
#include "scene/physics_3d/ray_cast.h"

#include "core/object/class_db.h"
#include "scene/physics_3d/collision_object.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

void RayCast::set_enabled(bool p_enabled) {
	ray.set_enabled(this, p_enabled);
}

// Does not look at the enabled flag, so a disabled node can still be cast by hand. The new result
// is in place when the call returns.
void RayCast::force_raycast_update() {
	_update_raycast_state();
}

void RayCast::_update_raycast_state() {
	const Ref<World> w3d = get_world();
	// Without a world or a direct state the cast stops before ray.hit.take, so the previous result
	// stays as it was.
	ERR_FAIL_COND(w3d.is_null());
	PhysicsDirectSpaceState *dss = PhysicsServer::get_singleton()->space_get_direct_state(w3d->get_space());
	ERR_FAIL_COND(!dss);
	const Transform gt = get_global_transform();
	// Never an empty ray.
	const Vector3 to = ray.cast_to == Vector3() ? Vector3(0, 0.01, 0) : ray.cast_to;
	PhysicsDirectSpaceState::RayResult rr;
	// Both ends are given in world space. With the node at (0, 5, 0), unrotated, and cast_to (0,
	// -1, 0), the ray runs to (0, 4, 0); a vertical scale of 2 stretches it to (0, 3, 0).
	const bool found = dss->intersect_ray(gt.origin, gt.xform(to), rr, ray.exceptions, ray.collision_mask, ray.collide_with_bodies, ray.collide_with_areas, false);
	// Called on a miss too, with found false.
	ray.hit.take(found, rr);
}

void RayCast::_bind_methods() {
	ClassDB::bind_method("set_enabled", &RayCast::set_enabled);
	// For an inherited method, &RayCast::name has the type of a pointer to the base's member, so
	// those pass through own(); the two methods declared in RayCast itself are bound directly.
	ClassDB::bind_method("is_enabled", own(&RayCast::is_enabled));
	ClassDB::bind_method("set_cast_to", own(&RayCast::set_cast_to));
	ClassDB::bind_method("get_cast_to", own(&RayCast::get_cast_to));
	ClassDB::bind_method("is_colliding", own(&RayCast::is_colliding));
	ClassDB::bind_method("force_raycast_update", &RayCast::force_raycast_update);
	ClassDB::bind_method("get_collider", own(&RayCast::get_collider));
	ClassDB::bind_method("get_collider_shape", own(&RayCast::get_collider_shape));
	ClassDB::bind_method("get_collision_point", own(&RayCast::get_collision_point));
	ClassDB::bind_method("get_collision_normal", own(&RayCast::get_collision_normal));
	ClassDB::bind_method("add_exception_rid", own(&RayCast::add_exception_rid));
	ClassDB::bind_method("add_exception", own(&RayCast::add_exception));
	ClassDB::bind_method("remove_exception_rid", own(&RayCast::remove_exception_rid));
	ClassDB::bind_method("remove_exception", own(&RayCast::remove_exception));
	ClassDB::bind_method("clear_exceptions", own(&RayCast::clear_exceptions));
	ClassDB::bind_method("set_collision_mask", own(&RayCast::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&RayCast::get_collision_mask));
	ClassDB::bind_method("set_collision_mask_bit", own(&RayCast::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&RayCast::get_collision_mask_bit));
	ClassDB::bind_method("set_exclude_parent_body", own(&RayCast::set_exclude_parent_body));
	ClassDB::bind_method("get_exclude_parent_body", own(&RayCast::get_exclude_parent_body));
	ClassDB::bind_method("set_collide_with_areas", own(&RayCast::set_collide_with_areas));
	ClassDB::bind_method("is_collide_with_areas_enabled", own(&RayCast::is_collide_with_areas_enabled));
	ClassDB::bind_method("set_collide_with_bodies", own(&RayCast::set_collide_with_bodies));
	ClassDB::bind_method("is_collide_with_bodies_enabled", own(&RayCast::is_collide_with_bodies_enabled));

	// Properties name their setter and getter by string, so these must match the names bound
	// above.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exclude_parent"), "set_exclude_parent_body", "get_exclude_parent_body");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "cast_to"), "set_cast_to", "get_cast_to");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Collide With", "collide_with");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_areas", "is_collide_with_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
}
