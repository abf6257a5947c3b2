// TextEdit's caret and selection: moves that keep the caret on an existing
// line and column, the remembered x that keeps vertical moves in place, and
// the selection record whose from end always precedes its to end.

#include "scene/gui/caret_blink.h"
#include "scene/gui/text_edit.h"

#include "core/os/input.h"
#include "scene/main/timer.h"
#include "scene/resources/style_box.h"

#include <cmath>

namespace {

// Converts between pixels and line and column, and moves the caret and selection on top of that.
// Mouse selection goes from the pointer through _get_mouse_pos into select, then cursor_set_line
// and cursor_set_column; shift moves run between _pre_shift_selection and _post_shift_selection.
// The line has to be set before the column, because the column is limited by the length of the
// caret's current line. Caret moves made through the two setters end in a queued cursor_changed
// signal.
const StringName &cursor_changed_emitter() {
	static const StringName name = "_cursor_changed_emit";
	return name;
}

} // namespace

void TextEdit::_queue_cursor_changed() {
	_queue_changed(caret_changed_pending, cursor_changed_emitter());
}

int TextEdit::_row_height() const {
	return font_pixels(cache.line_spacing + (cache.font.is_valid() ? cache.font->get_height() : 0));
}

// Continuation rows of a wrapped line are shifted right by the line's
// indent, unless that leaves no room at all.
int TextEdit::_wrap_indent(int p_line) const {
	const float space = cache.font.is_valid() ? cache.font->get_char_size(' ', 0).width : 0;
	const int indent = int(get_indent_level(p_line) * space);
	return indent >= wrap_at ? 0 : indent;
}

// Width of character p_index of p_str drawn at x p_x (a sum of widths,
// taken within int's range for the tab stop). Tab stops count from the
// start of the measured string; a zero-wide stop (a font whose space is
// near zero) is taken as one pixel.
int TextEdit::_char_width(const String &p_str, int p_index, int64_t p_x) const {
	if (cache.font.is_null()) {
		return 0;
	}
	const CharType c = p_str[p_index];
	if (c == '\t') {
		const int tab = MAX(font_pixels(cache.font->get_char_size(' ', 0).width * text.get_indent_size()), 1);
		// The advance runs to the next stop: with a stop of 32, a tab at x 40 is 32 - 8 = 24 wide
		// and ends at 64, while one already on a stop takes the full 32.
		return tab - (font_pixels(double(p_x)) % tab);
	}
	const CharType next = p_index + 1 < p_str.length() ? p_str[p_index + 1] : 0;
	return text.get_font() == cache.font ? text.char_advance(c, next) : font_pixels(cache.font->get_char_size(c, next).width);
}

// Widths a font makes may reach int's ends: positions along a row are summed
// in 64 bits and held within int's range.
int TextEdit::get_column_x_offset(int p_char, const String &p_str) const {
	int64_t x = 0;
	for (int i = 0; i < p_char && i < p_str.length(); i++) {
		x += _char_width(p_str, i, x);
	}
	return font_pixels(double(x));
}

int TextEdit::get_char_pos_for(int p_px, const String &p_str) const {
	int64_t x = 0;
	for (int i = 0; i < p_str.length(); i++) {
		const int w = _char_width(p_str, i, x);
		// The middle of a character decides the side. With characters 10 wide, pixel 14 gives
		// column 1 and pixel 15 gives column 2. A pixel left of the text gives 0.
		if (x + w / 2 > p_px) {
			return i;
		}
		x += w;
	}
	return p_str.length();
}

