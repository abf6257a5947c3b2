// Sliders: where the track, the fill, the ticks and the grabber are drawn
// for a ratio (a vertical slider's values grow upward), the press that
// jumps the grabber's centre to the pointer and the drag from there, the
// wheel and the actions with what they accept, and the highlight.

#include "core/object/class_db.h"
#include "scene/gui/slider.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/scene/gui/recording_icon.h"

namespace QV_TEST_UNIT {

namespace {

// The styles and icons are members shared by the sliders a test makes through slider(), so two
// sliders drawn in one test would record into the same lists.
class SliderTest : public GuiFixture {
protected:
	ActionInput actions;
	Ref<RecordingBox> track;
	Ref<RecordingBox> fill;
	Ref<RecordingBox> fill_highlight;
	Ref<RecordingIcon> grabber;
	Ref<RecordingIcon> grabber_highlight;
	Ref<RecordingIcon> grabber_disabled;
	Ref<RecordingIcon> tick;

	// The positions expected below follow from these sizes: a 16-pixel grabber leaves a 200-pixel
	// slider 184 pixels of travel, and a 4-pixel tick sits 6 pixels into the grabber's width.
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<RecordingIcon>();
		track = RecordingBox::make(0, 2, 0, 2); // 4 thick across a horizontal slider
		fill = RecordingBox::make(0, 0, 0, 0);
		fill_highlight = RecordingBox::make(0, 0, 0, 0);
		grabber = RecordingIcon::make(16, 16);
		grabber_highlight = RecordingIcon::make(16, 16);
		grabber_disabled = RecordingIcon::make(16, 16);
		tick = RecordingIcon::make(4, 4);
	}
	// Takes the members as they are at the time of the call. A test that needs another track must
	// assign it before calling, as the vertical drawing test does.
	template <class T>
	T *slider(const Rect2 &p_rect) {
		T *s = placed<T>(root(), p_rect);
		s->add_style_override("slider", track);
		s->add_style_override("grabber_area", fill);
		s->add_style_override("grabber_area_highlight", fill_highlight);
		s->add_icon_override("grabber", grabber);
		s->add_icon_override("grabber_highlight", grabber_highlight);
		s->add_icon_override("grabber_disabled", grabber_disabled);
		s->add_icon_override("tick", tick);
		return s;
	}
	// Empties the lists first, so that afterwards they hold just what this one frame drew. Without
	// that, draws from earlier frames would stay in them and the comparisons with exact lists
	// would fail.
	void redraw(Slider *p_slider) {
		for (RecordingBox *b : { track.ptr(), fill.ptr(), fill_highlight.ptr() }) {
			b->drawn.clear();
		}
		for (RecordingIcon *i : { grabber.ptr(), grabber_highlight.ptr(), grabber_disabled.ptr(), tick.ptr() }) {
			i->drawn.clear();
		}
		p_slider->update();
		frame();
	}
};

} // namespace

TEST_F(SliderTest, OnlyTheTwoAxesAreMadeByNameAndBothTakeTheFocus) {
	struct Case {
		const char *name;
		bool creatable;
		int h_flags;
		int v_flags;
	};
	const Case cases[] = {
		{ "Slider", false, 0, 0 },
		{ "HSlider", true, Control::SIZE_FILL, 0 },
		{ "VSlider", true, 0, Control::SIZE_FILL },
	};
	for (const Case &c : cases) {
		errors.clear();
		Slider *s = Object::cast_to<Slider>(ClassDB::instance(c.name));
		// Compared before the null check skips the rest, so a base class that could be created
		// fails here too.
		EXPECT_EQ(s != nullptr, c.creatable) << c.name;
		if (!s) {
			continue;
		}
		EXPECT_EQ(String(ClassDB::get_parent_class(c.name)), "Slider");
		EXPECT_EQ(s->get_focus_mode(), Control::FOCUS_ALL) << c.name;
		EXPECT_EQ(s->get_h_size_flags(), c.h_flags) << c.name;
		EXPECT_EQ(s->get_v_size_flags(), c.v_flags) << c.name;
		EXPECT_EQ(s->get_step(), 1) << c.name;
		EXPECT_TRUE(s->is_editable() && s->is_scrollable()) << c.name;
		// The instance never enters the tree, so the test has to free it itself.
		memdelete(s);
	}
	EXPECT_EQ(String(ClassDB::get_parent_class("Slider")), "Range");
	// Keeps its defaults if no property is called "tick_count", so the checks after the loop also
	// fail when the property is missing.
	PropertyInfo ticks;
	List<PropertyInfo> props;
	ClassDB::get_property_list("Slider", &props, true);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "tick_count") {
			ticks = E->get();
		}
	}
	EXPECT_EQ(ticks.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(ticks.hint_string, "0,4096,1");
}

