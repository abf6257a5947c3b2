// TextEdit's undo history: what merges into one step and what splits it,
// chained complex operations, the caret and selection an undo leaves, the
// bound on the history, and the caret and selection records themselves.

#include "core/config/project_settings.h"
#include "scene/main/timer.h"
#include "tests/scene/gui/text_edit_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// The tests do not look into the history itself: the helpers run it through undo and redo and
// compare the text, so a step counts only if it changes the text.
class TextUndoTest : public TextEditFixture {
protected:
	void type(TextEdit *p_te, const char *p_chars) {
		// Each character is its own insertion at the caret, a line break included, so any merging
		// into one step is the TextEdit's doing.
		for (const char *c = p_chars; *c; c++) {
			p_te->insert_text_at_cursor(String::chr(*c));
		}
	}
	// What a backspace at the caret records.
	void backspace(TextEdit *p_te) {
		// Needs a caret column of at least 1, as the removed range starts one before it. Moving
		// the caret afterwards makes the next call's range end where this one began, which is what
		// lets a run of backspaces merge.
		const int col = p_te->cursor_get_column();
		p_te->_remove_text(p_te->cursor_get_line(), col - 1, p_te->cursor_get_line(), col);
		p_te->cursor_set_column(col - 1);
	}
	// The number of undo steps back to the empty text (then redone again).
	int undo_steps(TextEdit *p_te) {
		int steps = 0;
		String before = p_te->get_text();
		// The undo that leaves the text as it was marks the oldest entry and is not counted. For
		// "ab\ncd" typed in one go, the first undo gives "", the second changes nothing, and the
		// result is 1.
		for (;;) {
			p_te->undo();
			if (p_te->get_text() == before) {
				break;
			}
			before = p_te->get_text();
			steps++;
		}
		for (int i = 0; i < steps; i++) {
			p_te->redo();
		}
		return steps;
	}
	static Timer *idle_timer(TextEdit *p_te) {
		for (int i = 0; i < p_te->get_child_count(); i++) {
			Timer *t = Object::cast_to<Timer>(p_te->get_child(i));
			// A TextEdit has other Timer children, for the caret blink and the held button, so the
			// signal connection tells them apart.
			if (t && t->is_connected("timeout", p_te, "_push_current_op")) {
				return t;
			}
		}
		return nullptr;
	}
	void idle_close(TextEdit *p_te) { idle_timer(p_te)->emit_signal("timeout"); }
	TextEdit *with_history_bound(int p_bound) {
		ProjectSettings *ps = ProjectSettings::get_singleton();
		const Variant saved = ps->get("gui/common/text_edit_undo_stack_max_size");
		// The bound has to be set before make(), since the saved value is put back right after it;
		// only the TextEdit made in between gets this bound.
		ps->set("gui/common/text_edit_undo_stack_max_size", p_bound);
		TextEdit *te = make();
		ps->set("gui/common/text_edit_undo_stack_max_size", saved);
		return te;
	}
};

TEST_F(TextUndoTest, TypingMergesIntoOneStepUntilItStopsContinuing) {
	TextEdit *te = make();
	type(te, "ab\ncd");
	EXPECT_EQ(undo_steps(te), 1);
	te->undo();
	EXPECT_EQ(str(te->get_text()), "");
	EXPECT_EQ(caret(te), "0:0");
	te->redo();
	EXPECT_EQ(str(te->get_text()), "ab\ncd");
	EXPECT_EQ(caret(te), "1:2");

	// Typing somewhere else starts a new step.
	te->cursor_set_line(0);
	te->cursor_set_column(0);
	type(te, "x");
	EXPECT_EQ(undo_steps(te), 2);

	// The idle pause closes the pending step.
	Timer *idle = idle_timer(te);
	ASSERT_TRUE(idle);
	EXPECT_FALSE(idle->is_stopped()); // restarted by the last change
	te->cursor_set_line(1);
	te->cursor_set_column(2);
	type(te, "e");
	idle->emit_signal("timeout");
	type(te, "f");
	// The four steps are "ab\ncd", "x", "e" and "f". The "f" starts exactly where the "e" ended,
	// so the timeout alone keeps them apart.
	EXPECT_EQ(undo_steps(te), 4);
	EXPECT_EQ(str(te->get_text()), "xab\ncdef");
}

