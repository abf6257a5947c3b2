// The state machine: graph edits with their refusals and signals, its
// stored form and parameters, the transition settings, the travel search,
// and the playback's passes: automatic start, moves at the end with a
// cross-fade, priorities and conditions, stop, rewind, sync and end state.

#include "scene/animation/animation_node_state_machine.h"
#include "tests/scene/animation/animation_tree_fixture.h"
#include "tests/scene/resources/animation_fixture.h"

namespace QV_TEST_UNIT {

using Names = std::vector<std::string>;
using Playback = AnimationNodeStateMachinePlayback;
using Transition = AnimationNodeStateMachineTransition;

// The tests run on two fixtures. One edits a bare machine and checks the reports, signals and
// stored properties that follow. The other puts a machine under a probe root in a tree and moves
// it with explicit steps. In the second group a request such as travel, start or stop takes effect
// in the next pass, so tests make the request, advance the tree and then look at the state.
// Captured errors pile up between steps, so a test clears them before the action whose report it
// checks.
static Ref<Transition> transition(Transition::SwitchMode p_mode = Transition::SWITCH_MODE_IMMEDIATE, bool p_auto = false, float p_xfade = 0, int p_priority = 1) {
	Ref<Transition> t;
	t.instance();
	t->set_switch_mode(p_mode);
	t->set_auto_advance(p_auto);
	t->set_xfade_time(p_xfade);
	t->set_priority(p_priority);
	return t;
}

// Converts to standard strings in the same order, so a test can compare a whole path with a
// literal list and get readable output on a mismatch.
static Names names_of(const Vector<StringName> &p_names) {
	Names out;
	for (int i = 0; i < p_names.size(); i++) {
		out.push_back(String(p_names[i]).utf8().get_data());
	}
	return out;
}

static Ref<AnimationNodeAnimation> leaf(const char *p_animation) {
	Ref<AnimationNodeAnimation> n;
	n.instance();
	n->set_animation(p_animation);
	return n;
}

// Each test starts from the two states A and B with no transitions, no start state and no end
// state. No tree plays the machine here, so the animation names given to the leaves need not
// exist.
class StateMachineGraph : public SceneFixture {
protected:
	Ref<AnimationNodeStateMachine> sm;
	void SetUp() override {
		SceneFixture::SetUp();
		sm.instance();
		sm->add_node("A", leaf("a"));
		sm->add_node("B", leaf("b"));
	}
	// Flattens each transition to "from>to" in index order, so one comparison checks the
	// endpoints, the count and the list order together.
	Names transitions() const {
		Names out;
		for (int i = 0; i < sm->get_transition_count(); i++) {
			out.push_back(std::string(String(sm->get_transition_from(i)).utf8().get_data()) + ">" + String(sm->get_transition_to(i)).utf8().get_data());
		}
		return out;
	}
};

TEST_F(StateMachineGraph, RefusedEditsChangeNothing) {
	struct Case {
		const char *what;
		std::function<void()> edit;
		const char *report;
	};
	// The lambdas only run in the loop below, after A>B and the start state A have been set. Two
	// cases rely on that: the repeated A>B needs the first one to exist, and index 1 is just past
	// the end of a list of one.
	const Case cases[] = {
		{ "add existing", [&]() { sm->add_node("A", leaf("x")); }, "Condition \"states.has(p_name)\" is true." },
		{ "add null", [&]() { sm->add_node("C", Ref<AnimationNode>()); }, "Condition \"p_node.is_null()\" is true." },
		{ "add slash", [&]() { sm->add_node("C/D", leaf("x")); }, "Condition \"String(p_name).find(\"/\") != -1\" is true." },
		{ "replace absent", [&]() { sm->replace_node("Z", leaf("x")); }, "Condition \"states.has(p_name) == false\" is true." },
		{ "remove absent", [&]() { sm->remove_node("Z"); }, "Condition \"!states.has(p_name)\" is true." },
		{ "rename to existing", [&]() { sm->rename_node("A", "B"); }, "Condition \"states.has(p_new_name)\" is true." },
		{ "rename to slash", [&]() { sm->rename_node("A", "x/y"); }, "Condition \"String(p_new_name).find(\"/\") != -1\" is true." },
		{ "transition to itself", [&]() { sm->add_transition("A", "A", transition()); }, "Condition \"p_from == p_to\" is true." },
		{ "transition from absent", [&]() { sm->add_transition("Z", "A", transition()); }, "Condition \"!states.has(p_from)\" is true." },
		{ "transition without resource", [&]() { sm->add_transition("B", "A", Ref<Transition>()); }, "Condition \"p_transition.is_null()\" is true." },
		{ "transition twice", [&]() { sm->add_transition("A", "B", transition()); }, "Condition \"transitions[i].from == p_from && transitions[i].to == p_to\" is true." },
		{ "start at absent", [&]() { sm->set_start_node("Z"); }, "Condition \"p_node != StringName() && !states.has(p_node)\" is true." },
		{ "transition index", [&]() { sm->remove_transition_by_index(1); }, "Index p_transition = 1 is out of bounds (transitions.size() = 1)." },
	};
	sm->add_transition("A", "B", transition());
	sm->set_start_node("A");
	for (const Case &c : cases) {
		// Without this a case that reported nothing could still pass on the report left by the
		// case before it.
		errors.clear();
		c.edit();
		EXPECT_EQ(errors.last(), c.report) << c.what;
		EXPECT_EQ(transitions(), Names({ "A>B" })) << c.what;
		// Guards against a refused add that reports the null node but still leaves an empty state
		// C behind.
		EXPECT_FALSE(sm->has_node("C")) << c.what;
		EXPECT_EQ(sm->get_start_node(), "A") << c.what;
	}
	errors.clear();
	sm->remove_transition("B", "A"); // no such transition: nothing, silently
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(StateMachineGraph, ANodeThatIsNoRootMakesAStateWithoutANode) {
	Ref<AnimationNodeAdd2> not_root;
	not_root.instance();
	sm->add_node("C", not_root);
	// Both ways of giving a state a node are tried. Each accepts the edit silently, and the state
	// then exists with a null node.
	sm->replace_node("A", not_root);
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_TRUE(sm->has_node("C"));
	EXPECT_TRUE(sm->get_node("C").is_null());
	EXPECT_TRUE(sm->get_node("A").is_null());
	sm->remove_node("C");
	EXPECT_EQ(errors.last(), "Condition \"node.is_null()\" is true.");
	EXPECT_TRUE(sm->has_node("C")) << "a state without a node stays";
	// Removal is refused while the state's node is null, so the state first has to be given a
	// usable node. Only then does the same call take it out.
	sm->replace_node("C", leaf("c"));
	sm->remove_node("C");
	EXPECT_FALSE(sm->has_node("C"));
}

TEST_F(StateMachineGraph, RemovingAndRenamingStatesCarryTheirTransitions) {
	sm->add_node("C", leaf("c"));
	sm->add_transition("A", "B", transition());
	sm->add_transition("B", "C", transition());
	sm->add_transition("C", "A", transition());
	sm->add_transition("A", "C", transition());
	sm->set_start_node("B");
	sm->set_end_node("C");
	// The log is attached after the setup edits, so the signals those sent do not show up in the
	// first comparison.
	SignalLog signals(sm.ptr(), { "changed", "tree_changed" });
	// The rename rewrites the endpoints in place: A>B becomes A>D and B>C becomes D>C at their old
	// indices, and the start state follows the new name.
	sm->rename_node("B", "D");
	EXPECT_EQ(signals.take(), Names({ "tree_changed" }));
	EXPECT_EQ(sm->get_start_node(), "D");
	EXPECT_EQ(transitions(), Names({ "A>D", "D>C", "C>A", "A>C" }));
	// C is an endpoint of three of the four transitions (D>C, C>A and A>C), so only A>D is left. C
	// was also the end state, which is cleared with it.
	sm->remove_node("C");
	EXPECT_EQ(signals.take(), Names({ "changed", "tree_changed" }));
	EXPECT_EQ(transitions(), Names({ "A>D" }));
	EXPECT_EQ(sm->get_end_node(), "");
	sm->set_start_node("");
	EXPECT_EQ(sm->get_start_node(), "");

	// Structure changes of a state's node and new conditions reach the machine's listeners.
	Ref<AnimationNodeStateMachine> inner;
	inner.instance();
	sm->add_node("Inner", inner);
	// Discards what adding the state itself sent, so the next check sees only the inner edit and
	// the new transition.
	signals.take();
	inner->add_node("X", leaf("x"));
	Ref<Transition> t = transition();
	sm->add_transition("Inner", "A", t);
	EXPECT_EQ(signals.take(), Names({ "tree_changed" }));
	// The transition already belongs to the machine at this point. A new condition changes the
	// machine's parameter list, which is why it has to be announced as a structure change.
	t->set_advance_condition("go");
	EXPECT_EQ(signals.take(), Names({ "tree_changed" }));
}

TEST_F(StateMachineGraph, ParametersAndChildren) {
	sm->add_node("a", leaf("x"));
	sm->add_node("b", leaf("x"));
	sm->add_node("B2", leaf("x"));
	// "run" is used by two transitions but must give one parameter. It is also added before
	// "jump", so the expected list shows that conditions come out sorted and not in order of
	// insertion.
	const char *conditions[] = { "run", "jump", "run" };
	const char *targets[] = { "b", "a", "B2" };
	for (int i = 0; i < 3; i++) {
		Ref<Transition> t = transition();
		t->set_advance_condition(conditions[i]);
		sm->add_transition("A", targets[i], t);
	}
	List<PropertyInfo> params;
	sm->get_parameter_list(&params);
	Names names;
	for (const List<PropertyInfo>::Element *E = params.front(); E; E = E->next()) {
		names.push_back(String(E->get().name).utf8().get_data());
	}
	EXPECT_EQ(names, Names({ "playback", "conditions/jump", "conditions/run" }));
	EXPECT_EQ(sm->get_parameter_default_value("conditions/run"), Variant(false));
	// Each request for the default has to build its own playback object. If one were shared, two
	// users of the same machine would move each other's current state.
	const Ref<Playback> p1 = sm->get_parameter_default_value("playback");
	const Ref<Playback> p2 = sm->get_parameter_default_value("playback");
	ASSERT_TRUE(p1.is_valid() && p2.is_valid());
	EXPECT_NE(p1, p2);

	List<AnimationNode::ChildNode> children;
	sm->get_child_nodes(&children);
	names.clear();
	for (const List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		names.push_back(String(E->get().name).utf8().get_data());
	}
	// The order is by name with capitals first, whatever the order of adding: B2 was added last
	// but comes right after B and before a.
	EXPECT_EQ(names, Names({ "A", "B", "B2", "a", "b" }));
}

TEST_F(StateMachineGraph, StoredFormLoadsInListOrder) {
	sm->set_node_position("B", Vector2(3, 4));
	Ref<Transition> t = transition(Transition::SWITCH_MODE_AT_END, true, 0.5f, 3);
	t->set_advance_condition("ready");
	sm->add_transition("A", "B", t);
	sm->add_transition("B", "A", t); // one resource, two transitions
	sm->set_start_node("A");
	sm->set_end_node("B");
	sm->set_graph_offset(Vector2(1, 2));

	Ref<AnimationNodeStateMachine> copy;
	copy.instance();
	List<PropertyInfo> props;
	sm->get_property_list(&props);
	// Copies the stored properties one at a time in list order, the way a loader would. The states
	// have to come before the transitions, because a transition naming a state that does not exist
	// yet is dropped.
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			copy->set(E->get().name, sm->get(E->get().name));
		}
	}
	EXPECT_EQ(copy->get_node_position("B"), Vector2(3, 4));
	EXPECT_EQ(copy->get_start_node(), "A");
	EXPECT_EQ(copy->get_end_node(), "B");
	EXPECT_EQ(copy->get_graph_offset(), Vector2(1, 2));
	ASSERT_EQ(copy->get_transition_count(), 2);
	// The two entries must still refer to one resource after the round trip, so editing it would
	// change both transitions.
	EXPECT_EQ(copy->get_transition(0), copy->get_transition(1));

