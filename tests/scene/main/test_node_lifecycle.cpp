// Node lifecycle in a running tree: the order of notifications and signals
// as subtrees enter, become ready and leave; the busy rule; frees from
// handlers during walks; owners; tree order; trees 10,000 levels deep.

#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

class NodeLifecycle : public SceneFixture {};

// P with children C1, C2, each logging its signals.
LogNode *make_subtree() {
	LogNode *p = memnew(LogNode("P"));
	LogNode *c1 = memnew(LogNode("C1"));
	LogNode *c2 = memnew(LogNode("C2"));
	p->add_child(c1);
	p->add_child(c2);
	for (LogNode *n : { p, c1, c2 }) {
		n->log_signals();
	}
	return p;
}

} // namespace

TEST_F(NodeLifecycle, SubtreeEntersParentFirstIsReadyChildrenFirstAndLeavesLastChildFirst) {
	LogNode *p = make_subtree();
	scene_log().clear();
	root()->add_child(p);
	EXPECT_EQ(scene_log(), (Log{ "P:PARENTED", "P:ENTER", "P:\"tree_entered\"", "C1:ENTER", "C1:\"tree_entered\"", "C2:ENTER", "C2:\"tree_entered\"",
								   "C1:POST_ENTER", "C1:READY", "C1:\"ready\"", "C2:POST_ENTER", "C2:READY", "C2:\"ready\"", "P:POST_ENTER", "P:READY", "P:\"ready\"" }));
	EXPECT_EQ(p->get_depth(), 2);
	EXPECT_EQ(p->get_child(1)->get_depth(), 3);
	EXPECT_EQ(p->get_viewport(), root());

	scene_log().clear();
	root()->remove_child(p);
	EXPECT_EQ(scene_log(), (Log{ "C2:\"tree_exiting\"", "C2:EXIT", "C1:\"tree_exiting\"", "C1:EXIT", "P:\"tree_exiting\"", "P:EXIT",
								   "P:UNPARENTED", "C1:\"tree_exited\"", "C2:\"tree_exited\"", "P:\"tree_exited\"" }));
	EXPECT_FALSE(p->is_inside_tree());
	EXPECT_EQ(p->get_depth(), -1);
	EXPECT_EQ(p->get_parent(), nullptr);

	// Re-entering sends no READY unless asked for.
	scene_log().clear();
	p->get_child(0)->request_ready();
	root()->add_child(p);
	EXPECT_EQ(scene_log_with("READY"), (Log{ "C1:READY" }));
	EXPECT_EQ(scene_log_with("POST_ENTER").size(), 3u);
	memdelete(p);
}

// The tree a node leaves hears of it from the removal and again from the
// hand-over, which tells the tree it leaves as it tells the tree it joins.
TEST_F(NodeLifecycle, TheTreeANodeLeavesGetsTheHandOversTreeChangedToo) {
	LogNode *watcher = memnew(LogNode("W"));
	root()->add_child(watcher);
	Vector<Variant> binds;
	binds.push_back(String("tree_changed"));
	tree->connect("tree_changed", watcher, "_on_signal", binds);
	Node *n = memnew(Node);
	scene_log().clear();
	root()->add_child(n);
	EXPECT_EQ(scene_log_with("tree_changed").size(), 1u);
	scene_log().clear();
	root()->remove_child(n);
	EXPECT_EQ(scene_log_with("tree_changed").size(), 2u);
	tree->disconnect("tree_changed", watcher, "_on_signal");
	memdelete(n);
}

TEST_F(NodeLifecycle, ChildAddedDuringParentsEntryIsReadyBeforeIt) {
	LogNode *p = memnew(LogNode("P"));
	p->on_notification = [](LogNode *n, int what) {
		if (what == Node::NOTIFICATION_ENTER_TREE && n->get_child_count() == 0) {
			n->add_child(memnew(LogNode("Late")));
		}
	};
	root()->add_child(p);
	EXPECT_EQ(scene_log_with("READY"), (Log{ "Late:READY", "P:READY" }));
	EXPECT_EQ(scene_log_with("Late:ENTER").size(), 1u); // entered once, not again by the walk
}

