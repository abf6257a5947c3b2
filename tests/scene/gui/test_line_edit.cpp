// LineEdit's text model: insertion under a maximum length, deletion and the
// caret, change reports (at once and deferred), the snapshot history with
// its bound, selection, the clipboard operations, caret placement with
// horizontal scrolling, and the guarded setters.

#include "tests/scene/gui/line_edit_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

using Log = std::vector<std::string>;

class LineEditModelTest : public LineEditFixture {};

TEST_F(LineEditModelTest, InsertionIsRefusedWholeOverTheMaximumLength) {
	struct Case {
		int max;
		const char *insert;
		const char *expect;
		bool rejected;
	};
	const Case cases[] = {
		{ 5, "de", "abcde", false },
		{ 5, "def", "abc", true },
		{ 0, "defghijklmnop", "abcdefghijklmnop", false },
	};
	for (const Case &c : cases) {
		field->set_max_length(c.max);
		field->set_text("abc");
		field->set_cursor_position(3);
		signals->take();
		field->append_at_cursor(c.insert);
		EXPECT_EQ(text(), c.expect) << c.insert;
		EXPECT_EQ(field->get_cursor_position(), c.rejected ? 3 : int(strlen(c.expect))) << c.insert;
		EXPECT_EQ(signals->take(), c.rejected ? Log{ "rejected" } : Log{}) << c.insert;
	}
}

TEST_F(LineEditModelTest, ALowerMaximumLengthEmptiesALongerText) {
	field->set_text("abcd");
	signals->take();
	field->set_max_length(2);
	EXPECT_EQ(text(), "");
	EXPECT_EQ(field->get_cursor_position(), 0);
	EXPECT_EQ(signals->take(), Log{ "rejected" });
}

TEST_F(LineEditModelTest, SetTextIsSilentAndClearReportsOnce) {
	field->set_text("abc");
	flush();
	EXPECT_EQ(signals->take(), Log{});
	field->clear();
	flush();
	EXPECT_EQ(signals->take(), Log{ "text_changed:" });
}

TEST_F(LineEditModelTest, UndoAndRedoWalkTheSnapshots) {
	field->undo();
	field->redo();
	EXPECT_EQ(signals->take(), Log{}); // a fresh field has nothing to walk
	field->append_at_cursor("a");
	field->_text_changed();
	field->append_at_cursor("b");
	field->_text_changed();
	signals->take();
	field->undo();
	EXPECT_EQ(text(), "a");
	field->undo();
	EXPECT_EQ(text(), "");
	field->undo();
	EXPECT_EQ(text(), "");
	field->redo();
	EXPECT_EQ(text(), "a");
	EXPECT_EQ(signals->take(), (Log{ "text_changed:a", "text_changed:", "text_changed:a" }));
	// A change after undo drops what redo could reach.
	field->append_at_cursor("c");
	field->_text_changed();
	field->redo();
	EXPECT_EQ(text(), "ac");
}

TEST_F(LineEditModelTest, UndoBringsBackClearedAndReplacedText) {
	field->set_text("abc");
	field->set_cursor_position(2);
	field->clear();
	field->undo();
	EXPECT_EQ(text(), "abc");
	EXPECT_EQ(field->get_cursor_position(), 2);

	field->set_text("old");
	field->set_text("new");
	field->set_cursor_position(3);
	type("x");
	EXPECT_EQ(text(), "newx");
	field->undo();
	EXPECT_EQ(text(), "old");
}

TEST_F(LineEditModelTest, TheHistoryKeepsEveryStateWithinItsCharacters) {
	const int edits = 1100;
	for (int i = 0; i < edits; i++) {
		field->append_at_cursor("x");
		field->_text_changed();
	}
	EXPECT_EQ(field->get_undo_stack_size(), edits + 1); // the empty field first
	for (int i = 0; i < edits; i++) {
		field->undo();
	}
	EXPECT_EQ(field->get_text(), "");
}

