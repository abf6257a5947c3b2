// GraphEdit input as sequences of pointer and key events through the
// viewport, against the exact signals in order: connections dragged from
// port to port (typed, pulled off, dropped on empty canvas, cancelled),
// the hot zones and what covers them, selecting and moving nodes with
// snapping, box selection, the context-menu request, the wheel and
// gestures, and the shortcuts.

#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "tests/scene/gui/graph_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Frees its target inside the request, as an owner deleting a node may.
class FreeOnRequest : public Object {
	QVCLASS(FreeOnRequest, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("free_target", &FreeOnRequest::free_target); }

public:
	Node *target = nullptr;
	void free_target(const String &, int, const String &, int) {
		memdelete(target);
		target = nullptr;
	}
};

// Three nodes of 72 x 50 in a 400 x 300 canvas at zoom 1, not scrolled:
// A at (40, 60) with its output at (109, 94) and its input at (43, 94),
// B at (240, 60) with its input at (243, 94), C at (40, 160).
class GraphEditInputTest : public GraphFixture {
protected:
	GraphEdit *g = nullptr;
	GraphNode *a = nullptr;
	GraphNode *b = nullptr;
	GraphNode *c = nullptr;

	const Vector2 a_out = Vector2(109, 94);
	const Vector2 a_in = Vector2(43, 94);
	const Vector2 b_in = Vector2(243, 94);
	const Vector2 empty = Vector2(300, 200);

	void SetUp() override {
		GraphFixture::SetUp();
		register_classes<FreeOnRequest>();
		g = graph();
		a = node(g, "A", Vector2(40, 60));
		b = node(g, "B", Vector2(240, 60));
		c = node(g, "C", Vector2(40, 160));
		settle();
		for (const char *s : { "connection_request", "disconnection_request", "connection_to_empty", "connection_from_empty", "popup_request",
					 "duplicate_nodes_request", "copy_nodes_request", "paste_nodes_request", "delete_nodes_request", "node_selected",
					 "node_unselected", "_begin_node_move", "_end_node_move" }) {
			List<MethodInfo> signals;
			ClassDB::get_signal_list("GraphEdit", &signals, true);
			for (const List<MethodInfo>::Element *e = signals.front(); e; e = e->next()) {
				if (e->get().name == s) {
					log->watch(g, s, e->get().arguments.size());
				}
			}
		}
		for (GraphNode *n : { a, b, c }) {
			log->watch(n, "dragged", 2, String(n->get_name()) + " dragged");
		}
	}
	void left_drag(const Vector2 &p_from, const Vector2 &p_to) {
		mouse(p_from, BUTTON_LEFT, true);
		drag(p_from, p_to);
		mouse(p_to, BUTTON_LEFT, false);
		settle();
	}
	void click(const Vector2 &p_at) {
		mouse(p_at, BUTTON_LEFT, true);
		mouse(p_at, BUTTON_LEFT, false);
		settle();
	}
	std::vector<std::string> selected() const {
		std::vector<std::string> out;
		for (GraphNode *n : { a, b, c }) {
			if (n && n->is_selected()) {
				out.push_back(String(n->get_name()).utf8().get_data());
			}
		}
		return out;
	}
};

} // namespace

