// TextEdit's keyboard input: the selection pre-handling, the key table of
// moves, edits and shortcuts, and typed characters (with overwrite mode).
// A key not handled goes on to the parents and focus navigation.

#include "scene/gui/text_edit.h"

#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"

#include <cmath>

namespace {

// Turns one input event into scrolling, caret moves or edits. _gui_input tries mouse and pan
// events first, then packs a key press into a TextKey and passes it to _selection_key when a
// selection can be edited, to _table_key, and to _type_key if the table answers KEY_TYPING. The
// KeyResult handed back decides whether the event is accepted or travels on. Replacing a selection
// by typing spans two of these stages: _selection_key opens the undo group and _type_key closes
// it.
bool text_key_blank(CharType c) {
	return c == ' ' || c == '\t';
}

// Which end of a word scan stops a Ctrl+Backspace or Ctrl+Delete.
enum TextWordClass {
	TEXT_WORD_BLANK,
	TEXT_WORD_SYMBOL,
	TEXT_WORD_CHARS
};

// Never yields TEXT_WORD_BLANK; the two delete methods choose that themselves when they meet two
// blanks in a row.
TextWordClass text_word_class(CharType c) {
	return is_symbol(c) ? TEXT_WORD_SYMBOL : TEXT_WORD_CHARS;
}

bool text_word_stops(TextWordClass p_class, CharType c) {
	switch (p_class) {
		case TEXT_WORD_BLANK:
			return !text_key_blank(c);
		case TEXT_WORD_CHARS:
			return is_symbol(c);
		case TEXT_WORD_SYMBOL:
			// Blanks are tested separately so that a run of symbols ends at a space or tab even
			// where is_symbol accepts them.
			return !is_symbol(c) || text_key_blank(c);
	}
	return true;
}

} // namespace

void TextEdit::_gui_input(const Ref<InputEvent> &p_event) {
	// Taken before any handling, so that a later comparison shows whether the event really
	// scrolled something.
	const double v_before = v_scroll->get_value();
	const double h_before = h_scroll->get_value();
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid() && _mouse_button_input(mb)) {
		return;
	}
	const Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		const Vector2 d = pan->get_delta();
		if (d.y < 0) {
			_scroll_up(-d.y);
		} else {
			_scroll_down(d.y);
		}
		h_scroll->set_value(h_scroll->get_value() + d.x * 100);
		// A pan that moves nothing, such as one at the end of the range, is left unaccepted for
		// the parents.
		if (v_before != v_scroll->get_value() || h_before != h_scroll->get_value()) {
			accept_event();
		}
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		_mouse_motion_input(mm);
	}
	if (v_before != v_scroll->get_value() || h_before != h_scroll->get_value()) {
		accept_event();
	}
	Ref<InputEventKey> k = p_event;
	if (k.is_null() || !k->is_pressed()) {
		return;
	}
	TextKey key;
	key.code = k->get_scancode();
	key.unicode = k->get_unicode();
	key.ctrl = k->get_command();
	key.shift = k->get_shift();
	key.alt = k->get_alt();
	key.meta = k->get_metakey();
	// Ctrl+Insert becomes Ctrl+C and Shift+Insert becomes Ctrl+V. Plain Insert, or Insert with
	// both modifiers, keeps its code and reaches the overwrite toggle. Shift is cleared because
	// _shortcut_key wants Ctrl alone for copy and paste.
	if (key.code == KEY_INSERT && !key.alt && !key.meta && key.ctrl != key.shift) {
		key.code = key.ctrl ? KEY_C : KEY_V;
		key.ctrl = true;
		key.shift = false;
	}
	_reset_caret_blink_timer();
	// Must be read before _selection_key, which may delete the selection; _type_key compares the
	// two states to know whether an undo group is still open.
	const bool had_selection = selection.active;
	if (selection.active && !readonly) {
		const KeyResult r = _selection_key(key);
		if (r != KEY_GO_ON) {
			if (r == KEY_ACCEPTED) {
				accept_event();
			}
			return;
		}
	}
	KeyResult r = _table_key(key);
	if (r == KEY_TYPING) {
		r = _type_key(key, had_selection);
	}
	if (r == KEY_ACCEPTED) {
		accept_event();
	}
}

