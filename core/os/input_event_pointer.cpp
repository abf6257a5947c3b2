// Events with a position: mouse buttons and motion, touches and drags, and
// the gestures. Their xformed_by returns a new event mapped into a local
// space; the receiver never changes.

#include "core/os/input_event.h"

#include "core/object/class_db.h"

// The transform's point mapping of a position after the local offset is added.
static Vector2 _xform_point(const Transform2D &p_xform, const Vector2 &p_pos, const Vector2 &p_local_ofs) {
	// The offset is added before the transform, so it is in the same coordinates as p_pos and gets
	// scaled and rotated with it. With a pure scale of 2, position (10, 0) and offset (5, 0) give
	// (30, 0), not (25, 0).
	return p_xform.xform(p_pos + p_local_ofs);
}

// InputEventMouse

void InputEventMouse::_xform_into(InputEventMouse *r_to, const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// Copies what all mouse events share; the calling xformed_by adds the fields of its own class.
	// A field added to InputEventMouse has to be copied here too, or mapped events would carry its
	// default value.
	r_to->set_device(get_device());
	r_to->set_modifiers_from_event(this);
	r_to->set_position(_xform_point(p_xform, pos, p_local_ofs));
	r_to->set_global_position(global_pos);
	r_to->set_button_mask(button_mask);
}

void InputEventMouse::_bind_methods() {
	ClassDB::bind_method("set_button_mask", &InputEventMouse::set_button_mask);
	ClassDB::bind_method("get_button_mask", &InputEventMouse::get_button_mask);
	ClassDB::bind_method("set_position", &InputEventMouse::set_position);
	ClassDB::bind_method("get_position", &InputEventMouse::get_position);
	ClassDB::bind_method("set_global_position", &InputEventMouse::set_global_position);
	ClassDB::bind_method("get_global_position", &InputEventMouse::get_global_position);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_mask"), "set_button_mask", "get_button_mask");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_position"), "set_global_position", "get_global_position");
}

// InputEventMouseButton

String InputEventMouseButton::as_text() const {
	// Ordered by button number starting at 1, so button n is at n - 1: BUTTON_WHEEL_UP is 4 and
	// sits at names[3]. A new button has to keep this order and move the upper bound below.
	static const char *const names[] = {
		"BUTTON_LEFT", "BUTTON_RIGHT", "BUTTON_MIDDLE", "BUTTON_WHEEL_UP", "BUTTON_WHEEL_DOWN",
		"BUTTON_WHEEL_LEFT", "BUTTON_WHEEL_RIGHT", "BUTTON_XBUTTON1", "BUTTON_XBUTTON2"
	};
	// This range test keeps the lookup inside the table. Index 0, which names no button, and
	// anything above 9 are printed as plain numbers.
	const bool named = button_index >= BUTTON_LEFT && button_index <= BUTTON_XBUTTON2;
	String button = named ? String(names[button_index - 1]) : itos(button_index);
	return "InputEventMouseButton : button_index=" + button + ", pressed=" + _bool_text(pressed) +
			", position=(" + String(get_position()) + "), button_mask=" + itos(get_button_mask()) +
			", doubleclick=" + _bool_text(doubleclick);
}

Ref<InputEvent> InputEventMouseButton::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseButton> mb;
	// The Ref is empty until instance() creates the event, so this has to come before mb.ptr() is
	// handed on to be filled.
	mb.instance();
	_xform_into(mb.ptr(), p_xform, p_local_ofs);
	mb->set_factor(factor);
	// The new event starts with its bound flag false and the flag is not copied, so this setter
	// counts no edit even when the receiver is a binding of an action map.
	mb->set_button_index(button_index);
	mb->set_pressed(pressed);
	mb->set_doubleclick(doubleclick);
	return mb;
}

bool InputEventMouseButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	// Modifiers, double click, position and device are not compared: a binding for the left button
	// also matches a left click with shift held.
	if (!mb || mb->button_index != button_index) {
		return false;
	}
	_set_match_outputs(mb->pressed, p_pressed, p_strength);
	return true;
}

void InputEventMouseButton::_bind_methods() {
	ClassDB::bind_method("set_factor", &InputEventMouseButton::set_factor);
	ClassDB::bind_method("get_factor", &InputEventMouseButton::get_factor);
	ClassDB::bind_method("set_button_index", &InputEventMouseButton::set_button_index);
	ClassDB::bind_method("get_button_index", &InputEventMouseButton::get_button_index);
	ClassDB::bind_method("set_pressed", &InputEventMouseButton::set_pressed);
	ClassDB::bind_method("set_doubleclick", &InputEventMouseButton::set_doubleclick);
	ClassDB::bind_method("is_doubleclick", &InputEventMouseButton::is_doubleclick);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "factor"), "set_factor", "get_factor");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_index"), "set_button_index", "get_button_index");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "doubleclick"), "set_doubleclick", "is_doubleclick");
}

