// AnimationTreePlayer's graph: new records by kind, connections with the
// check from the output (incomplete, cyclic, unreachable parts), renaming,
// removal, transition inputs, the per-kind accessors' refusals and the
// master player link.

#include "scene/animation/animation_player.h"
#include "scene/2d/node_2d.h"
#include "tests/scene/animation/animation_tree_player_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

using Graph = TreePlayerFixture;

// Copies the node names into standard strings and sorts them, so a test can compare the whole set
// with a literal list without depending on the order in which the player lists its nodes.
std::vector<std::string> node_names(AnimationTreePlayer *p_player) {
	List<StringName> names;
	p_player->get_node_list(&names);
	std::vector<std::string> out;
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		out.push_back(String(E->get()).utf8().get_data());
	}
	std::sort(out.begin(), out.end());
	return out;
}

TEST_F(Graph, NewPlayerAndNewNodesStartAsDefined) {
	EXPECT_EQ(node_names(player), std::vector<std::string>({ "out" }));
	EXPECT_EQ(player->node_get_type("out"), ATP::NODE_OUTPUT);
	EXPECT_EQ(player->node_get_position("out"), Point2(40, 40));
	EXPECT_EQ(player->node_get_input_count("out"), 1);
	EXPECT_EQ(player->node_get_input_source("out", 0), StringName());
	// The output's single input is empty, so a new player starts out incomplete, not in a state of
	// its own for "never checked".
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_INCOMPLETE);
	EXPECT_FALSE(player->is_active());
	EXPECT_EQ(player->get_base_path(), NodePath(".."));
	EXPECT_EQ(player->get_animation_process_mode(), ATP::ANIMATION_PROCESS_IDLE);

	const struct {
		ATP::NodeType type;
		int inputs;
	} kinds[] = {
		{ ATP::NODE_ANIMATION, 0 }, { ATP::NODE_ONESHOT, 2 }, { ATP::NODE_MIX, 2 }, { ATP::NODE_BLEND2, 2 }, { ATP::NODE_BLEND3, 3 },
		{ ATP::NODE_BLEND4, 4 }, { ATP::NODE_TIMESCALE, 1 }, { ATP::NODE_TIMESEEK, 1 }, { ATP::NODE_TRANSITION, 1 },
	};
	for (const auto &k : kinds) {
		// The name carries the numeric value of the kind, for example "n3" for NODE_MIX. The
		// accessor calls after the loop use these names, so they depend on the order of the enum.
		const StringName name = String("n") + itos(k.type);
		player->add_node(k.type, name);
		EXPECT_EQ(player->node_get_type(name), k.type);
		EXPECT_EQ(player->node_get_input_count(name), k.inputs) << k.type;
		EXPECT_EQ(player->node_get_position(name), Point2());
		for (int i = 0; i < k.inputs; i++) {
			EXPECT_EQ(player->node_get_input_source(name, i), StringName());
		}
	}
	// Here n2 is the one-shot, n3 the mix, n7 the time scale and n9 the transition. If the enum
	// values shift, these calls reach a node of another kind and report an error.
	EXPECT_FLOAT_EQ(player->oneshot_node_get_fadein_time("n2"), 0);
	EXPECT_FLOAT_EQ(player->oneshot_node_get_fadeout_time("n2"), 0);
	EXPECT_FLOAT_EQ(player->oneshot_node_get_autorestart_delay("n2"), 1);
	EXPECT_FLOAT_EQ(player->oneshot_node_get_autorestart_random_delay("n2"), 0);
	EXPECT_FALSE(player->oneshot_node_is_active("n2"));
	EXPECT_FLOAT_EQ(player->mix_node_get_amount("n3"), 0);
	EXPECT_FLOAT_EQ(player->timescale_node_get_scale("n7"), 1);
	EXPECT_EQ(player->transition_node_get_current("n9"), 0);
	EXPECT_FLOAT_EQ(player->transition_node_get_xfade_time("n9"), 0);
	// Also proves that the accessors above met the right kinds: a refusal that happens to return
	// the expected 0 would still be counted here.
	EXPECT_EQ(errors.count(), 0u);
	// New nodes touch neither the check nor the output.
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_INCOMPLETE);
}

