/*
 * Holds the text of a single-line field with its caret, scroll, selection and undo history, and
 * keeps the pixel width of the text in cached_width. Edits change the text and the width together,
 * then place the caret through set_cursor_position, which also scrolls, or adjust caret and scroll
 * themselves. Reports go out in two ways: _text_changed emits the signal and records an undo step
 * at once, while deletions of a range and pastes queue that same call so that several edits share
 * one report. append_at_cursor and set_text emit no text_changed themselves. Snapshots are taken
 * after an edit, so the newest one normally equals the shown text.
 */
#include "scene/gui/line_edit.h"

#include "core/object/message_queue.h"
#include "core/os/os.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// ---- Measuring ------------------------------------------------------------------------

float LineEdit::_char_width(CharType p_char, CharType p_next, const Ref<Font> &p_font) const {
	return p_font.is_valid() ? p_font->get_char_size(p_char, p_next).width : 0;
}

// The running sum goes back to whole pixels after each character, so fractions do not build up.
// The next character is passed as 0, so no pair of characters affects the width; delete_text and
// delete_char measure the same way when they subtract.
void LineEdit::update_cached_width() {
	cached_width = 0;
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return;
	}
	const CharType secret_char = secret_character[0];
	for (int i = 0; i < text.length(); i++) {
		cached_width = font_pixels(cached_width + _char_width(secret ? secret_char : text[i], 0, font));
	}
}

void LineEdit::update_placeholder_width() {
	cached_placeholder_width = 0;
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return;
	}
	for (int i = 0; i < placeholder_translated.length(); i++) {
		cached_placeholder_width = font_pixels(cached_placeholder_width + _char_width(placeholder_translated[i], 0, font));
	}
}

bool LineEdit::_is_clear_button_shown() const {
	return !text.empty() && editable && clear_button_enabled;
}

// The clear button takes the place of right_icon while it is shown; the two never share the space.
Ref<Texture> LineEdit::_right_side_icon() const {
	return _is_clear_button_shown() ? get_icon("clear") : right_icon;
}

// ---- Inserting and deleting -------------------------------------------------------------

void LineEdit::append_at_cursor(String p_text) {
	if (max_length > 0 && text.length() + p_text.length() > max_length) {
		// The whole string is refused: a cut-down paste would lose text silently.
		emit_signal("text_change_rejected");
		return;
	}
	// With "abcd" and the caret at 2, inserting "XY" gives "abXYcd" and moves the caret to 4.
	text = text.substr(0, caret_position) + p_text + text.substr(caret_position, text.length() - caret_position);
	update_cached_width();
	set_cursor_position(caret_position + p_text.length());
}

// Reports the change once, at the next flush, however many deletions come first.
void LineEdit::_queue_text_changed() {
	if (text_changed_pending) {
		return;
	}
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_text_changed");
	}
	text_changed_pending = true;
}

// Removes the columns from p_from_column up to but not including p_to_column. An invalid range is
// refused before anything changes, which callers holding an old selection rely on.
void LineEdit::delete_text(int p_from_column, int p_to_column) {
	ERR_FAIL_COND(p_from_column < 0 || p_from_column > p_to_column || p_to_column > text.length());
	if (!text.empty()) {
		const Ref<Font> font = get_font("font");
		if (font.is_valid() && p_from_column != p_to_column) {
			const CharType secret_char = secret_character[0];
			// Runs before the erase below, since it reads the characters about to go.
			for (int i = p_from_column; i < p_to_column; i++) {
				cached_width = font_pixels(cached_width - _char_width(secret ? secret_char : text[i], 0, font));
			}
		}
	} else {
		cached_width = 0;
	}
	const int count = p_to_column - p_from_column;
	text.erase(p_from_column, count);
	// A caret behind the range moves back with its text, one inside it falls to the start.
	// Deleting 1 to 3 from "abcdef" takes a caret at 5 to 3, still before the "f", and a caret at
	// 2 to 1.
	if (caret_position > p_to_column) {
		caret_position -= count;
	} else if (caret_position >= p_from_column) {
		caret_position = p_from_column;
	}
	if (caret_position >= text.length()) {
		caret_position = text.length();
	}
	if (first_visible_column > caret_position) {
		first_visible_column = caret_position;
	}
	// Centred and right-aligned text also scrolls back by the number of removed characters; the
	// inner MAX keeps the upper bound at 0 once the text is empty.
	if (align == ALIGN_CENTER || align == ALIGN_RIGHT) {
		first_visible_column = CLAMP(first_visible_column - count, 0, MAX(text.length() - 1, 0));
	}
	_queue_text_changed();
}