// Only the active flag is cleared; the stored bounds stay readable and are used afterwards for the
// removal and for placing the caret at the start of the range.
void TextEdit::_delete_selection() {
	selection.active = false;
	update();
	_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
	cursor_set_line(selection.from_line, true, false);
	cursor_set_column(selection.from_column);
	update();
}

// Runs only for an active selection in an editable control. KEY_GO_ON passes the key to
// _table_key; the other results end the handling here.
TextEdit::KeyResult TextEdit::_selection_key(const TextKey &p_key) {
	const uint32_t code = p_key.code;
	if (code == KEY_BACKSPACE || (code == KEY_DELETE && !p_key.shift)) {
		_delete_selection();
		return KEY_ACCEPTED;
	}
	if (code == KEY_DELETE) {
		// Shift+Delete alone goes on to the table, where it cuts; adding Ctrl or Alt leaves the
		// key to the parents.
		return p_key.ctrl || p_key.alt ? KEY_IGNORED : KEY_GO_ON;
	}
	// Relies on the navigation key codes being contiguous from Home to Page Down. A plain move
	// drops the selection first; with Shift it must survive to be extended.
	if (code >= KEY_HOME && code <= KEY_PAGEDOWN) {
		if (!p_key.ctrl && !p_key.shift && !p_key.alt) {
			selection.active = false;
			selection.mode = MODE_NONE;
			update();
		}
		return KEY_GO_ON;
	}
	if ((code == KEY_X || code == KEY_C) && p_key.ctrl && !p_key.shift && !p_key.alt) {
		return KEY_GO_ON;
	}
	// Tab shifts the selected lines instead of replacing the selection with a tab character.
	if (code == KEY_TAB) {
		if (p_key.shift) {
			indent_left();
		} else {
			indent_right();
		}
		return KEY_ACCEPTED;
	}
	if (p_key.unicode >= 32 && !p_key.ctrl && !p_key.alt && !p_key.meta) {
		// Groups the deletion with the character about to be typed, so that one undo restores
		// both. _type_key ends the group when it sees that the selection has gone.
		begin_complex_operation();
		_delete_selection();
	}
	return KEY_GO_ON;
}

// Shift+Tab without a selection: one indent unit before the text goes.
void TextEdit::_unindent_caret_line() {
	const String &s = text[cursor.line];
	const int w = _find_first_non_whitespace_column_of_line(s);
	const int indent = text.get_indent_size();
	int p = MIN(cursor.column, w);
	// With the caret inside or before the indentation, this extends the range over spaces up to
	// the first unit, so Shift+Tab at column 0 still finds something to remove.
	while (p < MIN(indent, w) && s[p] == ' ') {
		p++;
	}
	if (p == 0) {
		if (s.length() > 0 && s[0] == '\t') {
			_remove_text(cursor.line, 0, cursor.line, 1);
		}
	} else if (s[p - 1] == '\t') {
		_remove_text(cursor.line, p - 1, cursor.line, p);
		if (cursor.column >= w) {
			cursor_set_column(MAX(0, cursor.column - 1));
		}
	} else if (indent > 0) {
		// Removes back to the previous multiple of the unit: with a unit of 4, six spaces lose 2
		// and eight lose 4. A caret at column 8 behind six spaces moves to 6.
		const int r = p % indent == 0 ? indent : p % indent;
		const int from = MAX(0, p - r);
		_remove_text(cursor.line, from, cursor.line, p);
		if (cursor.column > w - r) {
			cursor_set_column(MAX(0, cursor.column - r));
		}
	}
	update();
}

