// The input state and the dispatch of events: held keys and buttons, the
// pointer and touches with their speeds, the pressed state of actions, the
// touch and mouse emulation, accumulation between frames, the cursor and
// pointer warping. The joypad half lives in input_default_joypad.cpp.

#include "main/input_default.h"

#include "core/input_map.h"
#include "core/math/math_funcs.h"
#include "core/os/input_hooks.h"
#include "main/default_controller_mappings.h"

#include <climits>

// SpeedTrack

InputDefault::SpeedTrack::SpeedTrack() {
	reset();
}

// Runs for a new track and again on each touch press, so a finger that returns under an old index
// starts at zero speed and its first interval is measured from the press.
void InputDefault::SpeedTrack::reset() {
	last_ticks_usec = InputHooks::get_ticks_usec();
	speed = Vector2();
	unconsumed_time = 0;
}

// Spreads the motion evenly over the time since the last call and folds it into the speed in
// slices of 0.1 seconds. From rest, 50 pixels in 0.25 seconds give two slices of 20 pixels, 200
// pixels a second each: the speed becomes 133, then 178. The remaining 10 pixels and 0.05 seconds
// wait for the next call.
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
		// The loop condition keeps the divisor at one slice or more, so the share is at most 1 and
		// a call with no time elapsed does not divide by zero.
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
	// The thread that holds this mutex must be able to lock it again: the dispatch calls itself
	// for emulated events with the lock held.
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
	// Button 1 maps to bit 0 and button 3 to the value 4. An index of 0 or above 32 gives 0, which
	// changes nothing in the mask and reads as not pressed.
	return (p_index >= 1 && p_index <= 32) ? int(1u << (p_index - 1)) : 0; // no bit beyond the mask
}

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	_parse_input_event_impl(p_event, false);
}

void InputDefault::_deliver(const Ref<InputEvent> &p_event) {
	if (main_loop_ref) {
		InputHooks::main_loop_input_event(main_loop_ref, p_event);
	}
}

// Records the event in the held state, then updates the actions and hands the event on, so at the
// last delivery a receiver that asks for a key or an action finds it already applied. The lock is
// held throughout, delivery included. p_is_emulated marks a mouse event made from a touch and
// keeps it from being turned back into a touch.
void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	MutexLock lock(state_mutex);
	InputEvent *event = p_event.ptr();

	if (InputEventKey *k = Object::cast_to<InputEventKey>(event)) {
		if (!k->is_echo() && k->get_scancode() != 0) {
			if (k->is_pressed()) {
				pressed_keys.insert(k->get_scancode());
			} else {
				pressed_keys.erase(k->get_scancode());
			}
		}
	}

	if (InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(event)) {
		const int bit = _button_bit(mb->get_button_index());
		if (mb->is_pressed()) {
			held_button_mask |= bit;
		} else {
			held_button_mask &= ~bit;
		}
		const Vector2 pos = mb->get_global_position();
		if (pos != mouse_position) {
			set_mouse_position(pos);
		}
		// The made touch is delivered directly instead of being parsed, so it starts no speed
		// track and presses no action, and it arrives before the mouse event itself.
		if (main_loop_ref && emulate_touch_from_mouse && !p_is_emulated && mb->get_button_index() == BUTTON_LEFT) {
			Ref<InputEventScreenTouch> touch;
			touch.instance();
			touch->set_pressed(mb->is_pressed());
			touch->set_position(mb->get_position());
			_deliver(touch);
		}
	}

	if (InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(event)) {
		const Vector2 pos = mm->get_global_position();
		if (pos != mouse_position) {
			set_mouse_position(pos);
		}
		if (main_loop_ref && emulate_touch_from_mouse && !p_is_emulated && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
			Ref<InputEventScreenDrag> drag;
			drag.instance();
			drag->set_position(mm->get_position());
			drag->set_relative(mm->get_relative());
			drag->set_speed(mm->get_speed());
			_deliver(drag);
		}
	}

	if (InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(event)) {
		const int index = st->get_index();
		if (st->is_pressed()) {
			touch_speed_tracks[index].reset();
		} else {
			touch_speed_tracks.erase(index);
		}

		if (emulate_mouse_from_touch) {
			// Only the first touch drives the mouse, until it is lifted.
			bool translate = false;
			// While touch 0 drives the mouse, touch 1 is ignored. When 0 lifts, a touch 1 that is
			// still held does not take over; the next press does.
			if (st->is_pressed() && touch_mouse_index == -1) {
				translate = true;
				touch_mouse_index = index;
			} else if (!st->is_pressed() && index == touch_mouse_index) {
				translate = true;
				touch_mouse_index = -1;
			}
			if (translate) {
				Ref<InputEventMouseButton> button;
				button.instance();
				button->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
				button->set_position(st->get_position());
				button->set_global_position(st->get_position());
				button->set_pressed(st->is_pressed());
				button->set_button_index(BUTTON_LEFT);
				// The nested call below is what updates held_button_mask, so the left bit is added
				// or removed by hand here to make the event's own mask show the state after it.
				button->set_button_mask(st->is_pressed() ? (held_button_mask | BUTTON_MASK_LEFT) : (held_button_mask & ~BUTTON_MASK_LEFT));
				_parse_input_event_impl(button, true);
			}
		}
	}

	if (InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(event)) {
		SpeedTrack &track = touch_speed_tracks[sd->get_index()];
		track.update(sd->get_relative());
		sd->set_speed(track.speed); // every later receiver sees the tracked speed

		if (emulate_mouse_from_touch && sd->get_index() == touch_mouse_index) {
			Ref<InputEventMouseMotion> motion;
			motion.instance();
			motion->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
			motion->set_position(sd->get_position());
			motion->set_global_position(sd->get_position());
			motion->set_relative(sd->get_relative());
			motion->set_speed(sd->get_speed());
			motion->set_button_mask(held_button_mask);
			_parse_input_event_impl(motion, true);
		}
	}

	if (InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(event)) {
		// One integer per device and button: device 1, button 3 gives 1048579. Button numbers
		// below 2^20 stay clear of the device bits, and a lookup in the set has to build the key
		// the same way.
		const int key = int((uint32_t(jb->get_device()) << 20) | uint32_t(jb->get_button_index()));
		if (jb->is_pressed()) {
			pressed_joy_buttons.insert(key);
		} else {
			pressed_joy_buttons.erase(key);
		}
	}

	if (InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(event)) {
		set_joy_axis(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}

	// Gestures reach the main loop here and once more at the end: receivers rely on it.
	if (Object::cast_to<InputEventGesture>(event)) {
		_deliver(p_event);
	}

	_update_action_states(p_event);
	_deliver(p_event);
}

