// GraphNode: slot records and the ports they give (counted per enabled
// side among the rows that exist, placed at the rows' centres and scaled
// with the node), the row layout and minimum size, pointer presses turned
// into requests, the comment hit test, the stored slot properties, and
// the drawing of frame, overlay, title, close button, ports and handle.

#include "scene/gui/graph_node.h"
#include "tests/scene/gui/button_fixture.h"
#include "tests/scene/gui/graph_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/scene/gui/recording_icon.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class GraphNodeTest : public GraphFixture {
protected:
	Control *host = nullptr;

	void SetUp() override {
		GraphFixture::SetUp();
		register_classes<RecordingIcon, MetricFont>();
		host = placed(root(), Rect2(0, 0, 600, 400), "host");
	}
	// Lets the pending layout and redraws run, forgets what the recording
	// icons and boxes saw, and draws the node once more.
	void redraw(GraphNode *p_node, std::initializer_list<std::function<void()>> p_clear = {}) {
		settle();
		for (const std::function<void()> &c : p_clear) {
			c();
		}
		p_node->update();
		flush();
	}
	// A node under the host with rows of the given heights (40 wide).
	GraphNode *graph_node(std::initializer_list<float> p_heights = {}, const Size2 &p_size = Size2(200, 120)) {
		GraphNode *n = memnew(GraphNode);
		n->set_name("N");
		for (float h : p_heights) {
			row(n, Size2(40, h));
		}
		host->add_child(n);
		n->set_size(p_size);
		settle();
		return n;
	}
};

const Color WHITE(1, 1, 1, 1);
const Color RED(1, 0, 0, 1);

} // namespace

TEST_F(GraphNodeTest, SlotRecordsAreRefusedBelowZeroAndVanishAtTheirDefaults) {
	GraphNode *n = graph_node({ 20 });
	n->set_slot(-1, true, 1, RED, false, 0, WHITE);
	EXPECT_TRUE(errors.has("Condition \"p_idx < 0\" is true."));
	EXPECT_FALSE(n->is_slot_enabled_left(-1));

	n->set_slot(3, true, 4, RED, true, 5, Color(0, 0, 1, 1));
	EXPECT_TRUE(n->is_slot_enabled_left(3));
	EXPECT_EQ(n->get_slot_type_right(3), 5);
	// Custom icons alone keep no record.
	n->set_slot(3, false, 0, WHITE, false, 0, WHITE, RecordingIcon::make(4, 4), RecordingIcon::make(4, 4));
	EXPECT_FALSE(n->is_slot_enabled_left(3));
	EXPECT_EQ(n->get_slot_type_right(3), 0);
	EXPECT_EQ(n->get_slot_color_left(3), WHITE);
	EXPECT_EQ(n->get_slot_color_right(9), WHITE);
}

TEST_F(GraphNodeTest, PortsBelongToTheEnabledRowsThatExistAndScaleWithTheNode) {
	// Rows 20, 30 and 10 high under the frame's top margin of 24, one
	// pixel apart; left ports on rows 0 and 2, a right port on row 5.
	GraphNode *n = graph_node({ 20, 30, 10 });
	n->set_slot(0, true, 1, RED, false, 0, WHITE);
	n->set_slot(2, true, 2, Color(0, 1, 0, 1), false, 0, WHITE);
	n->set_slot(5, false, 0, WHITE, true, 7, RED);
	EXPECT_EQ(n->get_connection_input_count(), 2);
	EXPECT_EQ(n->get_connection_output_count(), 0);
	EXPECT_EQ(n->get_connection_input_position(0), Vector2(3, 34));
	EXPECT_EQ(n->get_connection_input_position(1), Vector2(3, 81)); // 24 + 20 + 1 + 30 + 1 + 5
	EXPECT_EQ(n->get_connection_input_type(1), 2);
	EXPECT_EQ(n->get_connection_input_color(1), Color(0, 1, 0, 1));

	EXPECT_EQ(n->get_connection_output_position(0), Vector2());
	EXPECT_EQ(errors.last(), "Index p_idx = 0 is out of bounds (conn_output_cache.size() = 0).");
	EXPECT_EQ(n->get_connection_input_color(2), Color(0, 0, 0, 1));

	// A hidden row keeps its place; a top-level child is no row.
	Object::cast_to<Control>(n->get_child(0))->hide();
	Control *floating = row(n, Size2(40, 50));
	floating->set_as_toplevel(true);
	n->move_child(floating, 0);
	for (int i = 0; i < 3; i++) {
		row(n, Size2(40, 10));
	}
	settle();
	EXPECT_EQ(n->get_connection_input_position(1), Vector2(3, 81));
	ASSERT_EQ(n->get_connection_output_count(), 1);
	EXPECT_EQ(n->get_connection_output_position(0), Vector2(197, 24 + 20 + 30 + 10 + 10 + 10 + 5 * 1 + 5));
	EXPECT_EQ(n->get_connection_output_type(0), 7);

	n->set_scale(Vector2(2, 2));
	EXPECT_EQ(n->get_connection_input_position(1), Vector2(6, 162));
}

