// Focus navigation: the tree-order walks, explicit focus paths, the
// geometric neighbour search and the viewport's key step that moves the
// focus on the "ui_*" actions (once per press, never on echoes or with a
// modifier for the directions).

#include "scene/gui/control.h"
#include "scene/gui/gui_router.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/input_event_builders.h"

namespace QV_TEST_UNIT {

namespace {

class GuiFocusTest : public SceneFixture {
protected:
	Control *window = nullptr; // a root control holding the rest

	void SetUp() override {
		SceneFixture::SetUp();
		window = make(root(), "window", Rect2(0, 0, 1000, 1000), Control::FOCUS_NONE);
	}
	GuiRouter *gui() { return static_cast<GuiRouter *>(root()->get_gui()); }
	Control *make(Node *p_parent, const String &p_name, const Rect2 &p_rect, Control::FocusMode p_mode = Control::FOCUS_ALL) {
		Control *c = memnew(Control);
		c->set_name(p_name);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		c->set_focus_mode(p_mode);
		p_parent->add_child(c);
		return c;
	}
	static String name_of(const Control *p_control) { return p_control ? String(p_control->get_name()) : String("none"); }
};

} // namespace

TEST_F(GuiFocusTest, DirectionsPickTheClosestControlAheadFirstInTreeOrderOnTies) {
	Control *a = make(window, "a", Rect2(0, 0, 100, 30));
	Control *b = make(window, "b", Rect2(120, 0, 100, 30));
	Control *c = make(window, "c", Rect2(240, 0, 100, 30));
	struct Case {
		Margin margin;
		const char *expected;
	};
	const Case cases[] = { { MARGIN_RIGHT, "c" }, { MARGIN_LEFT, "a" }, { MARGIN_TOP, "none" }, { MARGIN_BOTTOM, "none" } };
	for (const Case &k : cases) {
		EXPECT_EQ(name_of(b->_get_focus_neighbour(k.margin)), k.expected) << int(k.margin);
	}
	// Two controls below at the same gap: the earlier one in tree order.
	// Below c, t1 and e lie at the same gap: t1 comes first in tree order.
	make(window, "d", Rect2(0, 100, 100, 30));
	make(window, "t1", Rect2(360, 100, 100, 30));
	make(window, "e", Rect2(120, 100, 100, 30));
	EXPECT_EQ(name_of(a->_get_focus_neighbour(MARGIN_BOTTOM)), "d");
	EXPECT_EQ(name_of(c->_get_focus_neighbour(MARGIN_BOTTOM)), "t1");
	// Click-only, hidden, overlapping controls are never chosen; the
	// answer then is none.
	Control *lone = make(window, "lone", Rect2(600, 600, 50, 50));
	make(window, "click", Rect2(700, 600, 50, 50), Control::FOCUS_CLICK);
	make(window, "hidden", Rect2(600, 700, 50, 50))->hide();
	make(window, "overlap", Rect2(560, 600, 50, 50)); // reaches past lone's left edge
	EXPECT_EQ(name_of(lone->_get_focus_neighbour(MARGIN_RIGHT)), "none");
	EXPECT_EQ(name_of(lone->_get_focus_neighbour(MARGIN_BOTTOM)), "none");
	EXPECT_EQ(name_of(lone->_get_focus_neighbour(MARGIN_LEFT)), "t1");
}

TEST_F(GuiFocusTest, AnOverlapBelowTheToleranceStillLiesAhead) {
	Control *a = make(window, "a", Rect2(0, 0, 100, 30));
	Control *near = make(window, "near", Rect2(99.99999f, 0, 10, 30));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), near);
	near->set_position(Vector2(99.5f, 0));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	// A candidate of zero size is measured as a point.
	Control *dot = make(window, "dot", Rect2(150, 10, 0, 0));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), dot);
	// Rotated reference: its corners are taken in global coordinates.
	Control *turned = make(window, "turned", Rect2(500, 500, 40, 40));
	Control *above = make(window, "above", Rect2(500, 400, 40, 40));
	turned->set_scale(Vector2(1, -1)); // now reaches up to y = 460
	EXPECT_EQ(turned->_get_focus_neighbour(MARGIN_TOP), above);
}