// The reports quote the failed condition as it is written in the player, so renaming a parameter,
// a variable or a constant there changes the expected texts in this table and in the other refusal
// tables below.
TEST_F(Graph, AddNodeRefusals) {
	const struct {
		int type;
		const char *name;
		const char *report;
	} cases[] = {
		{ ATP::NODE_ANIMATION, "out", "Condition \"node_map.has(p_node)\" is true." },
		{ ATP::NODE_OUTPUT, "x", "Condition \"p_type == NODE_OUTPUT\" is true." },
		{ 42, "y", "Index p_type = 42 is out of bounds (NODE_MAX = 10)." },
		{ -3, "z", "Index p_type = -3 is out of bounds (NODE_MAX = 10)." },
	};
	for (const auto &c : cases) {
		errors.clear();
		// The table holds plain integers and the cast comes only here, so that values outside the
		// enum, such as 42 and -3, can be passed in.
		player->add_node(ATP::NodeType(c.type), c.name);
		EXPECT_EQ(errors.last(), c.report);
		// Exactly one report means the call stopped at its first failed check.
		EXPECT_EQ(errors.count(), 1u);
	}
	// A refused call must leave no record behind under x, y or z, and the attempt to reuse "out"
	// must not have replaced the output with an animation node.
	EXPECT_EQ(node_names(player), std::vector<std::string>({ "out" }));
	EXPECT_EQ(player->node_get_type("out"), ATP::NODE_OUTPUT);
}