	// A transition resource's stored properties derive the condition parameter again.
	Ref<Transition> t2;
	t2.instance();
	List<PropertyInfo> tprops;
	t->get_property_list(&tprops);
	for (const List<PropertyInfo>::Element *E = tprops.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			t2->set(E->get().name, t->get(E->get().name));
		}
	}
	EXPECT_EQ(t2->get_switch_mode(), Transition::SWITCH_MODE_AT_END);
	EXPECT_TRUE(t2->has_auto_advance());
	EXPECT_FLOAT_EQ(t2->get_xfade_time(), 0.5f);
	EXPECT_EQ(t2->get_priority(), 3);
	EXPECT_EQ(t2->get_advance_condition_name(), StringName("conditions/ready"));

	// Damaged transition lists.
	Ref<AnimationNodeStateMachine> damaged;
	damaged.instance();
	damaged->add_node("A", leaf("a"));
	damaged->add_node("B", leaf("b"));
	bool valid = true;
	// Four items do not divide into groups of from, to and transition, so the value is refused as
	// a whole.
	damaged->set("transitions", array_of({ "A", "B", t, "B" }), &valid);
	EXPECT_FALSE(valid);
	// Two groups of three: the first names the absent state Z and is skipped, the second gives
	// B>A. One bad group does not cost the others.
	damaged->set("transitions", array_of({ "A", "Z", t, "B", "A", t }));
	ASSERT_EQ(damaged->get_transition_count(), 1);
	EXPECT_EQ(damaged->get_transition_from(0), StringName("B"));
	// The third item is a number where a transition belongs, and the count stays at the one entry
	// already there.
	damaged->set("transitions", array_of({ "A", "B", 5 }));
	EXPECT_EQ(damaged->get_transition_count(), 1);

	// A state key names the state between its first two "/" and what it
	// holds by its end.
	damaged->set("states/G/node/x", leaf("g"), &valid);
	EXPECT_FALSE(valid);
	EXPECT_FALSE(damaged->has_node("G"));
	// The name is "H", the part between the first two slashes, and the key ends in "/node". The
	// "x" between them does not matter, whereas the key for G above ends in "x" and is refused.
	damaged->set("states/H/x/node", leaf("h"), &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(damaged->has_node("H"));
	damaged->set("states/H/x/position", Vector2(5, 6));
	EXPECT_EQ(damaged->get_node_position("H"), Vector2(5, 6));
	EXPECT_EQ(damaged->get("states/A/x/node"), Variant(damaged->get_node("A")));
	damaged->get("states/A/node/x", &valid);
	EXPECT_FALSE(valid);
}

