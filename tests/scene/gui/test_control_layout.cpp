// Control layout: edges from anchors and margins (exact float32 results),
// the minimum size winning in each grow direction, the anchor setters with
// and without keeping margins or pushing the opposite anchor, the presets
// and their margin formulas (also against a parent rect that does not start
// at the origin), position and size working backwards, and the transform:
// rotation and scale about the pivot, and whole pixels on the server.

#include "scene/2d/node_2d.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// A control with an own minimum size, and a record of its layout events.
class SizedControl : public Control {
	QVCLASS(SizedControl, Control);

	void _on_rect_changed() { events.push_back("item_rect_changed"); }

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_RESIZED) {
			events.push_back("resized");
		}
	}
	static void _bind_methods() { ClassDB::bind_method("_on_rect_changed", &SizedControl::_on_rect_changed); }

public:
	Size2 own_minimum;
	std::vector<std::string> events;
	Size2 get_minimum_size() const override { return own_minimum; }
	void record_rect_changes() { connect("item_rect_changed", this, "_on_rect_changed"); }
};

// A 2D item whose anchorable rect is centred on its origin, as a sprite's.
class CentredItem : public Node2D {
	QVCLASS(CentredItem, Node2D);

public:
	Rect2 get_anchorable_rect() const override { return Rect2(-50, -25, 100, 50); }
};

// Moves itself once, at its next draw, to where a test says.
class MovedByItsDraw : public Control {
	QVCLASS(MovedByItsDraw, Control);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_DRAW && move) {
			move = false;
			set_position(to);
		}
	}

public:
	bool move = false;
	Point2 to;
};

class ControlLayoutTest : public GuiFixture {
protected:
	Control *host = nullptr; // 200 x 100 at the root's top left

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<SizedControl, CentredItem, MovedByItsDraw>();
		host = placed(root(), Rect2(0, 0, 200, 100), "host");
	}
	// The ends first, so that no begin anchor crosses its end on the way.
	static void set_edges(Control *p_control, const float p_anchors[4], const float p_margins[4]) {
		const Margin order[4] = { MARGIN_RIGHT, MARGIN_BOTTOM, MARGIN_LEFT, MARGIN_TOP };
		for (Margin m : order) {
			p_control->set_anchor(m, p_anchors[m], true, true);
		}
		for (int i = 0; i < 4; i++) {
			p_control->set_margin(Margin(i), p_margins[i]);
		}
	}
};

const float WIDE[4] = { 0, 0, 1, 1 };
const float CENTER[4] = { 0.5, 0.5, 0.5, 0.5 };

} // namespace

TEST_F(ControlLayoutTest, EdgesAreAnchorsOfTheParentSizePlusMargins) {
	struct Case {
		float anchors[4];
		float margins[4];
		Size2 parent;
		Point2 position;
		Size2 size;
	};
	const Case cases[] = {
		{ { 0, 0, 1, 1 }, { 10, 10, -10, -10 }, Size2(200, 100), Point2(10, 10), Size2(180, 80) },
		{ { 0.5, 0.5, 0.5, 0.5 }, { -20, -10, 20, 10 }, Size2(200, 100), Point2(80, 40), Size2(40, 20) },
		// Single precision throughout: 0.3 + 0.1 * 333 and so on.
		{ { 0.1f, 0.2f, 0.7f, 0.9f }, { 0.3f, -1.7f, 2.2f, 5.5f }, Size2(333, 77), Point2(33.599998474121094f, 13.700000762939453f), Size2(201.69998168945312f, 61.09999465942383f) },
		// Crossed edges: the minimum (zero) wins and the left edge stays.
		{ { 0, 0, 0, 0 }, { 50, 0, 20, 10 }, Size2(200, 100), Point2(50, 0), Size2(0, 10) },
		// Anchors outside 0..1 are allowed.
		{ { -0.5, 0, 1.5, 1 }, { 0, 0, 0, 0 }, Size2(200, 100), Point2(-100, 0), Size2(400, 100) },
	};
	for (const Case &c : cases) {
		host->set_size(c.parent);
		Control *child = add<Control>(host);
		set_edges(child, c.anchors, c.margins);
		EXPECT_EQ(child->get_position(), c.position) << c.anchors[0];
		EXPECT_EQ(child->get_size(), c.size) << c.anchors[0];
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(child->get_margin(Margin(i)), c.margins[i]); // the minimum never touches them
		}
		memdelete(child);
	}
	// The parent's rect is followed at once, down the whole branch.
	Control *child = add<Control>(host);
	const float margins[4] = { 10, 10, -10, -10 };
	set_edges(child, WIDE, margins);
	Control *grandchild = add<Control>(child);
	set_edges(grandchild, CENTER, margins);
	host->set_size(Size2(400, 200));
	EXPECT_EQ(child->get_size(), Size2(380, 180));
	EXPECT_EQ(grandchild->get_position(), Vector2(200, 100));
}

