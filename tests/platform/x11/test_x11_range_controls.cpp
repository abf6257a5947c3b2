// The range controls under real input on the X11 platform: xdotool presses,
// drags, wheel turns and keys move a slider; clicks, typing and the wheel
// drive a spin box; a click on a scroll bar's track pages it.

#include "tests/platform/x11/x11_scene_suite.h"

#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "tests/scene/gui/action_input.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class X11RangeControls : public X11SceneSuite {
protected:
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		window = std::to_string(X11TestAccess::window());
	}
	template <class T>
	T *place(const Rect2 &p_rect) {
		T *c = memnew(T);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		tree->get_root()->add_child(c);
		return c;
	}
	void xdotool(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = { p_args[0], "--window", window };
		args.insert(args.end(), p_args.begin() + 1, p_args.end());
		run_tool(QV_XDOTOOL, args);
	}
	void pointer_to(float p_x, float p_y) { xdotool({ "mousemove", std::to_string(int(p_x)), std::to_string(int(p_y)) }); }
};

} // namespace

// The slider's travel is 100 pixels, one value unit each.
TEST_F(X11RangeControls, RealPressesDragsWheelAndKeysMoveASlider) {
	ActionInput actions;
	HSlider *s = place<HSlider>(Rect2(20, 20, 0, 20));
	const int gw = s->get_icon("grabber")->get_width();
	s->set_size(Vector2(100 + gw, 20));
	focus_game_window();
	const int x = 20 + gw / 2 + 30;
	pointer_to(x, 30);
	xdotool({ "mousedown", "1" });
	const double pressed = std::round(30 + gw / 2 - gw * 0.5); // the grabber's centre under the pointer
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == pressed; })) << s->get_value();
	pointer_to(x + 20, 30);
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == pressed + 20; })) << s->get_value();
	xdotool({ "mouseup", "1" });
	// Released: moving on drags no more, so the wheel's step is all that
	// is added.
	pointer_to(x + 40, 30);
	EXPECT_TRUE(s->has_focus());
	xdotool({ "click", "4" });
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == pressed + 21; })) << s->get_value();
	xdotool({ "key", "Left" });
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == pressed + 20; }));
	xdotool({ "key", "End" });
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == 100; }));
}

TEST_F(X11RangeControls, RealClicksTypingAndTheWheelDriveASpinBox) {
	ActionInput actions; // typed keys are also asked for the focus actions
	SpinBox *s = place<SpinBox>(Rect2(20, 80, 120, 40));
	s->set_value(50);
	focus_game_window();
	// The arrows are the icon at the right edge; the text field keeps
	// presses over the text for itself.
	const float arrows = 20 + 120 - s->get_icon("updown")->get_width() / 2;
	pointer_to(arrows, 85); // the upper half
	xdotool({ "click", "1" });
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == 51; }));
	EXPECT_TRUE(s->get_line_edit()->has_focus());
	pointer_to(arrows, 115); // the lower half
	xdotool({ "click", "3" });
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == 0; }));
	xdotool({ "key", "End", "BackSpace" }); // the field's caret starts at the beginning
	xdotool({ "type", "2*3+1" });
	xdotool({ "key", "Return" });
	EXPECT_TRUE(pump_until([&]() {
		MessageQueue::get_singleton()->flush(); // the entry is taken deferred
		return s->get_value() == 7;
	})) << String(s->get_line_edit()->get_text()).utf8().get_data();
	EXPECT_EQ(String(s->get_line_edit()->get_text()), "7");
	xdotool({ "click", "4" }); // the field has the focus: the wheel steps
	EXPECT_TRUE(pump_until([&]() { return s->get_value() == 8; }));
}

// The built-in theme's bars have arrows of no size: the track is all there
// is to click.
TEST_F(X11RangeControls, ARealClickOnAScrollBarsTrackPagesIt) {
	ActionInput actions; // the bar asks every event for its actions
	VScrollBar *b = place<VScrollBar>(Rect2(200, 20, 12, 150));
	b->set_max(100);
	b->set_page(20);
	focus_game_window();
	pointer_to(200 + b->get_size().x / 2, 20 + 150 - 3); // after the grabber
	xdotool({ "click", "1" });
	EXPECT_TRUE(pump_until([&]() { return b->get_value() == 20; })) << b->get_value();
	xdotool({ "click", "5" }); // a wheel notch down: a quarter page
	EXPECT_TRUE(pump_until([&]() { return b->get_value() == 25; })) << b->get_value();
}

} // namespace QV_TEST_UNIT
