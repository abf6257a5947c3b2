/*
 * Keeps the named actions and answers which of them an input event triggers. Questions about one
 * action walk its stored events in _find_event, while the pass over all actions narrows the
 * bindings through an index that _rebuild_index fills on demand. The index holds raw pointers into
 * input_map, so code that adds or removes actions or events must set index_stale, or a later pass
 * would miss bindings or read freed ones. Project settings enter through load_from_globals, which
 * uses the same add_action and action_add_event as other callers.
 */
#include "core/os/input_map.h"

#include "core/object/class_db.h"

InputMap *InputMap::singleton = nullptr;
int InputMap::last_id = 1;
void (*InputMap::settings_source)(List<Pair<String, Variant>> *r_settings) = nullptr;

InputMap::InputMap() {
	ERR_FAIL_COND(singleton);
	singleton = this;
}

InputMap::~InputMap() {
	// A destroyed map must not stay reachable.
	if (singleton == this) {
		singleton = nullptr;
	}
}

const List<Ref<InputEvent>>::Element *InputMap::_find_event(const Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength) {
	ERR_FAIL_COND_V(!p_event.is_valid(), nullptr);
	const int device = p_event->get_device();
	for (const List<Ref<InputEvent>>::Element *E = p_action.inputs.front(); E; E = E->next()) {
		const Ref<InputEvent> &stored = E->get();
		const int stored_device = stored->get_device();
		// The wildcard works on the stored side only: a binding for device -1 admits events of
		// devices 0 and 3, but an incoming event of device -1 does not match a binding for device
		// 0.
		if (stored_device != InputEvent::DEVICE_ID_TOUCH_MOUSE && stored_device != device) {
			continue;
		}
		if (stored->action_match(p_event, p_pressed, p_strength, p_action.deadzone)) {
			return E;
		}
	}
	return nullptr;
}

bool InputMap::_match_key(const InputEvent *p_event, uint64_t &r_key) {
	// The kinds are the classes whose action_match compares a key, button or
	// axis; none has subclasses, so the class decides the kind.
	enum Kind : uint64_t {
		KEY = 1,
		MOUSE_BUTTON,
		JOYPAD_BUTTON,
		JOYPAD_MOTION,
	};
	uint64_t kind;
	uint32_t key;
	if (const InputEventKey *k = Object::cast_to<InputEventKey>(p_event)) {
		kind = KEY;
		key = k->get_scancode();
	} else if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event)) {
		kind = MOUSE_BUTTON;
		key = (uint32_t)mb->get_button_index();
	} else if (const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(p_event)) {
		kind = JOYPAD_BUTTON;
		key = (uint32_t)jb->get_button_index();
	} else if (const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(p_event)) {
		kind = JOYPAD_MOTION;
		key = (uint32_t)jm->get_axis();
	} else {
		return false;
	}
	// The kind sits above the 32 key bits, so equal numbers of different kinds stay apart: mouse
	// button 1 gives 0x200000001, joypad button 1 gives 0x300000001. The casts to uint32_t above
	// keep a negative value from spilling into the kind. Device and dead zone are not in the key;
	// _binding_matches still checks them.
	r_key = (kind << 32) | key;
	return true;
}

void InputMap::_rebuild_index() const {
	index.clear();
	unindexed = Vector<Binding>();
	uint32_t order = 0;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		for (const List<Ref<InputEvent>>::Element *I = E->value().inputs.front(); I; I = I->next()) {
			// The pointers lead into the map's own records and stay usable only until the map is
			// edited. Skipped action events also use up an order number; gaps do no harm, since
			// the merge only compares the numbers.
			const Binding binding = { order++, &E->key(), &E->value(), I->get().ptr() };
			uint64_t key;
			if (_match_key(binding.event, key)) {
				index[key].push_back(binding);
			} else if (!Object::cast_to<InputEventAction>(binding.event)) {
				// Stored action events match only action events, which take the full pass.
				unindexed.push_back(binding);
			}
		}
	}
	index_stale = false;
	index_edits = InputEvent::get_bound_edits();
}

