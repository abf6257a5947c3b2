// TextEdit's text changes: the three base operations that keep markers,
// caches and signals consistent, the two recording wrappers that feed the
// undo history, and the whole-text and single-line operations on top.

#include "scene/gui/text_edit.h"

#include "core/object/message_queue.h"
#include "scene/main/timer.h"

namespace {

const StringName &text_changed_emitter() {
	static const StringName name = "_text_changed_emit";
	return name;
}

} // namespace

// One deferred emission per flush however many changes come first; a
// control outside the tree owes it until it enters.
void TextEdit::_queue_changed(bool &r_pending, const StringName &p_emitter) {
	if (r_pending) {
		return;
	}
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, p_emitter);
	}
	r_pending = true;
}

void TextEdit::_text_changed_emit() {
	emit_signal("text_changed");
	text_changed_pending = false;
}

void TextEdit::_cursor_changed_emit() {
	emit_signal("cursor_changed");
	caret_changed_pending = false;
}

// Breakpoints move with their lines; each line number whose breakpoint
// state flips is announced at once, computed on the text before the change.
void TextEdit::_base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column) {
	ERR_FAIL_INDEX(p_line, text.size());
	ERR_FAIL_COND(p_char < 0);

	const String clean = p_text.replace("\r", "");
	const Vector<String> pieces = clean.split("\n");
	const int k = pieces.size() - 1;
	const bool shift_first_line = p_char == 0 && clean == "\n";

	const int n = text.breakpoint_count() ? text.size() : 0; // no breakpoint: nothing to announce
	for (int i = p_line + (shift_first_line ? 0 : 1); i < n; i++) {
		if (!text.is_breakpoint(i)) {
			continue;
		}
		if (i - k < p_line || !text.is_breakpoint(i - k) || (i - k == p_line && !shift_first_line)) {
			emit_signal("breakpoint_toggled", i);
		}
		if (i + k >= n || !text.is_breakpoint(i + k)) {
			emit_signal("breakpoint_toggled", i + k);
		}
	}

	const TotalsChange totals_change = _totals_before_change(p_line, p_line);
	String line = text[p_line];
	if (line.length() < p_char) {
		String pad;
		pad.resize(p_char - line.length() + 1);
		for (int i = 0; i < p_char - line.length(); i++) {
			pad.set(i, ' ');
		}
		pad.set(p_char - line.length(), 0);
		line += pad;
	}
	const String pre = line.substr(0, p_char);
	const String post = line.substr(p_char);
	text.set(p_line, pre + pieces[0]);
	text.insert_lines(p_line + 1, pieces.ptr() + 1, k);
	text.set(p_line + k, text[p_line + k] + post);

	if (shift_first_line) {
		text.set_breakpoint(p_line + 1, text.is_breakpoint(p_line));
		text.set_hidden(p_line + 1, text.is_hidden(p_line));
		if (text.has_info_icon(p_line)) {
			text.set_info_icon(p_line + 1, text.get_info_icon(p_line), text.get_info(p_line));
		}
		text.set_breakpoint(p_line, false);
		text.set_hidden(p_line, false);
		text.set_info_icon(p_line, Ref<Texture>(), String());
	}
	text.set_line_wrap_amount(p_line, -1);
	_totals_after_change(p_line, p_line + k, totals_change);

	r_end_line = p_line + k;
	r_end_column = text[r_end_line].length() - post.length();

	if (!text_changed_pending && !setting_text) {
		_queue_changed(text_changed_pending, text_changed_emitter());
	}
	_line_edited_from(p_line);
}

void TextEdit::_base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	ERR_FAIL_INDEX(p_from_line, text.size());
	ERR_FAIL_INDEX(p_from_column, text[p_from_line].length() + 1);
	ERR_FAIL_INDEX(p_to_line, text.size());
	ERR_FAIL_INDEX(p_to_column, text[p_to_line].length() + 1);
	ERR_FAIL_COND(p_to_line < p_from_line);
	ERR_FAIL_COND(p_to_line == p_from_line && p_to_column < p_from_column);

	const String pre = text[p_from_line].substr(0, p_from_column);
	const String post = text[p_to_line].substr(p_to_column);

	const int n = text.size();
	const int k = p_to_line - p_from_line;
	for (int i = p_from_line + 1; i < (text.breakpoint_count() ? n : 0); i++) {
		if (!text.is_breakpoint(i)) {
			continue;
		}
		if (i + k >= n || !text.is_breakpoint(i + k)) {
			emit_signal("breakpoint_toggled", i);
		}
		if (i > p_to_line && !text.is_breakpoint(i - k)) {
			emit_signal("breakpoint_toggled", i - k);
		}
	}

	const TotalsChange totals_change = _totals_before_change(p_from_line, p_to_line);
	text.remove_lines(p_from_line + 1, k);
	text.set(p_from_line, pre + post);
	text.set_line_wrap_amount(p_from_line, -1);
	_totals_after_change(p_from_line, p_from_line, totals_change);

	if (!text_changed_pending && !setting_text) {
		_queue_changed(text_changed_pending, text_changed_emitter());
	}
	_line_edited_from(p_from_line);
}

