/*
 * Keeps a collision object listed in its world's pick space while it is in the tree, and passes
 * what picking reports on to scripts and signals. Entering the tree finds the world and adds the
 * object; leaving removes it and lets the world go. The three callbacks share one pattern: the
 * script method first, if there is a script, then the signal in either case.
 */
#include "scene/3d/collision_object.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"

CollisionObject::CollisionObject() {
}

CollisionObject::~CollisionObject() {
}

void CollisionObject::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The world is remembered so that leaving the tree removes the object from the same
			// space it joined, whatever the viewport answers by then. Without a viewport the
			// reference stays empty and nothing is listed.
			world = get_viewport() ? get_viewport()->find_world() : Ref<World>();
			if (world.is_valid()) {
				world->get_pick_space()->add(this);
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (world.is_valid()) {
				world->get_pick_space()->remove(this);
				world.unref();
			}
			break;
		default:
			break;
	}
}

int CollisionObject::add_box_shape(const Vector3 &p_half_extents) {
	box_shapes.push_back(p_half_extents);
	// The first shape gets 0, the next 1. Shapes are just appended, so an index handed out stays
	// valid.
	return box_shapes.size() - 1;
}

void CollisionObject::_input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) {
	static const StringName method = "_input_event";
	static const StringName signal = "input_event";
	if (get_script_instance()) {
		get_script_instance()->call(method, p_camera, p_event, p_position, p_normal, p_shape);
	}
	// The signal goes out after the script call, so its listeners see whatever the object's own
	// script has changed.
	emit_signal(signal, p_camera, p_event, p_position, p_normal, p_shape);
}

void CollisionObject::_mouse_enter() {
	static const StringName method = "_mouse_enter";
	static const StringName signal = "mouse_entered";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal);
}

void CollisionObject::_mouse_exit() {
	static const StringName method = "_mouse_exit";
	static const StringName signal = "mouse_exited";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal);
}

void CollisionObject::_bind_methods() {
	ClassDB::bind_method("set_capture_input_on_drag", &CollisionObject::set_capture_input_on_drag);
	ClassDB::bind_method("get_capture_input_on_drag", &CollisionObject::get_capture_input_on_drag);
	MethodInfo input_event("input_event", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::VECTOR3, "click_position"), PropertyInfo(Variant::VECTOR3, "click_normal"));
	// The shape index is the fifth argument; the order declared here must match what _input_event
	// emits.
	input_event.arguments.push_back(PropertyInfo(Variant::INT, "shape_idx"));
	ADD_SIGNAL(input_event);
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
}