TEST_F(ControlLayoutTest, TheMinimumSizeGrowsAwayFromTheEdgeTheDirectionKeeps) {
	struct Case {
		Control::GrowDirection grow;
		Point2 position; // from (100, 10), 30 x 30 anchored, 50 x 40 needed
	};
	const Case cases[] = { { Control::GROW_DIRECTION_BEGIN, Point2(80, 0) }, { Control::GROW_DIRECTION_END, Point2(100, 10) }, { Control::GROW_DIRECTION_BOTH, Point2(90, 5) } };
	for (const Case &c : cases) {
		SizedControl *s = placed<SizedControl>(host, Rect2(100, 10, 30, 30));
		s->own_minimum = Size2(50, 40);
		s->set_h_grow_direction(c.grow);
		s->set_v_grow_direction(c.grow);
		s->minimum_size_changed();
		flush();
		EXPECT_EQ(s->get_position(), c.position) << c.grow;
		EXPECT_EQ(s->get_size(), Size2(50, 40));
		EXPECT_EQ(s->get_margin(MARGIN_LEFT), 100);
		EXPECT_EQ(s->get_margin(MARGIN_RIGHT), 130);
		memdelete(s);
	}
	errors.clear();
	Control *c = add<Control>(host);
	c->set_h_grow_direction(Control::GrowDirection(3));
	EXPECT_EQ(c->get_h_grow_direction(), Control::GROW_DIRECTION_END);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(ControlLayoutTest, AResizeTellsResizedBeforeTheRectChangeAndAMoveOnlyTheRectChange) {
	SizedControl *s = placed<SizedControl>(host, Rect2(0, 0, 10, 10));
	s->record_rect_changes();
	s->set_size(Size2(20, 10));
	EXPECT_EQ(s->events, (std::vector<std::string>{ "resized", "item_rect_changed" }));
	s->events.clear();
	s->set_position(Vector2(5, 5));
	EXPECT_EQ(s->events, (std::vector<std::string>{ "item_rect_changed" }));
	s->events.clear();
	s->set_margin(MARGIN_LEFT, 5); // nothing moves
	EXPECT_TRUE(s->events.empty());
}

TEST_F(ControlLayoutTest, SetAnchorKeepsTheEdgesOrPushesTheOppositeAnchor) {
	struct Case {
		bool keep_margin;
		bool push;
		float anchors[2]; // left, right after the call
		float margins[2];
		float left_edge; // position x after the call
	};
	// From anchors left 0, right 0.5 and margins 10, -10 in a 200-wide
	// parent (edges at 10 and 90), the left anchor is set to 0.8.
	const Case cases[] = {
		{ false, true, { 0.8f, 0.8f }, { -150, -70 }, 10 },
		{ false, false, { 0.5f, 0.5f }, { -90, -10 }, 10 },
		{ true, true, { 0.8f, 0.8f }, { 10, -10 }, 170 },
	};
	for (const Case &c : cases) {
		Control *child = add<Control>(host);
		const float anchors[4] = { 0, 0, 0.5, 1 };
		const float margins[4] = { 10, 0, -10, 0 };
		set_edges(child, anchors, margins);
		child->set_anchor(MARGIN_LEFT, 0.8f, c.keep_margin, c.push);
		EXPECT_EQ(child->get_anchor(MARGIN_LEFT), c.anchors[0]);
		EXPECT_EQ(child->get_anchor(MARGIN_RIGHT), c.anchors[1]);
		EXPECT_EQ(child->get_margin(MARGIN_LEFT), c.margins[0]);
		EXPECT_EQ(child->get_margin(MARGIN_RIGHT), c.margins[1]);
		EXPECT_EQ(child->get_position().x, c.left_edge);
		memdelete(child);
	}
	// The property setter pushes and leaves the margins alone, so a scene's
	// margins, loaded after its anchors, land where they were saved.
	Control *loaded = add<Control>(host);
	loaded->set("anchor_right", 0.25);
	loaded->set("anchor_left", 0.5);
	EXPECT_EQ(loaded->get_anchor(MARGIN_RIGHT), 0.5);
	EXPECT_EQ(loaded->get_margin(MARGIN_LEFT), 0);
	errors.clear();
	loaded->set_anchor(Margin(4), 1);
	EXPECT_EQ(loaded->get_anchor(Margin(4)), 0);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(ControlLayoutTest, AnchorPresetsEndOnTheirRowWhateverCameBefore) {
	const float rows[16][4] = {
		{ 0, 0, 0, 0 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 }, { 1, 1, 1, 1 }, { 0, 0.5, 0, 0.5 }, { 0.5, 0, 0.5, 0 }, { 1, 0.5, 1, 0.5 }, { 0.5, 1, 0.5, 1 },
		{ 0.5, 0.5, 0.5, 0.5 }, { 0, 0, 0, 1 }, { 0, 0, 1, 0 }, { 1, 0, 1, 1 }, { 0, 1, 1, 1 }, { 0.5, 0, 0.5, 1 }, { 0, 0.5, 1, 0.5 }, { 0, 0, 1, 1 }
	};
	const float before[4] = { 0.9f, 0.7f, 0.1f, 0.2f };
	const float zero[4] = { 0, 0, 0, 0 };
	for (int p = 0; p < 16; p++) {
		Control *child = add<Control>(host);
		set_edges(child, before, zero);
		child->set_anchors_preset(Control::LayoutPreset(p));
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(child->get_anchor(Margin(i)), rows[p][i]) << p << " " << i;
		}
		memdelete(child);
	}
}

TEST_F(ControlLayoutTest, MarginPresetsPlaceTheOwnMinimumOrTheKeptSize) {
	struct Case {
		Control::LayoutPreset preset;
		Control::LayoutPresetMode mode;
		int margin;
		float margins[4];
		Rect2 rect;
	};
	// In the 200 x 100 host, with an own minimum of 40 x 20 and a size of
	// 60 x 30 before.
	const Case cases[] = {
		{ Control::PRESET_CENTER, Control::PRESET_MODE_MINSIZE, 0, { -20, -10, 20, 10 }, Rect2(80, 40, 40, 20) },
		{ Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_KEEP_SIZE, 5, { -65, -35, -5, -5 }, Rect2(135, 65, 60, 30) },
		{ Control::PRESET_TOP_WIDE, Control::PRESET_MODE_KEEP_WIDTH, 3, { 3, 3, -3, 23 }, Rect2(3, 3, 194, 20) },
		{ Control::PRESET_CENTER_TOP, Control::PRESET_MODE_KEEP_HEIGHT, 0, { -20, 0, 20, 30 }, Rect2(80, 0, 40, 30) },
		{ Control::PRESET_WIDE, Control::PRESET_MODE_MINSIZE, 4, { 4, 4, -4, -4 }, Rect2(4, 4, 192, 92) },
	};
	for (const Case &c : cases) {
		SizedControl *s = placed<SizedControl>(host, Rect2(0, 0, 60, 30));
		s->own_minimum = Size2(40, 20);
		s->set_anchors_and_margins_preset(c.preset, c.mode, c.margin);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(s->get_margin(Margin(i)), c.margins[i]) << c.preset << " " << i;
		}
		EXPECT_EQ(s->get_rect(), c.rect) << c.preset;
		memdelete(s);
	}
	// The custom minimum is not the preset's to apply: the layout raises
	// the size afterwards, growing from the left edge.
	SizedControl *s = placed<SizedControl>(host, Rect2(0, 0, 60, 30));
	s->own_minimum = Size2(40, 20);
	s->set_custom_minimum_size(Size2(50, 0));
	s->set_anchors_and_margins_preset(Control::PRESET_CENTER);
	EXPECT_EQ(s->get_margin(MARGIN_LEFT), -20);
	EXPECT_EQ(s->get_rect(), Rect2(80, 40, 50, 20));
	errors.clear();
	s->set_margins_preset(Control::LayoutPreset(16));
	s->set_margins_preset(Control::PRESET_WIDE, Control::LayoutPresetMode(4));
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(s->get_margin(MARGIN_LEFT), -20);
}

