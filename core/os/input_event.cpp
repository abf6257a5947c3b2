// The base of the event family, the modifier flags, keys, named actions and
// MIDI messages. Pointer and joypad events have sources of their own.

#include "core/os/input_event.h"

#include "core/os/input_map.h"
#include "core/object/class_db.h"
#include "core/os/keyboard.h"

#include <atomic>

// Events are made and edited on any thread; the action map reads this on its own.
static std::atomic<uint32_t> bound_edits{ 0 };

// Relaxed order is enough for a bare "has anything changed" number: it orders no other memory, so
// seeing a new count does not by itself promise that the edited fields are visible. Compare counts
// for inequality, not for greater, since the counter wraps.
uint32_t InputEvent::get_bound_edits() {
	return bound_edits.load(std::memory_order_relaxed);
}

// The atomic add keeps edits from two threads from merging into one count. After 4294967295 the
// unsigned counter goes on at 0.
void InputEvent::_count_bound_edit() {
	bound_edits.fetch_add(1, std::memory_order_relaxed);
}

// InputEvent

bool InputEvent::_action_status(const StringName &p_action, bool *r_pressed, float *r_strength) const {
	InputMap *map = InputMap::get_singleton();
	// Before set-up made the action map or after shutdown freed it, the
	// query would go through a null map (a crash): no action matches.
	ERR_FAIL_NULL_V(map, false);
	// A counted reference for the query; the caller's own references keep the event alive.
	Ref<InputEvent> self(const_cast<InputEvent *>(this));
	// Outputs are passed on as they came, null included. When the map is missing, the return above
	// leaves them unwritten, so callers preset their variables.
	return map->event_get_action_status(self, p_action, r_pressed, r_strength);
}

// With both outputs null only the match is asked for, so a press and a release of the same action
// answer alike.
bool InputEvent::is_action(const StringName &p_action) const {
	return _action_status(p_action, nullptr, nullptr);
}

bool InputEvent::is_action_pressed(const StringName &p_action, bool p_allow_echo) const {
	bool pressed = false;
	bool valid = _action_status(p_action, &pressed, nullptr);
	// An echo, the repeat of a held key, counts only if p_allow_echo is set; otherwise one long
	// hold answers true for its first press alone.
	return valid && pressed && (p_allow_echo || !is_echo());
}

bool InputEvent::is_action_released(const StringName &p_action) const {
	bool pressed = false;
	bool valid = _action_status(p_action, &pressed, nullptr);
	// Not the negation of is_action_pressed: for an event of another action both return false.
	// Without the valid test, the preset false in pressed would make such an event look like a
	// release.
	return valid && !pressed;
}

float InputEvent::get_action_strength(const StringName &p_action) const {
	bool pressed = false;
	float strength = 0.0f;
	// pressed must be passed although the result does not use it: _set_match_outputs derives the
	// strength from it, and a null there gives 0 even for a held key.
	bool valid = _action_status(p_action, &pressed, &strength);
	return valid ? strength : 0.0f;
}

// The base has no position to transform, so both arguments are ignored and the result is this same
// event, not a copy. An edit through the returned reference changes the original.
Ref<InputEvent> InputEvent::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	return Ref<InputEvent>(const_cast<InputEvent *>(this));
}

// Outputs for events that are either on or off. The pressed state is written first because the
// strength is read back from it: 1 when pressed, 0 when released or when r_pressed is null.
void InputEvent::_set_match_outputs(bool p_pressed_state, bool *r_pressed, float *r_strength) {
	if (r_pressed) {
		*r_pressed = p_pressed_state;
	}
	if (r_strength) {
		*r_strength = (r_pressed && *r_pressed) ? 1.0f : 0.0f;
	}
}

void InputEvent::_bind_methods() {
	ClassDB::bind_method("set_device", &InputEvent::set_device);
	ClassDB::bind_method("get_device", &InputEvent::get_device);
	ClassDB::bind_method("is_action", &InputEvent::is_action);
	// The trailing value is the default of the last argument, so scripts may leave out
	// p_allow_echo and then get no echoes.
	ClassDB::bind_method("is_action_pressed", &InputEvent::is_action_pressed, false);
	ClassDB::bind_method("is_action_released", &InputEvent::is_action_released);
	ClassDB::bind_method("get_action_strength", &InputEvent::get_action_strength);
	ClassDB::bind_method("is_pressed", &InputEvent::is_pressed);
	ClassDB::bind_method("is_echo", &InputEvent::is_echo);
	ClassDB::bind_method("as_text", &InputEvent::as_text);
	ClassDB::bind_method("shortcut_match", &InputEvent::shortcut_match);
	ClassDB::bind_method("is_action_type", &InputEvent::is_action_type);
	ClassDB::bind_method("accumulate", &InputEvent::accumulate);
	ClassDB::bind_method("xformed_by", &InputEvent::xformed_by, Vector2());

	ADD_PROPERTY(PropertyInfo(Variant::INT, "device"), "set_device", "get_device");
}