TEST(StateMachineTransition, Settings) {
	ErrorCapture errors;
	Ref<Transition> t;
	t.instance();
	EXPECT_EQ(t->get_switch_mode(), Transition::SWITCH_MODE_IMMEDIATE);
	EXPECT_FALSE(t->has_auto_advance());
	EXPECT_EQ(t->get_priority(), 1);
	struct Case {
		const char *condition;
		const char *parameter;
	};
	// The empty condition comes before the two refused ones on purpose of order: the parameter
	// name is already empty when "a/b" and "a:b" are tried, and must still be empty afterwards.
	const Case cases[] = { { "run", "conditions/run" }, { "", "" }, { "a/b", "" }, { "a:b", "" } };
	for (const Case &c : cases) {
		t->set_advance_condition(c.condition);
		EXPECT_EQ(t->get_advance_condition_name(), StringName(c.parameter)) << c.condition;
	}
	EXPECT_EQ(errors.last(), "Condition \"cs.find(\"/\") != -1 || cs.find(\":\") != -1\" is true.");
	t->set_xfade_time(0.5f);
	// A negative fade time is refused and the earlier 0.5 stays. Priorities have no such limit, as
	// the -3 below shows.
	t->set_xfade_time(-0.1f);
	EXPECT_FLOAT_EQ(t->get_xfade_time(), 0.5f);
	t->set_priority(-3);
	EXPECT_EQ(t->get_priority(), -3);
}