bool InputMap::_indexed_candidates(const InputEvent *p_event, const Vector<Binding> *&r_bucket) const {
	uint64_t key;
	// Tested before the staleness check, so an event the index does not cover never pays for a
	// rebuild.
	if (!_match_key(p_event, key)) {
		return false;
	}
	if (index_stale || index_edits != InputEvent::get_bound_edits()) {
		_rebuild_index();
	}
	// Must follow the rebuild: the result points into the index, and clearing the index would
	// leave it dangling.
	r_bucket = index.find_value(key);
	return true;
}

// Applies the same device and action_match test as the loop in _find_event. Change both together,
// or the pass over all actions and the questions by name would disagree about the same event.
bool InputMap::_binding_matches(const Binding &p_binding, const Ref<InputEvent> &p_event, bool *r_pressed, float *r_strength) {
	const int stored_device = p_binding.event->get_device();
	if (stored_device != InputEvent::DEVICE_ID_TOUCH_MOUSE && stored_device != p_event->get_device()) {
		return false;
	}
	return p_binding.event->action_match(p_event, r_pressed, r_strength, p_binding.action->deadzone);
}

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

// Returns a separate list, so a caller may add or erase actions while walking it.
List<StringName> InputMap::get_actions() const {
	List<StringName> actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(E->key());
	}
	return actions;
}

void InputMap::add_action(const StringName &p_action, float p_deadzone) {
	// A second add under the same name is refused and leaves the existing id, dead zone and events
	// as they were.
	ERR_FAIL_COND(input_map.has(p_action));
	Action &action = input_map[p_action];
	index_stale = true;
	// The first action gets id 1. An action erased and added again gets a new id, so an old id
	// never refers to it.
	action.id = last_id++;
	action.deadzone = p_deadzone;
}

void InputMap::erase_action(const StringName &p_action) {
	ERR_FAIL_COND(!input_map.has(p_action));
	index_stale = true;
	input_map.erase(p_action);
}

void InputMap::action_set_deadzone(const StringName &p_action, float p_deadzone) {
	ERR_FAIL_COND(!input_map.has(p_action));
	// The index stays valid here: its bindings reach the dead zone through the action record, so
	// the next match already uses the new value.
	input_map[p_action].deadzone = p_deadzone;
}

void InputMap::action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	ERR_FAIL_COND(!input_map.has(p_action));
	Action &action = input_map[p_action];
	// This is a match, not a test for equality, so the order of adding matters. A stored binding
	// for device -1 keeps out the same key for device 0, while one for device 0 does not keep out
	// a later one for device -1.
	if (_find_event(action, p_event)) {
		return; // an equivalent binding is already there
	}
	// The index relies on InputEvent::get_bound_edits to notice key changes in stored events, so
	// an event is marked as bound before it enters the list.
	p_event->set_bound();
	index_stale = true;
	action.inputs.push_back(p_event);
}

bool InputMap::action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_V(!input_map.has(p_action), false);
	return _find_event(input_map[p_action], p_event) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!input_map.has(p_action));
	Action &action = input_map[p_action];
	// The event found may be broader than the one passed in: erasing with a key event of device 0
	// can remove the binding for device -1.
	const List<Ref<InputEvent>>::Element *E = _find_event(action, p_event);
	if (E) {
		index_stale = true;
		action.inputs.erase(E);
	}
}

void InputMap::action_erase_events(const StringName &p_action) {
	ERR_FAIL_COND(!input_map.has(p_action));
	index_stale = true;
	// Only the events go; the action keeps its name, id and dead zone.
	input_map[p_action].inputs.clear();
}

// The pointer leads into the action's record, so it must not be kept across erase_action or
// load_from_globals. An unknown name is not reported as an error here.
const List<Ref<InputEvent>> *InputMap::get_action_list(const StringName &p_action) {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	return E ? &E->value().inputs : nullptr;
}

bool InputMap::event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const {
	return event_get_action_status(p_event, p_action);
}