TEST_F(LineEditModelTest, TheHistoryHoldsABoundedNumberOfCharacters) {
	// Snapshots share the text's storage, so four of a quarter of the budget
	// cost one text here, but the history counts each.
	const int chunk = int(LineEdit::UNDO_TEXT_BUDGET / 4) + 1;
	String big;
	big.resize(chunk + 1);
	for (int i = 0; i < chunk; i++) {
		big.set(i, 'x');
	}
	big.set(chunk, 0);
	field->set_text(big); // the history: the empty field
	for (int i = 0; i < 4; i++) {
		field->_create_undo_state();
	}
	// Four quarters and a character do not fit: the empty state and the
	// oldest copy go.
	EXPECT_EQ(field->get_undo_stack_size(), 3);
}

TEST_F(LineEditModelTest, DeleteTextMovesTheCaretAndChecksItsRange) {
	struct Case {
		int caret;
		int from, to;
		const char *expect;
		int expect_caret;
	};
	const Case cases[] = {
		{ 5, 1, 3, "adef", 3 },
		{ 2, 1, 3, "adef", 1 },
		{ 0, 1, 3, "adef", 0 },
		{ 6, 0, 6, "", 0 },
	};
	for (const Case &c : cases) {
		field->set_text("abcdef");
		field->set_cursor_position(c.caret);
		field->delete_text(c.from, c.to);
		EXPECT_EQ(text(), c.expect);
		EXPECT_EQ(field->get_cursor_position(), c.expect_caret);
		EXPECT_EQ(field->get_cached_width(), 10 * field->get_text().length());
	}
	field->set_text("abc");
	errors.clear();
	field->delete_text(2, 1);
	field->delete_text(0, 4);
	field->delete_text(-1, 1);
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_EQ(text(), "abc");
	field->set_text("");
	field->delete_text(0, 0);
	EXPECT_EQ(field->get_cached_width(), 0);
}

TEST_F(LineEditModelTest, DeletionsReportOnceAtTheNextFlush) {
	field->set_text("abcdef");
	field->delete_text(0, 1);
	field->delete_text(0, 1);
	EXPECT_EQ(signals->take(), Log{});
	flush();
	EXPECT_EQ(signals->take(), Log{ "text_changed:cdef" });
	// Backspace reports at once.
	field->set_cursor_position(4);
	field->delete_char();
	EXPECT_EQ(signals->take(), Log{ "text_changed:cde" });
}

TEST_F(LineEditModelTest, SelectKeepsItsRangeInsideTheText) {
	struct Case {
		int from, to;
		bool enabled;
		int begin, end;
	};
	const Case cases[] = {
		{ 2, -1, true, 2, 6 },
		{ 2, 100, true, 2, 6 },
		{ -3, 2, true, 0, 2 },
		{ 4, 2, false, 0, 0 },
		{ 0, 0, false, 0, 0 },
	};
	for (const Case &c : cases) {
		field->set_text("abcdef");
		field->select(c.from, c.to);
		const LineEdit::Selection &s = field->get_selection();
		EXPECT_EQ(s.enabled, c.enabled) << c.from << "," << c.to;
		if (c.enabled) {
			EXPECT_EQ(s.begin, c.begin);
			EXPECT_EQ(s.end, c.end);
		}
	}
	field->set_text("");
	field->select(0, 3);
	EXPECT_FALSE(field->get_selection().enabled);
	field->set_text("abc");
	field->set_selecting_enabled(false);
	field->select(0, 3);
	field->select_all();
	EXPECT_FALSE(field->get_selection().enabled);
}

