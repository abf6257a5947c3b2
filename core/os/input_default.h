#ifndef QV_INPUT_DEFAULT_H
#define QV_INPUT_DEFAULT_H

// InputDefault: the input singleton. Every event that reaches the scene is
// dispatched here first: it brings the held keys, buttons, pointer, touches,
// joypad state and the pressed state of every action up to date, makes touch
// from mouse (or mouse from touch) when asked to, and hands the event to the
// main loop. Raw joypad reports are translated through a database of
// controller mapping strings into standard joypad events.
//
// Threading: one recursive mutex, state_mutex. A dispatch holds it from its
// first step to its last, including nested dispatches of synthesised events
// and the main loop's handling; the key, mouse-button, sensor and joypad
// operations take it too. The action queries, action_press/release, the
// pointer getters, the emulation flags and the accumulation queue take no
// lock: the engine calls them on the main thread. Without a mutex factory the
// object works unlocked.
//
// Ownership: the platform creates and destroys the object; the main loop is
// borrowed. Action states are created on first touch and never removed;
// joypad records likewise.

#include "core/base/mutex.h"
#include "core/os/input.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"

class MainLoop;

// The parsed form of joypad mapping strings, reached as InputDefault's own
// types. Defined outside the class so that the database array may hold them.
struct InputJoyMapping {
	enum JoyBindingKind {
		KIND_BUTTON,
		KIND_AXIS,
		KIND_HAT
	};

	enum JoyAxisPart {
		NEGATIVE_HALF = -1,
		WHOLE_AXIS = 0,
		POSITIVE_HALF = 1
	};

	// One entry of a mapping string: a raw control and the standard one it becomes.
	struct JoyBinding {
		JoyBindingKind input_kind = KIND_BUTTON;
		int input_index = 0; // raw button, raw axis or hat number
		union {
			JoyAxisPart input_range; // axis inputs: the half the binding reacts to
			int hat_mask; // hat inputs: the direction bit (1 up, 2 right, 4 down, 8 left)
		};
		bool input_inverted = false; // axis inputs: negated before the range test
		JoyBindingKind output_kind = KIND_BUTTON; // a button or an axis
		int output_index = 0; // standard button or axis number
		JoyAxisPart output_range = WHOLE_AXIS; // half of the output axis a sign prefix names

		JoyBinding() :
				input_range(WHOLE_AXIS) {}
	};

	// One parsed mapping string.
	struct JoyDeviceMapping {
		String guid; // compared as text with a device's GUID
		String name; // becomes the device's name when chosen
		Vector<JoyBinding> bindings; // in string order
	};
};

// Two strings and a binding array: handles to shared storage, nothing points into it.
DECLARE_RELOCATABLE(InputJoyMapping::JoyDeviceMapping)

class InputDefault : public Input {
	QVCLASS(InputDefault, Input);

public:
	// A smoothed speed estimate fed with motion deltas.
	struct SpeedTrack {
		uint64_t last_ticks_usec; // time of the last update
		Vector2 speed; // units per second
		Vector2 unconsumed_motion; // motion not yet turned into speed
		float unconsumed_time = 0; // seconds not yet turned into speed, at most 10 smoothing horizons
		float slice_seconds = 0.1f; // one smoothing slice
		float smoothing_seconds = 0.3f; // the horizon: the old speed keeps slice/horizon of its weight per slice

		void update(const Vector2 &p_delta_p);
		// Restarts the clock and the speed; the unconsumed motion stays.
		void reset();
		SpeedTrack();
	};

	// The pressed state of one action, stamped with the frame it changed in.
	struct Action {
		uint64_t physics_stamp = 0;
		uint64_t idle_stamp = 0;
		bool pressed = false;
		float strength = 0; // 0 to 1
	};

	// A raw axis sample as the joypad driver hands it in.
	struct JoyAxis {
		int range_min; // 0: one-sided (0 to 1, a trigger); any other value: centred (-1 to 1)
		float value;
	};

	typedef InputJoyMapping::JoyBindingKind JoyBindingKind;
	typedef InputJoyMapping::JoyAxisPart JoyAxisPart;
	typedef InputJoyMapping::JoyBinding JoyBinding;
	typedef InputJoyMapping::JoyDeviceMapping JoyDeviceMapping;
	static constexpr JoyBindingKind KIND_BUTTON = InputJoyMapping::KIND_BUTTON;
	static constexpr JoyBindingKind KIND_AXIS = InputJoyMapping::KIND_AXIS;
	static constexpr JoyBindingKind KIND_HAT = InputJoyMapping::KIND_HAT;
	static constexpr JoyAxisPart NEGATIVE_HALF = InputJoyMapping::NEGATIVE_HALF;
	static constexpr JoyAxisPart WHOLE_AXIS = InputJoyMapping::WHOLE_AXIS;
	static constexpr JoyAxisPart POSITIVE_HALF = InputJoyMapping::POSITIVE_HALF;

