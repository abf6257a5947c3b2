#ifndef QV_INPUT_EVENT_H
#define QV_INPUT_EVENT_H

// The input event family: every key, pointer, touch, joypad, gesture, MIDI
// and named-action event the engine moves around.
//
// Events are resources, shared through Ref and never copied implicitly:
// whoever keeps an event keeps the same object. Setters store what they are
// given without checks. xformed_by leaves the receiver alone and returns a
// new event for the classes with a position, the receiver itself for the
// others. Matching always asks the stored event (an action's binding or a
// shortcut) about the incoming one: stored->action_match(incoming, ...).
// No event has a lock; an event is filled by its creator and read after.

#include "core/math/transform_2d.h"
#include "core/object/resource.h"

// Mouse button indices and the mask bits the named ones have.
enum ButtonList {
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	BUTTON_WHEEL_LEFT = 6,
	BUTTON_WHEEL_RIGHT = 7,
	BUTTON_XBUTTON1 = 8,
	BUTTON_XBUTTON2 = 9,
	BUTTON_MASK_LEFT = (1 << (BUTTON_LEFT - 1)),
	BUTTON_MASK_RIGHT = (1 << (BUTTON_RIGHT - 1)),
	BUTTON_MASK_MIDDLE = (1 << (BUTTON_MIDDLE - 1)),
	BUTTON_MASK_XBUTTON1 = (1 << (BUTTON_XBUTTON1 - 1)),
	BUTTON_MASK_XBUTTON2 = (1 << (BUTTON_XBUTTON2 - 1)),
};

// The standard joypad layout: button and axis numbers after mapping.
enum JoystickList {
	JOY_INVALID_OPTION = -1,

	JOY_L2 = 6,
	JOY_R2 = 7,
	JOY_DPAD_UP = 12,
	JOY_DPAD_DOWN = 13,
	JOY_DPAD_LEFT = 14,
	JOY_DPAD_RIGHT = 15,
	JOY_BUTTON_MAX = 16,

	JOY_ANALOG_LX = 0,
	JOY_ANALOG_LY = 1,
	JOY_ANALOG_RX = 2,
	JOY_ANALOG_RY = 3,
	JOY_ANALOG_L2 = 6,
	JOY_ANALOG_R2 = 7,
	JOY_AXIS_MAX = 10,
};

// The message numbers of channel messages (the status byte's high nibble).
enum MidiMessageList {
	MIDI_MESSAGE_NOTE_OFF = 0x8,
	MIDI_MESSAGE_NOTE_ON = 0x9,
	MIDI_MESSAGE_AFTERTOUCH = 0xA,
	MIDI_MESSAGE_CONTROL_CHANGE = 0xB,
	MIDI_MESSAGE_PROGRAM_CHANGE = 0xC,
	MIDI_MESSAGE_CHANNEL_PRESSURE = 0xD,
	MIDI_MESSAGE_PITCH_BEND = 0xE,
};

class InputEvent : public Resource {
	QVCLASS(InputEvent, Resource);

	int device = 0; // producing device; the joypad index for joypad events
	bool bound = false; // an action map has held it as a binding (never reset)

protected:
	static void _bind_methods();
	// Called by the setters of the field that picks which incoming events a
	// binding can match (key, button or axis): the action map indexes its
	// bindings by that field, so an edit of a bound event makes it stale.
	void _match_key_edited() {
		if (bound) {
			_count_bound_edit();
		}
	}

public:
	// The device of the mouse events made from touch; as a stored binding's
	// device, it matches every device.
	static constexpr int DEVICE_ID_TOUCH_MOUSE = -1;

	void set_device(int p_device) { device = p_device; }
	int get_device() const { return device; }

	// Marks the event as held by an action map (see _match_key_edited).
	void set_bound() { bound = true; }
	// How many times a bound event's key, button or axis was edited.
	static uint32_t get_bound_edits();

	// Whether the action map binds this event to the action.
	bool is_action(const StringName &p_action) const;
	// Bound, pressed, and not an echo unless p_allow_echo.
	bool is_action_pressed(const StringName &p_action, bool p_allow_echo = false) const;
	// Bound and not pressed (false for an event the action does not bind).
	bool is_action_released(const StringName &p_action) const;
	// The strength of the match, 0 when not bound.
	float get_action_strength(const StringName &p_action) const;