// connect_nodes makes the link first and then returns the verdict on the graph as a whole. An
// error from the check therefore does not mean the link was refused, unlike the parameter errors
// in ConnectionRefusals.
TEST_F(Graph, ConnectRunsTheCheckFromTheOutput) {
	player->add_node(ATP::NODE_BLEND2, "b");
	player->add_node(ATP::NODE_ANIMATION, "a1");
	player->add_node(ATP::NODE_ANIMATION, "a2");
	player->add_node(ATP::NODE_TRANSITION, "lonely"); // unreachable, its input stays empty

	// b now feeds the output but both of its own inputs are empty, so the walk from the output
	// finds a gap. The link stands all the same, as the next line shows.
	EXPECT_EQ(player->connect_nodes("b", "out", 0), ERR_UNCONFIGURED);
	EXPECT_TRUE(player->are_nodes_connected("b", "out", 0));
	EXPECT_EQ(player->connect_nodes("a1", "b", 0), ERR_UNCONFIGURED);
	// This fills the last gap on the path from the output. The empty input of "lonely" doesn't
	// count, because the walk never gets there.
	EXPECT_EQ(player->connect_nodes("a2", "b", 1), OK);
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_COMPLETE);

	// A source feeds one input only: connecting a1 to "out" empties b's input 0.
	EXPECT_EQ(player->connect_nodes("a1", "out", 0), OK);
	// b has an empty input again, yet the call above returned OK: a1 took b's place at the output,
	// so b is no longer reached.
	EXPECT_EQ(player->node_get_input_source("b", 0), StringName());
	EXPECT_EQ(player->node_get_input_source("out", 0), StringName("a1"));
	EXPECT_FALSE(player->are_nodes_connected("b", "out", 0));

	// The output node may be a source: feeding it back into its own path is a cycle.
	player->add_node(ATP::NODE_TIMESCALE, "ts");
	// ts displaces a1 at the output and has nothing on its own input yet, which makes the graph
	// incomplete rather than cyclic.
	EXPECT_EQ(player->connect_nodes("ts", "out", 0), ERR_UNCONFIGURED);
	// Closes the loop out, ts, out. The cycle is reported through the result and the state, but
	// the link is kept and the caller has to undo it.
	EXPECT_EQ(player->connect_nodes("out", "ts", 0), ERR_CYCLIC_LINK);
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_CYCLIC);
	EXPECT_TRUE(player->are_nodes_connected("out", "ts", 0));

	// Disconnecting anything, even an empty input of an unreachable node, stops evaluation.
	EXPECT_EQ(player->connect_nodes("a1", "out", 0), OK);
	player->disconnect_nodes("lonely", 0);
	// The state drops although the path from a1 to the output is untouched: a disconnect marks the
	// graph incomplete without walking it again.
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_INCOMPLETE);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Graph, ConnectionRefusals) {
	player->add_node(ATP::NODE_ANIMATION, "a");
	// Each op checks the returned value itself and the loop checks the report. Some rows also fix
	// the order of the checks: "a" has no inputs at all, yet asking whether it feeds itself is
	// refused for the equal names, not for the index.
	const struct {
		std::function<void(ATP *)> op;
		const char *report;
	} cases[] = {
		{ [](ATP *p) { EXPECT_EQ(p->connect_nodes("nope", "out", 0), ERR_INVALID_PARAMETER); }, "Condition \"!node_map.has(p_src_node)\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [](ATP *p) { EXPECT_EQ(p->connect_nodes("a", "nope", 0), ERR_INVALID_PARAMETER); }, "Condition \"!node_map.has(p_dst_node)\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [](ATP *p) { EXPECT_EQ(p->connect_nodes("out", "out", 0), ERR_INVALID_PARAMETER); }, "Condition \"p_src_node == p_dst_node\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [](ATP *p) { EXPECT_EQ(p->connect_nodes("a", "out", 1), ERR_INVALID_PARAMETER); }, "Index p_dst_input = 1 is out of bounds (dst->inputs.size() = 1)." },
		{ [](ATP *p) { EXPECT_FALSE(p->are_nodes_connected("a", "a", 0)); }, "Condition \"p_src_node == p_dst_node\" is true. Returned: false" },
		{ [](ATP *p) { EXPECT_FALSE(p->are_nodes_connected("nope", "out", 0)); }, "Condition \"!node_map.has(p_src_node)\" is true. Returned: false" },
		{ [](ATP *p) { EXPECT_FALSE(p->are_nodes_connected("a", "out", 7)); }, "Index p_dst_input = 7 is out of bounds (dst->inputs.size() = 1)." },
		{ [](ATP *p) { p->disconnect_nodes("out", -1); }, "Index p_input = -1 is out of bounds (dst->inputs.size() = 1)." },
		{ [](ATP *p) { p->disconnect_nodes("nope", 0); }, "Condition \"!node_map.has(p_node)\" is true." },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.op(player);
		EXPECT_EQ(errors.last(), c.report);
		EXPECT_EQ(errors.count(), 1u);
	}
	// Nothing was connected or marked incomplete by a refusal.
	EXPECT_EQ(player->node_get_input_source("out", 0), StringName());
}

// A rename has to change the key of the record and also each input that names the node as its
// source, or the connection would point at a name that no longer exists.
TEST_F(Graph, RenameKeepsConnectionsAndRefusesAsDefined) {
	player->add_node(ATP::NODE_ANIMATION, "a");
	player->add_node(ATP::NODE_ANIMATION, "b");
	ASSERT_EQ(player->connect_nodes("a", "out", 0), OK);

	// The rows pin down the order and the odd results. Renaming "x" to itself succeeds although no
	// such node exists, so equal names are accepted before the lookup, and a missing node gives
	// ERR_ALREADY_EXISTS, the same code as a name that is taken.
	const struct {
		const char *from, *to;
		Error result;
		const char *report; // nullptr: none
	} cases[] = {
		{ "x", "x", OK, nullptr },
		{ "missing", "y", ERR_ALREADY_EXISTS, "Condition \"!node_map.has(p_node)\" is true. Returned: ERR_ALREADY_EXISTS" },
		{ "a", "b", ERR_ALREADY_EXISTS, "Condition \"node_map.has(p_new_name)\" is true. Returned: ERR_ALREADY_EXISTS" },
		{ "a", "out", ERR_ALREADY_EXISTS, "Condition \"node_map.has(p_new_name)\" is true. Returned: ERR_ALREADY_EXISTS" },
		{ "a", "", ERR_INVALID_DATA, "Condition \"p_new_name == StringName()\" is true. Returned: ERR_INVALID_DATA" },
		{ "out", "z", ERR_INVALID_DATA, "Condition \"p_node == out_name\" is true. Returned: ERR_INVALID_DATA" },
	};
	for (const auto &c : cases) {
		errors.clear();
		EXPECT_EQ(player->node_rename(c.from, c.to), c.result) << c.from << " -> " << c.to;
		// With nothing reported since the clear, last() gives an empty string, which stands for
		// the nullptr rows.
		EXPECT_EQ(errors.last(), c.report ? c.report : "");
	}
	errors.clear();
	// Brings the caches up to date first, so the rename that follows is tried on a player that has
	// already computed them.
	player->recompute_caches();
	EXPECT_EQ(player->node_rename("a", "c"), OK);
	EXPECT_FALSE(player->node_exists("a"));
	EXPECT_EQ(player->node_get_type("c"), ATP::NODE_ANIMATION);
	EXPECT_EQ(player->node_get_input_source("out", 0), StringName("c"));
	// The graph stays complete without another connect, since only a name changed and not the
	// shape.
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_COMPLETE);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Graph, RemoveEmptiesTheInputItFed) {
	player->add_node(ATP::NODE_TIMESCALE, "ts");
	player->add_node(ATP::NODE_ANIMATION, "a");
	player->connect_nodes("ts", "out", 0);
	ASSERT_EQ(player->connect_nodes("a", "ts", 0), OK);
	player->remove_node("a");
	EXPECT_FALSE(player->node_exists("a"));
	// The input is emptied along with the removal. Had it kept the name "a", ts would be fed by a
	// node that no longer exists.
	EXPECT_EQ(player->node_get_input_source("ts", 0), StringName());
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_INCOMPLETE);

	player->remove_node("out");
	EXPECT_EQ(errors.last(), "Condition \"p_node == out_name\" is true.");
	// A second removal of the same node is an error, not a silent no-op. Only last() is checked
	// here, so the reports need no clearing in between.
	player->remove_node("a");
	EXPECT_EQ(errors.last(), "Condition \"!node_map.has(p_node)\" is true.");
	EXPECT_TRUE(player->node_exists("out"));
}