TEST_F(GraphEditInputTest, HotZonesSurroundPortsUnlessAControlWouldTakeTheClick) {
	struct Case {
		const char *what;
		Vector2 at;
		bool in;
	};
	const Case cases[] = {
		{ "the place", a_out, true },
		{ "47 left, 5 up", a_out + Vector2(-47, -5), true },
		{ "48 left, 6 up: the edges are in", a_out + Vector2(-48, -6), true },
		{ "48 right", a_out + Vector2(48, 0), false },
		{ "6 below", a_out + Vector2(0, 6), false },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(g->is_in_hot_zone(a_out, k.at), k.in) << k.what;
	}
	// A button as A's first row (graph x 56 to 96, y 84 to 104) keeps the
	// ports where it lies.
	Button *row_button = memnew(Button);
	row_button->set_custom_minimum_size(Size2(40, 20));
	a->add_child(row_button);
	a->move_child(row_button, 0);
	settle();
	EXPECT_FALSE(g->_filter_input(Vector2(80, 94)));
	EXPECT_TRUE(g->_filter_input(a_out));
	row_button->hide();
	EXPECT_TRUE(g->_filter_input(Vector2(80, 94)));
	// Nor can a port be grabbed under the tool bar.
	Control *zoom_out = Object::cast_to<Control>(g->get_zoom_hbox()->get_child(0));
	const Vector2 on_tool = g->get_zoom_hbox()->get_position() + zoom_out->get_position() + zoom_out->get_size() / 2;
	EXPECT_FALSE(g->is_in_hot_zone(on_tool, on_tool));
	EXPECT_TRUE(g->is_in_hot_zone(empty, empty));
}

TEST_F(GraphEditInputTest, DraggingFromPortToPortAsksForTheConnectionOutputFirst) {
	struct Case {
		const char *what;
		Vector2 from;
		Vector2 to;
		Entries signals;
	};
	const Case cases[] = {
		{ "output to input", a_out, b_in, { "connection_request A 0 B 0" } },
		{ "input to output", b_in, a_out + Vector2(30, 3), { "connection_request A 0 B 0" } },
		{ "output to empty canvas", a_out, empty, { "connection_to_empty A 0 (300, 200)" } },
		{ "input to empty canvas", b_in, empty, { "connection_from_empty B 0 (300, 200)" } },
		{ "output to another output", a_out, Vector2(309, 94), { "connection_to_empty A 0 (309, 94)" } },
		{ "a node's own input", a_out, a_in, { "connection_request A 0 A 0" } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		left_drag(k.from, k.to);
		EXPECT_EQ(log->take(), k.signals);
	}
	EXPECT_TRUE(g->get_connection_list().empty());
	EXPECT_TRUE(selected().empty());
}

TEST_F(GraphEditInputTest, PortsOfOtherTypesAcceptOnlyThePairsRegisteredForThatDirection) {
	a->set_slot(0, true, 0, Color(1, 1, 1, 1), true, 1, Color(1, 1, 1, 1)); // output type 1
	b->set_slot(0, true, 2, Color(1, 1, 1, 1), false, 0, Color(1, 1, 1, 1)); // input type 2
	settle();
	struct Case {
		const char *what;
		std::function<void()> setup;
		Vector2 from;
		Vector2 to;
		Entries signals;
	};
	const Case cases[] = {
		{ "unregistered", [] {}, a_out, b_in, { "connection_to_empty A 0 (243, 94)" } },
		{ "(1, 2) does not admit a drag from the output", [&] { g->add_valid_connection_type(1, 2); }, a_out, b_in, { "connection_to_empty A 0 (243, 94)" } },
		{ "it admits one from the input", [] {}, b_in, a_out, { "connection_request A 0 B 0" } },
		{ "(2, 1) admits the drag from the output", [&] { g->add_valid_connection_type(2, 1); }, a_out, b_in, { "connection_request A 0 B 0" } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		k.setup();
		left_drag(k.from, k.to);
		EXPECT_EQ(log->take(), k.signals);
	}
}

TEST_F(GraphEditInputTest, APressOnAConnectedPortOfADisconnectTypePullsTheConnectionOff) {
	const std::string not_found = "Condition \"!node\" is true. Returned: __null";
	// The owner answers a request at once, as owners do.
	g->connect("disconnection_request", g, "disconnect_node");
	g->connect("connection_request", g, "connect_node");
	g->connect_node("A", 0, "B", 0);

	// Not a disconnect type: a new drag from the output.
	left_drag(a_out, empty);
	EXPECT_EQ(log->take(), (Entries{ "connection_to_empty A 0 (300, 200)" }));

	// Pulled off the output: the drag goes on from B's input; dropped on
	// empty canvas it asks for nothing more.
	g->add_valid_left_disconnect_type(0);
	mouse(a_out, BUTTON_LEFT, true);
	EXPECT_EQ(log->take(), (Entries{ "disconnection_request A 0 B 0" }));
	EXPECT_TRUE(g->get_connection_list().empty());
	drag(a_out, empty);
	mouse(empty, BUTTON_LEFT, false);
	EXPECT_TRUE(log->take().empty());

	// A connection whose far node is not there is reported by the lookup
	// and passed over: the press starts a new drag from the output.
	g->connect_node("A", 0, "Ghost", 0);
	errors.clear();
	mouse(a_out, BUTTON_LEFT, true);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("get_node", not_found)) << errors.last();
	drag(a_out, empty);
	mouse(empty, BUTTON_LEFT, false);
	EXPECT_EQ(log->take(), (Entries{ "connection_to_empty A 0 (300, 200)" }));
	g->disconnect_node("A", 0, "Ghost", 0);

	// Pulled off an input with right_disconnects, then dropped back on.
	g->connect_node("A", 0, "B", 0);
	g->remove_valid_left_disconnect_type(0);
	g->set_right_disconnects(true);
	left_drag(b_in, b_in + Vector2(5, 1));
	EXPECT_EQ(log->take(), (Entries{ "disconnection_request A 0 B 0", "connection_request A 0 B 0" }));
	EXPECT_TRUE(g->is_node_connected("A", 0, "B", 0));

	// An owner that frees the far node: the lookup after the request
	// reports it, and no drag goes on.
	g->disconnect("disconnection_request", g, "disconnect_node");
	g->set_right_disconnects(false);
	g->add_valid_left_disconnect_type(0);
	FreeOnRequest *freer = memnew(FreeOnRequest);
	freer->target = b;
	g->connect("disconnection_request", freer, "free_target");
	errors.clear();
	mouse(a_out, BUTTON_LEFT, true);
	b = nullptr;
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("get_node", not_found)) << errors.last();
	drag(a_out, empty);
	mouse(empty, BUTTON_LEFT, false);
	settle();
	EXPECT_EQ(log->take(), (Entries{ "disconnection_request A 0 B 0" }));
	memdelete(freer);
}