	virtual bool is_pressed() const { return false; }
	virtual bool is_echo() const { return false; }
	virtual String as_text() const { return String(); }
	// A copy mapped into a local space for events with a position; this very event otherwise.
	virtual Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const;
	// Asked of a stored binding: whether p_event triggers it, with its pressed
	// state and strength written where outputs are given (only on a match).
	virtual bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const { return false; }
	// Whether p_event is the same shortcut as this event.
	virtual bool shortcut_match(const Ref<InputEvent> &p_event) const { return false; }
	// Whether events of this class can trigger actions.
	virtual bool is_action_type() const { return false; }
	// Merges a following event of the same kind into this one; true when absorbed.
	virtual bool accumulate(const Ref<InputEvent> &p_event) { return false; }

protected:
	// Writes a match's outputs where given: the incoming pressed state, and a
	// strength of 1 only when the pressed output was asked for and is true.
	static void _set_match_outputs(bool p_pressed_state, bool *r_pressed, float *r_strength);
	// "true" or "false", as the text forms write flags.
	static String _bool_text(bool p_value) { return p_value ? "true" : "false"; }

private:
	static void _count_bound_edit();
	// The action map's answer for this event, with the outputs it wrote.
	bool _action_status(const StringName &p_action, bool *r_pressed, float *r_strength) const;
};

class InputEventWithModifiers : public InputEvent {
	QVCLASS(InputEventWithModifiers, InputEvent);

	bool shift = false;
	bool alt = false;
	bool control = false; // also the command modifier: one flag on this platform
	bool meta = false;

protected:
	static void _bind_methods();

public:
	void set_shift(bool p_enabled) { shift = p_enabled; }
	bool get_shift() const { return shift; }
	void set_alt(bool p_enabled) { alt = p_enabled; }
	bool get_alt() const { return alt; }
	void set_control(bool p_enabled) { control = p_enabled; }
	bool get_control() const { return control; }
	void set_metakey(bool p_enabled) { meta = p_enabled; }
	bool get_metakey() const { return meta; }
	void set_command(bool p_enabled) { control = p_enabled; }
	bool get_command() const { return control; }

	// Takes over the four flags of p_from.
	void set_modifiers_from_event(const InputEventWithModifiers *p_from);
	// Whether the four flags equal those of p_other.
	bool modifiers_equal(const InputEventWithModifiers *p_other) const;
};

class InputEventKey : public InputEventWithModifiers {
	QVCLASS(InputEventKey, InputEventWithModifiers);

	bool pressed = false;
	uint32_t scancode = 0; // the key code without modifier bits
	uint32_t unicode = 0; // the typed character, 0 for none
	bool echo = false; // an automatic repeat of a held key

protected:
	static void _bind_methods();

public:
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	void set_scancode(uint32_t p_scancode) {
		scancode = p_scancode;
		_match_key_edited();
	}
	uint32_t get_scancode() const { return scancode; }
	void set_unicode(uint32_t p_unicode) { unicode = p_unicode; }
	uint32_t get_unicode() const { return unicode; }
	void set_echo(bool p_enable) { echo = p_enable; }
	// The scancode with the mask bits of the held modifiers.
	uint32_t get_scancode_with_modifiers() const;

	bool is_pressed() const override { return pressed; }
	bool is_echo() const override { return echo; }
	String as_text() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

class InputEventMouse : public InputEventWithModifiers {
	QVCLASS(InputEventMouse, InputEventWithModifiers);

	int button_mask = 0; // bit n-1 for each held button n
	Vector2 pos; // in the receiver's coordinates
	Vector2 global_pos; // in window coordinates; mapping leaves it alone

protected:
	static void _bind_methods();
	// The copy step shared by the two concrete classes' xformed_by.
	void _xform_into(InputEventMouse *r_to, const Transform2D &p_xform, const Vector2 &p_local_ofs) const;

public:
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_global_position(const Vector2 &p_global_pos) { global_pos = p_global_pos; }
	Vector2 get_global_position() const { return global_pos; }
};

class InputEventMouseButton : public InputEventMouse {
	QVCLASS(InputEventMouseButton, InputEventMouse);

	float factor = 1.0; // step multiplier of a wheel event
	int button_index = 0; // 0 names no button
	bool pressed = false;
	bool doubleclick = false;

protected:
	static void _bind_methods();

public:
	void set_factor(float p_factor) { factor = p_factor; }
	float get_factor() const { return factor; }
	void set_button_index(int p_index) {
		button_index = p_index;
		_match_key_edited();
	}
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	void set_doubleclick(bool p_doubleclick) { doubleclick = p_doubleclick; }
	bool is_doubleclick() const { return doubleclick; }

	bool is_pressed() const override { return pressed; }
	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
};

class InputEventMouseMotion : public InputEventMouse {
	QVCLASS(InputEventMouseMotion, InputEventMouse);

	Vector2 tilt; // pen tilt
	float pressure = 0; // pen pressure
	Vector2 relative; // movement since the previous motion
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	void set_tilt(const Vector2 &p_tilt) { tilt = p_tilt; }
	Vector2 get_tilt() const { return tilt; }
	void set_pressure(float p_pressure) { pressure = p_pressure; }
	float get_pressure() const { return pressure; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	// Absorbs a newer motion with the same buttons and modifiers: its
	// positions and speed replace these, its relative motion adds up.
	bool accumulate(const Ref<InputEvent> &p_event) override;
};

class InputEventJoypadMotion : public InputEvent {
	QVCLASS(InputEventJoypadMotion, InputEvent);

