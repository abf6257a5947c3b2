// Popup: the showing sequence and its one report of the end, placement
// (centred, clamped, by ratio, at minimum size), keeping inside the
// viewport, closing by the viewport (outside click, "ui_cancel", exclusive),
// focus handed back; PopupPanel's fitting of its children.

#include "core/os/engine.h"
#include "scene/gui/popup.h"
#include "tests/scene/gui/popup_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Logs the two popup notifications into the tape, beside the signals.
class LoggedPopup : public Popup {
	QVCLASS(LoggedPopup, Popup);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_POST_POPUP) {
			log->entries.push_back("POST_POPUP");
		} else if (p_what == NOTIFICATION_POPUP_HIDE) {
			log->entries.push_back("POPUP_HIDE");
		}
	}
	// A hook of the class rather than a notification; logging it separately shows that it runs
	// before POST_POPUP.
	void _post_popup() override { log->entries.push_back("_post_popup"); }

public:
	// Borrowed, never freed here. It has to be set before the popup is shown or hidden, since the
	// handlers above use it directly.
	SignalTape *log = nullptr;
	// After changing it, tests call minimum_size_changed() and flush() so that the popup takes up
	// the new value before it is measured.
	Size2 minimum;
	Size2 get_minimum_size() const override { return minimum; }
};

class PopupTest : public PopupFixture {
protected:
	LoggedPopup *popup = nullptr;

	void SetUp() override {
		PopupFixture::SetUp();
		register_classes<LoggedPopup>();
		// The expected placements are worked out from this size.
		root()->set_size(Size2(1024, 600));
		popup = make_popup();
	}
	// Hangs the popup under p_parent, or under the root when that is null. The log and the watches
	// are attached before add_child, so that anything sent on entering the tree is recorded too.
	LoggedPopup *make_popup(Node *p_parent = nullptr) {
		LoggedPopup *p = memnew(LoggedPopup);
		p->log = tape;
		tape->watch(p, "about_to_show", 0);
		tape->watch(p, "popup_hide", 0);
		(p_parent ? p_parent : root())->add_child(p);
		return p;
	}
};

} // namespace

TEST_F(PopupTest, ANewPopupIsHiddenTopLevelAndSilent) {
	Popup *fresh = memnew(Popup);
	EXPECT_FALSE(fresh->is_visible());
	EXPECT_TRUE(fresh->is_set_as_toplevel());
	EXPECT_FALSE(fresh->is_exclusive());
	root()->add_child(fresh);
	EXPECT_FALSE(fresh->is_visible());
	// Stored visible: hidden on entering, and nothing reported.
	popup->get_parent()->remove_child(popup);
	popup->show();
	root()->add_child(popup);
	EXPECT_FALSE(popup->is_visible());
	// The tape has not been emptied since SetUp, so this covers the popup's first entry into the
	// tree as well.
	EXPECT_TRUE(tape->entries.empty());
}

TEST_F(PopupTest, AShowingRunsItsSequenceAndEndsOnce) {
	popup->popup(Rect2(10, 20, 100, 50));
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "about_to_show", "_post_popup", "POST_POPUP" }));
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(root()->get_modal_stack_top(), popup);
	EXPECT_EQ(popup->get_rect(), Rect2(10, 20, 100, 50));
	// Shown again while shown: the first showing ends inside show_modal.
	popup->popup();
	// The second about_to_show comes before the end of the first showing, so a listener cannot
	// take popup_hide to mean that the popup is now closed.
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "about_to_show", "POPUP_HIDE", "popup_hide", "_post_popup", "POST_POPUP" }));
	popup->hide();
	// A second hide must add nothing; the tape below holds a single end.
	popup->hide();
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "POPUP_HIDE", "popup_hide" }));
	EXPECT_EQ(root()->get_modal_stack_top(), nullptr);

	// Leaving the tree ends it once; it keeps its flag and is hidden, silently, on coming back.
	popup->popup();
	tape->take();
	root()->remove_child(popup);
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "POPUP_HIDE", "popup_hide" }));
	EXPECT_TRUE(popup->is_visible());
	root()->add_child(popup);
	EXPECT_FALSE(popup->is_visible());
	// It was already hidden on entering, so leaving again has no showing to end.
	root()->remove_child(popup);
	EXPECT_TRUE(tape->take().empty());
	memdelete(popup);
}

