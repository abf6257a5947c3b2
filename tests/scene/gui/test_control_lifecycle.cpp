// Control's life in the tree: how it registers with the viewport (root,
// subwindow, child of a control, across 2D nodes), what leaving the tree
// and hiding take away, the modal stack with the focus it hands back,
// the stacking order after moves, hit testing, the input settings' guards
// and drag and drop forwarding.

#include "scene/2d/node_2d.h"
#include "core/os/engine.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Records the notifications and signals of focus and modality.
class Probe : public Control {
	QVCLASS(Probe, Control);

	void _on_signal(const String &p_name) { log.push_back(p_name.utf8().get_data()); }

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_FOCUS_EXIT) {
			log.push_back("FOCUS_EXIT");
		} else if (p_what == NOTIFICATION_FOCUS_ENTER) {
			log.push_back("FOCUS_ENTER");
		}
	}
	static void _bind_methods() {
		// connect() finds its target method by name, so the handler must be bound before watch()
		// can use it.
		ClassDB::bind_method("_on_signal", &Probe::_on_signal);
		ClassDB::bind_method("_gui_input", &Probe::_gui_input);
	}

public:
	std::vector<std::string> log;
	bool clips = false;

	void _gui_input(const Ref<InputEvent> &p_event) override {
		// The cast yields null for motion, key and other events, so only mouse buttons reach the
		// log.
		if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
			log.push_back(mb->is_pressed() ? "press" : "release");
		}
	}

	bool clips_input() const override { return clips; }
	// The signal's own name is bound as the argument, so one handler can log different signals. It
	// takes a single String, so it suits signals that pass no arguments themselves.
	void watch(const char *p_signal) { connect(p_signal, this, "_on_signal", varray(p_signal)); }
	Probe() { set_focus_mode(FOCUS_ALL); }
};

// Answers the forwarded drag and drop of other controls.
class DropTarget : public Control {
	QVCLASS(DropTarget, Control);

	// Doubling the point lets a test see that both the point and the answer went through the
	// forwarding: (1, 2) comes back as (2, 4).
	Variant get_drag_data_fw(const Point2 &p_point, Object *p_from) {
		asked_by = p_from;
		return p_point * 2;
	}
	bool can_drop_data_fw(const Point2 &p_point, const Variant &p_data, Object *p_from) { return p_data == Variant("ok"); }
	void drop_data_fw(const Point2 &p_point, const Variant &p_data, Object *p_from) { dropped = p_data; }

protected:
	static void _bind_methods() {
		// These methods override nothing: the forwarding control calls them by these names and
		// adds itself as the last argument, so a renamed binding would no longer be found.
		ClassDB::bind_method("get_drag_data_fw", &DropTarget::get_drag_data_fw);
		ClassDB::bind_method("can_drop_data_fw", &DropTarget::can_drop_data_fw);
		ClassDB::bind_method("drop_data_fw", &DropTarget::drop_data_fw);
	}

public:
	Object *asked_by = nullptr;
	Variant dropped;
};

class ControlLifecycleTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<Probe, DropTarget>();
		// A fixed viewport size gives the anchored layouts and hit tests known numbers.
		root()->set_size_override(true, Size2(400, 300));
	}
	// A top-level control at p_rect that can be shown modal.
	Probe *popup(const Rect2 &p_rect, const String &p_name) {
		Probe *p = placed<Probe>(root(), p_rect, p_name);
		// show_modal() refuses a control that is not a subwindow, so this flag must be set before
		// a test shows the popup.
		p->set_as_toplevel(true);
		p->hide();
		return p;
	}
	Control *focus() { return gui()->get_key_focus(); }
	// Two modals shown over c's focus, then d focused.
	struct Stacked {
		Probe *c, *d, *a, *b;
	};
	// On return the stack holds a below b, and d has the focus. Since c had it when a was shown, a
	// later return to c can be told apart from the focus simply staying on d.
	Stacked stacked() {
		Stacked s;
		s.c = placed<Probe>(root(), Rect2(0, 0, 10, 10), "c");
		s.d = placed<Probe>(root(), Rect2(20, 0, 10, 10), "d");
		s.a = popup(Rect2(100, 100, 50, 50), "a");
		s.b = popup(Rect2(200, 100, 50, 50), "b");
		s.c->grab_focus();
		s.a->show_modal();
		s.b->show_modal();
		s.d->grab_focus();
		return s;
	}
};

} // namespace

