// GraphEdit: the connection list and what each operation redraws, the
// ordered valid-type pairs, snapping and zoom limits with the tool bar's
// buttons, the scroll bars' ranges and signals, the children's order when
// nodes ask to be raised, the lazy placement of nodes, and connections
// that outlive their nodes.

#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/graph_fixture.h"

#include <algorithm>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class GraphEditTest : public GraphFixture {
protected:
	GraphEdit *g = nullptr;

	void SetUp() override {
		GraphFixture::SetUp();
		g = graph();
	}
	// The three canvas items that drew after p_action, sorted.
	Entries redraws_after(const std::function<void()> &p_action) {
		settle();
		log->take();
		p_action();
		flush();
		Entries drawn;
		for (const std::string &e : log->take()) {
			if (e.compare(0, 5, "draw ") == 0) {
				drawn.push_back(e.substr(5));
			}
		}
		std::sort(drawn.begin(), drawn.end());
		return drawn;
	}
	void watch_draws() {
		log->watch(g, "draw", 0, "draw graph");
		log->watch(connections_layer(g), "draw", 0, "draw connections");
		log->watch(top_layer(g), "draw", 0, "draw top");
	}
	ToolButton *tool(int p_index) { return Object::cast_to<ToolButton>(g->get_zoom_hbox()->get_child(p_index)); }
	HScrollBar *h_bar() { return Object::cast_to<HScrollBar>(top_layer(g)->get_node(NodePath("_h_scroll"))); }
	VScrollBar *v_bar() { return Object::cast_to<VScrollBar>(top_layer(g)->get_node(NodePath("_v_scroll"))); }
};

} // namespace

