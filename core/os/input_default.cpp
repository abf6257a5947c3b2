// The input state and the dispatch of events: held keys and buttons, the
// pointer and touches with their speeds, the pressed state of actions, the
// touch and mouse emulation, accumulation between frames, the cursor and
// pointer warping. The joypad half lives in input_default_joypad.cpp.

#include "core/os/input_default.h"

#include "core/os/input_map.h"
#include "core/math/math_funcs.h"
#include "core/os/input_hooks.h"
#include "core/os/engine.h"
#include "core/os/main_loop.h"
#include "core/os/default_controller_mappings.h"

#include <climits>

// The engine's frame counters, which stamp every change of an action; 0
// and "not in a physics frame" before the Engine exists.
static uint64_t _input_physics_frames() {
	return Engine::get_singleton() ? Engine::get_singleton()->get_physics_frames() : 0;
}
static uint64_t _input_idle_frames() {
	return Engine::get_singleton() ? Engine::get_singleton()->get_idle_frames() : 0;
}
static bool _input_in_physics_frame() {
	return Engine::get_singleton() && Engine::get_singleton()->is_in_physics_frame();
}

// SpeedTrack

InputDefault::SpeedTrack::SpeedTrack() {
	reset();
}

void InputDefault::SpeedTrack::reset() {
	last_ticks_usec = InputHooks::get_ticks_usec();
	speed = Vector2();
	unconsumed_time = 0;
}

void InputDefault::SpeedTrack::update(const Vector2 &p_delta_p) {
	const uint64_t ticks = InputHooks::get_ticks_usec();
	const uint32_t elapsed_usec = uint32_t(ticks - last_ticks_usec);
	const float delta_t = float(double(elapsed_usec) / 1000000.0);
	last_ticks_usec = ticks;

	unconsumed_motion += p_delta_p;
	unconsumed_time += delta_t;
	if (unconsumed_time > smoothing_seconds * 10) {
		unconsumed_time = smoothing_seconds * 10; // a long pause counts as three seconds
	}
	// Each whole slice takes its share of the motion; the slice's speed gets
	// two thirds of the weight, the old speed one third.
	while (unconsumed_time >= slice_seconds) {
		const float share = slice_seconds / unconsumed_time;
		const Vector2 part = unconsumed_motion * share;
		unconsumed_motion -= part;
		unconsumed_time -= slice_seconds;
		const Vector2 slice_speed = part / slice_seconds;
		speed = slice_speed + (speed - slice_speed) * (slice_seconds / smoothing_seconds);
	}
}

// Life

InputDefault::InputDefault() {
	state_mutex = Mutex::create(true);
	if (!state_mutex) {
		ERR_PRINT("THREAD_SAFE defined, but no default mutex type");
	}

	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		parse_mapping(DefaultControllerMappings::mappings[i]);
	}
	// Later mappings win a GUID, so these override the built-in rows.
	const String env_mapping = InputHooks::get_environment("SDL_GAMECONTROLLERCONFIG");
	if (!env_mapping.empty()) {
		const Vector<String> entries = env_mapping.split("\n");
		for (int i = 0; i < entries.size(); i++) {
			if (!entries[i].empty()) {
				parse_mapping(entries[i]);
			}
		}
	}
}

InputDefault::~InputDefault() {
	accumulated_events.clear();
	if (state_mutex) {
		memdelete(state_mutex);
	}
}

// Dispatch

static int _button_bit(int p_index) {
	return (p_index >= 1 && p_index <= 32) ? int(1u << (p_index - 1)) : 0; // no bit beyond the mask
}

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	_parse_input_event_impl(p_event, false);
}

void InputDefault::_deliver(const Ref<InputEvent> &p_event) {
	if (main_loop_ref) {
		main_loop_ref->input_event(p_event);
	}
}

