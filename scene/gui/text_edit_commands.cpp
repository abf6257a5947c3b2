// TextEdit's editing commands: indentation (always with tabs), Backspace,
// the clipboard commands and the context menu's dispatcher. Indentation
// and paste are one undo step each.

#include "scene/gui/text_edit.h"

#include "core/os/os.h"

namespace {

// Without an OS singleton the clipboard reads as empty.
String text_edit_clipboard() {
	return OS::get_singleton() ? OS::get_singleton()->get_clipboard() : String();
}

void text_edit_set_clipboard(const String &p_text) {
	if (OS::get_singleton()) {
		OS::get_singleton()->set_clipboard(p_text);
	}
}

} // namespace

// Counts characters, not width: a tab is one column. A line of nothing but blanks returns its
// length.
int TextEdit::_find_first_non_whitespace_column_of_line(const String &p_line) {
	int i = 0;
	while (i < p_line.length() && (p_line[i] == ' ' || p_line[i] == '\t')) {
		i++;
	}
	return i;
}

// A selection ending at column 0 leaves its last line out, and then its
// columns do not shift.
static void text_edit_indent_range(bool p_active, int p_from, int p_to, int p_to_column, int p_caret_line, int &r_start, int &r_end, int &r_shift) {
	if (!p_active) {
		r_start = r_end = p_caret_line;
		r_shift = 1;
		return;
	}
	r_start = p_from;
	r_end = p_to_column == 0 ? p_to - 1 : p_to;
	r_shift = p_to_column == 0 ? 0 : 1;
}

void TextEdit::indent_right() {
	begin_complex_operation();
	int start, end, shift;
	text_edit_indent_range(selection.active, selection.from_line, selection.to_line, selection.to_column, cursor.line, start, end, shift);
	for (int i = start; i <= end; i++) {
		// Empty lines within a selection get no tab. Without a selection the caret's line is
		// indented even when empty.
		if (selection.active && text[i].empty()) {
			continue;
		}
		set_line(i, "\t" + text[i]);
	}
	if (selection.active && selecting_enabled) {
		// Each touched line grew by one character at its front, so moving both ends by the shift
		// keeps the same text selected.
		select(selection.from_line, selection.from_column + shift, selection.to_line, selection.to_column + shift);
	}
	cursor_set_column(cursor.column + shift, false);
	end_complex_operation();
	update();
}

void TextEdit::indent_left() {
	const int to_column = selection.to_column;
	const int caret_column = cursor.column;
	begin_complex_operation();
	int start, end, shift;
	text_edit_indent_range(selection.active, selection.from_line, selection.to_line, selection.to_column, cursor.line, start, end, shift);
	// Kept to tell, after the loop, whether the last line lost any indentation; only then does the
	// selection's end move.
	const String last_before = end >= start ? text[end] : String();
	int removed = 0;
	for (int i = start; i <= end; i++) {
		const String line = text[i];
		if (line.begins_with("\t")) {
			removed = 1;
		} else if (line.begins_with(" ")) {
			// Spaces are removed down to the next lower indent step. With an indent size of 4, 6
			// leading blanks give a remainder of 2 and leave 4; 8 give 0, so a whole step of 4
			// goes.
			const int w = _find_first_non_whitespace_column_of_line(line);
			const int r = w % text.get_indent_size();
			removed = r == 0 ? text.get_indent_size() : r;
		} else {
			continue;
		}
		set_line(i, line.substr(removed));
	}
	if (selection.active && end >= start && text[end] != last_before && selecting_enabled) {
		select(selection.from_line, selection.from_column - removed, selection.to_line, to_column - removed);
	} else if (selection.active) {
		// The last line kept its text, but the first may be shorter now:
		// the selection's start stays within the text (left past a line's
		// end, a copy or cut of it would fail with an index error and take
		// nothing). Clamped in place: select() would also make its start
		// the fixed end, turning a selection made backwards around.
		selection.from_column = MIN(selection.from_column, text[selection.from_line].length());
		// The clamp can bring both ends together; an active selection of no characters is not left
		// behind.
		if (selection.from_line == selection.to_line && selection.from_column == selection.to_column) {
			selection.active = false;
		}
	}
	cursor_set_column(caret_column - removed, false);
	end_complex_operation();
	update();
}