TEST_F(GraphEditInputTest, TheRightButtonCancelsADragWhoseReleaseThenReachesEmptyCanvas) {
	mouse(a_out, BUTTON_LEFT, true);
	drag(a_out, b_in);
	mouse(b_in, BUTTON_RIGHT, true);
	mouse(b_in, BUTTON_RIGHT, false);
	mouse(b_in, BUTTON_LEFT, false);
	settle();
	// No connection to the port it was over: the anchor is told it came to
	// empty canvas.
	const Entries heard = log->take();
	ASSERT_EQ(heard.size(), 1u);
	EXPECT_EQ(heard[0].compare(0, 22, "connection_to_empty A "), 0) << heard[0];
	// On empty canvas the right button asks for the context menu.
	mouse(empty, BUTTON_RIGHT, true);
	mouse(empty, BUTTON_RIGHT, false);
	EXPECT_EQ(log->take(), (Entries{ "popup_request (300, 200)" }));
}

TEST_F(GraphEditInputTest, ClicksSelectNodesAndControlAddsOrTakesAway) {
	const Vector2 on_a(50, 70);
	const Vector2 on_b(250, 70);
	struct Case {
		const char *what;
		Vector2 at;
		bool control;
		Entries signals;
		std::vector<std::string> selection;
	};
	const Case cases[] = {
		{ "A", on_a, false, { "node_selected A" }, { "A" } },
		{ "B alone", on_b, false, { "node_selected B", "node_unselected A" }, { "B" } },
		{ "A added", on_a, true, { "node_selected A" }, { "A", "B" } },
		{ "a selected node keeps the selection", on_b, false, { "node_selected B" }, { "A", "B" } },
		{ "Control on a selected one takes it away", on_b, true, { "node_selected B", "node_unselected B" }, { "A" } },
		{ "the canvas unselects all", empty, false, { "node_unselected A" }, {} },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		hold(KEY_CONTROL, k.control);
		click(k.at);
		hold(KEY_CONTROL, false);
		EXPECT_EQ(log->take(), k.signals);
		EXPECT_EQ(selected(), k.selection);
	}
}