TEST_F(ControlLayoutTest, AParentRectOffTheOriginEntersPresetMarginsButNotTheLayout) {
	CentredItem *item = add<CentredItem>(root());
	Control *c = placed(item, Rect2(0, 0, 10, 10));
	EXPECT_EQ(c->get_parent_area_size(), Size2(100, 50));
	c->set_anchors_and_margins_preset(Control::PRESET_TOP_LEFT, Control::PRESET_MODE_KEEP_SIZE);
	EXPECT_EQ(c->get_begin(), Point2(-50, -25));
	EXPECT_EQ(c->get_rect(), Rect2(-50, -25, 10, 10));
	c->set_anchors_and_margins_preset(Control::PRESET_CENTER, Control::PRESET_MODE_KEEP_SIZE);
	EXPECT_EQ(c->get_begin(), Point2(-55, -30));
	EXPECT_EQ(c->get_rect(), Rect2(-5, -5, 10, 10)); // the item's size only, from its origin
}

TEST_F(ControlLayoutTest, PositionAndSizeRecomputeTheMarginsOrWithKeepingTheAnchors) {
	Control *c = add<Control>(host);
	const float anchors[4] = { 0.5, 0.5, 1, 1 };
	const float margins[4] = { 0, 0, 0, 0 };
	set_edges(c, anchors, margins);
	c->set_position(Vector2(20, 10));
	EXPECT_EQ(c->get_begin(), Point2(-80, -40));
	EXPECT_EQ(c->get_end(), Point2(-80, -40)); // size 100 x 50 kept: right 20 + 100 - 200
	EXPECT_EQ(c->get_rect(), Rect2(20, 10, 100, 50));
	c->set_size(Vector2(40, 30), true);
	EXPECT_EQ(c->get_anchor(MARGIN_RIGHT), (20 + 40 + 80) / 200.0f);
	EXPECT_EQ(c->get_anchor(MARGIN_BOTTOM), (10 + 30 + 40) / 100.0f);
	EXPECT_EQ(c->get_rect(), Rect2(20, 10, 40, 30));
	c->set_custom_minimum_size(Size2(50, 0));
	c->set_size(Vector2(10, 10));
	EXPECT_EQ(c->get_size(), Size2(50, 10));

	// Outside the tree there is no parent size to divide by: refused, and
	// the rect snaps back to what anchors and margins give.
	Control *loose = memnew(Control);
	loose->set_position(Vector2(5, 5));
	errors.clear();
	loose->set_position(Vector2(30, 30), true);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(loose->get_anchor(MARGIN_LEFT), 0);
	EXPECT_EQ(loose->get_position(), Vector2(5, 5));
	memdelete(loose);

	// Global positions go through the layout parent's inverse; a parent
	// scaled to nothing has none and the call is refused.
	Node2D *scaled = add<Node2D>(root());
	scaled->set_position(Vector2(100, 0));
	scaled->set_scale(Vector2(2, 2));
	Control *under = placed(scaled, Rect2(0, 0, 10, 10));
	under->set_global_position(Vector2(120, 40));
	EXPECT_EQ(under->get_position(), Vector2(10, 20));
	EXPECT_EQ(under->get_global_position(), Vector2(120, 40));
	Transform2D singular;
	singular[0] = Vector2();
	singular[1] = Vector2(0, 2);
	scaled->set_transform(singular);
	errors.clear();
	under->set_global_position(Vector2(0, 0));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(under->get_position(), Vector2(10, 20));
}