void TextEdit::backspace_at_cursor() {
	if (readonly || (cursor.column == 0 && cursor.line == 0)) {
		return;
	}
	const int line = cursor.line;
	const int column = cursor.column;
	const int target_line = column > 0 ? line : line - 1;
	const int target_column = column > 0 ? column - 1 : text[line - 1].length();
	// A join removes the caret's line, so its hidden state, breakpoint and info icon are first
	// handed to the line above. Inside a line the target is the line itself.
	if (is_line_hidden(line)) {
		set_line_as_hidden(target_line, true);
	}
	if (text.is_breakpoint(line)) {
		// Signalled only when the target line had no breakpoint yet, so joining two lines that
		// both have one sends nothing.
		if (!text.is_breakpoint(target_line)) {
			emit_signal("breakpoint_toggled", target_line);
		}
		set_line_as_breakpoint(target_line, true);
	}
	if (text.has_info_icon(line)) {
		text.set_info_icon(target_line, text.get_info_icon(line), text.get_info(line));
		update();
	}
	_remove_text(target_line, target_column, line, column);
	cursor_set_line(target_line, true, true);
	cursor_set_column(target_column);
}

// Without a selection the caret's whole line is copied and also kept in whole_line_clipboard, by
// which paste() recognises it later. Copying a selection clears that memory. An empty line changes
// neither it nor the clipboard.
void TextEdit::copy() {
	if (selection.active) {
		text_edit_set_clipboard(_base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column));
		whole_line_clipboard = String();
		return;
	}
	const String line = text[cursor.line];
	if (!line.empty()) {
		text_edit_set_clipboard(line);
		whole_line_clipboard = line;
	}
}

void TextEdit::cut() {
	if (selection.active) {
		text_edit_set_clipboard(_base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column));
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		cursor_set_line(selection.from_line, true, true);
		cursor_set_column(selection.from_column);
		selection.active = false;
		selection.mode = MODE_NONE;
		update();
		whole_line_clipboard = String();
		return;
	}
	const int line = cursor.line;
	// A copy is taken because the line is gone by the time whole_line_clipboard is set at the end.
	const String cut_text = text[line];
	text_edit_set_clipboard(cut_text);
	cursor_set_line(line, true, true);
	cursor_set_column(0);
	if (line == 0 && text.size() > 1) {
		_remove_text(0, 0, 1, 0);
	} else {
		_remove_text(line, 0, line, text[line].length());
		backspace_at_cursor();
		cursor_set_line(cursor.line + 1, true, true);
	}
	update();
	whole_line_clipboard = cut_text;
}

void TextEdit::paste() {
	String clip = text_edit_clipboard();
	begin_complex_operation();
	if (selection.active) {
		selection.active = false;
		selection.mode = MODE_NONE;
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		cursor_set_line(selection.from_line, true, true);
		cursor_set_column(selection.from_column);
	} else if (!whole_line_clipboard.empty() && whole_line_clipboard == clip) {
		cursor_set_column(0);
		clip += "\n";
	}
	int end_line = cursor.line;
	int end_column = cursor.column;
	_insert_text(cursor.line, cursor.column, clip, &end_line, &end_column);
	_update_scrollbars();
	cursor_set_line(end_line, true, true);
	cursor_set_column(end_column);
	update();
	end_complex_operation();
	update();
}

// The read-only state is tested here, before cut, paste and clear are called; copying and
// selecting remain possible in read-only text.
void TextEdit::menu_option(int p_option) {
	switch (p_option) {
		case MENU_CUT:
			if (!readonly) {
				cut();
			}
			break;
		case MENU_COPY:
			copy();
			break;
		case MENU_PASTE:
			if (!readonly) {
				paste();
			}
			break;
		case MENU_CLEAR:
			if (!readonly) {
				setting_text = true;
				_clear();
				setting_text = false;
			}
			break;
		case MENU_SELECT_ALL:
			if (selecting_enabled) {
				select_all();
			}
			break;
		case MENU_UNDO:
			undo();
			break;
		case MENU_REDO:
			redo();
			break;
		default:
			break;
	}
}