	int axis = 0;
	float axis_value = 0; // nominally -1 to 1; a binding uses only its sign

protected:
	static void _bind_methods();

public:
	void set_axis(int p_axis) {
		axis = p_axis;
		_match_key_edited();
	}
	int get_axis() const { return axis; }
	void set_axis_value(float p_value) { axis_value = p_value; }
	float get_axis_value() const { return axis_value; }

	// At least 0.5 away from the centre, whatever an action's dead zone.
	bool is_pressed() const override;
	String as_text() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
};

class InputEventJoypadButton : public InputEvent {
	QVCLASS(InputEventJoypadButton, InputEvent);

	int button_index = 0;
	bool pressed = false;
	float pressure = 0; // carried and printed, never matched

protected:
	static void _bind_methods();

public:
	void set_button_index(int p_index) {
		button_index = p_index;
		_match_key_edited();
	}
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	void set_pressure(float p_pressure) { pressure = p_pressure; }
	float get_pressure() const { return pressure; }

	bool is_pressed() const override { return pressed; }
	String as_text() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

class InputEventScreenTouch : public InputEvent {
	QVCLASS(InputEventScreenTouch, InputEvent);

	int index = 0; // the touch point (finger)
	Vector2 pos;
	bool pressed = false;

protected:
	static void _bind_methods();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }

	bool is_pressed() const override { return pressed; }
	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

class InputEventScreenDrag : public InputEvent {
	QVCLASS(InputEventScreenDrag, InputEvent);

	int index = 0; // the touch point (finger)
	Vector2 pos;
	Vector2 relative; // movement since the touch's previous drag
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

class InputEventAction : public InputEvent {
	QVCLASS(InputEventAction, InputEvent);

	StringName action;
	bool pressed = false;
	float strength = 1.0f; // kept within 0 to 1 by its setter

protected:
	static void _bind_methods();

public:
	void set_action(const StringName &p_action) { action = p_action; }
	StringName get_action() const { return action; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	void set_strength(float p_strength);
	float get_strength() const { return strength; }

	// Whether this event names p_action (hides the map query of the base).
	virtual bool is_action(const StringName &p_action) const { return action == p_action; }

	bool is_pressed() const override { return pressed; }
	String as_text() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	// Fires for every event the action map binds to this event's action.
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

class InputEventGesture : public InputEventWithModifiers {
	QVCLASS(InputEventGesture, InputEventWithModifiers);

	Vector2 pos; // the point the gesture refers to

protected:
	static void _bind_methods();
	// Device, modifiers and the mapped position into r_to.
	void _xform_into(InputEventGesture *r_to, const Transform2D &p_xform, const Vector2 &p_local_ofs) const;

public:
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
};

class InputEventMagnifyGesture : public InputEventGesture {
	QVCLASS(InputEventMagnifyGesture, InputEventGesture);

	real_t factor = 1.0;

protected:
	static void _bind_methods();

public:
	void set_factor(real_t p_factor) { factor = p_factor; }
	real_t get_factor() const { return factor; }

	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

class InputEventPanGesture : public InputEventGesture {
	QVCLASS(InputEventPanGesture, InputEventGesture);

	Vector2 delta; // neither rotated nor scaled by a mapping

protected:
	static void _bind_methods();

public:
	void set_delta(const Vector2 &p_delta) { delta = p_delta; }
	Vector2 get_delta() const { return delta; }

	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

class InputEventMIDI : public InputEvent {
	QVCLASS(InputEventMIDI, InputEvent);

	// Each field is 0 unless the decoded message kind names it.
	int channel = 0;
	int message = 0; // status high nibble; the whole status byte for system messages
	int pitch = 0; // note number, or the 14-bit pitch bend value
	int velocity = 0;
	int instrument = 0;
	int pressure = 0;
	int controller_number = 0;
	int controller_value = 0;

protected:
	static void _bind_methods();

public:
	void set_channel(int p_channel) { channel = p_channel; }
	int get_channel() const { return channel; }
	void set_message(int p_message) { message = p_message; }
	int get_message() const { return message; }
	void set_pitch(int p_pitch) { pitch = p_pitch; }
	int get_pitch() const { return pitch; }
	void set_velocity(int p_velocity) { velocity = p_velocity; }
	int get_velocity() const { return velocity; }
	void set_instrument(int p_instrument) { instrument = p_instrument; }
	int get_instrument() const { return instrument; }
	void set_pressure(int p_pressure) { pressure = p_pressure; }
	int get_pressure() const { return pressure; }
	void set_controller_number(int p_number) { controller_number = p_number; }
	int get_controller_number() const { return controller_number; }
	void set_controller_value(int p_value) { controller_value = p_value; }
	int get_controller_value() const { return controller_value; }

	String as_text() const override;
};

#endif // QV_INPUT_EVENT_H