// Removes the character before the caret. Unlike delete_text it reports immediately, so each call
// becomes its own undo step.
void LineEdit::delete_char() {
	if (text.empty() || caret_position == 0) {
		return;
	}
	const Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		cached_width = font_pixels(cached_width - _char_width(secret ? secret_character[0] : text[caret_position - 1], 0, font));
	}
	text.erase(caret_position - 1, 1);
	set_cursor_position(caret_position - 1);
	if (align == ALIGN_CENTER || align == ALIGN_RIGHT) {
		first_visible_column = CLAMP(first_visible_column - 1, 0, MAX(text.length() - 1, 0));
	}
	_text_changed();
}

void LineEdit::selection_delete() {
	if (selection.enabled) {
		delete_text(selection.begin, selection.end);
	}
	deselect();
}

// ---- Change reports and undo ----------------------------------------------------------

void LineEdit::_emit_text_change() {
	emit_signal("text_changed", text);
	text_changed_pending = false;
}

void LineEdit::_drop_undo_state(List<TextOperation>::Element *p_op) {
	// Moved off the element before it is freed. If the element was the last, next() is null, which
	// means the newest state is shown.
	if (undo_position == p_op) {
		undo_position = p_op->next();
	}
	undo_text_total -= p_op->get().text.length();
	undo_stack.erase(p_op);
}

void LineEdit::_create_undo_state() {
	TextOperation op;
	op.caret_position = caret_position;
	op.first_visible_column = first_visible_column;
	op.cached_width = cached_width;
	op.text = text;
	undo_stack.push_back(op);
	undo_text_total += text.length();
	// The size test keeps the newest snapshot even when it alone exceeds the budget. With a text
	// of 10 million characters, a second snapshot brings the total to 20 million, over the limit
	// of 16,777,216, and the oldest goes.
	while (undo_stack.size() > 1 && undo_text_total > UNDO_TEXT_BUDGET) {
		_drop_undo_state(undo_stack.front());
	}
}

// Also the target of the queued calls, which find it by name. The undo step is recorded after the
// signal, so it holds whatever text the signal's handlers leave behind.
void LineEdit::_text_changed() {
	if (expand_to_text_length) {
		minimum_size_changed();
	}
	_emit_text_change();
	_record_undo_step();
}

// The text as it is now becomes the newest step of the undo history; the
// steps a series of undos left ahead of it are dropped.
void LineEdit::_record_undo_step() {
	if (undo_position) {
		// With steps A, B, C and two undos, the position is at A; a new edit D drops C, then B,
		// and leaves A, D.
		while (undo_stack.back() != undo_position) {
			_drop_undo_state(undo_stack.back());
		}
		undo_position = nullptr;
	}
	_create_undo_state();
}

// The text goes in first because set_cursor_position clamps to its length, and the scroll before
// the caret because the walk there starts from it. Emits the signal directly instead of calling
// _text_changed, which would record the undo itself as a new step.
void LineEdit::_restore_undo_state(const TextOperation &p_op) {
	text = p_op.text;
	cached_width = p_op.cached_width;
	first_visible_column = p_op.first_visible_column;
	set_cursor_position(p_op.caret_position);
	if (expand_to_text_length) {
		minimum_size_changed();
	}
	_emit_text_change();
}

// Since the newest snapshot is the current text, undoing needs at least two. With A, B, C the
// first call shows B, the second A, and a third does nothing.
void LineEdit::undo() {
	if (!undo_position) {
		if (undo_stack.size() < 2) {
			return;
		}
		undo_position = undo_stack.back();
	} else if (undo_position == undo_stack.front()) {
		return;
	}
	undo_position = undo_position->prev();
	_restore_undo_state(undo_position->get());
}

void LineEdit::redo() {
	if (!undo_position || undo_position == undo_stack.back()) {
		return;
	}
	undo_position = undo_position->next();
	_restore_undo_state(undo_position->get());
}

// ---- Whole text -------------------------------------------------------------------------

void LineEdit::clear_internal() {
	deselect();
	undo_stack.clear();
	undo_position = nullptr;
	// Reset by hand, as clearing the list does not go through _drop_undo_state.
	undo_text_total = 0;
	// The state before the clearing is what undo brings back.
	_create_undo_state();
	cached_width = 0;
	caret_position = 0;
	first_visible_column = 0;
	text = String();
	update();
}

// Leaves two steps, the old text and the empty one, so a single undo restores what was there.
void LineEdit::clear() {
	clear_internal();
	_text_changed();
}

// The parameter is a copy for a reason: set_max_length passes the member text itself, which
// clear_internal empties before it is inserted again. A text longer than max_length is refused by
// append_at_cursor and the field stays empty.
void LineEdit::set_text(String p_text) {
	clear_internal();
	append_at_cursor(p_text);
	if (expand_to_text_length) {
		minimum_size_changed();
	}
	update();
	// append_at_cursor left the caret at the end; a newly set text is shown from its start.
	caret_position = 0;
	first_visible_column = 0;
}