TEST_F(GraphNodeTest, RowsGetTheirMinimumHeightsInsideTheFrame) {
	GraphNode *n = graph_node({ 20, 30 }, Size2(200, 200));
	EXPECT_EQ(Object::cast_to<Control>(n->get_child(0))->get_rect(), Rect2(16, 24, 168, 20));
	EXPECT_EQ(Object::cast_to<Control>(n->get_child(1))->get_rect(), Rect2(16, 45, 168, 30));

	// The default frame's margins: 16 + 16 wide and 24 + 6 high.
	GraphNode *empty = graph_node();
	EXPECT_EQ(empty->get_combined_minimum_size(), Size2(32, 30));
	const Ref<MetricFont> font = memnew(MetricFont);
	empty->add_font_override("title_font", font);
	empty->set_title("Title"); // 5 characters of 10
	empty->set_show_close_button(true);
	const int close_width = empty->get_icon("close")->get_width();
	EXPECT_EQ(empty->get_minimum_size(), Size2(50 + 1 + close_width + 32, 30));
	// Rows add their heights and a separation between them; the widest counts.
	EXPECT_EQ(n->get_minimum_size(), Size2(40 + 32, 20 + 1 + 30 + 30));
}

TEST_F(GraphNodeTest, OffsetsReportEveryChangeAndDragsReportTheirEnds) {
	GraphNode *n = graph_node();
	log->watch_all(n);
	n->set_offset(Vector2(5, 6));
	n->set_offset(Vector2(5, 6));
	n->set_drag(false); // nothing recorded yet: from (0, 0)
	n->set_drag(true);
	n->set_offset(Vector2(50, 60));
	n->set_drag(false);
	EXPECT_EQ(log->take(), (Entries{ "offset_changed", "offset_changed", "dragged (0, 0) (5, 6)", "offset_changed", "dragged (5, 6) (50, 60)" }));
}

