// TextEdit's word under the caret and the pointer's shape: a pointing hand
// exactly where a click toggles a breakpoint, a fold or a folded line's
// ellipsis; an arrow over the other gutters and the minimap.

#include "scene/gui/text_edit.h"

#include "scene/resources/style_box.h"

// Answers questions about a position without changing any state: the word comes from the caret's
// line and column, the pointer shape from the mouse position. The shape is found by comparing x
// with the edges of the gutters, the text and the minimap, and by asking the folding methods about
// the row.
String TextEdit::get_word_under_cursor() const {
	const String &s = text[cursor.line];
	int begin = cursor.column;
	while (begin > 0 && !is_symbol(s[begin - 1])) {
		begin--;
	}
	int end = cursor.column;
	while (end < s.length() && !is_symbol(s[end])) {
		end++;
	}
	// The caret needs word characters on both sides: in "foo", column 1 gives the word, columns 0
	// and 3 give an empty string.
	if (begin == cursor.column || end == cursor.column) {
		return String();
	}
	return s.substr(begin, end - begin);
}

String TextEdit::get_tooltip(const Point2 &p_pos) const {
	return Control::get_tooltip(p_pos);
}

Control::CursorShape TextEdit::get_cursor_shape(const Point2 &p_pos) const {
	const float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	const int x0 = int(cache.line_number_width + left + cache.breakpoint_gutter_width + cache.fold_gutter_width);
	int row, column;
	_get_mouse_pos(Point2i(p_pos.x, p_pos.y), row, column);
	if (p_pos.x >= x0) {
		if (draw_minimap) {
			const float right = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_RIGHT) : 0;
			const float xe = get_size().width - right;
			if (xe - minimap_width < p_pos.x && p_pos.x <= xe) {
				return CURSOR_ARROW;
			}
		}
		if (is_folded(row)) {
			// Right end of the row's text after horizontal scrolling: with x0 60, offset 20 and
			// width 200 it is 240, and a 10 pixel icon makes the hand's range 238 to 253.
			const int xl = x0 - cursor.h_offset + text.get_line_width(row);
			const int eol = cache.folded_eol_icon.is_valid() ? cache.folded_eol_icon->get_width() : 0;
			if (xl - 3 < p_pos.x && p_pos.x <= xl + 3 + eol) {
				return CURSOR_POINTING_HAND;
			}
		}
		return get_default_cursor_shape();
	}
	const int g = int(left);
	if (draw_breakpoint_gutter && g - 6 < p_pos.x && p_pos.x <= g + cache.breakpoint_gutter_width - 3) {
		return CURSOR_POINTING_HAND;
	}
	const int x2 = g + cache.breakpoint_gutter_width + cache.line_number_width;
	// The row is tested last, as can_fold may scan many lines.
	if (draw_fold_gutter && x2 - 6 < p_pos.x && p_pos.x <= x2 + cache.fold_gutter_width - 3 && (is_folded(row) || can_fold(row))) {
		return CURSOR_POINTING_HAND;
	}
	return CURSOR_ARROW;
}
