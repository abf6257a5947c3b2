#ifndef QV_INPUT_MAP_H
#define QV_INPUT_MAP_H

// InputMap: the named input actions ("ui_accept", "jump"), each with a dead
// zone and the events that trigger it.
//
// One instance is the singleton (the first one made; a later one reports and
// stays unpublished). Actions are keyed by interned name and listed in the
// name type's own order (identity of the interned entry, not text, not
// insertion). An event is bound to an action when one of the action's
// stored events lets it through the device filter (stored device -1 or equal
// devices) and its action_match answers true. Ids come from one process-wide
// counter that is never reset. No lock: the map is edited and read on the
// main thread.

#include "core/object/object.h"
#include "core/os/input_event.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"

class InputMap : public Object {
	QVCLASS(InputMap, Object);

public:
	struct Action {
		int id; // unique for the life of the process
		float deadzone; // handed to the stored events' action_match
		List<Ref<InputEvent>> inputs; // in the order they were added
	};

	// STAND-IN until the project settings exist: fills r_settings with the
	// settings (name, value) in their listing order. load_from_globals reads
	// nothing while it is null.
	static void (*settings_source)(List<Pair<String, Variant>> *r_settings);

private:
	static InputMap *singleton;
	static int last_id; // the next action's id, from 1

	Map<StringName, Action> input_map;

	// The first stored event of p_action that lets p_event through, with the
	// match's pressed state and strength; null when none does.
	static const List<Ref<InputEvent>>::Element *_find_event(const Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed = nullptr, float *p_strength = nullptr);

	// p_event's status against one action record; p_action_event is p_event
	// when it is an action event, else null.
	static bool _event_status(const Ref<InputEvent> &p_event, const InputEventAction *p_action_event, const StringName &p_name, const Action &p_action, bool *p_pressed, float *p_strength);

	Array _get_action_list(const StringName &p_action);
	Array _get_actions();

protected:
	static void _bind_methods();

public:
	static InputMap *get_singleton() { return singleton; }

	bool has_action(const StringName &p_action) const;
	// The action names in map order.
	List<StringName> get_actions() const;
	// Every action with its record, in map order.
	const Map<StringName, Action> &get_action_map() const { return input_map; }
	void add_action(const StringName &p_action, float p_deadzone = 0.5);
	void erase_action(const StringName &p_action);
	void action_set_deadzone(const StringName &p_action, float p_deadzone);
	// Appends p_event unless a stored event already lets it through.
	void action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	bool action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	// Removes the first stored event that lets p_event through.
	void action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_events(const StringName &p_action);
	// The stored events, or null for an unknown action.
	const List<Ref<InputEvent>> *get_action_list(const StringName &p_action);

	bool event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const;
	// Whether p_event belongs to p_action; writes the pressed state and the
	// strength where outputs are given. An action event answers from its own
	// name and state.
	bool event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed = nullptr, float *p_strength = nullptr) const;
	// Calls p_func(name, pressed, strength) for every action p_event belongs
	// to, in map order, as event_get_action_status would answer for each:
	// the input singleton's pass over all actions, without lookups by name.
	template <class F>
	void for_each_action_of(const Ref<InputEvent> &p_event, F p_func) const {
		const InputEventAction *action_event = Object::cast_to<InputEventAction>(p_event.ptr());
		for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
			bool pressed = false;
			float strength = 0.0f;
			if (_event_status(p_event, action_event, E->key(), E->value(), &pressed, &strength)) {
				p_func(E->key(), pressed, strength);
			}
		}
	}

	// Rebuilds the whole map from the "input/<action>" settings.
	void load_from_globals();

	InputMap();
	~InputMap() override;
};

#endif // QV_INPUT_MAP_H