// A handler of the end of the showing frees the popup there and then: the
// hiding that sent it stops touching the popup, and the popup is gone.
TEST_F(PopupTest, APopupFreedByItsOwnHideSignalIsGone) {
	popup->popup();
	// The pointer dangles once the handler has run; the id can still be looked up, and gives null
	// for a freed object.
	const ObjectID id = popup->get_instance_id();
	tape->on_record = [&](const std::string &p_entry) {
		if (p_entry == "popup_hide") {
			memdelete(popup);
		}
	};
	popup->hide();
	// Cleared so that no later entry runs the handler on the freed popup.
	tape->on_record = nullptr;
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(root()->get_modal_stack_top(), nullptr);
	frame();
}

TEST_F(PopupTest, HidingAnAncestorDoesNotEndTheShowing) {
	Control *holder = add<Control>(root());
	LoggedPopup *inner = make_popup(holder);
	inner->popup();
	tape->take();
	holder->hide();
	// The popup is top-level, so the hidden holder does not count for its visibility in the tree.
	EXPECT_TRUE(inner->is_visible_in_tree());
	EXPECT_TRUE(tape->entries.empty());
}

// When show_modal refuses (outside the tree, or no window of its viewport)
// the popup stays hidden but the rest of the showing runs, and its end is
// reported when the popup, in the tree, is later shown and hidden.
TEST_F(PopupTest, ARefusedShowingStillRunsAndEndsWhenHiddenInTheTree) {
	const std::vector<std::string> started{ "about_to_show", "_post_popup", "POST_POPUP" };
	const std::vector<std::string> ended{ "POPUP_HIDE", "popup_hide" };

	LoggedPopup *loose = memnew(LoggedPopup);
	loose->log = tape;
	tape->watch(loose, "about_to_show", 0);
	tape->watch(loose, "popup_hide", 0);
	loose->popup_centered(Size2(10, 10));
	EXPECT_TRUE(errors.has("Condition \"!is_inside_tree()\" is true."));
	EXPECT_EQ(tape->take(), started);
	EXPECT_FALSE(loose->is_visible());
	root()->add_child(loose);
	EXPECT_TRUE(tape->take().empty());
	// A plain show() sends no about_to_show, yet the hide() after it reports the end that the
	// refused showing left open.
	loose->show();
	loose->hide();
	EXPECT_EQ(tape->take(), ended);

	LoggedPopup *inner = memnew(LoggedPopup);
	inner->log = tape;
	// Has to come before add_child, which is why make_popup() is not used: entering the tree as an
	// ordinary child leaves the popup without a window of its own.
	inner->set_as_toplevel(false);
	tape->watch(inner, "about_to_show", 0);
	tape->watch(inner, "popup_hide", 0);
	root()->add_child(inner);
	inner->popup_centered(Size2(10, 10));
	EXPECT_TRUE(errors.has("Condition \"!data.SI\" is true."));
	EXPECT_EQ(tape->take(), started);
	EXPECT_FALSE(inner->is_visible());
	inner->show();
	inner->hide();
	EXPECT_EQ(tape->take(), ended);
}