TEST_F(Graph, TransitionInputs) {
	player->add_node(ATP::NODE_TRANSITION, "t");
	// A transition keeps at least one input. Deleting the last one does nothing and reports
	// nothing, whereas asking for a count of 0 below is reported.
	player->transition_node_delete_input("t", 0);
	EXPECT_EQ(errors.count(), 0u) << "deleting the only input is silently ignored";
	EXPECT_EQ(player->transition_node_get_input_count("t"), 1);

	player->transition_node_set_input_count("t", 0);
	EXPECT_EQ(errors.last(), "Condition \"p_inputs < 1\" is true.");
	player->transition_node_set_input_count("t", 3);
	// The flag is set on the last input so that the deletion below can show whether it moves
	// together with its source.
	player->transition_node_set_input_auto_advance("t", 2, true);
	const char *sources[] = { "a", "b", "c" };
	for (int i = 0; i < 3; i++) {
		player->add_node(ATP::NODE_ANIMATION, sources[i]);
		player->connect_nodes(sources[i], "t", i);
	}
	EXPECT_EQ(player->connect_nodes("t", "out", 0), OK);
	// Removes the middle input: sources [a, b, c] become [a, c] and the auto-advance flags [off,
	// off, on] become [off, on]. Sources and flags must shift together, or c would lose its flag.
	// Both inputs left are fed, so the graph stays complete.
	player->transition_node_delete_input("t", 1);
	EXPECT_EQ(player->transition_node_get_input_count("t"), 2);
	EXPECT_EQ(player->node_get_input_source("t", 0), StringName("a"));
	EXPECT_EQ(player->node_get_input_source("t", 1), StringName("c"));
	EXPECT_FALSE(player->transition_node_has_input_auto_advance("t", 0));
	EXPECT_TRUE(player->transition_node_has_input_auto_advance("t", 1));
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_COMPLETE);
	// A new input is empty, so the graph is incomplete again.
	player->transition_node_set_input_count("t", 3);
	EXPECT_EQ(player->get_connect_state(), ATP::CONNECT_INCOMPLETE);

	errors.clear();
	// With three inputs the valid indices are 0 to 2, so the rows try the first index past the
	// end, some further out and a negative one.
	const struct {
		std::function<void(ATP *)> op;
		const char *report;
	} cases[] = {
		{ [](ATP *p) { p->transition_node_delete_input("t", 3); }, "Index p_input = 3 is out of bounds (n->inputs.size() = 3)." },
		{ [](ATP *p) { p->transition_node_set_input_auto_advance("t", 5, true); }, "Index p_input = 5 is out of bounds (n->input_data.size() = 3)." },
		{ [](ATP *p) { EXPECT_FALSE(p->transition_node_has_input_auto_advance("t", -1)); }, "Index p_input = -1 is out of bounds (n->inputs.size() = 3)." },
		{ [](ATP *p) { p->transition_node_set_current("t", 3); }, "Index p_current = 3 is out of bounds (inputs.size() = 3)." },
		{ [](ATP *p) { EXPECT_EQ(p->node_get_input_source("t", 4), StringName()); }, "Index p_input = 4 is out of bounds (node_map[p_node]->inputs.size() = 3)." },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.op(player);
		EXPECT_EQ(errors.last(), c.report);
	}
	// Input 2 was just added and has no source. It can still be made current, because only the
	// range is checked and not whether the input is connected.
	player->transition_node_set_current("t", 2);
	EXPECT_EQ(player->transition_node_get_current("t"), 2);
}

