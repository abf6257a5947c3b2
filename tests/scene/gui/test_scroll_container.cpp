// The scroll container: content laid out against the area left by the
// "bg" box and the bars, the bars shown only while the content is larger
// (pages reduced by the other bar, no overlap in the corner), values kept
// by a hidden bar, the wheel (handed outward at the ends) and shifted
// wheel, touch-style drags with their dead zone and inertia, script
// scrolling ending a drag, and following the focus.

#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Records the wheel events that climb to it and the scroll signals and
// notifications it sees.
class WheelCatcher : public Control {
	QVCLASS(WheelCatcher, Control);

	void _on(const String &p_what) { log.push_back(p_what.utf8().get_data()); }

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SCROLL_BEGIN) {
			log.push_back("SCROLL_BEGIN");
		} else if (p_what == NOTIFICATION_SCROLL_END) {
			log.push_back("SCROLL_END");
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("_gui_input", &WheelCatcher::_gui_input);
		ClassDB::bind_method("_on", &WheelCatcher::_on);
	}

public:
	std::vector<std::string> log;
	void _gui_input(const Ref<InputEvent> &p_event) override {
		if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
			log.push_back("wheel " + std::to_string(mb->get_button_index()));
		}
	}
};

class ScrollContainerTest : public GuiFixture {
protected:
	WheelCatcher *parent = nullptr;
	ScrollContainer *sc = nullptr;
	Ref<RecordingBox> bg;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<WheelCatcher>();
		parent = placed<WheelCatcher>(root(), Rect2(0, 0, 300, 300), "parent");
		// Bars 10 pixels thick; a "bg" box with 2-pixel margins.
		Ref<Theme> theme;
		theme.instance();
		const Ref<RecordingBox> plain = RecordingBox::make(0, 0, 0, 0);
		for (const char *type : { "HScrollBar", "VScrollBar" }) {
			theme->set_icon("increment", type, texture(10, 10));
			theme->set_icon("decrement", type, texture(10, 10));
			theme->set_stylebox("scroll", type, plain);
			theme->set_stylebox("grabber", type, plain);
		}
		bg = RecordingBox::make(2, 2, 2, 2);
		theme->set_stylebox("bg", "ScrollContainer", bg);
		parent->set_theme(theme);
		sc = placed<ScrollContainer>(parent, Rect2(0, 0, 100, 80), "sc");
	}
	// Content that logs the scroll notifications reaching it and the
	// container's scroll signals.
	WheelCatcher *logging_content(const Size2 &p_min) {
		WheelCatcher *c = content<WheelCatcher>(p_min);
		sc->connect("scroll_started", c, "_on", varray("scroll_started"));
		sc->connect("scroll_ended", c, "_on", varray("scroll_ended"));
		return c;
	}
	template <class T = Control>
	T *content(const Size2 &p_min, int p_flags = Control::SIZE_FILL) {
		T *c = add<T>(sc, "content");
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_flags);
		c->set_v_size_flags(p_flags);
		settle();
		return c;
	}
	// Sorts, draws and sorts again until the bars and the content agree.
	void settle() {
		for (int i = 0; i < 4; i++) {
			frame();
		}
	}
	HScrollBar *h() { return sc->get_h_scrollbar(); }
	VScrollBar *v() { return sc->get_v_scrollbar(); }
	Ref<InputEvent> left(bool p_pressed) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(p_pressed);
		return mb;
	}
	Ref<InputEvent> drag(const Vector2 &p_relative) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_relative(p_relative);
		mm->set_button_mask(BUTTON_MASK_LEFT);
		return mm;
	}
};

} // namespace

TEST_F(ScrollContainerTest, ContentThatFitsShowsNoBarAndExpandsToTheArea) {
	Control *c = content(Size2(50, 50));
	EXPECT_FALSE(h()->is_visible());
	EXPECT_FALSE(v()->is_visible());
	EXPECT_EQ(c->get_rect(), Rect2(2, 2, 50, 50));
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	settle();
	EXPECT_EQ(c->get_rect(), Rect2(2, 2, 96, 50));
	EXPECT_EQ(bg->drawn.back(), Rect2(0, 0, 100, 80));
	EXPECT_TRUE(sc->clips_input());
	EXPECT_EQ(sc->get_minimum_size(), Size2(4, 4)); // both axes scroll: only the box
}