TEST_F(TextUndoTest, BackspacesMergeAndUndoSelectsWhatCameBack) {
	TextEdit *te = make();
	type(te, "hello");
	idle_close(te);
	backspace(te);
	backspace(te);
	backspace(te);
	EXPECT_EQ(str(te->get_text()), "he");
	// The typing is one step and the three removals are the other: columns 4-5, 3-4 and 2-3 each
	// end where the one before began.
	EXPECT_EQ(undo_steps(te), 2);
	te->undo();
	EXPECT_EQ(str(te->get_text()), "hello");
	EXPECT_TRUE(te->is_selection_active());
	EXPECT_EQ(str(te->get_selection_text()), "llo");
	EXPECT_EQ(caret(te), "0:5");

	// A single character comes back unselected.
	te->redo();
	// Relies on the redo having left the caret at 0:2, so that this removes the "e" of "he".
	backspace(te);
	EXPECT_EQ(str(te->get_text()), "h");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "he");
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(caret(te), "0:2");
}

TEST_F(TextUndoTest, ForwardDeletesAtOnePlaceDoNotMerge) {
	TextEdit *te = make();
	te->set_text("abcdef");
	for (int i = 0; i < 3; i++) {
		// The range stays at columns 1-2 while the text moves left, taking "b", "c" and "d" in
		// turn. No removal ends where the previous one began, so they stay separate steps.
		te->_remove_text(0, 1, 0, 2);
	}
	EXPECT_EQ(str(te->get_text()), "aef");
	EXPECT_EQ(undo_steps(te), 4); // three deletions and the set_text
}

TEST_F(TextUndoTest, SetTextIsOneChainedStep) {
	TextEdit *te = make();
	te->set_text("old\ntext");
	te->set_text("new");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "old\ntext");
	// Unlike undone backspaces, text brought back by undoing a whole replacement is not selected;
	// the caret goes to its end.
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(caret(te), "1:4");
	te->redo();
	EXPECT_EQ(str(te->get_text()), "new");
	te->undo();
	te->undo();
	EXPECT_EQ(str(te->get_text()), "");
	te->undo(); // at the oldest entry: nothing
	EXPECT_EQ(str(te->get_text()), "");
	te->redo();
	te->redo();
	EXPECT_EQ(str(te->get_text()), "new");
}

TEST_F(TextUndoTest, ChangeAfterUndoDropsTheRedoPart) {
	TextEdit *te = make();
	type(te, "ab");
	te->undo();
	type(te, "c");
	// Typing "c" has discarded the undone "ab", so this redo finds nothing to bring back.
	te->redo();
	EXPECT_EQ(str(te->get_text()), "c");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "");
}

// An edit at a place the text does not have (a stale selection's) changes
// nothing and leaves no step: the next undo takes back the typing before it.
TEST_F(TextUndoTest, ARefusedEditLeavesNoStep) {
	const struct {
		const char *what;
		std::function<void(TextEdit *)> edit;
		unsigned reports; // a removal's range is refused by its read and by the removal
	} cases[] = {
		{ "removal past the line's end", [](TextEdit *p_te) { p_te->_remove_text(0, 2, 0, 9); }, 2 },
		{ "removal from a line past the last", [](TextEdit *p_te) { p_te->_remove_text(3, 0, 3, 1); }, 2 },
		{ "insertion on a line past the last", [](TextEdit *p_te) { p_te->_insert_text(3, 0, "x"); }, 1 },
	};
	for (const auto &c : cases) {
		TextEdit *te = make();
		te->set_text("abc");
		te->cursor_set_column(3);
		// The "d" is still a pending step when the refused edit comes, so the undo below shows
		// that the edit neither added a step nor lost this one.
		type(te, "d");
		{
			ErrorCapture errors;
			c.edit(te);
			EXPECT_EQ(errors.count(), c.reports) << c.what; // the refusal is reported
		}
		EXPECT_EQ(str(te->get_text()), "abcd") << c.what;
		te->undo();
		EXPECT_EQ(str(te->get_text()), "abc") << c.what;
		te->redo();
		EXPECT_EQ(str(te->get_text()), "abcd") << c.what;
	}
}

TEST_F(TextUndoTest, ComplexOperationOfOneChangeIsAPlainEntry) {
	TextEdit *te = make();
	type(te, "a");
	te->begin_complex_operation();
	// Starts where the typed "a" ended, yet stays a step of its own. _insert_text leaves the caret
	// alone, so the "c" goes in before the "b".
	te->_insert_text(0, 1, "b");
	te->end_complex_operation();
	type(te, "c"); // the caret is still at 0:1
	EXPECT_EQ(str(te->get_text()), "acb");
	// If the single change were still marked as part of a chain, one undo would run on into a
	// neighbouring step and the count would fall below 3.
	EXPECT_EQ(undo_steps(te), 3);

	ErrorCapture errors;
	TextEdit *empty = make();
	empty->end_complex_operation();
	EXPECT_EQ(errors.last(), "Condition \"undo_stack.size() == 0\" is true.");
}

TEST_F(TextUndoTest, ClearingTheHistoryDropsThePendingStep) {
	TextEdit *te = make();
	type(te, "ab");
	te->clear_undo_history();
	te->undo();
	EXPECT_EQ(str(te->get_text()), "ab");
}

