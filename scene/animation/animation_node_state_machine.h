#ifndef QV_ANIMATION_NODE_STATE_MACHINE_H
#define QV_ANIMATION_NODE_STATE_MACHINE_H

// A state machine of animation nodes: named states joined by directed
// transitions. One state plays at a time, possibly fading out the previous
// one; which one, and the path of a requested travel, is held by a playback
// object kept as the machine's "playback" parameter, so each place of the
// machine in a tree runs on its own. Requests (start, travel, stop) are
// carried out by the next pass.

#include "core/templates/map.h"
#include "scene/animation/animation_node.h"

class AnimationNodeStateMachineTransition : public Resource {
	QVCLASS(AnimationNodeStateMachineTransition, Resource);

public:
	enum SwitchMode : int {
		SWITCH_MODE_IMMEDIATE,
		SWITCH_MODE_SYNC,
		SWITCH_MODE_AT_END,
	};

private:
	SwitchMode switch_mode = SWITCH_MODE_IMMEDIATE;
	bool auto_advance = false;
	StringName advance_condition;
	StringName condition_parameter; // "conditions/" + advance_condition; empty without one
	float xfade_time = 0; // never negative; 0 switches at once
	bool disabled = false; // stored only: nothing at run time reads it
	int priority = 1; // travel cost factor; the smallest wins among automatic moves

protected:
	static void _bind_methods();

public:
	void set_switch_mode(SwitchMode p_mode) { switch_mode = p_mode; }
	SwitchMode get_switch_mode() const { return switch_mode; }
	void set_auto_advance(bool p_enable) { auto_advance = p_enable; }
	bool has_auto_advance() const { return auto_advance; }
	void set_advance_condition(const StringName &p_condition);
	StringName get_advance_condition() const { return advance_condition; }
	StringName get_advance_condition_name() const { return condition_parameter; }
	void set_xfade_time(float p_xfade);
	float get_xfade_time() const { return xfade_time; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	void set_priority(int p_priority);
	int get_priority() const { return priority; }

	AnimationNodeStateMachineTransition() {}
};

class AnimationNodeStateMachine;

class AnimationNodeStateMachinePlayback : public Resource {
	QVCLASS(AnimationNodeStateMachinePlayback, Resource);

	friend class AnimationNodeStateMachine;

	struct AStarCost {
		float cost = 0;
		StringName previous_state;
	};

	float current_length = 0; // remaining time the current state reported on entry, raised when it reports more
	float current_position = 0; // current_length minus the last remaining time
	int current_loops = 0; // times current_position went backwards since entry
	StringName current; // empty: none
	StringName fade_from; // empty: no cross-fade
	float fade_time = 0;
	float fade_elapsed = 0;
	Vector<StringName> travel_path; // states still to visit, target last
	bool playing = false;
	StringName pending_state; // from the last start or travel not yet carried out
	bool pending_travel = false; // the pending request is a travel
	bool stop_pending = false;

	bool _travel(AnimationNodeStateMachine *p_state_machine, const StringName &p_travel);
	float _play(AnimationNodeStateMachine *p_state_machine, const StringName &p_state, float p_time, bool p_seek, float p_weight);
	void _choose_next(AnimationNodeStateMachine *p_state_machine, StringName &r_next, float &r_xfade, AnimationNodeStateMachineTransition::SwitchMode &r_mode);
	float process(AnimationNodeStateMachine *p_state_machine, float p_time, bool p_seek);
	PoolVector<String> _get_travel_path_bind() const;

protected:
	static void _bind_methods();

public:
	void travel(const StringName &p_state);
	void start(const StringName &p_state);
	void stop() { stop_pending = true; }
	bool is_playing() const { return playing; }
	StringName get_current_node() const { return current; }
	Vector<StringName> get_travel_path() const { return travel_path; }

	AnimationNodeStateMachinePlayback();
};

// One transition of a state machine; declared outside it for its container.
struct AnimationStateMachineEdge {
	StringName from;
	StringName to;
	Ref<AnimationNodeStateMachineTransition> transition; // never null
};
DECLARE_RELOCATABLE(AnimationStateMachineEdge)

class AnimationNodeStateMachine : public AnimationRootNode {
	QVCLASS(AnimationNodeStateMachine, AnimationRootNode);

	friend class AnimationNodeStateMachinePlayback;

	struct State {
		Ref<AnimationRootNode> node;
		Vector2 position; // the travel search measures with it
	};
	typedef AnimationStateMachineEdge Transition;

	Map<StringName, State> states;
	Vector<Transition> transitions; // in the order added; the index breaks ties
	StringName playback = "playback";
	StringName start_node; // empty or a state
	StringName end_node; // empty or a state
	Vector2 graph_offset; // for a graph editor only

	void _tree_changed();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position = Vector2());
	void replace_node(const StringName &p_name, Ref<AnimationNode> p_node);
	Ref<AnimationNode> get_node(const StringName &p_name) const;
	void remove_node(const StringName &p_name);
	void rename_node(const StringName &p_name, const StringName &p_new_name);
	bool has_node(const StringName &p_name) const { return states.has(p_name); }
	StringName get_node_name(const Ref<AnimationNode> &p_node) const;
	void set_node_position(const StringName &p_name, const Vector2 &p_position);
	Vector2 get_node_position(const StringName &p_name) const;

	bool has_transition(const StringName &p_from, const StringName &p_to) const;
	void add_transition(const StringName &p_from, const StringName &p_to, const Ref<AnimationNodeStateMachineTransition> &p_transition);
	Ref<AnimationNodeStateMachineTransition> get_transition(int p_transition) const;
	StringName get_transition_from(int p_transition) const;
	StringName get_transition_to(int p_transition) const;
	int get_transition_count() const { return transitions.size(); }
	void remove_transition_by_index(int p_transition);
	void remove_transition(const StringName &p_from, const StringName &p_to);

	void set_start_node(const StringName &p_node);
	String get_start_node() const { return start_node; }
	void set_end_node(const StringName &p_node);
	String get_end_node() const { return end_node; }
	void set_graph_offset(const Vector2 &p_offset) { graph_offset = p_offset; }
	Vector2 get_graph_offset() const { return graph_offset; }

	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "StateMachine"; }
	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override { return get_node(p_name); }

	AnimationNodeStateMachine() {}
};

#endif // QV_ANIMATION_NODE_STATE_MACHINE_H
