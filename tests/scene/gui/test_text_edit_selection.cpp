// TextEdit's drag and shift selection: whole words and whole lines under
// the pointer, the shift anchor, the held-button timer stopping once the
// button is up, and the caret blink settings.

#include "scene/main/timer.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TextSelectionTest : public TextEditFixture {
protected:
	ActionInput input; // the pointer position the drags read
	TextEdit *te = nullptr;

	void SetUp() override {
		TextEditFixture::SetUp();
		te = make_sized(Size2(400, 200));
	}
	// Puts the pointer on the left half of a character.
	void point_at(int p_line, int p_column) {
		const int x = te->get_column_x_offset(p_column, te->get_line(p_line)) + 1;
		input.input->set_mouse_position(Vector2(x, p_line * 16 + 8));
	}
	Timer *held_timer() {
		for (int i = 0; i < te->get_child_count(); i++) {
			Timer *t = Object::cast_to<Timer>(te->get_child(i));
			if (t && t->is_connected("timeout", te, "_click_selection_held")) {
				return t;
			}
		}
		return nullptr;
	}
};

TEST_F(TextSelectionTest, DoubleClickPicksTheWordOfItsCharacterClass) {
	te->set_text("foo_bar(x) a+=b word  ");
	const struct {
		int column;
		const char *word;
	} cases[] = {
		{ 0, "foo_bar" },
		{ 3, "foo_bar" }, // letters and the underscore are one class
		{ 7, "(" }, // the x after it is of the other class
		{ 12, "+=" },
		{ 21, "word" }, // blanks after a word pick that word
	};
	for (const auto &c : cases) {
		te->deselect();
		te->_begin_drag_selection(TextEdit::MODE_WORD, 0, c.column);
		point_at(0, c.column);
		te->_update_selection_mode_word();
		EXPECT_EQ(str(te->get_selection_text()), c.word) << c.column;
		EXPECT_EQ(te->cursor_get_column(), te->get_selection_to_column());
	}
	// Dragging back keeps the first word and grows by whole words.
	te->deselect();
	te->_begin_drag_selection(TextEdit::MODE_WORD, 0, 12);
	point_at(0, 12);
	te->_update_selection_mode_word();
	point_at(0, 4);
	te->_update_selection_mode_word();
	EXPECT_EQ(str(te->get_selection_text()), "foo_bar(x) a+=");
	EXPECT_EQ(caret(te), "0:0");
}

TEST_F(TextSelectionTest, LineDragSelectsWholeLinesTowardThePointer) {
	te->set_text("l0\nl1\nl2\nline3\nl4");
	te->_begin_drag_selection(TextEdit::MODE_LINE, 3, 0);
	point_at(1, 1);
	te->_update_selection_mode_line();
	EXPECT_EQ(range(te), "1:0-3:5");
	EXPECT_EQ(caret(te), "0:0");
	point_at(4, 0);
	te->_update_selection_mode_line();
	EXPECT_EQ(range(te), "3:0-4:2");
	EXPECT_EQ(caret(te), "4:0"); // clamped at the last line
}

TEST_F(TextSelectionTest, PointerDragFollowsAndTheHeldTimerStopsWhenReleased) {
	te->set_text("abcdef\nghij");
	te->_begin_drag_selection(TextEdit::MODE_POINTER, 0, 2);
	point_at(1, 3);
	te->_update_selection_mode_pointer();
	EXPECT_EQ(range(te), "0:2-1:3");
	EXPECT_EQ(caret(te), "1:3");
	Timer *held = held_timer();
	ASSERT_TRUE(held);
	EXPECT_FALSE(held->is_stopped());
	// While the button is held each tick selects again at the pointer.
	input.input->parse_input_event(local_mouse_button(Vector2(0, 0), BUTTON_LEFT, true));
	point_at(0, 1);
	held->emit_signal("timeout");
	EXPECT_EQ(range(te), "0:1-0:2");
	EXPECT_FALSE(held->is_stopped());
	input.input->parse_input_event(local_mouse_button(Vector2(0, 0), BUTTON_LEFT, false));
	held->emit_signal("timeout");
	EXPECT_TRUE(held->is_stopped());
}

TEST_F(TextSelectionTest, ShiftMovesExtendFromAFixedAnchor) {
	te->set_text("abcdef");
	te->cursor_set_column(2);
	const struct {
		int to;
		const char *range;
	} moves[] = { { 4, "0:2-0:4" }, { 2, "none" }, { 0, "0:0-0:2" } };
	for (const auto &m : moves) {
		te->_pre_shift_selection();
		te->cursor_set_column(m.to);
		te->_post_shift_selection();
		EXPECT_EQ(range(te), m.range) << m.to;
		EXPECT_EQ(te->get_selection_mode(), TextEdit::MODE_SHIFT);
	}
}

TEST_F(TextSelectionTest, BlinkSettings) {
	EXPECT_FALSE(te->cursor_get_blink_enabled());
	EXPECT_TRUE(te->is_drawing_caret());
	EXPECT_FLOAT_EQ(te->cursor_get_blink_speed(), 0.65f);
	ErrorCapture errors;
	te->cursor_set_blink_speed(0);
	EXPECT_EQ(errors.last(), "Condition \"p_speed <= 0\" is true.");
	EXPECT_EQ(errors.errors.back().function, "cursor_set_blink_speed");
	EXPECT_FLOAT_EQ(te->cursor_get_blink_speed(), 0.65f);
	te->cursor_set_blink_speed(0.2f);
	EXPECT_FLOAT_EQ(te->cursor_get_blink_speed(), 0.2f);
	te->_toggle_draw_caret();
	EXPECT_FALSE(te->is_drawing_caret());
	te->cursor_set_blink_enabled(true);
	EXPECT_TRUE(te->is_drawing_caret());
}

} // namespace

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

namespace {

class TextFocusTest : public TextEditFixture {
protected:
	static Timer *blink_timer(TextEdit *p_te) {
		for (int i = 0; i < p_te->get_child_count(); i++) {
			Timer *t = Object::cast_to<Timer>(p_te->get_child(i));
			if (t && t->is_connected("timeout", p_te, "_toggle_draw_caret")) {
				return t;
			}
		}
		return nullptr;
	}
};

TEST_F(TextFocusTest, BlinkRunsOnlyWithFocusAndWindowFocusShowsTheCaret) {
	TextEdit *te = make();
	Timer *blink = blink_timer(te);
	ASSERT_TRUE(blink);
	te->cursor_set_blink_enabled(true);
	EXPECT_TRUE(blink->is_stopped()); // not focused yet
	te->grab_focus();
	EXPECT_FALSE(blink->is_stopped());
	blink->emit_signal("timeout");
	EXPECT_FALSE(te->is_drawing_caret());
	te->notification(Node::NOTIFICATION_WM_FOCUS_IN);
	EXPECT_TRUE(te->is_drawing_caret()); // at once, mid-cycle
	te->notification(Node::NOTIFICATION_WM_FOCUS_OUT);
	EXPECT_FALSE(te->is_drawing_caret());
	te->release_focus();
	EXPECT_TRUE(blink->is_stopped());
}

} // namespace

} // namespace QV_TEST_UNIT