void InputDefault::_parse_key(const InputEventKey *p_key) {
	if (p_key->is_echo() || p_key->get_scancode() == 0) {
		return;
	}
	if (p_key->is_pressed()) {
		pressed_keys.insert(p_key->get_scancode());
	} else {
		pressed_keys.erase(p_key->get_scancode());
	}
}

void InputDefault::_parse_mouse_button(const InputEventMouseButton *p_button, bool p_is_emulated) {
	const int bit = _button_bit(p_button->get_button_index());
	if (p_button->is_pressed()) {
		held_button_mask |= bit;
	} else {
		held_button_mask &= ~bit;
	}
	const Vector2 pos = p_button->get_global_position();
	if (pos != mouse_position) {
		set_mouse_position(pos);
	}
	// The made touch goes straight to the main loop: it changes no state here.
	if (main_loop_ref && emulate_touch_from_mouse && !p_is_emulated && p_button->get_button_index() == BUTTON_LEFT) {
		Ref<InputEventScreenTouch> touch;
		touch.instance();
		touch->set_pressed(p_button->is_pressed());
		touch->set_position(p_button->get_position());
		_deliver(touch);
	}
}

void InputDefault::_parse_mouse_motion(const InputEventMouseMotion *p_motion, bool p_is_emulated) {
	const Vector2 pos = p_motion->get_global_position();
	if (pos != mouse_position) {
		set_mouse_position(pos);
	}
	if (main_loop_ref && emulate_touch_from_mouse && !p_is_emulated && (p_motion->get_button_mask() & BUTTON_MASK_LEFT)) {
		Ref<InputEventScreenDrag> drag;
		drag.instance();
		drag->set_position(p_motion->get_position());
		drag->set_relative(p_motion->get_relative());
		drag->set_speed(p_motion->get_speed());
		_deliver(drag);
	}
}

void InputDefault::_parse_touch(const InputEventScreenTouch *p_touch) {
	const int index = p_touch->get_index();
	const bool pressed = p_touch->is_pressed();
	if (pressed) {
		touch_speed_tracks[index].reset();
	} else {
		touch_speed_tracks.erase(index);
	}
	if (!emulate_mouse_from_touch) {
		return;
	}
	// Only the first touch drives the mouse, until it is lifted.
	if (pressed && touch_mouse_index == -1) {
		touch_mouse_index = index;
	} else if (!pressed && index == touch_mouse_index) {
		touch_mouse_index = -1;
	} else {
		return;
	}
	Ref<InputEventMouseButton> button;
	button.instance();
	button->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
	button->set_position(p_touch->get_position());
	button->set_global_position(p_touch->get_position());
	button->set_pressed(pressed);
	button->set_button_index(BUTTON_LEFT);
	button->set_button_mask(pressed ? (held_button_mask | BUTTON_MASK_LEFT) : (held_button_mask & ~BUTTON_MASK_LEFT));
	_parse_input_event_impl(button, true);
}

void InputDefault::_parse_drag(InputEventScreenDrag *p_drag) {
	SpeedTrack &track = touch_speed_tracks[p_drag->get_index()];
	track.update(p_drag->get_relative());
	p_drag->set_speed(track.speed); // every later receiver sees the tracked speed

	if (emulate_mouse_from_touch && p_drag->get_index() == touch_mouse_index) {
		Ref<InputEventMouseMotion> motion;
		motion.instance();
		motion->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
		motion->set_position(p_drag->get_position());
		motion->set_global_position(p_drag->get_position());
		motion->set_relative(p_drag->get_relative());
		motion->set_speed(p_drag->get_speed());
		motion->set_button_mask(held_button_mask);
		_parse_input_event_impl(motion, true);
	}
}

