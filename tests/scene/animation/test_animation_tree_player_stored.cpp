// AnimationTreePlayer's stored form: the "data" dictionary it writes, the
// graph it reads back (also through text and binary scene files), what a
// bad dictionary gets, and what the class registry offers scripts.

#include "core/object/class_db.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/packed_scene.h"
#include "tests/scene/animation/animation_tree_player_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

class TreeStored : public TreePlayerFixture {
protected:
	// One node of every kind, every setting away from its default, filters and
	// auto-advance flags, all connected into a complete graph.
	void full_graph(AnimationTreePlayer *p) {
		p->add_node(ATP::NODE_ANIMATION, "walk");
		p->animation_node_set_animation("walk", anim({ { "a", 1.0 } }, 2, true));
		p->animation_node_set_filter_path("walk", NodePath("Target:a"), true);
		p->add_node(ATP::NODE_ANIMATION, "run");
		p->add_node(ATP::NODE_ONESHOT, "shot");
		p->oneshot_node_set_fadein_time("shot", 0.25f);
		p->oneshot_node_set_fadeout_time("shot", 0.5f);
		p->oneshot_node_set_mix_mode("shot", true);
		p->oneshot_node_set_autorestart("shot", true);
		p->oneshot_node_set_autorestart_delay("shot", 2);
		p->oneshot_node_set_autorestart_random_delay("shot", 0.125f);
		p->oneshot_node_set_filter_path("shot", NodePath("Target:b"), true);
		p->oneshot_node_set_filter_path("shot", NodePath("Target:c"), true);
		p->add_node(ATP::NODE_MIX, "mix");
		p->mix_node_set_amount("mix", 0.75f);
		p->add_node(ATP::NODE_BLEND2, "b2");
		p->blend2_node_set_amount("b2", 0.5f);
		p->blend2_node_set_filter_path("b2", NodePath("Target:d"), true);
		p->add_node(ATP::NODE_BLEND3, "b3");
		p->blend3_node_set_amount("b3", -0.5f);
		p->add_node(ATP::NODE_BLEND4, "b4");
		p->blend4_node_set_amount("b4", Vector2(0.25f, 0.75f));
		p->add_node(ATP::NODE_TIMESCALE, "ts");
		p->timescale_node_set_scale("ts", 1.5f);
		p->add_node(ATP::NODE_TIMESEEK, "seek");
		p->add_node(ATP::NODE_TRANSITION, "tr");
		p->transition_node_set_xfade_time("tr", 0.3f);
		p->transition_node_set_input_count("tr", 3);
		// A new transition node has one input, so the count of 3 must be set before input 1 can
		// take its flag.
		p->transition_node_set_input_auto_advance("tr", 1, true);
		p->node_set_position("tr", Vector2(100, -20));
		p->node_set_position("out", Vector2(5, 6));
		const char *leaves[] = { "l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8" };
		for (const char *l : leaves) {
			p->add_node(ATP::NODE_ANIMATION, l);
		}
		// A tree in which each of the 19 nodes besides out feeds exactly one input. The leaves l0
		// to l8 are there so that no input stays open, as a complete graph needs.
		const struct {
			const char *src, *dst;
			int input;
		} links[] = {
			{ "tr", "out", 0 }, { "seek", "tr", 0 }, { "ts", "tr", 1 }, { "b4", "tr", 2 },
			{ "shot", "seek", 0 }, { "walk", "shot", 0 }, { "run", "shot", 1 },
			{ "mix", "ts", 0 }, { "l0", "mix", 0 }, { "b2", "mix", 1 }, { "l1", "b2", 0 }, { "l2", "b2", 1 },
			{ "b3", "b4", 0 }, { "l3", "b4", 1 }, { "l4", "b4", 2 }, { "l5", "b4", 3 },
			{ "l6", "b3", 0 }, { "l7", "b3", 1 }, { "l8", "b3", 2 },
		};
		for (const auto &l : links) {
			p->connect_nodes(l.src, l.dst, l.input);
		}
		// A failed ASSERT returns from this helper alone; the calling test goes on.
		ASSERT_EQ(p->get_connect_state(), ATP::CONNECT_COMPLETE);
	}
	// The stored graph as text, with each animation replaced by its track count
	// (resources are compared by content, not identity).
	static std::string graph_text(Object *p) {
		// The copy has to be deep because entries are changed below: nested dictionaries and
		// arrays are shared by reference, and a shallow copy would pass the changes on to whoever
		// else holds them.
		Dictionary data = Dictionary(p->get("data")).duplicate(true);
		Array nodes = data["nodes"];
		for (int i = 0; i < nodes.size(); i++) {
			Dictionary e = nodes[i];
			if (e.has("animation")) {
				const Ref<Animation> a = e["animation"];
				// e refers to the dictionary inside data, so the entry is replaced there without
				// being put back. A null animation gives -1, which stays distinct from the 0 of an
				// empty one.
				e["animation"] = a.is_valid() ? a->get_track_count() : -1;
			}
		}
		return value_text(data);
	}
};

