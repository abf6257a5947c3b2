// TextEdit's caret and selection: moves that keep the caret on an existing
// line and column, the remembered x that keeps vertical moves in place, and
// the selection record whose from end always precedes its to end.

#include "scene/gui/text_edit.h"

namespace {

const StringName &cursor_changed_emitter() {
	static const StringName name = "_cursor_changed_emit";
	return name;
}

} // namespace

void TextEdit::_queue_cursor_changed() {
	_queue_changed(caret_changed_pending, cursor_changed_emitter());
}

// Tab stops count from the start of the measured string; a zero-wide tab
// stop (a font with a near-zero space) is taken as one pixel.
int TextEdit::get_column_x_offset(int p_char, const String &p_str) const {
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return 0;
	}
	const int len = p_str.length();
	const int tab = MAX(int(font->get_char_size(' ', 0).width * text.get_indent_size()), 1);
	int x = 0;
	for (int i = 0; i < p_char && i < len; i++) {
		if (p_str[i] == '\t') {
			x += tab - (x % tab);
		} else {
			x += int(font->get_char_size(p_str[i], i + 1 < len ? p_str[i + 1] : 0).width);
		}
	}
	return x;
}

int TextEdit::get_char_pos_for(int p_px, const String &p_str) const {
	const Ref<Font> font = get_font("font");
	const int len = p_str.length();
	if (font.is_null()) {
		return 0;
	}
	const int tab = MAX(int(font->get_char_size(' ', 0).width * text.get_indent_size()), 1);
	int x = 0;
	for (int i = 0; i < len; i++) {
		int w;
		if (p_str[i] == '\t') {
			w = tab - (x % tab);
		} else {
			w = int(font->get_char_size(p_str[i], i + 1 < len ? p_str[i + 1] : 0).width);
		}
		if (x + w / 2 > p_px) {
			return i;
		}
		x += w;
	}
	return len;
}

void TextEdit::cursor_set_line(int p_line, bool p_adjust_viewport, bool p_can_be_hidden, int p_wrap_index) {
	(void)p_adjust_viewport;
	(void)p_wrap_index;
	if (setting_caret_line) {
		return;
	}
	setting_caret_line = true;
	int line = CLAMP(p_line, 0, text.size() - 1);
	if (!p_can_be_hidden && text.is_hidden(line)) {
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
	cursor.column = get_char_pos_for(cursor.remembered_x, text[line]);
	setting_caret_line = false;
	_queue_cursor_changed();
}

void TextEdit::cursor_set_column(int p_column, bool p_adjust_viewport) {
	(void)p_adjust_viewport;
	cursor.column = MIN(MAX(p_column, 0), text[cursor.line].length());
	cursor.remembered_x = get_column_x_offset(cursor.column, text[cursor.line]);
	_queue_cursor_changed();
}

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
	selection.mode = MODE_SHIFT;
	selection.forward = true;
	cursor_set_line(last, false, true, 0);
	cursor_set_column(selection.to_column, false);
	update();
}

void TextEdit::deselect() {
	selection.active = false;
	update();
}

void TextEdit::set_selecting_enabled(bool p_enabled) {
	selecting_enabled = p_enabled;
	if (!p_enabled) {
		deselect();
	}
}

int TextEdit::get_selection_from_line() const {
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