// Needs a caret column of at least 2, since it reads the two characters before the caret. Two
// blanks delete just the blank run: three spaces after "foo" leave "foo". A single blank goes
// together with the word or symbol run before it.
void TextEdit::_delete_word_before() {
	const String &s = text[cursor.line];
	const int column = cursor.column;
	const CharType c = s[column - 1];
	int start_scan;
	TextWordClass cls;
	if (text_key_blank(c) && text_key_blank(s[column - 2])) {
		start_scan = column - 1;
		cls = TEXT_WORD_BLANK;
	} else if (text_key_blank(c)) {
		start_scan = column - 2;
		cls = text_word_class(s[start_scan]);
	} else {
		start_scan = column - 1;
		cls = text_word_class(c);
	}
	// Stays 0 when nothing stops the scan, so the deletion then reaches the start of the line.
	int start = 0;
	for (int i = start_scan; i >= 0; i--) {
		if (text_word_stops(cls, s[i])) {
			start = i + 1;
			break;
		}
	}
	const int line = cursor.line;
	_remove_text(line, start, line, column);
	cursor_set_line(line, true, true);
	cursor_set_column(start);
}

// The mirror of _delete_word_before: it needs two characters after the caret because it reads s[i
// + 1]. From column 0, " foo(" loses the blank and the word and leaves "(". The caret stays where
// it is.
void TextEdit::_delete_word_after() {
	const String &s = text[cursor.line];
	const int column = cursor.column;
	const int len = s.length();
	int i = column;
	TextWordClass cls;
	if (text_key_blank(s[i]) && text_key_blank(s[i + 1])) {
		cls = TEXT_WORD_BLANK;
	} else if (text_key_blank(s[i])) {
		i++;
		cls = text_word_class(s[i]);
	} else {
		cls = text_word_class(s[i]);
	}
	while (i < len && !text_word_stops(cls, s[i])) {
		i++;
	}
	_remove_text(cursor.line, column, cursor.line, i);
}

void TextEdit::_new_line(const TextKey &p_key) {
	const String &s = text[cursor.line];
	String ins = "\n";
	int spaces = 0;
	// Copies the indentation left of the caret, turning each full unit of spaces into a tab and
	// dropping the rest: with a unit of 4, six spaces become one tab. It is built before the caret
	// moves, so it comes from the line where Enter was pressed.
	for (int i = 0; i < cursor.column && i < s.length(); i++) {
		if (s[i] == '\t') {
			ins += "\t";
			spaces = 0;
		} else if (s[i] == ' ') {
			if (++spaces == text.get_indent_size()) {
				ins += "\t";
				spaces = 0;
			}
		} else {
			break;
		}
	}
	// A visible line inserted below a folded head would take over the hidden block, because a fold
	// is recognised by the line just above it.
	if (is_folded(cursor.line)) {
		unfold_line(cursor.line);
	}
	begin_complex_operation();
	bool first_line = false;
	if (p_key.ctrl && p_key.shift) {
		if (cursor.line > 0) {
			cursor_set_line(cursor.line - 1, true, true);
			cursor_set_column(text[cursor.line].length());
		} else {
			cursor_set_column(0);
			first_line = true;
		}
	} else if (p_key.ctrl) {
		cursor_set_column(text[cursor.line].length());
	}
	insert_text_at_cursor(ins);
	if (first_line) {
		cursor_set_line(0, true, true);
	}
	end_complex_operation();
}