TEST_F(ControlLayoutTest, RotationScaleAndPivotChangeTheTransformNotTheRect) {
	Control *c = placed(host, Rect2(30, 40, 20, 10));
	c->set_rotation(Math_PI / 2);
	EXPECT_EQ(c->get_rotation_degrees(), 90);
	c->set_rotation_degrees(90);
	EXPECT_EQ(c->get_rotation(), float(90.0 * Math_PI / 180.0));
	c->set_scale(Vector2(2, 1));
	c->set_pivot_offset(Vector2(10, 0));
	// A local point p maps to pivot + B (p - pivot), then the position.
	const Transform2D t = c->get_transform();
	EXPECT_TRUE(t.xform(Vector2(10, 0)).is_equal_approx(Vector2(40, 40)));
	EXPECT_TRUE(t.xform(Vector2(20, 0)).is_equal_approx(Vector2(40, 60)));
	EXPECT_EQ(c->get_rect(), Rect2(30, 40, 20, 10));
	EXPECT_EQ(c->get_global_rect().size, Size2(20, 10));
	c->set_scale(Vector2(0, 2));
	EXPECT_EQ(c->get_scale(), Vector2(0.00001f, 2));
}

TEST_F(ControlLayoutTest, TheServerGetsWholePixelsWhileTheRotationKeepsTheGrid) {
	struct Case {
		float rotation;
		bool snap;
		bool rounded;
	};
	const Case cases[] = { { 0, true, true }, { float(Math_PI / 2), true, true }, { 0.3f, true, false }, { 0, false, false } };
	for (const Case &c : cases) {
		root()->set_snap_controls_to_pixels(c.snap);
		Control *ctl = placed(root(), Rect2(10.4f, 10.6f, 5, 5));
		ctl->set_rotation(c.rotation);
		frame();
		const Vector2 origin = item_of(ctl)->transform.get_origin();
		if (c.rounded) {
			EXPECT_EQ(origin, Vector2(10, 11)) << c.rotation;
		} else {
			EXPECT_EQ(origin, Vector2(10.4f, 10.6f)) << c.rotation;
		}
		memdelete(ctl);
	}
	root()->set_snap_controls_to_pixels(true);
}