int TextEdit::get_column_x_offset_for_line(int p_column, int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return get_column_x_offset(p_column, text[p_line]);
	}
	const Vector<String> rows = get_wrap_rows_text(p_line);
	// A column past every row (the end of the line) counts from the start
	// of the last row with the lengths of all rows taken off, so it maps to
	// that row's left edge: a vertical move from there lands near the
	// start of a row.
	int row = rows.size() - 1;
	int before = 0; // length of the rows before the one found
	for (int i = 0; i < rows.size(); i++) {
		// A column on a row boundary belongs to the row that starts there. With rows of 10 and 8
		// characters, column 10 is the left edge of the second row, and column 12 is two
		// characters into it.
		if (before + rows[i].length() > p_column) {
			row = i;
			break;
		}
		before += rows[i].length();
	}
	int x = get_column_x_offset(p_column - before, rows[row]);
	// Only continuation rows carry the indent; get_char_pos_for_line takes the same amount off, so
	// the two conversions must change together.
	if (row != 0) {
		x += _wrap_indent(p_line);
	}
	return x;
}

int TextEdit::get_char_pos_for_line(int p_x, int p_line, int p_wrap_index) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return get_char_pos_for(p_x, text[p_line]);
	}
	const Vector<String> rows = get_wrap_rows_text(p_line);
	// A row outside the line is pulled to its first or last row, since w indexes rows below. An
	// unwrapped line ignores p_wrap_index.
	int w = MIN(p_wrap_index, times_line_wraps(p_line));
	w = MAX(w, 0);
	int x = p_x;
	if (w > 0) {
		x -= _wrap_indent(p_line);
	}
	int before = 0;
	for (int i = 0; i < w; i++) {
		before += rows[i].length();
	}
	// For an x beyond the row's text this is the column just after the row, which is also the
	// first column of the next one. _get_mouse_pos and cursor_set_line step back from it where
	// needed.
	return get_char_pos_for(x, rows[w]) + before;
}

// Total length of rows 0..p_wrap_index of a line.
static int text_edit_rows_length(const Vector<String> &p_rows, int p_wrap_index) {
	int total = 0;
	for (int i = 0; i <= p_wrap_index && i < p_rows.size(); i++) {
		total += p_rows[i].length();
	}
	return total;
}

void TextEdit::_get_mouse_pos(const Point2i &p_pos, int &r_line, int &r_column) const {
	const float top = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_TOP) : 0;
	// At least one pixel, as it divides the pointer's height below.
	const int row_height = MAX(_row_height(), 1);
	float rows = (p_pos.y - top) / row_height;
	const double value = get_v_scroll();
	// The fraction of the scroll value is the part of the top row already scrolled out of view: at
	// 3.25, a quarter row is added to the pointer's position.
	rows += CLAMP(value - std::floor(value), 0.0, 1.0);
	const int first = CLAMP(cursor.top_line, 0, text.size() - 1);
	int line = 0;
	int w = 0;
	if (wrap_enabled || hiding_enabled) {
		// The row distance becomes a count that starts at one in either direction: 0.5 becomes 1,
		// 2.3 becomes 3 and -0.5 becomes -1. The line count that comes back includes the first
		// line, hence the minus one in both branches.
		if (rows < 0) {
			line = first - (num_lines_from_rows(first, cursor.top_wrap, int(rows - 1), w) - 1);
		} else {
			line = first + num_lines_from_rows(first, cursor.top_wrap, int(rows + 1), w) - 1;
		}
	} else {
		// floor rather than a plain cast, which would turn -0.5 into 0 and keep a pointer above
		// the top line on that line.
		line = first + int(std::floor(rows));
	}
	line = MAX(line, 0);
	// Below the last line the result is the very end of the text, whatever the pointer's x.
	if (line >= text.size()) {
		r_line = text.size() - 1;
		r_column = text[r_line].length();
		return;
	}
	const float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	// From control to text coordinates: margin and gutters come off and the horizontal scroll goes
	// on. With x 100, margin 4, gutters 30 and offset 20, the text x is 86.
	const int x = int(p_pos.x - (left + _gutters_width())) + cursor.h_offset;
	int column = get_char_pos_for_line(x, line, w);
	// A click right of a wrapped row would land on the next row's first column. With a first row
	// of 10 characters, column 10 becomes 9, so the caret stays on the row clicked. The line's
	// last row needs no such step.
	if (wrap_enabled && w < times_line_wraps(line) && column >= text_edit_rows_length(get_wrap_rows_text(line), w)) {
		column--;
	}
	r_line = line;
	r_column = column;
}