TEST_F(TextUndoTest, HistoryIsBounded) {
	const struct {
		int bound;
		int steps; // of three separate insertions
	} cases[] = { { 0, 0 }, { 2, 2 }, { 1024, 3 } };
	for (const auto &c : cases) {
		TextEdit *te = with_history_bound(c.bound);
		for (int i = 0; i < 3; i++) {
			// Inserting at 0:0 each time keeps the steps apart, as the previous insertion ended at
			// 0:1. With a bound of 2 the oldest is dropped, and undoing stops at "x" instead of
			// the empty text.
			te->_insert_text(0, 0, "x");
		}
		EXPECT_EQ(undo_steps(te), c.steps) << c.bound;
	}
}

TEST_F(TextUndoTest, TrimmedChainOpenerStopsUndoAtTheOldestEntry) {
	TextEdit *te = with_history_bound(1);
	te->set_text("keep");
	// Records the removal of "keep" and the insertion of "abc" as a chain, but a bound of 1 holds
	// only the insertion. Undo takes back "abc", looks for the removal before it and stops with
	// the error, so "keep" does not return.
	te->set_text("abc");
	ErrorCapture errors;
	te->undo();
	EXPECT_EQ(errors.last(), "Condition \"!undo_stack_pos->prev()\" is true. Breaking.");
	EXPECT_EQ(str(te->get_text()), "");
}

class TextCaretTest : public TextEditFixture {};

TEST_F(TextCaretTest, SelectClampsOrdersAndDropsEmptyRanges) {
	TextEdit *te = make();
	te->set_text("abcdef\nxy\nlast line");
	const struct {
		int fl, fc, tl, tc;
		bool active, forward;
		const char *range; // from:to when active
	} cases[] = {
		{ 1, 1, 1, 1, false, false, "" },
		{ 2, 0, 0, 4, true, false, "0:4-2:0" },
		{ 0, -3, 99, 999, true, true, "0:0-2:9" },
		{ 1, 50, 1, 0, true, false, "1:0-1:2" },
	};
	for (const auto &c : cases) {
		// Columns are limited to the line's length and the ends put in text order: 1:50 to 1:0
		// becomes 1:0-1:2, as "xy" has two characters.
		te->select(c.fl, c.fc, c.tl, c.tc);
		ASSERT_EQ(te->is_selection_active(), c.active) << c.range;
		if (c.active) {
			EXPECT_EQ(range(te), c.range);
		}
	}
	te->deselect();
	ErrorCapture errors;
	EXPECT_EQ(te->get_selection_to_column(), -1);
	EXPECT_EQ(errors.last(), "Condition \"!selection.active\" is true. Returned: -1");
	EXPECT_EQ(str(te->get_selection_text()), "");

	te->set_selecting_enabled(false);
	te->select(0, 0, 1, 1);
	te->select_all();
	EXPECT_FALSE(te->is_selection_active());
}

TEST_F(TextCaretTest, SelectAllPutsTheCaretAtTheEnd) {
	TextEdit *te = make();
	te->select_all();
	EXPECT_FALSE(te->is_selection_active()); // one empty line
	te->set_text("ab\ncde");
	te->select_all();
	EXPECT_EQ(str(te->get_selection_text()), "ab\ncde");
	EXPECT_EQ(caret(te), "1:3");
}

TEST_F(TextCaretTest, CaretIsClampedAndKeepsItsXAcrossLines) {
	TextEdit *te = make();
	te->set_text("abcdefgh\nab\nabcdefgh");
	te->cursor_set_line(-5);
	EXPECT_EQ(caret(te), "0:0");
	te->cursor_set_column(6);
	te->cursor_set_line(1);
	EXPECT_EQ(caret(te), "1:2");
	te->cursor_set_line(1000);
	EXPECT_EQ(caret(te), "2:6");
	te->cursor_set_column(-4);
	EXPECT_EQ(caret(te), "2:0");
}

TEST_F(TextCaretTest, PixelMappingRoundsToTheNearerSide) {
	TextEdit *te = make();
	const String s = "ab\tc";
	EXPECT_EQ(te->get_column_x_offset(2, s), 16);
	EXPECT_EQ(te->get_column_x_offset(3, s), 28); // the tab reaches the stop
	EXPECT_EQ(te->get_column_x_offset(99, s), 36);
	const struct {
		int x, column;
	} cases[] = { { -5, 0 }, { 3, 0 }, { 4, 1 }, { 11, 1 }, { 12, 2 }, { 21, 2 }, { 22, 3 }, { 100, 4 } };
	for (const auto &c : cases) {
		EXPECT_EQ(te->get_char_pos_for(c.x, s), c.column) << c.x;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
