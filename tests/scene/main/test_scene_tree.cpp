// SceneTree with frames driven by hand: pass order, processing priority,
// group calls (realtime, deferred, unique, reverse), pause modes, window
// requests and resizes, quitting, one-shot timers and Timer nodes, and the
// root refused by the delete queue.

#include "core/os/os.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Frames are run by hand: tree->iteration() is one physics step and tree->idle() one idle pass, so
// a test picks the exact delta and pass that each node sees. Results are read as ordered text, one
// "<node>:<event>" line each. Comparing a whole log checks the order and also that nothing else
// happened, which is why the tests clear it just before the step they measure.
class SceneTreeFrames : public SceneFixture {
protected:
	// Logs a tree signal as "tree:<name>".
	LogNode *tree_log = nullptr;

	// One node receives all the watched signals, and each connection binds the signal's own name
	// as the argument, so the log line tells them apart. The name is logged as a quoted string,
	// hence the escaped quotes in the expected logs.
	void watch_tree(std::initializer_list<const char *> p_signals) {
		tree_log = add(root(), "tree");
		for (const char *s : p_signals) {
			Vector<Variant> binds;
			binds.push_back(String(s));
			tree->connect(s, tree_log, "_on_signal", binds);
		}
	}
	// The cast is unchecked: the installed OS singleton has to be a TestOS.
	TestOS *os() const { return static_cast<TestOS *>(OS::get_singleton()); }
};

} // namespace

TEST_F(SceneTreeFrames, PhysicsStepAndIdlePassRunTheirStepsInOrder) {
	watch_tree({ "physics_frame", "idle_frame" });
	LogNode *a = add(root(), "A");
	a->set_physics_process(true);
	a->set_physics_process_internal(true);
	a->set_process(true);
	a->set_process_internal(true);
	scene_log().clear();
	tree->iteration(0.5f);
	EXPECT_EQ(scene_log(), (Log{ "tree:\"physics_frame\"", "A:IPHYSICS", "A:PHYSICS" }));
	EXPECT_FLOAT_EQ(a->get_physics_process_delta_time(), 0.5f);
	scene_log().clear();
	tree->idle(0.25f);
	EXPECT_EQ(scene_log(), (Log{ "tree:\"idle_frame\"", "A:IPROCESS", "A:PROCESS" }));
	EXPECT_FLOAT_EQ(a->get_process_delta_time(), 0.25f);

	// get_frame() counts physics steps only. The iteration above and these two give 3, while the
	// five idle passes of the test add nothing.
	for (int i = 0; i < 2; i++) {
		tree->iteration(0.1f);
	}
	for (int i = 0; i < 4; i++) {
		tree->idle(0.1f);
	}
	EXPECT_EQ(tree->get_frame(), 3u);
}

TEST_F(SceneTreeFrames, ProcessingFollowsPriorityThenTreeOrder) {
	LogNode *a = add(root(), "A");
	LogNode *b = add(root(), "B");
	LogNode *c = add(root(), "C");
	// A lower number runs earlier, so B at -1 leads. A and C tie at 5 and fall back to tree order.
	a->set_process_priority(5);
	b->set_process_priority(-1);
	c->set_process_priority(5);
	// Processing is switched on in the order C, A, B, which differs from the expected result, so
	// the order of joining cannot produce it by chance.
	for (LogNode *n : { c, a, b }) {
		n->set_process(true);
	}
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("PROCESS"), (Log{ "B:PROCESS", "A:PROCESS", "C:PROCESS" }));
	// A priority set again to its own value still re-sorts.
	c->set_process_priority(-5);
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("PROCESS"), (Log{ "C:PROCESS", "B:PROCESS", "A:PROCESS" }));
}