void TextEdit::cursor_set_line(int p_line, bool p_adjust_viewport, bool p_can_be_hidden, int p_wrap_index) {
	// A call arriving while another is still at work, viewport adjustment included, is dropped: it
	// moves nothing and queues no signal.
	if (setting_caret_line) {
		return;
	}
	setting_caret_line = true;
	int line = CLAMP(p_line, 0, text.size() - 1);
	// The nearest visible line below wins, then the nearest above. In ten lines with 4 to 6
	// hidden, asking for 5 gives 7; with 4 to 9 hidden it gives 3.
	if (!p_can_be_hidden && is_line_hidden(line)) {
		int below = line;
		while (below < text.size() && text.is_hidden(below)) {
			below++;
		}
		int above = line;
		while (above >= 0 && text.is_hidden(above)) {
			above--;
		}
		if (below < text.size()) {
			line = below;
		} else if (above >= 0) {
			line = above;
		} else {
			WARN_PRINT("Cursor set to hidden line " + itos(line) + " and there are no nonhidden lines.");
		}
	}
	cursor.line = line;
	// remembered_x is read but not updated here, so passing through a short line doesn't lose the
	// horizontal position: the next long line gets it back.
	int column = get_char_pos_for_line(cursor.remembered_x, line, p_wrap_index);
	// Same step back as in _get_mouse_pos; the test for 0 keeps the column from going negative.
	if (column != 0 && wrap_enabled && p_wrap_index < times_line_wraps(line) && column >= text_edit_rows_length(get_wrap_rows_text(line), p_wrap_index)) {
		column--;
	}
	cursor.column = column;
	if (p_adjust_viewport) {
		adjust_viewport_to_cursor();
	}
	setting_caret_line = false;
	_queue_cursor_changed();
}

void TextEdit::cursor_set_column(int p_column, bool p_adjust_viewport) {
	cursor.column = MIN(MAX(p_column, 0), text[cursor.line].length());
	// Setting a column is what renews the x that later vertical moves aim for.
	cursor.remembered_x = get_column_x_offset_for_line(cursor.column, cursor.line);
	if (p_adjust_viewport) {
		adjust_viewport_to_cursor();
	}
	_queue_cursor_changed();
}

// Takes the ends in either order and clamps both into the text. From 3:5 to 1:2 is stored as 1:2
// to 3:5 with forward false. Equal ends make the selection inactive and leave forward as it was.
// Anchor and mode are not touched; callers manage those.
void TextEdit::select(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	if (!selecting_enabled) {
		return;
	}
	const int last = text.size() - 1;
	const int fl = CLAMP(p_from_line, 0, last);
	const int tl = CLAMP(p_to_line, 0, last);
	const int fc = CLAMP(p_from_column, 0, text[fl].length());
	const int tc = CLAMP(p_to_column, 0, text[tl].length());
	selection.active = !(fl == tl && fc == tc);
	const bool backward = tl < fl || (tl == fl && tc < fc);
	selection.from_line = backward ? tl : fl;
	selection.from_column = backward ? tc : fc;
	selection.to_line = backward ? fl : tl;
	selection.to_column = backward ? fc : tc;
	if (selection.active) {
		selection.forward = !backward;
	}
	update();
}