TEST_F(ScrollContainerTest, BarsShowForTheLargerAxisWithPagesLessTheOtherBar) {
	Control *c = content(Size2(50, 200));
	EXPECT_TRUE(v()->is_visible());
	EXPECT_FALSE(h()->is_visible());
	EXPECT_EQ(v()->get_max(), 200);
	EXPECT_EQ(v()->get_page(), 76);
	EXPECT_EQ(v()->get_rect(), Rect2(90, 0, 10, 80));
	c->set_custom_minimum_size(Size2(200, 200));
	settle();
	EXPECT_TRUE(h()->is_visible());
	EXPECT_EQ(v()->get_page(), 66);
	EXPECT_EQ(h()->get_page(), 86);
	EXPECT_EQ(h()->get_rect(), Rect2(0, 70, 90, 10)); // stops where the vertical bar begins
	EXPECT_EQ(v()->get_rect(), Rect2(90, 0, 10, 70));
	// Scrolled, the content moves; a hidden bar keeps its value.
	sc->set_v_scroll(50);
	settle();
	EXPECT_EQ(c->get_position(), Vector2(2, -48));
	c->set_custom_minimum_size(Size2(200, 50));
	settle();
	EXPECT_FALSE(v()->is_visible());
	EXPECT_EQ(c->get_position().y, 2);
	EXPECT_EQ(sc->get_v_scroll(), 50);
	c->set_custom_minimum_size(Size2(200, 100));
	settle();
	EXPECT_EQ(sc->get_v_scroll(), 100 - 66); // back, re-clamped to the new range
}

TEST_F(ScrollContainerTest, ADisabledAxisPinsTheContentAndClaimsItsMinimum) {
	Control *c = content(Size2(200, 50));
	sc->set_enable_h_scroll(false);
	Control *hidden = add<Control>(sc);
	hidden->set_custom_minimum_size(Size2(10, 300)); // hidden, yet counted
	hidden->hide();
	settle();
	EXPECT_FALSE(h()->is_visible());
	EXPECT_EQ(c->get_position().x, 2);
	EXPECT_EQ(sc->get_minimum_size(), Size2(200 + 10 + 4, 4));
	EXPECT_EQ(sc->get_configuration_warning(), ""); // two content children, no words
}

TEST_F(ScrollContainerTest, TheWheelScrollsAndHandsTheEndsOutward) {
	content(Size2(200, 200));
	button(Vector2(50, 40), BUTTON_WHEEL_DOWN, true);
	EXPECT_DOUBLE_EQ(v()->get_value(), 66.0 / 8);
	EXPECT_TRUE(parent->log.empty());
	button(Vector2(50, 40), BUTTON_WHEEL_UP, true);
	button(Vector2(50, 40), BUTTON_WHEEL_UP, true); // at the top: nothing to move
	EXPECT_EQ(v()->get_value(), 0);
	EXPECT_EQ(parent->log, (std::vector<std::string>{ "wheel 4" }));
	button(Vector2(50, 40), BUTTON_WHEEL_DOWN, true, true, 2); // shift: sideways, twice a notch
	EXPECT_DOUBLE_EQ(h()->get_value(), 86.0 / 8 * 2);
	button(Vector2(50, 40), BUTTON_WHEEL_RIGHT, true);
	EXPECT_DOUBLE_EQ(h()->get_value(), 86.0 / 8 * 3);
}

TEST_F(ScrollContainerTest, OnAHiddenContainerOnlyTheWheelDownFollowsTheBarsOwnFlag) {
	content(Size2(50, 200));
	ASSERT_TRUE(v()->is_visible());
	sc->hide();
	ASSERT_FALSE(v()->is_visible_in_tree());
	Ref<InputEventMouseButton> wheel = new_event<InputEventMouseButton>();
	wheel->set_pressed(true);
	wheel->set_factor(1);
	wheel->set_button_index(BUTTON_WHEEL_DOWN);
	sc->_gui_input(wheel);
	EXPECT_DOUBLE_EQ(v()->get_value(), 76.0 / 8);
	wheel->set_button_index(BUTTON_WHEEL_UP); // up needs the bar visible in the tree
	sc->_gui_input(wheel);
	EXPECT_DOUBLE_EQ(v()->get_value(), 76.0 / 8);
}