// Across, the 16-pixel grabber wins over the 4-pixel track. Once the track's centre grows, the
// track wins with 24, and its 5.5 along the slider is truncated to 5.
TEST_F(SliderTest, TheMinimumSizeIsTheTrackAlongAndTheLargerOfTrackAndGrabberAcross) {
	HSlider *h = slider<HSlider>(Rect2(0, 0, 200, 16));
	EXPECT_EQ(h->get_minimum_size(), Size2(0, 16));
	// Changed on the track the slider already uses: the next minimum size must reflect it without
	// the style being set again.
	track->center = Size2(5.5, 20.5);
	EXPECT_EQ(h->get_minimum_size(), Size2(5, 24)); // 4 + 20.5 truncated
	// The same track, not turned: its 5.5 now lies across and loses to the grabber's 16, and its
	// 24.5 lies along and is truncated to 24.
	VSlider *v = slider<VSlider>(Rect2(0, 0, 16, 200));
	EXPECT_EQ(v->get_minimum_size(), Size2(16, 24));
}

TEST_F(SliderTest, AHorizontalSliderDrawsTrackFillTicksAndGrabberOnWholePixels) {
	HSlider *s = slider<HSlider>(Rect2(0, 0, 200, 16));
	// 0.54 of the 184 pixels of travel is 99.36, which puts the grabber at 99 once the fraction is
	// dropped.
	s->set_value(54);
	struct Case {
		int ticks;
		bool on_borders;
		std::vector<Point2> tick_at;
	};
	// Travel 200 - 16 = 184; ticks offset by 8 - 2 = 6, at y (16 - 4) / 2.
	const Case cases[] = {
		{ 0, true, {} },
		{ 1, true, {} },
		{ 2, false, {} },
		{ 2, true, { Point2(6, 6), Point2(190, 6) } },
		{ 5, false, { Point2(52, 6), Point2(98, 6), Point2(144, 6) } },
		{ 5, true, { Point2(6, 6), Point2(52, 6), Point2(98, 6), Point2(144, 6), Point2(190, 6) } },
	};
	// Five ticks are 184 / 4 = 46 apart: 6, 52, 98, 144, 190. Without the borders the first and
	// last are left out, so two ticks draw none. A single tick draws none even with the borders
	// on.
	for (const Case &c : cases) {
		s->set_ticks(c.ticks);
		s->set_ticks_on_borders(c.on_borders);
		redraw(s);
		EXPECT_EQ(tick->drawn, c.tick_at) << c.ticks << " " << c.on_borders;
	}
	// The lists hold only the last case's frame, hence one entry each. The track is centred at (16
	// - 4) / 2 = 6.
	EXPECT_EQ(track->drawn, std::vector<Rect2>{ Rect2(0, 6, 200, 4) });
	EXPECT_EQ(fill->drawn, std::vector<Rect2>{ Rect2(0, 6, 107, 4) }); // to the grabber's centre: 99.36 + 8
	EXPECT_EQ(grabber->drawn, std::vector<Point2>{ Point2(99, 0) });
	EXPECT_EQ(grabber->modulate, Color(1, 1, 1, 1));
}