void LineEdit::set_max_length(int p_max_length) {
	ERR_FAIL_COND(p_max_length < 0);
	max_length = p_max_length;
	set_text(text);
}

// ---- Clipboard --------------------------------------------------------------------------

void LineEdit::_copy_selection_to_clipboard() const {
	if (!selection.enabled || secret) {
		return;
	}
	// An undo may leave the range past the end of a shorter text.
	const int begin = CLAMP(selection.begin, 0, text.length());
	// Clamped against begin, so the length is never negative: a range 4 to 8 on a text of 5
	// characters copies just the last one.
	const int end = CLAMP(selection.end, begin, text.length());
	OS::get_singleton()->set_clipboard(text.substr(begin, end - begin));
}

void LineEdit::cut_text() {
	// Tested here as well as in the copy: without it a secret text would be deleted without having
	// reached the clipboard.
	if (!selection.enabled || secret) {
		return;
	}
	_copy_selection_to_clipboard();
	// A range an undo left past the end is refused whole by delete_text: the
	// cut then changes, reports and records nothing.
	selection_delete();
}

void LineEdit::paste_text() {
	const String paste = OS::get_singleton()->get_clipboard().strip_escapes();
	if (paste.empty()) {
		return;
	}
	const int prev_len = text.length();
	if (selection.enabled) {
		// A stale range is refused whole and the paste goes in at the caret.
		delete_text(selection.begin, selection.end);
		deselect();
	}
	append_at_cursor(paste);
	// After a successful delete_text the report is already owed, so replacing a selection gives
	// one signal and one undo step. Otherwise an unchanged length means the paste was refused, and
	// no call is queued.
	if (!text_changed_pending) {
		if (is_inside_tree() && text.length() != prev_len) {
			MessageQueue::get_singleton()->push_call(this, "_text_changed");
		}
		text_changed_pending = true;
	}
}

// ---- Selection ----------------------------------------------------------------------------

void LineEdit::select(int p_from, int p_to) {
	if (!selecting_enabled) {
		return;
	}
	if (p_from == 0 && p_to == 0) {
		deselect();
		return;
	}
	const int len = text.length();
	if (len == 0) {
		return;
	}
	p_from = CLAMP(p_from, 0, len);
	if (p_to < 0 || p_to > len) {
		p_to = len;
	}
	if (p_from >= p_to) {
		return;
	}
	selection.begin = p_from;
	selection.end = p_to;
	selection.enabled = true;
	selection.creating = false;
	selection.double_click = false;
	update();
}

void LineEdit::select_all() {
	if (!selecting_enabled || text.empty()) {
		return;
	}
	selection.begin = 0;
	selection.end = text.length();
	selection.enabled = true;
	update();
}

void LineEdit::deselect() {
	selection.begin = 0;
	selection.end = 0;
	selection.anchor = 0;
	selection.enabled = false;
	selection.creating = false;
	selection.double_click = false;
	update();
}

// Called before a caret move, with shift_selection_check_post after it. The anchor is set only
// when no selection exists, so further shifted moves extend the same one: from caret 3, two steps
// right select 3 to 5, and going back to 2 selects 2 to 3.
void LineEdit::shift_selection_check_pre(bool p_shift) {
	if (!p_shift) {
		deselect();
	} else if (!selection.enabled) {
		selection.anchor = caret_position;
	}
}

void LineEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift && selecting_enabled) {
		selection.begin = MIN(caret_position, selection.anchor);
		selection.end = MAX(caret_position, selection.anchor);
		selection.enabled = selection.begin != selection.end;
	}
}

// ---- Caret placement --------------------------------------------------------------------

void LineEdit::set_cursor_position(int p_pos) {
	caret_position = CLAMP(p_pos, 0, text.length());
	// Outside the tree the visible width is not worked out; the scroll simply follows the caret.
	if (!is_inside_tree()) {
		first_visible_column = caret_position;
		return;
	}
	if (caret_position <= first_visible_column) {
		// One character stays visible left of the caret.
		first_visible_column = MAX(caret_position - 1, 0);
		update();
		return;
	}
	const Ref<StyleBox> style = get_stylebox("normal");
	int available = int(get_size().width - style->get_margin(MARGIN_LEFT) - style->get_margin(MARGIN_RIGHT));
	const Ref<Texture> icon = _right_side_icon();
	if (icon.is_valid()) {
		available -= icon->get_width();
	}
	if (available < 0) {
		return;
	}
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		update();
		return;
	}
	const CharType secret_char = secret_character[0];
	const int len = text.length();
	int sum = 0;
	int remembered = -1;
	// Walks left from the caret, adding widths until the space is full; the last column that
	// fitted becomes the new scroll. With 50 pixels, characters of 10, scroll 0 and the caret at
	// 12, columns 12 to 8 fit and the scroll becomes 8. At the end of the text the caret's own
	// column adds no width.
	for (int i = caret_position; i >= first_visible_column; i--) {
		if (i < len) {
			const CharType c = secret ? secret_char : text[i];
			const CharType next = i + 1 < len ? (secret ? secret_char : text[i + 1]) : 0;
			sum = font_pixels(sum + _char_width(c, next, font));
		}
		if (sum > available) {
			break;
		}
		remembered = i;
	}
	// Still -1 if even the character at the caret is too wide; the scroll then stays.
	if (remembered >= 0 && remembered != first_visible_column) {
		first_visible_column = remembered;
	}
	update();
}

