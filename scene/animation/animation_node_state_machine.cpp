// The state machine: transitions, the graph with its edits and stored form,
// and the playback that carries out requests, cross-fades between states,
// advances automatically or by condition, and travels along a searched path.

#include "scene/animation/animation_node_state_machine.h"

#include "scene/animation/animation_node_entries.h"
#include "scene/resources/bind_rows.h"

// Transition

void AnimationNodeStateMachineTransition::set_advance_condition(const StringName &p_condition) {
	const String cs = p_condition;
	ERR_FAIL_COND(cs.find("/") != -1 || cs.find(":") != -1);
	advance_condition = p_condition;
	condition_parameter = cs == String() ? StringName() : StringName("conditions/" + cs);
	emit_signal("advance_condition_changed");
}

void AnimationNodeStateMachineTransition::set_xfade_time(float p_xfade) {
	ERR_FAIL_COND(p_xfade < 0);
	xfade_time = p_xfade;
	emit_changed();
}

void AnimationNodeStateMachineTransition::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	emit_changed();
}

void AnimationNodeStateMachineTransition::set_priority(int p_priority) {
	priority = p_priority;
	emit_changed();
}

void AnimationNodeStateMachineTransition::_bind_methods() {
	ClassDB::bind_method("set_switch_mode", &AnimationNodeStateMachineTransition::set_switch_mode);
	ClassDB::bind_method("get_switch_mode", &AnimationNodeStateMachineTransition::get_switch_mode);
	ClassDB::bind_method("set_auto_advance", &AnimationNodeStateMachineTransition::set_auto_advance);
	ClassDB::bind_method("has_auto_advance", &AnimationNodeStateMachineTransition::has_auto_advance);
	ClassDB::bind_method("set_advance_condition", &AnimationNodeStateMachineTransition::set_advance_condition);
	ClassDB::bind_method("get_advance_condition", &AnimationNodeStateMachineTransition::get_advance_condition);
	ClassDB::bind_method("set_xfade_time", &AnimationNodeStateMachineTransition::set_xfade_time);
	ClassDB::bind_method("get_xfade_time", &AnimationNodeStateMachineTransition::get_xfade_time);
	ClassDB::bind_method("set_disabled", &AnimationNodeStateMachineTransition::set_disabled);
	ClassDB::bind_method("is_disabled", &AnimationNodeStateMachineTransition::is_disabled);
	ClassDB::bind_method("set_priority", &AnimationNodeStateMachineTransition::set_priority);
	ClassDB::bind_method("get_priority", &AnimationNodeStateMachineTransition::get_priority);

	static const PropertyRow rows[] = {
		{ Variant::INT, "switch_mode", PROPERTY_HINT_ENUM, "Immediate,Sync,AtEnd", "set_switch_mode", "get_switch_mode", -1 },
		{ Variant::BOOL, "auto_advance", PROPERTY_HINT_NONE, "", "set_auto_advance", "has_auto_advance", -1 },
		{ Variant::STRING, "advance_condition", PROPERTY_HINT_NONE, "", "set_advance_condition", "get_advance_condition", -1 },
		{ Variant::REAL, "xfade_time", PROPERTY_HINT_RANGE, "0,240,0.01", "set_xfade_time", "get_xfade_time", -1 },
		{ Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,32,1", "set_priority", "get_priority", -1 },
		{ Variant::BOOL, "disabled", PROPERTY_HINT_NONE, "", "set_disabled", "is_disabled", -1 },
	};
	bind_property_rows(get_class_cstr_static(), rows, 6);

	static const ConstantRow constants[] = {
		{ "SWITCH_MODE_IMMEDIATE", SWITCH_MODE_IMMEDIATE },
		{ "SWITCH_MODE_SYNC", SWITCH_MODE_SYNC },
		{ "SWITCH_MODE_AT_END", SWITCH_MODE_AT_END },
	};
	bind_constant_rows(get_class_cstr_static(), constants, 3);
	ADD_SIGNAL(MethodInfo("advance_condition_changed"));
}

// Playback

AnimationNodeStateMachinePlayback::AnimationNodeStateMachinePlayback() {
	set_local_to_scene(true);
}

void AnimationNodeStateMachinePlayback::travel(const StringName &p_state) {
	pending_travel = true;
	pending_state = p_state;
	stop_pending = false;
}

void AnimationNodeStateMachinePlayback::start(const StringName &p_state) {
	pending_travel = false;
	pending_state = p_state;
	stop_pending = false;
}

float AnimationNodeStateMachinePlayback::_play(AnimationNodeStateMachine *p_state_machine, const StringName &p_state, float p_time, bool p_seek, float p_weight) {
	// A name that is no state gives a null node, which blend_node reports.
	const Map<StringName, AnimationNodeStateMachine::State>::Element *E = p_state_machine->states.find(p_state);
	const Ref<AnimationNode> node = E ? Ref<AnimationNode>(E->value().node) : Ref<AnimationNode>();
	return p_state_machine->blend_node(p_state, node, p_time, p_seek, p_weight, AnimationNode::FILTER_IGNORE, false);
}

bool AnimationNodeStateMachinePlayback::_travel(AnimationNodeStateMachine *p_state_machine, const StringName &p_travel) {
	ERR_FAIL_COND_V(!p_state_machine->states.has(p_travel), false);
	ERR_FAIL_COND_V(!p_state_machine->states.has(current), false);
	travel_path.resize(0);
	if (p_travel == current) {
		return true;
	}
	current_loops = 0;

	const Vector<AnimationNodeStateMachine::Transition> &edges = p_state_machine->transitions;
	auto position = [p_state_machine](const StringName &p_name) { return p_state_machine->states[p_name].position; };
	const Vector2 current_pos = position(current);
	const Vector2 target_pos = position(p_travel);
	Map<StringName, AStarCost> cost_map;
	List<int> open_list;

	for (int i = 0; i < edges.size(); i++) {
		if (edges[i].from != current) {
			continue;
		}
		open_list.push_back(i);
		AStarCost ap;
		ap.cost = position(edges[i].to).distance_to(current_pos) * float(edges[i].transition->get_priority());
		ap.previous_state = current;
		cost_map[edges[i].to] = ap;
		if (edges[i].to == p_travel) {
			travel_path.push_back(p_travel);
			return true;
		}
	}

	bool found = false;
	while (!found) {
		if (open_list.empty()) {
			return false;
		}
		List<int>::Element *least = nullptr;
		float least_cost = 1e20;
		for (List<int>::Element *E = open_list.front(); E; E = E->next()) {
			const StringName &to = edges[E->get()].to;
			const float estimate = cost_map[to].cost + position(to).distance_to(target_pos);
			if (estimate < least_cost) {
				least_cost = estimate;
				least = E;
			}
		}
		// Only non-finite or enormous positions or priorities leave nothing to expand.
		if (!least) {
			return false;
		}
		const StringName transition_prev = edges[least->get()].from;
		const StringName transition = edges[least->get()].to;
		for (int i = 0; i < edges.size() && !found; i++) {
			if (edges[i].from != transition || edges[i].to == transition_prev) {
				continue;
			}
			const float distance = position(edges[i].from).distance_to(position(edges[i].to)) * float(edges[i].transition->get_priority()) + cost_map[edges[i].from].cost;
			Map<StringName, AStarCost>::Element *C = cost_map.find(edges[i].to);
			if (C) {
				if (distance < C->value().cost) {
					C->value().cost = distance;
					C->value().previous_state = edges[i].from;
				}
				continue;
			}
			AStarCost ap;
			ap.cost = distance;
			ap.previous_state = edges[i].from;
			cost_map[edges[i].to] = ap;
			open_list.push_back(i);
			found = edges[i].to == p_travel;
		}
		open_list.erase(least);
	}

	// Negative priorities can lower costs around a loop until the chain of
	// previous states circles without reaching the current state: a chain
	// longer than the number of states is such a loop, and counts as no route.
	StringName at = p_travel;
	while (at != current) {
		if (travel_path.size() > p_state_machine->states.size()) {
			travel_path.resize(0);
			return false;
		}
		travel_path.push_back(at);
		at = cost_map[at].previous_state;
	}
	travel_path.invert();
	return true;
}

void AnimationNodeStateMachinePlayback::_choose_next(AnimationNodeStateMachine *p_state_machine, StringName &r_next, float &r_xfade, AnimationNodeStateMachineTransition::SwitchMode &r_mode) {
	const Vector<AnimationNodeStateMachine::Transition> &edges = p_state_machine->transitions;
	if (travel_path.size()) {
		for (int i = 0; i < edges.size(); i++) {
			if (edges[i].from == current && edges[i].to == travel_path[0]) {
				r_next = travel_path[0];
				r_xfade = edges[i].transition->get_xfade_time();
				r_mode = edges[i].transition->get_switch_mode();
			}
		}
		return;
	}
	float best = 1e20;
	int chosen = -1;
	for (int i = 0; i < edges.size(); i++) {
		const Ref<AnimationNodeStateMachineTransition> &t = edges[i].transition;
		bool eligible = t->has_auto_advance();
		const StringName condition = t->get_advance_condition_name();
		if (!eligible && condition != StringName()) {
			eligible = bool(p_state_machine->get_parameter(condition));
		}
		if (eligible && edges[i].from == current && float(t->get_priority()) <= best) {
			best = t->get_priority();
			chosen = i;
		}
	}
	if (chosen >= 0) {
		r_next = edges[chosen].to;
		r_xfade = edges[chosen].transition->get_xfade_time();
		r_mode = edges[chosen].transition->get_switch_mode();
	}
}

float AnimationNodeStateMachinePlayback::process(AnimationNodeStateMachine *p_state_machine, float p_time, bool p_seek) {
	const bool request_pending = pending_state != StringName();
	if (!playing && !request_pending) {
		if (stop_pending || p_state_machine->start_node == StringName()) {
			return 0;
		}
		start(p_state_machine->start_node);
	}
	if (playing && stop_pending) {
		stop_pending = false;
		playing = false;
		return 0;
	}

	bool entering = false;
	if (pending_state != StringName()) {
		if (pending_travel && !playing) {
			if (stop_pending || p_state_machine->start_node == StringName()) {
				pending_state = StringName();
				ERR_FAIL_V(0);
			}
			// The travel itself starts on the next pass, from the start state.
			travel_path.resize(0);
			current = p_state_machine->start_node;
			playing = true;
			entering = true;
		} else if (pending_travel) {
			if (!_travel(p_state_machine, pending_state)) {
				travel_path.resize(0);
				current = pending_state;
			}
			pending_state = StringName();
		} else {
			travel_path.resize(0);
			current = pending_state;
			playing = true;
			entering = true;
			pending_state = StringName();
		}
	}

	const bool rewind = p_seek && p_time == 0;
	if (rewind || entering || current == StringName()) {
		if (rewind && p_state_machine->start_node != StringName()) {
			current = p_state_machine->start_node;
		}
		current_length = _play(p_state_machine, current, 0, true, 1.0);
		current_position = 0;
		current_loops = 0;
	}

	if (!p_state_machine->states.has(current)) {
		playing = false;
		current = StringName();
		return 0;
	}

	float fade_blend = 1.0;
	if (fade_from != StringName()) {
		if (!p_state_machine->states.has(fade_from)) {
			fade_from = StringName();
		} else {
			if (!p_seek) {
				fade_elapsed += p_time;
			}
			fade_blend = fade_elapsed / fade_time;
			if (fade_blend >= 1.0f) {
				fade_blend = 1.0;
				fade_from = StringName();
			}
		}
	}

	float rem = _play(p_state_machine, current, p_time, p_seek, fade_blend);
	if (fade_from != StringName()) {
		_play(p_state_machine, fade_from, p_time, p_seek, 1.0 - fade_blend);
	}

	if (rem > current_length) {
		current_length = rem;
	}
	const float pos = current_length - rem;
	if (pos < current_position) {
		current_loops++;
	}
	current_position = pos;

	StringName next;
	float next_xfade = 0;
	AnimationNodeStateMachineTransition::SwitchMode switch_mode = AnimationNodeStateMachineTransition::SWITCH_MODE_IMMEDIATE;
	_choose_next(p_state_machine, next, next_xfade, switch_mode);

	if (next != StringName()) {
		bool go = false;
		if (switch_mode == AnimationNodeStateMachineTransition::SWITCH_MODE_AT_END) {
			go = next_xfade >= current_length - current_position || current_loops > 0;
			if (current_loops > 0) {
				next_xfade = 0;
			}
		} else {
			go = fade_from == StringName();
		}
		if (go) {
			if (next_xfade != 0) {
				fade_from = current;
				fade_time = next_xfade;
			} else {
				fade_from = StringName();
			}
			fade_elapsed = 0;
			if (travel_path.size()) {
				travel_path.remove(0);
			}
			current = next;
			current_length = _play(p_state_machine, current, 0, true, 0);
			if (switch_mode == AnimationNodeStateMachineTransition::SWITCH_MODE_SYNC) {
				current_position = MIN(current_position, current_length);
				_play(p_state_machine, current, current_position, true, 0);
			} else {
				current_position = 0;
			}
			rem = current_length;
			current_loops = 0;
		}
	}

	if (p_state_machine->end_node != StringName() && p_state_machine->end_node != current) {
		rem = _play(p_state_machine, p_state_machine->end_node, 0, true, 0);
	}
	return rem;
}

PoolVector<String> AnimationNodeStateMachinePlayback::_get_travel_path_bind() const {
	PoolVector<String> path;
	for (int i = 0; i < travel_path.size(); i++) {
		path.push_back(travel_path[i]);
	}
	return path;
}

void AnimationNodeStateMachinePlayback::_bind_methods() {
	ClassDB::bind_method("travel", &AnimationNodeStateMachinePlayback::travel);
	ClassDB::bind_method("start", &AnimationNodeStateMachinePlayback::start);
	ClassDB::bind_method("stop", &AnimationNodeStateMachinePlayback::stop);
	ClassDB::bind_method("is_playing", &AnimationNodeStateMachinePlayback::is_playing);
	ClassDB::bind_method("get_current_node", &AnimationNodeStateMachinePlayback::get_current_node);
	ClassDB::bind_method("get_travel_path", &AnimationNodeStateMachinePlayback::_get_travel_path_bind);
}

// State machine

void AnimationNodeStateMachine::add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position) {
	ERR_FAIL_COND(states.has(p_name));
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(String(p_name).find("/") != -1);

	// A node of another kind leaves the state without a node until
	// replace_node gives it one.
	State state;
	state.node = Ref<AnimationRootNode>(Object::cast_to<AnimationRootNode>(p_node.ptr()));
	state.position = p_position;
	states[p_name] = state;
	emit_changed();
	_emit_tree_changed();
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

void AnimationNodeStateMachine::replace_node(const StringName &p_name, Ref<AnimationNode> p_node) {
	ERR_FAIL_COND(states.has(p_name) == false);
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(String(p_name).find("/") != -1);

	State &state = states[p_name];
	if (state.node.is_valid()) {
		state.node->disconnect("tree_changed", this, "_tree_changed");
	}
	state.node = Ref<AnimationRootNode>(Object::cast_to<AnimationRootNode>(p_node.ptr()));
	emit_changed();
	_emit_tree_changed();
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

Ref<AnimationNode> AnimationNodeStateMachine::get_node(const StringName &p_name) const {
	ERR_FAIL_COND_V(!states.has(p_name), Ref<AnimationNode>());
	return states[p_name].node;
}

StringName AnimationNodeStateMachine::get_node_name(const Ref<AnimationNode> &p_node) const {
	for (const Map<StringName, State>::Element *E = states.front(); E; E = E->next()) {
		if (E->value().node == p_node) {
			return E->key();
		}
	}
	ERR_FAIL_V(StringName());
}

void AnimationNodeStateMachine::remove_node(const StringName &p_name) {
	ERR_FAIL_COND(!states.has(p_name));
	{
		const Ref<AnimationNode> node = states[p_name].node;
		ERR_FAIL_COND(node.is_null());
		node->disconnect("tree_changed", this, "_tree_changed");
	}
	states.erase(p_name);
	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_name || transitions[i].to == p_name) {
			transitions[i].transition->disconnect("advance_condition_changed", this, "_tree_changed");
			transitions.remove(i);
			i--;
		}
	}
	if (start_node == p_name) {
		start_node = StringName();
	}
	if (end_node == p_name) {
		end_node = StringName();
	}
	emit_changed();
	_emit_tree_changed();
}