// A machine as the only child of a probe root, over animations "one" (1 s),
// "two" (2 s), "four" (4 s) and "loop" (1 s, looping) whose x ramps differ.
class StateMachinePlay : public AnimationTreeFixture {
protected:
	Ref<AnimationNodeStateMachine> sm;
	Ref<ProbeNode> top;

	void SetUp() override {
		AnimationTreeFixture::SetUp();
		ramp("one", 0, 10, 1);
		ramp("two", 100, 200, 2);
		ramp("four", 1000, 1400, 4);
		ramp("loop", 0, 10, 1, true);
		sm.instance();
		top.instance();
		// The machine has to be in the root under the name "SM" before the tests use the tree,
		// because every parameter path here starts with "parameters/SM/".
		top->add("SM", sm);
		tree->set_tree_root(top);
	}
	// Looked up afresh on each call, since the playback is a tree parameter that a test may
	// replace. A reference kept from earlier would then point to an object the tree no longer
	// uses.
	Ref<Playback> playback() { return tree->get("parameters/SM/playback"); }
	std::string current() { return String(playback()->get_current_node()).utf8().get_data(); }
	// The time left that the machine, as the probe's first child, reported in the latest pass. The
	// -1 marks that there was no result, which a true remaining time cannot be mistaken for.
	float remaining() const { return top->results.empty() ? -1 : top->results[0]; }
};

