/*
 * Turns screen touches into a held button and, through it, an input action. _input takes touch
 * events, or hands them to _input_passby when sliding fingers count too. Both ask _is_point_inside
 * about the position and then go through _press and _release, which alone change touch_finger, the
 * one record of whether the button is down. _notification lets go of a held button when the node
 * leaves the tree, is hidden or is paused, so the action does not stay down without a finger
 * behind it. Drawing only picks a texture from the same state.
 */
#include "scene/2d/touch_screen_button.h"

#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"

#include <cmath>

TouchScreenButton::TouchScreenButton() {
	// Extents are half sizes, so 0.5 on each axis makes a square one unit wide. _is_point_inside
	// needs it because a shape is tested against another shape, not against a point.
	probe_square.instance();
	probe_square->set_extents(Vector2(0.5, 0.5));
}

void TouchScreenButton::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void TouchScreenButton::set_texture_pressed(const Ref<Texture> &p_texture) {
	texture_pressed = p_texture;
	update();
}

void TouchScreenButton::set_shape(const Ref<Shape2D> &p_shape) {
	// The old shape is disconnected before it is replaced; otherwise its later changes would still
	// redraw this button. Setting the same shape again disconnects and reconnects it, so the
	// connection is never doubled.
	if (shape.is_valid()) {
		shape->disconnect("changed", this, "update");
	}
	shape = p_shape;
	if (shape.is_valid()) {
		shape->connect("changed", this, "update");
	}
	update();
}

void TouchScreenButton::set_shape_centered(bool p_centered) {
	shape_centered = p_centered;
	update();
}

void TouchScreenButton::set_shape_visible(bool p_visible) {
	shape_visible = p_visible;
	update();
}

// A new name while a finger holds the button ends the old action at once,
// with its release event: the lift releases only the name stored then, and
// the old action would stay pressed in the input singleton for good. The
// new name is not pressed here; the lift releases it all the same, which
// for an action never pressed changes nothing.
void TouchScreenButton::set_action(const String &p_action) {
	const StringName name = p_action;
	if (is_pressed() && name != action && action != StringName()) {
		// The old name is copied because the member is overwritten before the release goes out.
		// Handlers of that event then already read the new name from get_action.
		const StringName old = action;
		action = name;
		Input::get_singleton()->action_release(old);
		_send_action_event(old, false);
		return;
	}
	action = name;
}

void TouchScreenButton::set_visibility_mode(VisibilityMode p_mode) {
	visibility_mode = p_mode;
	update();
}

// The rectangle starts at the local origin because the texture is drawn there. Without a texture
// it is empty, even when a shape or a bit mask is set.
Rect2 TouchScreenButton::get_anchorable_rect() const {
	if (texture.is_valid()) {
		return Rect2(Point2(), texture->get_size());
	}
	return Rect2(0, 0, 0, 0);
}

bool TouchScreenButton::_hidden_by_mode() const {
	return visibility_mode == VISIBILITY_TOUCHSCREEN_ONLY && !OS::get_singleton()->has_touchscreen_ui_hint();
}

// The bit nearest to the point, as the mask rounds.
bool TouchScreenButton::_mask_hit(const Vector2 &p_local) const {
	// Both far edges are excluded: a mask 16 wide takes x from 0 up to, but not including, 16.
	const Size2 size = bitmask->get_size();
	if (p_local.x < 0 || p_local.x >= size.x || p_local.y < 0 || p_local.y >= size.y) {
		return false;
	}
	// The nearest pixel; within half a pixel of the far edges that is past
	// the mask, which the mask refuses.
	return bitmask->get_bit(p_local);
}