// "zz" names no node and "m" is a mix node, so the rows tell a failed lookup from a wrong kind.
// Each getter has a fallback value of its own for a refusal, for instance -1 for the current input
// of a transition but 0 for its input count.
TEST_F(Graph, AccessorsCheckTheNameThenTheKind) {
	player->add_node(ATP::NODE_MIX, "m");
	const struct {
		std::function<void(ATP *)> op;
		const char *report;
	} cases[] = {
		{ [](ATP *p) { EXPECT_EQ(p->node_get_type("zz"), ATP::NODE_OUTPUT); }, "Condition \"!node_map.has(p_node)\" is true. Returned: NODE_OUTPUT" },
		{ [](ATP *p) { EXPECT_EQ(p->node_get_position("zz"), Point2()); }, "Condition \"!node_map.has(p_node)\" is true. Returned: Point2()" },
		{ [](ATP *p) { EXPECT_EQ(p->node_get_input_count("zz"), -1); }, "Condition \"!node_map.has(p_node)\" is true. Returned: -1" },
		{ [](ATP *p) { EXPECT_EQ(p->node_get_input_source("zz", 0), StringName()); }, "Condition \"!node_map.has(p_node)\" is true. Returned: StringName()" },
		{ [](ATP *p) { p->node_set_position("zz", Vector2(1, 1)); }, "Condition \"!node_map.has(p_node)\" is true." },
		{ [](ATP *p) { EXPECT_TRUE(p->animation_node_get_animation("m").is_null()); }, "Condition \"node_map[p_node]->type != NODE_ANIMATION\" is true. Returned: Ref<Animation>()" },
		{ [](ATP *p) { EXPECT_EQ(p->animation_node_get_master_animation("m"), ""); }, "Condition \"node_map[p_node]->type != NODE_ANIMATION\" is true. Returned: String()" },
		{ [](ATP *p) { EXPECT_EQ(p->animation_node_get_position("m"), 0); }, "Condition \"node_map[p_node]->type != NODE_ANIMATION\" is true. Returned: 0" },
		{ [](ATP *p) { p->oneshot_node_start("m"); }, "Condition \"node_map[p_node]->type != NODE_ONESHOT\" is true." },
		{ [](ATP *p) { EXPECT_FALSE(p->oneshot_node_is_active("m")); }, "Condition \"node_map[p_node]->type != NODE_ONESHOT\" is true. Returned: 0" },
		{ [](ATP *p) { p->oneshot_node_set_mix_mode("m", true); }, "Condition \"node_map[p_node]->type != NODE_ONESHOT\" is true." },
		{ [](ATP *p) { EXPECT_EQ(p->mix_node_get_amount("out"), 0); }, "Condition \"node_map[p_node]->type != NODE_MIX\" is true. Returned: 0" },
		{ [](ATP *p) { p->blend2_node_set_filter_path("m", NodePath("A:x"), true); }, "Condition \"node_map[p_node]->type != NODE_BLEND2\" is true." },
		{ [](ATP *p) { EXPECT_EQ(p->blend3_node_get_amount("m"), 0); }, "Condition \"node_map[p_node]->type != NODE_BLEND3\" is true. Returned: 0" },
		{ [](ATP *p) { EXPECT_EQ(p->blend4_node_get_amount("m"), Vector2()); }, "Condition \"node_map[p_node]->type != NODE_BLEND4\" is true. Returned: Vector2()" },
		{ [](ATP *p) { EXPECT_EQ(p->timescale_node_get_scale("m"), 0); }, "Condition \"node_map[p_node]->type != NODE_TIMESCALE\" is true. Returned: 0" },
		{ [](ATP *p) { p->timeseek_node_seek("m", 1); }, "Condition \"node_map[p_node]->type != NODE_TIMESEEK\" is true." },
		{ [](ATP *p) { EXPECT_EQ(p->transition_node_get_current("m"), -1); }, "Condition \"node_map[p_node]->type != NODE_TRANSITION\" is true. Returned: -1" },
		{ [](ATP *p) { EXPECT_FALSE(p->transition_node_has_input_auto_advance("m", 0)); }, "Condition \"node_map[p_node]->type != NODE_TRANSITION\" is true. Returned: false" },
		{ [](ATP *p) { EXPECT_EQ(p->transition_node_get_input_count("zz"), 0); }, "Condition \"!node_map.has(p_node)\" is true. Returned: 0" },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.op(player);
		EXPECT_EQ(errors.last(), c.report);
		// One report per call also shows that a missing name ends the call before the kind is
		// looked at, which would need the record that isn't there.
		EXPECT_EQ(errors.count(), 1u);
	}
	// Setters store values as given, with no range.
	player->mix_node_set_amount("m", -7.5f);
	EXPECT_FLOAT_EQ(player->mix_node_get_amount("m"), -7.5f);
}