void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	MutexLock lock(state_mutex);
	InputEvent *event = p_event.ptr();

	// The kinds are disjoint: an event meets one step at most. Events made
	// from it reach the main loop before it does.
	if (const InputEventKey *k = Object::cast_to<InputEventKey>(event)) {
		_parse_key(k);
	} else if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(event)) {
		_parse_mouse_button(mb, p_is_emulated);
	} else if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(event)) {
		_parse_mouse_motion(mm, p_is_emulated);
	} else if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(event)) {
		_parse_touch(st);
	} else if (InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(event)) {
		_parse_drag(sd);
	} else if (const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(event)) {
		const int key = _device_key(jb->get_device(), jb->get_button_index());
		if (jb->is_pressed()) {
			pressed_joy_buttons.insert(key);
		} else {
			pressed_joy_buttons.erase(key);
		}
	} else if (const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(event)) {
		set_joy_axis(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}
	// Gestures take no step of their own: like every event they reach the
	// main loop once, below, so a pan scrolls a view by its delta and no more.

	_update_action_states(p_event);
	_deliver(p_event);
}

void InputDefault::_update_action_states(const Ref<InputEvent> &p_event) {
	const InputMap *map = InputMap::get_singleton();
	if (!map || p_event.is_null()) {
		return;
	}
	const bool echo = p_event->is_echo();
	map->for_each_action_of(p_event, [&](const StringName &p_action, bool p_pressed, float p_strength) {
		if (!echo && is_action_pressed(p_action) != p_pressed) {
			Action state;
			state.physics_stamp = _input_physics_frames();
			state.idle_stamp = _input_idle_frames();
			state.pressed = p_pressed;
			action_states[p_action] = state;
		}
		// Echoes too: the strength follows every matching event.
		action_states[p_action].strength = p_strength;
	});
}

// Accumulation

void InputDefault::accumulate_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	if (!accumulation_enabled) {
		parse_input_event(p_event);
		return;
	}
	if (!accumulated_events.empty() && accumulated_events.back()->get()->accumulate(p_event)) {
		return; // merged into the queued motion
	}
	accumulated_events.push_back(p_event);
}

void InputDefault::flush_accumulated_events() {
	// Each event leaves the queue before its dispatch: a handler that flushes
	// again (or queues more) then neither sees it twice nor loses the next one.
	while (accumulated_events.front()) {
		Ref<InputEvent> event = accumulated_events.front()->get();
		accumulated_events.erase(accumulated_events.front());
		parse_input_event(event);
	}
}

void InputDefault::release_pressed_events() {
	flush_accumulated_events();
	pressed_keys.clear();
	pressed_joy_buttons.clear();
	joy_axis_values.clear();
	for (Map<StringName, Action>::Element *E = action_states.front(); E; E = E->next()) {
		if (E->value().pressed) {
			action_release(E->key());
		}
	}
}

// Actions

void InputDefault::action_press(const StringName &p_action, float p_strength) {
	Action action;
	action.physics_stamp = _input_physics_frames();
	action.idle_stamp = _input_idle_frames();
	action.pressed = true;
	action.strength = p_strength;
	action_states[p_action] = action;
}

void InputDefault::action_release(const StringName &p_action) {
	Action action;
	action.physics_stamp = _input_physics_frames();
	action.idle_stamp = _input_idle_frames();
	action.pressed = false;
	action.strength = 0.0f;
	action_states[p_action] = action;
}

bool InputDefault::is_action_pressed(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	return E && E->value().pressed;
}

// Whether the state changed in the current frame: the physics frame while
// the physics steps run, the idle frame at any other time.
static bool _changed_this_frame(const InputDefault::Action &p_state) {
	if (_input_in_physics_frame()) {
		return p_state.physics_stamp == _input_physics_frames();
	}
	return p_state.idle_stamp == _input_idle_frames();
}

bool InputDefault::is_action_just_pressed(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	return E && E->value().pressed && _changed_this_frame(E->value());
}

bool InputDefault::is_action_just_released(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	return E && !E->value().pressed && _changed_this_frame(E->value());
}

float InputDefault::get_action_strength(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	return E ? E->value().strength : 0.0f;
}

// Keys, mouse, sensors

