// The joypad half of the input singleton: the database of controller mapping
// strings, one record per joypad id, and the translation of raw buttons, axes
// and hats into standard joypad events.
//
// Mapping strings come from outside (the environment, scripts): the parser
// reads only through bounded String operations and skips a malformed entry
// with a report, never the whole string.
//
// Raw reports may run handlers (the produced events reach the main loop), and
// a handler may add or remove mappings: translation works on a shared copy of
// the chosen mapping's bindings, never on a pointer into the database.

#include "core/os/input_default.h"

#include "core/os/input_hooks.h"

namespace {

// Mapping-string names of the standard controls; position = standard number.
const char *const _joy_buttons[] = {
	"a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
	"leftstick", "rightstick", "back", "start", "dpup", "dpdown", "dpleft", "dpright", "guide"
};
const char *const _joy_axes[] = { "leftx", "lefty", "rightx", "righty" };

// Display names offered to scripts.
const char *const _buttons[JOY_BUTTON_MAX] = {
	"Face Button Bottom", "Face Button Right", "Face Button Left", "Face Button Top",
	"L", "R", "L2", "R2", "L3", "R3", "Select", "Start",
	"DPAD Up", "DPAD Down", "DPAD Left", "DPAD Right"
};
const char *const _axes[JOY_AXIS_MAX] = {
	"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y", "", "", "L2", "R2", "", ""
};

template <int N>
int _name_index(const char *const (&p_names)[N], const String &p_name) {
	for (int i = 0; i < N; i++) {
		if (p_name == p_names[i]) {
			return i;
		}
	}
	return JOY_INVALID_OPTION;
}

// The hat direction bits in the order their changes are reported.
const int _hat_bits[4] = { 1, 2, 4, 8 }; // up, right, down, left
const int _hat_default_buttons[4] = { JOY_DPAD_UP, JOY_DPAD_RIGHT, JOY_DPAD_DOWN, JOY_DPAD_LEFT };

String _hex_byte(uint32_t p_value) {
	static const char digits[] = "0123456789abcdef";
	String s;
	s += CharType(digits[(p_value >> 4) & 0xF]);
	s += CharType(digits[p_value & 0xF]);
	return s;
}

} // namespace

int InputDefault::_device_key(int p_device, int p_index) {
	return int((uint32_t(p_device) << 20) | uint32_t(p_index));
}

// The database

void InputDefault::parse_mapping(String p_mapping) {
	MutexLock lock(state_mutex);
	const Vector<String> entry = p_mapping.split(",");
	if (entry.size() < 2) {
		return;
	}

	JoyDeviceMapping mapping;
	mapping.guid = entry[0];
	mapping.name = entry[1];

	for (int idx = 2; idx < entry.size(); idx++) {
		if (entry[idx].empty()) {
			continue;
		}
		// Text after a second ":" is ignored; spaces anywhere are dropped.
		String output = entry[idx].get_slice(":", 0).replace(" ", "");
		String input = entry[idx].get_slice(":", 1).replace(" ", "");
		ERR_CONTINUE(output.length() < 1 || input.length() < 2);

		if (output == "platform") {
			continue;
		}

		JoyBinding binding;
		if (output[0] == '+' || output[0] == '-') {
			ERR_CONTINUE(output.length() < 2);
			binding.output_range = output[0] == '+' ? POSITIVE_HALF : NEGATIVE_HALF;
			output = output.right(1);
		}
		JoyAxisPart input_range = WHOLE_AXIS;
		if (input[0] == '+' || input[0] == '-') {
			input_range = input[0] == '+' ? POSITIVE_HALF : NEGATIVE_HALF;
			input = input.right(1);
		}
		const bool invert_axis = input[input.length() - 1] == '~';

		const int output_button = _name_index(_joy_buttons, output);
		const int output_axis = _name_index(_joy_axes, output);
		ERR_CONTINUE(output_button == JOY_INVALID_OPTION && output_axis == JOY_INVALID_OPTION);
		if (output_button != JOY_INVALID_OPTION) {
			binding.output_kind = KIND_BUTTON;
			binding.output_index = output_button;
		} else {
			binding.output_kind = KIND_AXIS;
			binding.output_index = output_axis;
		}

		switch (input[0]) {
			case 'b':
				binding.input_kind = KIND_BUTTON;
				binding.input_index = input.right(1).to_int();
				break;
			case 'h':
				ERR_CONTINUE(input.length() != 4 || input[2] != '.');
				binding.input_kind = KIND_HAT;
				binding.input_index = input.substr(1, 1).to_int();
				binding.hat_mask = input.substr(3, 1).to_int();
				break;
			case 'a':
				binding.input_kind = KIND_AXIS;
				binding.input_index = input.right(1).to_int();
				binding.input_range = input_range;
				binding.input_inverted = invert_axis;
				break;
			default:
				ERR_CONTINUE(true);
		}
		mapping.bindings.push_back(binding);
	}
	joy_mappings.push_back(mapping);
}