TEST_F(StateMachinePlay, TravelFollowsTheSearchedPath) {
	const struct {
		const char *name;
		Vector2 position;
	} states[] = { { "A", Vector2(0, 0) }, { "B", Vector2(100, 0) }, { "C", Vector2(50, 50) }, { "D", Vector2(200, 0) }, { "E", Vector2(0, 300) } };
	for (const auto &s : states) {
		sm->add_node(s.name, leaf("four"), s.position);
	}
	// Moves only at the end of a state, so a path stays to be seen.
	auto at_end = [](int p_priority) { return transition(Transition::SWITCH_MODE_AT_END, false, 0, p_priority); };
	// By position, the way through B is straight: 100 + 100 = 200, against about 70.7 + 158.1 =
	// 228.8 through C. The priority of 10 on B>D makes that way dear, yet does not stop it from
	// being found first.
	sm->add_transition("A", "B", at_end(1));
	sm->add_transition("A", "C", at_end(1));
	sm->add_transition("B", "D", at_end(10));
	sm->add_transition("C", "D", at_end(1));
	sm->add_transition("C", "A", at_end(1));
	sm->set_start_node("A");
	struct Case {
		const char *target;
		const char *current; // after the pass
		Names path;
	};
	const Case cases[] = {
		{ "D", "A", { "B", "D" } }, // B is expanded first and reaches D; the cheaper way through C is never tried
		{ "C", "A", { "C" } }, // a direct transition is taken whatever it costs
		{ "A", "A", {} }, // already there
		{ "E", "E", {} }, // no route: a jump, without a report
	};
	for (const Case &c : cases) {
		// A new playback per case, so that neither the current state nor a leftover path from the
		// previous target carries over.
		tree->set("parameters/SM/playback", Ref<Playback>(memnew(Playback)));
		tree->advance(0.1f); // starts at A
		ASSERT_EQ(current(), "A");
		errors.clear();
		playback()->travel(c.target);
		// Only 0.2 s of the 4 s animation have passed by now, so no move at the end can happen.
		// The path is computed but not yet walked, and A is still current unless the machine
		// jumped.
		tree->advance(0.1f);
		EXPECT_EQ(current(), c.current) << c.target;
		EXPECT_EQ(names_of(playback()->get_travel_path()), c.path) << c.target;
		EXPECT_EQ(errors.count(), 0u) << c.target;
	}
}

