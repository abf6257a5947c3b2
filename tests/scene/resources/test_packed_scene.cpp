// Packed scenes: the tables and their stored dictionary, packing a live
// tree and instancing it back, and the guards against damaged or hostile
// states (ids outside their tables, records past their arrays, scenes that
// instance themselves, files from outside the game).

#include "scene/resources/packed_scene.h"

#include "core/io/marshalls.h"
#include "core/object/object_connection.h"
#include "core/templates/pool_vector.h"
#include "scene/main/timer.h"
#include "scene/resources/physics_material.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/bare_script.h"

namespace QV_TEST_UNIT {

namespace {

using PackedScenes = SceneFixture;
using BinaryScenes = TextSceneFixture;

// Root "Level" (Node) with Timer "Clock" (changed wait_time, a persistent
// and a passing group) and under it Node "Inner"; Clock's "timeout" is
// connected to Inner's "queue_free" persistently.
Node *_make_level() {
	Node *root = memnew(Node);
	root->set_name("Level");
	Timer *clock = memnew(Timer);
	clock->set_name("Clock");
	clock->set_wait_time(2.5);
	clock->add_to_group("ticking", true);
	clock->add_to_group("passing", false);
	root->add_child(clock);
	clock->set_owner(root);
	Node *inner = memnew(Node);
	inner->set_name("Inner");
	clock->add_child(inner);
	inner->set_owner(root);
	Vector<Variant> binds;
	binds.push_back(7);
	clock->connect("timeout", inner, "queue_free", binds, Object::CONNECT_PERSIST);
	clock->connect("timeout", inner, "get_name"); // not persistent: not stored
	return root;
}

TEST_F(PackedScenes, PackAndInstanceGiveTheSameTree) {
	Node *level = _make_level();
	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_FALSE(scene->can_instance());
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	Ref<SceneState> state = scene->get_state();
	ASSERT_EQ(state->get_node_count(), 3);
	EXPECT_EQ(state->get_node_path(0), NodePath("."));
	EXPECT_EQ(state->get_node_path(0, true), NodePath());
	EXPECT_EQ(state->get_node_path(2), NodePath("./Clock/Inner"));
	EXPECT_EQ(state->get_node_path(2, true), NodePath("./Clock"));
	EXPECT_EQ(state->get_node_owner_path(1), NodePath("."));
	EXPECT_EQ(state->get_node_type(1), StringName("Timer"));
	ASSERT_EQ(state->get_node_groups(1).size(), 1); // the passing group is not stored
	EXPECT_EQ(state->get_node_property_count(2), 0); // all defaults
	ASSERT_EQ(state->get_connection_count(), 1);
	EXPECT_EQ(state->get_connection_source(0), NodePath("./Clock"));
	EXPECT_EQ(state->get_connection_target(0), NodePath("./Clock/Inner"));
	EXPECT_EQ(state->get_connection_flags(0), int(Object::CONNECT_PERSIST));
	EXPECT_EQ(int(state->get_connection_binds(0)[0]), 7);

	scene->set_path("res://level.tscn");
	EXPECT_EQ(state->get_path(), String("res://level.tscn"));
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->get_filename(), String("res://level.tscn"));
	EXPECT_EQ(String(copy->get_name()), String("Level"));
	Timer *clock = Object::cast_to<Timer>(copy->get_node_or_null(NodePath("Clock")));
	ASSERT_TRUE(clock);
	EXPECT_FLOAT_EQ(clock->get_wait_time(), 2.5f);
	EXPECT_TRUE(clock->is_in_group("ticking"));
	EXPECT_FALSE(clock->is_in_group("passing"));
	EXPECT_EQ(clock->get_owner(), copy);
	Node *inner = copy->get_node_or_null(NodePath("Clock/Inner"));
	ASSERT_TRUE(inner);
	EXPECT_TRUE(clock->is_connected("timeout", inner, "queue_free"));
	EXPECT_FALSE(clock->is_connected("timeout", inner, "get_name"));

	// Packing the copy again gives the same tables.
	Ref<PackedScene> again = memnew(PackedScene);
	ASSERT_EQ(again->pack(copy), OK);
	EXPECT_EQ(value_text(again->get_state()->get_bundled_scene()), value_text(state->get_bundled_scene()));
	memdelete(copy);