// InputEventWithModifiers

void InputEventWithModifiers::set_modifiers_from_event(const InputEventWithModifiers *p_from) {
	// p_from is read without a check and must not be null.
	shift = p_from->shift;
	alt = p_from->alt;
	control = p_from->control;
	meta = p_from->meta;
}

bool InputEventWithModifiers::modifiers_equal(const InputEventWithModifiers *p_other) const {
	// Exact comparison: Control against Control+Shift is unequal, whereas
	// InputEventKey::action_match accepts extra modifiers on a press.
	return shift == p_other->shift && alt == p_other->alt && control == p_other->control && meta == p_other->meta;
}

void InputEventWithModifiers::_bind_methods() {
	ClassDB::bind_method("set_alt", &InputEventWithModifiers::set_alt);
	ClassDB::bind_method("get_alt", &InputEventWithModifiers::get_alt);
	ClassDB::bind_method("set_shift", &InputEventWithModifiers::set_shift);
	ClassDB::bind_method("get_shift", &InputEventWithModifiers::get_shift);
	ClassDB::bind_method("set_control", &InputEventWithModifiers::set_control);
	ClassDB::bind_method("get_control", &InputEventWithModifiers::get_control);
	// Object already has set_meta and get_meta for its metadata, so the key's methods need a name
	// of their own; the property below is still called "meta".
	ClassDB::bind_method("set_metakey", &InputEventWithModifiers::set_metakey);
	ClassDB::bind_method("get_metakey", &InputEventWithModifiers::get_metakey);
	ClassDB::bind_method("set_command", &InputEventWithModifiers::set_command);
	ClassDB::bind_method("get_command", &InputEventWithModifiers::get_command);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "alt"), "set_alt", "get_alt");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shift"), "set_shift", "get_shift");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "control"), "set_control", "get_control");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "meta"), "set_metakey", "get_metakey");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "command"), "set_command", "get_command");
}

// InputEventKey

uint32_t InputEventKey::get_scancode_with_modifiers() const {
	// Key and modifiers are packed into one number, so a single comparison covers both. S with
	// control and shift held gives S | KEY_MASK_CTRL | KEY_MASK_SHIFT.
	uint32_t code = scancode;
	if (get_control()) {
		code |= KEY_MASK_CTRL;
	}
	if (get_alt()) {
		code |= KEY_MASK_ALT;
	}
	if (get_shift()) {
		code |= KEY_MASK_SHIFT;
	}
	if (get_metakey()) {
		code |= KEY_MASK_META;
	}
	return code;
}

String InputEventKey::as_text() const {
	String kc = keycode_get_string(scancode);
	// A key without a name gives an empty text even while modifiers are held, never a bare
	// "Control+".
	if (kc.empty()) {
		return kc;
	}
	// Each prefix goes in front of the previous ones: the text reads
	// Control+Shift+Alt+Meta+ from the left.
	const struct {
		bool held;
		uint32_t key;
	} prefixes[] = {
		{ get_metakey(), KEY_META },
		{ get_alt(), KEY_ALT },
		{ get_shift(), KEY_SHIFT },
		{ get_control(), KEY_CONTROL },
	};
	// With control and shift held on S, the first two entries are skipped, then the text grows
	// from "S" to "Shift+S" to "Control+Shift+S".
	for (const auto &p : prefixes) {
		if (p.held) {
			kc = key_name_lookup(p.key) + "+" + kc;
		}
	}
	return kc;
}

// This event is the stored binding and p_event the one that arrived. Another event type fails the
// cast and returns false with the outputs untouched. A key has no analogue value, so p_deadzone is
// not used.
bool InputEventKey::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventKey *key = Object::cast_to<InputEventKey>(p_event.ptr());
	if (!key) {
		return false;
	}
	// A pressed key must hold at least the stored modifiers; a release matches whatever is held.
	const uint32_t code = get_scancode_with_modifiers();
	const uint32_t event_code = key->get_scancode_with_modifiers();
	// A Control+S binding accepts a press of Control+Shift+S but not of plain S. Its release
	// matches even if Control was let go first, so the action does not stay held. The scancodes
	// are compared separately because the mask test alone would let A (65) match C (67), as 65 &
	// 67 is 65.
	const bool match = scancode == key->scancode && (!key->pressed || (code & event_code) == code);
	if (match) {
		_set_match_outputs(key->pressed, p_pressed, p_strength);
	}
	return match;
}

bool InputEventKey::shortcut_match(const Ref<InputEvent> &p_event) const {
	const InputEventKey *key = Object::cast_to<InputEventKey>(p_event.ptr());
	// Stricter than action_match: the modifiers must be the same, on a release too, and the
	// pressed state is not looked at.
	return key && get_scancode_with_modifiers() == key->get_scancode_with_modifiers();
}