TEST_F(StateMachinePlay, NegativePrioritiesCannotLoopTheSearch) {
	const char *names[] = { "A", "B", "C", "D" };
	for (int i = 0; i < 4; i++) {
		sm->add_node(names[i], leaf("four"), Vector2(100 * i, 0));
	}
	sm->add_transition("A", "B", transition(Transition::SWITCH_MODE_AT_END, false, 0, 1));
	// B>C and C>B form a cycle that gets cheaper with every lap. A search that kept reopening
	// states for a lower cost would never return, so reaching the checks at all is the main
	// result.
	sm->add_transition("B", "C", transition(Transition::SWITCH_MODE_AT_END, false, 0, -5));
	sm->add_transition("C", "B", transition(Transition::SWITCH_MODE_AT_END, false, 0, -5));
	sm->add_transition("C", "D", transition(Transition::SWITCH_MODE_AT_END, false, 0, 1));
	sm->set_start_node("A");
	tree->advance(0.1f);
	playback()->travel("D");
	tree->advance(0.1f);
	// Either a path that ends at D, or a jump there.
	const Names path = names_of(playback()->get_travel_path());
	EXPECT_TRUE((path.size() && path.back() == "D") || current() == "D");
}

TEST_F(StateMachinePlay, MovesAtTheEndWithACrossFadeOrAtOnceAfterALoop) {
	sm->add_node("A", leaf("one"));
	sm->add_node("B", leaf("two"));
	sm->add_node("L", leaf("loop"));
	sm->add_transition("A", "B", transition(Transition::SWITCH_MODE_AT_END, true, 0.5f));
	sm->set_start_node("A");
	struct Step {
		float step;
		const char *current;
		float x;
		float remaining;
	};
	// The first step leaves 0.75 s of A, more than the 0.5 s fade, so nothing moves. After the
	// second, exactly 0.5 s are left, which is enough to start; x is still A's 5, but the
	// remaining time is already B's full 2 s. In the third, 0.25 of the 0.5 s fade has run: (112.5
	// + 7.5) / 2 = 60.
	const Step steps[] = {
		{ 0.25f, "A", 2.5f, 0.75f },
		{ 0.25f, "B", 5, 2 }, // 0.5 left of A: the move starts; B enters at weight 0
		{ 0.25f, "B", 60, 1.75f }, // halfway: B at 112.5 then A at 7.5, each by half
		{ 0.25f, "B", 125, 1.5f }, // the fade is over
	};
	for (const Step &s : steps) {
		tree->advance(s.step);
		EXPECT_EQ(current(), s.current) << s.x;
		EXPECT_FLOAT_EQ(x(), s.x);
		EXPECT_FLOAT_EQ(remaining(), s.remaining) << s.x;
	}

	// A looping state whose end is stepped over moves on the pass that sees the loop, without a fade.
	sm->add_transition("L", "B", transition(Transition::SWITCH_MODE_AT_END, true, 0.1f));
	playback()->start("L");
	// 0.25 s of the loop are left, more than the 0.1 s fade, so L stays. The next 0.75 s carry it
	// over its end at 1 s.
	tree->advance(0.75f);
	EXPECT_EQ(current(), "L");
	tree->advance(0.75f);
	EXPECT_EQ(current(), "B");
	// B entered at 0 in the previous pass, so it is now at 0.25 s of 2 s: 100 + 100 * 0.125 =
	// 112.5.
	tree->advance(0.25f);
	EXPECT_FLOAT_EQ(x(), 112.5f); // B alone
}

TEST_F(StateMachinePlay, AutomaticMovesByPriorityAndCondition) {
	sm->add_node("A", leaf("four"));
	sm->add_node("B", leaf("two"));
	sm->add_node("C", leaf("one"));
	sm->set_start_node("A");
	struct Case {
		int to_b, to_c;
		const char *chosen;
	};
	const Case cases[] = { { 1, 1, "C" }, { 2, 1, "C" }, { 1, 2, "B" } }; // ties go to the later transition
	for (const Case &c : cases) {
		// In the first round there is nothing to remove, which the machine accepts silently.
		// Removing and adding again also keeps A>C the later entry each time, and the tie in the
		// first case depends on that.
		sm->remove_transition("A", "B");
		sm->remove_transition("A", "C");
		sm->add_transition("A", "B", transition(Transition::SWITCH_MODE_IMMEDIATE, true, 0, c.to_b));
		sm->add_transition("A", "C", transition(Transition::SWITCH_MODE_IMMEDIATE, true, 0, c.to_c));
		// The previous case left the machine in B or C. The start and the automatic move both fit
		// in the single pass that follows.
		playback()->start("A");
		tree->advance(0.1f);
		EXPECT_EQ(current(), c.chosen) << c.to_b << " " << c.to_c;
	}
	// A condition moves only while its parameter is true.
	sm->remove_transition("A", "B");
	sm->remove_transition("A", "C");
	Ref<Transition> t = transition();
	// The transition does not advance automatically, so the condition alone decides whether it is
	// taken.
	t->set_advance_condition("go");
	sm->add_transition("A", "B", t);
	// The condition was set before the transition joined the machine, so its change was not passed
	// on. These signals announce the changed structure, so that "conditions/go" is known before it
	// is set below.
	sm->emit_signal("tree_changed");
	top->emit_signal("tree_changed");
	playback()->start("A");
	tree->advance(0.1f);
	tree->advance(0.1f);
	EXPECT_EQ(current(), "A");
	tree->set("parameters/SM/conditions/go", true);
	tree->advance(0.1f);
	EXPECT_EQ(current(), "B");
}

