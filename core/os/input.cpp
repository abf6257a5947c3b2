/*
 * Publishes the Input instance, passes mouse mode requests on to InputHooks, and registers what
 * scripts can see of the class. The mouse mode is not stored here: both accessors go through the
 * hooks. _bind_methods ties script names to C++ methods and adds the constants and one signal.
 */
#include "core/os/input.h"

#include "core/object/class_db.h"
#include "core/os/input_hooks.h"

Input *Input::singleton = nullptr;

Input::Input() {
	// The latest instance constructed becomes the published one.
	singleton = this;
}

Input::~Input() {
	// An instance that a later one has replaced must not clear the pointer to its successor.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void Input::set_mouse_mode(MouseMode p_mode) {
	// Scripts can pass any integer, so the range is checked before the hook is called: 0 to 3
	// pass, while 4 or -1 is reported and leaves the mode as it was. A fifth mode would need a
	// higher limit.
	ERR_FAIL_INDEX((int)p_mode, 4);
	InputHooks::set_mouse_mode(p_mode);
}

Input::MouseMode Input::get_mouse_mode() const {
	// Asks the hook on each call, so there is no local copy to fall out of step; the answer is
	// cast to the enum without a range check.
	return MouseMode(InputHooks::get_mouse_mode());
}

// The strings are the names scripts call, so changing one breaks scripts even if the C++ method
// keeps its name. Values after a method pointer are defaults for its last parameters.
void Input::_bind_methods() {
	ClassDB::bind_method("is_key_pressed", &Input::is_key_pressed);
	ClassDB::bind_method("is_mouse_button_pressed", &Input::is_mouse_button_pressed);
	ClassDB::bind_method("is_joy_button_pressed", &Input::is_joy_button_pressed);
	ClassDB::bind_method("is_action_pressed", &Input::is_action_pressed);
	ClassDB::bind_method("is_action_just_pressed", &Input::is_action_just_pressed);
	ClassDB::bind_method("is_action_just_released", &Input::is_action_just_released);
	ClassDB::bind_method("get_action_strength", &Input::get_action_strength);
	ClassDB::bind_method("add_joy_mapping", &Input::add_joy_mapping, false);
	ClassDB::bind_method("remove_joy_mapping", &Input::remove_joy_mapping);
	ClassDB::bind_method("joy_connection_changed", &Input::joy_connection_changed);
	ClassDB::bind_method("is_joy_known", &Input::is_joy_known);
	ClassDB::bind_method("get_joy_axis", &Input::get_joy_axis);
	ClassDB::bind_method("get_joy_name", &Input::get_joy_name);
	ClassDB::bind_method("get_joy_guid", &Input::get_joy_guid);
	ClassDB::bind_method("get_connected_joypads", &Input::get_connected_joypads);
	ClassDB::bind_method("get_joy_vibration_strength", &Input::get_joy_vibration_strength);
	ClassDB::bind_method("get_joy_vibration_duration", &Input::get_joy_vibration_duration);
	ClassDB::bind_method("get_joy_button_string", &Input::get_joy_button_string);
	ClassDB::bind_method("get_joy_button_index_from_string", &Input::get_joy_button_index_from_string);
	ClassDB::bind_method("get_joy_axis_string", &Input::get_joy_axis_string);
	ClassDB::bind_method("get_joy_axis_index_from_string", &Input::get_joy_axis_index_from_string);
	ClassDB::bind_method("start_joy_vibration", &Input::start_joy_vibration, 0);
	ClassDB::bind_method("stop_joy_vibration", &Input::stop_joy_vibration);
	ClassDB::bind_method("vibrate_handheld", &Input::vibrate_handheld, 500);
	ClassDB::bind_method("get_gravity", &Input::get_gravity);
	ClassDB::bind_method("get_accelerometer", &Input::get_accelerometer);
	ClassDB::bind_method("get_magnetometer", &Input::get_magnetometer);
	ClassDB::bind_method("get_gyroscope", &Input::get_gyroscope);
	ClassDB::bind_method("get_last_mouse_speed", &Input::get_last_mouse_speed);
	ClassDB::bind_method("get_mouse_button_mask", &Input::get_mouse_button_mask);
	ClassDB::bind_method("set_mouse_mode", &Input::set_mouse_mode);
	ClassDB::bind_method("get_mouse_mode", &Input::get_mouse_mode);
	ClassDB::bind_method("warp_mouse_position", &Input::warp_mouse_position);
	ClassDB::bind_method("action_press", &Input::action_press, 1.0);
	ClassDB::bind_method("action_release", &Input::action_release);
	// The cast passes the default as a plain integer instead of a value of the enum type.
	ClassDB::bind_method("set_default_cursor_shape", &Input::set_default_cursor_shape, int(CURSOR_ARROW));
	ClassDB::bind_method("get_current_cursor_shape", &Input::get_current_cursor_shape);
	// Two defaults, given in parameter order: the shape, then the vector.
	ClassDB::bind_method("set_custom_mouse_cursor", &Input::set_custom_mouse_cursor, int(CURSOR_ARROW), Vector2());
	ClassDB::bind_method("parse_input_event", &Input::parse_input_event);
	ClassDB::bind_method("set_use_accumulated_input", &Input::set_use_accumulated_input);

	// Scripts see an enum value by name only once it is bound, so a new mode or cursor shape needs
	// a line here.
	BIND_CONSTANT(MOUSE_MODE_VISIBLE);
	BIND_CONSTANT(MOUSE_MODE_HIDDEN);
	BIND_CONSTANT(MOUSE_MODE_CAPTURED);
	BIND_CONSTANT(MOUSE_MODE_CONFINED);

	BIND_CONSTANT(CURSOR_ARROW);
	BIND_CONSTANT(CURSOR_IBEAM);
	BIND_CONSTANT(CURSOR_POINTING_HAND);
	BIND_CONSTANT(CURSOR_CROSS);
	BIND_CONSTANT(CURSOR_WAIT);
	BIND_CONSTANT(CURSOR_BUSY);
	BIND_CONSTANT(CURSOR_DRAG);
	BIND_CONSTANT(CURSOR_CAN_DROP);
	BIND_CONSTANT(CURSOR_FORBIDDEN);
	BIND_CONSTANT(CURSOR_VSIZE);
	BIND_CONSTANT(CURSOR_HSIZE);
	BIND_CONSTANT(CURSOR_BDIAGSIZE);
	BIND_CONSTANT(CURSOR_FDIAGSIZE);
	BIND_CONSTANT(CURSOR_MOVE);
	BIND_CONSTANT(CURSOR_VSPLIT);
	BIND_CONSTANT(CURSOR_HSPLIT);
	BIND_CONSTANT(CURSOR_HELP);

	// Shares its name with a method bound above, but is a separate registration. Whoever emits it
	// must pass the device number first, then the connected flag.
	ADD_SIGNAL(MethodInfo("joy_connection_changed", PropertyInfo(Variant::INT, "device"), PropertyInfo(Variant::BOOL, "connected")));
}