TEST_F(GuiFocusTest, SubwindowsAndNestedViewportsBoundTheSearch) {
	Control *a = make(window, "a", Rect2(0, 0, 100, 30));
	Control *popup = make(window, "popup", Rect2(200, 0, 300, 300));
	popup->set_as_toplevel(true);
	// A control right under a top-level one is a subwindow of its own: the
	// popup's content sits in one body, the window the search covers.
	Control *body = make(popup, "body", Rect2(0, 0, 300, 300), Control::FOCUS_NONE);
	Control *inside = make(body, "inside", Rect2(0, 0, 50, 50));
	Control *inside2 = make(body, "inside2", Rect2(100, 0, 50, 50));
	Viewport *nested = memnew(Viewport);
	window->add_child(nested);
	make(nested, "far", Rect2(500, 0, 50, 50));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	EXPECT_EQ(inside->_get_focus_neighbour(MARGIN_RIGHT), inside2);
	EXPECT_EQ(inside2->_get_focus_neighbour(MARGIN_LEFT), inside);
	// A control outside any window finds nothing.
	Control *loose = memnew(Control);
	EXPECT_EQ(loose->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	memdelete(loose);
}

TEST_F(GuiFocusTest, ExplicitNeighboursWinAndPassHiddenOnesOnUntilTheHopLimit) {
	Control *a = make(window, "a", Rect2(0, 0, 100, 30));
	Control *b = make(window, "b", Rect2(120, 0, 100, 30));
	Control *far = make(window, "far", Rect2(600, 600, 10, 10), Control::FOCUS_CLICK);
	a->set_focus_neighbour(MARGIN_RIGHT, NodePath("../far"));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), far);
	// A hidden target passes the search on from itself.
	far->hide();
	far->set_focus_neighbour(MARGIN_RIGHT, NodePath("../b"));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), b);
	// A loop of hidden controls ends with none.
	far->set_focus_neighbour(MARGIN_RIGHT, NodePath("../far"));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	// A missing node or one that is not a control ends it too, reported.
	a->set_focus_neighbour(MARGIN_RIGHT, NodePath("../nothing"));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	add(window, "plain");
	a->set_focus_neighbour(MARGIN_RIGHT, NodePath("../plain"));
	errors.clear();
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors.back().function, "_get_focus_neighbour");
	EXPECT_EQ(errors.errors.back().error, "Condition \"!c\" is true. Returned: __null");
	EXPECT_EQ(a->_get_focus_neighbour(Margin(4)), nullptr);
}

TEST_F(GuiFocusTest, TreeOrderWalksWrapInsideTheWindowAndSkipClickOnlyControls) {
	Control *box = make(window, "box", Rect2(0, 0, 500, 500), Control::FOCUS_NONE);
	Control *a = make(box, "a", Rect2(0, 0, 10, 10));
	Control *click = make(box, "click", Rect2(0, 20, 10, 10), Control::FOCUS_CLICK);
	Control *b = make(box, "b", Rect2(0, 40, 10, 10));
	Control *inner = make(b, "inner", Rect2(0, 0, 5, 5));
	Control *c = make(box, "c", Rect2(0, 60, 10, 10));
	Control *popup = make(box, "popup", Rect2(0, 0, 10, 10));
	popup->set_as_toplevel(true); // its own window: never walked into
	make(popup, "in_popup", Rect2(0, 0, 5, 5));
	struct Case {
		Control *from;
		bool next;
		const char *expected;
	};
	const Case cases[] = {
		{ a, true, "b" }, // over the click-only one
		{ b, true, "inner" },
		{ inner, true, "c" },
		{ c, true, "a" }, // wraps through the window root
		{ a, false, "c" },
		{ c, false, "inner" },
		{ inner, false, "b" },
		{ b, false, "a" },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(name_of(k.next ? k.from->find_next_valid_focus() : k.from->find_prev_valid_focus()), k.expected) << name_of(k.from).utf8().get_data() << (k.next ? " next" : " prev");
	}
	// A path may name a click-only control; a hidden one is passed over.
	a->set_focus_next(NodePath("../click"));
	EXPECT_EQ(a->find_next_valid_focus(), click);
	click->hide();
	EXPECT_EQ(a->find_next_valid_focus(), b);
	// A path to nothing ends the walk with none.
	a->set_focus_previous(NodePath("../nothing"));
	EXPECT_EQ(a->find_prev_valid_focus(), nullptr);
	// So does a path to a node that is not a control, reported by the walk.
	add(window, "plain");
	const struct {
		bool next;
		const char *function;
	} plain_paths[] = { { true, "find_next_valid_focus" }, { false, "find_prev_valid_focus" } };
	for (const auto &p : plain_paths) {
		Control *from = make(window, p.next ? "to_plain_next" : "to_plain_prev", Rect2(0, 0, 1, 1));
		if (p.next) {
			from->set_focus_next(NodePath("../plain"));
		} else {
			from->set_focus_previous(NodePath("../plain"));
		}
		errors.clear();
		EXPECT_EQ(p.next ? from->find_next_valid_focus() : from->find_prev_valid_focus(), nullptr) << p.function;
		ASSERT_EQ(errors.count(), 1u) << p.function;
		EXPECT_EQ(errors.errors[0].function, p.function);
		EXPECT_EQ(errors.errors[0].error, "Condition \"!c\" is true. Returned: __null");
	}
	// The only focusable control finds itself; a click-only one nothing.
	Control *solo_window = make(root(), "solo_window", Rect2(0, 0, 10, 10), Control::FOCUS_NONE);
	Control *solo = make(solo_window, "solo", Rect2(0, 0, 5, 5));
	EXPECT_EQ(solo->find_next_valid_focus(), solo);
	EXPECT_EQ(solo->find_prev_valid_focus(), solo);
	solo->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(solo->find_next_valid_focus(), nullptr);
	EXPECT_EQ(solo->find_prev_valid_focus(), nullptr);
	// A hidden start the walk cannot come back to ends once a control repeats.
	Control *gone = make(solo_window, "gone", Rect2(0, 0, 5, 5));
	gone->hide();
	EXPECT_EQ(gone->find_next_valid_focus(), nullptr);
	EXPECT_EQ(gone->find_prev_valid_focus(), nullptr);
}