TEST_F(StateMachinePlay, StopRestartRewindSyncAndEndState) {
	sm->add_node("A", leaf("four"));
	sm->add_node("B", leaf("two"));
	sm->add_node("E", leaf("one"));
	sm->set_start_node("A");
	tree->advance(0.5f);
	EXPECT_TRUE(playback()->is_playing());
	EXPECT_FLOAT_EQ(remaining(), 3.5f);

	// A stop lasts one pass, then the machine starts again at its start state.
	playback()->stop();
	// This pass carries out the stop and reports 0 s left. With no further request, the next pass
	// starts the machine again by itself.
	tree->advance(0.5f);
	EXPECT_FALSE(playback()->is_playing());
	EXPECT_FLOAT_EQ(remaining(), 0);
	tree->advance(0.5f);
	EXPECT_TRUE(playback()->is_playing());
	EXPECT_EQ(current(), "A");
	// Stopped again while stopped, it stays stopped until a request.
	playback()->stop();
	tree->advance(0.5f);
	playback()->stop();
	tree->advance(0.5f);
	// After a single stop this would be the pass that restarts. The second stop, made while
	// already stopped, has cancelled that, and only the start request below gets it going.
	tree->advance(0.5f);
	EXPECT_FALSE(playback()->is_playing());
	playback()->start("B");
	tree->advance(0.5f);
	EXPECT_EQ(current(), "B");

	// A seek to 0 rewinds to the start state.
	top->seek_next = true;
	// The probe turns its next pass into a seek to this time. Advancing by 0 keeps any ordinary
	// step out of the result.
	top->seek_to = 0;
	tree->advance(0);
	EXPECT_EQ(current(), "A");

	// Sync: the new state goes on from the old one's position, clipped to its length.
	sm->add_transition("A", "B", transition(Transition::SWITCH_MODE_SYNC));
	// Places A's animation at 1.25 s directly. B takes over that position and moves on by the 0.25
	// s step to 1.5 s, which is inside its 2 s, so no clipping occurs.
	tree->set("parameters/SM/A/time", 1.25f);
	playback()->travel("B");
	tree->advance(0.25f);
	EXPECT_EQ(current(), "B");
	EXPECT_FLOAT_EQ(float(tree->get("parameters/SM/B/time")), 1.5f);

	// With an end state set elsewhere the machine reports the end state's length.
	sm->set_end_node("E");
	tree->advance(0.1f);
	// B is still the current state, but the result is the full 1 s of "one", the animation of E.
	EXPECT_FLOAT_EQ(remaining(), 1);

	// Travel while stopped without a start state: dropped with a report.
	sm->set_start_node("");
	playback()->stop();
	// Carries out the stop first, so the travel request below meets a machine that is stopped and,
	// with the start state cleared, has nowhere to begin.
	tree->advance(0.1f);
	playback()->travel("B");
	errors.clear();
	tree->advance(0.1f);
	EXPECT_EQ(errors.last(), "Method failed. Returning: 0");
	EXPECT_FALSE(playback()->is_playing());
}

} // namespace QV_TEST_UNIT