TEST_F(GraphEditInputTest, SelectedNodesMoveTogetherSnappedUnlessControlIsHeld) {
	b->set_selected(true);
	const Vector2 on_a(50, 70);
	hold(KEY_CONTROL, true);
	click(on_a); // adds A
	hold(KEY_CONTROL, false);
	log->take();

	mouse(on_a, BUTTON_LEFT, true);
	drag(on_a, on_a + Vector2(9, 0));
	EXPECT_EQ(a->get_offset(), Vector2(40, 60)); // 49 snaps back to 40
	drag(on_a + Vector2(9, 0), on_a + Vector2(11, 0));
	EXPECT_EQ(a->get_offset(), Vector2(60, 60));
	EXPECT_EQ(b->get_offset(), Vector2(260, 60));
	hold(KEY_CONTROL, true);
	drag(on_a + Vector2(11, 0), on_a + Vector2(14, 3));
	hold(KEY_CONTROL, false);
	EXPECT_EQ(a->get_offset(), Vector2(54, 63));
	EXPECT_EQ(b->get_offset(), Vector2(254, 63));
	mouse(on_a + Vector2(14, 3), BUTTON_LEFT, false);
	EXPECT_EQ(log->take(), (Entries{ "node_selected A", "_begin_node_move", "A dragged (40, 60) (54, 63)", "B dragged (240, 60) (254, 63)", "_end_node_move" }));
	EXPECT_EQ(selected(), (std::vector<std::string>{ "A", "B" }));

	// Snapping off: Control turns it on for the motion.
	g->set_use_snap(false);
	left_drag(Vector2(70, 80), Vector2(72, 80));
	EXPECT_EQ(a->get_offset(), Vector2(56, 63));
	hold(KEY_CONTROL, true);
	mouse(Vector2(72, 80), BUTTON_LEFT, true);
	drag(Vector2(72, 80), Vector2(73, 80));
	hold(KEY_CONTROL, false);
	mouse(Vector2(73, 80), BUTTON_LEFT, false);
	EXPECT_EQ(a->get_offset(), Vector2(60, 60));
	log->take();

	// A click that does not move reports no move.
	click(Vector2(80, 80));
	EXPECT_EQ(log->take(), (Entries{ "node_selected A" }));
}

TEST_F(GraphEditInputTest, ABoxSelectsWhatItCoversAndTheRightButtonRestoresTheSelection) {
	const Vector2 start(150, 250);
	// A plain box: what it covers, and no more once it shrinks.
	a->set_selected(true);
	b->set_selected(true);
	mouse(start, BUTTON_LEFT, true);
	EXPECT_EQ(log->take(), (Entries{ "node_unselected B", "node_unselected A" }));
	drag(start, Vector2(30, 50));
	EXPECT_EQ(log->take(), (Entries{ "node_selected C", "node_selected A" }));
	drag(Vector2(30, 50), Vector2(30, 155));
	EXPECT_EQ(log->take(), (Entries{ "node_unselected A" }));
	mouse(Vector2(30, 155), BUTTON_LEFT, false);
	settle();
	EXPECT_EQ(selected(), (std::vector<std::string>{ "C" }));
	EXPECT_TRUE(log->take().empty());

	// Shift takes away what it covers and gives it back as it leaves.
	mouse(start, BUTTON_LEFT, true, false, true);
	drag(start, Vector2(30, 150));
	EXPECT_EQ(log->take(), (Entries{ "node_unselected C" }));
	drag(Vector2(30, 150), Vector2(140, 240));
	EXPECT_EQ(log->take(), (Entries{ "node_selected C" }));
	mouse(Vector2(140, 240), BUTTON_LEFT, false);

	// Control adds; the right button puts back the selection before the box.
	mouse(start, BUTTON_LEFT, true, true);
	drag(start, Vector2(30, 50));
	EXPECT_EQ(log->take(), (Entries{ "node_selected A" }));
	mouse(Vector2(30, 50), BUTTON_RIGHT, true);
	EXPECT_EQ(log->take(), (Entries{ "node_unselected A" }));
	mouse(Vector2(30, 50), BUTTON_RIGHT, false);
	mouse(Vector2(30, 50), BUTTON_LEFT, false);
	EXPECT_EQ(selected(), (std::vector<std::string>{ "C" }));
	EXPECT_TRUE(log->take().empty());

	// Space held: no box.
	hold(KEY_SPACE, true);
	mouse(start, BUTTON_LEFT, true);
	drag(start, Vector2(30, 50), BUTTON_MASK_LEFT);
	mouse(Vector2(30, 50), BUTTON_LEFT, false);
	hold(KEY_SPACE, false);
	EXPECT_TRUE(log->take().empty());
	EXPECT_EQ(selected(), (std::vector<std::string>{ "C" }));
}