TEST_F(SceneTreeFrames, GroupCallsInTreeOrderReversedDeferredAndUnique) {
	LogNode *a = add(root(), "A");
	LogNode *b = add(root(), "B");
	// B joins before A, yet A is called first below: the order comes from the place in the tree
	// and not from when a node joined.
	b->add_to_group("g");
	a->add_to_group("g");

	// A realtime call has run on every member by the time it returns, so both calls can be checked
	// with no flush between them.
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "touch", 1);
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_REVERSE, "g", "touch", 2);
	EXPECT_EQ(scene_log_with("touch"), (Log{ "A:touch 1", "B:touch 1", "B:touch 2", "A:touch 2" }));

	// Deferred: the arguments stop at the first nil.
	scene_log().clear();
	// The 9 behind the nil is dropped and touch gets 7 alone. The call only waits in the message
	// queue, so the log stays empty until the flush.
	tree->call_group_flags(0, "g", "touch", 7, Variant(), 9);
	EXPECT_TRUE(scene_log().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(scene_log_with("touch"), (Log{ "A:touch 7", "B:touch 7" }));

	// Unique: the first call of the frame wins, in tree order whatever the flags.
	scene_log().clear();
	// This call is held for the idle pass and keeps its argument 3. The next one, for the same
	// group and method, is dropped while this one waits. The third adds the realtime flag, so it
	// runs at once with 5 and leaves the waiting call in place, which still delivers 3 in the idle
	// pass.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REVERSE, "g", "touch", 3);
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "touch", 4);
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REALTIME, "g", "touch", 5);
	EXPECT_EQ(scene_log_with("touch"), (Log{ "A:touch 5", "B:touch 5" }));
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("touch"), (Log{ "A:touch 3", "B:touch 3" }));

	// A unique call asked for from inside the flush is refused.
	a->on_touch = [this](LogNode *, int) { tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "touch", 6); };
	// This call is queued normally. The idle pass then runs it, and A's handler asks for another
	// unique call while the pending ones are being walked, which the lock rejects with an error.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "touch", 1);
	errors.clear();
	tree->idle(0.1f);
	EXPECT_TRUE(errors.has("Condition \"ugc_locked\" is true."));
}

TEST_F(SceneTreeFrames, GroupMembershipGuardsAndLifetime) {
	LogNode *a = add(root(), "A");
	a->add_to_group("g");
	errors.clear();
	// A is already a member, so both calls report an error and hand back the existing group entry.
	// That makes the two results equal whichever is evaluated first.
	EXPECT_EQ(tree->add_to_group("g", a), tree->add_to_group("g", a));
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Condition \"E->get().nodes.find(p_node) != -1\" is true. Returned: &E->get()");
	List<Node *> members;
	tree->get_nodes_in_group("g", &members);
	EXPECT_EQ(members.size(), 1);
	a->add_to_group("p", false);
	// The second add changes nothing: the membership made first, with persistent false, stands.
	a->add_to_group("p", true);
	List<Node::GroupInfo> groups;
	a->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		EXPECT_FALSE(E->get().persistent);
	}
	errors.clear();
	tree->remove_from_group("nothing", a);
	EXPECT_TRUE(errors.has("Condition \"!E\" is true."));
	// A was the last member, and a group left empty is removed from the tree.
	a->remove_from_group("g");
	EXPECT_FALSE(tree->has_group("g"));
	a->set_process(true);
	// Leaving the tree drops the node from the tree's groups, but the node keeps its own record of
	// membership. Adding it back registers it again without another set_process(true).
	root()->remove_child(a);
	EXPECT_FALSE(tree->has_group("idle_process"));
	EXPECT_TRUE(a->is_in_group("idle_process")); // kept for the next entry
	root()->add_child(a);
	EXPECT_TRUE(tree->has_group("idle_process"));
}

TEST_F(SceneTreeFrames, AMemberFreedDuringABroadcastIsNotCalled) {
	LogNode *a = add(root(), "A");
	LogNode *b = add(root(), "B");
	LogNode *c = add(root(), "C");
	for (LogNode *n : { a, b, c }) {
		n->add_to_group("g");
		n->set_process(true);
	}
	// The lambda captures b by reference and nulls it after the delete, so the second idle pass
	// below does not free B again. A comes before B in the pass, so B dies while its own turn is
	// still ahead; C must still get its turn.
	a->on_notification = [&](LogNode *, int what) {
		if (what == Node::NOTIFICATION_PROCESS && b) {
			memdelete(b);
			b = nullptr;
		}
	};
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("PROCESS"), (Log{ "A:PROCESS", "C:PROCESS" }));
	// A queue_free inside the pass: still notified by every later broadcast of it.
	c->on_notification = [](LogNode *n, int what) {
		// Internal processing runs before normal processing, so C is queued early in the pass. It
		// still gets PROCESS, and leaves the tree only afterwards.
		if (what == Node::NOTIFICATION_INTERNAL_PROCESS) {
			n->queue_delete();
		}
	};
	c->set_process_internal(true);
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("C:"), (Log{ "C:IPROCESS", "C:PROCESS", "C:EXIT", "C:UNPARENTED" }));
}