void TextEdit::select_all() {
	if (!selecting_enabled) {
		return;
	}
	const int last = text.size() - 1;
	if (last == 0 && text[0].empty()) {
		return;
	}
	selection.active = true;
	selection.from_line = 0;
	selection.from_column = 0;
	selection.anchor_line = 0;
	selection.anchor_column = 0;
	selection.to_line = last;
	selection.to_column = text[last].length();
	// With this mode and the anchor at 0:0, a following shift move keeps the start of the text as
	// its fixed end.
	selection.mode = MODE_SHIFT;
	selection.forward = true;
	// Hidden lines are allowed, because the column set next belongs to the last line and to no
	// other.
	cursor_set_line(last, false, true, 0);
	cursor_set_column(selection.to_column, false);
	update();
}

void TextEdit::deselect() {
	// Range, anchor and mode keep their old values; they count for nothing until a selection is
	// active again.
	selection.active = false;
	update();
}

int TextEdit::get_selection_from_line() const {
	// Asking without an active selection is an error and yields -1, here and in the three getters
	// that follow.
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.from_line;
}

int TextEdit::get_selection_from_column() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.from_column;
}

int TextEdit::get_selection_to_line() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.to_line;
}

int TextEdit::get_selection_to_column() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.to_column;
}

String TextEdit::get_selection_text() const {
	if (!selection.active) {
		return String();
	}
	return _base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
}

void TextEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink_enabled = p_enabled;
	caret_blink_switch(caret_blink_timer, p_enabled, has_focus());
	// Blinking may be switched off during the phase in which the caret is not drawn; without this
	// it would stay invisible.
	draw_caret = true;
}

void TextEdit::cursor_set_blink_speed(float p_speed) {
	ERR_FAIL_COND(p_speed <= 0);
	caret_blink_set_speed(caret_blink_timer, p_speed);
}

float TextEdit::cursor_get_blink_speed() const {
	return caret_blink_get_speed(caret_blink_timer);
}

void TextEdit::cursor_set_block_mode(bool p_enabled) {
	caret_block_mode = p_enabled;
	update();
}

void TextEdit::_toggle_draw_caret() {
	// The phase flips even when the control is hidden or unfocused; only the redraw is skipped.
	draw_caret = !draw_caret;
	if (is_visible_in_tree() && has_focus() && window_has_focus) {
		update();
	}
}

void TextEdit::_reset_caret_blink_timer() {
	if (!caret_blink_enabled) {
		return;
	}
	draw_caret = true;
	caret_blink_restart(caret_blink_timer, has_focus());
	if (has_focus()) {
		update();
	}
}

// Must run before the caret moves, as the caret's position becomes the anchor unless a selection
// with a mode is being extended. The range itself is stale until _post_shift_selection calls
// select, which also clears the active flag if the caret did not move.
void TextEdit::_pre_shift_selection() {
	if (!selection.active || selection.mode == MODE_NONE) {
		selection.anchor_line = cursor.line;
		selection.anchor_column = cursor.column;
		selection.active = true;
	}
	selection.mode = MODE_SHIFT;
}

void TextEdit::_post_shift_selection() {
	if (selection.active && selection.mode == MODE_SHIFT) {
		select(selection.anchor_line, selection.anchor_column, cursor.line, cursor.column);
		update();
	}
}

void TextEdit::_begin_drag_selection(int p_mode, int p_anchor_line, int p_anchor_column) {
	selection.mode = p_mode;
	selection.anchor_line = p_anchor_line;
	selection.anchor_column = p_anchor_column;
}

void TextEdit::_update_selection_mode_pointer() {
	dragging_selection = true;
	const Point2 mp = get_local_mouse_position();
	int line, column;
	_get_mouse_pos(Point2i(mp.x, mp.y), line, column);
	select(selection.anchor_line, selection.anchor_column, line, column);
	// The line's own choice of column is replaced at once by the pointer's, so the viewport is
	// adjusted only by the second call, for the final position.
	cursor_set_line(line, false, true, 0);
	cursor_set_column(column, true);
	update();
	click_select_held_timer->start();
}