void AnimationNodeStateMachine::rename_node(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(!states.has(p_name));
	ERR_FAIL_COND(states.has(p_new_name));
	ERR_FAIL_COND(String(p_new_name).find("/") != -1);

	states[p_new_name] = states[p_name];
	states.erase(p_name);
	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_name) {
			transitions.write[i].from = p_new_name;
		}
		if (transitions[i].to == p_name) {
			transitions.write[i].to = p_new_name;
		}
	}
	if (start_node == p_name) {
		start_node = p_new_name;
	}
	if (end_node == p_name) {
		end_node = p_new_name;
	}
	_emit_tree_changed();
}

void AnimationNodeStateMachine::set_node_position(const StringName &p_name, const Vector2 &p_position) {
	ERR_FAIL_COND(!states.has(p_name));
	states[p_name].position = p_position;
}

Vector2 AnimationNodeStateMachine::get_node_position(const StringName &p_name) const {
	ERR_FAIL_COND_V(!states.has(p_name), Vector2());
	return states[p_name].position;
}

bool AnimationNodeStateMachine::has_transition(const StringName &p_from, const StringName &p_to) const {
	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_from && transitions[i].to == p_to) {
			return true;
		}
	}
	return false;
}

void AnimationNodeStateMachine::add_transition(const StringName &p_from, const StringName &p_to, const Ref<AnimationNodeStateMachineTransition> &p_transition) {
	ERR_FAIL_COND(p_from == p_to);
	ERR_FAIL_COND(!states.has(p_from));
	ERR_FAIL_COND(!states.has(p_to));
	ERR_FAIL_COND(p_transition.is_null());
	for (int i = 0; i < transitions.size(); i++) {
		ERR_FAIL_COND(transitions[i].from == p_from && transitions[i].to == p_to);
	}
	p_transition->connect("advance_condition_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	Transition tr;
	tr.from = p_from;
	tr.to = p_to;
	tr.transition = p_transition;
	transitions.push_back(tr);
}

Ref<AnimationNodeStateMachineTransition> AnimationNodeStateMachine::get_transition(int p_transition) const {
	ERR_FAIL_INDEX_V(p_transition, transitions.size(), Ref<AnimationNodeStateMachineTransition>());
	return transitions[p_transition].transition;
}

StringName AnimationNodeStateMachine::get_transition_from(int p_transition) const {
	ERR_FAIL_INDEX_V(p_transition, transitions.size(), StringName());
	return transitions[p_transition].from;
}

StringName AnimationNodeStateMachine::get_transition_to(int p_transition) const {
	ERR_FAIL_INDEX_V(p_transition, transitions.size(), StringName());
	return transitions[p_transition].to;
}

void AnimationNodeStateMachine::remove_transition_by_index(int p_transition) {
	ERR_FAIL_INDEX(p_transition, transitions.size());
	transitions[p_transition].transition->disconnect("advance_condition_changed", this, "_tree_changed");
	transitions.remove(p_transition);
}

void AnimationNodeStateMachine::remove_transition(const StringName &p_from, const StringName &p_to) {
	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_from && transitions[i].to == p_to) {
			remove_transition_by_index(i);
			return;
		}
	}
}

