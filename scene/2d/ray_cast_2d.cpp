/*
 * Casts the node's ray through the physics space of its world and hands the outcome to the shared
 * ray state. The setters and result getters come from the base template and work on that same
 * state, so a getter tells of the latest cast, not of the scene at the moment it is called. Only
 * the cast itself, the switch that enables it and the bindings are written here.
 */
#include "scene/2d/ray_cast_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/world_2d.h"
#include "servers/physics_2d_server.h"

RayCast2D::~RayCast2D() {
	ray.exceptions.clear();
}

void RayCast2D::set_enabled(bool p_enabled) {
	ray.set_enabled(this, p_enabled);
	update();
}

// Does not look at the enabled flag, so a script can cast on demand with a disabled ray, for
// instance after moving the node within a frame.
void RayCast2D::force_raycast_update() {
	const Ref<World2D> w2d = get_world_2d();
	// Without a world or a direct space state the call reports an error and returns before the
	// cast, leaving the previous result in place.
	ERR_FAIL_COND(w2d.is_null());
	Physics2DDirectSpaceState *dss = Physics2DServer::get_singleton()->space_get_direct_state(w2d->get_space());
	ERR_FAIL_COND(!dss);
	const Transform2D gt = get_global_transform();
	// Never an empty ray.
	const Vector2 to = ray.cast_to == Vector2() ? Vector2(0, 0.01) : ray.cast_to;
	Physics2DDirectSpaceState::RayResult rr;
	// Both ends are in global coordinates, so the node's rotation and scale act on the ray: from
	// (100,20) with neither, a cast_to of (0,50) ends at (100,70).
	const bool found = dss->intersect_ray(gt.get_origin(), gt.xform(to), rr, ray.exceptions, ray.collision_mask, ray.collide_with_bodies, ray.collide_with_areas);
	// A miss is handed over as well, with found false, so that an earlier hit is not mistaken for
	// a current one.
	ray.hit.take(found, rr);
}

void RayCast2D::_bind_methods() {
	ClassDB::bind_method("set_enabled", &RayCast2D::set_enabled);
	// A pointer to an inherited member has the base template's type, hence the wrapper around
	// these. The two methods this class declares itself are bound directly.
	ClassDB::bind_method("is_enabled", own(&RayCast2D::is_enabled));
	ClassDB::bind_method("set_cast_to", own(&RayCast2D::set_cast_to));
	ClassDB::bind_method("get_cast_to", own(&RayCast2D::get_cast_to));
	ClassDB::bind_method("is_colliding", own(&RayCast2D::is_colliding));
	ClassDB::bind_method("force_raycast_update", &RayCast2D::force_raycast_update);
	ClassDB::bind_method("get_collider", own(&RayCast2D::get_collider));
	ClassDB::bind_method("get_collider_shape", own(&RayCast2D::get_collider_shape));
	ClassDB::bind_method("get_collision_point", own(&RayCast2D::get_collision_point));
	ClassDB::bind_method("get_collision_normal", own(&RayCast2D::get_collision_normal));
	ClassDB::bind_method("add_exception_rid", own(&RayCast2D::add_exception_rid));
	ClassDB::bind_method("add_exception", own(&RayCast2D::add_exception));
	ClassDB::bind_method("remove_exception_rid", own(&RayCast2D::remove_exception_rid));
	ClassDB::bind_method("remove_exception", own(&RayCast2D::remove_exception));
	ClassDB::bind_method("clear_exceptions", own(&RayCast2D::clear_exceptions));
	ClassDB::bind_method("set_collision_mask", own(&RayCast2D::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&RayCast2D::get_collision_mask));
	ClassDB::bind_method("set_collision_mask_bit", own(&RayCast2D::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&RayCast2D::get_collision_mask_bit));
	ClassDB::bind_method("set_exclude_parent_body", own(&RayCast2D::set_exclude_parent_body));
	ClassDB::bind_method("get_exclude_parent_body", own(&RayCast2D::get_exclude_parent_body));
	ClassDB::bind_method("set_collide_with_areas", own(&RayCast2D::set_collide_with_areas));
	ClassDB::bind_method("is_collide_with_areas_enabled", own(&RayCast2D::is_collide_with_areas_enabled));
	ClassDB::bind_method("set_collide_with_bodies", own(&RayCast2D::set_collide_with_bodies));
	ClassDB::bind_method("is_collide_with_bodies_enabled", own(&RayCast2D::is_collide_with_bodies_enabled));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exclude_parent"), "set_exclude_parent_body", "get_exclude_parent_body");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "cast_to"), "set_cast_to", "get_cast_to");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Collide With", "collide_with");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_areas", "is_collide_with_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
}