void TextEdit::_update_selection_mode_line() {
	dragging_selection = true;
	const Point2 mp = get_local_mouse_position();
	int line, column;
	_get_mouse_pos(Point2i(mp.x, mp.y), line, column);
	column = 0;
	if (line < selection.anchor_line) {
		cursor_set_line(line - 1, false, true, 0);
		selection.anchor_column = text[selection.anchor_line].length();
	} else {
		cursor_set_line(line + 1, false, true, 0);
		selection.anchor_column = 0;
		column = text[line].length();
	}
	cursor_set_column(0, true);
	select(selection.anchor_line, selection.anchor_column, line, column);
	update();
	click_select_held_timer->start();
}

// Word bounds by character class: blanks (code 32 or less) end a word, and
// symbols and word characters never mix.
void TextEdit::_update_selection_mode_word() {
	dragging_selection = true;
	const Point2 mp = get_local_mouse_position();
	int line, column;
	_get_mouse_pos(Point2i(mp.x, mp.y), line, column);
	const String &s = text[line];
	const int len = s.length();
	auto code = [&](int i) -> CharType { return i < len ? s[i] : 0; };
	int p = CLAMP(column, 0, len);
	// Only the first pick steps left off blanks or the line's end: in "foo bar", column 3 moves to
	// 2 and selects "foo", columns 0 to 3. While dragging, the pointer's column is used as it is.
	if (!selection.active) {
		while (p > 0 && code(p) <= 32) {
			p--;
		}
	}
	const bool symbol = p < len ? is_symbol(s[p]) : false;
	int b = p;
	while (b > 0 && code(b - 1) > 32 && is_symbol(s[b - 1]) == symbol) {
		b--;
	}
	int e = p;
	while (e + 1 < len && code(e + 1) > 32 && is_symbol(s[e + 1]) == symbol) {
		e++;
	}
	// e was the word's last character and becomes the column after it, unless it already stands at
	// the line's end.
	if (e < len) {
		e++;
	}
	// The first pick records the word that later drags must keep. On an empty line b and e are
	// both 0, select leaves the selection inactive, and the next update starts over here.
	if (!selection.active) {
		select(line, b, line, e);
		selection.anchor_column = b;
		selection.word_begin = b;
		selection.word_end = e;
		selection.word_origin = b;
		cursor_set_line(selection.to_line, false, true, 0);
		cursor_set_column(selection.to_column, true);
	} else if (line < selection.anchor_line || (line == selection.anchor_line && column <= selection.word_origin)) {
		// Dragging back anchors at the first word's end, dragging on at its beginning, so that
		// word stays selected either way. In "foo bar baz" with "bar" picked (4 to 7), reaching
		// "foo" selects 0 to 7 and reaching "baz" selects 4 to 11.
		selection.anchor_column = selection.word_end;
		select(line, b, selection.anchor_line, selection.word_end);
		cursor_set_line(selection.from_line, false, true, 0);
		cursor_set_column(selection.from_column, true);
	} else {
		selection.anchor_column = selection.word_begin;
		select(selection.anchor_line, selection.word_begin, line, e);
		cursor_set_line(selection.to_line, false, true, 0);
		cursor_set_column(selection.to_column, true);
	}
	update();
	click_select_held_timer->start();
}

void TextEdit::_update_selection_mode() {
	switch (selection.mode) {
		case MODE_POINTER:
			_update_selection_mode_pointer();
			break;
		case MODE_WORD:
			_update_selection_mode_word();
			break;
		case MODE_LINE:
			_update_selection_mode_line();
			break;
		// MODE_SHIFT and MODE_NONE do not follow the pointer.
		default:
			break;
	}
}

void TextEdit::_click_selection_held() {
	Input *input = Input::get_singleton();
	// Releasing the button or losing the mode ends the repeats. Until then each call reads the
	// pointer afresh, so the selection can grow without any mouse movement as the view scrolls.
	if (!input || !input->is_mouse_button_pressed(BUTTON_LEFT) || selection.mode == MODE_NONE) {
		click_select_held_timer->stop();
		return;
	}
	_update_selection_mode();
}