TEST_F(NodeLifecycle, ChildListOfABusyNodeCannotChange) {
	LogNode *p = add(root(), "P");
	LogNode *c = add(p, "C");
	Node *extra = memnew(Node);
	int refused = 0;
	c->on_notification = [&](LogNode *, int what) {
		if (what == Node::NOTIFICATION_PAUSED) {
			errors.clear();
			p->add_child(extra);
			p->remove_child(c);
			p->move_child(c, 0);
			refused = errors.count();
		}
	};
	p->propagate_notification(Node::NOTIFICATION_PAUSED);
	EXPECT_EQ(refused, 3);
	for (const char *function : { "add_child", "remove_child", "move_child" }) {
		EXPECT_TRUE(errors.has_from(function, "Condition \"data.blocked > 0\" is true.")) << function;
	}
	EXPECT_EQ(p->get_child_count(), 1);
	EXPECT_EQ(extra->get_parent(), nullptr);
	memdelete(extra);
}

// Each node of a notification or call walk is busy while it is reached,
// not only while its children are: it cannot take a child from there.
TEST_F(NodeLifecycle, ANodeReachedByAWalkCannotChangeItsOwnChildren) {
	LogNode *p = add(root(), "P");
	LogNode *c = add(p, "C");
	Node *extra = memnew(Node);
	c->on_notification = [&](LogNode *n, int what) {
		if (what == Node::NOTIFICATION_PAUSED) {
			n->add_child(extra);
		}
	};
	c->on_touch = [&](LogNode *n, int) { n->add_child(extra); };
	Array args;
	args.push_back(1);
	const std::function<void()> walks[] = {
		[&]() { p->propagate_notification(Node::NOTIFICATION_PAUSED); },
		[&]() { p->propagate_call("touch", args, true); },
		[&]() { p->propagate_call("touch", args, false); },
	};
	for (const std::function<void()> &walk : walks) {
		errors.clear();
		walk();
		EXPECT_TRUE(errors.has("Condition \"data.blocked > 0\" is true.")) << errors.last();
		EXPECT_EQ(c->get_child_count(), 0);
		EXPECT_EQ(extra->get_parent(), nullptr);
	}
	memdelete(extra);
}

// A top node (the tree's root, or a branch outside any tree) has no parent
// but may lie above the node asked to take it: refused, nothing moves.
TEST_F(NodeLifecycle, AnAncestorCannotBecomeAChild) {
	LogNode *p = add(root(), "P");
	LogNode *c = add(p, "C");
	Node *top = memnew(Node);
	Node *below = memnew(Node);
	top->add_child(below);
	const std::pair<Node *, Node *> cases[] = { { c, root() }, { p, root() }, { below, top } };
	for (const std::pair<Node *, Node *> &k : cases) {
		errors.clear();
		k.first->add_child(k.second);
		EXPECT_TRUE(errors.has("Condition \"p_child->is_a_parent_of(this)\" is true.")) << errors.last();
		EXPECT_EQ(k.first->get_child_count(), k.first == p ? 1 : 0);
		EXPECT_EQ(k.second->get_parent(), nullptr);
	}
	memdelete(top);
}

// Entering and leaving the tree, a node joins and leaves the viewport input
// groups of the switches that are on, and no others: a membership of its
// own with the switch off stays.
TEST_F(NodeLifecycle, OnlyTheInputSwitchesThatAreOnJoinAndLeaveTheViewportGroups) {
	LogNode *n = memnew(LogNode("N"));
	n->set_process_input(true);
	const String id = itos(root()->get_instance_id());
	const String own = "_vp_unhandled_input" + id;
	n->add_to_group(own);
	for (int round = 0; round < 2; round++) {
		errors.clear();
		root()->add_child(n);
		EXPECT_TRUE(n->is_in_group("_vp_input" + id)) << round;
		EXPECT_TRUE(n->is_in_group(own)) << round;
		EXPECT_FALSE(n->is_in_group("_vp_unhandled_key_input" + id)) << round;
		root()->remove_child(n);
		EXPECT_FALSE(n->is_in_group("_vp_input" + id)) << round;
		EXPECT_TRUE(n->is_in_group(own)) << round;
		EXPECT_EQ(errors.count(), 0u) << errors.last();
	}
	memdelete(n);
}