// Both edits hold the lock the platform's hot-plug thread connects devices
// under: a connection reads the mappings and writes the records, so a removal
// beside it would free a mapping being read, and the loops' lookups add
// records to the map it writes.
void InputDefault::add_joy_mapping(String p_mapping, bool p_update_existing) {
	MutexLock lock(state_mutex);
	const int before = joy_mappings.size();
	parse_mapping(p_mapping);
	// A string the parser ignored adds nothing, and must not re-point devices
	// at whatever mapping happens to be last.
	if (!p_update_existing || joy_mappings.size() == before) {
		return;
	}
	const String guid = p_mapping.split(",")[0];
	// Ids 0 up to the record count as it stands before the loop: the platform
	// hands out the lowest free id, so every device it reported is below it.
	// Looking an id up makes its record.
	const int count = joy_names.size();
	for (int i = 0; i < count; i++) {
		Joypad &joy = joy_names[i];
		if (joy.guid == guid) {
			joy.mapping_index = joy_mappings.size() - 1;
		}
	}
}

void InputDefault::_forget_mapping(int p_index) {
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		int &mapping = E->value().mapping_index;
		if (mapping == p_index) {
			mapping = -1;
		} else if (mapping > p_index) {
			mapping--; // the later mappings moved down one place
		}
	}
}

void InputDefault::remove_joy_mapping(String p_guid) {
	MutexLock lock(state_mutex);
	for (int i = joy_mappings.size() - 1; i >= 0; i--) {
		if (joy_mappings[i].guid == p_guid) {
			joy_mappings.remove(i);
			_forget_mapping(i);
		}
	}
	// As add_joy_mapping's update: ids below the record count before the loop.
	const int count = joy_names.size();
	for (int i = 0; i < count; i++) {
		Joypad &joy = joy_names[i];
		if (joy.guid == p_guid) {
			joy.mapping_index = -1;
		}
	}
}

const InputDefault::JoyDeviceMapping *InputDefault::_get_mapping(const Joypad &p_joy) const {
	if (p_joy.mapping_index < 0 || p_joy.mapping_index >= joy_mappings.size()) {
		return nullptr;
	}
	return &joy_mappings[p_joy.mapping_index];
}

// Name queries

String InputDefault::get_joy_name(int p_idx) {
	MutexLock lock(state_mutex);
	return joy_names[p_idx].name;
}

String InputDefault::get_joy_guid(int p_device) const {
	// What the platform answers on Linux.
	return get_joy_guid_remapped(p_device);
}

String InputDefault::get_joy_guid_remapped(int p_device) const {
	MutexLock lock(state_mutex);
	ERR_FAIL_COND_V(!joy_names.has(p_device), "");
	return joy_names[p_device].guid;
}

bool InputDefault::is_joy_known(int p_device) {
	MutexLock lock(state_mutex); // the lookup makes the record of an unseen id
	return joy_names[p_device].mapping_index != -1;
}

String InputDefault::get_joy_button_string(int p_button) {
	ERR_FAIL_INDEX_V(p_button, JOY_BUTTON_MAX, "");
	return _buttons[p_button];
}

String InputDefault::get_joy_axis_string(int p_axis) {
	ERR_FAIL_INDEX_V(p_axis, JOY_AXIS_MAX, "");
	return _axes[p_axis];
}

int InputDefault::get_joy_button_index_from_string(String p_button) {
	const int index = _name_index(_buttons, p_button);
	if (index == JOY_INVALID_OPTION) {
		ERR_FAIL_V(-1);
	}
	return index;
}

int InputDefault::get_joy_axis_index_from_string(String p_axis) {
	const int index = _name_index(_axes, p_axis);
	if (index == JOY_INVALID_OPTION) {
		ERR_FAIL_V(-1);
	}
	return index;
}

// Connections

