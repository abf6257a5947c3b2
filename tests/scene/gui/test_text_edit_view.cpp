// TextEdit's viewport: rows of wrapped lines, the scroll bars' range in
// rows, keeping the caret in view, wheel and smooth scrolling, and mapping
// a point of the control to a line and column.

#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TextViewTest : public TextEditFixture {
protected:
	TextEdit *sized(const Size2 &p_size, const String &p_text) {
		TextEdit *te = make_sized(p_size);
		te->set_text(p_text);
		return te;
	}
	static String lines(int p_count) {
		String s;
		for (int i = 0; i < p_count; i++) {
			s += (i ? "\n" : "") + itos(i);
		}
		return s;
	}
	static std::string joined(const Vector<String> &p_rows) {
		std::string out;
		for (int i = 0; i < p_rows.size(); i++) {
			out += (i ? "|" : "") + str(p_rows[i]);
		}
		return out;
	}
	template <class T>
	static T *child(TextEdit *p_te) {
		for (int i = 0; i < p_te->get_child_count(); i++) {
			if (T *c = Object::cast_to<T>(p_te->get_child(i))) {
				return c;
			}
		}
		return nullptr;
	}
};

TEST_F(TextViewTest, WrappedLinesBreakBetweenWordsAndInsideLongOnes) {
	// Width 111 less the 10 kept free and the gutter: rows of 100 pixels;
	// "W" is 10 wide.
	TextEdit *te = sized(Size2(111, 200), "WWWW WWWWWWWWWWWWW\n\t\tWWWWWWWWWW\nshort");
	EXPECT_FALSE(te->line_wraps(0)); // wrapping off
	te->set_wrap_enabled(true);
	const struct {
		int line;
		const char *rows;
	} cases[] = {
		{ 0, "WWWW |WWWWWWWWWW|WWW" },
		// Continuation rows lose the 56-pixel indent of two tabs.
		{ 1, "\t\tWWWW|WWWW|WW" },
		{ 2, "short" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(joined(te->get_wrap_rows_text(c.line)), c.rows) << c.line;
	}
	EXPECT_EQ(te->times_line_wraps(0), 2);
	EXPECT_EQ(te->times_line_wraps(2), 0);
	const struct {
		int column, row;
	} at[] = { { 0, 0 }, { 4, 0 }, { 5, 1 }, { 14, 1 }, { 15, 2 }, { 18, 2 } };
	for (const auto &c : at) {
		EXPECT_EQ(te->get_line_wrap_index_at_col(0, c.column), c.row) << c.column;
	}
	// The end of a wrapped line maps to the left edge of its last row, plus
	// the continuation indent.
	EXPECT_EQ(te->get_column_x_offset_for_line(18, 0), 0);
	EXPECT_EQ(te->get_column_x_offset_for_line(17, 0), 20);
	EXPECT_EQ(te->get_column_x_offset_for_line(8, 1), 56 + 20);
	EXPECT_EQ(te->get_column_x_offset_for_line(12, 1), 56);
	// So from the end of the line a move to the row above lands at its start.
	te->cursor_set_line(1);
	te->cursor_set_column(12);
	te->cursor_set_line(1, true, true, 1);
	EXPECT_EQ(te->cursor_get_column(), 6);
	EXPECT_EQ(te->get_char_pos_for_line(56 + 16, 1, 1), 8);

	ErrorCapture errors;
	EXPECT_FALSE(te->line_wraps(3));
	EXPECT_EQ(te->get_wrap_rows_text(-1).size(), 0);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(TextViewTest, ScrollRangeCountsRowsAndCaretStaysInView) {
	const struct {
		bool smooth;
		double value;
	} cases[] = { { false, 9 }, { true, 9.5 } };
	for (const auto &c : cases) {
		// 169 pixels: 10 whole rows and 0.5625 of the next.
		TextEdit *te = sized(Size2(300, 169.6f), lines(20));
		te->set_smooth_scroll_enabled(c.smooth);
		te->_update_scrollbars();
		VScrollBar *v = child<VScrollBar>(te);
		EXPECT_TRUE(v->is_visible());
		EXPECT_DOUBLE_EQ(v->get_max(), 20.4375);
		EXPECT_DOUBLE_EQ(v->get_page(), 10.4375);
		te->cursor_set_line(19);
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), c.value);
		int line = -1, column = -1;
		te->_get_mouse_pos(Point2i(1, 1), line, column);
		EXPECT_EQ(line, 9) << c.smooth;
		// Moving back above the view puts the caret row at the top.
		te->cursor_set_line(3);
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), 3);
		// A text that fits hides the bar and returns to the top.
		te->set_text("one\ntwo");
		EXPECT_FALSE(v->is_visible());
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0);
		te->queue_delete();
	}
}