TEST_F(ControlLifecycleTest, RootControlsFollowTheViewportAndTopLevelOnesDoNot) {
	// A plain Node has no rect, so the control below it is laid out against the viewport.
	Node *plain = add<Node>(root());
	Control *under_node = add<Control>(plain);
	under_node->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	Control *top = add<Control>(root());
	top->set_as_toplevel(true);
	top->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	EXPECT_EQ(under_node->get_size(), Size2(400, 300));
	EXPECT_EQ(top->get_size(), Size2(400, 300));
	root()->set_size_override(true, Size2(500, 350));
	EXPECT_EQ(under_node->get_size(), Size2(500, 350));
	EXPECT_EQ(top->get_size(), Size2(400, 300)); // anchored once, never re-laid out
	// The point lies outside the old 400x300 area, so it hits only a control that followed the
	// resize.
	EXPECT_EQ(gui()->_gui_find_control(Vector2(450, 320)), under_node);
}

TEST_F(ControlLifecycleTest, A2DNodeBetweenControlsIsPassedForThemesButIsTheLayoutParent) {
	Control *outer = placed(root(), Rect2(0, 0, 100, 100));
	Node2D *between = add<Node2D>(outer);
	Control *inner = add<Control>(between);
	Ref<Theme> theme;
	theme.instance();
	outer->set_theme(theme);
	// The direct parent is a Node2D, so there is no parent control, yet the theme lookup goes on
	// past it to outer.
	EXPECT_EQ(inner->get_parent_control(), nullptr);
	EXPECT_EQ(inner->get_theme_owner(), outer);
	EXPECT_EQ(inner->get_parent_area_size(), Size2()); // the 2D node's empty rect
}

TEST_F(ControlLifecycleTest, AControlRightUnderATopLevelOneIsASubwindowOfItsOwn) {
	Probe *panel = placed<Probe>(root(), Rect2(0, 0, 50, 50));
	panel->set_as_toplevel(true);
	panel->clips = true; // hides every child outside its own rect
	// It covers (100, 100) to (120, 120), wholly outside the panel's 50x50 rect, so a search that
	// went through the panel would not find it.
	Probe *inside = placed<Probe>(panel, Rect2(100, 100, 20, 20));
	Probe *deeper = placed<Probe>(inside, Rect2(0, 0, 5, 5));
	// Searched as a window of its own, not through the clipping panel.
	EXPECT_EQ(gui()->_gui_find_control(Vector2(110, 110)), inside);
	// deeper spans global 100 to 105 on both axes, so it takes (102, 102), while (110, 110) above
	// falls to inside alone.
	EXPECT_EQ(gui()->_gui_find_control(Vector2(102, 102)), deeper);
	EXPECT_EQ(deeper->get_parent_control(), inside);
}

TEST_F(ControlLifecycleTest, LeavingTheTreeDropsTheFocusSilentlyHidingTellsTheControl) {
	Probe *a = placed<Probe>(root(), Rect2(0, 0, 10, 10));
	a->watch("focus_exited");
	a->grab_focus();
	EXPECT_EQ(focus(), a);
	// Drops the FOCUS_ENTER entry that grab_focus() logged, so that whatever follows comes from
	// the removal.
	a->log.clear();
	root()->remove_child(a);
	EXPECT_EQ(focus(), nullptr);
	// Neither notification nor signal arrives, so cleanup tied to losing the focus does not run
	// when a control is removed.
	EXPECT_TRUE(a->log.empty());
	root()->add_child(a);
	a->grab_focus();
	a->log.clear();
	a->hide();
	EXPECT_EQ(focus(), nullptr);
	// The order is part of the check: the notification reaches Probe before the signal is emitted.
	EXPECT_EQ(a->log, (std::vector<std::string>{ "FOCUS_EXIT", "focus_exited" }));
	// The window manager's unfocus request releases it too.
	a->show();
	a->grab_focus();
	root()->propagate_notification(Node::NOTIFICATION_WM_UNFOCUS_REQUEST);
	EXPECT_EQ(focus(), nullptr);
	memdelete(a);
}