TEST_F(GraphEditInputTest, TheWheelAndGesturesScrollAndTheMagnifyGestureZooms) {
	log->watch(g, "scroll_offset_changed", 1);
	struct Case {
		const char *what;
		std::function<void()> send;
		Entries signals;
	};
	const Case cases[] = {
		// The press and the release each scroll an eighth of the page.
		{ "wheel up", [&] { mouse(empty, BUTTON_WHEEL_UP, true); mouse(empty, BUTTON_WHEEL_UP, false); },
				{ "scroll_offset_changed (0, -37.5)", "scroll_offset_changed (0, -75)" } },
		{ "wheel left", [&] { mouse(empty, BUTTON_WHEEL_LEFT, true); }, { "scroll_offset_changed (-50, -75)" } },
		{ "Shift turns the wheel sideways", [&] { hold(KEY_SHIFT, true); mouse(empty, BUTTON_WHEEL_UP, true); hold(KEY_SHIFT, false); },
				{ "scroll_offset_changed (-100, -75)" } },
		{ "the middle button pans", [&] { motion(empty, Vector2(-20, -5), BUTTON_MASK_MIDDLE); },
				{ "scroll_offset_changed (-80, -75)", "scroll_offset_changed (-80, -70)" } },
		{ "a pan gesture", [&] {
			 Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
			 pan->set_position(empty);
			 pan->set_delta(Vector2(0, -1));
			 tree->input_event(pan);
		 },
				{ "scroll_offset_changed (-80, -107.5)" } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		k.send();
		EXPECT_EQ(log->take(), k.signals);
	}
	Ref<InputEventMagnifyGesture> magnify = new_event<InputEventMagnifyGesture>();
	magnify->set_position(Vector2(100, 100));
	magnify->set_factor(1.5);
	tree->input_event(magnify);
	EXPECT_FLOAT_EQ(g->get_zoom(), 1.5f);
	EXPECT_EQ(g->get_scroll_ofs(), (Vector2(-80, -107.5) + Vector2(100, 100)) * 1.5f - Vector2(100, 100));
}

TEST_F(GraphEditInputTest, ShortcutsAskForDuplicateCopyPasteAndDelete) {
	g->grab_focus();
	key(KEY_D, true);
	key(KEY_D, true, true); // each repeat again
	key(KEY_C, true);
	key(KEY_V, true);
	key(KEY_DELETE, false);
	key(KEY_DELETE, true);
	key(KEY_D, false);
	key(KEY_X, true);
	EXPECT_EQ(log->take(), (Entries{ "duplicate_nodes_request", "duplicate_nodes_request", "copy_nodes_request", "paste_nodes_request",
								 "delete_nodes_request", "delete_nodes_request" }));
}

} // namespace QV_TEST_UNIT