bool InputDefault::is_key_pressed(int p_scancode) const {
	MutexLock lock(state_mutex);
	return pressed_keys.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) const {
	MutexLock lock(state_mutex);
	return (held_button_mask & _button_bit(p_button)) != 0;
}

Vector3 InputDefault::get_gravity() const {
	MutexLock lock(state_mutex);
	return gravity;
}

Vector3 InputDefault::get_accelerometer() const {
	MutexLock lock(state_mutex);
	return accelerometer;
}

Vector3 InputDefault::get_magnetometer() const {
	MutexLock lock(state_mutex);
	return magnetometer;
}

Vector3 InputDefault::get_gyroscope() const {
	MutexLock lock(state_mutex);
	return gyroscope;
}

void InputDefault::set_mouse_position(const Vector2 &p_posf) {
	mouse_speed_track.update(p_posf - mouse_position);
	mouse_position = p_posf;
}

void InputDefault::warp_mouse_position(const Vector2 &p_to) {
	InputHooks::warp_mouse_position(p_to);
}

// Truncation toward zero; a value no int holds (NaN from an empty rectangle,
// or out of range) becomes 0 instead of undefined behaviour.
static int _trunc_to_int(double p_value) {
	if (!(p_value > double(INT_MIN) - 1.0 && p_value < double(INT_MAX) + 1.0)) {
		return 0;
	}
	return int(p_value);
}

Vector2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
	// A missing motion would be read through a null reference (a crash).
	ERR_FAIL_COND_V(p_motion.is_null(), Vector2i());
	const Vector2 relative = p_motion->get_relative();
	const Vector2 global = p_motion->get_global_position();
	const float rel[2] = { relative.x, relative.y };
	const float glob[2] = { global.x, global.y };
	const float size[2] = { p_rect.size.x, p_rect.size.y };
	const float origin[2] = { p_rect.position.x, p_rect.position.y };

	int wrapped_rel[2];
	int local[2];
	int wrapped_pos[2];
	for (int i = 0; i < 2; i++) {
		const float sign = rel[i] < 0 ? -1.0f : 1.0f;
		const int margin = _trunc_to_int(size[i] * 0.5f);
		wrapped_rel[i] = _trunc_to_int(Math::fmod(rel[i] + sign * margin, size[i]) - sign * margin);
		local[i] = _trunc_to_int(glob[i] - origin[i]);
		wrapped_pos[i] = _trunc_to_int(Math::fposmod(float(local[i]), size[i]));
	}
	if (wrapped_pos[0] != local[0] || wrapped_pos[1] != local[1]) {
		warp_mouse_position(Vector2(wrapped_pos[0] + _trunc_to_int(origin[0]), wrapped_pos[1] + _trunc_to_int(origin[1])));
	}
	return Vector2i(wrapped_rel[0], wrapped_rel[1]);
}

// Emulation

void InputDefault::raise_touch_mouse() {
	if (touch_mouse_index == -1) {
		return;
	}
	touch_mouse_index = -1;
	Ref<InputEventMouseButton> button;
	button.instance();
	button->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
	button->set_position(mouse_position);
	button->set_global_position(mouse_position);
	button->set_pressed(false);
	button->set_button_index(BUTTON_LEFT);
	button->set_button_mask(held_button_mask & ~BUTTON_MASK_LEFT);
	_parse_input_event_impl(button, true);
}

// Cursor

void InputDefault::set_default_cursor_shape(CursorShape p_shape) {
	if (cursor_shape_default == p_shape) {
		return;
	}
	cursor_shape_default = p_shape;
	// The viewport applies the default shape while it routes motion.
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	motion->set_position(mouse_position);
	motion->set_global_position(mouse_position);
	parse_input_event(motion);
}

Input::CursorShape InputDefault::get_current_cursor_shape() const {
	return CursorShape(InputHooks::get_cursor_shape());
}

void InputDefault::set_custom_mouse_cursor(const RES &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	InputHooks::set_custom_mouse_cursor(p_cursor, p_shape, p_hotspot);
}