TEST_F(ControlLifecycleTest, HidingAModalHandsTheFocusBackLeavingTheCanvasDoesNot) {
	Probe *c = placed<Probe>(root(), Rect2(0, 0, 10, 10), "c");
	Probe *d = placed<Probe>(root(), Rect2(20, 0, 10, 10), "d");
	Probe *a = popup(Rect2(100, 100, 50, 50), "a");
	c->grab_focus();
	a->show_modal();
	EXPECT_EQ(gui()->get_modal_stack_top(), a);
	EXPECT_EQ(a->get_index(), root()->get_child_count() - 1); // raised
	// Moves the focus off c, since otherwise its return could not be told from it never having
	// left.
	d->grab_focus();
	a->hide();
	EXPECT_FALSE(gui()->has_modal_stack());
	EXPECT_EQ(focus(), c);

	a->show_modal();
	d->grab_focus();
	// Removal takes the modal entry away but skips the hand-back, so d keeps the focus although c
	// was recorded.
	root()->remove_child(a);
	EXPECT_FALSE(gui()->has_modal_stack());
	EXPECT_EQ(focus(), d);
	// A removed node has no parent to free it, so the test must.
	memdelete(a);
}

TEST_F(ControlLifecycleTest, ANewerModalInheritsTheFocusToReturn) {
	Stacked s = stacked();
	Probe *c = s.c, *d = s.d, *a = s.a, *b = s.b;
	a->hide(); // b now returns c
	// a was not on top, so its going moves no focus yet. The hand-back waits until b, the last
	// modal, is hidden.
	EXPECT_EQ(focus(), d);
	b->hide();
	EXPECT_EQ(focus(), c);

	// A remembered control freed meanwhile: no focus change.
	Probe *gone = placed<Probe>(root(), Rect2(40, 0, 10, 10), "gone");
	gone->grab_focus();
	a->show_modal();
	// The focus leaves gone before it is deleted, so the deletion itself does not clear the focus
	// and d can be checked below.
	d->grab_focus();
	memdelete(gone);
	a->hide();
	EXPECT_EQ(focus(), d);
}

TEST_F(ControlLifecycleTest, ShowModalAgainPushesOnTopAndRecordsTheFocusAnew) {
	Stacked s = stacked();
	Probe *c = s.c, *d = s.d, *a = s.a, *b = s.b;
	a->show_modal(); // hidden (its entry goes), shown again on top
	EXPECT_EQ(gui()->get_modal_stack_top(), a);
	EXPECT_TRUE(a->is_visible());
	a->hide();
	// The second showing recorded d, the focus at that moment, in place of c from the first.
	EXPECT_EQ(focus(), d);
	errors.clear();
	c->show_modal(); // not a subwindow
	EXPECT_EQ(errors.count(), 1u);
	// a left the stack when it was hidden and c never got onto it, which leaves b, still open, on
	// top.
	EXPECT_EQ(gui()->get_modal_stack_top(), b);
}