// Works on wrapped rows first and the whole line second. With rows of 10, 10 and 5 characters and
// the caret at column 12, End goes to 19 and a second End to 25; Home goes to 10, then to the
// first non-blank column, then to 0.
void TextEdit::_move_home_end(const TextKey &p_key, bool p_end) {
	if (p_key.shift) {
		_pre_shift_selection();
	}
	if (p_key.ctrl && !p_end) {
		cursor_set_line(0, true, true);
		cursor_set_column(0);
	} else {
		if (p_key.ctrl) {
			cursor_set_line(hiding_enabled ? get_last_unhidden_line() : text.size() - 1, true, false, 9999);
		}
		const Vector<String> rows = get_wrap_rows_text(cursor.line);
		const int row = get_line_wrap_index_at_col(cursor.line, cursor.column);
		int row_start = 0;
		for (int i = 0; i < row; i++) {
			row_start += rows[i].length();
		}
		if (p_end) {
			// The last column still on this row; one further would already belong to the next row.
			const int row_end = row_start + rows[row].length() - 1;
			cursor_set_column(row == rows.size() - 1 || cursor.column == row_end ? text[cursor.line].length() : row_end);
		} else if (row == 0 || cursor.column == row_start) {
			const int w = _find_first_non_whitespace_column_of_line(text[cursor.line]);
			cursor_set_column(cursor.column == w ? 0 : w);
		} else {
			cursor_set_column(row_start);
		}
	}
	// A Ctrl move drops the selection only here, since _selection_key drops it just for moves
	// without modifiers.
	if (p_key.shift) {
		_post_shift_selection();
	} else if (p_key.ctrl) {
		deselect();
	}
}