TEST_F(SliderTest, AVerticalSliderGrowsUpwardAndCentresTheTrackByHalves) {
	// Replaced before slider() runs, which hands the member to the new slider. The odd width makes
	// the two ways of halving differ.
	track = RecordingBox::make(1, 0, 2, 0); // 3 wide on a 16-wide slider
	VSlider *s = slider<VSlider>(Rect2(0, 0, 16, 200));
	s->set_ticks(3);
	s->set_ticks_on_borders(true);
	s->set_value(25);
	redraw(s);
	// 16 / 2 - 3 / 2 = 7 for the track, (16 - 3) / 2 = 6 for the fill and ticks.
	EXPECT_EQ(track->drawn, std::vector<Rect2>{ Rect2(7, 0, 3, 200) });
	// A quarter of 184 is 46, so the grabber's top is at 138 and its centre at 146; the fill
	// covers the remaining 200 - 146 = 54. Three ticks are 184 / 2 = 92 apart.
	EXPECT_EQ(fill->drawn, std::vector<Rect2>{ Rect2(6, 146, 3, 54) }); // from the grabber's centre down
	EXPECT_EQ(tick->drawn, (std::vector<Point2>{ Point2(6, 6), Point2(6, 98), Point2(6, 190) }));
	EXPECT_EQ(grabber->drawn, std::vector<Point2>{ Point2(0, 138) }); // 200 - 46 - 16
	s->set_value(0);
	redraw(s);
	EXPECT_EQ(grabber->drawn, std::vector<Point2>{ Point2(0, 184) }); // the bottom
}

TEST_F(SliderTest, ARatioThatIsNotANumberDrawsTheGrabberAtTheStart) {
	HSlider *s = slider<HSlider>(Rect2(0, 0, 200, 16));
	s->set_exp_ratio(true); // over 0..1 no powers of two lie between the bounds
	s->set_max(1);
	s->set_step(0);
	s->set_value(1);
	redraw(s);
	// The value is at the maximum, where a ratio of 1 would put the grabber at 184. It is drawn as
	// for a ratio of 0 instead, and the fill is the 8 pixels up to the grabber's centre.
	EXPECT_EQ(grabber->drawn, std::vector<Point2>{ Point2(0, 0) });
	EXPECT_EQ(fill->drawn, std::vector<Rect2>{ Rect2(0, 6, 8, 4) });
}

TEST_F(SliderTest, APressJumpsTheGrabbersCentreToThePointerAndTheDragKeepsFromThere) {
	HSlider *h = slider<HSlider>(Rect2(0, 0, 200, 16));
	h->_gui_input(local_mouse_button(Vector2(108, 8))); // (108 - 8) / 184 = 54.35, snapped
	EXPECT_EQ(h->get_value(), 54);
	// 46 of the 184 pixels add 25 to the value.
	h->_gui_input(local_mouse_motion(Vector2(108 + 46, 8))); // a quarter of the travel
	EXPECT_EQ(h->get_value(), 79);
	h->_gui_input(local_mouse_button(Vector2(154, 8), BUTTON_LEFT, false));
	// The release ended the drag, so a motion far to the left must change nothing.
	h->_gui_input(local_mouse_motion(Vector2(10, 8)));
	EXPECT_EQ(h->get_value(), 79);

	VSlider *v = slider<VSlider>(Rect2(20, 0, 16, 200));
	// With the grabber's centre at 8 its top edge touches the slider's top. At 100 it has 92 of
	// the 184 pixels below it, which gives 50.
	v->_gui_input(local_mouse_button(Vector2(8, 8))); // the top is the maximum
	EXPECT_EQ(v->get_value(), 100);
	v->_gui_input(local_mouse_button(Vector2(8, 100)));
	EXPECT_EQ(v->get_value(), 50);
	v->_gui_input(local_mouse_motion(Vector2(8, 100 - 46))); // upward raises
	EXPECT_EQ(v->get_value(), 75);

	// Hiding or leaving the tree ends the drag.
	v->hide();
	v->show();
	// This is 90 pixels below the press, so a drag still running would give 50 - 90 / 184 x 100,
	// about 1, instead of 75.
	v->_gui_input(local_mouse_motion(Vector2(8, 190)));
	EXPECT_EQ(v->get_value(), 75);
	// Starts a second drag for the removal to end, and sets the 50 that has to survive it.
	v->_gui_input(local_mouse_button(Vector2(8, 100)));
	root()->remove_child(v);
	root()->add_child(v);
	v->_gui_input(local_mouse_motion(Vector2(8, 190)));
	EXPECT_EQ(v->get_value(), 50);
}