void AnimationNodeStateMachine::set_start_node(const StringName &p_node) {
	ERR_FAIL_COND(p_node != StringName() && !states.has(p_node));
	start_node = p_node;
}

void AnimationNodeStateMachine::set_end_node(const StringName &p_node) {
	ERR_FAIL_COND(p_node != StringName() && !states.has(p_node));
	end_node = p_node;
}

void AnimationNodeStateMachine::_tree_changed() {
	_relay_tree_changed();
}

void AnimationNodeStateMachine::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::OBJECT, playback, PROPERTY_HINT_RESOURCE_TYPE, "AnimationNodeStateMachinePlayback", PROPERTY_USAGE_DEFAULT | 2097152));
	Vector<StringName> conditions;
	for (int i = 0; i < transitions.size(); i++) {
		const StringName name = transitions[i].transition->get_advance_condition_name();
		if (name != StringName() && conditions.find(name) == -1) {
			conditions.push_back(name);
		}
	}
	conditions.sort_custom<AnimationNameTextOrder>();
	for (int i = 0; i < conditions.size(); i++) {
		r_list->push_back(PropertyInfo(Variant::BOOL, conditions[i]));
	}
}

Variant AnimationNodeStateMachine::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == playback) {
		Ref<AnimationNodeStateMachinePlayback> p;
		p.instance();
		return p;
	}
	return false;
}

