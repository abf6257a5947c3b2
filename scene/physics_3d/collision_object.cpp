/*
 * Keeps a server body or area in step with its scene node. World and transform notifications drive
 * the server object's space and position, while visibility and the ray_pickable setting together
 * drive its pickability. The inherited area flag selects the area or the body call wherever the
 * server has one for each. Shape lookups read the inherited owner map, and the picking callbacks
 * pass viewport input on to the script and to signals.
 */
#include "scene/physics_3d/collision_object.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

static PhysicsServer *_co3d_ps() {
	return PhysicsServer::get_singleton();
}

// Ownership of p_rid passes to this object, whose destructor frees it; a subclass must not free it
// too. p_area must tell the truth about the RID, since later server calls are chosen by it.
CollisionObject::CollisionObject(RID p_rid, bool p_area) :
		CollisionObjectNode(p_rid, p_area) {
}

CollisionObject::~CollisionObject() {
	_co3d_ps()->free(rid);
}

void CollisionObject::_push_transform() {
	// The qualified name calls the Spatial version directly, without virtual dispatch.
	const Transform gt = Spatial::get_global_transform();
	if (area) {
		_co3d_ps()->area_set_transform(rid, gt);
	} else {
		_co3d_ps()->body_set_state(rid, PhysicsServer::BODY_STATE_TRANSFORM, gt);
	}
}

void CollisionObject::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// The transform goes first, so that the server object is already in place when it
			// joins the space. Pickability comes last and relies on the node being inside the tree
			// by now.
			_push_transform();
			const Ref<World> world = get_world();
			// Without a valid world the space is a null RID, the same value that leaving a world
			// passes to take the object out of its space.
			const RID space = world.is_valid() ? world->get_space() : RID();
			_set_space(space);
			_update_pickable();
		} break;
		case NOTIFICATION_EXIT_WORLD:
			_set_space(RID());
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Visibility is inherited from ancestors, so pickability can change without any call
			// to set_ray_pickable.
			_update_pickable();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_push_transform();
			break;
		default:
			break;
	}
}

void CollisionObject::_update_pickable() {
	// Nothing is lost by returning here: ray_pickable is already stored, and entering a world
	// calls this again.
	if (!is_inside_tree()) {
		return;
	}
	// Both must hold. Hiding a pickable node turns picking off at the server but leaves
	// ray_pickable true, so showing it again restores picking.
	const bool pickable = ray_pickable && is_visible_in_tree();
	if (area) {
		_co3d_ps()->area_set_ray_pickable(rid, pickable);
	} else {
		_co3d_ps()->body_set_ray_pickable(rid, pickable);
	}
}

void CollisionObject::set_ray_pickable(bool p_ray_pickable) {
	ray_pickable = p_ray_pickable;
	_update_pickable();
}

Transform CollisionObject::shape_owner_get_transform(uint32_t p_owner) const {
	// An unknown owner id gives an error and an identity transform; the check must precede the
	// lookup, because a const map cannot create the missing entry.
	ERR_FAIL_COND_V(!shapes.has(p_owner), Transform());
	return shapes[p_owner].transform;
}

Ref<Shape> CollisionObject::shape_owner_get_shape(uint32_t p_owner, int p_shape) const {
	ERR_FAIL_COND_V(!shapes.has(p_owner), Ref<Shape>());
	// The index counts within this owner, not in the server object's whole list. With two shapes,
	// 0 and 1 are valid, while -1 and 2 give an error and a null reference.
	ERR_FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), Ref<Shape>());
	return shapes[p_owner].shapes[p_shape].shape;
}

void CollisionObject::_input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) {
	// Static names are built at the first call and reused, which matters for a callback that may
	// run for each input event.
	static const StringName method = "_input_event";
	static const StringName signal = "input_event";
	if (get_script_instance()) {
		get_script_instance()->call(method, p_camera, p_event, p_position, p_normal, p_shape);
	}
	emit_signal(signal, p_camera, p_event, p_position, p_normal, p_shape);
}

void CollisionObject::_mouse_enter() {
	static const StringName method = "_mouse_enter";
	static const StringName signal = "mouse_entered";
	// The script method runs before the signal goes out, so signal handlers see whatever state the
	// script has left.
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
	ClassDB::bind_method("set_ray_pickable", &CollisionObject::set_ray_pickable);
	ClassDB::bind_method("is_ray_pickable", &CollisionObject::is_ray_pickable);
	ClassDB::bind_method("set_capture_input_on_drag", &CollisionObject::set_capture_input_on_drag);
	ClassDB::bind_method("get_capture_input_on_drag", &CollisionObject::get_capture_input_on_drag);
	ClassDB::bind_method("get_rid", &CollisionObject::get_rid);
	// own() marks the methods inherited from the template base; the two shape getters bound
	// without it are defined in this class.
	ClassDB::bind_method("create_shape_owner", own(&CollisionObject::create_shape_owner));
	ClassDB::bind_method("remove_shape_owner", own(&CollisionObject::remove_shape_owner));
	ClassDB::bind_method("get_shape_owners", own(&CollisionObject::_get_shape_owners));
	ClassDB::bind_method("shape_owner_set_transform", own(&CollisionObject::shape_owner_set_transform));
	ClassDB::bind_method("shape_owner_get_transform", &CollisionObject::shape_owner_get_transform);
	ClassDB::bind_method("shape_owner_get_owner", own(&CollisionObject::shape_owner_get_owner));
	ClassDB::bind_method("shape_owner_set_disabled", own(&CollisionObject::shape_owner_set_disabled));
	ClassDB::bind_method("is_shape_owner_disabled", own(&CollisionObject::is_shape_owner_disabled));
	ClassDB::bind_method("shape_owner_add_shape", own(&CollisionObject::shape_owner_add_shape));
	ClassDB::bind_method("shape_owner_get_shape_count", own(&CollisionObject::shape_owner_get_shape_count));
	ClassDB::bind_method("shape_owner_get_shape", &CollisionObject::shape_owner_get_shape);
	ClassDB::bind_method("shape_owner_get_shape_index", own(&CollisionObject::shape_owner_get_shape_index));
	ClassDB::bind_method("shape_owner_remove_shape", own(&CollisionObject::shape_owner_remove_shape));
	ClassDB::bind_method("shape_owner_clear_shapes", own(&CollisionObject::shape_owner_clear_shapes));
	ClassDB::bind_method("shape_find_owner", own(&CollisionObject::shape_find_owner));

	// The arguments declared here follow the emit_signal call in _input_event: camera, event,
	// position, normal, then the shape index, which is appended below as the fifth.
	MethodInfo input_event("input_event", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::VECTOR3, "click_position"), PropertyInfo(Variant::VECTOR3, "click_normal"));
	input_event.arguments.push_back(PropertyInfo(Variant::INT, "shape_idx"));
	ADD_SIGNAL(input_event);
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_ray_pickable"), "set_ray_pickable", "is_ray_pickable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_capture_on_drag"), "set_capture_input_on_drag", "get_capture_input_on_drag");
}