TEST_F(PopupTest, PlacementInTheViewport) {
	struct Case {
		const char *what;
		Size2 viewport;
		Size2 minimum;
		std::function<void(Popup *)> show;
		Rect2 expected;
	};
	// Centring halves the space left and rounds down: (1024 - 200) / 2 = 412, and 412.5 in the
	// 1025 wide viewport also gives 412. The default ratio is 0.75, so 1024 x 600 gives 768 x 450;
	// the same ratio caps the clamped width of 2000 at 768. With a minimum width of 160,
	// popup_centered gives (1024 - 160) / 2 = 432, while popup keeps the x it was given. A right
	// edge at 900 + 200 = 1100 is 76 too far, so x becomes 824; a popup wider than the viewport
	// starts at 0.
	const Case cases[] = {
		{ "centred", Size2(1024, 600), Size2(), [](Popup *p) { p->popup_centered(Size2(200, 100)); }, Rect2(412, 250, 200, 100) },
		{ "centred, odd viewport", Size2(1025, 601), Size2(), [](Popup *p) { p->popup_centered(Size2(200, 100)); }, Rect2(412, 250, 200, 100) },
		{ "centred at its size", Size2(1024, 600), Size2(), [](Popup *p) { p->set_size(Size2(100, 40)); p->popup_centered(); }, Rect2(462, 280, 100, 40) },
		{ "no area keeps the rect", Size2(1024, 600), Size2(), [](Popup *p) { p->set_position(Vector2(5, 6)); p->set_size(Size2(30, 20)); p->popup_centered(Size2(300, 0)); }, Rect2(5, 6, 30, 20) },
		{ "ratio", Size2(1024, 600), Size2(), [](Popup *p) { p->popup_centered_ratio(); }, Rect2(128, 75, 768, 450) },
		{ "ratio 0.5", Size2(1001, 601), Size2(), [](Popup *p) { p->popup_centered_ratio(0.5); }, Rect2(250, 150, 500, 300) },
		{ "clamped", Size2(1024, 600), Size2(), [](Popup *p) { p->popup_centered_clamped(Size2(2000, 100)); }, Rect2(128, 250, 768, 100) },
		{ "larger than asked stays centred", Size2(1024, 600), Size2(160, 50), [](Popup *p) { p->popup_centered(Size2(100, 50)); }, Rect2(432, 275, 160, 50) },
		{ "popup does not re-centre", Size2(1024, 600), Size2(160, 50), [](Popup *p) { p->popup(Rect2(462, 275, 100, 50)); }, Rect2(462, 275, 160, 50) },
		{ "at a minimum size", Size2(1024, 600), Size2(), [](Popup *p) { p->set_size(Size2(10, 10)); p->popup_centered_minsize(Size2(100, 60)); }, Rect2(462, 270, 100, 60) },
		{ "pushed back from the right", Size2(1024, 600), Size2(), [](Popup *p) { p->popup(Rect2(900, 10, 200, 10)); }, Rect2(824, 10, 200, 10) },
		{ "wider than the viewport", Size2(1024, 600), Size2(), [](Popup *p) { p->popup(Rect2(300, 10, 1100, 10)); }, Rect2(0, 10, 1100, 10) },
	};
	for (const Case &c : cases) {
		root()->set_size(c.viewport);
		popup->minimum = c.minimum;
		// One popup serves all the cases, so a custom minimum left by one must not enlarge the
		// next.
		popup->set_custom_minimum_size(Size2());
		popup->minimum_size_changed();
		flush();
		c.show(popup);
		EXPECT_EQ(popup->get_rect(), c.expected) << c.what;
		popup->hide();
	}
}

TEST_F(PopupTest, FixSizeCountsTheCanvasOffsetAndTheScale) {
	root()->set_canvas_transform(Transform2D(0, Vector2(100, 0)));
	popup->popup(Rect2(800, 10, 200, 10));
	// On screen the right edge is at 800 + 100 + 200 = 1100, 76 past 1024, so x drops to 724.
	EXPECT_EQ(popup->get_position().x, 724);
	root()->set_canvas_transform(Transform2D());
	popup->set_scale(Vector2(2, 2));
	popup->popup(Rect2(700, 10, 200, 10));
	// The scale doubles the width: 700 + 2 * 200 = 1100, again 76 too far. The canvas offset was
	// reset first so that the scale is tested alone.
	EXPECT_EQ(popup->get_position().x, 624);
}