TEST_F(Graph, OverlongChainsFromTheOutputAreRefused) {
	// Evaluation recurses along every path from the output: a path of more
	// than 1024 nodes (a file may hold any number) never completes the graph.
	const struct {
		// Number of nodes chained behind the output, which is itself part of the path: 1023 gives
		// a path of 1024 nodes and is accepted, 1024 gives 1025 and is refused.
		int length;
		ATP::ConnectState state;
	} cases[] = { { 1023, ATP::CONNECT_COMPLETE }, { 1024, ATP::CONNECT_INCOMPLETE }, { 3000, ATP::CONNECT_INCOMPLETE } };
	for (const auto &c : cases) {
		AnimationTreePlayer *p = memnew(AnimationTreePlayer);
		StringName prev = "out";
		// Builds the chain from the output backwards. Each time scale node has one input for the
		// next node to fill, and the last node is an animation, which has none and so closes the
		// path. Until that last link the graph is incomplete in every case, so the results of
		// connect_nodes are not checked.
		for (int i = 0; i < c.length; i++) {
			const StringName name = "n" + itos(i);
			p->add_node(i + 1 < c.length ? ATP::NODE_TIMESCALE : ATP::NODE_ANIMATION, name);
			p->connect_nodes(name, prev, 0);
			prev = name;
		}
		EXPECT_EQ(p->get_connect_state(), c.state) << c.length;
		// Must return for the refused chains too. If evaluation ran in spite of the state, the
		// longest one would recurse through 3000 nodes.
		p->advance(0.5f);
		memdelete(p);
	}
	// The reports are not cleared between the cases, so this searches them all instead of looking
	// at the last one.
	EXPECT_TRUE(errors.has("Condition \"p_depth >= MAX_GRAPH_DEPTH\" is true. Returned: CONNECT_INCOMPLETE"));
}