void InputDefault::joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) {
	MutexLock lock(state_mutex);

	Joypad js;
	js.connected = p_connected;
	if (p_connected) {
		String guid = p_guid;
		if (guid.empty()) {
			// Made from the name: the low byte of each of its first 16 characters.
			for (int i = 0; i < p_name.length() && i < 16; i++) {
				guid += _hex_byte(uint32_t(p_name[i]));
			}
		}
		js.guid = guid;
		js.name = p_name;
		// The last mapping with the GUID wins: later additions override earlier ones.
		for (int i = 0; i < joy_mappings.size(); i++) {
			if (joy_mappings[i].guid == guid) {
				js.mapping_index = i;
				js.name = joy_mappings[i].name;
			}
		}
	} else {
		// Held buttons and axes are forgotten without release events.
		for (int i = 0; i < JOY_BUTTON_MAX; i++) {
			if (i < JOY_AXIS_MAX) {
				set_joy_axis(p_idx, i, 0.0f);
			}
			pressed_joy_buttons.erase(_device_key(p_idx, i));
		}
	}
	joy_names[p_idx] = js;

	emit_signal("joy_connection_changed", p_idx, p_connected);
}

Array InputDefault::get_connected_joypads() {
	MutexLock lock(state_mutex);
	Array ids;
	for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->value().connected) {
			ids.push_back(E->key());
		}
	}
	return ids;
}

int InputDefault::get_unused_joy_id() {
	MutexLock lock(state_mutex);
	for (int i = 0; i < JOYPADS_MAX; i++) {
		const Map<int, Joypad>::Element *E = joy_names.find(i);
		if (!E || !E->value().connected) {
			return i;
		}
	}
	return -1;
}

// State

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	MutexLock lock(state_mutex);
	joy_axis_values[_device_key(p_device, p_axis)] = p_value;
}

float InputDefault::get_joy_axis(int p_device, int p_axis) const {
	MutexLock lock(state_mutex);
	const Map<int, float>::Element *E = joy_axis_values.find(_device_key(p_device, p_axis));
	return E ? E->value() : 0.0f;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) const {
	MutexLock lock(state_mutex);
	return pressed_joy_buttons.has(_device_key(p_device, p_button));
}

// Events

void InputDefault::_button_event(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_button_index(p_index);
	ievent->set_pressed(p_pressed);
	parse_input_event(ievent);
}

void InputDefault::_axis_event(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_axis(p_axis);
	ievent->set_axis_value(p_value);
	parse_input_event(ievent);
}

void InputDefault::_release_joy_button(int p_device, int p_button) {
	if (pressed_joy_buttons.has(_device_key(p_device, p_button))) {
		_button_event(p_device, p_button, false);
	}
}

// The motion a button or hat direction bound to an axis sends: full
// deflection toward the half its sign names (positive without a sign), 0 when
// off. A fixed 1.0 would push a button bound to "-leftx" to the right.
static float _digital_axis_value(InputDefault::JoyAxisPart p_range, bool p_on) {
	if (!p_on) {
		return 0.0f;
	}
	return p_range == InputDefault::NEGATIVE_HALF ? -1.0f : 1.0f;
}

InputDefault::JoyEvent InputDefault::_get_mapped_button_event(const JoyDeviceMapping &p_map, int p_button) const {
	JoyEvent event;
	for (int i = 0; i < p_map.bindings.size(); i++) {
		const JoyBinding &binding = p_map.bindings[i];
		if (binding.input_kind == KIND_BUTTON && binding.input_index == p_button) {
			event.kind = binding.output_kind;
			event.index = binding.output_index;
			event.range = binding.output_range;
			break;
		}
	}
	return event;
}

void InputDefault::joy_button(int p_device, int p_button, bool p_pressed) {
	MutexLock lock(state_mutex);
	Joypad &joy = joy_names[p_device];
	// Repeats are dropped for the raw buttons the record tracks; others pass.
	if (p_button >= 0 && p_button < int(sizeof(joy.button_states))) {
		if (joy.button_states[p_button] == p_pressed) {
			return;
		}
		joy.button_states[p_button] = p_pressed;
	}

	const JoyDeviceMapping *mapping = _get_mapping(joy);
	if (!mapping) {
		_button_event(p_device, p_button, p_pressed);
		return;
	}
	const JoyEvent map = _get_mapped_button_event(*mapping, p_button);
	if (map.index == -1) {
		return;
	}
	if (map.kind == KIND_AXIS) {
		_axis_event(p_device, map.index, _digital_axis_value(map.range, p_pressed));
		return;
	}
	if (map.index == JOY_L2 || map.index == JOY_R2) {
		_axis_event(p_device, map.index == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_pressed ? 1.0f : 0.0f);
	}
	_button_event(p_device, map.index, p_pressed);
}