TEST_F(TreeStored, NewPlayerStoresOnlyTheOutput) {
	EXPECT_EQ(value_text(player->get("data")), value_text(Variant([] {
		Dictionary out;
		out["id"] = "out";
		out["position"] = Vector2(40, 40);
		out["type"] = "output";
		Dictionary d;
		d["nodes"] = array_of({ out });
		d["connections"] = Array();
		d["active"] = false;
		d["master"] = NodePath();
		return d;
	}())));
	const Variant list = player->call("get_node_list");
	// The type is checked before the conversion below, which would turn a wrong type into a vector
	// without complaint.
	ASSERT_EQ(list.get_type(), Variant::POOL_STRING_ARRAY);
	const PoolVector<String> names = list;
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(names[0], "out");

	add_anim("A", Ref<Animation>());
	player->connect_nodes("A", "out", 0);
	// Connections are one flat array with three elements for each link: source, destination and
	// input index.
	EXPECT_EQ(value_text(Dictionary(player->get("data"))["connections"]), value_text(array_of({ "A", "out", 0 })));
}

TEST_F(TreeStored, GraphRoundTripsThroughTheDictionaryAndSceneFiles) {
	full_graph(player);
	// A new player is inactive, so the switch is turned on here to make its round trip visible.
	player->set_active(true);
	const std::string stored = graph_text(player);

	AnimationTreePlayer *copy = memnew(AnimationTreePlayer);
	EXPECT_TRUE(set_data(copy, player->get("data")));
	EXPECT_EQ(graph_text(copy), stored);
	EXPECT_TRUE(copy->is_active());
	EXPECT_EQ(copy->get_connect_state(), ATP::CONNECT_COMPLETE);
	EXPECT_EQ(errors.count(), 0u) << errors.last();

	// Read again onto itself: every node but the output is refused once,
	// settings are applied again and filter paths only added.
	EXPECT_TRUE(set_data(copy, player->get("data")));
	int refusals = 0;
	for (const CapturedError &e : errors.errors) {
		refusals += e.error == "Condition \"node_map.has(p_node)\" is true.";
	}
	// 19 is the number of nodes besides out in full_graph: 10 named ones and 9 leaves. The first
	// read was expected to report nothing, so these refusals belong to the second.
	EXPECT_EQ(refusals, 19);
	EXPECT_EQ(graph_text(copy), stored);
	// The copy never entered the tree, so no parent frees it.
	memdelete(copy);

	// Scene files of both kinds.
	player->set_owner(parent);
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(parent), OK);
	for (const char *path : { "res://tree.tscn", "res://tree.res" }) {
		errors.clear();
		ASSERT_EQ(ResourceSaver::save(path, packed), OK) << path;
		// The last argument bypasses the resource cache, so the scene is read from the file just
		// written and not from memory.
		const Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid()) << path << ": " << [&] { std::string all; for (auto &e : errors.errors) all += e.function + ": " + e.error + " " + e.message + "\n"; return all; }();
		Node *scene = loaded->instance();
		ASSERT_TRUE(scene) << path;
		Node *tree = scene->get_node(NodePath("Tree"));
		EXPECT_TRUE(tree) << path;
		// A missing tree node does not end the test here, so that scene is still freed below; the
		// comparison then fails with an empty text.
		EXPECT_EQ(tree ? graph_text(tree) : "", stored) << path;
		EXPECT_EQ(errors.count(), 0u) << path << ": " << errors.last();
		memdelete(scene);
	}
	// Of the two files only the .tscn is text; it shows that node types are stored by name and not
	// by number.
	EXPECT_NE(dir.read("tree.tscn").find("\"type\": \"transition\""), std::string::npos);
}

