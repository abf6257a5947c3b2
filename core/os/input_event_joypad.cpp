// Joypad buttons and axes. A stored axis binding names an axis and, by the
// sign of its value, a direction; the action's dead zone shapes its strength.

#include "core/os/input_event.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"

// InputEventJoypadMotion

bool InputEventJoypadMotion::is_pressed() const {
	// Only the distance from the centre counts, so -0.5 and 0.5 are both pressed while 0.49 is
	// not. action_match does not go through here: with a dead zone of 0.2, a value of 0.3 matches
	// as pressed although this returns false.
	return Math::abs(axis_value) >= 0.5f;
}

String InputEventJoypadMotion::as_text() const {
	return "InputEventJoypadMotion : axis=" + itos(axis) + ", axis_value=" + String::num(axis_value);
}

bool InputEventJoypadMotion::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(p_event.ptr());
	// Another event class or another axis leaves both outputs unwritten, so a caller must look at
	// the return value first. The device is not compared here.
	if (!jm || jm->axis != axis) {
		return false;
	}
	// A value on the other side still matches, as a release; 0 counts as this side.
	const float v = jm->axis_value;
	// A binding of -1 takes -0.7 as its own side and 0.7 as the other. The extra test for 0
	// matters to negative bindings, since 0 < 0 is false and would put a centred axis on the
	// positive side.
	const bool same_direction = ((axis_value < 0) == (v < 0)) || v == 0;
	const float m = Math::abs(v);
	bool pressed = false;
	float strength = 0.0f;
	if (same_direction && m >= p_deadzone) {
		pressed = true;
		// With a dead zone of 1 the division below would be by zero. Only a magnitude of at least
		// 1 gets here in that case, so full strength is the answer.
		if (p_deadzone == 1.0f) {
			strength = 1.0f;
		} else {
			// Stretches the range from the dead zone to 1 over 0 to 1, so strength starts at 0 at
			// the edge instead of jumping. With a dead zone of 0.5, a magnitude of 0.75 gives 0.25
			// / 0.5 = 0.5. The clamp catches magnitudes above 1.
			strength = CLAMP((m - p_deadzone) / (1.0f - p_deadzone), 0.0f, 1.0f);
		}
	}
	// The two outputs are independent: unlike with _set_match_outputs, the strength is written
	// even when no pressed output was given.
	if (p_pressed) {
		*p_pressed = pressed;
	}
	if (p_strength) {
		*p_strength = strength;
	}
	return true;
}

void InputEventJoypadMotion::_bind_methods() {
	ClassDB::bind_method("set_axis", &InputEventJoypadMotion::set_axis);
	ClassDB::bind_method("get_axis", &InputEventJoypadMotion::get_axis);
	ClassDB::bind_method("set_axis_value", &InputEventJoypadMotion::set_axis_value);
	ClassDB::bind_method("get_axis_value", &InputEventJoypadMotion::get_axis_value);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis"), "set_axis", "get_axis");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "axis_value"), "set_axis_value", "get_axis_value");
}

// InputEventJoypadButton

String InputEventJoypadButton::as_text() const {
	return "InputEventJoypadButton : button_index=" + itos(button_index) + ", pressed=" + _bool_text(pressed) +
			", pressure=" + String::num(pressure);
}

bool InputEventJoypadButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(p_event.ptr());
	// Only the button index decides. The binding's own pressed flag and the dead zone play no
	// part, and a release matches too, with the pressed output set to false.
	if (!jb || jb->button_index != button_index) {
		return false;
	}
	_set_match_outputs(jb->pressed, p_pressed, p_strength);
	return true;
}

bool InputEventJoypadButton::shortcut_match(const Ref<InputEvent> &p_event) const {
	const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(p_event.ptr());
	// The pressed state is not compared, so press and release of the button both match; a caller
	// that wants only presses has to test for that itself.
	return jb && jb->button_index == button_index;
}

void InputEventJoypadButton::_bind_methods() {
	ClassDB::bind_method("set_button_index", &InputEventJoypadButton::set_button_index);
	ClassDB::bind_method("get_button_index", &InputEventJoypadButton::get_button_index);
	ClassDB::bind_method("set_pressure", &InputEventJoypadButton::set_pressure);
	ClassDB::bind_method("get_pressure", &InputEventJoypadButton::get_pressure);
	ClassDB::bind_method("set_pressed", &InputEventJoypadButton::set_pressed);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_index"), "set_button_index", "get_button_index");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pressure"), "set_pressure", "get_pressure");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
}
