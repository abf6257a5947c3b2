// TextEdit's folding by indentation (blank and comment lines not
// counting), unfolding a whole run, the caret and selection a fold cuts,
// breakpoints, the word under the caret and the pointer's shape.

#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Checks how TextEdit hides lines and what else depends on line state or pointer position. Tests
// of hiding load a text, fold or unfold by line number and compare the whole hidden pattern, so a
// line hidden by mistake shows up as well as one missed. The other tests set their own text and
// read back breakpoints, words or pointer shapes.
class TextFoldTest : public TextEditFixture {
protected:
	// One character per line, 'h' for hidden and '.' for shown, so the string index is the line
	// number.
	static std::string hidden(TextEdit *p_te) {
		std::string out;
		for (int i = 0; i < p_te->get_line_count(); i++) {
			out += p_te->is_line_hidden(i) ? 'h' : '.';
		}
		return out;
	}
};

const char *const FOLD_TEXT = "func a():\n\tx = 1\n\n\tif x:\n\t\ty\n\nfunc b():\n\tpass";

TEST_F(TextFoldTest, FoldsTheDeeperBlockAndUnfoldsTheWholeRun) {
	TextEdit *te = make();
	te->set_text(FOLD_TEXT);
	te->fold_line(0);
	EXPECT_EQ(hidden(te), "........"); // hiding is off
	te->set_hiding_enabled(true);
	const struct {
		int line;
		bool can;
	} cans[] = { { 0, true }, { 1, false }, { 2, false }, { 3, true }, { 6, true }, { 7, false } };
	for (const auto &c : cans) {
		EXPECT_EQ(te->can_fold(c.line), c.can) << c.line;
	}
	te->fold_line(3);
	EXPECT_EQ(hidden(te), "....h...");
	te->fold_line(0);
	EXPECT_EQ(hidden(te), ".hhhh..."); // the blank line after the block stays
	EXPECT_TRUE(te->is_folded(0));
	EXPECT_FALSE(te->can_fold(0));
	EXPECT_EQ(te->num_lines_from(1, 1), 5);
	EXPECT_EQ(te->num_lines_from(4, -1), 5);
	te->unfold_line(2); // from inside: the head's whole run
	EXPECT_EQ(hidden(te), "........");
	te->fold_all_lines();
	EXPECT_EQ(hidden(te), ".hhhh..h");
	te->toggle_fold_line(6);
	EXPECT_EQ(hidden(te), ".hhhh...");
	te->set_hiding_enabled(false);
	EXPECT_EQ(hidden(te), "........");
}

TEST_F(TextFoldTest, FoldingMovesTheCaretAndCutsTheSelection) {
	TextEdit *te = make();
	te->set_text(FOLD_TEXT);
	te->set_hiding_enabled(true);
	te->cursor_set_line(4);
	te->select(1, 1, 6, 2);
	te->fold_line(0);
	// Column 9 is the end of "func a():", the head that stays shown.
	EXPECT_EQ(caret(te), "0:9");
	EXPECT_EQ(te->get_selection_from_line(), 0);
	EXPECT_EQ(te->get_selection_from_column(), 9);
	te->unfold_line(0);
	// This selection lies wholly inside the fold, so nothing of it is left to keep.
	te->select(1, 0, 4, 1);
	te->fold_line(0);
	EXPECT_FALSE(te->is_selection_active());
	// The caret never lands on a hidden line when asked not to.
	te->cursor_set_line(2, true, false);
	EXPECT_EQ(te->cursor_get_line(), 5);
	EXPECT_EQ(te->get_last_unhidden_line(), 7);
}

TEST_F(TextFoldTest, BreakpointsAreListedInOrder) {
	TextEdit *te = make();
	te->set_text("a\nb\nc\nd");
	// Set in descending order, so the ascending result cannot come from insertion order.
	te->set_line_as_breakpoint(2, true);
	te->set_line_as_breakpoint(0, true);
	const Array lines = te->get_breakpoints_array();
	ASSERT_EQ(lines.size(), 2);
	EXPECT_EQ(int(lines[0]), 0);
	EXPECT_EQ(int(lines[1]), 2);
	te->remove_breakpoints();
	EXPECT_EQ(te->get_breakpoints_array().size(), 0);
}

TEST_F(TextFoldTest, WordUnderTheCaretNeedsWordCharactersOnBothSides) {
	TextEdit *te = make();
	const struct {
		const char *line;
		int column;
		const char *word;
	} cases[] = {
		{ "say hello", 6, "hello" },
		{ "say hello", 4, "" },
		{ "say hello", 9, "" },
		{ "foo.bar", 3, "" },
		{ "foo_bar", 3, "foo_bar" },
	};
	for (const auto &c : cases) {
		te->set_text(c.line);
		te->cursor_set_column(c.column);
		EXPECT_EQ(str(te->get_word_under_cursor()), c.word) << c.line << " @" << c.column;
	}
}

TEST_F(TextFoldTest, PointerShapeOverTextGuttersAndMinimap) {
	TextEdit *te = make();
	te->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
	te->set_size(Size2(300, 100));
	te->set_text("a\n\tb\nc");
	te->set_draw_minimap(true);
	EXPECT_EQ(te->get_cursor_shape(Point2(50, 5)), Control::CURSOR_IBEAM);
	EXPECT_EQ(te->get_cursor_shape(Point2(290, 5)), Control::CURSOR_ARROW); // the minimap
	EXPECT_EQ(te->get_cursor_shape(Point2(0, 5)), Control::CURSOR_ARROW); // the line-number gutter
	te->set_tooltip("tip");
	EXPECT_EQ(str(te->get_tooltip(Point2(50, 5))), "tip");
}

} // namespace

} // namespace QV_TEST_UNIT