// A redraw sends the server item only what changed since the last one:
// each input of the transform and of the culling rect, changed between two
// redraws, reaches the item at the second.
TEST_F(ControlLayoutTest, TheNextRedrawSendsEveryChangedInputOfTheTransformAndRect) {
	struct Case {
		const char *what;
		void (*change)(Control *, Viewport *);
	};
	const Case cases[] = {
		{ "snap off", [](Control *, Viewport *v) { v->set_snap_controls_to_pixels(false); } },
		{ "position", [](Control *c, Viewport *) { c->set_position(Vector2(20.2f, 4)); } },
		{ "rotation", [](Control *c, Viewport *) { c->set_rotation(float(Math_PI / 2)); } },
		{ "scale", [](Control *c, Viewport *) { c->set_scale(Vector2(3, 1)); } },
		{ "pivot", [](Control *c, Viewport *) { c->set_pivot_offset(Vector2(2, 1)); } },
		{ "size", [](Control *c, Viewport *) { c->set_size(Vector2(8, 9)); } },
		{ "culling off", [](Control *c, Viewport *) { c->set_disable_visibility_clip(true); } },
	};
	for (const Case &k : cases) {
		Control *ctl = placed(root(), Rect2(10.4f, 10.6f, 5, 5));
		ctl->set_scale(Vector2(2, 1)); // the pivot moves the origin only off the identity
		frame();
		k.change(ctl, root());
		ctl->update(); // neither the viewport's setting nor the culling flag asks for one
		frame();
		Transform2D expected = ctl->get_transform();
		if (root()->is_snap_controls_to_pixels_enabled()) {
			expected[2] = expected[2].round();
		}
		const RedoruRezizeCanvas::Item *item = item_of(ctl);
		EXPECT_EQ(item->transform, expected) << k.what;
		EXPECT_EQ(item->custom_rect, !ctl->is_visibility_clip_disabled()) << k.what;
		if (item->custom_rect) {
			EXPECT_EQ(item->rect, Rect2(Point2(), ctl->get_size())) << k.what;
		}
		memdelete(ctl);
		root()->set_snap_controls_to_pixels(true);
	}
}

// A move that changes only the position reaches the server at once, or
// through the redraw already queued, never neither.
TEST_F(ControlLayoutTest, AMovedControlReachesTheServerWithOrWithoutARedrawQueued) {
	struct Case {
		const char *what;
		void (*move)(MovedByItsDraw *);
	};
	const Case cases[] = {
		{ "nothing queued", [](MovedByItsDraw *c) { c->set_position(Point2(30, 7)); } },
		{ "a redraw queued", [](MovedByItsDraw *c) {
			 c->update();
			 c->set_position(Point2(30, 7));
		 } },
		{ "moved by its own draw", [](MovedByItsDraw *c) {
			 c->to = Point2(30, 7);
			 c->move = true;
			 c->update();
		 } },
		{ "moved while hidden", [](MovedByItsDraw *c) {
			 c->hide();
			 c->update();
			 c->set_position(Point2(30, 7));
			 MessageQueue::get_singleton()->flush();
			 c->show();
		 } },
	};
	for (const Case &k : cases) {
		MovedByItsDraw *c = placed<MovedByItsDraw>(root(), Rect2(10, 10, 5, 5));
		frame();
		k.move(c);
		frame();
		EXPECT_EQ(c->get_position(), Point2(30, 7)) << k.what;
		EXPECT_EQ(item_of(c)->transform.get_origin(), Point2(30, 7)) << k.what;
		memdelete(c);
	}
}

} // namespace QV_TEST_UNIT