const InputDefault::JoyBinding *InputDefault::_get_mapped_axis_binding(const Vector<JoyBinding> &p_bindings, int p_axis, const JoyAxis &p_value) const {
	for (int i = 0; i < p_bindings.size(); i++) {
		const JoyBinding &binding = p_bindings[i];
		if (binding.input_kind != KIND_AXIS || binding.input_index != p_axis) {
			continue;
		}
		const float value = binding.input_inverted ? -p_value.value : p_value.value;
		if (binding.input_range == WHOLE_AXIS || (binding.input_range == POSITIVE_HALF && value > 0) || (binding.input_range == NEGATIVE_HALF && value < 0)) {
			return &binding;
		}
	}
	return nullptr;
}

// A direction pair of the pad driven by one raw axis: below 0 the first
// button, above the second, at 0 neither.
void InputDefault::_pad_axis_event(int p_device, float p_value, int p_negative_button, int p_positive_button) {
	const bool pressed = p_value != 0;
	const int button = p_value < 0 ? p_negative_button : p_positive_button;
	if (!pressed) {
		_release_joy_button(p_device, p_negative_button);
		_release_joy_button(p_device, p_positive_button);
	} else {
		// The axis may cross to the other side between two samples without
		// one at 0: the side it left is let go first, else up and down (or
		// left and right) stayed held together until the axis came to rest.
		_release_joy_button(p_device, button == p_negative_button ? p_positive_button : p_negative_button);
	}
	if (pressed != pressed_joy_buttons.has(_device_key(p_device, button))) {
		_button_event(p_device, button, true);
	}
}

void InputDefault::_apply_axis_binding(int p_device, const JoyBinding &p_binding, const JoyAxis &p_value, float p_standard_value) {
	if (p_binding.output_kind == KIND_AXIS) {
		_axis_event(p_device, p_binding.output_index, p_standard_value);
		return;
	}
	const int button = p_binding.output_index;
	const float v = p_value.value;
	switch (button) {
		case JOY_L2:
		case JOY_R2:
			// The trigger's analogue value, then the button by the general rule.
			_axis_event(p_device, button == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_value.range_min == 0 ? v : 0.5f * v + 0.5f);
			break;
		case JOY_DPAD_UP:
		case JOY_DPAD_DOWN:
			_pad_axis_event(p_device, v, JOY_DPAD_UP, JOY_DPAD_DOWN);
			return;
		case JOY_DPAD_LEFT:
		case JOY_DPAD_RIGHT:
			_pad_axis_event(p_device, v, JOY_DPAD_LEFT, JOY_DPAD_RIGHT);
			return;
		default:
			break;
	}
	const float deadzone = p_value.range_min == 0 ? 0.5f : 0.0f;
	const bool pressed = v > deadzone;
	if (pressed != pressed_joy_buttons.has(_device_key(p_device, button))) {
		_button_event(p_device, button, pressed);
	}
}

void InputDefault::joy_axis(int p_device, int p_axis, const JoyAxis &p_value) {
	MutexLock lock(state_mutex);
	ERR_FAIL_INDEX(p_axis, JOY_AXIS_MAX);
	Joypad &joy = joy_names[p_device];
	const float last = joy.axis_values[p_axis];
	const float v = p_value.value;

	// The driver reports every axis every frame: unchanged and tiny changes stop here.
	if (v == last) {
		return;
	}
	if (v > last ? v < last + joy.axis_filter : v > last - joy.axis_filter) {
		return;
	}

	// A quick swing to the other side first passes through a sample near the
	// centre, so a binding of the side it leaves sees it go.
	if (p_value.range_min == 0 && (last < 0.25f || last > 0.75f) && (last - 0.5f) * (v - 0.5f) < 0) {
		JoyAxis inserted;
		inserted.range_min = 0;
		inserted.value = v < 0.5f ? 0.6f : 0.4f;
		joy_axis(p_device, p_axis, inserted);
	} else if (Math::abs(last) > 0.5f && last * v < 0) {
		JoyAxis inserted;
		inserted.range_min = p_value.range_min;
		inserted.value = v < 0 ? 0.1f : -0.1f;
		joy_axis(p_device, p_axis, inserted);
	}

	joy.axis_values[p_axis] = v;
	const float standard_value = p_value.range_min == 0 ? 2.0f * v - 1.0f : v; // a trigger's 0..1 becomes -1..1

	const JoyDeviceMapping *mapping = _get_mapping(joy);
	if (!mapping) {
		_axis_event(p_device, p_axis, standard_value);
		return;
	}
	const Vector<JoyBinding> bindings = mapping->bindings; // shared copy: handlers may edit the database

	// At rest no half reacts by its range; each half-axis binding of the axis
	// gets the 0 instead, which releases what it pressed.
	if (v == 0) {
		for (int i = 0; i < bindings.size(); i++) {
			const JoyBinding &binding = bindings[i];
			if (binding.input_kind == KIND_AXIS && binding.input_index == p_axis && binding.input_range != WHOLE_AXIS) {
				_apply_axis_binding(p_device, binding, p_value, standard_value);
			}
		}
	}
	const JoyBinding *binding = _get_mapped_axis_binding(bindings, p_axis, p_value);
	if (binding) {
		_apply_axis_binding(p_device, *binding, p_value, standard_value);
	}
}