TEST_F(ControlLifecycleTest, CancelClosesTheTopModalUnlessExclusiveAndAClosingClickMayStop) {
	ActionInput actions;
	Probe *below = placed<Probe>(root(), Rect2(0, 0, 400, 300), "below");
	// Without this a click would also give below the focus and add FOCUS_ENTER to the log that is
	// compared at the end.
	below->set_focus_mode(Control::FOCUS_NONE);
	Probe *a = popup(Rect2(100, 100, 50, 50), "a");
	Probe *b = popup(Rect2(200, 100, 50, 50), "b");
	a->watch("modal_closed");
	a->show_modal();
	b->show_modal(true);
	// Only the top modal is asked: b is exclusive and stays, and a beneath it is not closed in its
	// place.
	tree->input_event(ActionInput::key(KEY_ESCAPE, true));
	EXPECT_TRUE(b->is_visible()); // exclusive: stays
	b->hide();
	tree->input_event(ActionInput::key(KEY_ESCAPE, true));
	EXPECT_FALSE(a->is_visible());
	EXPECT_EQ(a->log, (std::vector<std::string>{ "modal_closed" }));
	EXPECT_TRUE(tree->is_input_handled());
	// A modal whose closing click must not pass consumes it.
	a->set_pass_on_modal_close_click(false);
	a->show_modal();
	// A modal is not closed by a click in the same frame it was shown, so the count of drawn
	// frames has to advance before the button goes down.
	Engine::get_singleton()->_add_frame_drawn();
	// (10, 10) is outside a, which starts at (100, 100), but inside below, which fills the
	// viewport and would log the press if it were passed on.
	button(Vector2(10, 10), BUTTON_LEFT, true);
	EXPECT_FALSE(a->is_visible());
	EXPECT_TRUE(below->log.empty());
	// Ends the first click so that the next press is a new one. below never got that press and
	// does not log this release either, so its log later holds a single "press".
	button(Vector2(10, 10), BUTTON_LEFT, false);
	a->set_pass_on_modal_close_click(true);
	a->show_modal();
	Engine::get_singleton()->_add_frame_drawn();
	button(Vector2(10, 10), BUTTON_LEFT, true);
	EXPECT_EQ(below->log, (std::vector<std::string>{ "press" }));
}

TEST_F(ControlLifecycleTest, MovingAControlReordersTheViewportsLists) {
	Control *a = placed(root(), Rect2(0, 0, 50, 50), "a");
	Control *b = placed(root(), Rect2(0, 0, 50, 50), "b");
	// Both rects are equal, so only the order decides: the later sibling is on top and is found
	// first.
	EXPECT_EQ(gui()->_gui_find_control(Vector2(10, 10)), b);
	root()->move_child(a, root()->get_child_count() - 1);
	EXPECT_EQ(gui()->_gui_find_control(Vector2(10, 10)), a);
	Control *p = placed(root(), Rect2(100, 100, 50, 50), "p");
	Control *q = placed(root(), Rect2(100, 100, 50, 50), "q");
	p->set_as_toplevel(true);
	q->set_as_toplevel(true);
	EXPECT_EQ(gui()->_gui_find_control(Vector2(110, 110)), q);
	// Top-level controls are ordered among themselves, and raise() must update that order as well
	// as the child index.
	p->raise();
	EXPECT_EQ(gui()->_gui_find_control(Vector2(110, 110)), p);
}

TEST_F(ControlLifecycleTest, HitTestingTakesTheLeftAndTopEdgesOnly) {
	Control *c = placed(root(), Rect2(0, 0, 100, 50));
	struct Case {
		Point2 point;
		bool inside;
	};
	// The rect is half-open: 0 <= x < 100 and 0 <= y < 50. So x = 99.5 is inside, while x = 100
	// and y = 50 are already out.
	const Case cases[] = { { Point2(0, 0), true }, { Point2(99.5f, 49.5f), true }, { Point2(100, 10), false }, { Point2(10, 50), false }, { Point2(-0.1f, 10), false } };
	for (const Case &k : cases) {
		EXPECT_EQ(c->has_point(k.point), k.inside) << k.point.x << "," << k.point.y;
	}
	Control *empty = placed(root(), Rect2(0, 0, 0, 0));
	// With a zero size the test 0 < 0 fails, so not even the origin belongs to the control.
	EXPECT_FALSE(empty->has_point(Point2()));
	EXPECT_FALSE(c->clips_input());
	c->set_tooltip("tip");
	// The base control ignores the point, so one far outside its rect gets the same text.
	EXPECT_EQ(c->get_tooltip(Point2(1000, 1000)), "tip");
}