TEST_F(TreeStored, MasterAnimationsAreStoredByName) {
	AnimationPlayer *master = memnew(AnimationPlayer);
	master->set_name("Master");
	parent->add_child(master);
	master->add_animation("walk", anim({ { "a", 1.0 } }));
	add_anim("named", Ref<Animation>());
	add_anim("own", anim({}));
	// Only a name is given here, before the player has a path to its master. The entry is later
	// written with that name under "from" and without the animation itself.
	player->animation_node_set_master_animation("named", "walk");
	player->set_master_player(NodePath("../Master"));
	const Dictionary data = player->get("data");
	const Array nodes = data["nodes"];
	// Counts the entries met, so that the test fails if either node is missing from the array
	// instead of passing with nothing checked.
	int checked = 0;
	for (int i = 0; i < nodes.size(); i++) {
		const Dictionary e = nodes[i];
		if (e["id"] == Variant("named")) {
			EXPECT_EQ(e["from"], Variant("walk"));
			EXPECT_FALSE(e.has("animation"));
			checked++;
		} else if (e["id"] == Variant("own")) {
			EXPECT_FALSE(e.has("from"));
			EXPECT_TRUE(e.has("animation"));
			checked++;
		}
	}
	EXPECT_EQ(checked, 2);
	EXPECT_EQ(data["master"], Variant(NodePath("../Master")));

	// Read back inside the tree, "from" wins over "animation".
	AnimationTreePlayer *copy = memnew(AnimationTreePlayer);
	// The stored master path is relative, so the copy has to stand beside Master under the same
	// parent for "../Master" to lead there when the names are looked up.
	parent->add_child(copy);
	Dictionary both;
	both["id"] = "x";
	both["type"] = "animation";
	both["from"] = "walk";
	// This animation is not the master's walk, so the comparison below tells which of the two keys
	// was used.
	both["animation"] = anim({ { "zz", 1.0 } });
	Dictionary d = data.duplicate(true);
	Array more = d["nodes"];
	more.push_back(both);
	d["nodes"] = more;
	EXPECT_TRUE(set_data(copy, d));
	EXPECT_EQ(copy->animation_node_get_animation("x"), master->get_animation("walk"));
	EXPECT_EQ(copy->animation_node_get_animation("named"), master->get_animation("walk"));
	EXPECT_EQ(copy->get_master_player(), NodePath("../Master"));
}