TEST_F(SliderTest, ASliderNoLongerThanItsGrabberKeepsItsValue) {
	HSlider *s = slider<HSlider>(Rect2(0, 0, 16, 16));
	s->set_value(30);
	s->_gui_input(local_mouse_button(Vector2(8, 8))); // 0 / 0: no ratio at all
	EXPECT_EQ(s->get_value(), 30);
	// With no travel to divide by, the two motions lie on either side of the press, so a jump to
	// either bound would show.
	s->_gui_input(local_mouse_motion(Vector2(2, 8)));
	s->_gui_input(local_mouse_motion(Vector2(40, 8)));
	EXPECT_EQ(s->get_value(), 30);
}

TEST_F(SliderTest, WheelAndActionsStepAndAcceptOnlyAlongTheAxis) {
	struct Step {
		const char *what;
		bool vertical;
		Ref<InputEvent> event;
		double after; // from 50, step 1
		bool accepted; // keys only: mouse buttons are never accepted
	};
	// Releases do nothing, while a repeated key steps like a first press. A key across the
	// slider's axis must leave the value alone and stay unaccepted, so that something else can
	// still use it.
	const Step steps[] = {
		{ "wheel up", false, local_mouse_button(Vector2(100, 8), BUTTON_WHEEL_UP), 51, false },
		{ "wheel down", false, local_mouse_button(Vector2(100, 8), BUTTON_WHEEL_DOWN), 49, false },
		{ "wheel up, vertical", true, local_mouse_button(Vector2(8, 100), BUTTON_WHEEL_UP), 51, false },
		{ "wheel release", false, local_mouse_button(Vector2(100, 8), BUTTON_WHEEL_UP, false), 50, false },
		{ "ui_left", false, ActionInput::key(KEY_LEFT, true), 49, true },
		{ "ui_right", false, ActionInput::key(KEY_RIGHT, true), 51, true },
		{ "ui_right echo", false, ActionInput::key(KEY_RIGHT, true, false, true), 51, true },
		{ "ui_up, horizontal", false, ActionInput::key(KEY_UP, true), 50, false },
		{ "ui_down, horizontal", false, ActionInput::key(KEY_DOWN, true), 50, false },
		{ "ui_up", true, ActionInput::key(KEY_UP, true), 51, true },
		{ "ui_down", true, ActionInput::key(KEY_DOWN, true), 49, true },
		{ "ui_left, vertical", true, ActionInput::key(KEY_LEFT, true), 50, false },
		{ "ui_home", false, ActionInput::key(KEY_HOME, true), 0, true },
		{ "ui_end", true, ActionInput::key(KEY_END, true), 100, true },
		{ "ui_end released", true, ActionInput::key(KEY_END, false), 50, false },
	};
	HSlider *h = slider<HSlider>(Rect2(0, 0, 200, 16));
	VSlider *v = slider<VSlider>(Rect2(0, 20, 16, 200));
	for (const Step &s : steps) {
		// The two pointer types have no common type for the conditional, so one side is cast to
		// the base and the other converts to it.
		Slider *target = s.vertical ? static_cast<Slider *>(v) : h;
		// Each step starts again from 50, so a row's result does not depend on the rows before it.
		// The focus has to move as well, since the rows switch between the two sliders and keys go
		// to the focused one.
		target->set_value(50);
		target->grab_focus();
		// Keys go the whole way from the tree to the focused slider, which
		// tells whether it accepted them; the wheel goes to it directly.
		if (Object::cast_to<InputEventKey>(s.event.ptr())) {
			tree->input_event(s.event);
			EXPECT_EQ(gui()->is_key_event_accepted(), s.accepted) << s.what;
		} else {
			target->_gui_input(s.event);
		}
		EXPECT_EQ(target->get_value(), s.after) << s.what;
	}
}

