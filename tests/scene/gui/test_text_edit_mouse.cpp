// TextEdit's pointer input: clicks placing the caret and Shift-clicks
// extending from a fixed anchor, double- and triple-click selection, the
// wheel, the breakpoint gutter and the right button, and which presses are
// accepted.

#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/scene/gui/text_edit_fixture.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

class TextMouseTest : public TextEditFixture {
protected:
	ActionInput input;
	TextEdit *te = nullptr;

	void SetUp() override {
		TextEditFixture::SetUp();
		te = make_sized(Size2(400, 160));
	}
	// The left half of a character; the line-number gutter is 1 wide.
	Vector2 at(int p_line, int p_column) const { return Vector2(te->get_column_x_offset(p_column, te->get_line(p_line)) + 2, p_line * 16 + 8); }
	void click(const Vector2 &p_pos, bool p_shift = false, bool p_double = false, int p_button = BUTTON_LEFT) {
		Ref<InputEventMouseButton> mb = local_mouse_button(p_pos, p_button, true);
		mb->set_shift(p_shift);
		mb->set_doubleclick(p_double);
		mb->set_factor(1);
		input.input->set_mouse_position(p_pos);
		te->_gui_input(mb);
		te->_gui_input(local_mouse_button(p_pos, p_button, false));
	}
};

TEST_F(TextMouseTest, ClicksPlaceTheCaretAndShiftClicksKeepTheAnchor) {
	te->set_text("abcdef\nghijkl");
	click(at(1, 2));
	EXPECT_EQ(caret(te), "1:2");
	const struct {
		int line, column;
		const char *range;
	} shifts[] = {
		{ 1, 5, "1:2-1:5" },
		{ 0, 1, "0:1-1:2" }, // back past the anchor: flipped
		{ 1, 4, "1:2-1:4" },
		{ 1, 2, "none" }, // on the anchor
	};
	for (const auto &s : shifts) {
		click(at(s.line, s.column), true);
		EXPECT_EQ(range(te), s.range) << s.line << ":" << s.column;
	}
}

TEST_F(TextMouseTest, DoubleClickSelectsAWordAndATripleClickTheLine) {
	te->set_text("one two\n\nthree");
	click(at(0, 5));
	click(at(0, 5), false, true);
	EXPECT_EQ(str(te->get_selection_text()), "two");
	click(at(0, 5));
	EXPECT_EQ(range(te), "0:0-0:7");
	EXPECT_EQ(te->get_selection_mode(), TextEdit::MODE_LINE);
	// A double click on an empty line selects nothing.
	click(at(1, 0));
	click(at(1, 0), false, true);
	EXPECT_FALSE(te->is_selection_active());
}

// In the first 600 ms of the run no double click has come before: a click
// on the caret's own line then only places the caret.
TEST_F(TextMouseTest, AClickEarlyInTheRunIsNoTripleClick) {
	te->set_text("one two\nthree");
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = 100 * 1000;
	click(at(0, 5));
	os->fake_time = false;
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(caret(te), "0:5");
}

TEST_F(TextMouseTest, WheelScrollsThreeRowsUnlessCtrlOrNothingToScroll) {
	String lines;
	for (int i = 0; i < 40; i++) {
		lines += itos(i) + "\n";
	}
	te->set_text(lines);
	te->_update_scrollbars();
	Ref<InputEventMouseButton> wheel = local_mouse_button(Vector2(50, 50), BUTTON_WHEEL_DOWN, true);
	wheel->set_factor(1);
	te->_gui_input(wheel);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 3);
	wheel->set_command(true);
	te->_gui_input(wheel);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 3);
	te->set_text("short");
	wheel->set_command(false);
	te->_gui_input(wheel);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0);
}

TEST_F(TextMouseTest, BreakpointGutterTogglesWithoutMovingTheCaret) {
	te->set_text("a\nb");
	te->set_breakpoint_gutter_enabled(true);
	signals();
	click(Vector2(-4, 24)); // the gutter reaches 6 pixels left of the text area
	EXPECT_TRUE(te->is_line_set_as_breakpoint(1));
	EXPECT_EQ(caret(te), "0:0");
	EXPECT_EQ(signals().front(), "breakpoint_toggled(1)");
}

// The gutter of 16-pixel rows is 8 wide and takes clicks up to 3 pixels
// short of its right end, x = 5: the pointer's fraction counts, so half a
// pixel further is the text's and places the caret.
TEST_F(TextMouseTest, BreakpointGutterEndsWhereItsEdgeIs) {
	te->set_text("a\nb");
	te->set_breakpoint_gutter_enabled(true);
	frame(); // the draw works out the gutter's width
	const struct {
		float x;
		bool toggles;
	} cases[] = { { -5.5f, true }, { 5, true }, { 5.5f, false } };
	for (const auto &c : cases) {
		te->set_line_as_breakpoint(1, false);
		te->cursor_set_line(0);
		te->cursor_set_column(0);
		click(Vector2(c.x, 24));
		EXPECT_EQ(te->is_line_set_as_breakpoint(1), c.toggles) << c.x;
		EXPECT_EQ(caret(te) == "0:0", c.toggles) << c.x << " " << caret(te);
	}
}