void AnimationNodeStateMachine::get_child_nodes(List<ChildNode> *r_child_nodes) {
	const Vector<StringName> names = animation_entry_names(states);
	for (int i = 0; i < names.size(); i++) {
		ChildNode child;
		child.name = names[i];
		child.node = states[names[i]].node;
		r_child_nodes->push_back(child);
	}
}

float AnimationNodeStateMachine::process(float p_time, bool p_seek) {
	// Held for the pass: a script may replace the parameter meanwhile.
	const Ref<AnimationNodeStateMachinePlayback> playback_object = get_parameter(playback);
	if (playback_object.is_null()) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"playback.is_null()\" is true. Returned: 0.0");
		return 0;
	}
	return playback_object->process(this, p_time, p_seek);
}

// What a "states/<name>/..." key names: the text after its last "/", so
// "states/A/x/node" is A's node and "states/A/node/x" nothing.
static String _state_key_what(const String &p_key) {
	const int count = p_key.get_slice_count("/");
	return count >= 3 ? p_key.get_slicec('/', count - 1) : String();
}

bool AnimationNodeStateMachine::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.begins_with("states/")) {
		const StringName node_name = name.get_slicec('/', 1);
		const String what = _state_key_what(name);
		if (what == "node") {
			const Ref<AnimationNode> node = p_value;
			if (node.is_valid()) {
				add_node(node_name, node);
			}
			return true;
		}
		if (what == "position") {
			if (states.has(node_name)) {
				states[node_name].position = p_value;
			}
			return true;
		}
	} else if (name == "transitions") {
		const Array trans = p_value;
		ERR_FAIL_COND_V(trans.size() % 3 != 0, false);
		for (int i = 0; i < trans.size(); i += 3) {
			add_transition(trans[i], trans[i + 1], trans[i + 2]);
		}
		return true;
	} else if (name == "start_node") {
		set_start_node(p_value);
		return true;
	} else if (name == "end_node") {
		set_end_node(p_value);
		return true;
	} else if (name == "graph_offset") {
		set_graph_offset(p_value);
		return true;
	}
	return false;
}