	EXPECT_EQ(scene->instance(PackedScene::GEN_EDIT_STATE_MAIN), nullptr);
	EXPECT_TRUE(errors.has("Condition \"p_edit_state != GEN_EDIT_STATE_DISABLED\" is true. Returned: __null"));
	EXPECT_EQ(scene->get_base_extension(), String("scn"));
}

// A persistent connection to a node of another tree has no path from the
// root: it is left out with the guard's report, and packing goes on.
TEST_F(PackedScenes, ConnectionsOutOfTheTreeAreLeftOut) {
	Node *root = memnew(Node);
	root->set_name("Root");
	Node *elsewhere = memnew(Node);
	root->connect("ready", elsewhere, "queue_free", Vector<Variant>(), Object::CONNECT_PERSIST);
	Ref<PackedScene> scene = memnew(PackedScene);
	errors.clear();
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(scene->get_state()->get_connection_count(), 0);
	EXPECT_TRUE(errors.has("Condition \"!common_parent\" is true. Continuing."));
	memdelete(root);
	memdelete(elsewhere);
}

// A scene saved in the binary format under its own extension is found
// again by the loader, as a scene, and instances the same tree.
TEST_F(BinaryScenes, SavedAsScnLoadBack) {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("PackedScene", &extensions);
	bool listed = false;
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		listed = listed || E->get() == "scn";
	}
	EXPECT_TRUE(listed);

	Node *level = _make_level();
	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);
	ASSERT_EQ(ResourceSaver::save("res://level.scn", scene), OK);
	EXPECT_EQ(dir.read("level.scn").substr(0, 4), "RSRC");

	for (const char *type : { "", "PackedScene" }) {
		SCOPED_TRACE(type);
		Ref<PackedScene> back = ResourceLoader::load("res://level.scn", type, true);
		ASSERT_TRUE(back.is_valid()) << errors.last();
		Node *copy = back->instance();
		ASSERT_TRUE(copy);
		EXPECT_EQ(copy->get_filename(), String("res://level.scn"));
		Timer *clock = Object::cast_to<Timer>(copy->get_node_or_null(NodePath("Clock")));
		ASSERT_TRUE(clock);
		EXPECT_FLOAT_EQ(clock->get_wait_time(), 2.5f);
		EXPECT_TRUE(clock->is_connected("timeout", copy->get_node_or_null(NodePath("Clock/Inner")), "queue_free"));
		memdelete(copy);
	}
	// Not a type the extension holds.
	EXPECT_TRUE(ResourceLoader::load("res://level.scn", "PhysicsMaterial", true).is_null());
}

TEST_F(PackedScenes, BundledDictionaryRoundTripsAndPacksTheIndex) {
	Ref<SceneState> s = memnew(SceneState);
	EXPECT_EQ(s->add_name("Root"), 0);
	EXPECT_EQ(s->add_name("Root"), 1); // no search
	EXPECT_EQ(s->add_node_path(NodePath(".")), 0x40000000);
	EXPECT_EQ(s->add_node_path(NodePath("./A")), 0x40000001);
	s->add_value(1.5);
	s->add_node(-1, -1, 0, 0, -1, -1);
	s->add_node(0, 0, 0, 1, -1, 0);
	s->add_node(0, 0, 0, 1, -1, 16382);
	s->add_node(0, 0, 0, 1, -1, 16383);
	s->add_node_property(1, 0, 0);
	s->add_node_group(1, 1);

	const Dictionary d = s->get_bundled_scene();
	const PoolIntArray nodes = d["nodes"];
	EXPECT_EQ(nodes[3], 0); // root: no index bits
	EXPECT_EQ(nodes[7 + 3], 1 | (1 << 18)); // index 0
	EXPECT_EQ(int(d["version"]), 2);
	EXPECT_FALSE(d.has("base_scene"));

	Ref<SceneState> back = memnew(SceneState);
	back->set_bundled_scene(d);
	EXPECT_EQ(value_text(back->get_bundled_scene()), value_text(d));
	EXPECT_EQ(back->get_node_index(2), 16382);
	EXPECT_EQ(back->get_node_index(3), -1); // 16383 is not kept
	EXPECT_EQ(back->get_node_index(4), -1); // past the end: reported
	EXPECT_TRUE(errors.has("Index p_idx = 4 is out of bounds (nodes.size() = 4)."));
	EXPECT_EQ(back->get_node_property_count(4), -1);

	// Guarded appends leave the state as it was.
	errors.clear();
	s->add_node_property(1, 0, 1);
	EXPECT_TRUE(errors.has("Index p_value = 1 is out of bounds (variants.size() = 1)."));
	s->set_base_scene(-1);
	EXPECT_TRUE(errors.has("Index p_idx = -1 is out of bounds (variants.size() = 1)."));
	EXPECT_EQ(value_text(s->get_bundled_scene()), value_text(d));
}