// Where the text of the column walk starts, for hit tests and the menu at the caret.
int LineEdit::_start_offset_for_caret_walk() const {
	const Ref<StyleBox> style = get_stylebox("normal");
	const int icon_w = get_icon("clear")->get_width();
	const float m_left = style->get_margin(MARGIN_LEFT);
	const float m_right = style->get_margin(MARGIN_RIGHT);
	switch (align) {
		case ALIGN_CENTER: {
			// A field of 200 with text of 80 starts at 60; with the clear button, a right margin
			// of 4 and an icon of 16, at 48. Scrolled text starts at the left margin before that
			// shift.
			int ofs = first_visible_column != 0 ? int(m_left) : int(get_size().width - cached_width) / 2;
			if (_is_clear_button_shown()) {
				ofs -= int(m_right + icon_w / 2);
			}
			return ofs;
		}
		case ALIGN_RIGHT: {
			int ofs = int(get_size().width - m_right - cached_width);
			if (_is_clear_button_shown()) {
				ofs -= int(m_right + icon_w);
			}
			return ofs;
		}
		default:
			return int(m_left);
	}
}

void LineEdit::set_cursor_at_pixel_pos(int p_x) {
	const Ref<Font> font = get_font("font");
	int ofs = _start_offset_for_caret_walk();
	int col = first_visible_column;
	const CharType secret_char = secret_character[0];
	// A hit anywhere on a character puts the caret before it, and one past the text puts it at the
	// end. With a start of 4 and widths of 10, x 15 passes the first edge at 14 but not the second
	// at 24, giving column 1.
	while (col < text.length()) {
		ofs += font_pixels(_char_width(secret ? secret_char : text[col], 0, font));
		if (p_x < ofs) {
			break;
		}
		col++;
	}
	set_cursor_position(col);
}

// ---- Settings ------------------------------------------------------------------------------

void LineEdit::set_placeholder(String p_text) {
	placeholder_text = p_text;
	// Translated before measuring, because update_placeholder_width reads the translated form.
	placeholder_translated = tr(placeholder_text);
	update_placeholder_width();
	update();
}

void LineEdit::set_placeholder_alpha(float p_alpha) {
	placeholder_alpha = p_alpha;
	update();
}

void LineEdit::set_secret(bool p_secret) {
	secret = p_secret;
	update_cached_width();
	update();
}

void LineEdit::set_secret_character(const String &p_string) {
	// Exactly one character, as the measuring code reads index 0 without a check.
	ERR_FAIL_COND(p_string.length() != 1);
	secret_character = p_string;
	update_cached_width();
	update();
}

void LineEdit::set_align(Align p_align) {
	ERR_FAIL_INDEX((int)p_align, 4);
	align = p_align;
	update();
}

void LineEdit::set_editable(bool p_editable) {
	if (editable == p_editable) {
		return;
	}
	editable = p_editable;
	_generate_context_menu();
	// Whether the clear button shows depends on editable, so the space needed may change too.
	minimum_size_changed();
	update();
}

void LineEdit::set_selecting_enabled(bool p_enabled) {
	selecting_enabled = p_enabled;
	if (!selecting_enabled) {
		deselect();
	}
	_generate_context_menu();
}

void LineEdit::set_expand_to_text_length(bool p_enabled) {
	expand_to_text_length = p_enabled;
	minimum_size_changed();
	first_visible_column = 0;
}

void LineEdit::set_clear_button_enabled(bool p_enabled) {
	if (clear_button_enabled == p_enabled) {
		return;
	}
	clear_button_enabled = p_enabled;
	minimum_size_changed();
	update();
}

void LineEdit::set_right_icon(const Ref<Texture> &p_icon) {
	if (right_icon == p_icon) {
		return;
	}
	right_icon = p_icon;
	minimum_size_changed();
	update();
}

void LineEdit::set_shortcut_keys_enabled(bool p_enabled) {
	shortcut_keys_enabled = p_enabled;
	// The menu's accelerators follow this flag.
	_generate_context_menu();
}