// The root belongs to the tree: queueing it for deletion is refused with a
// report, and the end of the frame leaves it and what is under it alive.
TEST_F(SceneTreeFrames, QueueingTheRootForDeletionIsRefused) {
	LogNode *child = add(root(), "child");
	// The id is kept so that the check after the idle pass can look the root up without relying on
	// the pointer still being valid.
	const ObjectID root_id = root()->get_instance_id();
	errors.clear();
	tree->queue_delete(root());
	// This has to be an ASSERT, since the next lines index the first error.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"p_object == root\" is true.");
	EXPECT_EQ(errors.errors[0].message, "Can't queue the scene tree's root for deletion: the tree owns it and frees it when it ends.");
	ASSERT_FALSE(root()->is_queued_for_deletion());
	tree->idle(0.1f);
	EXPECT_EQ(ObjectDB::get_instance(root_id), root());
	EXPECT_TRUE(child->is_inside_tree());
	EXPECT_EQ(child->get_parent(), root());
}

TEST_F(SceneTreeFrames, PauseModesDecideWhoProcesses) {
	LogNode *stop_all = add(root(), "Inherit");
	LogNode *keep = add(root(), "Process");
	keep->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	LogNode *under_keep = add(keep, "UnderProcess");
	LogNode *stop = add(keep, "Stop");
	stop->set_pause_mode(Node::PAUSE_MODE_STOP);
	LogNode *under_stop = add(stop, "UnderStop");
	// Process and its inheriting child keep running while paused. Stop blocks itself and its
	// inheriting child although its parent runs, and Inherit has no ancestor that lets it run.
	for (LogNode *n : { stop_all, keep, under_keep, stop, under_stop }) {
		n->set_process(true);
	}
	scene_log().clear();
	tree->set_pause(true);
	// Pausing an already paused tree sends no second notification, so the count below is 1.
	tree->set_pause(true);
	EXPECT_EQ(scene_log_with("Inherit:PAUSED").size(), 1u);
	scene_log().clear();
	tree->idle(0.1f);
	EXPECT_EQ(scene_log_with("PROCESS"), (Log{ "Process:PROCESS", "UnderProcess:PROCESS" }));
	// Stop -> process reaches the inheriting children at once.
	stop->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(under_stop->can_process());
	// With Stop now inheriting, UnderStop looks past it to Process and still runs. Once Process
	// inherits as well, no ancestor grants processing and the same node stops.
	stop->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_TRUE(under_stop->can_process());
	keep->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_FALSE(under_stop->can_process());
	// Group calls reach paused members anyway.
	stop_all->add_to_group("g");
	scene_log().clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "touch", 1);
	EXPECT_EQ(scene_log_with("touch").size(), 1u);
}

TEST_F(SceneTreeFrames, WindowResizeIsFollowedOnceAfterProcessing) {
	watch_tree({ "screen_resized" });
	add(root(), "A")->set_process(true);
	const Size2 saved = os()->window_size;
	os()->window_size = Size2(800, 500);
	scene_log().clear();
	// The new size is noticed in the first pass, after A has processed. The second pass finds the
	// size unchanged and emits nothing.
	tree->idle(0.1f);
	tree->idle(0.1f);
	EXPECT_EQ(scene_log(), (Log{ "A:PROCESS", "tree:\"screen_resized\"", "A:PROCESS" }));
	EXPECT_EQ(root()->get_size(), Size2(800, 500));
	// The OS object is reached through a singleton, so the size is put back. The checks above are
	// EXPECTs, which do not leave the test early; a failing ASSERT would skip this line.
	os()->window_size = saved;
}