bool AnimationNodeStateMachine::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.begins_with("states/")) {
		return animation_entry_get(states, name, _state_key_what(name), r_ret);
	} else if (name == "transitions") {
		Array trans;
		for (int i = 0; i < transitions.size(); i++) {
			trans.push_back(String(transitions[i].from));
			trans.push_back(String(transitions[i].to));
			trans.push_back(transitions[i].transition);
		}
		r_ret = trans;
		return true;
	} else if (name == "start_node") {
		r_ret = get_start_node();
		return true;
	} else if (name == "end_node") {
		r_ret = get_end_node();
		return true;
	} else if (name == "graph_offset") {
		r_ret = graph_offset;
		return true;
	}
	return false;
}

void AnimationNodeStateMachine::_get_property_list(List<PropertyInfo> *p_list) const {
	const Vector<StringName> names = animation_entry_names(states);
	for (int i = 0; i < names.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "states/" + String(names[i]) + "/node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationNode", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, "states/" + String(names[i]) + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
	p_list->push_back(PropertyInfo(Variant::ARRAY, "transitions", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::STRING, "start_node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::STRING, "end_node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

void AnimationNodeStateMachine::_bind_methods() {
	ClassDB::bind_method("add_node", &AnimationNodeStateMachine::add_node, Vector2());
	ClassDB::bind_method("replace_node", &AnimationNodeStateMachine::replace_node);
	ClassDB::bind_method("get_node", &AnimationNodeStateMachine::get_node);
	ClassDB::bind_method("remove_node", &AnimationNodeStateMachine::remove_node);
	ClassDB::bind_method("rename_node", &AnimationNodeStateMachine::rename_node);
	ClassDB::bind_method("has_node", &AnimationNodeStateMachine::has_node);
	ClassDB::bind_method("get_node_name", &AnimationNodeStateMachine::get_node_name);
	ClassDB::bind_method("set_node_position", &AnimationNodeStateMachine::set_node_position);
	ClassDB::bind_method("get_node_position", &AnimationNodeStateMachine::get_node_position);
	ClassDB::bind_method("has_transition", &AnimationNodeStateMachine::has_transition);
	ClassDB::bind_method("add_transition", &AnimationNodeStateMachine::add_transition);
	ClassDB::bind_method("get_transition", &AnimationNodeStateMachine::get_transition);
	ClassDB::bind_method("get_transition_from", &AnimationNodeStateMachine::get_transition_from);
	ClassDB::bind_method("get_transition_to", &AnimationNodeStateMachine::get_transition_to);
	ClassDB::bind_method("get_transition_count", &AnimationNodeStateMachine::get_transition_count);
	ClassDB::bind_method("remove_transition_by_index", &AnimationNodeStateMachine::remove_transition_by_index);
	ClassDB::bind_method("remove_transition", &AnimationNodeStateMachine::remove_transition);
	ClassDB::bind_method("set_start_node", &AnimationNodeStateMachine::set_start_node);
	ClassDB::bind_method("get_start_node", &AnimationNodeStateMachine::get_start_node);
	ClassDB::bind_method("set_end_node", &AnimationNodeStateMachine::set_end_node);
	ClassDB::bind_method("get_end_node", &AnimationNodeStateMachine::get_end_node);
	ClassDB::bind_method("set_graph_offset", &AnimationNodeStateMachine::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &AnimationNodeStateMachine::get_graph_offset);
	ClassDB::bind_method("_tree_changed", &AnimationNodeStateMachine::_tree_changed);
}