// Switched off inside the tree, an input switch leaves its viewport group
// through remove_from_group, which reports a membership the node no longer
// has (here taken away by hand) and changes nothing.
TEST_F(NodeLifecycle, SwitchingInputOffLeavesTheGroupAsRemoveFromGroupDoes) {
	LogNode *n = add(root(), "N");
	n->set_process_input(true);
	const String group = "_vp_input" + itos(root()->get_instance_id());
	n->remove_from_group(group);
	errors.clear();
	n->set_process_input(false);
	EXPECT_FALSE(n->is_in_group(group));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!data.grouped.has(p_identifier)\" is true.");
	EXPECT_EQ(errors.errors[0].function, "remove_from_group");
}

TEST_F(NodeLifecycle, FreeingANodeWhileItsParentWalksQueuesItForTheEndOfTheFrame) {
	LogNode *p = add(root(), "P");
	LogNode *a = add(p, "A");
	LogNode *b = add(p, "B");
	const ObjectID b_id = b->get_instance_id();
	a->on_notification = [&](LogNode *, int what) {
		if (what == Node::NOTIFICATION_PAUSED) {
			memdelete(b); // the walk still holds B
		}
	};
	p->propagate_notification(Node::NOTIFICATION_PAUSED);
	// B still got the notification and is still there.
	EXPECT_EQ(scene_log_with("PAUSED"), (Log{ "P:PAUSED", "A:PAUSED", "B:PAUSED" }));
	ASSERT_EQ(ObjectDB::get_instance(b_id), b);
	EXPECT_TRUE(b->is_queued_for_deletion());
	EXPECT_EQ(errors.count(), 1u);
	frame();
	EXPECT_EQ(ObjectDB::get_instance(b_id), nullptr);
	EXPECT_EQ(p->get_child_count(), 1);
}

// The later siblings of a removed child hear of their new places while the
// parent is not busy: their handlers may add, move, remove or free children
// of it. Only a free of the parent, of a node above it or of the removed
// child waits for the end of the frame: the removal still works on them.
TEST_F(NodeLifecycle, RemovingAChildLetsTheRenumberedSiblingsChangeTheParent) {
	enum Freed { NONE, PARENT, TOP, REMOVED };
	struct Case {
		const char *what;
		std::function<void(Node *, Node *, Node *)> act; // (P, removed A, later sibling C)
		Freed queued; // whose free waits for the end of the frame
		int children_after; // P's, after the frame (P alive)
	};
	const Case cases[] = {
		{ "adds a child", [](Node *p, Node *, Node *) { p->add_child(memnew(Node)); }, NONE, 3 },
		{ "moves a child", [](Node *p, Node *, Node *c) { p->move_child(c, 0); }, NONE, 2 },
		{ "removes a later sibling", [](Node *p, Node *, Node *c) { p->remove_child(c); p->add_child(c); }, NONE, 2 },
		{ "frees a later sibling", [](Node *, Node *, Node *c) { memdelete(c); }, NONE, 1 },
		{ "frees the parent", [](Node *p, Node *, Node *) { memdelete(p); }, PARENT, 0 },
		{ "frees the parent's parent", [](Node *p, Node *, Node *) { memdelete(p->get_parent()); }, TOP, 0 },
		{ "frees the removed child", [](Node *, Node *a, Node *) { memdelete(a); }, REMOVED, 2 },
	};
	for (const Case &c : cases) {
		LogNode *top = add(root(), "Top");
		LogNode *p = add(top, "P");
		LogNode *a = add(p, "A");
		LogNode *b = add(p, "B");
		LogNode *later = add(p, "C");
		bool once = false;
		b->on_notification = [&](LogNode *, int what) {
			if (what == Node::NOTIFICATION_MOVED_IN_PARENT && !once) {
				once = true;
				c.act(p, a, later);
			}
		};
		Node *const queued_node[] = { nullptr, p, top, a };
		const ObjectID top_id = top->get_instance_id();
		const ObjectID p_id = p->get_instance_id();
		const ObjectID a_id = a->get_instance_id();
		errors.clear();
		p->remove_child(a);
		EXPECT_EQ(errors.count(), c.queued == NONE ? 0u : 1u) << c.what << ": " << errors.last();
		if (c.queued != NONE) {
			EXPECT_TRUE(queued_node[c.queued]->is_queued_for_deletion()) << c.what;
		}
		EXPECT_EQ(a->get_parent(), nullptr) << c.what;
		EXPECT_EQ(a->get_index(), -1) << c.what;
		for (int i = 0; i < p->get_child_count(); i++) {
			EXPECT_EQ(p->get_child(i)->get_index(), i) << c.what;
		}
		frame();
		EXPECT_EQ(ObjectDB::get_instance(p_id) != nullptr, c.queued != PARENT && c.queued != TOP) << c.what;
		EXPECT_EQ(ObjectDB::get_instance(a_id) != nullptr, c.queued != REMOVED) << c.what;
		if (ObjectDB::get_instance(p_id)) {
			EXPECT_EQ(p->get_child_count(), c.children_after) << c.what;
		}
		if (ObjectDB::get_instance(top_id)) {
			memdelete(top);
		}
		if (ObjectDB::get_instance(a_id)) {
			memdelete(a);
		}
	}
}