TEST_F(PopupTest, SetAsMinsizeFitsTheVisibleChildren) {
	Control *a = placed(popup, Rect2(10, 5, 0, 0));
	a->set_custom_minimum_size(Size2(50, 20));
	Control *hidden = add<Control>(popup);
	hidden->set_custom_minimum_size(Size2(500, 500));
	hidden->hide();
	Control *top = add<Control>(popup);
	top->set_as_toplevel(true);
	top->set_custom_minimum_size(Size2(30, 40));
	popup->set_as_minsize();
	// The larger reach on each axis: the first child ends at (10 + 50, 5 + 20) = (60, 25), the
	// top-level one at (30, 40). The hidden child's 500 is left out.
	EXPECT_EQ(popup->get_size(), Size2(60, 40));
	LoggedPopup *empty = make_popup();
	empty->minimum = Size2(7, 9);
	empty->minimum_size_changed();
	flush();
	// With no children to fit, the popup's own minimum is used.
	empty->set_as_minsize();
	EXPECT_EQ(empty->get_size(), Size2(7, 9));
}

// The viewport closes a non-exclusive popup on an outside click (not in the
// frame it was shown in, not with the wheel) and on "ui_cancel", and the
// focus goes back to the control that had it.
TEST_F(PopupTest, TheViewportClosesANonExclusivePopup) {
	Control *field = placed(root(), Rect2(0, 0, 50, 50));
	field->set_focus_mode(Control::FOCUS_ALL);
	// Takes the focus from the field when the popup shows, so that there is a focus to hand back.
	Control *inside = placed(popup, Rect2(0, 0, 20, 20));
	inside->set_focus_mode(Control::FOCUS_ALL);
	struct Case {
		const char *what;
		bool exclusive;
		bool next_frame;
		std::function<void()> act;
		bool closed;
	};
	const Case cases[] = {
		{ "outside click", false, true, [this]() { click(Vector2(500, 500)); }, true },
		{ "outside click in the showing frame", false, false, [this]() { click(Vector2(500, 500)); }, false },
		{ "outside wheel", false, true, [this]() { click(Vector2(500, 500), BUTTON_WHEEL_UP); }, false },
		{ "inside click", false, true, [this]() { click(Vector2(215, 215)); }, false },
		{ "ui_cancel", false, true, [this]() { key(KEY_ESCAPE); }, true },
		{ "exclusive, outside click", true, true, [this]() { click(Vector2(500, 500)); }, false },
		{ "exclusive, ui_cancel", true, true, [this]() { key(KEY_ESCAPE); }, false },
	};
	for (const Case &c : cases) {
		field->grab_focus();
		popup->set_exclusive(c.exclusive);
		popup->popup(Rect2(200, 200, 100, 100));
		EXPECT_TRUE(inside->has_focus()) << c.what;
		// Drops the showing's entries, and the end of the previous case if it had stayed open.
		tape->take();
		if (c.next_frame) {
			// Moves the frame count on; otherwise the click would fall in the showing frame and be
			// ignored for that reason.
			Engine::get_singleton()->_add_frame_drawn();
		}
		c.act();
		EXPECT_EQ(!popup->is_visible(), c.closed) << c.what;
		if (c.closed) {
			EXPECT_EQ(tape->take(), (std::vector<std::string>{ "POPUP_HIDE", "popup_hide" })) << c.what;
			EXPECT_TRUE(field->has_focus()) << c.what;
		}
		popup->hide();
	}
}

TEST_F(PopupTest, AnExclusivePopupConsumesTheOutsideClick) {
	Control *below = placed(root(), Rect2(400, 400, 200, 200));
	below->set_focus_mode(Control::FOCUS_CLICK);
	popup->set_exclusive(true);
	popup->popup(Rect2(10, 10, 50, 50));
	Engine::get_singleton()->_add_frame_drawn();
	click(Vector2(500, 500));
	EXPECT_TRUE(popup->is_visible());
	// The click at (500, 500) lies within this control, which would have taken the focus had the
	// click reached it.
	EXPECT_FALSE(below->has_focus());
}