	enum {
		JOYPADS_MAX = 16, // joypad ids run from 0 to 15
	};

	struct VibrationInfo {
		float weak_magnitude = 0;
		float strong_magnitude = 0;
		float duration = 0; // seconds
		uint64_t timestamp = 0; // microseconds when requested
	};

private:
	// One record per joypad id ever looked up.
	struct Joypad {
		StringName name; // the device's name, or its chosen mapping's
		StringName guid; // as reported, or made from the name
		bool connected = false;
		bool button_states[35] = {}; // last state of raw buttons 0-34
		float axis_values[JOY_AXIS_MAX] = {}; // last accepted value of raw axes
		float axis_filter = 0.01f; // smallest axis change passed on
		int hat_state = 0; // last direction bits
		int mapping_index = -1; // position in joy_mappings, -1 for none
	};

	// What a raw control of a mapped joypad becomes.
	struct JoyEvent {
		JoyBindingKind kind = KIND_BUTTON; // KIND_BUTTON or KIND_AXIS
		int index = -1; // standard button or axis; -1 while no binding was found
		JoyAxisPart range = WHOLE_AXIS; // for axis outputs: the half a sign prefix named
	};

	Mutex *state_mutex = nullptr; // owned; null without a mutex factory
	int held_button_mask = 0; // bit n-1 while mouse button n is held
	Set<int> pressed_keys; // scancodes held now
	Set<int> pressed_joy_buttons; // (device << 20) | button
	Map<int, float> joy_axis_values; // (device << 20) | axis to the last value
	Vector3 gravity; // the sensors are never written on this platform
	Vector3 accelerometer;
	Vector3 magnetometer;
	Vector3 gyroscope;
	Vector2 mouse_position; // window coordinates
	MainLoop *main_loop_ref = nullptr; // borrowed; receives every dispatched event
	Map<StringName, Action> action_states; // only actions that ever changed
	bool emulate_touch_from_mouse = false;
	bool emulate_mouse_from_touch = false;
	int touch_mouse_index = -1; // the touch that drives the emulated mouse, -1 for none
	SpeedTrack mouse_speed_track;
	Map<int, SpeedTrack> touch_speed_tracks; // one per touch that is down
	Map<int, Joypad> joy_names;
	CursorShape cursor_shape_default = CURSOR_ARROW;
	List<Ref<InputEvent>> accumulated_events; // waiting for the next flush
	bool accumulation_enabled = true;
	Map<int, VibrationInfo> joy_vibrations;

protected:
	Vector<JoyDeviceMapping> joy_mappings; // built-in rows, then the environment's, then added ones

private:

	// The dispatch of one event; p_is_emulated marks events made here from another.
	void _parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated);
	// The steps of the dispatch, one per kind of event.
	void _parse_key(const InputEventKey *p_key);
	void _parse_mouse_button(const InputEventMouseButton *p_button, bool p_is_emulated);
	void _parse_mouse_motion(const InputEventMouseMotion *p_motion, bool p_is_emulated);
	void _parse_touch(const InputEventScreenTouch *p_touch);
	void _parse_drag(InputEventScreenDrag *p_drag);
	// The action pass: the state of every action the event belongs to.
	void _update_action_states(const Ref<InputEvent> &p_event);
	void _deliver(const Ref<InputEvent> &p_event);

	// The key of a joypad's button or axis in the held set and the axis table.
	static int _device_key(int p_device, int p_index);
	// The joypad's chosen mapping, or null.
	const JoyDeviceMapping *_get_mapping(const Joypad &p_joy) const;
	JoyEvent _get_mapped_button_event(const JoyDeviceMapping &p_map, int p_button) const;
	// The first axis binding of the raw axis whose range takes the sample, or null.
	const JoyBinding *_get_mapped_axis_binding(const Vector<JoyBinding> &p_bindings, int p_axis, const JoyAxis &p_value) const;
	void _apply_axis_binding(int p_device, const JoyBinding &p_binding, const JoyAxis &p_value, float p_standard_value);
	void _pad_axis_event(int p_device, float p_value, int p_negative_button, int p_positive_button);
	// Overrides the default direction outputs (up, right, down, left) with the hat's bindings.
	void _get_mapped_hat_events(const Vector<JoyBinding> &p_bindings, int p_hat, JoyEvent r_events[4]) const;
	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);
	// Releases a held standard button of a joypad by an event.
	void _release_joy_button(int p_device, int p_button);
	// Moves every record off a removed mapping position.
	void _forget_mapping(int p_index);

