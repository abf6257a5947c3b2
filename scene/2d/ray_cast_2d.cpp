#include "scene/2d/ray_cast_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/world_2d.h"
#include "servers/physics_2d_server.h"

RayCast2D::~RayCast2D() {
	exceptions.clear();
}

void RayCast2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	update();
	if (is_inside_tree()) {
		set_physics_process_internal(p_enabled);
	}
	if (!p_enabled) {
		hit.colliding = false;
	}
}

void RayCast2D::add_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	if (const CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_object)) {
		exceptions.insert(co->get_rid());
	}
}

void RayCast2D::remove_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	if (const CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_object)) {
		exceptions.erase(co->get_rid());
	}
}

// Bit indices past 31 would shift out of the word: refused with a report.
void RayCast2D::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	collision_mask = p_value ? (collision_mask | (1u << p_bit)) : (collision_mask & ~(1u << p_bit));
}

bool RayCast2D::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

void RayCast2D::_apply_parent_exclusion() {
	const CollisionObject2D *co = Object::cast_to<CollisionObject2D>(get_parent());
	if (!co) {
		return;
	}
	if (exclude_parent_body) {
		exceptions.insert(co->get_rid());
	} else {
		exceptions.erase(co->get_rid());
	}
}

void RayCast2D::set_exclude_parent_body(bool p_exclude) {
	if (exclude_parent_body == p_exclude) {
		return;
	}
	exclude_parent_body = p_exclude;
	if (is_inside_tree()) {
		_apply_parent_exclusion();
	}
}

void RayCast2D::_update_raycast_state() {
	const Ref<World2D> w2d = get_world_2d();
	ERR_FAIL_COND(w2d.is_null());
	Physics2DDirectSpaceState *dss = Physics2DServer::get_singleton()->space_get_direct_state(w2d->get_space());
	ERR_FAIL_COND(!dss);
	const Transform2D gt = get_global_transform();
	// Never an empty ray.
	const Vector2 to = cast_to == Vector2() ? Vector2(0, 0.01) : cast_to;
	Physics2DDirectSpaceState::RayResult rr;
	const bool found = dss->intersect_ray(gt.get_origin(), gt.xform(to), rr, exceptions, collision_mask, collide_with_bodies, collide_with_areas);
	hit.take(found, rr);
}

void RayCast2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_physics_process_internal(enabled);
			_apply_parent_exclusion();
			break;
		case NOTIFICATION_EXIT_TREE:
			if (enabled) {
				set_physics_process_internal(false);
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (enabled) {
				_update_raycast_state();
			}
			break;
		default:
			break;
	}
}

void RayCast2D::_bind_methods() {
	ClassDB::bind_method("set_enabled", &RayCast2D::set_enabled);
	ClassDB::bind_method("is_enabled", &RayCast2D::is_enabled);
	ClassDB::bind_method("set_cast_to", &RayCast2D::set_cast_to);
	ClassDB::bind_method("get_cast_to", &RayCast2D::get_cast_to);
	ClassDB::bind_method("is_colliding", &RayCast2D::is_colliding);
	ClassDB::bind_method("force_raycast_update", &RayCast2D::force_raycast_update);
	ClassDB::bind_method("get_collider", &RayCast2D::get_collider);
	ClassDB::bind_method("get_collider_shape", &RayCast2D::get_collider_shape);
	ClassDB::bind_method("get_collision_point", &RayCast2D::get_collision_point);
	ClassDB::bind_method("get_collision_normal", &RayCast2D::get_collision_normal);
	ClassDB::bind_method("add_exception_rid", &RayCast2D::add_exception_rid);
	ClassDB::bind_method("add_exception", &RayCast2D::add_exception);
	ClassDB::bind_method("remove_exception_rid", &RayCast2D::remove_exception_rid);
	ClassDB::bind_method("remove_exception", &RayCast2D::remove_exception);
	ClassDB::bind_method("clear_exceptions", &RayCast2D::clear_exceptions);
	ClassDB::bind_method("set_collision_mask", &RayCast2D::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &RayCast2D::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &RayCast2D::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &RayCast2D::get_collision_mask_bit);
	ClassDB::bind_method("set_exclude_parent_body", &RayCast2D::set_exclude_parent_body);
	ClassDB::bind_method("get_exclude_parent_body", &RayCast2D::get_exclude_parent_body);
	ClassDB::bind_method("set_collide_with_areas", &RayCast2D::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &RayCast2D::is_collide_with_areas_enabled);
	ClassDB::bind_method("set_collide_with_bodies", &RayCast2D::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &RayCast2D::is_collide_with_bodies_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exclude_parent"), "set_exclude_parent_body", "get_exclude_parent_body");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "cast_to"), "set_cast_to", "get_cast_to");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Collide With", "collide_with");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_areas", "is_collide_with_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
}
