// Range's shared value record (snapping, clamping order, ratios linear and
// logarithmic, sharing) and the scroll bar drawn and driven on it: its
// geometry from the theme, what it draws, its own input (wheel, arrows,
// track pages, smooth paging, the grabber drag, actions) and the drag
// node's touch drag and fling.

#include "core/os/engine.h"
#include "scene/gui/range.h"
#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/scene/gui/recording_icon.h"

namespace QV_TEST_UNIT {

namespace {

// A plain range that records its hook, its signals and their order.
class TestRange : public Range {
	QVCLASS(TestRange, Range);

	void _on(const String &p_what) { log.push_back(p_what.utf8().get_data()); }
	void _on_value(double p_value, const String &p_what) { log.push_back(p_what.utf8().get_data()); }

protected:
	void _value_changed(double p_value) override { log.push_back("hook"); }
	static void _bind_methods() {
		ClassDB::bind_method("_on", &TestRange::_on);
		ClassDB::bind_method("_on_value", &TestRange::_on_value);
	}

public:
	std::vector<std::string> log;
	void watch() {
		connect("value_changed", this, "_on_value", varray("value_changed"));
		connect("changed", this, "_on", varray("changed"));
	}
};

// Frees its victim (itself, perhaps) from its own "value_changed".
class FreeingRange : public Range {
	QVCLASS(FreeingRange, Range);

	void _free_victim(double p_value) {
		if (Object *victim = ObjectDB::get_instance(victim_id)) {
			victim_id = ObjectID();
			memdelete(victim);
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("_free_victim", &FreeingRange::_free_victim); }

public:
	ObjectID victim_id = 0; // none: a handler that frees nothing
	FreeingRange() { connect("value_changed", this, "_free_victim"); }
};

// Unshares its victim from its own "value_changed" or "changed", and counts
// both signals.
class UnsharingRange : public Range {
	QVCLASS(UnsharingRange, Range);

	void _unshare_victim() {
		told++;
		if (Range *victim = Object::cast_to<Range>(ObjectDB::get_instance(victim_id))) {
			victim_id = ObjectID();
			victim->unshare();
		}
	}
	void _on_value(double p_value) { _unshare_victim(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_unshare_victim", &UnsharingRange::_unshare_victim);
		ClassDB::bind_method("_on_value", &UnsharingRange::_on_value);
	}

public:
	ObjectID victim_id = 0;
	int told = 0;
	UnsharingRange() {
		connect("value_changed", this, "_on_value");
		connect("changed", this, "_unshare_victim");
	}
};

// Counts "scrolling".
class CountingBar : public VScrollBar {
	QVCLASS(CountingBar, VScrollBar);