TEST_F(ControlLifecycleTest, InputSettingsRefuseValuesOutsideTheirSets) {
	Control *c = add<Control>(root());
	errors.clear();
	// Each value is the first one past its set, such as 3 where 0 to 2 are valid. Each call
	// reports one error and leaves the old setting in place, as the getters below confirm.
	c->set_mouse_filter(Control::MouseFilter(3));
	c->set_default_cursor_shape(Control::CURSOR_MAX);
	c->set_focus_mode(Control::FocusMode(3));
	c->set_margin(Margin(4), 10);
	EXPECT_EQ(errors.count(), 4u);
	EXPECT_TRUE(errors.has("Index p_filter = 3 is out of bounds (3 = 3)."));
	EXPECT_TRUE(errors.has("Index (int)p_margin = 4 is out of bounds (4 = 4)."));
	EXPECT_TRUE(errors.has_from("set_focus_mode", "Index (int)p_focus_mode = 3 is out of bounds (3 = 3).")) << errors.last();
	EXPECT_EQ(c->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
	EXPECT_EQ(c->get_default_cursor_shape(), Control::CURSOR_ARROW);
	EXPECT_EQ(c->get_focus_mode(), Control::FOCUS_NONE);
	c->set_default_cursor_shape(Control::CURSOR_HELP);
	EXPECT_EQ(c->get_cursor_shape(Point2(-5, -5)), Control::CURSOR_HELP);
	// Accepting outside the tree changes nothing.
	Control *loose = memnew(Control);
	loose->accept_event();
	EXPECT_FALSE(gui()->is_key_event_accepted());
	errors.clear();
	loose->grab_focus();
	loose->release_focus();
	EXPECT_EQ(loose->get_focus_owner(), nullptr);
	// One error each from grab_focus(), release_focus() and get_focus_owner(), while
	// accept_event() ran before the count was cleared.
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_TRUE(errors.has_from("get_focus_owner", "Condition \"!is_inside_tree()\" is true. Returned: __null")) << errors.last();
	memdelete(loose);
}

TEST_F(ControlLifecycleTest, DragAndDropAreForwardedWhileTheTargetLives) {
	Control *source = placed(root(), Rect2(0, 0, 10, 10));
	DropTarget *target = add<DropTarget>(root());
	EXPECT_EQ(source->get_drag_data(Point2(1, 2)), Variant());
	source->set_drag_forwarding(target);
	EXPECT_EQ(source->get_drag_data(Point2(1, 2)), Variant(Point2(2, 4)));
	EXPECT_EQ(target->asked_by, source);
	EXPECT_TRUE(source->can_drop_data(Point2(), "ok"));
	EXPECT_FALSE(source->can_drop_data(Point2(), "no"));
	source->drop_data(Point2(), 42);
	EXPECT_EQ(target->dropped, Variant(42));
	// source must cope with its target being freed: later requests fall back to the unforwarded
	// answers, empty data and a refused drop.
	memdelete(target);
	EXPECT_EQ(source->get_drag_data(Point2(1, 2)), Variant()); // asked of its own script, which it lacks
	EXPECT_FALSE(source->can_drop_data(Point2(), "ok"));
	errors.clear();
	// Empty data cannot start a drag, which gives the first of the two errors. The preview, set
	// with no drag running, gives the second.
	source->force_drag(Variant(), nullptr);
	Control *preview = memnew(Control);
	source->set_drag_preview(preview); // refused outside a drag: the caller still owns it
	EXPECT_EQ(errors.count(), 2u);
	memdelete(preview);
	EXPECT_FALSE(root()->gui_is_dragging());
}

} // namespace QV_TEST_UNIT