// InputEventMouseMotion

String InputEventMouseMotion::as_text() const {
	String mask;
	// Compares the whole mask, not single bits, so a name appears only when exactly one of these
	// buttons is held. Left and right together are 1 | 2 = 3 and print as "3"; no button prints as
	// "0".
	switch (get_button_mask()) {
		case BUTTON_MASK_LEFT:
			mask = "BUTTON_MASK_LEFT";
			break;
		case BUTTON_MASK_RIGHT:
			mask = "BUTTON_MASK_RIGHT";
			break;
		case BUTTON_MASK_MIDDLE:
			mask = "BUTTON_MASK_MIDDLE";
			break;
		case BUTTON_MASK_XBUTTON1:
			mask = "BUTTON_MASK_XBUTTON1";
			break;
		case BUTTON_MASK_XBUTTON2:
			mask = "BUTTON_MASK_XBUTTON2";
			break;
		default:
			mask = itos(get_button_mask());
	}
	return "InputEventMouseMotion : button_mask=" + mask + ", position=(" + String(get_position()) +
			"), relative=(" + String(relative) + "), speed=(" + String(speed) + "), pressure=(" +
			String::num(pressure) + "), tilt=(" + String(tilt) + ")";
}

Ref<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	_xform_into(mm.ptr(), p_xform, p_local_ofs);
	// Movement is a difference between two points, so only the basis applies and the translation
	// is left out. With a scale of 2 and an origin of (100, 0), a movement of (3, 0) becomes (6,
	// 0); the point mapping would make it (106, 0).
	mm->set_relative(p_xform.basis_xform(relative));
	mm->set_speed(p_xform.basis_xform(speed));
	// Pressure and tilt describe the pen, not a place in the space being mapped, so they are
	// carried over unchanged.
	mm->set_pressure(pressure);
	mm->set_tilt(tilt);
	return mm;
}

// Changes this event in place, so everyone who holds a Ref to it sees the merged values. The
// incoming event is only read.
bool InputEventMouseMotion::accumulate(const Ref<InputEvent> &p_event) {
	const InputEventMouseMotion *motion = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	// All checks come before the first write, so a refusal leaves this event as it was and the
	// caller still has two events to deliver. Merging across a change of buttons or modifiers
	// would lose the state under which part of the movement happened.
	if (!motion || get_button_mask() != motion->get_button_mask() || !modifiers_equal(motion)) {
		return false;
	}
	// Device, pressure and tilt stay the older event's.
	set_position(motion->get_position());
	set_global_position(motion->get_global_position());
	// The speed is a current reading, so the newer one replaces it; adding would overstate it.
	speed = motion->speed;
	// Summing keeps the total distance: (3, 0) followed by (2, 1) leaves (5, 1), the same movement
	// a receiver would have added up from the two events.
	relative += motion->relative;
	return true;
}

void InputEventMouseMotion::_bind_methods() {
	ClassDB::bind_method("set_tilt", &InputEventMouseMotion::set_tilt);
	ClassDB::bind_method("get_tilt", &InputEventMouseMotion::get_tilt);
	ClassDB::bind_method("set_pressure", &InputEventMouseMotion::set_pressure);
	ClassDB::bind_method("get_pressure", &InputEventMouseMotion::get_pressure);
	ClassDB::bind_method("set_relative", &InputEventMouseMotion::set_relative);
	ClassDB::bind_method("get_relative", &InputEventMouseMotion::get_relative);
	ClassDB::bind_method("set_speed", &InputEventMouseMotion::set_speed);
	ClassDB::bind_method("get_speed", &InputEventMouseMotion::get_speed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "tilt"), "set_tilt", "get_tilt");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pressure"), "set_pressure", "get_pressure");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "relative"), "set_relative", "get_relative");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "speed"), "set_speed", "get_speed");
}

// InputEventScreenTouch

String InputEventScreenTouch::as_text() const {
	return "InputEventScreenTouch : index=" + itos(index) + ", pressed=" + _bool_text(pressed) + ", position=(" + String(pos) + ")";
}

Ref<InputEvent> InputEventScreenTouch::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventScreenTouch> st;
	st.instance();
	// Touches do not derive from the mouse classes, so there is no shared copy step and each field
	// is copied here by hand. A new field needs its own line.
	st->set_device(get_device());
	// The index must survive the mapping, since it is what ties a release or a drag to the finger
	// that made the earlier press.
	st->set_index(index);
	st->set_position(_xform_point(p_xform, pos, p_local_ofs));
	st->set_pressed(pressed);
	return st;
}