TEST_F(GraphEditTest, ConnectionsChangeOnlyByTheOwnersCallsAndRedrawWhatTheyTouch) {
	// The nodes the connections name, with the ports they use: a redraw
	// drops a connection whose node is not there.
	node(g, "A", Vector2(0, 0));
	node(g, "B", Vector2(200, 0), 2);
	GraphNode *c3 = node(g, "C", Vector2(0, 200), 3);
	for (int i = 1; i < 3; i++) {
		c3->set_slot(i, true, 0, Color(1, 1, 1, 1), true, 0, Color(1, 1, 1, 1));
	}
	watch_draws();
	const Entries all = { "connections", "graph", "top" };
	struct Case {
		const char *what;
		std::function<void()> action;
		Entries redrawn;
	};
	const Case cases[] = {
		{ "a new connection", [&] { EXPECT_EQ(g->connect_node("A", 0, "B", 1), OK); }, all },
		{ "the same again", [&] { EXPECT_EQ(g->connect_node("A", 0, "B", 1), OK); }, {} },
		{ "disconnecting one that is not there", [&] { g->disconnect_node("A", 1, "B", 1); }, {} },
		{ "an activity within the tolerance", [&] { g->set_connection_activity("A", 0, "B", 1, 0.000005f); }, {} },
		{ "a clear activity", [&] { g->set_connection_activity("A", 0, "B", 1, 0.5f); }, { "connections", "top" } },
		{ "the activity of no connection", [&] { g->set_connection_activity("B", 0, "A", 1, 0.9f); }, {} },
		{ "clearing", [&] { g->clear_connections(); }, { "connections", "graph" } },
		{ "clearing nothing", [&] { g->clear_connections(); }, { "connections", "graph" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(redraws_after(c.action), c.redrawn);
	}
	EXPECT_TRUE(g->get_connection_list().empty());

	// The list in creation order, four entries each in this key order.
	g->connect_node("A", 0, "B", 1);
	g->connect_node("C", 2, "A", 0);
	g->connect_node("A", 0, "B", 1);
	const Array list = g->get_connection_list();
	ASSERT_EQ(list.size(), 2);
	const Dictionary first = list[0];
	const Array keys = first.keys();
	ASSERT_EQ(keys.size(), 4);
	const char *const names[4] = { "from", "from_port", "to", "to_port" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(String(keys[i]), names[i]);
	}
	EXPECT_EQ(first["from"].get_type(), Variant::STRING);
	EXPECT_EQ(String(first["from"]), "A");
	EXPECT_EQ(int(first["from_port"]), 0);
	EXPECT_EQ(String(first["to"]), "B");
	EXPECT_EQ(int(first["to_port"]), 1);
	EXPECT_EQ(String(Dictionary(list[1])["from"]), "C");
	EXPECT_TRUE(g->is_node_connected("C", 2, "A", 0));
	EXPECT_FALSE(g->is_node_connected("A", 0, "C", 2));
	g->disconnect_node("C", 2, "A", 0);
	EXPECT_FALSE(g->is_node_connected("C", 2, "A", 0));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(GraphEditTest, ValidTypesArePairsInTheirOrderAndDisconnectTypesSets) {
	g->add_valid_connection_type(1, 2);
	g->add_valid_connection_type(-1, 7);
	g->add_valid_connection_type(1, 2);
	EXPECT_TRUE(g->is_valid_connection_type(1, 2));
	EXPECT_FALSE(g->is_valid_connection_type(2, 1));
	EXPECT_TRUE(g->is_valid_connection_type(-1, 7));
	EXPECT_FALSE(g->is_valid_connection_type(7, -1));
	EXPECT_FALSE(g->is_valid_connection_type(1, -1));
	g->remove_valid_connection_type(1, 2);
	g->remove_valid_connection_type(5, 5);
	EXPECT_FALSE(g->is_valid_connection_type(1, 2));
	EXPECT_TRUE(g->is_valid_connection_type(-1, 7));
	// 32-bit halves: 1 then 0 is not 0 then 1, nor 2^32.
	g->add_valid_connection_type(0, 1);
	EXPECT_FALSE(g->is_valid_connection_type(1, 0));
	EXPECT_EQ(GraphEdit::ConnType(1, 0).key(), 1u);
	EXPECT_EQ(GraphEdit::ConnType(0, 1).key(), uint64_t(1) << 32);
}

TEST_F(GraphEditTest, SnappingStaysBetweenFiveAndAHundred) {
	EXPECT_EQ(g->get_snap(), 20);
	EXPECT_TRUE(g->is_using_snap());
	struct Case {
		int asked;
		int got;
		bool reported;
	};
	const Case cases[] = { { 4, 20, true }, { 5, 5, false }, { 1000, 100, false }, { -3, 100, true }, { 37, 37, false } };
	for (const Case &c : cases) {
		errors.clear();
		g->set_snap(c.asked);
		EXPECT_EQ(g->get_snap(), c.got) << c.asked;
		EXPECT_EQ(errors.has("Condition \"p_snap < 5\" is true."), c.reported) << c.asked;
	}
	log->watch(tool(3), "pressed", 0);
	g->set_use_snap(false);
	EXPECT_FALSE(g->is_using_snap());
	EXPECT_FALSE(tool(3)->is_pressed());
	EXPECT_TRUE(log->take().empty());
}

TEST_F(GraphEditTest, ZoomStaysWithinThreeStepsOfTwelveTenthsEachWay) {
	log->watch_all(g);
	struct Case {
		float asked;
		float got;
	};
	const Case cases[] = {
		{ 10, 1.7280000448226929f },
		{ 0.1f, 0.5787037014961243f },
		{ 1.5f, 1.5f },
		{ 1.728f, 1.728f },
	};
	for (const Case &c : cases) {
		g->set_zoom(c.asked);
		EXPECT_EQ(g->get_zoom(), c.got) << c.asked;
	}
	log->take();
	g->set_zoom(1.728f);
	EXPECT_TRUE(log->take().empty());
	// Not a number passes every limit and is kept; the grid then draws no
	// lines (their counts would come from NaN), and nothing is reported.
	errors.clear();
	g->set_zoom(NAN);
	EXPECT_TRUE(Math::is_nan(g->get_zoom()));
	settle();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	g->set_zoom(1.728f);
	log->take();

	// The tool bar: three steps each way reach a limit and disable the button.
	g->_zoom_reset();
	const float ups[3] = { 1.2f, 1.44f, 1.728f };
	for (float z : ups) {
		EXPECT_FALSE(tool(2)->is_disabled());
		g->_zoom_plus();
		EXPECT_FLOAT_EQ(g->get_zoom(), z);
	}
	EXPECT_TRUE(tool(2)->is_disabled());
	g->_zoom_minus();
	EXPECT_FALSE(tool(2)->is_disabled());
	EXPECT_FLOAT_EQ(g->get_zoom(), 1.44f);
	g->_zoom_reset();
	for (int i = 0; i < 3; i++) {
		g->_zoom_minus();
	}
	EXPECT_EQ(g->get_zoom(), float(1.0 / 1.2 / 1.2 / 1.2));
	EXPECT_TRUE(tool(0)->is_disabled());
	EXPECT_FALSE(tool(2)->is_disabled());
}

TEST_F(GraphEditTest, ZoomKeepsTheGraphPointUnderItsCentre) {
	GraphNode *n = node(g, "N", Vector2(100, 50));
	settle();
	g->set_zoom_at(1.5f, Vector2(100, 50)); // the node's corner
	settle();
	EXPECT_EQ(n->get_position(), Vector2(100, 50));
	EXPECT_EQ(n->get_scale(), Vector2(1.5f, 1.5f));
	EXPECT_EQ(g->get_scroll_ofs(), Vector2(50, 25));
}

TEST_F(GraphEditTest, TheBarsSpanTheGraphAndAViewOnEachSideAndReportOnlyTheUsersMoves) {
	log->watch(g, "scroll_offset_changed", 1);
	// No nodes: the origin grown by the view on each side.
	EXPECT_TRUE(h_bar()->is_visible());
	EXPECT_TRUE(v_bar()->is_visible());
	EXPECT_EQ(h_bar()->get_min(), -400);
	EXPECT_EQ(h_bar()->get_max(), 400);
	EXPECT_EQ(h_bar()->get_page(), 400);
	EXPECT_EQ(v_bar()->get_min(), -300);
	EXPECT_EQ(v_bar()->get_max(), 300);

	g->set_scroll_ofs(Vector2(-30, 20));
	g->set_scroll_ofs(Vector2(-9000, 9000)); // clamped to min .. max - page
	EXPECT_EQ(g->get_scroll_ofs(), Vector2(-400, 0));
	EXPECT_TRUE(log->take().empty());
	h_bar()->set_value(-100);
	v_bar()->set_value(-50);
	EXPECT_EQ(log->take(), (Entries{ "scroll_offset_changed (-100, 0)", "scroll_offset_changed (-100, -50)" }));

	// A node far out widens the range.
	node(g, "far", Vector2(1000, 0));
	settle();
	EXPECT_EQ(h_bar()->get_max(), 1000 + 72 + 400); // its right edge, then a view
}

TEST_F(GraphEditTest, RaisedNodesKeepCommentsUnderTheConnections) {
	GraphNode *n1 = node(g, "N1", Vector2());
	settle();
	EXPECT_EQ(child_order(g), (Entries{ "CLAYER", "N1", "top" }));
	log->watch(g, "node_selected", 1);
	n1->emit_signal("raise_request");
	EXPECT_EQ(child_order(g), (Entries{ "N1", "CLAYER", "top" }));

	GraphNode *c = node(g, "C", Vector2());
	c->set_comment(true);
	GraphNode *n2 = node(g, "N2", Vector2());
	settle();
	EXPECT_EQ(child_order(g), (Entries{ "N1", "CLAYER", "C", "N2", "top" }));
	c->emit_signal("raise_request");
	EXPECT_EQ(child_order(g), (Entries{ "C", "CLAYER", "N1", "N2", "top" }));
	// The layer goes to where the first ordinary node was before it moved.
	n1->emit_signal("raise_request");
	EXPECT_EQ(child_order(g), (Entries{ "C", "N2", "CLAYER", "N1", "top" }));
	EXPECT_EQ(log->take(), (Entries{ "node_selected N1", "node_selected C", "node_selected N1" }));

	// Only graph nodes are raised.
	g->_graph_node_raised(connections_layer(g));
	EXPECT_TRUE(errors.has("Condition \"!gn\" is true."));
	g->_graph_node_moved(nullptr);
	EXPECT_EQ(errors.count(), 2u);

	// One selected node at most; none for a stranger or null.
	n2->set_selected(true);
	g->set_selected(n1);
	EXPECT_TRUE(n1->is_selected());
	EXPECT_FALSE(n2->is_selected());
	for (Node *other : { static_cast<Node *>(nullptr), static_cast<Node *>(connections_layer(g)) }) {
		g->set_selected(other);
		EXPECT_FALSE(n1->is_selected() || n2->is_selected() || c->is_selected());
	}
	EXPECT_TRUE(log->take().empty());
}

TEST_F(GraphEditTest, FreeingTheCanvasWithTheLayerBeforeANodeTouchesNothingFreed) {
	GraphNode *n1 = node(g, "N1", Vector2());
	GraphNode *n2 = node(g, "N2", Vector2());
	settle();
	n1->emit_signal("raise_request");
	EXPECT_EQ(child_order(g), (Entries{ "N2", "CLAYER", "N1", "top" }));
	// Freed last first, N2 goes after the layer; a wire of its own keeps
	// its signal alive after the layer's wire has gone.
	log->watch(n2, "item_rect_changed", 0);
	memdelete(g);
	g = nullptr;
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(GraphEditTest, NodesArePlacedFromTheirOffsetsAfterTheNextDrawing) {
	g->set_zoom(1.2f);
	GraphNode *n = node(g, "N", Vector2(50, 40));
	// Scaled at once, placed lazily.
	EXPECT_EQ(n->get_scale(), Vector2(1.2f, 1.2f));
	EXPECT_EQ(n->get_position(), Vector2());
	settle();
	const Vector2 scroll = g->get_scroll_ofs();
	EXPECT_EQ(n->get_position(), Vector2(50, 40) * 1.2f - scroll);
	EXPECT_EQ(n->get_mouse_filter(), Control::MOUSE_FILTER_PASS);

	n->set_offset(Vector2(10, 10));
	EXPECT_EQ(n->get_position(), Vector2(50, 40) * 1.2f - scroll);
	settle();
	EXPECT_EQ(n->get_position(), Vector2(10, 10) * 1.2f - scroll);
	EXPECT_EQ(connections_layer(g)->get_position(), -scroll);

	// Removed, it is no longer followed.
	g->remove_child(n);
	n->set_offset(Vector2(90, 90));
	settle();
	EXPECT_EQ(n->get_position(), Vector2(10, 10) * 1.2f - scroll);
	memdelete(n);
	EXPECT_EQ(errors.count(), 0u);

	// A wire a script cut itself is still disconnected on removal, and the
	// signal layer reports it; the other two go quietly.
	GraphNode *cut = node(g, "Cut", Vector2(0, 0));
	cut->disconnect("offset_changed", g, "_graph_node_moved");
	errors.clear();
	g->remove_child(cut);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!s\" is true."); // the signal has no wires left
	EXPECT_FALSE(cut->is_connected("raise_request", g, "_graph_node_raised"));
	EXPECT_FALSE(cut->is_connected("item_rect_changed", connections_layer(g), "update"));
	memdelete(cut);
}

TEST_F(GraphEditTest, ConnectionsWhoseNodesAreGoneAreDroppedAtTheNextRedraw) {
	const std::string not_found = "Condition \"!node\" is true. Returned: __null";
	node(g, "A", Vector2(0, 0));
	GraphNode *b = node(g, "B", Vector2(200, 0));
	Control *group = nullptr;
	for (const char *name : { "Plain", "Group" }) {
		group = memnew(Control);
		group->set_name(name);
		g->add_child(group);
	}
	node(group, "N", Vector2(0, 100));
	g->connect_node("A", 0, "B", 0);
	g->connect_node("A", 0, "Ghost", 0); // nothing of that name: reported
	g->connect_node("Plain", 0, "B", 0); // no graph node: dropped quietly
	g->connect_node("A", 0, "Group/N", 0); // a path that reaches a graph node
	errors.clear();
	settle();
	const Control *layer = connections_layer(g);
	EXPECT_EQ(command_count(layer), 2);
	EXPECT_EQ(g->get_connection_list().size(), 2);
	EXPECT_TRUE(g->is_node_connected("A", 0, "B", 0));
	EXPECT_TRUE(g->is_node_connected("A", 0, "Group/N", 0));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("get_node", not_found)) << errors.last();

	// A node taken out: its connections go at the redraw and do not come
	// back with it.
	g->remove_child(b);
	errors.clear();
	connections_layer(g)->update();
	settle();
	EXPECT_EQ(command_count(layer), 1);
	EXPECT_EQ(g->get_connection_list().size(), 1);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("get_node", not_found)) << errors.last();
	g->add_child(b);
	settle();
	EXPECT_FALSE(g->is_node_connected("A", 0, "B", 0));
}

} // namespace QV_TEST_UNIT