TEST_F(ScrollContainerTest, DragsNeedTheTouchscreenHintAndCrossTheDeadZone) {
	ActionInput actions;
	WheelCatcher *c = logging_content(Size2(200, 300));
	sc->_gui_input(left(true));
	sc->_gui_input(drag(Vector2(0, -30)));
	EXPECT_EQ(v()->get_value(), 0); // no hint: no drag
	sc->_gui_input(left(false));

	actions.input->set_emulate_touch_from_mouse(true);
	sc->set_deadzone(20);
	sc->_gui_input(left(true));
	sc->_gui_input(drag(Vector2(0, -15)));
	EXPECT_EQ(v()->get_value(), 0);
	EXPECT_TRUE(c->log.empty());
	sc->_gui_input(drag(Vector2(0, -10.7f))); // past 20: only this motion applies
	EXPECT_EQ(c->log, (std::vector<std::string>{ "SCROLL_BEGIN", "scroll_started" }));
	EXPECT_FLOAT_EQ(v()->get_value(), 10.7f);
	EXPECT_EQ(sc->get_v_scroll(), 10);
	// Resting more than 0.1 s resamples the speed to nothing: the release
	// ends the drag without inertia.
	for (int i = 0; i < 10; i++) {
		tree->iteration(1.0f / 60);
	}
	sc->_gui_input(left(false));
	EXPECT_EQ(c->log, (std::vector<std::string>{ "SCROLL_BEGIN", "scroll_started", "scroll_ended", "SCROLL_END" }));
	EXPECT_FALSE(sc->is_physics_processing_internal());
}

TEST_F(ScrollContainerTest, InertiaLosesAThousandPixelsPerSecondAndScriptScrollingEndsIt) {
	ActionInput actions;
	actions.input->set_emulate_touch_from_mouse(true);
	WheelCatcher *c = logging_content(Size2(50, 3000));
	const float dt = 1.0f / 60;
	sc->_gui_input(left(true));
	tree->iteration(dt);
	sc->_gui_input(drag(Vector2(0, -30)));
	tree->iteration(dt); // 30 in one step: 1800 per second
	sc->_gui_input(left(false));
	const double v0 = v()->get_value();
	tree->iteration(dt);
	const double v1 = v()->get_value();
	tree->iteration(dt);
	const double v2 = v()->get_value();
	EXPECT_NEAR(v1 - v0, 1800.0 * dt, 1e-3);
	EXPECT_NEAR(v2 - v1, (1800.0 - 1000.0 * dt) * dt, 1e-3);
	sc->set_v_scroll(5);
	EXPECT_EQ(v()->get_value(), 5);
	EXPECT_FALSE(sc->is_physics_processing_internal());
	EXPECT_EQ(c->log.back(), "SCROLL_END");
	tree->iteration(dt);
	EXPECT_EQ(v()->get_value(), 5);
}

TEST_F(ScrollContainerTest, FollowingTheFocusBringsTheControlIntoView) {
	Control *c = content(Size2(80, 300));
	Control *low = placed(c, Rect2(0, 200, 50, 20), "low");
	Control *high = placed(c, Rect2(0, 10, 50, 20), "high");
	Control *tall = placed(c, Rect2(0, 100, 50, 150), "tall");
	for (Control *f : { low, high, tall }) {
		f->set_focus_mode(Control::FOCUS_ALL);
	}
	low->grab_focus();
	EXPECT_EQ(sc->get_v_scroll(), 0); // not following yet
	sc->set_follow_focus(true);
	high->grab_focus();
	// The content starts 2 down, inside the "bg" box.
	low->grab_focus(); // its bottom to the view's bottom: 2 + 220 - 80
	EXPECT_EQ(sc->get_v_scroll(), 142);
	settle();
	high->grab_focus(); // its top to the view's top: now at 2 - 142 + 10
	EXPECT_EQ(sc->get_v_scroll(), 12);
	settle();
	tall->grab_focus(); // taller than the view: its bottom to the view's bottom
	EXPECT_EQ(sc->get_v_scroll(), 12 + (2 - 12 + 250 - 80));
}

} // namespace QV_TEST_UNIT
