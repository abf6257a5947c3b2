/*
 * Places one shape resource into the owner that the link holds on the parent collision object. The
 * shape gets there by two paths: the fill function when the node is parented, and set_shape when
 * it changes later. The node also listens to the resource's "changed" signal, and set_shape keeps
 * that connection on the current shape only.
 */
#include "scene/2d/collision_shape_2d.h"

#include "core/object/class_db.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/shape_2d.h"

CollisionShape2D::CollisionShape2D() {
	// Turns on the local transform notification, which the link forwards to the owner.
	set_notify_local_transform(true);
}

void CollisionShape2D::_fill_owner(Node2D *p_node) {
	CollisionShape2D *self = static_cast<CollisionShape2D *>(p_node);
	// A node parented before it has a shape gets an empty owner, which set_shape fills later.
	if (self->shape.is_valid()) {
		self->link.parent->shape_owner_add_shape(self->link.owner_id, self->shape);
	}
}

void CollisionShape2D::_notification(int p_what) {
	link.notification(this, p_what, &_fill_owner);
}

void CollisionShape2D::set_shape(const Ref<Shape2D> &p_shape) {
	static const StringName changed = "changed";
	static const StringName method = "_shape_changed";
	// The old shape is disconnected while the member still refers to it. Setting the same shape
	// again therefore disconnects and reconnects it, rather than connecting it twice.
	if (shape.is_valid()) {
		shape->disconnect(changed, this, method);
	}
	shape = p_shape;
	update();
	if (link.parent) {
		// The owner is cleared for a null shape too, so null takes the old shape out of the parent
		// while the owner itself remains.
		link.parent->shape_owner_clear_shapes(link.owner_id);
		if (shape.is_valid()) {
			link.parent->shape_owner_add_shape(link.owner_id, shape);
		}
	}
	if (shape.is_valid()) {
		shape->connect(changed, this, method);
	}
}

void CollisionShape2D::set_disabled(bool p_disabled) {
	link.set_disabled(p_disabled);
	update();
}

void CollisionShape2D::set_one_way_collision(bool p_enable) {
	link.set_one_way_collision(p_enable);
	update();
}

void CollisionShape2D::set_one_way_collision_margin(float p_margin) {
	link.set_one_way_collision_margin(p_margin);
}

void CollisionShape2D::_shape_changed() {
	// The owner already holds this same resource, so a change inside it asks only for a redraw and
	// does not refill the owner.
	update();
}

bool CollisionShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// Without a shape no click hits; otherwise the shape tests the point as it was given.
	return shape.is_valid() && shape->_edit_is_selected_on_click(p_point, p_tolerance);
}

String CollisionShape2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	// The last check covers shapes of the two polygon classes. It needs a valid shape and the
	// second needs none, so at most two of the three hold and at most two separators are added.
	const bool checks[] = {
		!Object::cast_to<CollisionObject2D>(get_parent()),
		shape.is_null(),
		shape.is_valid() && (Object::cast_to<ConvexPolygonShape2D>(shape.ptr()) || Object::cast_to<ConcavePolygonShape2D>(shape.ptr())),
	};
	// Each holding check adds its separator; the texts themselves are empty
	// in this run-time.
	for (bool holds : checks) {
		if (holds && !warning.empty()) {
			warning += "\n\n";
		}
	}
	return warning;
}

void CollisionShape2D::_bind_methods() {
	ClassDB::bind_method("set_shape", &CollisionShape2D::set_shape);
	ClassDB::bind_method("get_shape", &CollisionShape2D::get_shape);
	ClassDB::bind_method("set_disabled", &CollisionShape2D::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionShape2D::is_disabled);
	ClassDB::bind_method("set_one_way_collision", &CollisionShape2D::set_one_way_collision);
	ClassDB::bind_method("is_one_way_collision_enabled", &CollisionShape2D::is_one_way_collision_enabled);
	ClassDB::bind_method("set_one_way_collision_margin", &CollisionShape2D::set_one_way_collision_margin);
	ClassDB::bind_method("get_one_way_collision_margin", &CollisionShape2D::get_one_way_collision_margin);
	// set_shape connects the signal by method name, so "_shape_changed" has to be registered here
	// under exactly that name.
	ClassDB::bind_method("_shape_changed", &CollisionShape2D::_shape_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_way_collision"), "set_one_way_collision", "is_one_way_collision_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "one_way_collision_margin", PROPERTY_HINT_RANGE, "0,128,0.1"), "set_one_way_collision_margin", "get_one_way_collision_margin");
}