// Walks the whole action map, as one event can match several actions. The stamps are renewed only
// when the pressed state flips, so a held trigger that moves from 0.6 to 0.8 changes the strength
// without counting as just pressed again.
void InputDefault::_update_action_states(const Ref<InputEvent> &p_event) {
	InputMap *map = InputMap::get_singleton();
	if (!map || p_event.is_null()) {
		return;
	}
	const bool echo = p_event->is_echo();
	for (const Map<StringName, InputMap::Action>::Element *E = map->get_action_map().front(); E; E = E->next()) {
		const StringName &action = E->key();
		bool pressed = false;
		float strength = 0.0f;
		if (!map->event_get_action_status(p_event, action, &pressed, &strength)) {
			continue;
		}
		if (!echo && is_action_pressed(action) != pressed) {
			Action state;
			state.physics_stamp = InputHooks::get_physics_frames();
			state.idle_stamp = InputHooks::get_idle_frames();
			state.pressed = pressed;
			action_states[action] = state;
		}
		// Echoes too: the strength follows every matching event.
		action_states[action].strength = strength;
	}
}

// Accumulation

void InputDefault::accumulate_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	if (!accumulation_enabled) {
		parse_input_event(p_event);
		return;
	}
	// Only the newest queued event is asked to merge, so the queue keeps its order: a motion is
	// not merged past a click queued in between.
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
	// Dispatched first, a queued press is cleared with the rest; left in the queue it would mark
	// its key held again after the release.
	flush_accumulated_events();
	pressed_keys.clear();
	pressed_joy_buttons.clear();
	joy_axis_values.clear();
	for (Map<StringName, Action>::Element *E = action_states.front(); E; E = E->next()) {
		if (E->value().pressed) {
			// Writes to an entry that exists already, so the map does not change shape under the
			// loop. The new stamps make these actions read as just released in this frame.
			action_release(E->key());
		}
	}
}

// Actions

void InputDefault::action_press(const StringName &p_action, float p_strength) {
	// The whole entry is replaced and stamped anew even when the action is already held, so it
	// reads as just pressed again in this frame. No event is sent to the main loop.
	Action action;
	action.physics_stamp = InputHooks::get_physics_frames();
	action.idle_stamp = InputHooks::get_idle_frames();
	action.pressed = true;
	action.strength = p_strength;
	action_states[p_action] = action;
}

void InputDefault::action_release(const StringName &p_action) {
	Action action;
	action.physics_stamp = InputHooks::get_physics_frames();
	action.idle_stamp = InputHooks::get_idle_frames();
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
	// A press stamped with physics frame 10 and idle frame 25 counts as new in physics frame 10
	// and, outside the physics steps, in idle frame 25. A single counter for both could miss the
	// press or report it twice when the two rates differ.
	if (InputHooks::is_in_physics_frame()) {
		return p_state.physics_stamp == InputHooks::get_physics_frames();
	}
	return p_state.idle_stamp == InputHooks::get_idle_frames();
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
	// Has to run before the position is overwritten: the motion is the difference to the old one,
	// 30 for a move from 100 to 130.
	mouse_speed_track.update(p_posf - mouse_position);
	mouse_position = p_posf;
}

void InputDefault::warp_mouse_position(const Vector2 &p_to) {
	InputHooks::warp_mouse_position(p_to);
}

// Truncation toward zero; a value no int holds (NaN from an empty rectangle,
// or out of range) becomes 0 instead of undefined behaviour.
static int _trunc_to_int(double p_value) {
	// Both limits are exact as doubles, and -2147483648.5 still passes because it truncates to
	// INT_MIN. NaN fails the comparisons, so the negated test catches it too.
	if (!(p_value > double(INT_MIN) - 1.0 && p_value < double(INT_MAX) + 1.0)) {
		return 0;
	}
	return int(p_value);
}

// Keeps the pointer inside the rectangle by wrapping it to the opposite side, and returns the
// motion with the jump of such a wrap taken out. The axes are handled separately, in whole pixels.
Vector2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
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
		// With width 100 the margin is 50. A motion of 10 becomes fmod(60, 100) - 50 = 10,
		// unchanged; the jump of -98 after a wrap becomes fmod(-148, 100) + 50 = 2, the real
		// movement. A motion beyond half the width is taken for a wrap.
		wrapped_rel[i] = _trunc_to_int(Math::fmod(rel[i] + sign * margin, size[i]) - sign * margin);
		local[i] = _trunc_to_int(glob[i] - origin[i]);
		// With width 100, 105 wraps to 5 and -3 to 97, while 40 stays and causes no warp. A zero
		// width makes both remainders NaN, which turn into 0.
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
	// Cleared before the dispatch, so a handler that calls this again returns at once, and lifting
	// the finger later sends no second release.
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
