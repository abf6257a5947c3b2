#include "scene/physics_3d/spring_arm.h"

#include "core/object/class_db.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

void SpringArm::set_shape(const Ref<Shape> &p_shape) {
	if (p_shape == shape) {
		return;
	}
	shape = p_shape;
}

// The fraction is not clamped: a ray hit nearer than the margin puts the
// children behind the origin.
void SpringArm::process_spring() {
	// Outside a world, or while the server refuses queries, the children
	// stay where they are.
	const Ref<World> world = get_world();
	ERR_FAIL_COND(world.is_null());
	PhysicsDirectSpaceState *dss = PhysicsServer::get_singleton()->space_get_direct_state(world->get_space());
	ERR_FAIL_COND(!dss);
	real_t motion_delta = 1;
	real_t motion_delta_unsafe = 1;
	const Transform gt = get_global_transform();
	const Vector3 cast_direction = gt.basis.xform(Vector3(0, 0, 1));
	const Vector3 motion = cast_direction * spring_length;
	if (shape.is_null()) {
		// A zero length has no cast to scale: a hit where the ray starts (the
		// origin inside a body) gave (distance - margin) / 0 = -inf, and
		// 0 * -inf put the children at nan.
		PhysicsDirectSpaceState::RayResult r;
		if (spring_length != 0 && dss->intersect_ray(gt.origin, gt.origin + motion, r, excluded_objects, mask, true, false, false)) {
			const float distance = (r.position - gt.origin).length();
			motion_delta = (distance - margin) / spring_length;
		}
	} else {
		dss->cast_motion(shape->get_rid(), gt, motion, 0, motion_delta, motion_delta_unsafe, excluded_objects, mask, true, false, nullptr);
	}
	current_spring_length = spring_length * motion_delta;
	const Vector3 point = gt.origin + cast_direction * (spring_length * motion_delta);
	for (int i = get_child_count() - 1; i >= 0; i--) {
		Spatial *child = Object::cast_to<Spatial>(get_child(i));
		if (child) {
			child->set_global_transform(Transform(child->get_global_transform().basis, point));
		}
	}
}

void SpringArm::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_physics_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_physics_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			process_spring();
			break;
		default:
			break;
	}
}

void SpringArm::_bind_methods() {
	ClassDB::bind_method("get_hit_length", &SpringArm::get_hit_length);
	ClassDB::bind_method("set_length", &SpringArm::set_length);
	ClassDB::bind_method("get_length", &SpringArm::get_length);
	ClassDB::bind_method("set_shape", &SpringArm::set_shape);
	ClassDB::bind_method("get_shape", &SpringArm::get_shape);
	ClassDB::bind_method("add_excluded_object", &SpringArm::add_excluded_object);
	ClassDB::bind_method("remove_excluded_object", &SpringArm::remove_excluded_object);
	ClassDB::bind_method("clear_excluded_objects", &SpringArm::clear_excluded_objects);
	ClassDB::bind_method("set_collision_mask", &SpringArm::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &SpringArm::get_collision_mask);
	ClassDB::bind_method("set_margin", &SpringArm::set_margin);
	ClassDB::bind_method("get_margin", &SpringArm::get_margin);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spring_length"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin"), "set_margin", "get_margin");
}