void InputEventKey::_bind_methods() {
	ClassDB::bind_method("set_pressed", &InputEventKey::set_pressed);
	ClassDB::bind_method("set_scancode", &InputEventKey::set_scancode);
	ClassDB::bind_method("get_scancode", &InputEventKey::get_scancode);
	ClassDB::bind_method("set_unicode", &InputEventKey::set_unicode);
	ClassDB::bind_method("get_unicode", &InputEventKey::get_unicode);
	ClassDB::bind_method("set_echo", &InputEventKey::set_echo);
	ClassDB::bind_method("get_scancode_with_modifiers", &InputEventKey::get_scancode_with_modifiers);

	// The getters is_pressed and is_echo are bound by InputEvent, not here; the lookup by name
	// finds them in the parent class.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scancode"), "set_scancode", "get_scancode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "unicode"), "set_unicode", "get_unicode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "echo"), "set_echo", "is_echo");
}

// InputEventAction

void InputEventAction::set_strength(float p_strength) {
	// Out-of-range values are pulled to the nearest end: 1.5 is stored as 1, -0.2 as 0.
	strength = CLAMP(p_strength, 0.0f, 1.0f);
}

String InputEventAction::as_text() const {
	return "InputEventAction : action=" + String(action) + ", pressed=" + _bool_text(pressed);
}

bool InputEventAction::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	const InputEventAction *act = Object::cast_to<InputEventAction>(p_event.ptr());
	if (!act || act->action != action) {
		return false;
	}
	// The strength handed out follows the pressed flag, 1 or 0; the stored strength is not read
	// here.
	_set_match_outputs(act->pressed, p_pressed, p_strength);
	return true;
}

bool InputEventAction::shortcut_match(const Ref<InputEvent> &p_event) const {
	// The call below goes through the reference, so null has to be turned away first. The other
	// event may be of another type, such as a key bound to this action, and its release matches as
	// well.
	if (p_event.is_null()) {
		return false;
	}
	// The base query on purpose: it asks the action map about the other event.
	return p_event->InputEvent::is_action(action);
}

void InputEventAction::_bind_methods() {
	ClassDB::bind_method("set_action", &InputEventAction::set_action);
	ClassDB::bind_method("get_action", &InputEventAction::get_action);
	ClassDB::bind_method("set_pressed", &InputEventAction::set_pressed);
	ClassDB::bind_method("set_strength", &InputEventAction::set_strength);
	ClassDB::bind_method("get_strength", &InputEventAction::get_strength);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "action"), "set_action", "get_action");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	// The range hint only guides the editor; for values set by scripts the limit is kept by the
	// clamp in set_strength.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "strength", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_strength", "get_strength");
}

// InputEventMIDI

String InputEventMIDI::as_text() const {
	// Only channel and message are shown, so two notes that differ in pitch or velocity give the
	// same text.
	return "InputEventMIDI : channel=(" + itos(channel) + "), message=(" + itos(message) + ")";
}

void InputEventMIDI::_bind_methods() {
	ClassDB::bind_method("set_channel", &InputEventMIDI::set_channel);
	ClassDB::bind_method("get_channel", &InputEventMIDI::get_channel);
	ClassDB::bind_method("set_message", &InputEventMIDI::set_message);
	ClassDB::bind_method("get_message", &InputEventMIDI::get_message);
	ClassDB::bind_method("set_pitch", &InputEventMIDI::set_pitch);
	ClassDB::bind_method("get_pitch", &InputEventMIDI::get_pitch);
	ClassDB::bind_method("set_velocity", &InputEventMIDI::set_velocity);
	ClassDB::bind_method("get_velocity", &InputEventMIDI::get_velocity);
	ClassDB::bind_method("set_instrument", &InputEventMIDI::set_instrument);
	ClassDB::bind_method("get_instrument", &InputEventMIDI::get_instrument);
	ClassDB::bind_method("set_pressure", &InputEventMIDI::set_pressure);
	ClassDB::bind_method("get_pressure", &InputEventMIDI::get_pressure);
	ClassDB::bind_method("set_controller_number", &InputEventMIDI::set_controller_number);
	ClassDB::bind_method("get_controller_number", &InputEventMIDI::get_controller_number);
	ClassDB::bind_method("set_controller_value", &InputEventMIDI::set_controller_value);
	ClassDB::bind_method("get_controller_value", &InputEventMIDI::get_controller_value);

	// Scripts and saved resources reach the values by these property names, so renaming one breaks
	// them.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "channel"), "set_channel", "get_channel");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "message"), "set_message", "get_message");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "pitch"), "set_pitch", "get_pitch");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "velocity"), "set_velocity", "get_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "instrument"), "set_instrument", "get_instrument");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "pressure"), "set_pressure", "get_pressure");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "controller_number"), "set_controller_number", "get_controller_number");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "controller_value"), "set_controller_value", "get_controller_value");
}