TEST_F(GraphNodeTest, PressesBecomeRequestsAndTheNodeResizesNothingItself) {
	// 200 x 120 with a close button and a resize handle.
	GraphNode *n = graph_node({ 20 });
	const Ref<RecordingIcon> close = RecordingIcon::make(10, 10);
	const Ref<RecordingIcon> resizer = RecordingIcon::make(12, 12);
	n->add_icon_override("close", close);
	n->add_icon_override("resizer", resizer);
	n->set_show_close_button(true);
	n->set_resizable(true);
	log->watch_all(n);

	// Not drawn yet: the close button's spot is plain node.
	const Vector2 close_spot(200 - 16 - 10 + 2, 18 - 10 + 2); // drawn at (174, 8)
	n->_gui_input(local_mouse_button(close_spot));
	EXPECT_EQ(log->take(), (Entries{ "raise_request" }));
	settle();
	ASSERT_FALSE(close->drawn.empty());
	ASSERT_EQ(close->drawn.back(), Point2(174, 8));

	struct Case {
		const char *what;
		Vector2 at;
		int button;
		Entries signals;
		bool accepted_resize;
	};
	const Case cases[] = {
		{ "the close button", close_spot, BUTTON_LEFT, { "close_request" }, false },
		{ "the body", Vector2(50, 50), BUTTON_LEFT, { "raise_request" }, false },
		{ "the handle's edge is outside", Vector2(188, 108), BUTTON_LEFT, { "raise_request" }, false },
		{ "the right button", Vector2(50, 50), BUTTON_RIGHT, {}, false },
		{ "the handle", Vector2(190, 110), BUTTON_LEFT, {}, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		n->_gui_input(local_mouse_button(c.at, c.button));
		EXPECT_EQ(log->take(), c.signals);
		EXPECT_EQ(n->is_resizing(), c.accepted_resize);
	}
	// Every motion asks for the start size plus the travel, even negative.
	n->_gui_input(local_mouse_motion(Vector2(200, 130)));
	n->_gui_input(local_mouse_motion(Vector2(-300, 0)));
	n->_gui_input(local_mouse_button(Vector2(), BUTTON_LEFT, false));
	n->_gui_input(local_mouse_motion(Vector2(10, 10)));
	EXPECT_EQ(log->take(), (Entries{ "resize_request (210, 140)", "resize_request (-290, 10)" }));
	EXPECT_EQ(n->get_size(), Size2(200, 120));
}

TEST_F(GraphNodeTest, ACommentNodeIsHitOnlyOnItsTitleStripAndCorner) {
	GraphNode *n = graph_node({ 20 });
	n->add_icon_override("resizer", RecordingIcon::make(12, 12));
	n->set_comment(true);
	struct Case {
		Vector2 at;
		bool hit;
	};
	const Case cases[] = {
		{ Vector2(0, 0), true },
		{ Vector2(199, 23), true }, // the strip is the comment box's top margin, 24
		{ Vector2(100, 24), false },
		{ Vector2(100, 60), false },
		{ Vector2(188, 108), true }, // the corner square, resizable or not
		{ Vector2(199, 119), true },
		{ Vector2(187, 119), false },
		{ Vector2(200, 110), false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(n->has_point(c.at), c.hit) << String(c.at).utf8().get_data();
	}
	n->set_comment(false);
	EXPECT_TRUE(n->has_point(Vector2(100, 60)));
}

TEST_F(GraphNodeTest, APressWithoutAParentControlIsReportedAndIgnored) {
	GraphNode *n = memnew(GraphNode);
	root()->add_child(n);
	log->watch_all(n);
	n->_gui_input(local_mouse_button(Vector2(5, 5)));
	EXPECT_TRUE(errors.has("Condition \"get_parent_control() == __null\" is true."));
	EXPECT_TRUE(log->take().empty());
}

TEST_F(GraphNodeTest, SlotsAreStoredAsPropertiesOfTheRowsThatExist) {
	GraphNode *n = graph_node({ 20, 20 });
	n->set_slot(0, true, 3, RED, false, 0, WHITE, RecordingIcon::make(8, 8), Ref<Texture>());
	n->set_slot(4, true, 1, WHITE, false, 0, WHITE); // no row: not listed

	List<PropertyInfo> props;
	n->get_property_list(&props);
	std::vector<std::string> slot_names;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name.begins_with("slot/")) {
			slot_names.push_back(e->get().name.utf8().get_data());
			EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_EQ(slot_names, (std::vector<std::string>{ "slot/0/left_enabled", "slot/0/left_type", "slot/0/left_color", "slot/0/right_enabled",
								  "slot/0/right_type", "slot/0/right_color", "slot/1/left_enabled", "slot/1/left_type", "slot/1/left_color",
								  "slot/1/right_enabled", "slot/1/right_type", "slot/1/right_color" }));

	EXPECT_EQ(int(n->get("slot/0/left_type")), 3);
	EXPECT_TRUE(bool(n->get("slot/4/left_enabled")));
	EXPECT_EQ(n->get("slot/9/right_color"), Variant(WHITE));
	bool valid = true;
	n->get("slot/0/bogus", &valid);
	EXPECT_FALSE(valid);
	n->set("slot/0/bogus", 1, &valid);
	EXPECT_FALSE(valid);

	// Values convert; a written field drops the slot's icons.
	n->set("slot/1/right_enabled", 1);
	n->set("slot/1/right_type", "6");
	n->set("slot/0/left_color", "#00ff00");
	EXPECT_TRUE(n->is_slot_enabled_right(1));
	EXPECT_EQ(n->get_slot_type_right(1), 6);
	EXPECT_EQ(n->get_slot_color_left(0), Color(0, 1, 0, 1));
	const Ref<RecordingIcon> port = RecordingIcon::make(10, 10);
	n->add_icon_override("port", port);
	redraw(n, { [&] { port->drawn.clear(); } });
	EXPECT_EQ(port->drawn.size(), 2u); // slot 1's right port and slot 0's, whose own icon went

	// Back to the defaults: the record goes.
	n->set("slot/4/left_enabled", false);
	EXPECT_FALSE(n->is_slot_enabled_left(4));
	n->set("slot/-2/left_enabled", true, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(errors.has("Condition \"p_idx < 0\" is true."));
}

TEST_F(GraphNodeTest, DrawingLaysFrameOverlayTitleCloseButtonPortsAndHandle) {
	GraphNode *n = graph_node({ 20, 10 });
	const Ref<RecordingBox> boxes[6] = {
		RecordingBox::make(16, 24, 16, 6), RecordingBox::make(16, 24, 16, 6), RecordingBox::make(16, 24, 16, 6),
		RecordingBox::make(16, 24, 16, 6), RecordingBox::make(0, 0, 0, 0), RecordingBox::make(0, 0, 0, 0)
	};
	const char *const names[6] = { "frame", "selectedframe", "comment", "commentfocus", "breakpoint", "position" };
	for (int i = 0; i < 6; i++) {
		n->add_style_override(names[i], boxes[i]);
	}
	const Ref<RecordingIcon> port = RecordingIcon::make(8, 6);
	const Ref<RecordingIcon> custom = RecordingIcon::make(20, 20);
	const Ref<RecordingIcon> resizer = RecordingIcon::make(12, 12);
	n->add_icon_override("port", port);
	n->add_icon_override("resizer", resizer);
	const Ref<MetricFont> font = memnew(MetricFont);
	n->add_font_override("title_font", font);
	n->set_slot(0, true, 0, RED, true, 0, WHITE, custom, Ref<Texture>());
	n->set_slot(1, false, 0, WHITE, true, 0, Color(0, 0, 1, 1));
	n->set_slot(8, true, 0, RED, false, 0, WHITE); // no row: not drawn
	n->set_resizable(true);
	const auto clear_all = [&] {
		for (const Ref<RecordingBox> &b : boxes) {
			b->drawn.clear();
		}
		port->drawn.clear();
		custom->drawn.clear();
		font->pens.clear();
	};

	struct Case {
		const char *what;
		bool comment;
		bool selected;
		int overlay;
		int box;
		int overlay_box; // -1: none
	};
	const Case cases[] = {
		{ "plain", false, false, GraphNode::OVERLAY_DISABLED, 0, -1 },
		{ "selected, breakpoint", false, true, GraphNode::OVERLAY_BREAKPOINT, 1, 4 },
		{ "comment, position", true, false, GraphNode::OVERLAY_POSITION, 2, 5 },
		{ "selected comment, an unknown overlay", true, true, 5, 3, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		n->set_comment(c.comment);
		n->set_selected(c.selected);
		n->set_overlay(GraphNode::Overlay(c.overlay));
		redraw(n, { clear_all });
		for (int i = 0; i < 6; i++) {
			const bool drawn = i == c.box || i == c.overlay_box;
			EXPECT_EQ(boxes[i]->drawn, drawn ? std::vector<Rect2>{ Rect2(0, 0, 200, 120) } : std::vector<Rect2>{}) << names[i];
		}
		// Centres 34 and 50; icons offset by half the theme's port size.
		EXPECT_EQ(custom->drawn, (std::vector<Point2>{ Point2(3 - 4, 34 - 3) }));
		EXPECT_EQ(port->drawn, (std::vector<Point2>{ Point2(197 - 4, 34 - 3), Point2(197 - 4, 50 - 3) }));
		EXPECT_EQ(port->modulate, Color(0, 0, 1, 1));
	}
	EXPECT_EQ(resizer->drawn.back(), Point2(188, 108));

	// The node is as wide as its 26-character title and the frame (292);
	// a wider selected box leaves 192: the title stops before the first
	// character past it.
	n->set_title("abcdefghijklmnopqrstuvwxyz");
	boxes[1]->margins[MARGIN_LEFT] = 50;
	boxes[1]->margins[MARGIN_RIGHT] = 50;
	n->set_comment(false);
	n->set_selected(true);
	n->set_overlay(GraphNode::OVERLAY_DISABLED);
	redraw(n, { clear_all });
	ASSERT_EQ(font->pens.size(), 19u);
	EXPECT_EQ(font->pens[0], Point2(50, 20 + 11 - 14));
	// Narrower than a wide comment box and the close icon: the whole title.
	boxes[2]->margins[MARGIN_LEFT] = 200;
	boxes[2]->margins[MARGIN_RIGHT] = 200;
	n->add_icon_override("close", RecordingIcon::make(10, 10));
	n->set_show_close_button(true);
	n->set_comment(true);
	n->set_selected(false);
	redraw(n, { clear_all });
	EXPECT_EQ(font->pens.size(), 26u);
}

} // namespace QV_TEST_UNIT