// Tries the shape first, and a miss there still falls through to the bit mask. The texture's
// rectangle counts only when neither is set, so a mask with clear bits is not overruled by the
// texture around it.
bool TouchScreenButton::_is_point_inside(const Vector2 &p_point) {
	// Touch positions include the canvas transform, so its inverse is applied along with the
	// node's own. With no canvas offset, scale or rotation, a node at (100, 50) turns a touch at
	// (110, 60) into (10, 10).
	const Vector2 local = get_global_transform_with_canvas().affine_inverse().xform(p_point);
	bool inside = false;
	if (shape.is_valid()) {
		// A centred shape sits in the middle of the texture: 64 x 32 puts its origin at (32, 16).
		// Without a texture the shape's own bounding size is halved instead.
		const Size2 size = texture.is_valid() ? texture->get_size() : shape->get_rect().size;
		Transform2D placed;
		if (shape_centered) {
			placed.set_origin(size * 0.5);
		}
		Transform2D probe;
		// The half unit shift makes the probe cover the unit cell that starts at the point: local
		// (3, 4) tests x from 3 to 4 and y from 4 to 5.
		probe.set_origin(local + Vector2(0.5, 0.5));
		inside = shape->collide(placed, probe_square, probe);
	}
	if (!inside && bitmask.is_valid()) {
		inside = _mask_hit(local);
	}
	if (shape.is_null() && bitmask.is_null() && texture.is_valid()) {
		const Size2 size = texture->get_size();
		inside = local.x >= 0 && local.x < size.x && local.y >= 0 && local.y < size.y;
	}
	return inside;
}

// Needs the node to be inside the tree, since the event is fed in through get_tree().
void TouchScreenButton::_send_action_event(const StringName &p_action, bool p_pressed) {
	Ref<InputEventAction> ev;
	ev.instance();
	ev->set_action(p_action);
	ev->set_pressed(p_pressed);
	get_tree()->input_event(ev);
}

void TouchScreenButton::_press(int p_finger) {
	// The finger is stored before anything is announced, so is_pressed() is already true for
	// handlers of the action event and of "pressed". The input singleton is likewise updated
	// before the event, so polling it from a handler agrees with the event.
	touch_finger = p_finger;
	if (action != StringName()) {
		Input::get_singleton()->action_press(action, 1.0);
		_send_action_event(action, true);
	}
	emit_signal("pressed");
	update();
}

// Clears the finger first, so handlers see the button as up. When leaving the tree, the action is
// still released in the input singleton, but the event, the signal and the redraw are left out.
void TouchScreenButton::_release(bool p_exiting_tree) {
	touch_finger = -1;
	if (action != StringName()) {
		Input::get_singleton()->action_release(action);
		if (!p_exiting_tree) {
			_send_action_event(action, false);
		}
	}
	if (!p_exiting_tree) {
		emit_signal("released");
		update();
	}
}

// In this mode a finger may slide onto the button to press it and slide off to release it. While
// one finger holds it, touches and drags of the others are ignored.
void TouchScreenButton::_input_passby(const Ref<InputEvent> &p_event) {
	const Ref<InputEventScreenTouch> touch = p_event;
	const Ref<InputEventScreenDrag> drag = p_event;
	if (touch.is_valid() && !touch->is_pressed() && touch->get_index() == touch_finger) {
		_release(false);
	}
	const bool pressed_touch = touch.is_valid() && touch->is_pressed();
	// Past this point come only new touches and drags. A lift ends here, whether or not it
	// released the button above, so its position is never tested and cannot press again.
	if (!pressed_touch && drag.is_null()) {
		return;
	}
	const int finger = touch.is_valid() ? touch->get_index() : drag->get_index();
	const Vector2 pos = touch.is_valid() ? touch->get_position() : drag->get_position();
	if (touch_finger != -1 && finger != touch_finger) {
		return;
	}
	const bool inside = _is_point_inside(pos);
	if (inside && touch_finger == -1) {
		_press(finger);
	} else if (!inside && touch_finger != -1) {
		_release(false);
	}
}

void TouchScreenButton::_input(const Ref<InputEvent> &p_event) {
	if (!get_tree()) {
		return;
	}
	// A script may hand _input a null event: reading its device would
	// dereference null.
	if (p_event.is_null() || p_event->get_device() != 0) {
		return;
	}
	// Hiding the node switches its input processing off, so a call arriving while it is hidden is
	// reported as an error.
	ERR_FAIL_COND(!is_visible_in_tree());
	if (passby_press) {
		_input_passby(p_event);
		return;
	}
	const Ref<InputEventScreenTouch> touch = p_event;
	if (touch.is_null()) {
		return;
	}
	if (touch->is_pressed()) {
		// Without passby_press only the initial touch is tested for position. Drags are dropped
		// above, so a finger that slides off keeps holding the button until it lifts, wherever
		// that happens.
		if (touch_finger == -1 && _is_point_inside(touch->get_position())) {
			_press(touch->get_index());
		}
	} else if (touch->get_index() == touch_finger) {
		_release(false);
	}
}

void TouchScreenButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (_hidden_by_mode()) {
				return;
			}
			update();
			set_process_input(is_visible_in_tree());
			break;
		case NOTIFICATION_EXIT_TREE:
			if (is_pressed()) {
				_release(true);
			}
			break;
		case NOTIFICATION_PAUSED:
			// Pausing ends the hold with the full release, including the event and "released".
			if (is_pressed()) {
				_release(false);
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				set_process_input(true);
			} else {
				// With input processing off, the lift of the holding finger would not reach
				// _input, so the hold is ended here.
				set_process_input(false);
				if (is_pressed()) {
					_release(false);
				}
			}
			break;
		case NOTIFICATION_DRAW: {
			if (!is_inside_tree() || _hidden_by_mode()) {
				return;
			}
			// Falls back to the normal texture when no pressed one is set, so a held button does
			// not vanish.
			const Ref<Texture> shown = is_pressed() && texture_pressed.is_valid() ? texture_pressed : texture;
			if (shown.is_valid()) {
				draw_texture(shown, Point2(), Color(1, 1, 1, 1));
			}
			// The shape outline is only ever drawn under collision
			// debugging, which this run-time never turns on.
		} break;
		default:
			break;
	}
}

void TouchScreenButton::_bind_methods() {
	ClassDB::bind_method("set_texture", &TouchScreenButton::set_texture);
	ClassDB::bind_method("get_texture", &TouchScreenButton::get_texture);
	ClassDB::bind_method("set_texture_pressed", &TouchScreenButton::set_texture_pressed);
	ClassDB::bind_method("get_texture_pressed", &TouchScreenButton::get_texture_pressed);
	ClassDB::bind_method("set_bitmask", &TouchScreenButton::set_bitmask);
	ClassDB::bind_method("get_bitmask", &TouchScreenButton::get_bitmask);
	ClassDB::bind_method("set_shape", &TouchScreenButton::set_shape);
	ClassDB::bind_method("get_shape", &TouchScreenButton::get_shape);
	ClassDB::bind_method("set_shape_centered", &TouchScreenButton::set_shape_centered);
	ClassDB::bind_method("is_shape_centered", &TouchScreenButton::is_shape_centered);
	ClassDB::bind_method("set_shape_visible", &TouchScreenButton::set_shape_visible);
	ClassDB::bind_method("is_shape_visible", &TouchScreenButton::is_shape_visible);
	ClassDB::bind_method("set_action", &TouchScreenButton::set_action);
	ClassDB::bind_method("get_action", &TouchScreenButton::get_action);
	ClassDB::bind_method("set_visibility_mode", &TouchScreenButton::set_visibility_mode);
	ClassDB::bind_method("get_visibility_mode", &TouchScreenButton::get_visibility_mode);
	ClassDB::bind_method("set_passby_press", &TouchScreenButton::set_passby_press);
	ClassDB::bind_method("is_passby_press_enabled", &TouchScreenButton::is_passby_press_enabled);
	ClassDB::bind_method("is_pressed", &TouchScreenButton::is_pressed);
	// Bound by name so that scripts can call it too, which is why _input checks for a missing tree
	// and a null event.
	ClassDB::bind_method("_input", &TouchScreenButton::_input);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture_pressed", "get_texture_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "bitmask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_bitmask", "get_bitmask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shape_centered"), "set_shape_centered", "is_shape_centered");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shape_visible"), "set_shape_visible", "is_shape_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "passby_press"), "set_passby_press", "is_passby_press_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "action"), "set_action", "get_action");
	// The hint's labels follow the order of the enum's values: "Always" is 0 and "TouchScreen
	// Only" is 1. Reordering one without the other would mislabel the modes.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visibility_mode", PROPERTY_HINT_ENUM, "Always,TouchScreen Only"), "set_visibility_mode", "get_visibility_mode");

	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("released"));

	BIND_CONSTANT(VISIBILITY_ALWAYS);
	BIND_CONSTANT(VISIBILITY_TOUCHSCREEN_ONLY);
}