void InputEventScreenTouch::_bind_methods() {
	ClassDB::bind_method("set_index", &InputEventScreenTouch::set_index);
	ClassDB::bind_method("get_index", &InputEventScreenTouch::get_index);
	ClassDB::bind_method("set_position", &InputEventScreenTouch::set_position);
	ClassDB::bind_method("get_position", &InputEventScreenTouch::get_position);
	ClassDB::bind_method("set_pressed", &InputEventScreenTouch::set_pressed);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "index"), "set_index", "get_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
}

// InputEventScreenDrag

String InputEventScreenDrag::as_text() const {
	return "InputEventScreenDrag : index=" + itos(index) + ", position=(" + String(pos) + "), relative=(" +
			String(relative) + "), speed=(" + String(speed) + ")";
}

Ref<InputEvent> InputEventScreenDrag::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_device(get_device());
	sd->set_index(index);
	sd->set_position(_xform_point(p_xform, pos, p_local_ofs));
	// As with mouse motion, movement and speed take the basis only, while the position above takes
	// the full transform with its offset. Mixing the two up would add the origin to every drag.
	sd->set_relative(p_xform.basis_xform(relative));
	sd->set_speed(p_xform.basis_xform(speed));
	return sd;
}

void InputEventScreenDrag::_bind_methods() {
	ClassDB::bind_method("set_index", &InputEventScreenDrag::set_index);
	ClassDB::bind_method("get_index", &InputEventScreenDrag::get_index);
	ClassDB::bind_method("set_position", &InputEventScreenDrag::set_position);
	ClassDB::bind_method("get_position", &InputEventScreenDrag::get_position);
	ClassDB::bind_method("set_relative", &InputEventScreenDrag::set_relative);
	ClassDB::bind_method("get_relative", &InputEventScreenDrag::get_relative);
	ClassDB::bind_method("set_speed", &InputEventScreenDrag::set_speed);
	ClassDB::bind_method("get_speed", &InputEventScreenDrag::get_speed);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "index"), "set_index", "get_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "relative"), "set_relative", "get_relative");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "speed"), "set_speed", "get_speed");
}

// InputEventGesture

void InputEventGesture::_xform_into(InputEventGesture *r_to, const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// The gesture counterpart of the mouse copy step, without a button mask or a window position
	// because gestures have neither. The amount of the gesture, factor or delta, is left to the
	// concrete class.
	r_to->set_device(get_device());
	r_to->set_modifiers_from_event(this);
	r_to->set_position(_xform_point(p_xform, pos, p_local_ofs));
}

void InputEventGesture::_bind_methods() {
	ClassDB::bind_method("set_position", &InputEventGesture::set_position);
	ClassDB::bind_method("get_position", &InputEventGesture::get_position);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
}

// InputEventMagnifyGesture

String InputEventMagnifyGesture::as_text() const {
	// The position is private to InputEventGesture, so the concrete gestures read it through its
	// getter.
	return "InputEventMagnifyGesture : factor=" + String::num(factor) + ", position=(" + String(get_position()) + ")";
}

Ref<InputEvent> InputEventMagnifyGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMagnifyGesture> ev;
	ev.instance();
	_xform_into(ev.ptr(), p_xform, p_local_ofs);
	// The factor is a plain number with no place or direction, so it stays the same under any
	// transform: 1.5 is still 1.5 in a space scaled by 2.
	ev->set_factor(factor);
	return ev;
}

void InputEventMagnifyGesture::_bind_methods() {
	ClassDB::bind_method("set_factor", &InputEventMagnifyGesture::set_factor);
	ClassDB::bind_method("get_factor", &InputEventMagnifyGesture::get_factor);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "factor"), "set_factor", "get_factor");
}

// InputEventPanGesture

String InputEventPanGesture::as_text() const {
	return "InputEventPanGesture : delta=(" + String(delta) + "), position=(" + String(get_position()) + ")";
}

Ref<InputEvent> InputEventPanGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventPanGesture> ev;
	ev.instance();
	_xform_into(ev.ptr(), p_xform, p_local_ofs);
	// Unlike the relative movement of motions and drags, the delta skips basis_xform. Under a
	// scale of 2 a delta of (0, 4) stays (0, 4) while the position doubles, so a receiver must not
	// read it as a distance in its local space.
	ev->set_delta(delta);
	return ev;
}

void InputEventPanGesture::_bind_methods() {
	ClassDB::bind_method("set_delta", &InputEventPanGesture::set_delta);
	ClassDB::bind_method("get_delta", &InputEventPanGesture::get_delta);

	// The setter and getter are given by name, so these strings have to stay equal to the ones
	// bound above; renaming a method means changing both places.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "delta"), "set_delta", "get_delta");
}