	void _on_scrolling() { scrolling++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("_on_scrolling", &CountingBar::_on_scrolling); }

public:
	int scrolling = 0;
	CountingBar() { connect("scrolling", this, "_on_scrolling"); }
};

class RangeScrollBarTest : public GuiFixture {
protected:
	Ref<RecordingBox> grabber;
	Ref<RecordingBox> scroll;
	Ref<RecordingBox> scroll_focus;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<TestRange, FreeingRange, UnsharingRange, CountingBar>();
		grabber = RecordingBox::make(0, 4, 0, 4);
		scroll = RecordingBox::make(0, 0, 0, 0);
		scroll_focus = RecordingBox::make(0, 0, 0, 0);
	}
	TestRange *range() {
		TestRange *r = add<TestRange>(root());
		r->watch();
		return r;
	}
	// A bar styled by overrides: 16 x 16 arrows, a plain track, a grabber
	// with 4-pixel ends.
	template <class T>
	T *bar(const Rect2 &p_rect) {
		T *b = placed<T>(root(), p_rect);
		b->add_icon_override("increment", texture(16, 16));
		b->add_icon_override("decrement", texture(16, 16));
		b->add_style_override("scroll", scroll);
		b->add_style_override("scroll_focus", scroll_focus);
		b->add_style_override("grabber", grabber);
		b->add_style_override("grabber_highlight", grabber);
		b->add_style_override("grabber_pressed", grabber);
		return b;
	}
	void physics(float p_delta) { tree->iteration(p_delta); }
};

} // namespace

TEST_F(RangeScrollBarTest, SetValueSnapsToTheStepThenClampsMaximumBeforeMinimum) {
	struct Case {
		double step;
		double min;
		double page;
		bool allow_greater;
		double in;
		double out;
	};
	const Case cases[] = {
		{ 1, 0, 0, false, 12.4, 12 }, { 1, 0, 0, false, 12.5, 13 }, { 1, -10, 0, false, -2.5, -3 },
		{ 0.5, 0, 0, false, 12.4, 12.5 }, { 0, 0, 0, false, 12.4, 12.4 },
		{ 1, 0.3, 0, false, 0.3, 0.3 }, // snapped to 0, raised to the minimum: off the grid
		{ 1, 0, 20, false, 95, 80 }, { 1, 0, 20, true, 95, 95 },
		{ 1, 0, 150, false, 50, 0 }, // a page wider than the range ends at the minimum
	};
	for (const Case &c : cases) {
		TestRange *r = range();
		r->set_step(c.step);
		r->set_min(c.min);
		r->set_page(c.page);
		r->set_allow_greater(c.allow_greater);
		r->set_value(c.in);
		EXPECT_DOUBLE_EQ(r->get_value(), c.out) << c.in;
		memdelete(r);
	}
}

TEST_F(RangeScrollBarTest, SignalsComeOnlyForChangesAndOnlyInsideTheTree) {
	TestRange *r = range();
	r->set_value(10);
	EXPECT_EQ(r->log, (std::vector<std::string>{ "hook", "value_changed" }));
	r->log.clear();
	r->set_value(10);
	EXPECT_TRUE(r->log.empty());
	r->set_min(0); // the same bound still says "changed"
	EXPECT_EQ(r->log, (std::vector<std::string>{ "changed" }));
	r->log.clear();
	r->set_min(20); // the value follows first
	EXPECT_EQ(r->log, (std::vector<std::string>{ "hook", "value_changed", "changed" }));
	r->set_step(0);
	r->set_allow_lesser(true);
	r->set_value(3.3);
	r->set_step(0.25); // not snapped until the next set_value
	EXPECT_DOUBLE_EQ(r->get_value(), 3.3);
	root()->remove_child(r);
	r->log.clear();
	r->set_value(7);
	EXPECT_DOUBLE_EQ(r->get_value(), 7);
	EXPECT_TRUE(r->log.empty());
	memdelete(r);
}

TEST_F(RangeScrollBarTest, RatiosLinearAndLogarithmic) {
	TestRange *r = range();
	EXPECT_EQ(r->get_as_ratio(), 0);
	r->set_value(25);
	EXPECT_DOUBLE_EQ(r->get_as_ratio(), 0.25);
	r->set_as_ratio(0.333);
	EXPECT_EQ(r->get_value(), 33);
	r->set_allow_greater(true);
	r->set_value(150);
	EXPECT_EQ(r->get_as_ratio(), 1);
	r->set_allow_lesser(true);
	r->set_value(-20);
	EXPECT_EQ(r->get_as_ratio(), 0);
	r->set_exp_ratio(true);
	r->set_min(1);
	r->set_max(1024);
	r->set_value(32);
	EXPECT_NEAR(r->get_as_ratio(), 0.5, 1e-6);
	r->set_value(1);
	r->set_as_ratio(0.5);
	EXPECT_EQ(r->get_value(), 32);
	r->set_min(0);
	r->set_as_ratio(0);
	EXPECT_EQ(r->get_value(), 1); // 2 to the power 0
	EXPECT_EQ(r->get_configuration_warning(), ""); // no words after an empty warning
	r->set_exp_ratio(false);
	r->set_max(0.000001);
	errors.clear();
	EXPECT_EQ(r->get_as_ratio(), 0);
	// Bounds that count as equal: the failed condition is the whole report.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("get_as_ratio", "Condition \"bounds_equal(get_max(), get_min())\" is true. Returned: 0"));
	EXPECT_EQ(errors.errors[0].message, "");
}

TEST_F(RangeScrollBarTest, SharersSeeOneRecordUntilOneUnshares) {
	TestRange *a = range();
	TestRange *b = memnew(TestRange);
	b->watch();
	a->set_max(50);
	a->set_value(20);
	a->share(b); // told even outside the tree
	EXPECT_EQ(b->log, (std::vector<std::string>{ "changed", "hook", "value_changed" }));
	EXPECT_EQ(b->get_max(), 50);
	root()->add_child(b);
	b->set_use_rounded_values(true);
	a->set_step(0);
	a->set_value(10.4);
	EXPECT_DOUBLE_EQ(b->get_value(), 10.4); // rounding is b's own
	b->set_value(12.4);
	EXPECT_DOUBLE_EQ(a->get_value(), 12);
	b->log.clear();
	b->unshare();
	EXPECT_TRUE(b->log.empty());
	a->set_value(30);
	EXPECT_DOUBLE_EQ(b->get_value(), 12);
	EXPECT_EQ(b->get_max(), 50);
	errors.clear();
	a->share(nullptr);
	const Variant not_a_range = root();
	const Variant *args[1] = { &not_a_range };
	Variant::CallError ce;
	a->call("share", args, 1, ce);
	EXPECT_EQ(errors.count(), 2u);
	memdelete(a); // b keeps its own record
	EXPECT_EQ(b->get_max(), 50);
}

// The unshared copy keeps every setting of the record it leaves, the flags
// as much as the numbers: values beyond either end stay where they were set.
TEST_F(RangeScrollBarTest, AnUnsharedRangeKeepsEverySettingOfItsRecord) {
	TestRange *a = range();
	TestRange *b = range();
	a->set_min(1);
	a->set_max(64);
	a->set_step(0.5);
	a->set_page(4);
	a->set_exp_ratio(true);
	a->set_allow_lesser(true);
	a->set_allow_greater(true);
	a->set_value(8);
	a->share(b);
	b->unshare();
	a->set_allow_lesser(false);
	a->set_allow_greater(false);
	a->set_exp_ratio(false);
	EXPECT_DOUBLE_EQ(b->get_value(), 8);
	EXPECT_DOUBLE_EQ(b->get_min(), 1);
	EXPECT_DOUBLE_EQ(b->get_max(), 64);
	EXPECT_DOUBLE_EQ(b->get_step(), 0.5);
	EXPECT_DOUBLE_EQ(b->get_page(), 4);
	EXPECT_TRUE(b->is_ratio_exp());
	EXPECT_TRUE(b->is_lesser_allowed());
	EXPECT_TRUE(b->is_greater_allowed());
	b->set_value(-3);
	EXPECT_DOUBLE_EQ(b->get_value(), -3);
	b->set_value(100);
	EXPECT_DOUBLE_EQ(b->get_value(), 100);
}

TEST_F(RangeScrollBarTest, SharersFreedByAValueHandlerLeaveTheOthersConsistent) {
	FreeingRange *a = add<FreeingRange>(root());
	FreeingRange *b = add<FreeingRange>(root());
	FreeingRange *c = add<FreeingRange>(root());
	a->share(b);
	a->share(c);
	// Whichever of b and c is told first, c goes during the notification.
	b->victim_id = c->get_instance_id();
	a->set_value(10);
	EXPECT_EQ(ObjectDB::get_instance(b->victim_id), nullptr);
	EXPECT_EQ(b->get_value(), 10);
	// a frees itself while raising its minimum: "changed" is no longer sent
	// through it, and b keeps the record.
	a->victim_id = a->get_instance_id();
	a->set_min(20);
	EXPECT_EQ(b->get_value(), 20);
	EXPECT_EQ(b->get_min(), 20);
	b->set_value(30);
	EXPECT_EQ(b->get_value(), 30);
	// The last sharer freeing itself takes the record with it.
	b->victim_id = b->get_instance_id();
	b->set_value(40);
}

TEST_F(RangeScrollBarTest, ASharerUnsharedByAnEarlierSharersHandlerIsNotTold) {
	struct Case {
		const char *what;
		void (*change)(Range *);
	};
	const Case cases[] = {
		{ "value_changed", [](Range *r) { r->set_value(10); } },
		{ "changed", [](Range *r) { r->set_step(0.5); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		UnsharingRange *a = add<UnsharingRange>(root());
		UnsharingRange *b = add<UnsharingRange>(root());
		a->share(b);
		// Whichever is told first takes the other off the record before its turn.
		a->victim_id = b->get_instance_id();
		b->victim_id = a->get_instance_id();
		a->told = b->told = 0;
		c.change(a);
		EXPECT_EQ(a->told + b->told, 1);
		// The one unshared keeps what the record held when it left.
		EXPECT_EQ(a->get_value(), b->get_value());
		EXPECT_EQ(a->get_step(), b->get_step());
		memdelete(a);
		memdelete(b);
	}
}

TEST_F(RangeScrollBarTest, TheGrabberShowsThePageOnTheTrack) {
	VScrollBar *b = bar<VScrollBar>(Rect2(0, 0, 16, 200));
	b->set_max(100);
	b->set_page(25);
	EXPECT_EQ(b->get_grabber_min_size(), 8);
	EXPECT_EQ(b->get_area_size(), 160);
	EXPECT_EQ(b->get_grabber_size(), 48);
	EXPECT_EQ(b->get_minimum_size(), Size2(16, 40));
	frame();
	ASSERT_FALSE(grabber->drawn.empty());
	EXPECT_EQ(grabber->drawn.back(), Rect2(0, 16, 16, 48));
	EXPECT_EQ(scroll->drawn.back(), Rect2(0, 16, 16, 168));
	b->set_value(100); // stops at max - page: the grabber ends where the arrow begins
	frame();
	EXPECT_EQ(grabber->drawn.back(), Rect2(0, 136, 16, 48));
	// Focus changes the track's box only.
	b->set_focus_mode(Control::FOCUS_ALL);
	b->grab_focus();
	frame();
	EXPECT_EQ(scroll_focus->drawn.back(), Rect2(0, 16, 16, 168));
	b->set_page(0);
	EXPECT_EQ(b->get_grabber_size(), 8);
	b->set_max(0);
	EXPECT_EQ(b->get_grabber_size(), 0);
	// Only the increment arrow counts across the axis.
	b->add_icon_override("increment", texture(8, 16));
	b->add_icon_override("decrement", texture(30, 16));
	scroll->margins[MARGIN_LEFT] = 5;
	scroll->center = Size2(7, 0);
	EXPECT_EQ(b->get_minimum_size().x, 12);
	// Too short for its parts: a negative area.
	HScrollBar *h = bar<HScrollBar>(Rect2(0, 0, 30, 16));
	EXPECT_EQ(h->get_area_size(), 30 - 5 - 16 - 16 - 0);
}

TEST_F(RangeScrollBarTest, WheelArrowsPagesAndActions) {
	ActionInput actions;
	CountingBar *b = bar<CountingBar>(Rect2(0, 0, 16, 200));
	b->set_max(100);
	struct Step {
		const char *what;
		Ref<InputEvent> event;
		double before;
		double page;
		float custom_step;
		double after;
	};
	const Step steps[] = {
		{ "wheel, no page", local_mouse_button(Vector2(8, 100), BUTTON_WHEEL_DOWN), 10, 0, -1, 10 },
		{ "wheel down", local_mouse_button(Vector2(8, 100), BUTTON_WHEEL_DOWN), 10, 20, -1, 15 },
		{ "wheel up", local_mouse_button(Vector2(8, 100), BUTTON_WHEEL_UP), 10, 20, -1, 5 },
		{ "arrow, step 0", local_mouse_button(Vector2(8, 195)), 10, 0, -1, 10 },
		{ "arrow, custom step", local_mouse_button(Vector2(8, 195)), 10, 0, 3, 13 },
		{ "up arrow", local_mouse_button(Vector2(8, 5)), 10, 0, 3, 7 },
		{ "ui_up", ActionInput::key(KEY_UP, true), 10, 0, 3, 7 },
		{ "ui_down", ActionInput::key(KEY_DOWN, true), 10, 0, 3, 13 },
		{ "ui_left on a vertical bar", ActionInput::key(KEY_LEFT, true), 10, 0, 3, 10 },
		{ "ui_home", ActionInput::key(KEY_HOME, true), 10, 0, 3, 0 },
		{ "ui_end", ActionInput::key(KEY_END, true), 10, 20, 3, 80 },
		// Track clicks page: before the grabber from 10 down to the minimum,
		// after it from 60 up to max - page.
		{ "page up", local_mouse_button(Vector2(8, 20)), 10, 30, -1, 0 },
		{ "page down", local_mouse_button(Vector2(8, 180)), 60, 30, -1, 70 },
	};
	for (const Step &s : steps) {
		b->set_page(s.page);
		b->set_value(s.before);
		b->set_custom_step(s.custom_step);
		const int scrolling = b->scrolling;
		b->_gui_input(s.event);
		EXPECT_DOUBLE_EQ(b->get_value(), s.after) << s.what;
		EXPECT_EQ(b->scrolling, scrolling + 1) << s.what;
	}
	// A plain motion is not "scrolling"; a null event (a script's) is no
	// motion: told as scrolling, then refused, the value kept.
	const int scrolling = b->scrolling;
	b->_gui_input(local_mouse_motion(Vector2(8, 100)));
	EXPECT_EQ(b->scrolling, scrolling);
	errors.clear();
	b->_gui_input(Ref<InputEvent>());
	EXPECT_EQ(b->scrolling, scrolling + 1);
	EXPECT_TRUE(errors.has_from("_gui_input", "Condition \"p_event.is_null()\" is true."));
	HScrollBar *h = bar<HScrollBar>(Rect2(0, 0, 200, 16));
	h->set_custom_step(1);
	h->set_value(5);
	h->_gui_input(ActionInput::key(KEY_UP, true));
	EXPECT_EQ(h->get_value(), 5);
	h->_gui_input(ActionInput::key(KEY_RIGHT, true));
	EXPECT_EQ(h->get_value(), 6);
}

TEST_F(RangeScrollBarTest, SmoothPagesStepFiveHundredPerSecondAndDoubleClicksGoTwoPages) {
	VScrollBar *b = bar<VScrollBar>(Rect2(0, 0, 16, 200));
	b->set_max(200);
	b->set_page(50);
	b->set_smooth_scroll_enabled(true);
	b->_gui_input(local_mouse_button(Vector2(8, 150)));
	EXPECT_EQ(b->get_value(), 0);
	const float dt = 0.03f;
	physics(dt);
	EXPECT_NEAR(b->get_value(), 15, 1e-4);
	int frames = 1;
	while (b->get_value() < 50 && frames < 100) {
		physics(dt);
		frames++;
	}
	EXPECT_EQ(b->get_value(), 50);
	EXPECT_EQ(frames, 4); // 15, 30, 45, then the step that would pass 50
	EXPECT_FALSE(b->is_physics_processing_internal());
	// Two quick clicks end two pages away.
	b->_gui_input(local_mouse_button(Vector2(8, 180)));
	b->_gui_input(local_mouse_button(Vector2(8, 180)));
	for (int i = 0; i < 100; i++) {
		physics(dt);
	}
	EXPECT_EQ(b->get_value(), 150);
}

TEST_F(RangeScrollBarTest, TheHighlightFollowsThePointerAndThePressedGrabberShows) {
	ActionInput actions;
	CountingBar *b = bar<CountingBar>(Rect2(0, 0, 16, 200));
	b->set_max(100);
	b->set_page(25);
	const Ref<RecordingIcon> decrement = RecordingIcon::make(16, 16);
	const Ref<RecordingIcon> decrement_highlight = RecordingIcon::make(16, 16);
	const Ref<RecordingIcon> increment = RecordingIcon::make(16, 16);
	const Ref<RecordingIcon> increment_highlight = RecordingIcon::make(16, 16);
	const Ref<RecordingBox> grabber_highlight = RecordingBox::make(0, 4, 0, 4);
	const Ref<RecordingBox> grabber_pressed = RecordingBox::make(0, 4, 0, 4);
	b->add_icon_override("decrement", decrement);
	b->add_icon_override("decrement_highlight", decrement_highlight);
	b->add_icon_override("increment", increment);
	b->add_icon_override("increment_highlight", increment_highlight);
	b->add_style_override("grabber_highlight", grabber_highlight);
	b->add_style_override("grabber_pressed", grabber_pressed);
	struct Step {
		const char *what;
		Ref<InputEvent> event; // null: the pointer leaves the bar
		RecordingIcon *top;
		RecordingIcon *bottom;
		RecordingBox *grabber_box;
	};
	const Step steps[] = {
		{ "over the decrement arrow", local_mouse_motion(Vector2(8, 5)), decrement_highlight.ptr(), increment.ptr(), grabber.ptr() },
		{ "over the track", local_mouse_motion(Vector2(8, 120)), decrement.ptr(), increment.ptr(), grabber_highlight.ptr() },
		{ "over the increment arrow", local_mouse_motion(Vector2(8, 195)), decrement.ptr(), increment_highlight.ptr(), grabber.ptr() },
		{ "left", Ref<InputEvent>(), decrement.ptr(), increment.ptr(), grabber.ptr() },
		{ "grabber pressed", local_mouse_button(Vector2(8, 20)), decrement.ptr(), increment.ptr(), grabber_pressed.ptr() },
		{ "released", local_mouse_button(Vector2(8, 20), BUTTON_LEFT, false), decrement.ptr(), increment.ptr(), grabber.ptr() },
	};
	for (const Step &s : steps) {
		if (s.event.is_valid()) {
			b->_gui_input(s.event);
		} else {
			b->notification(Control::NOTIFICATION_MOUSE_EXIT);
		}
		for (RecordingIcon *i : { decrement.ptr(), decrement_highlight.ptr(), increment.ptr(), increment_highlight.ptr() }) {
			i->drawn.clear();
		}
		for (RecordingBox *g : { grabber.ptr(), grabber_highlight.ptr(), grabber_pressed.ptr() }) {
			g->drawn.clear();
		}
		frame();
		EXPECT_EQ(s.top->drawn, std::vector<Point2>{ Point2(0, 0) }) << s.what;
		EXPECT_EQ(s.bottom->drawn, std::vector<Point2>{ Point2(0, 184) }) << s.what;
		EXPECT_EQ(s.grabber_box->drawn.size(), 1u) << s.what;
	}
	// A key's release is "scrolling" too, and changes nothing.
	const int scrolling = b->scrolling;
	b->_gui_input(ActionInput::key(KEY_DOWN, false));
	EXPECT_EQ(b->scrolling, scrolling + 1);
	EXPECT_EQ(b->get_value(), 0);
}

TEST_F(RangeScrollBarTest, TheGrabberDragKeepsItsOffset) {
	VScrollBar *b = bar<VScrollBar>(Rect2(0, 0, 16, 200));
	b->set_max(100);
	b->set_page(25);
	b->_gui_input(local_mouse_button(Vector2(8, 26))); // 10 pixels into the grabber
	b->_gui_input(local_mouse_motion(Vector2(8, 26 + 40)));
	EXPECT_DOUBLE_EQ(b->get_value(), 40.0 / 160 * 100);
	b->_gui_input(local_mouse_motion(Vector2(8, 300))); // far outside: clamped
	EXPECT_DOUBLE_EQ(b->get_value(), 75);
	b->_gui_input(local_mouse_button(Vector2(8, 300), BUTTON_LEFT, false));
	b->_gui_input(local_mouse_motion(Vector2(8, 26)));
	EXPECT_DOUBLE_EQ(b->get_value(), 75);
}

TEST_F(RangeScrollBarTest, TheDragNodeScrollsOnlyWithATouchscreenHintAndFlings) {
	ActionInput actions;
	Control *view = placed(root(), Rect2(0, 0, 100, 100), "view");
	VScrollBar *b = memnew(VScrollBar);
	view->add_child(b);
	b->set_max(1000);
	b->set_page(100);
	b->set_drag_node(NodePath(".."));
	auto drag = [&](float p_dy) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_relative(Vector2(0, p_dy));
		view->emit_signal("gui_input", mm);
	};
	auto left = [&](bool p_pressed) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(p_pressed);
		view->emit_signal("gui_input", mb);
	};
	left(true);
	drag(-50);
	EXPECT_EQ(b->get_value(), 0); // no touchscreen hint: nothing
	left(false);

	actions.input->set_emulate_touch_from_mouse(true);
	const float dt = 1.0f / 60;
	left(true);
	physics(dt); // samples a zero speed
	drag(-30); // content up: the value rises
	EXPECT_EQ(b->get_value(), 30);
	physics(dt); // samples 30 per step: 1800 per second
	left(false);
	const double released = b->get_value();
	physics(dt);
	EXPECT_NEAR(b->get_value(), released + 1800.0 * dt, 1e-3);
	for (int i = 0; i < 200 && b->is_physics_processing_internal(); i++) {
		physics(dt);
	}
	EXPECT_FALSE(b->is_physics_processing_internal());
	EXPECT_GT(b->get_value(), released);
	// Flung toward lower values on a bar whose minimum is 20: the Range holds
	// the value at 20 and the fling runs on until its speed is spent.
	b->set_min(20);
	b->set_value(60);
	left(true);
	physics(dt);
	drag(6);
	physics(dt); // -6 per step: -360 per second
	left(false);
	int ticks = 0;
	for (; ticks < 200 && b->is_physics_processing_internal(); ticks++) {
		physics(dt);
	}
	EXPECT_EQ(b->get_value(), 20);
	EXPECT_EQ(ticks, 22); // 360 / (1000 / 60) frames, the last one below 0
	// The drag node leaving first drops the connection.
	root()->remove_child(view);
	memdelete(view);
}

} // namespace QV_TEST_UNIT
