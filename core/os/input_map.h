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
//
// The pass over all actions (for_each_action_of) looks an incoming event up
// in an index of the bindings by event kind and key, button or axis, so it
// asks only the bindings that could match, in map order then binding order,
// as a scan of every binding would. The index is rebuilt on the next pass
// after any change of the map or of a bound event's key
// (InputEvent::get_bound_edits).

#include "core/object/object.h"
#include "core/os/input_event.h"
#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"
#include "core/templates/vector.h"

class InputMap : public Object {
	QVCLASS(InputMap, Object);

public:
	struct Action {
		int id; // unique for the life of the process
		float deadzone; // handed to the stored events' action_match
		List<Ref<InputEvent>> inputs; // in the order they were added
	};

	// Fills r_settings with the project settings (name, value) in their
	// listing order. The settings live in the config layer above this one,
	// so they install it when they are made and clear it when they go;
	// load_from_globals reads nothing while it is null.
	static void (*settings_source)(List<Pair<String, Variant>> *r_settings);

private:
	static InputMap *singleton;
	static int last_id; // the next action's id, from 1

	Map<StringName, Action> input_map;

	// A stored event the pass may ask, with its action record.
	struct Binding {
		uint32_t order; // place in a scan of every binding: map order, then binding order
		const StringName *name; // the action's key in input_map
		const Action *action;
		const InputEvent *event;
	};
	// The bindings of each event kind and key ((kind << 32) | key, see
	// _match_key), each list in scan order; unindexed: bindings of other
	// classes, asked about every event but action events.
	mutable HashMap<uint64_t, Vector<Binding>, HashMapHasherDefault, HashMapComparatorDefault<uint64_t>, 3, 1> index;
	mutable Vector<Binding> unindexed;
	mutable bool index_stale = true; // the map changed since the index was built
	mutable uint32_t index_edits = 0; // InputEvent::get_bound_edits when it was built

	// p_event's kind and key, false for classes the index does not cover.
	static bool _match_key(const InputEvent *p_event, uint64_t &r_key);
	void _rebuild_index() const;
	// For an event of an indexed kind: true, with the bindings of its kind
	// and key in r_bucket (null: none), after bringing the index up to date.
	// False for other events (action events among them).
	bool _indexed_candidates(const InputEvent *p_event, const Vector<Binding> *&r_bucket) const;
	// The pass as a scan of every action, for events the index does not cover.
	template <class F>
	void _for_each_action_scanned(const Ref<InputEvent> &p_event, F p_func) const {
		const InputEventAction *action_event = Object::cast_to<InputEventAction>(p_event.ptr());
		for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
			bool pressed = false;
			float strength = 0.0f;
			if (_event_status(p_event, action_event, E->key(), E->value(), &pressed, &strength)) {
				p_func(E->key(), pressed, strength);
			}
		}
	}
	// Whether the binding lets p_event through: device filter, then action_match.
	static bool _binding_matches(const Binding &p_binding, const Ref<InputEvent> &p_event, bool *r_pressed, float *r_strength);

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
	// p_func must not change the map.
	template <class F>
	void for_each_action_of(const Ref<InputEvent> &p_event, F p_func) const {
		const Vector<Binding> *bucket = nullptr;
		if (p_event.is_null() || !_indexed_candidates(p_event.ptr(), bucket)) {
			_for_each_action_scanned(p_event, p_func);
			return;
		}
		// Both lists are in scan order: merge them, and report each action at
		// its first binding that matches.
		const int bucket_size = bucket ? bucket->size() : 0;
		const int rest_size = unindexed.size();
		const Action *reported = nullptr;
		for (int b = 0, r = 0; b < bucket_size || r < rest_size;) {
			const bool from_bucket = r == rest_size || (b < bucket_size && (*bucket)[b].order < unindexed[r].order);
			const Binding &binding = from_bucket ? (*bucket)[b++] : unindexed[r++];
			if (binding.action == reported) {
				continue;
			}
			bool pressed = false;
			float strength = 0.0f;
			if (_binding_matches(binding, p_event, &pressed, &strength)) {
				reported = binding.action;
				p_func(*binding.name, pressed, strength);
			}
		}
	}

	// Rebuilds the whole map from the "input/<action>" settings.
	void load_from_globals();

	InputMap();
	~InputMap() override;
};

#endif // QV_INPUT_MAP_H