TEST_F(SceneTreeFrames, QuitRequestsAndExitCode) {
	add(root(), "A");
	tree->set_auto_accept_quit(false);
	// The request reaches the nodes as a notification either way. The auto-accept setting decides
	// whether idle() then returns true, which tells the main loop to end.
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_EQ(scene_log_with("QUIT_REQUEST"), (Log{ "A:QUIT_REQUEST" }));
	EXPECT_FALSE(tree->idle(0.1f));
	tree->set_auto_accept_quit(true);
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_TRUE(tree->idle(0.1f));

	const int saved = OS::get_singleton()->get_exit_code();
	tree->quit(3);
	EXPECT_EQ(OS::get_singleton()->get_exit_code(), 3);
	// A negative code leaves the exit code as it was, so 3 stays.
	tree->quit(-1);
	EXPECT_EQ(OS::get_singleton()->get_exit_code(), 3);
	OS::get_singleton()->set_exit_code(saved);
}

TEST_F(SceneTreeFrames, OneShotTimersFireOnceTheirTimeGoesBelowZero) {
	LogNode *sink = add(root(), "sink");
	auto watch = [&](const Ref<SceneTreeTimer> &t, const char *p_name) {
		Vector<Variant> binds;
		binds.push_back(String(p_name));
		t->connect("timeout", sink, "_on_signal", binds);
	};
	Ref<SceneTreeTimer> zero = tree->create_timer(0.0f);
	Ref<SceneTreeTimer> exact = tree->create_timer(0.5f);
	// The false argument ties this timer to the pause state: it keeps its 0.1 through the paused
	// pass, while the other two go on counting.
	Ref<SceneTreeTimer> paused = tree->create_timer(0.1f, false);
	watch(zero, "zero");
	watch(exact, "exact");
	watch(paused, "paused");
	tree->idle(0.0f);
	EXPECT_TRUE(scene_log_with("\"zero\"").empty()); // 0 - 0 is not below 0
	tree->set_pause(true);
	tree->idle(0.5f);
	EXPECT_EQ(scene_log_with("\""), (Log{ "sink:\"zero\"" })); // exact reached 0: not yet
	EXPECT_FLOAT_EQ(paused->get_time_left(), 0.1f);
	tree->set_pause(false);
	// The step takes exact from 0 to -0.25 and paused from 0.1 to -0.15, so both fire here, in the
	// order they were created.
	tree->idle(0.25f);
	EXPECT_EQ(scene_log_with("\""), (Log{ "sink:\"zero\"", "sink:\"exact\"", "sink:\"paused\"" }));
	// Fired timers are out of the list for good.
	exact->set_time_left(-5);
	tree->idle(0.25f);
	EXPECT_EQ(scene_log_with("\"").size(), 3u);
	// Pending at finish: released without firing.
	watch(tree->create_timer(10), "late");
}

TEST_F(SceneTreeFrames, TimerNodeRepeatsOrStopsBeforeSayingTimeout) {
	Timer *t = memnew(Timer);
	LogNode *sink = add(root(), "sink");
	Vector<Variant> binds;
	binds.push_back(String("timeout"));
	t->connect("timeout", sink, "_on_signal", binds);
	t->set_wait_time(0.5f);
	t->set_autostart(true);
	// Entering the tree consumes autostart: the timer is running and the flag is cleared.
	root()->add_child(t);
	EXPECT_FALSE(t->is_stopped());
	EXPECT_FALSE(t->has_autostart());
	tree->idle(0.5f); // exactly 0: no timeout
	EXPECT_TRUE(scene_log_with("timeout").empty());
	tree->idle(1.2f); // far past: one timeout this frame, still behind
	EXPECT_EQ(scene_log_with("timeout").size(), 1u);
	// The previous pass took the time from 0 to -1.2, and adding one wait of 0.5 left -0.7. That
	// is still below zero, so even a pass of zero length gives the next timeout.
	tree->idle(0.0f);
	EXPECT_EQ(scene_log_with("timeout").size(), 2u);
	t->set_one_shot(true);
	tree->idle(1.0f);
	EXPECT_TRUE(t->is_stopped());
	tree->idle(1.0f);
	EXPECT_EQ(scene_log_with("timeout").size(), 3u);
	t->set_wait_time(0);
	EXPECT_TRUE(errors.has("Condition \"p_time <= 0\" is true."));
	// Physics mode counts with the physics step.
	t->set_timer_process_mode(Timer::TIMER_PROCESS_PHYSICS);
	t->start(0.1f);
	tree->idle(1.0f);
	EXPECT_FALSE(t->is_stopped());
	tree->iteration(1.0f);
	EXPECT_EQ(scene_log_with("timeout").size(), 4u);
}