TEST_F(NodeLifecycle, MoveChildRenumbersTheRangeAndResortsTheMovedSubtreesGroups) {
	LogNode *p = add(root(), "P");
	LogNode *kids[4];
	for (int i = 0; i < 4; i++) {
		kids[i] = add(p, "K" + itos(i));
	}
	LogNode *deep = add(kids[3], "Deep");
	deep->add_to_group("g");
	kids[1]->add_to_group("g");
	List<Node *> order;
	tree->get_nodes_in_group("g", &order);
	EXPECT_EQ(order.front()->get(), kids[1]);

	scene_log().clear();
	p->move_child(kids[3], 1);
	EXPECT_EQ(scene_log_with("MOVED"), (Log{ "K3:MOVED", "K1:MOVED", "K2:MOVED" }));
	EXPECT_EQ(kids[3]->get_index(), 1);
	EXPECT_EQ(kids[2]->get_index(), 3);
	// Deep moved ahead of K1 with its parent; its group knows it.
	order.clear();
	tree->get_nodes_in_group("g", &order);
	EXPECT_EQ(order.front()->get(), deep);

	scene_log().clear();
	p->move_child(kids[0], 0);
	p->move_child(kids[2], 4); // the count: last place
	EXPECT_TRUE(scene_log_with("MOVED").empty());
	EXPECT_EQ(kids[2]->get_index(), 3);
}

TEST_F(NodeLifecycle, OwnersOutsideARemovedSubtreeAreDropped) {
	Node *p = add(root(), "P");
	Node *a = add(p, "A");
	Node *b = add(a, "B");
	Node *c = add(b, "C");
	b->set_owner(p);
	c->set_owner(a);
	Node *d = add(c, "D");
	d->set_owner(b);
	p->remove_child(a);
	EXPECT_EQ(b->get_owner(), nullptr);
	EXPECT_EQ(c->get_owner(), a);
	EXPECT_EQ(d->get_owner(), b);

	d->set_owner(p); // not an ancestor any more
	EXPECT_TRUE(errors.has("Condition \"!owner_valid\" is true."));
	EXPECT_EQ(d->get_owner(), nullptr);
	memdelete(a);
}