TEST_F(TextViewTest, WrappingHidesTheHorizontalBar) {
	TextEdit *te = sized(Size2(110, 100), "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
	HScrollBar *h = child<HScrollBar>(te);
	te->cursor_set_column(32);
	te->_update_scrollbars();
	EXPECT_TRUE(h->is_visible());
	EXPECT_GT(te->get_h_scroll(), 0);
	te->set_wrap_enabled(true);
	te->_update_scrollbars();
	te->cursor_set_column(32);
	EXPECT_FALSE(h->is_visible());
	EXPECT_EQ(te->get_h_scroll(), 0);
}

TEST_F(TextViewTest, WheelSmoothScrollAccumulatesAndArrives) {
	TextEdit *te = sized(Size2(300, 160), lines(100));
	te->set_smooth_scroll_enabled(true);
	frame(); // the first draw brings the caret into view, ending any scroll
	te->_update_scrollbars();
	te->set_v_scroll(20);
	te->_scroll_up(3);
	te->_scroll_up(3);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 20); // nothing moves before a physics frame
	for (int i = 0; i < 200 && te->get_v_scroll() != 14; i++) {
		frame(0.01f);
	}
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 14);
	// Never above the top; a step of under one row lands at once.
	te->set_v_scroll(0.5);
	te->_scroll_up(3);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0);
	te->_scroll_down(0.5);
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0.5);
	// So slow a scroll that the quarter-row rounding swallows every step
	// stays where it is and goes on until the user takes the scroll bar.
	te->set_v_scroll_speed(1);
	te->_scroll_down(5);
	for (int i = 0; i < 5; i++) {
		frame(0.01f);
	}
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0.5);
	EXPECT_TRUE(te->is_physics_processing_internal());
	child<VScrollBar>(te)->emit_signal("scrolling");
	frame(0.01f);
	EXPECT_FALSE(te->is_physics_processing_internal());
	EXPECT_DOUBLE_EQ(te->get_v_scroll(), 0.5);
}

// A wheel factor of 0.4 or a touchpad pan asks for a target off the bar's
// quarter-row steps; the bar rounds the last step to the nearest quarter.
// The animation still ends there, and a later scroll by the bar or by
// scroll_vertical stays where it was put.
TEST_F(TextViewTest, SmoothScrollToATargetOffTheQuarterRowsEnds) {
	const struct {
		const char *what;
		bool down;
		float rows;
		double landed;
	} cases[] = {
		{ "down 1.2 rows", true, 1.2f, 21.25 },
		{ "up 1.3 rows", false, 1.3f, 18.75 },
	};
	for (const auto &c : cases) {
		TextEdit *te = sized(Size2(300, 160), lines(100));
		te->set_smooth_scroll_enabled(true);
		frame();
		te->_update_scrollbars();
		te->set_v_scroll(20);
		if (c.down) {
			te->_scroll_down(c.rows);
		} else {
			te->_scroll_up(c.rows);
		}
		EXPECT_TRUE(te->is_physics_processing_internal()) << c.what;
		for (int i = 0; i < 10; i++) {
			frame(0.01f);
		}
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), c.landed) << c.what;
		EXPECT_FALSE(te->is_physics_processing_internal()) << c.what;
		te->set_v_scroll(5);
		frame(0.01f);
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), 5) << c.what;
		child<VScrollBar>(te)->set_value(40);
		frame(0.01f);
		EXPECT_DOUBLE_EQ(te->get_v_scroll(), 40) << c.what;
		te->queue_delete();
		flush();
	}
}

TEST_F(TextViewTest, PointsMapToLinesAndColumns) {
	TextEdit *te = sized(Size2(300, 160), "abc\n\tx\nlast");
	const struct {
		int x, y;
		int line, column;
	} cases[] = {
		{ 0, 0, 0, 0 },
		{ 3, 5, 0, 0 },
		{ 4, 5, 0, 1 }, // right half of "a"
		{ -20, 20, 1, 0 },
		{ 13, 20, 1, 0 }, // the tab is 28 wide
		{ 15, 20, 1, 1 },
		{ 29, 20, 1, 1 },
		{ 500, 40, 2, 4 },
		{ 10, 400, 2, 4 }, // below the text: the end of the last line
	};
	for (const auto &c : cases) {
		int line = -1, column = -1;
		te->_get_mouse_pos(Point2i(c.x + 1, c.y), line, column);
		EXPECT_EQ(line, c.line) << c.x << "," << c.y;
		EXPECT_EQ(column, c.column) << c.x << "," << c.y;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