TEST_F(SceneTreeFrames, NamesAreCleanedAndMadeUniqueByTwoSchemes) {
	Node *p = add(root(), "P");
	LogNode *a = add(p, "A");
	a->set_name("a.b:c@d/e");
	EXPECT_EQ(String(a->get_name()), "abcde");
	// Stripping the forbidden character leaves an empty name, which is refused, and the old name
	// remains.
	a->set_name("@");
	EXPECT_TRUE(errors.has("Condition \"name == \"\"\" is true."));
	EXPECT_EQ(String(a->get_name()), "abcde");
	LogNode *b = add(p, "B");
	// A clash with a sibling in the default scheme gives a generated name wrapped in "@" signs.
	// Since set_name strips that character, such a name cannot be set by hand.
	b->set_name("abcde");
	EXPECT_TRUE(String(b->get_name()).begins_with("@abcde@"));

	struct Case {
		const char *existing;
		int separator;
		const char *added;
		const char *expected;
	};
	// The separator setting is 0 for none, 1 for a space and 2 for an underscore. Trailing digits
	// count as a number only when the separator stands before them: with a space, "Sprite 9"
	// becomes "Sprite 10", but "Sprite2" is a whole name and becomes "Sprite2 2". Leading zeros
	// are lost, so "Sprite09" becomes "Sprite10".
	const Case cases[] = {
		{ "Node", 0, "", "Node2" },
		{ "Sprite9", 0, "Sprite9", "Sprite10" },
		{ "Sprite09", 0, "Sprite09", "Sprite10" },
		{ "Sprite", 1, "Sprite", "Sprite 2" },
		{ "Sprite2", 1, "Sprite2", "Sprite2 2" },
		{ "Sprite 9", 1, "Sprite 9", "Sprite 10" },
		{ "Item", 2, "Item", "Item_2" },
	};
	for (const Case &c : cases) {
		Node *holder = memnew(Node);
		Node *first = memnew(Node);
		first->set_name(c.existing);
		holder->add_child(first);
		ProjectSettings::get_singleton()->set("node/name_num_separator", c.separator);
		Node *second = memnew(Node);
		// An empty entry leaves the node unnamed, so add_child names it after its class, and
		// "Node" being taken makes it "Node2".
		if (c.added[0]) {
			second->set_name(c.added);
		}
		// The true argument asks for the readable, numbered scheme instead of the "@" one.
		holder->add_child(second, true);
		EXPECT_EQ(String(second->get_name()), c.expected) << c.existing;
		memdelete(holder);
	}
	// Project settings are shared through a singleton, so each one changed here is set back for
	// the tests that follow.
	ProjectSettings::get_singleton()->set("node/name_num_separator", 0);
	ProjectSettings::get_singleton()->set("node/name_casing", 2);
	Node *holder = memnew(Node);
	Node *unnamed = memnew(Timer);
	holder->add_child(unnamed, true);
	EXPECT_EQ(String(unnamed->get_name()), "timer");
	ProjectSettings::get_singleton()->set("node/name_casing", 0);
	memdelete(holder);
}