public:
	bool is_key_pressed(int p_scancode) const override;
	bool is_mouse_button_pressed(int p_button) const override;
	bool is_joy_button_pressed(int p_device, int p_button) const override;
	bool is_action_pressed(const StringName &p_action) const override;
	bool is_action_just_pressed(const StringName &p_action) const override;
	bool is_action_just_released(const StringName &p_action) const override;
	float get_action_strength(const StringName &p_action) const override;

	float get_joy_axis(int p_device, int p_axis) const override;
	String get_joy_name(int p_idx) override;
	Array get_connected_joypads() override;
	void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) override;
	void add_joy_mapping(String p_mapping, bool p_update_existing = false) override;
	void remove_joy_mapping(String p_guid) override;
	bool is_joy_known(int p_device) override;
	String get_joy_guid(int p_device) const override;
	// The GUID recorded for a joypad (reported, or made from its name).
	String get_joy_guid_remapped(int p_device) const;
	Vector2 get_joy_vibration_strength(int p_device) override;
	float get_joy_vibration_duration(int p_device) override;
	uint64_t get_joy_vibration_timestamp(int p_device) override;
	void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override;
	void stop_joy_vibration(int p_device) override;
	void vibrate_handheld(int p_duration_ms = 500) override;

	Vector2 get_mouse_position() const override { return mouse_position; }
	Vector2 get_last_mouse_speed() const override { return mouse_speed_track.speed; }
	int get_mouse_button_mask() const override { return held_button_mask; }
	void warp_mouse_position(const Vector2 &p_to) override;
	// Keeps a dragged pointer inside p_rect by warping it to the opposite
	// side; returns the relative motion folded into the rectangle.
	Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override;
	// Feeds the move to the pointer's speed track, then stores the position.
	void set_mouse_position(const Vector2 &p_posf);

	Vector3 get_gravity() const override;
	Vector3 get_accelerometer() const override;
	Vector3 get_magnetometer() const override;
	Vector3 get_gyroscope() const override;

	// Replaces the action's state, stamped with the current frames.
	void action_press(const StringName &p_action, float p_strength = 1.f) override;
	void action_release(const StringName &p_action) override;

	bool is_emulating_touch_from_mouse() const override { return emulate_touch_from_mouse; }
	bool is_emulating_mouse_from_touch() const override { return emulate_mouse_from_touch; }
	void set_emulate_touch_from_mouse(bool p_emulate) { emulate_touch_from_mouse = p_emulate; }
	void set_emulate_mouse_from_touch(bool p_emulate) { emulate_mouse_from_touch = p_emulate; }
	// Releases the emulated mouse's left button while a touch drives it.
	void raise_touch_mouse();

	CursorShape get_default_cursor_shape() const override { return cursor_shape_default; }
	// Stores a new default and dispatches a motion at the pointer so it shows at once.
	void set_default_cursor_shape(CursorShape p_shape) override;
	CursorShape get_current_cursor_shape() const override;
	void set_custom_mouse_cursor(const RES &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override;

	String get_joy_button_string(int p_button) override;
	String get_joy_axis_string(int p_axis) override;
	int get_joy_button_index_from_string(String p_button) override;
	int get_joy_axis_index_from_string(String p_axis) override;

	void parse_input_event(const Ref<InputEvent> &p_event) override;
	// Queues the event (merged into the last queued one when it accepts), or
	// dispatches it at once when accumulation is off.
	void accumulate_input_event(const Ref<InputEvent> &p_event) override;
	void flush_accumulated_events() override;
	void set_use_accumulated_input(bool p_enable) override { accumulation_enabled = p_enable; }
	// Flushes, then forgets held keys and joypad state and releases every pressed action.
	void release_pressed_events() override;

	void set_main_loop(MainLoop *p_main_loop) { main_loop_ref = p_main_loop; }

	// Adds one mapping string to the database; malformed entries are reported and skipped.
	void parse_mapping(String p_mapping);

	// Raw joypad reports of the platform's joypad driver.
	void joy_button(int p_device, int p_button, bool p_pressed);
	void joy_axis(int p_device, int p_axis, const JoyAxis &p_value);
	void joy_hat(int p_device, int p_val);
	void set_joy_axis(int p_device, int p_axis, float p_value);
	// The smallest joypad id below JOYPADS_MAX that is unknown or disconnected; -1 when all are taken.
	int get_unused_joy_id();

	InputDefault();
	~InputDefault() override;
};

#endif // QV_INPUT_DEFAULT_H