TEST_F(GuiFocusTest, TheSearchWalksDeepTreesWithoutRecursion) {
	Control *a = make(window, "a", Rect2(0, 0, 10, 10));
	Node *at = window;
	for (int i = 0; i < 10000; i++) {
		Node *n = memnew(Node);
		at->add_child(n);
		at = n;
	}
	Control *deep = make(at, "deep", Rect2(50, 0, 10, 10));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_RIGHT), deep);
}

TEST_F(GuiFocusTest, SettingNoFocusModeReleasesTheFocus) {
	Control *a = make(window, "a", Rect2(0, 0, 10, 10));
	a->grab_focus();
	EXPECT_EQ(a->get_focus_owner(), a);
	a->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_TRUE(a->has_focus());
	a->set_focus_mode(Control::FOCUS_NONE);
	EXPECT_FALSE(a->has_focus());
	a->set_focus_mode(Control::FocusMode(3));
	EXPECT_EQ(a->get_focus_mode(), Control::FOCUS_NONE);
}

TEST_F(GuiFocusTest, ActionsMoveTheFocusOncePerPress) {
	ActionInput actions;
	ASSERT_TRUE(actions.input);
	Control *a = make(window, "a", Rect2(0, 0, 100, 30));
	Control *b = make(window, "b", Rect2(120, 0, 100, 30));
	Control *below = make(window, "below", Rect2(0, 100, 100, 30));
	a->grab_focus();
	auto send = [&](const Ref<InputEventKey> &p_key) {
		actions.input->parse_input_event(p_key);
		tree->input_event(p_key);
		return tree->is_input_handled();
	};
	EXPECT_TRUE(send(ActionInput::key(KEY_TAB, true)));
	EXPECT_EQ(gui()->get_key_focus(), b);
	// The held key repeats: no further move.
	EXPECT_FALSE(send(ActionInput::key(KEY_TAB, true, false, true)));
	EXPECT_EQ(gui()->get_key_focus(), b);
	send(ActionInput::key(KEY_TAB, false));
	EXPECT_TRUE(send(ActionInput::key(KEY_TAB, true, true)));
	EXPECT_EQ(gui()->get_key_focus(), a);
	send(ActionInput::key(KEY_TAB, false, true));
	// A direction with shift held moves nothing; without it, it does.
	EXPECT_FALSE(send(ActionInput::key(KEY_DOWN, true, true)));
	EXPECT_EQ(gui()->get_key_focus(), a);
	send(ActionInput::key(KEY_DOWN, false, true));
	EXPECT_TRUE(send(ActionInput::key(KEY_DOWN, true)));
	EXPECT_EQ(gui()->get_key_focus(), below);
	send(ActionInput::key(KEY_DOWN, false));
	// Nothing to the right of "below" but "b" is ahead and closest.
	EXPECT_TRUE(send(ActionInput::key(KEY_RIGHT, true)));
	EXPECT_EQ(gui()->get_key_focus(), b);
}

} // namespace QV_TEST_UNIT