TEST_F(LineEditModelTest, CutAndPaste) {
	OS *os = OS::get_singleton();
	field->set_text("abcdef");
	field->select(1, 3);
	field->cut_text();
	EXPECT_EQ(text(), "adef");
	EXPECT_EQ(os->get_clipboard(), "bc");

	field->set_secret(true);
	field->select(0, 2);
	field->cut_text();
	EXPECT_EQ(text(), "adef");
	EXPECT_EQ(os->get_clipboard(), "bc");
	field->set_secret(false);

	os->set_clipboard(String("a\tb\nc"));
	field->set_text("");
	field->paste_text();
	EXPECT_EQ(text(), "abc");
	os->set_clipboard(String("\t\n"));
	field->paste_text();
	EXPECT_EQ(text(), "abc");
	flush();
	signals->take();

	// A paste refused by the maximum length still deletes the selection.
	os->set_clipboard(String("wxyz"));
	field->set_max_length(4);
	field->set_text("abcd");
	field->select(1, 2);
	field->paste_text();
	EXPECT_EQ(text(), "acd");
	EXPECT_EQ(signals->take(), Log{ "rejected" });
}

// The clipboard gets what is left of a range an undo left past the end, but
// its deletion is refused whole: the cut changes, reports and records nothing.
TEST_F(LineEditModelTest, AStaleSelectionAfterUndoIsCutSafely) {
	field->set_text("ab");
	field->set_cursor_position(2);
	type("cdef");
	field->select(2, 6);
	field->undo(); // "abcde": the selection now reaches past the end
	EXPECT_EQ(field->get_selection().end, 6);
	flush();
	signals->take();
	errors.clear();
	field->cut_text();
	flush();
	EXPECT_EQ(text(), "abcde");
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "cde");
	EXPECT_FALSE(field->get_selection().enabled);
	EXPECT_EQ(signals->take(), Log{});
	EXPECT_TRUE(errors.has_from("delete_text", "Condition \"p_from_column < 0 || p_from_column > p_to_column || p_to_column > text.length()\" is true.")) << errors.last();
	field->undo(); // no step was added
	EXPECT_EQ(text(), "abcd");
}

// The same stale range under a paste and under a drop: a paste's deletion is
// refused (reported) and the text goes in at the caret; a drop replaces only
// the part of the range inside the text, takes only those characters off the
// cached width and selects from the text's start, never before it, so that
// typing then replaces the selection.
TEST_F(LineEditModelTest, AStaleSelectionAfterUndoIsReplacedSafely) {
	const struct {
		const char *what;
		std::function<void(LineEdit *)> replace;
		const char *text;
		size_t errors;
		bool selected;
		int begin, end;
		const char *typed; // the text once "Z" is typed after
	} cases[] = {
		{ "paste", [](LineEdit *p_field) { OS::get_singleton()->set_clipboard(String("XY")); p_field->paste_text(); }, "abcdeXY", 1, false, 0, 0, "abcdeXYZ" },
		{ "drop at the start", [](LineEdit *p_field) { p_field->drop_data(Point2(0, 4), String("XY")); }, "XYab", 0, true, 0, 2, "Zab" },
	};
	for (const auto &c : cases) {
		field->set_text("ab");
		field->set_cursor_position(2);
		type("cdefghij");
		field->select(2, 10);
		for (int i = 0; i < 5; i++) {
			field->undo();
		}
		ASSERT_EQ(text(), "abcde") << c.what;
		ASSERT_EQ(field->get_selection().end, 10) << c.what; // 5 past the end
		errors.clear();
		c.replace(field);
		EXPECT_EQ(text(), c.text) << c.what;
		EXPECT_EQ(errors.count(), c.errors) << c.what;
		EXPECT_EQ(field->get_selection().enabled, c.selected) << c.what;
		EXPECT_EQ(field->get_selection().begin, c.begin) << c.what;
		EXPECT_EQ(field->get_selection().end, c.end) << c.what;
		EXPECT_EQ(field->get_cached_width(), 10 * field->get_text().length()) << c.what;
		type("Z");
		EXPECT_EQ(text(), c.typed) << c.what;
	}
}