bool InputMap::_event_status(const Ref<InputEvent> &p_event, const InputEventAction *p_action_event, const StringName &p_name, const Action &p_action, bool *p_pressed, float *p_strength) {
	if (p_action_event) {
		// The outputs are written even when the event names another action.
		if (p_pressed) {
			*p_pressed = p_action_event->is_pressed();
		}
		if (p_strength) {
			*p_strength = (p_pressed && *p_pressed) ? p_action_event->get_strength() : 0.0f;
		}
		return p_action_event->is_action(p_name);
	}

	// The match writes into locals, so the caller's outputs change only when a stored event
	// matches.
	bool pressed = false;
	float strength = 0.0f;
	if (!_find_event(p_action, p_event, &pressed, &strength)) {
		return false;
	}
	if (p_pressed) {
		*p_pressed = pressed;
	}
	if (p_strength) {
		*p_strength = strength;
	}
	return true;
}

bool InputMap::event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed, float *p_strength) const {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND_V(!E, false);
	return _event_status(p_event, Object::cast_to<InputEventAction>(p_event.ptr()), p_action, E->value(), p_pressed, p_strength);
}

void InputMap::load_from_globals() {
	index_stale = true;
	// Cleared before the source is asked, so actions added at run time are lost too, and without a
	// source the map ends up empty.
	input_map.clear();

	List<Pair<String, Variant>> settings;
	if (settings_source) {
		settings_source(&settings);
	}
	for (const List<Pair<String, Variant>>::Element *E = settings.front(); E; E = E->next()) {
		const String &name = E->get().first;
		if (!name.begins_with("input/")) {
			continue;
		}
		// Cuts after the first slash: in "input/ui_accept" it is at 5, so the name starts at 6 and
		// is "ui_accept". Later slashes stay part of the name.
		const String action = name.substr(name.find("/") + 1, name.length());
		const Dictionary entry = E->get().second;
		const float deadzone = entry.has("deadzone") ? float(entry["deadzone"]) : 0.5f;
		const Array events = entry.has("events") ? Array(entry["events"]) : Array();

		// Must come before the events, since action_add_event refuses an unknown action.
		add_action(action, deadzone);
		for (int i = 0; i < events.size(); i++) {
			Ref<InputEvent> event = events[i];
			// Entries that are not input events arrive as null references and are skipped here,
			// before action_add_event would report them.
			if (event.is_valid()) {
				action_add_event(action, event);
			}
		}
	}
}

Array InputMap::_get_actions() {
	Array actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(String(E->key()));
	}
	return actions;
}

// Gives scripts a new array, empty for an unknown action. Changing the array leaves the bindings
// alone, but the events in it are the stored objects themselves.
Array InputMap::_get_action_list(const StringName &p_action) {
	Array events;
	const List<Ref<InputEvent>> *list = get_action_list(p_action);
	if (list) {
		for (const List<Ref<InputEvent>>::Element *E = list->front(); E; E = E->next()) {
			events.push_back(E->get());
		}
	}
	return events;
}

void InputMap::_bind_methods() {
	ClassDB::bind_method("has_action", &InputMap::has_action);
	ClassDB::bind_method("get_actions", &InputMap::_get_actions);
	// This default repeats the one in the header's declaration; changing only one would give
	// script and C++ callers different dead zones.
	ClassDB::bind_method("add_action", &InputMap::add_action, 0.5f);
	ClassDB::bind_method("erase_action", &InputMap::erase_action);
	ClassDB::bind_method("action_set_deadzone", &InputMap::action_set_deadzone);
	ClassDB::bind_method("action_add_event", &InputMap::action_add_event);
	ClassDB::bind_method("action_has_event", &InputMap::action_has_event);
	ClassDB::bind_method("action_erase_event", &InputMap::action_erase_event);
	ClassDB::bind_method("action_erase_events", &InputMap::action_erase_events);
	ClassDB::bind_method("get_action_list", &InputMap::_get_action_list);
	ClassDB::bind_method("event_is_action", &InputMap::event_is_action);
	ClassDB::bind_method("load_from_globals", &InputMap::load_from_globals);
}