TEST_F(SceneTreeFrames, PathsResolveBuildAndFollowRenames) {
	Node *a = add(root(), "A");
	Node *b = add(a, "B");
	Node *c = add(root(), "C");
	EXPECT_EQ(a->get_node(NodePath("B")), b);
	EXPECT_EQ(b->get_node(NodePath("../../C")), c);
	EXPECT_EQ(b->get_node(NodePath("/root/A/B")), b);
	// "." keeps the current node, also before the root's name of an
	// absolute path (where there is none yet).
	const struct {
		Node *from;
		const char *path;
		Node *found;
	} lookups[] = {
		{ b, ".", b },
		{ root(), "..", nullptr },
		{ b, "/./root", root() },
		{ b, "/root/.", root() },
		{ b, "/./root/./A/B", b },
		{ b, "/.", nullptr },
	};
	for (const auto &l : lookups) {
		EXPECT_EQ(l.from->get_node_or_null(NodePath(l.path)), l.found) << l.path;
	}
	EXPECT_EQ(String(b->get_path_to(c)), "../../C");
	EXPECT_EQ(String(b->get_path()), "/root/A/B");
	// The path was already read once under the old name, so a child must not go on answering with
	// a path remembered from before its parent's rename.
	a->set_name("Renamed");
	EXPECT_EQ(String(b->get_path()), "/root/Renamed/B");
	EXPECT_EQ(root()->find_node("B", true, false), b);
	EXPECT_EQ(root()->find_node("*", true, true), nullptr); // nothing owned
	// A node outside the tree has nothing to resolve an absolute path against, so the lookups give
	// null or an empty path and report errors. No parent owns this node, so the test frees it
	// itself.
	Node *loose = memnew(Node);
	EXPECT_EQ(loose->get_node_or_null(NodePath("/root")), nullptr);
	EXPECT_TRUE(errors.has_from("get_node_or_null", "Condition \"!data.inside_tree && p_path.is_absolute()\" is true. Returned: __null")) << errors.last();
	EXPECT_EQ(loose->get_tree(), nullptr);
	EXPECT_TRUE(errors.has_from("get_tree", "Condition \"!data.tree\" is true. Returned: __null")) << errors.last();
	EXPECT_EQ(String(loose->get_path_to(c)), "");
	memdelete(loose);
}

// The completion of get_node's and has_node's path argument: this node and
// every node below it reached through owned nodes, in pre-order, quoted.
TEST_F(SceneTreeFrames, NodePathCompletionListsOwnedNodesQuoted) {
	Node *base = add(root(), "Base");
	Node *b = add(base, "B");
	Node *e = add(b, "E");
	Node *loose = add(base, "Loose"); // no owner: it and its branch are left out
	Node *d = add(loose, "D");
	Node *f = add(base, "F");
	// D has an owner but sits under Loose, which has none. The walk does not go past an unowned
	// node, so D is missing from the options.
	for (Node *n : { b, e, d, f }) {
		n->set_owner(base);
	}
	const struct {
		const char *function;
		int index;
		std::vector<std::string> options;
	} cases[] = {
		{ "get_node", 0, { "\".\"", "\"B\"", "\"B/E\"", "\"F\"" } },
		{ "has_node", 0, { "\".\"", "\"B\"", "\"B/E\"", "\"F\"" } },
		{ "get_node", 1, {} },
		{ "get_node_or_null", 0, {} },
	};
	for (const auto &c : cases) {
		List<String> options;
		// Options are offered only for the first argument of the two listed functions; another
		// index or function leaves the list empty.
		base->get_argument_options(c.function, c.index, &options);
		std::vector<std::string> got;
		for (List<String>::Element *E = options.front(); E; E = E->next()) {
			got.push_back(E->get().utf8().get_data());
		}
		EXPECT_EQ(got, c.options) << c.function << " " << c.index;
	}
}

TEST_F(SceneTreeFrames, AStableTreeAllocatesNothingPerFrame) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	Node *p = add(root(), "P");
	for (int i = 0; i < 200; i++) {
		LogNode *n = add(i % 2 ? root() : p, "N" + itos(i));
		// Logging would build strings during the measured frame and spoil the result.
		n->log_process = false;
		n->set_process(true);
		n->set_physics_process(true);
		n->add_to_group("g");
	}
	frame(); // the groups are sorted once
	// The name is made before the probe exists, so that building it is not counted.
	const StringName g = "g";
	AllocationProbe probe;
	frame();
	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, g, Node::NOTIFICATION_DRAG_BEGIN);
	// The largest allocation seen being 0 bytes means that there was none, in the frame or in the
	// group notification.
	EXPECT_EQ(probe.get_largest(), 0u);
}

} // namespace QV_TEST_UNIT