TEST_F(TreeStored, BadDictionariesAreRefusedOrReadAsDefined) {
	auto node = [](std::initializer_list<std::pair<const char *, Variant>> p_keys) {
		Dictionary d;
		for (const auto &k : p_keys) {
			d[k.first] = k.second;
		}
		return Variant(d);
	};
	auto graph = [](const Array &p_nodes, const Array &p_connections) {
		Dictionary d;
		d["nodes"] = p_nodes;
		d["connections"] = p_connections;
		// Every graph built here asks to be active, and the reader gets to that key only after the
		// nodes and connections. is_active() therefore tells whether reading reached its end.
		d["active"] = true;
		return d;
	};
	const Variant anim_a = node({ { "id", "A" }, { "type", "animation" } });
	const struct {
		const char *what;
		Dictionary data;
		bool result;
		const char *report; // one of the reports made
		std::function<void(ATP *)> check;
	} cases[] = {
		{ "entry without a type stops reading", graph(array_of({ anim_a, node({ { "id", "B" } }), node({ { "id", "C" }, { "type", "mix" } }) }), array_of({ "A", "out", 0 })), false,
				"Condition \"nt == NODE_MAX\" is true. Returned: false",
				[](ATP *p) {
					// Entries are taken in order and nothing is undone: A stays, B has no type and
					// ends the reading, so C, the connection and the active flag are not reached.
					EXPECT_TRUE(p->node_exists("A"));
					EXPECT_FALSE(p->node_exists("C"));
					EXPECT_FALSE(p->is_active());
					EXPECT_EQ(p->node_get_input_source("out", 0), StringName());
				} },
		{ "connections not in triples", graph(array_of({ anim_a }), array_of({ "A", "out", 0, "A" })), false,
				"Condition \"connections.size() % 3\" is true. Returned: false",
				[](ATP *p) {
					// Nodes are read before the connections are measured, so A is there although 4
					// % 3 = 1 refuses the whole array.
					EXPECT_TRUE(p->node_exists("A"));
					EXPECT_FALSE(p->is_active());
					EXPECT_EQ(p->node_get_input_source("out", 0), StringName());
				} },
		{ "an output entry of another name only fails to move", graph(array_of({ node({ { "id", "exit" }, { "type", "output" }, { "position", Vector2(1, 1) } }), anim_a }), array_of({ "A", "out", 0 })), true,
				"Condition \"!node_map.has(p_node)\" is true.",
				[](ATP *p) {
					// An entry of type output creates no node. Its position is applied by name,
					// and as there is no exit, out stays at (40, 40) and reading goes on.
					EXPECT_FALSE(p->node_exists("exit"));
					EXPECT_EQ(p->node_get_position("out"), Point2(40, 40));
					EXPECT_TRUE(p->is_active());
					EXPECT_EQ(p->get_connect_state(), ATP::CONNECT_COMPLETE);
				} },
		{ "refused connections are skipped", graph(array_of({ anim_a }), array_of({ "A", "nope", 0, "A", "out", 9, "A", "A", 0, 7, 8, 9 })), true,
				"Index p_dst_input = 9 is out of bounds (dst->inputs.size() = 1).",
				[](ATP *p) { EXPECT_EQ(p->get_connect_state(), ATP::CONNECT_INCOMPLETE); } },
		{ "missing keys override defaults", graph(array_of({ node({ { "type", "oneshot" } }), node({ { "id", "t" }, { "type", "transition" }, { "transitions", Array() } }) }), Array()), true,
				"Condition \"p_inputs < 1\" is true.",
				[](ATP *p) {
					// A missing id is read as Nil, whose text "Null" becomes the node's name. A
					// missing delay is read as 0 in the same way and replaces the default. The
					// empty transitions array asks for 0 inputs, which is refused, so t keeps its
					// one input.
					EXPECT_TRUE(p->node_exists("Null"));
					EXPECT_FLOAT_EQ(p->oneshot_node_get_autorestart_delay("Null"), 0);
					EXPECT_EQ(p->transition_node_get_input_count("t"), 1);
				} },
		{ "a one-shot entry on a taken name", graph(array_of({ node({ { "id", "m" }, { "type", "mix" }, { "mix", 0.5 } }), node({ { "id", "m" }, { "type", "oneshot" }, { "mix", true } }) }), Array()), true,
				"Condition \"node_map[p_node]->type != NODE_ONESHOT\" is true.",
				[](ATP *p) { EXPECT_FLOAT_EQ(p->mix_node_get_amount("m"), 0.5f); } },
		{ "values of the wrong type convert", graph(array_of({ node({ { "id", 5 }, { "type", "blend4" }, { "blend", "x" }, { "position", 3 } }), node({ { "id", "s" }, { "type", "timescale" }, { "scale", "2" } }) }), array_of({ Vector2(), 1.5, Array() })), true,
				nullptr,
				[](ATP *p) {
					// The id 5 turns into the name "5". Text that is no vector gives a zero
					// Vector2, while the text "2" becomes the number 2.
					EXPECT_EQ(p->blend4_node_get_amount("5"), Vector2());
					EXPECT_FLOAT_EQ(p->timescale_node_get_scale("s"), 2);
				} },
		{ "an empty dictionary", Dictionary(), true, nullptr, [](ATP *p) { EXPECT_EQ(p->get_connect_state(), ATP::CONNECT_INCOMPLETE); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Each case gets a player of its own, outside the tree, so the loop has to free it.
		AnimationTreePlayer *p = memnew(AnimationTreePlayer);
		// Cleared after construction, so that a report from the constructor can't pass for one
		// from the read.
		errors.clear();
		EXPECT_EQ(set_data(p, c.data), c.result) << c.what;
		if (c.report) {
			EXPECT_TRUE(errors.has(c.report)) << errors.last();
		}
		c.check(p);
		memdelete(p);
	}
	// Other names are not the hooks' own; "playback/active" is read but never listed.
	bool valid = true;
	player->set("nope", 1, &valid);
	EXPECT_FALSE(valid);
	player->get("nope", &valid);
	EXPECT_FALSE(valid);
	player->set("playback/active", true);
	EXPECT_TRUE(player->is_active());
	EXPECT_EQ(player->get("playback/active"), Variant(true));
}

TEST_F(TreeStored, FiltersHoldEachEnabledPathOnce) {
	player->add_node(ATP::NODE_BLEND2, "b");
	player->blend2_node_set_filter_path("b", NodePath("Target:a"), true);
	player->blend2_node_set_filter_path("b", NodePath("Target:a"), true);
	// Switching off a path that was never on adds no entry, just as switching one on twice adds
	// only one.
	player->blend2_node_set_filter_path("b", NodePath("Target:zz"), false);
	const Array nodes = Dictionary(player->get("data"))["nodes"];
	for (int i = 0; i < nodes.size(); i++) {
		const Dictionary e = nodes[i];
		if (e["id"] == Variant("b")) {
			EXPECT_EQ(value_text(e["filter"]), value_text(array_of({ NodePath("Target:a") })));
		}
	}
}

TEST_F(TreeStored, ScriptInterface) {
	const char *expected[] = {
		"add_node", "node_exists", "node_rename", "node_get_type", "node_get_input_count", "node_get_input_source",
		"animation_node_set_animation", "animation_node_get_animation", "animation_node_set_master_animation",
		"animation_node_get_master_animation", "animation_node_get_position", "animation_node_set_filter_path",
		"oneshot_node_set_fadein_time", "oneshot_node_get_fadein_time", "oneshot_node_set_fadeout_time",
		"oneshot_node_get_fadeout_time", "oneshot_node_set_autorestart", "oneshot_node_set_autorestart_delay",
		"oneshot_node_set_autorestart_random_delay", "oneshot_node_has_autorestart", "oneshot_node_get_autorestart_delay",
		"oneshot_node_get_autorestart_random_delay", "oneshot_node_start", "oneshot_node_stop", "oneshot_node_is_active",
		"oneshot_node_set_filter_path", "mix_node_set_amount", "mix_node_get_amount", "blend2_node_set_amount",
		"blend2_node_get_amount", "blend2_node_set_filter_path", "blend3_node_set_amount", "blend3_node_get_amount",
		"blend4_node_set_amount", "blend4_node_get_amount", "timescale_node_set_scale", "timescale_node_get_scale",
		"timeseek_node_seek", "transition_node_set_input_count", "transition_node_get_input_count",
		"transition_node_delete_input", "transition_node_set_input_auto_advance", "transition_node_has_input_auto_advance",
		"transition_node_set_xfade_time", "transition_node_get_xfade_time", "transition_node_set_current",
		"transition_node_get_current", "node_set_position", "node_get_position", "remove_node", "connect_nodes",
		"are_nodes_connected", "disconnect_nodes", "set_active", "is_active", "set_base_path", "get_base_path",
		"set_master_player", "get_master_player", "get_node_list", "set_animation_process_mode",
		"get_animation_process_mode", "advance", "reset", "recompute_caches",
	};
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods. The comparison below is exact, so a method
	// newly bound to the class has to be added to the list above.
	ClassDB::get_method_list("AnimationTreePlayer", &methods, true);
	std::vector<std::string> names;
	for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(E->get().name.utf8().get_data());
		EXPECT_TRUE(E->get().default_arguments.empty()) << names.back();
	}
	// The registry lists methods in no fixed order.
	std::vector<std::string> sorted_expected(std::begin(expected), std::end(expected));
	std::sort(sorted_expected.begin(), sorted_expected.end());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, sorted_expected);
	// The setter exists in C++, where full_graph calls it, but it is not offered to scripts.
	EXPECT_FALSE(ClassDB::has_method("AnimationTreePlayer", "oneshot_node_set_mix_mode"));

	List<PropertyInfo> props;
	player->get_property_list(&props);
	std::vector<std::string> own;
	// The list also has inherited properties. The class's own come right after the category entry
	// of its name, so the six entries that follow it, one group and five properties, are collected
	// and the rest ignored.
	bool after_category = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "AnimationTreePlayer" && E->get().usage == PROPERTY_USAGE_CATEGORY) {
			after_category = true;
		} else if (after_category && own.size() < 6) {
			own.push_back((E->get().name + " " + itos(E->get().usage)).utf8().get_data());
		}
	}
	// Usage is compared as a number, so a changed flag fails here too. The data property stands
	// apart from the four others with 5 against 7.
	EXPECT_EQ(own, std::vector<std::string>({ "Playback " + std::to_string(PROPERTY_USAGE_GROUP), "playback_process_mode 7", "master_player 7", "base_path 7", "active 7", "data 5" }));

	player->set("playback_process_mode", 0);
	EXPECT_EQ(player->get_animation_process_mode(), ATP::ANIMATION_PROCESS_PHYSICS);
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("AnimationTreePlayer", "NODE_TRANSITION", &valid), 9);
	EXPECT_EQ(ClassDB::get_integer_constant("AnimationTreePlayer", "ANIMATION_PROCESS_IDLE", &valid), 1);
	// NODE_MAX is what the reader's check compares an unknown type with. It is not registered as a
	// constant, so the lookup has to set valid to false.
	ClassDB::get_integer_constant("AnimationTreePlayer", "NODE_MAX", &valid);
	EXPECT_FALSE(valid);
	List<String> constants;
	ClassDB::get_integer_constant_list("AnimationTreePlayer", &constants, true);
	// 10 node types, with NODE_TRANSITION as number 9 counted from 0, and 2 process modes.
	EXPECT_EQ(constants.size(), 12);
	EXPECT_TRUE(player->is_class("Node"));
	EXPECT_EQ(player->get_configuration_warning(), "");
}

} // namespace QV_TEST_UNIT