TEST_F(TextMouseTest, RightClickKeepsASelectionItFallsIn) {
	te->set_text("abcdef");
	te->select(0, 1, 0, 4);
	te->cursor_set_column(4);
	click(at(0, 2), false, false, BUTTON_RIGHT);
	EXPECT_EQ(range(te), "0:1-0:4");
	EXPECT_EQ(caret(te), "0:4");
	EXPECT_TRUE(te->get_menu()->is_visible());
	te->get_menu()->hide();
	click(at(0, 5), false, false, BUTTON_RIGHT);
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(caret(te), "0:5");
}

// The strip is 3 pixels a line. A press on a line outside the view centres
// the view on it; a press on a line shown starts a grab whose drag moves
// the view by the distance over the strip's height. The caret stays.
TEST_F(TextMouseTest, MinimapPressCentresOrGrabsTheView) {
	String lines;
	for (int i = 0; i < 100; i++) {
		lines += (i ? "\n" : "") + itos(i);
	}
	te->set_text(lines);
	te->set_draw_minimap(true);
	frame(); // the draw works out the strip's width
	click(Vector2(350, 60)); // line 20, past the view of lines 0 to 10
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 16); // 20 five rows below the top
	EXPECT_EQ(caret(te), "0:0");

	// From line 16 the strip is drawn from line 9 on, so its row 7 is line
	// 16, the view's top line, and the press takes that line (a first line
	// worked out from line 15 instead would make it line 15, above the view,
	// and centre the view there).
	const Vector2 grab(350, 22);
	input.input->set_mouse_position(grab);
	te->_gui_input(local_mouse_button(grab, BUTTON_LEFT, true));
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 16);
	VScrollBar *bar = nullptr;
	for (int i = 0; i < te->get_child_count() && !bar; i++) {
		bar = Object::cast_to<VScrollBar>(te->get_child(i));
	}
	ASSERT_TRUE(bar);
	const double ratio = bar->get_as_ratio();
	Ref<InputEventMouseMotion> drag = new_event<InputEventMouseMotion>();
	drag->set_position(grab + Vector2(0, 80));
	drag->set_button_mask(BUTTON_MASK_LEFT);
	input.input->set_mouse_position(grab + Vector2(0, 80));
	te->_gui_input(drag);
	EXPECT_NEAR(bar->get_as_ratio(), ratio + 0.5, 0.01); // half of the 160-pixel strip
	EXPECT_EQ(caret(te), "0:0");
	EXPECT_FALSE(te->is_selection_active());
	te->_gui_input(local_mouse_button(grab, BUTTON_LEFT, false));
}

// A press that scrolls is accepted, but one that ends in a gutter or on the
// minimap ends the input call first: it stays unaccepted however far the
// view moved, so it goes on to a parent that lets presses pass.
TEST_F(TextMouseTest, GutterAndMinimapPressesEndTheCallUnaccepted) {
	String long_text, folding_end;
	for (int i = 0; i < 100; i++) {
		long_text += (i ? "\n" : "") + itos(i);
	}
	for (int i = 0; i < 40; i++) {
		folding_end += String(i ? "\n" : "") + (i > 30 ? "\tb" : "a");
	}
	const struct {
		const char *what;
		const String &text;
		bool minimap, fold_gutter;
		double scroll_from;
		Vector2 at;
		int button;
		double scroll_to;
		bool accepted;
	} cases[] = {
		{ "a wheel turn", long_text, false, false, 0, Vector2(50, 50), BUTTON_WHEEL_DOWN, 3, true },
		{ "a minimap press centring the view", long_text, true, false, 0, Vector2(350, 60), BUTTON_LEFT, 16, false },
		{ "a fold-gutter click that shortens the text", folding_end, false, true, 30, Vector2(4, 8), BUTTON_LEFT, 21, false },
	};
	for (const auto &c : cases) {
		te->set_text(c.text);
		te->set_draw_minimap(c.minimap);
		te->set_draw_fold_gutter(c.fold_gutter);
		te->set_hiding_enabled(c.fold_gutter);
		te->set_v_scroll(c.scroll_from);
		frame(); // the draw works out the gutters and the strip
		ASSERT_DOUBLE_EQ(te->get_v_scroll(), c.scroll_from) << c.what;
		tree->input_event(new_event<InputEventAction>()); // a new delivery: nothing accepted yet
		Ref<InputEventMouseButton> press = local_mouse_button(c.at, c.button, true);
		press->set_factor(1);
		input.input->set_mouse_position(c.at);
		te->_gui_input(press);
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), c.scroll_to) << c.what;
		EXPECT_EQ(te->get_viewport()->is_input_handled(), c.accepted) << c.what;
		te->_gui_input(local_mouse_button(c.at, c.button, false));
	}
}

} // namespace

} // namespace QV_TEST_UNIT