TEST_F(PackedScenes, DamagedDictionariesAreRefusedWhole) {
	Ref<SceneState> good = memnew(SceneState);
	good->add_name("Root");
	good->add_node(-1, -1, 0, 0, -1, -1);
	const Dictionary base = good->get_bundled_scene();

	struct Case {
		const char *key;
		Variant value; // Nil: erase the key
		const char *report;
		const char *other_key = nullptr; // set to other_value as well
		Variant other_value = Variant();
	};
	auto ints = [](std::initializer_list<int> p_values) {
		PoolIntArray a;
		for (int v : p_values) {
			a.push_back(v);
		}
		return a;
	};
	// A record count that claims two properties the array lacks.
	const PoolIntArray short_nodes = ints({ -1, -1, 0, 0, -1, 2, 0, 0 });
	const Case cases[] = {
		{ "names", Variant(), "Condition \"!p_dictionary.has(\"names\")\" is true." },
		{ "conns", Variant(), "Condition \"!p_dictionary.has(\"conns\")\" is true." },
		{ "version", 3, "Condition \"version > 2\" is true." },
		{ "node_count", 9, "Condition \"snodes.size() < node_count\" is true." },
		{ "node_count", 2, "The node records run past the node array." },
		{ "nodes", short_nodes, "A node record runs past the node array." },
		{ "conns", ints({ 0, 0, 0, 0, 0, 2, 0 }), "A connection record runs past the connection array.", "conn_count", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		Dictionary d = base.duplicate();
		if (c.value.get_type() == Variant::NIL) {
			d.erase(c.key);
		} else {
			d[c.key] = c.value;
		}
		if (c.other_key) {
			d[c.other_key] = c.other_value;
		}
		Ref<SceneState> s = memnew(SceneState);
		s->add_name("kept");
		errors.clear();
		s->set_bundled_scene(d);
		EXPECT_TRUE(reported(errors, c.report)) << errors.last();
		EXPECT_EQ(s->get_name_table_size(), 1);
		EXPECT_EQ(s->get_node_count(), 0);
	}

	// A negative count is the list's to refuse: the state keeps the records
	// it had and takes the rest of the dictionary.
	for (const char *key : { "node_count", "conn_count" }) {
		SCOPED_TRACE(key);
		Dictionary d = base.duplicate();
		d[key] = -1;
		Ref<SceneState> s = memnew(SceneState);
		s->add_name("kept");
		s->add_name("other");
		s->add_node(-1, -1, 0, 0, -1, -1);
		errors.clear();
		s->set_bundled_scene(d);
		EXPECT_TRUE(reported(errors, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER")) << errors.last();
		EXPECT_EQ(s->get_name_table_size(), 1);
		EXPECT_EQ(s->get_node_count(), 1);
	}
}

TEST_F(PackedScenes, ANegativeCountInsideARecordLeavesThatListEmptyAndReadingGoesOn) {
	auto ints = [](std::initializer_list<int> p_values) {
		PoolIntArray a;
		for (int v : p_values) {
			a.push_back(v);
		}
		return a;
	};
	auto bundle = [&](const PoolIntArray &p_nodes, const PoolIntArray &p_conns) {
		PoolStringArray names;
		for (const char *n : { "Root", "Node", "grp", "prop" }) {
			names.push_back(n);
		}
		Array variants;
		variants.push_back(1.5);
		Dictionary d;
		d["names"] = names;
		d["variants"] = variants;
		d["node_count"] = 1;
		d["nodes"] = p_nodes;
		d["conn_count"] = 2;
		d["conns"] = p_conns;
		return d;
	};
	// One node with a property and a group, two connections with a bind each.
	const PoolIntArray full_nodes = ints({ -1, -1, 1, 0, -1, 1, 3, 0, 1, 2 });
	const PoolIntArray full_conns = ints({ 0, 0, 2, 3, 0, 1, 0, 0, 0, 2, 3, 0, 1, 0 });
	struct Case {
		const char *what;
		PoolIntArray nodes, conns;
		int properties, groups, first_binds;
	};
	const Case cases[] = {
		{ "properties", ints({ -1, -1, 1, 0, -1, -1, 1, 2 }), full_conns, 0, 1, 1 },
		{ "groups", ints({ -1, -1, 1, 0, -1, 1, 3, 0, -1 }), full_conns, 1, 0, 1 },
		{ "binds", full_nodes, ints({ 0, 0, 2, 3, 0, -1, 0, 0, 2, 3, 0, 1, 0 }), 1, 1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The state read before holds full lists at the same records: a list
		// that refused its count must not keep them.
		Ref<SceneState> s = memnew(SceneState);
		s->set_bundled_scene(bundle(full_nodes, full_conns));
		ASSERT_EQ(s->get_node_property_count(0), 1);
		errors.clear();
		s->set_bundled_scene(bundle(c.nodes, c.conns));
		EXPECT_TRUE(reported(errors, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER")) << errors.last();
		ASSERT_EQ(s->get_node_count(), 1);
		EXPECT_EQ(s->get_node_name(0), StringName("Root"));
		EXPECT_EQ(s->get_node_type(0), StringName("Node"));
		EXPECT_EQ(s->get_node_property_count(0), c.properties);
		EXPECT_EQ(s->get_node_groups(0).size(), c.groups);
		if (c.properties) {
			EXPECT_EQ(s->get_node_property_name(0, 0), StringName("prop"));
		}
		if (c.groups) {
			EXPECT_EQ(s->get_node_groups(0)[0], StringName("grp"));
		}
		// The record after the negative count is read from where it starts.
		ASSERT_EQ(s->get_connection_count(), 2);
		EXPECT_EQ(s->get_connection_binds(0).size(), c.first_binds);
		EXPECT_EQ(s->get_connection_binds(1).size(), 1);
	}
}

TEST_F(PackedScenes, BadIdsAreRefusedBeforeAnythingIsBuilt) {
	struct Case {
		const char *what;
		int parent, owner, type, name, instance;
		const char *report;
	};
	const Case cases[] = {
		{ "type past names", 0, 0, 5, 0, -1, "Index n.type = 5 is out of bounds (sname_count = 2)." },
		{ "name past names", 0, 0, 0, 9, -1, "Index n.name = 9 is out of bounds (sname_count = 2)." },
		{ "parent path past paths", 0x40000003, 0, 0, 1, -1, "Index n.parent & FLAG_MASK = 3 is out of bounds (path_count = 0)." },
		{ "parent record past records", 7, 0, 0, 1, -1, "Index n.parent &FLAG_MASK = 7 is out of bounds (nc = 2)." },
		{ "owner past records", 0, 5, 0, 1, -1, "Index n.owner &FLAG_MASK = 5 is out of bounds (nc = 2)." },
		{ "instance past values", 0, 0, 0, 1, 4, "Index n.instance & FLAG_MASK = 4 is out of bounds (prop_count = 0)." },
		{ "second root", -1, 0, 0, 1, -1, "Condition \"n.parent == -1\" is true. Returned: __null" },
		{ "negative parent", -5, 0, 0, 1, -1, "Condition \"i > 0 && n.parent < 0\" is true. Returned: false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<SceneState> s = memnew(SceneState);
		s->add_name("Node");
		s->add_name("Child");
		s->add_node(-1, -1, 0, 0, -1, -1);
		s->add_node(c.parent, c.owner, c.type, c.name, c.instance, -1);
		errors.clear();
		EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
		EXPECT_TRUE(errors.has_from("instance", c.report)) << errors.last();
	}
	// Connection ends past the records.
	const struct {
		int from, to;
		const char *report;
	} wires[] = {
		{ 4, 0, "Index c.from &FLAG_MASK = 4 is out of bounds (nc = 1)." },
		{ 0, 3, "Index c.to &FLAG_MASK = 3 is out of bounds (nc = 1)." },
	};
	for (const auto &w : wires) {
		Ref<SceneState> wired = memnew(SceneState);
		wired->add_name("Node");
		wired->add_name("ready");
		wired->add_node(-1, -1, 0, 0, -1, -1);
		wired->add_connection(w.from, w.to, 1, 1, 0, Vector<int>());
		errors.clear();
		EXPECT_EQ(wired->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
		EXPECT_TRUE(errors.has_from("instance", w.report)) << errors.last();
	}
	Ref<SceneState> empty = memnew(SceneState);
	EXPECT_EQ(empty->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	EXPECT_TRUE(errors.has("Condition \"nc == 0\" is true. Returned: __null"));
	Ref<SceneState> parented_root = memnew(SceneState);
	parented_root->add_name("Node");
	parented_root->add_node(0, -1, 0, 0, -1, -1);
	EXPECT_EQ(parented_root->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	EXPECT_TRUE(errors.has_from("instance", "Condition \"n.parent != -1\" is true. Returned: nullptr"));
}

// A negative instance or base scene means none, an instance value is read
// through its mask, and a connection end through its mask: states the build
// takes, not damaged ones.
TEST_F(PackedScenes, NegativeIdsMeanNoneAndIdsAreReadThroughTheirMask) {
	Node *sub_root = memnew(Node);
	sub_root->set_name("Sub");
	Node *inner = memnew(Node);
	inner->set_name("Inner");
	sub_root->add_child(inner);
	inner->set_owner(sub_root);
	Ref<PackedScene> sub = memnew(PackedScene);
	ASSERT_EQ(sub->pack(sub_root), OK);
	memdelete(sub_root);

	// A typed root whose instance is -5 is a plain node of its class.
	Ref<SceneState> typed = memnew(SceneState);
	typed->add_name("Node");
	typed->add_name("Root");
	typed->add_name("renamed");
	typed->add_name("get_name");
	typed->add_node(-1, -1, 0, 1, -5, -1);
	// Bit 31 of a connection end is not part of the record index.
	typed->add_connection(int(0x80000000u), 0, 2, 3, 0, Vector<int>());
	Node *root = typed->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(root, nullptr) << errors.last();
	EXPECT_EQ(String(root->get_name()), String("Root"));
	EXPECT_TRUE(root->is_connected("renamed", root, "get_name"));
	memdelete(root);

	// A sub-scene under an instance value with stray high bits, and its
	// child taken up again by a record whose instance is -5: the child
	// keeps its place and gets the record's group.
	Ref<SceneState> outer = memnew(SceneState);
	outer->add_name("Node");
	outer->add_name("Root");
	outer->add_name("Inner");
	outer->add_name("found");
	const int scene = outer->add_value(sub);
	outer->add_node(-1, -1, 0, 1, -1, -1);
	const int child = outer->add_node(0, -1, SceneState::TYPE_FROM_INSTANCE, 1, scene | (1 << 25), -1);
	const int again = outer->add_node(child, -1, SceneState::TYPE_FROM_INSTANCE, 2, -5, -1);
	outer->add_node_group(again, 3);
	root = outer->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(root, nullptr) << errors.last();
	ASSERT_EQ(root->get_child_count(), 1);
	Node *made = root->get_child(0);
	ASSERT_EQ(made->get_child_count(), 1);
	EXPECT_EQ(String(made->get_child(0)->get_name()), String("Inner"));
	EXPECT_TRUE(made->get_child(0)->is_in_group("found"));
	memdelete(root);

	// A base scene of -5 is none.
	Dictionary bundled = typed->get_bundled_scene();
	bundled["base_scene"] = -5;
	Ref<SceneState> based = memnew(SceneState);
	based->set_bundled_scene(bundled);
	root = based->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(root, nullptr) << errors.last();
	EXPECT_EQ(String(root->get_name()), String("Root"));
	memdelete(root);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(PackedScenes, ScenesThatInstanceThemselvesAreRefused) {
	Ref<PackedScene> a = memnew(PackedScene);
	Ref<PackedScene> b = memnew(PackedScene);
	for (Ref<PackedScene> s : { a, b }) {
		Ref<SceneState> st = s->get_state();
		st->add_name("Node");
		st->add_name("Sub");
		st->add_node(-1, -1, 0, 0, -1, -1);
	}
	// a holds b, b holds a.
	a->get_state()->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, 1, a->get_state()->add_value(b), -1);
	b->get_state()->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, 1, b->get_state()->add_value(a), -1);
	EXPECT_EQ(a->instance(), nullptr);
	EXPECT_TRUE(reported(errors, "A scene instances itself (directly or through its sub-scenes); refused."));
	a->get_state()->clear(); // lets the two scenes go

	// A chain deeper than the cap is refused too, without a cycle.
	Ref<PackedScene> inner = nested_scene_chain(SceneState::MAX_INSTANCE_DEPTH + 1);
	errors.clear();
	EXPECT_EQ(inner->instance(), nullptr);
	EXPECT_TRUE(reported(errors, "Sub-scenes nest more than 1024 deep; refused."));
}

TEST_F(PackedScenes, UnknownClassesBecomeReplacementNodesAndStraysGo) {
	Ref<SceneState> s = memnew(SceneState);
	const int node = s->add_name("Node");
	const int root = s->add_name("Root");
	const int odd = s->add_name("NoSuchClass");
	const int res = s->add_name("PhysicsMaterial");
	const int lost = s->add_name("Lost");
	s->add_node(-1, -1, node, root, -1, -1);
	s->add_node(0, 0, odd, odd, -1, -1);
	s->add_node(0, 0, res, res, -1, -1); // a resource class is no node either
	const int nowhere = s->add_node_path(NodePath("./Missing"));
	s->add_node(nowhere, 0, node, lost, -1, -1); // parent not found: stray, deleted
	s->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, lost, -1, -1); // existing node not found: dropped
	Node *n = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(n);
	EXPECT_TRUE(errors.has("Warning node of type NoSuchClass does not exist."));
	ASSERT_EQ(n->get_child_count(), 2);
	EXPECT_EQ(n->get_child(0)->get_class(), String("Node"));
	EXPECT_EQ(n->get_child(1)->get_class(), String("Node"));
	memdelete(n);
}

// Names and owners as the records store them: the root keeps a name that
// renaming would change; a node of an instanced sub-scene that the outer
// record gives another owner keeps the sub-scene's root as its owner; a
// node whose parent is missing is owned without complaint (then freed).
TEST_F(PackedScenes, NamesAndOwnersAreTakenAsStored) {
	Ref<PackedScene> sub = memnew(PackedScene);
	Ref<SceneState> ss = sub->get_state();
	const int node = ss->add_name("Node");
	ss->add_node(-1, -1, node, ss->add_name("Sub"), -1, -1);
	ss->add_node(0, 0, node, ss->add_name("Inner"), -1, -1);

	Ref<SceneState> s = memnew(SceneState);
	const int outer_node = s->add_name("Node");
	s->add_node(-1, -1, outer_node, s->add_name("Level.1"), -1, -1);
	s->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, s->add_name("Sub"), s->add_value(sub), -1);
	s->add_node(s->add_node_path(NodePath("./Sub")), 0, SceneState::TYPE_FROM_INSTANCE, s->add_name("Inner"), -1, -1);
	const int lost = s->add_node(s->add_node_path(NodePath("./Gone")), 0, outer_node, s->add_name("Lost"), -1, -1);
	s->add_node(lost, 0, outer_node, s->add_name("UnderLost"), -1, -1);
	errors.clear();
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(String(root->get_name()), String("Level.1"));
	Node *sub_root = root->get_node_or_null(NodePath("Sub"));
	Node *inner = root->get_node_or_null(NodePath("Sub/Inner"));
	ASSERT_TRUE(sub_root && inner);
	EXPECT_EQ(sub_root->get_owner(), root);
	EXPECT_EQ(inner->get_owner(), sub_root);
	EXPECT_EQ(root->get_child_count(), 1);
	ASSERT_EQ(errors.count(), 1) << errors.last();
	EXPECT_TRUE(reported(errors, "Condition \"data.owner\" is true.")) << errors.last();
	memdelete(root);
}

TEST_F(PackedScenes, LocalResourcesAreCopiedOncePerInstanceAndArraysShared) {
	Ref<PhysicsMaterial> shared = memnew(PhysicsMaterial);
	shared->set_local_to_scene(true);
	Array list;
	list.push_back(1);
	Ref<SceneState> s = memnew(SceneState);
	const int timer = s->add_name("Timer");
	const int meta = s->add_name("__meta__");
	s->add_node(-1, -1, timer, timer, -1, -1);
	Dictionary m;
	m["shape"] = shared;
	m["list"] = list;
	s->add_node_property(0, meta, s->add_value(m));
	Node *a = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	Node *b = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(a && b);
	// Dictionaries are shared between instances, as stored.
	EXPECT_EQ(value_text(a->get("__meta__")), value_text(b->get("__meta__")));
	memdelete(a);
	memdelete(b);
}

TEST_F(PackedScenes, SafeModeAttachesNoScriptAndMakesNoConnection) {
	Node *level = _make_level();
	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);
	scene->get_state()->set_safe_mode(true);
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	Node *clock = copy->get_node_or_null(NodePath("Clock"));
	Node *inner = copy->get_node_or_null(NodePath("Clock/Inner"));
	ASSERT_TRUE(clock && inner);
	EXPECT_FALSE(clock->is_connected("timeout", inner, "queue_free"));
	memdelete(copy);

	// Records from a stored dictionary (as the binary reader gives them)
	// that first carry a path outside the game's files instance the same
	// way, also once renamed into the game's files.
	Ref<SceneState> read = memnew(SceneState);
	read->set_bundled_scene(scene->get_state()->get_bundled_scene());
	for (const char *path : { "user://mods/level.tscn", "res://level.tscn" }) {
		SCOPED_TRACE(path);
		read->set_path(path);
		copy = read->instance(SceneState::GEN_EDIT_STATE_DISABLED);
		ASSERT_TRUE(copy);
		EXPECT_FALSE(copy->get_node(NodePath("Clock"))->is_connected("timeout", copy->get_node(NodePath("Clock/Inner")), "queue_free"));
		memdelete(copy);
	}
}

// The game's own records keep their code under any later path: a scene it
// packed (or read from its files) and then names in user://, a save slot.
TEST_F(PackedScenes, TheGamesOwnScenesKeepTheirCodeUnderAnOutsidePath) {
	Node *level = _make_level();
	Ref<PackedScene> packed = memnew(PackedScene);
	ASSERT_EQ(packed->pack(level), OK);
	memdelete(level);
	Ref<SceneState> from_dictionary = memnew(SceneState);
	from_dictionary->set_path("res://level.tscn");
	from_dictionary->set_bundled_scene(packed->get_state()->get_bundled_scene());
	for (Ref<SceneState> s : { packed->get_state(), from_dictionary }) {
		s->set_path("user://save_slot.tscn");
		Node *copy = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
		ASSERT_TRUE(copy);
		EXPECT_TRUE(copy->get_node(NodePath("Clock"))->is_connected("timeout", copy->get_node(NodePath("Clock/Inner")), "queue_free"));
		memdelete(copy);
	}
}

// A stand-in script the readers can make again from a scene's bytes.
class SceneCode : public BareScript {
	QVCLASS(SceneCode, BareScript);
};

// The level packed twice: with its connection only, and with a SceneCode
// script on Inner besides.
void _pack_levels(const Ref<PackedScene> &r_plain, const Ref<PackedScene> &r_scripted) {
	ClassDB::register_class<SceneCode>();
	Node *level = _make_level();
	ASSERT_EQ(r_plain->pack(level), OK);
	Ref<SceneCode> code = memnew(SceneCode);
	level->get_node(NodePath("Clock/Inner"))->set_script(code.ptr());
	ASSERT_EQ(r_scripted->pack(level), OK);
	memdelete(level);
}

// What of the level's code an instance of p_scene runs: the connection of
// Clock, the script of Inner.
struct CodeRun {
	bool connected = false;
	bool scripted = false;
};

CodeRun _code_run(const Ref<PackedScene> &p_scene) {
	CodeRun run;
	Node *copy = p_scene.is_valid() ? p_scene->instance() : nullptr;
	if (!copy) {
		ADD_FAILURE() << "no instance";
		return run;
	}
	Node *clock = copy->get_node_or_null(NodePath("Clock"));
	Node *inner = copy->get_node_or_null(NodePath("Clock/Inner"));
	run.connected = clock && inner && clock->is_connected("timeout", inner, "queue_free");
	run.scripted = inner && inner->get_script();
	memdelete(copy);
	return run;
}

// Remaps the game's paths to the files given while alive.
struct PathRemaps {
	explicit PathRemaps(const PoolStringArray &p_pairs) {
		ProjectSettings::get_singleton()->set_setting("path_remap/remapped_paths", p_pairs);
		ResourceLoader::load_path_remaps();
	}
	~PathRemaps() {
		ProjectSettings::get_singleton()->set_setting("path_remap/remapped_paths", Variant());
		ResourceLoader::drop_path_remaps();
	}
};

// A scene read from outside the game's own files runs none of its code,
// nor do the copies made of it or a read that leaves it no path (past the
// cache while a first read holds the path), also when a path of the game's
// is remapped to the file (a download); one of the game's own files runs
// its code through all of them. A scene file from outside may name no
// script (its reader refuses the file, text or binary), so the plain scenes
// show the connection alone; the stored dictionary in a text resource, as
// the main resource or as a sub-resource, is read as the binary scene is.
TEST_F(BinaryScenes, CodeOfScenesFromOutsideStaysOffInCopiesAndRereads) {
	Ref<PackedScene> plain = memnew(PackedScene);
	Ref<PackedScene> scripted = memnew(PackedScene);
	_pack_levels(plain, scripted);
	const std::string bundled = value_text(plain->get_state()->get_bundled_scene());
	struct Case {
		const char *file;
		bool script;
		std::string text; // empty: the scene saved
	};
	const Case cases[] = {
		{ "level.scn", true, "" },
		{ "plain.scn", false, "" },
		{ "level.tscn", false, "" },
		{ "stored.tres", false, "[qv_resource type=\"PackedScene\" format=2]\n\n[resource]\n_bundled = " + bundled + "\n" },
		// The scene is the meta entry "x" of the file's resource.
		{ "held.tres", false, "[qv_resource type=\"Resource\" load_steps=2 format=2]\n\n[sub_resource type=\"PackedScene\" id=1]\n_bundled = " + bundled + "\n\n[resource]\n__meta__ = {\n\"x\": SubResource( 1 )\n}\n" },
	};
	TempDir outside;
	PoolStringArray pairs;
	for (const Case &c : cases) {
		pairs.push_back("res://remapped_" + String(c.file));
		pairs.push_back(outside.str(c.file));
	}
	PathRemaps remaps(pairs);
	auto scene_of = [](const RES &p_read) -> Ref<PackedScene> {
		return p_read.is_valid() && p_read->has_meta("x") ? Ref<PackedScene>(p_read->get_meta("x")) : Ref<PackedScene>(p_read);
	};

	for (const Case &c : cases) {
		for (const char *place : { "own", "outside", "remapped" }) {
			const bool own = String(place) == "own";
			const String file = own ? "res://" + String(c.file) : outside.str(c.file);
			const String path = String(place) == "remapped" ? "res://remapped_" + String(c.file) : file;
			SCOPED_TRACE((String(place) + " " + path).utf8().get_data());
			if (!c.text.empty()) {
				(own ? dir : outside).write(c.file, c.text);
			} else {
				ASSERT_EQ(ResourceSaver::save(file, c.script ? scripted : plain), OK);
			}
			const RES first = ResourceLoader::load(path);
			if (!own && c.script) {
				EXPECT_TRUE(first.is_null());
				continue;
			}
			const Ref<PackedScene> scene = scene_of(first);
			ASSERT_TRUE(scene.is_valid()) << errors.last();
			Map<Ref<Resource>, Ref<Resource>> remap;
			const std::pair<const char *, Ref<PackedScene>> reads[] = {
				{ "read", scene },
				{ "copy", scene->duplicate() },
				{ "copy local to a scene", scene->duplicate_for_local_scene(nullptr, remap) },
				{ "read again past the cache", scene_of(ResourceLoader::load(path, "", true)) },
			};
			for (const auto &read : reads) {
				SCOPED_TRACE(read.first);
				const CodeRun run = _code_run(read.second);
				EXPECT_EQ(run.connected, own);
				EXPECT_EQ(run.scripted, own && c.script);
			}
		}
	}
}

// A packed scene decoded from a value is data, never code, as a "script"
// entry of the value is dropped: from the text form (Object(...), even in
// a file of the game's own) and from bytes that may hold objects (a
// network peer's), its instances make no connection and attach no script.
TEST_F(BinaryScenes, ScenesDecodedFromValuesRunNoCode) {
	Ref<PackedScene> plain = memnew(PackedScene);
	Ref<PackedScene> scripted = memnew(PackedScene);
	_pack_levels(plain, scripted);

	dir.write("holder.tres", "[qv_resource type=\"Resource\" format=2]\n\n[resource]\n__meta__ = {\n\"x\": Object(PackedScene,\"_bundled\":" + value_text(plain->get_state()->get_bundled_scene()) + ")\n}\n");
	RES holder = ResourceLoader::load("res://holder.tres");
	ASSERT_TRUE(holder.is_valid()) << errors.last();
	const Ref<PackedScene> from_text = holder->get_meta("x");

	int len = 0;
	ASSERT_EQ(encode_variant(scripted, nullptr, len, true), OK);
	Vector<uint8_t> bytes;
	bytes.resize(len);
	ASSERT_EQ(encode_variant(scripted, bytes.ptrw(), len, true), OK);
	Variant decoded;
	ASSERT_EQ(decode_variant(decoded, bytes.ptr(), bytes.size(), nullptr, true), OK);
	const Ref<PackedScene> from_bytes = decoded;
	ASSERT_TRUE(from_bytes.is_valid());
	ASSERT_GT(from_bytes->get_state()->get_node_count(), 0);

	for (const Ref<PackedScene> &scene : { from_text, from_bytes }) {
		const CodeRun run = _code_run(scene);
		EXPECT_FALSE(run.connected);
		EXPECT_FALSE(run.scripted);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