TextEdit::KeyResult TextEdit::_move_left_right(const TextKey &p_key, bool p_right) {
	if (p_key.shift) {
		_pre_shift_selection();
	} else if (!p_key.alt) {
		deselect();
	}
	// Alt moves nothing here; the key is offered to _type_key, which ignores it unless it carries
	// a printable character.
	if (p_key.alt) {
		return KEY_TYPING;
	}
	const String &s = text[cursor.line];
	const int len = s.length();
	if (!p_right) {
		if (cursor.column == 0) {
			if (cursor.line > 0) {
				// num_lines_from counts from the line above, so a plain Left skips a folded block
				// and lands on its head.
				const int target = p_key.ctrl ? cursor.line - 1 : cursor.line - num_lines_from(cursor.line - 1, -1);
				cursor_set_line(target, true, true);
				cursor_set_column(text[cursor.line].length());
			}
		} else if (p_key.ctrl) {
			int cc = cursor.column;
			bool prev_char = false;
			// Passes over symbols, then over one word, and stops at that word's start: in
			// "foo.bar" column 7 goes to 4, and 4 goes to 0.
			while (cc > 0) {
				const bool ischar = !is_symbol(s[cc - 1]);
				if (prev_char && !ischar) {
					break;
				}
				prev_char = ischar;
				cc--;
			}
			cursor_set_column(cc);
		} else {
			cursor_set_column(cursor.column - 1);
		}
	} else if (cursor.column == len) {
		if (cursor.line < text.size() - 1) {
			if (p_key.ctrl) {
				cursor_set_line(cursor.line + 1, true, false);
			} else {
				cursor_set_line(cursor.line + num_lines_from(CLAMP(cursor.line + 1, 0, text.size() - 1), 1), true, false);
			}
			cursor_set_column(0);
		}
	} else if (p_key.ctrl) {
		int cc = cursor.column;
		bool prev_char = false;
		// The same scan forwards, stopping at a word's end: in "foo.bar" column 0 goes to 3, and 3
		// goes to 7.
		while (cc < len) {
			const bool ischar = !is_symbol(s[cc]);
			if (prev_char && !ischar) {
				break;
			}
			prev_char = ischar;
			cc++;
		}
		cursor_set_column(cc);
	} else {
		cursor_set_column(cursor.column + 1);
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	return KEY_ACCEPTED;
}

TextEdit::KeyResult TextEdit::_move_up_down(const TextKey &p_key, bool p_down) {
	if (p_key.alt) {
		return KEY_TYPING;
	}
	// Ctrl scrolls by one row and leaves the caret alone unless it falls out of view.
	if (p_key.ctrl) {
		scrolling = false;
		minimap_clicked = false;
		const double value = v_scroll->get_value() + (p_down ? 1 : -1);
		v_scroll->set_value(value);
		if (value >= int(v_scroll->get_max() - v_scroll->get_page()) - 1 && !updating_scrolls) {
			_scroll_moved(v_scroll->get_value());
		}
		// Without a selection the caret is pulled back to the nearest shown row: the last one
		// after scrolling up, the first one after scrolling down. With a selection it stays put,
		// even out of view.
		if (!selection.active) {
			const int cur_wrap = get_line_wrap_index_at_col(cursor.line, cursor.column);
			if (!p_down) {
				int last_wrap = 0;
				const int first = CLAMP(cursor.top_line, 0, text.size() - 1);
				const int last = first + num_lines_from_rows(first, cursor.top_wrap, get_visible_rows() + 1, last_wrap) - 1;
				const int last_line = CLAMP(last, 0, text.size() - 1);
				if (cursor.line > last_line || (cursor.line == last_line && cur_wrap > last_wrap)) {
					cursor_set_line(last_line, false, false, last_wrap);
				}
			} else if (cursor.line < cursor.top_line || (cursor.line == cursor.top_line && cur_wrap < cursor.top_wrap)) {
				cursor_set_line(cursor.top_line, false, false, cursor.top_wrap);
			}
		}
		return KEY_ACCEPTED;
	}
	if (p_key.shift) {
		_pre_shift_selection();
	}
	const int row = get_line_wrap_index_at_col(cursor.line, cursor.column);
	if (!p_down) {
		if (row > 0) {
			cursor_set_line(cursor.line, true, false, row - 1);
		} else if (cursor.line == 0) {
			cursor_set_column(0);
		} else {
			const int t = cursor.line - num_lines_from(cursor.line - 1, -1);
			// Going up into a wrapped line lands on its last row, the one directly above.
			cursor_set_line(t, true, false, line_wraps(t) ? times_line_wraps(t) : 0);
		}
	} else {
		const int last_line = hiding_enabled ? get_last_unhidden_line() : text.size() - 1;
		if (row < times_line_wraps(cursor.line)) {
			// The fourth argument picks the wrapped row, so the caret can move down without
			// leaving its line.
			cursor_set_line(cursor.line, true, false, row + 1);
		} else if (cursor.line >= last_line) {
			cursor_set_column(text[cursor.line].length());
		} else {
			cursor_set_line(cursor.line + num_lines_from(cursor.line + 1, 1), true, false);
		}
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
	update();
	return KEY_ACCEPTED;
}

void TextEdit::_move_page(const TextKey &p_key, bool p_down) {
	if (p_key.shift) {
		_pre_shift_selection();
	}
	const int rows = get_visible_rows();
	const int r = get_line_wrap_index_at_col(cursor.line, cursor.column);
	int out_row = 0;
	if (p_down) {
		const int n = num_lines_from_rows(cursor.line, r, rows, out_row);
		cursor_set_line(cursor.line + n - 1, true, false, out_row);
	} else {
		const int n = num_lines_from_rows(cursor.line, r, -rows, out_row);
		cursor_set_line(cursor.line - n + 1, true, false, out_row);
	}
	if (p_key.shift) {
		_post_shift_selection();
	}
}

void TextEdit::_open_menu_at_caret() {
	// Has to come first, since the position below is measured from the top line of the view.
	adjust_viewport_to_cursor();
	int row = cursor.line - cursor.top_line - cursor.top_wrap;
	for (int i = cursor.top_line; i < cursor.line; i++) {
		row += text.is_hidden(i) ? -1 : times_line_wraps(i);
	}
	const Vector<String> rows = get_wrap_rows_text(cursor.line);
	int column = cursor.column;
	int r = 0;
	// The last row keeps whatever remains, so a caret at the end of the line doesn't run past the
	// rows.
	for (; r < rows.size() - 1 && column >= rows[r].length(); r++) {
		row++;
		column -= rows[r].length();
	}
	const float left = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
	int x = int(cache.line_number_width + left + cache.breakpoint_gutter_width + cache.fold_gutter_width + cache.info_gutter_width - cursor.h_offset);
	if (cache.font.is_valid()) {
		for (int i = 0; i < column && i < rows[r].length(); i++) {
			x = font_pixels(x + cache.font->get_char_size(rows[r][i], 0).width);
		}
		x += font_pixels(get_indent_level(cursor.line) * cache.font->get_char_size(' ', 0).width);
	}
	const double value = v_scroll->get_value();
	const double f = CLAMP(value - std::floor(value), 0.0, 1.0);
	// The fraction f shifts for a partly scrolled row, and the + 1 puts the menu below the caret's
	// row: row 4 with f 0.5 and a height of 20 gives 90.
	const int y = int(_row_height() * (row - f + 1));
	const Transform2D xform = get_global_transform();
	menu->set_position(xform.xform(Point2(x, y)));
	menu->set_size(Size2(1, 1));
	menu->set_scale(xform.get_scale());
	menu->popup();
	menu->grab_focus();
}

// Shortcut letters: an unset setting still swallows the key.
TextEdit::KeyResult TextEdit::_shortcut_key(const TextKey &p_key) {
	const uint32_t code = p_key.code;
	if (!p_key.ctrl) {
		if (readonly && code != KEY_A && code != KEY_C) {
			return KEY_ACCEPTED;
		}
		return KEY_TYPING;
	}
	// Z and Y match with Shift or Alt held too, which lets Ctrl+Shift+Z redo; the other letters
	// need Ctrl alone.
	if ((code == KEY_Z || code == KEY_Y) || !(p_key.shift || p_key.alt)) {
		const bool writes = code != KEY_A && code != KEY_C;
		if (writes && readonly) {
			return KEY_ACCEPTED;
		}
		if (!shortcut_keys_enabled) {
			return KEY_ACCEPTED;
		}
		switch (code) {
			case KEY_A:
				if (selecting_enabled) {
					select_all();
				}
				break;
			case KEY_C:
				copy();
				break;
			case KEY_X:
				cut();
				break;
			case KEY_V:
				paste();
				break;
			case KEY_Z:
				if (p_key.shift) {
					redo();
				} else {
					undo();
				}
				break;
			case KEY_Y:
				redo();
				break;
			default:
				break;
		}
		return KEY_ACCEPTED;
	}
	if (readonly && code != KEY_A && code != KEY_C) {
		return KEY_ACCEPTED;
	}
	// Ctrl+Alt may produce a character on some layouts, so it is offered for typing; Ctrl+Shift
	// goes on to the parents.
	return p_key.alt ? KEY_TYPING : KEY_IGNORED;
}

// Changes a copy of the key, so the keypad mapping never reaches the caller. KEY_TYPING hands the
// key to _type_key, KEY_ACCEPTED consumes it and KEY_IGNORED lets it travel on.
TextEdit::KeyResult TextEdit::_table_key(const TextKey &p_key) {
	TextKey key = p_key;
	// The keypad's moves when it types no digit.
	static const uint32_t keypad[][2] = { { KEY_KP_7, KEY_HOME }, { KEY_KP_1, KEY_END }, { KEY_KP_4, KEY_LEFT }, { KEY_KP_6, KEY_RIGHT }, { KEY_KP_8, KEY_UP }, { KEY_KP_2, KEY_DOWN }, { KEY_KP_9, KEY_PAGEUP }, { KEY_KP_3, KEY_PAGEDOWN } };
	for (const auto &k : keypad) {
		if (key.code == k[0]) {
			// A character on the event means the keypad is typing digits, so it isn't treated as a
			// move.
			if (key.unicode != 0) {
				return KEY_TYPING;
			}
			key.code = k[1];
		}
	}
	switch (key.code) {
		case KEY_ESCAPE:
			return KEY_TYPING;
		case KEY_TAB:
			// Swallowed rather than ignored, which keeps Tab from moving the focus.
			if (key.ctrl || readonly) {
				return KEY_ACCEPTED;
			}
			if (selection.active) {
				if (key.shift) {
					indent_left();
				} else {
					indent_right();
				}
			} else if (key.shift) {
				_unindent_caret_line();
			} else {
				_insert_text_at_cursor("\t");
			}
			return KEY_ACCEPTED;
		case KEY_BACKSPACE:
			if (readonly) {
				return KEY_ACCEPTED;
			}
			if (key.alt) {
				return KEY_TYPING;
			}
			// _delete_word_before reads two characters back, so nearer the line start
			// Ctrl+Backspace acts as a plain one.
			if (key.ctrl && cursor.column >= 2) {
				_delete_word_before();
			} else {
				// Joining with a hidden line would make the caret's text vanish into the fold, so
				// the fold is opened first.
				if (cursor.line > 0 && is_line_hidden(cursor.line - 1)) {
					unfold_line(cursor.line - 1);
				}
				backspace_at_cursor();
			}
			return KEY_ACCEPTED;
		case KEY_DELETE: {
			if (readonly) {
				return KEY_ACCEPTED;
			}
			if (key.shift && !key.ctrl && !key.alt && shortcut_keys_enabled) {
				cut();
				return KEY_ACCEPTED;
			}
			const int len = text[cursor.line].length();
			// At the very end of the text nothing follows to delete, and cursor.line + 1 below
			// would not exist.
			if (cursor.line == text.size() - 1 && cursor.column == len) {
				return KEY_ACCEPTED;
			}
			if (key.alt) {
				return KEY_TYPING;
			}
			if (key.ctrl && cursor.column < len - 1) {
				_delete_word_after();
			} else if (cursor.column < len) {
				_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
			} else {
				// At the end of a line the range covers just the line break, which joins the next
				// line on.
				_remove_text(cursor.line, cursor.column, cursor.line + 1, 0);
			}
			update();
			return KEY_ACCEPTED;
		}
		case KEY_ENTER:
		case KEY_KP_ENTER:
			if (!readonly) {
				_new_line(key);
			}
			return KEY_ACCEPTED;
		case KEY_HOME:
		case KEY_END:
			_move_home_end(key, key.code == KEY_END);
			return KEY_ACCEPTED;
		case KEY_LEFT:
		case KEY_RIGHT:
			return _move_left_right(key, key.code == KEY_RIGHT);
		case KEY_UP:
		case KEY_DOWN:
			return _move_up_down(key, key.code == KEY_DOWN);
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
			_move_page(key, key.code == KEY_PAGEDOWN);
			return KEY_ACCEPTED;
		case KEY_MENU:
			if (context_menu_enabled) {
				_open_menu_at_caret();
			}
			return KEY_ACCEPTED;
		case KEY_A:
		case KEY_C:
		case KEY_X:
		case KEY_V:
		case KEY_Y:
		case KEY_Z:
			return _shortcut_key(key);
		case KEY_INSERT:
			insert_mode = !insert_mode;
			update();
			return KEY_ACCEPTED;
		default:
			// Ctrl without Alt is left to the parents, so their shortcuts still work while the
			// editor has the focus.
			return !key.ctrl || key.alt ? KEY_TYPING : KEY_IGNORED;
	}
}

TextEdit::KeyResult TextEdit::_type_key(const TextKey &p_key, bool p_had_selection) {
	// Control characters and keys without a character stop here, as does typing in a read-only
	// control.
	if (p_key.unicode <= 31 || readonly) {
		return KEY_IGNORED;
	}
	// A character that has just replaced a selection must not also overwrite the one after it. In
	// overwrite mode, X at column 1 of "abc" gives "aXc"; at the line end it is simply inserted.
	const bool overwrite = insert_mode && !p_had_selection;
	if (overwrite) {
		begin_complex_operation();
		if (cursor.column < text[cursor.line].length()) {
			_remove_text(cursor.line, cursor.column, cursor.line, cursor.column + 1);
		}
	}
	// The trailing 0 ends the string for the String constructor.
	const CharType chr[2] = { CharType(p_key.unicode), 0 };
	_insert_text_at_cursor(String(chr));
	if (overwrite) {
		end_complex_operation();
	}
	// The states differ when _selection_key deleted the selection for this key, so this closes the
	// undo group it opened.
	if (selection.active != p_had_selection) {
		end_complex_operation();
	}
	return KEY_ACCEPTED;
}