void InputDefault::_get_mapped_hat_events(const Vector<JoyBinding> &p_bindings, int p_hat, JoyEvent r_events[4]) const {
	for (int i = 0; i < p_bindings.size(); i++) {
		const JoyBinding &binding = p_bindings[i];
		if (binding.input_kind != KIND_HAT || binding.input_index != p_hat) {
			continue;
		}
		int direction = -1;
		for (int d = 0; d < 4; d++) {
			if (binding.hat_mask == _hat_bits[d]) {
				direction = d;
			}
		}
		if (direction == -1) {
			ERR_PRINT_ONCE("Joypad button mapping error.");
			continue;
		}
		r_events[direction].kind = binding.output_kind;
		r_events[direction].index = binding.output_index;
		r_events[direction].range = binding.output_range;
	}
}

void InputDefault::joy_hat(int p_device, int p_val) {
	MutexLock lock(state_mutex);
	Joypad &joy = joy_names[p_device];

	JoyEvent map[4];
	for (int d = 0; d < 4; d++) {
		map[d].kind = KIND_BUTTON;
		map[d].index = _hat_default_buttons[d];
	}
	const JoyDeviceMapping *mapping = _get_mapping(joy);
	if (mapping) {
		_get_mapped_hat_events(mapping->bindings, 0, map);
	}

	const int changed = joy.hat_state ^ p_val;
	joy.hat_state = p_val;
	for (int d = 0; d < 4; d++) {
		if (!(changed & _hat_bits[d])) {
			continue;
		}
		const bool on = (p_val & _hat_bits[d]) != 0;
		if (map[d].kind == KIND_AXIS) {
			_axis_event(p_device, map[d].index, _digital_axis_value(map[d].range, on));
		} else {
			_button_event(p_device, map[d].index, on);
		}
	}
}

// Vibration. The readers take the lock as well: a joypad driver's thread
// polls the timestamp while a script thread starts or stops a vibration, and
// a write that rebalances the map would move the record under the reader.

void InputDefault::start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) {
	MutexLock lock(state_mutex);
	if (p_weak_magnitude < 0.f || p_weak_magnitude > 1.f || p_strong_magnitude < 0.f || p_strong_magnitude > 1.f) {
		return;
	}
	VibrationInfo vibration;
	vibration.weak_magnitude = p_weak_magnitude;
	vibration.strong_magnitude = p_strong_magnitude;
	vibration.duration = p_duration;
	vibration.timestamp = InputHooks::get_ticks_usec();
	joy_vibrations[p_device] = vibration;
}

void InputDefault::stop_joy_vibration(int p_device) {
	MutexLock lock(state_mutex);
	VibrationInfo vibration;
	vibration.timestamp = InputHooks::get_ticks_usec();
	joy_vibrations[p_device] = vibration;
}

Vector2 InputDefault::get_joy_vibration_strength(int p_device) {
	MutexLock lock(state_mutex);
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? Vector2(E->value().weak_magnitude, E->value().strong_magnitude) : Vector2();
}

float InputDefault::get_joy_vibration_duration(int p_device) {
	MutexLock lock(state_mutex);
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? E->value().duration : 0.0f;
}

uint64_t InputDefault::get_joy_vibration_timestamp(int p_device) {
	MutexLock lock(state_mutex);
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? E->value().timestamp : 0;
}

void InputDefault::vibrate_handheld(int p_duration_ms) {
	InputHooks::vibrate_handheld(p_duration_ms);
}