TEST_F(PopupTest, ScriptInterface) {
	EXPECT_TRUE(ClassDB::is_parent_class("Popup", "Control"));
	// Scripts can see these values, so they have to stay as they are.
	EXPECT_EQ(int(ClassDB::get_integer_constant("Popup", "NOTIFICATION_POST_POPUP")), 80);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Popup", "NOTIFICATION_POPUP_HIDE")), 81);
	popup->set("popup_exclusive", true);
	EXPECT_TRUE(popup->is_exclusive());
	Array args;
	args.push_back(Size2(200, 100));
	popup->callv("popup_centered", args);
	EXPECT_EQ(popup->get_rect(), Rect2(412, 250, 200, 100));
	for (const char *cls : { "PopupPanel", "PopupDialog" }) {
		EXPECT_TRUE(ClassDB::can_instance(cls)) << cls;
		EXPECT_TRUE(ClassDB::is_parent_class(cls, "Popup")) << cls;
	}
}

TEST_F(PopupTest, APanelFitsItsChildrenInsideItsBox) {
	PopupPanel *p = memnew(PopupPanel);
	p->add_style_override("panel", RecordingBox::make(4, 6, 8, 10));
	root()->add_child(p);
	// The box's margins alone: 4 + 8 = 12 wide and 6 + 10 = 16 high.
	EXPECT_EQ(p->get_minimum_size(), Size2(12, 16));
	Control *a = add<Control>(p);
	a->set_custom_minimum_size(Size2(100, 20));
	Control *b = add<Control>(p);
	b->set_custom_minimum_size(Size2(50, 40));
	b->hide(); // counted and laid out all the same
	Control *top = add<Control>(p);
	top->set_as_toplevel(true);
	top->set_custom_minimum_size(Size2(900, 900));
	top->set_position(Vector2(1, 2));
	// The widest child plus the margins is 100 + 12, the tallest 40 + 16. The top-level child's
	// 900 is ignored, unlike in set_as_minsize().
	EXPECT_EQ(p->get_minimum_size(), Size2(112, 56));
	p->popup_centered(Size2(10, 10));
	EXPECT_EQ(p->get_size(), Size2(112, 56));
	// The children share one area, so this one gets the other's height of 40.
	EXPECT_EQ(a->get_rect(), Rect2(4, 6, 100, 40));
	EXPECT_EQ(b->get_rect(), Rect2(4, 6, 100, 40));
	EXPECT_EQ(top->get_position(), Vector2(1, 2));
	p->set_size(Size2(200, 100));
	// 200 - 12 = 188 and 100 - 16 = 84.
	EXPECT_EQ(a->get_rect(), Rect2(4, 6, 188, 84));
	// A later child keeps its rect until the size changes.
	Control *late = placed(p, Rect2(1, 1, 5, 5));
	EXPECT_EQ(late->get_rect(), Rect2(1, 1, 5, 5));
}

TEST_F(PopupTest, ADialogPopupDrawsItsBoxAndLeavesItsChildren) {
	PopupDialog *d = memnew(PopupDialog);
	Ref<RecordingBox> box = RecordingBox::make(4, 6, 8, 10);
	d->add_style_override("panel", box);
	root()->add_child(d);
	Control *child = placed(d, Rect2(3, 3, 5, 5));
	d->popup(Rect2(10, 10, 60, 40));
	frame();
	EXPECT_EQ(child->get_rect(), Rect2(3, 3, 5, 5));
	// Unlike PopupPanel, the dialog adds neither the box's margins nor its child to its minimum
	// size.
	EXPECT_EQ(d->get_minimum_size(), Size2());
	ASSERT_FALSE(box->drawn.empty());
	// The box may be drawn more than once, so the last drawing is the one compared.
	EXPECT_EQ(box->drawn.back(), Rect2(0, 0, 60, 40));
}

} // namespace QV_TEST_UNIT
