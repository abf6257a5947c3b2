#include "scene/2d/collision_object_2d.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/world_2d.h"
#include "scene/resources/shape_2d.h"
#include "servers/physics_2d_server.h"

static Physics2DServer *_ps() {
	return Physics2DServer::get_singleton();
}

CollisionObject2D::CollisionObject2D() {
	if (_ps()) {
		rid = _ps()->area_create();
		_ps()->area_attach_object_instance_id(rid, get_instance_id());
		_ps()->area_set_pickable(rid, pickable);
	}
	set_notify_transform(true);
}

CollisionObject2D::~CollisionObject2D() {
	if (rid.is_valid() && _ps()) {
		_ps()->free(rid);
	}
}

void CollisionObject2D::_notification(int p_what) {
	if (!rid.is_valid()) {
		return;
	}
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			CanvasLayer *layer = get_canvas_layer();
			_ps()->area_attach_canvas_instance_id(rid, layer ? layer->get_instance_id() : 0);
			_ps()->area_set_transform(rid, get_global_transform());
			const Ref<World2D> world = get_world_2d();
			_ps()->area_set_space(rid, world.is_valid() ? world->get_space() : RID());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_ps()->area_set_transform(rid, get_global_transform());
			break;
		case NOTIFICATION_EXIT_TREE:
			_ps()->area_set_space(rid, RID());
			break;
		default:
			break;
	}
}

void CollisionObject2D::add_shape(const Ref<Shape2D> &p_shape, const Transform2D &p_transform) {
	ERR_FAIL_COND(p_shape.is_null());
	shapes.push_back(p_shape);
	if (rid.is_valid()) {
		_ps()->area_add_shape(rid, p_shape->get_rid(), p_transform);
	}
}

void CollisionObject2D::set_pickable(bool p_enabled) {
	pickable = p_enabled;
	if (rid.is_valid()) {
		_ps()->area_set_pickable(rid, p_enabled);
	}
}

void CollisionObject2D::_mouse_enter() {
	static const StringName method = "_mouse_enter";
	static const StringName signal = "mouse_entered";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal, nullptr, 0);
}

void CollisionObject2D::_mouse_exit() {
	static const StringName method = "_mouse_exit";
	static const StringName signal = "mouse_exited";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal, nullptr, 0);
}

void CollisionObject2D::_input_event(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape) {
	static const StringName method = "_input_event";
	static const StringName signal = "input_event";
	const Variant viewport = p_viewport;
	const Variant event = p_event;
	const Variant shape = p_shape;
	const Variant *args[3] = { &viewport, &event, &shape };
	const ObjectID self = get_instance_id();
	if (get_script_instance()) {
		Variant::CallError ce;
		get_script_instance()->call(method, args, 3, ce);
	}
	if (ObjectDB::get_instance(self)) {
		emit_signal(signal, args, 3);
	}
}

void CollisionObject2D::_bind_methods() {
	ClassDB::bind_method("get_rid", &CollisionObject2D::get_rid);
	ClassDB::bind_method("set_pickable", &CollisionObject2D::set_pickable);
	ClassDB::bind_method("is_pickable", &CollisionObject2D::is_pickable);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_pickable"), "set_pickable", "is_pickable");
	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
}