TEST_F(LineEditModelTest, TheCaretIsClampedAndScrollsIntoView) {
	field->set_text("abc");
	field->set_cursor_position(-5);
	EXPECT_EQ(field->get_cursor_position(), 0);
	field->set_cursor_position(1000);
	EXPECT_EQ(field->get_cursor_position(), 3);

	// 30 characters of 10 pixels in 192 free pixels: the caret at the end
	// shows the last 19 characters and the caret column.
	field->set_text(String("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
	field->set_cursor_position(30);
	EXPECT_EQ(field->get_first_visible_column(), 11);
	// Onto the first visible column: one character stays left of it.
	field->set_cursor_position(11);
	EXPECT_EQ(field->get_first_visible_column(), 10);
	field->set_cursor_position(0);
	EXPECT_EQ(field->get_first_visible_column(), 0);

	LineEdit *loose = memnew(LineEdit);
	loose->set_text("abcdef");
	loose->set_cursor_position(4);
	EXPECT_EQ(loose->get_first_visible_column(), 4);
	memdelete(loose);
}

TEST_F(LineEditModelTest, ACharacterWiderThanTheFieldDoesNotScroll) {
	field->set_size(Size2(25, 30)); // 17 free pixels, 'W' is 20
	field->set_text("aW");
	field->set_cursor_position(1);
	EXPECT_EQ(field->get_first_visible_column(), 0);
}

TEST_F(LineEditModelTest, PixelPositionsMapToColumnsByAlignment) {
	field->set_text("abcd"); // 40 pixels wide
	struct Case {
		LineEdit::Align align;
		int x;
		int column;
	};
	const Case cases[] = {
		{ LineEdit::ALIGN_LEFT, 0, 0 },
		{ LineEdit::ALIGN_LEFT, 13, 0 },
		{ LineEdit::ALIGN_LEFT, 14, 1 },
		{ LineEdit::ALIGN_FILL, 38, 3 },
		{ LineEdit::ALIGN_LEFT, 199, 4 },
		{ LineEdit::ALIGN_CENTER, 89, 0 }, // text from 80
		{ LineEdit::ALIGN_CENTER, 90, 1 },
		{ LineEdit::ALIGN_RIGHT, 165, 0 }, // text from 156
		{ LineEdit::ALIGN_RIGHT, 166, 1 },
	};
	for (const Case &c : cases) {
		field->set_align(c.align);
		field->set_cursor_at_pixel_pos(c.x);
		EXPECT_EQ(field->get_cursor_position(), c.column) << c.align << " at " << c.x;
	}
}

TEST_F(LineEditModelTest, GuardedSettersReportAndKeepTheirValue) {
	errors.clear();
	field->set_secret_character("ab");
	field->set_secret_character("");
	field->set_align(LineEdit::Align(4));
	field->set_max_length(-1);
	field->cursor_set_blink_speed(0);
	EXPECT_EQ(errors.count(), 5u);
	EXPECT_TRUE(errors.has_from("cursor_set_blink_speed", "Condition \"p_speed <= 0\" is true.")) << errors.last();
	EXPECT_EQ(field->get_secret_character(), "*");
	EXPECT_EQ(field->get_align(), LineEdit::ALIGN_LEFT);
	EXPECT_EQ(field->get_max_length(), 0);
	EXPECT_FLOAT_EQ(field->cursor_get_blink_speed(), 0.65f);
}

TEST_F(LineEditModelTest, SecretModeMeasuresTheSecretCharacter) {
	field->set_text("aaa");
	EXPECT_EQ(field->get_cached_width(), 30);
	field->set_secret(true);
	field->set_secret_character("W");
	EXPECT_EQ(field->get_cached_width(), 60);
	field->set_placeholder("WW");
	field->set_text("");
	EXPECT_EQ(field->get_cached_width(), 0);
}

} // namespace QV_TEST_UNIT