String TextEdit::_base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const {
	ERR_FAIL_INDEX_V(p_from_line, text.size(), String());
	ERR_FAIL_INDEX_V(p_from_column, text[p_from_line].length() + 1, String());
	ERR_FAIL_INDEX_V(p_to_line, text.size(), String());
	ERR_FAIL_INDEX_V(p_to_column, text[p_to_line].length() + 1, String());
	ERR_FAIL_COND_V(p_to_line < p_from_line, String());
	ERR_FAIL_COND_V(p_to_line == p_from_line && p_to_column < p_from_column, String());

	String ret;
	for (int i = p_from_line; i <= p_to_line; i++) {
		const int begin = i == p_from_line ? p_from_column : 0;
		const int end = i == p_to_line ? p_to_column : text[i].length();
		if (i > p_from_line) {
			ret += "\n";
		}
		ret += text[i].substr(begin, end - begin);
	}
	return ret;
}

// The colour-region cache holds lines 0.. consecutively, so dropping from
// p_line up to its old size drops that line's state and every later one's.
// The colour maps go from the line before on (a change can end a word that
// began there); syntax_highlighting_last bounds the keys, so a change costs
// the lines cached below it, not the whole cache.
void TextEdit::_line_edited_from(int p_line) {
	const int n = color_region_cache.size();
	for (int i = p_line; i < n; i++) {
		color_region_cache.erase(i);
	}
	if (syntax_highlighting_cache.empty()) {
		return;
	}
	for (int i = MAX(p_line - 1, 0); i <= syntax_highlighting_last; i++) {
		syntax_highlighting_cache.erase(i);
	}
	syntax_highlighting_last = MIN(syntax_highlighting_last, p_line - 2);
}

void TextEdit::_insert_text(int p_line, int p_char, const String &p_text, int *r_end_line, int *r_end_char) {
	if (!setting_text && idle_detect_timer->is_inside_tree()) {
		idle_detect_timer->start();
	}
	_clear_redo();
	int end_line = p_line;
	int end_column = p_char;
	// A position the base operation refuses (a stale selection) changes
	// nothing: a record of it would make its undo change text that never
	// changed. The base operation still reports it.
	const bool valid = p_line >= 0 && p_line < text.size() && p_char >= 0;
	_base_insert_text(p_line, p_char, p_text, end_line, end_column);
	if (r_end_line) {
		*r_end_line = end_line;
	}
	if (r_end_char) {
		*r_end_char = end_column;
	}
	if (valid) {
		_record_insert(p_line, p_char, p_text, end_line, end_column);
	}
}

void TextEdit::_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	if (!setting_text && idle_detect_timer->is_inside_tree()) {
		idle_detect_timer->start();
	}
	_clear_redo();
	const bool valid = p_from_line >= 0 && p_from_line < text.size() && p_to_line >= p_from_line && p_to_line < text.size() && p_from_column >= 0 && p_from_column <= text[p_from_line].length() && p_to_column >= 0 && p_to_column <= text[p_to_line].length() && (p_to_line > p_from_line || p_to_column >= p_from_column);
	// Read even when refused: a stale range is reported by the read too.
	const String removed = _base_get_text(p_from_line, p_from_column, p_to_line, p_to_column);
	_base_remove_text(p_from_line, p_from_column, p_to_line, p_to_column);
	if (valid) {
		_record_remove(p_from_line, p_from_column, p_to_line, p_to_column, removed);
	}
}

void TextEdit::_insert_text_at_cursor(const String &p_text) {
	int new_line = cursor.line;
	int new_column = cursor.column;
	_insert_text(cursor.line, cursor.column, p_text, &new_line, &new_column);
	_update_scrollbars();
	cursor_set_line(new_line);
	cursor_set_column(new_column);
	update();
}

void TextEdit::insert_text_at_cursor(const String &p_text) {
	if (selection.active) {
		cursor_set_line(selection.from_line);
		cursor_set_column(selection.from_column);
		_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
		selection.active = false;
		selection.mode = MODE_NONE;
	}
	_insert_text_at_cursor(p_text);
	update();
}

void TextEdit::set_text(const String &p_text) {
	setting_text = true;
	cursor_set_line(0);
	cursor_set_column(0);
	begin_complex_operation();
	const int last = text.size() - 1;
	_remove_text(0, 0, last, text[last].length());
	_insert_text_at_cursor(p_text);
	end_complex_operation();
	selection.active = false;
	cursor_set_line(0);
	cursor_set_column(0);
	update();
	setting_text = false;
}

String TextEdit::get_text() const {
	String ret;
	for (int i = 0; i < text.size(); i++) {
		if (i > 0) {
			ret += "\n";
		}
		ret += text[i];
	}
	return ret;
}

String TextEdit::get_line(int p_line) const {
	if (p_line < 0 || p_line >= text.size()) {
		return String();
	}
	return text[p_line];
}

void TextEdit::set_line(int p_line, const String &p_new_text) {
	if (p_line < 0 || p_line >= text.size()) {
		return;
	}
	_remove_text(p_line, 0, p_line, text[p_line].length());
	_insert_text(p_line, 0, p_new_text);
	if (cursor.line == p_line) {
		cursor.column = MIN(cursor.column, p_new_text.length());
	}
	if (selection.active && selection.to_line == p_line) {
		selection.to_column = MIN(selection.to_column, text[p_line].length());
	}
}

void TextEdit::_clear() {
	clear_undo_history();
	text.clear();
	cursor.line = 0;
	cursor.column = 0;
	cursor.remembered_x = 0;
	cursor.h_offset = 0;
	cursor.top_line = 0;
	cursor.top_wrap = 0;
	selection.active = false;
}