TEST_F(Graph, MasterPlayerFeedsNamedAnimationNodes) {
	AnimationPlayer *master = memnew(AnimationPlayer);
	// The path "../Master" finds this node by name, as a sibling of the player under the same
	// parent.
	master->set_name("Master");
	parent->add_child(master);
	const Ref<Animation> walk = anim({ { "x", 1.0 } });
	master->add_animation("walk", walk);
	const Ref<Animation> own = anim({ { "y", 1.0 } });
	add_anim("named", Ref<Animation>());
	add_anim("own", own);
	// The name is stored while no master is linked yet, so set_master_player has to go through the
	// existing nodes and fill in their animations.
	player->animation_node_set_master_animation("named", "walk");

	player->set_master_player(NodePath("../Master"));
	EXPECT_EQ(player->animation_node_get_animation("named"), walk);
	// A node without a master animation name keeps the animation it was given directly.
	EXPECT_EQ(player->animation_node_get_animation("own"), own);
	EXPECT_EQ(errors.count(), 0u);

	// The two rows fail at different steps: "Target" exists but is not an AnimationPlayer, while
	// "Nobody" leads to no node at all.
	const struct {
		const char *path;
		const char *report;
	} refused[] = {
		{ "../Target", "Condition \"!ap\" is true." },
		{ "../Nobody", "Condition \"!m\" is true." },
	};
	for (const auto &r : refused) {
		errors.clear();
		player->set_master_player(NodePath(r.path));
		EXPECT_EQ(errors.last(), r.report);
		// A refused path does not leave the earlier link in place: "../Master" was set before the
		// loop, and the stored path is empty afterwards.
		EXPECT_TRUE(player->get_master_player().is_empty());
	}

	// Outside the tree the path is kept unchecked, and resolved on ready.
	parent->remove_child(player);
	// The same path was refused above while the player was in the tree.
	player->set_master_player(NodePath("../Target"));
	EXPECT_EQ(player->get_master_player(), NodePath("../Target"));
	// Once removed from its parent the player is no longer freed with it, so it is deleted here,
	// and the pointer is cleared so that nothing uses the freed object.
	memdelete(player);
	player = nullptr;
	AnimationTreePlayer *late = memnew(AnimationTreePlayer);
	late->add_node(ATP::NODE_ANIMATION, "named");
	late->animation_node_set_master_animation("named", "walk");
	late->set_master_player(NodePath("../Master"));
	// Still null: the path is stored, but without a tree there is nothing to resolve it against.
	EXPECT_TRUE(late->animation_node_get_animation("named").is_null());
	// Entering the tree makes the node ready, which resolves the stored path and fetches "walk".
	// From here on the parent owns the node, so the test doesn't delete it.
	parent->add_child(late);
	EXPECT_EQ(late->animation_node_get_animation("named"), walk);
}

} // namespace QV_TEST_UNIT