TEST_F(NodeLifecycle, TreeOrderComparesChainsWhateverTheDepths) {
	Node *a = add(root(), "A");
	Node *b = add(root(), "B");
	Node *a1 = add(a, "A1");
	Node *a11 = add(a1, "A11");
	EXPECT_TRUE(b->is_greater_than(a11));
	EXPECT_FALSE(a11->is_greater_than(b));
	EXPECT_TRUE(a11->is_greater_than(a));
	EXPECT_FALSE(a->is_greater_than(a11));
	EXPECT_FALSE(a->is_greater_than(a));
	Node *outside = memnew(Node);
	EXPECT_FALSE(a->is_greater_than(outside));
	EXPECT_TRUE(errors.has("Condition \"!p_node->data.inside_tree\" is true. Returned: false"));
	memdelete(outside);
}

TEST_F(NodeLifecycle, DeletingANodeRemovesEachChildBeforeDeletingIt) {
	LogNode *p = add(root(), "P");
	add(p, "A");
	add(p, "B");
	scene_log().clear();
	memdelete(p);
	EXPECT_EQ(scene_log(), (Log{ "B:EXIT", "A:EXIT", "P:EXIT", "P:UNPARENTED", "B:UNPARENTED", "A:UNPARENTED" }));
}

TEST_F(NodeLifecycle, ATenThousandLevelChainEntersLeavesAndIsFreedWithoutDeepRecursion) {
	const int depth = 10000;
	Node *top = memnew(Node);
	Node *n = top;
	for (int i = 0; i < depth; i++) {
		Node *c = memnew(Node);
		n->add_child(c);
		n = c;
	}
	n->add_to_group("deep");
	Node *sibling = memnew(Node);
	root()->add_child(top);
	root()->add_child(sibling);
	sibling->add_to_group("deep");
	EXPECT_EQ(n->get_depth(), depth + 2);
	EXPECT_TRUE(sibling->is_greater_than(n));
	List<Node *> order;
	tree->get_nodes_in_group("deep", &order);
	EXPECT_EQ(order.front()->get(), n);
	top->propagate_notification(Node::NOTIFICATION_PAUSED);
	EXPECT_EQ(String(top->get_path_to(n)).get_slice_count("/"), depth);
	root()->remove_child(top);
	EXPECT_FALSE(n->is_inside_tree());
	memdelete(top);
	EXPECT_EQ(tree->get_node_count(), 2); // root and sibling
}

TEST_F(NodeLifecycle, QueueDeleteRefusesReferencesAndSingletons) {
	Ref<Reference> ref;
	ref.instance();
	tree->queue_delete(ref.ptr());
	EXPECT_TRUE(errors.has("Condition \"Object::cast_to<Reference>(p_object)\" is true."));
	Object *singleton = memnew(Object);
	Engine::get_singleton()->add_singleton(Engine::Singleton("SceneProbe", singleton));
	tree->queue_delete(singleton);
	EXPECT_TRUE(errors.has("Condition \"_is_engine_singleton(p_object)\" is true."));
	tree->queue_delete(nullptr);
	EXPECT_TRUE(errors.has("Parameter \"p_object\" is null."));
	frame();
	EXPECT_EQ(ref->reference_get_count(), 1);
	EXPECT_TRUE(ObjectDB::is_live_object(singleton));
	memdelete(singleton);
}

TEST_F(NodeLifecycle, QueuedTwiceOrFreedEarlyIsFreedOnceWithoutReport) {
	LogNode *a = add(root(), "A");
	LogNode *b = add(root(), "B");
	const ObjectID a_id = a->get_instance_id();
	a->queue_delete();
	a->queue_delete();
	b->queue_delete();
	memdelete(b);
	errors.clear();
	frame();
	EXPECT_EQ(ObjectDB::get_instance(a_id), nullptr);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(NodeLifecycle, AResourceMadeLocalToASceneNamesItsRoot) {
	Node *scene_root = add(root(), "Scene");
	Ref<Resource> res;
	res.instance();
	res->set_local_to_scene(true);
	EXPECT_EQ(res->get_local_scene(), nullptr);
	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<Resource> local = res->duplicate_for_local_scene(scene_root, remap);
	EXPECT_EQ(local->get_local_scene(), scene_root);
	EXPECT_EQ(Object::cast_to<Node>(local->call("get_local_scene")), scene_root);
	EXPECT_TRUE(res->call("get_local_scene").is_zero());
}

} // namespace QV_TEST_UNIT