TEST_F(SliderTest, NotScrollableIgnoresTheWheelNotEditableIgnoresEverything) {
	HSlider *s = slider<HSlider>(Rect2(0, 0, 200, 16));
	s->set_value(50);
	s->set_scrollable(false);
	s->_gui_input(local_mouse_button(Vector2(100, 8), BUTTON_WHEEL_UP));
	EXPECT_EQ(s->get_value(), 50);
	s->_gui_input(ActionInput::key(KEY_RIGHT, true));
	EXPECT_EQ(s->get_value(), 51);
	s->set_editable(false);
	// Turned back on so that only the lost editability can explain the wheel being ignored.
	s->set_scrollable(true);
	// Each event would move the value if it were taken: the press to about 1, the wheel to 52, the
	// key to 0. The last is converted explicitly because a braced list in a range loop needs
	// elements of one type.
	for (const Ref<InputEvent> &e : { local_mouse_button(Vector2(10, 8)), local_mouse_button(Vector2(10, 8), BUTTON_WHEEL_UP), Ref<InputEvent>(ActionInput::key(KEY_HOME, true)) }) {
		s->_gui_input(e);
		EXPECT_EQ(s->get_value(), 51);
	}
	// With step 0 the wheel and keys have nothing to add.
	s->set_editable(true);
	s->set_step(0);
	s->_gui_input(local_mouse_button(Vector2(100, 8), BUTTON_WHEEL_UP));
	s->_gui_input(ActionInput::key(KEY_RIGHT, true));
	EXPECT_EQ(s->get_value(), 51);
}

TEST_F(SliderTest, HoverAndFocusHighlightTheFillAndTheGrabberUnlessNotEditable) {
	HSlider *s = slider<HSlider>(Rect2(0, 0, 200, 16));
	struct Case {
		const char *what;
		bool hover;
		bool focus;
		bool editable;
		// Plain pointers to objects the fixture's references keep alive for the whole test.
		RecordingBox *fill_drawn;
		RecordingIcon *grabber_drawn;
	};
	// Losing editability changes only the grabber's icon: a hovered slider that is not editable
	// still draws the highlighted fill.
	const Case cases[] = {
		{ "plain", false, false, true, fill.ptr(), grabber.ptr() },
		{ "hovered", true, false, true, fill_highlight.ptr(), grabber_highlight.ptr() },
		{ "focused", false, true, true, fill_highlight.ptr(), grabber_highlight.ptr() },
		{ "hovered, not editable", true, false, false, fill_highlight.ptr(), grabber_disabled.ptr() },
		{ "not editable", false, false, false, fill.ptr(), grabber_disabled.ptr() },
	};
	// One slider goes through all the cases, so each sets hover, focus and editability outright
	// rather than relying on the state the previous case left.
	for (const Case &c : cases) {
		s->notification(c.hover ? Control::NOTIFICATION_MOUSE_ENTER : Control::NOTIFICATION_MOUSE_EXIT);
		if (c.focus) {
			s->grab_focus();
		} else {
			s->release_focus();
		}
		s->set_editable(c.editable);
		redraw(s);
		EXPECT_EQ(c.fill_drawn->drawn.size(), 1u) << c.what;
		EXPECT_EQ(c.grabber_drawn->drawn.size(), 1u) << c.what;
	}
}

} // namespace QV_TEST_UNIT
