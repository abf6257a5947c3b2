// TextEdit's hidden lines, folding and breakpoints. Folding follows
// indentation only: a line folds the deeper-indented block after it,
// blank and comment lines not counting.

#include "scene/gui/text_edit.h"

// Stores no list of folds: a fold exists wherever a visible line is followed by a hidden one, so
// the per-line hidden flags are the only state. can_fold and fold_line compare indents to find a
// block and hide it, and unfold_line clears the run of hidden lines again. num_lines_from and
// get_last_unhidden_line let caret moves step over hidden lines. Breakpoints are a separate flag
// on each line.
int TextEdit::get_indent_level(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), 0);
	const String &s = text[p_line];
	int level = 0;
	for (int i = 0; i < s.length(); i++) {
		if (s[i] == ' ') {
			level++;
		} else if (s[i] == '\t') {
			// A tab adds a full unit wherever it stands, not up to the next tab stop: with a unit
			// of 4, two spaces and a tab give 2 + 4 = 6.
			level += text.get_indent_size();
		} else {
			break;
		}
	}
	return level;
}

bool TextEdit::is_line_hidden(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_hidden(p_line);
}

void TextEdit::set_hiding_enabled(bool p_enabled) {
	// The flags must go first, because num_lines_from and get_last_unhidden_line ignore them once
	// hiding is off.
	if (!p_enabled) {
		unhide_all_lines();
	}
	hiding_enabled = p_enabled;
	update();
}

void TextEdit::set_line_as_hidden(int p_line, bool p_hidden) {
	ERR_FAIL_INDEX(p_line, text.size());
	// Hiding is refused while the feature is off; showing a line works in either state.
	if (hiding_enabled || !p_hidden) {
		text.set_hidden(p_line, p_hidden);
	}
	update();
}

void TextEdit::set_line_as_breakpoint(int p_line, bool p_breakpoint) {
	ERR_FAIL_INDEX(p_line, text.size());
	text.set_breakpoint(p_line, p_breakpoint);
	update();
}

void TextEdit::unhide_all_lines() {
	for (int i = 0; i < text.size(); i++) {
		text.set_hidden(i, false);
	}
	_update_scrollbars();
	update();
}

bool TextEdit::_is_line_blank(int p_line) const {
	return text[p_line].strip_edges().empty();
}

bool TextEdit::is_line_comment(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	const String &s = text[p_line];
	const Map<int, Text::ColorRegionInfo> &marks = text.get_color_region_info(p_line);
	for (int i = 0; i < s.length(); i++) {
		// The first region mark or non-blank character decides: two spaces and then // reach the
		// mark at column 2, while "x # n" already returns false at the x.
		const Map<int, Text::ColorRegionInfo>::Element *mark = is_symbol(s[i]) ? marks.find(i) : nullptr;
		if (mark) {
			const String &key = color_regions[mark->value().region].begin_key;
			return key == "#" || key == "//";
		}
		if (s[i] != ' ' && s[i] != '\t') {
			return false;
		}
	}
	return false;
}

bool TextEdit::is_folded(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	return p_line + 1 < text.size() && !text.is_hidden(p_line) && text.is_hidden(p_line + 1);
}

bool TextEdit::can_fold(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	if (!hiding_enabled || p_line + 1 >= text.size() || _is_line_blank(p_line) || is_folded(p_line) || text.is_hidden(p_line) || is_line_comment(p_line)) {
		return false;
	}
	const int indent = get_indent_level(p_line);
	for (int i = p_line + 1; i < text.size(); i++) {
		// The first line with real content settles it; deeper lines further down don't count.
		if (!_is_line_blank(i) && !is_line_comment(i)) {
			return get_indent_level(i) > indent;
		}
	}
	return false;
}

void TextEdit::fold_line(int p_line) {
	ERR_FAIL_INDEX(p_line, text.size());
	if (!hiding_enabled || !can_fold(p_line)) {
		return;
	}
	const int indent = get_indent_level(p_line);
	int last = p_line;
	for (int i = p_line + 1; i < text.size(); i++) {
		if (_is_line_blank(i) || is_line_comment(i)) {
			continue;
		}
		if (get_indent_level(i) <= indent) {
			break;
		}
		// Advances on block lines only, so blank lines inside the block are hidden but trailing
		// ones stay visible: head 3, block 4, blank 5, block 6, blank 7 hides 4 to 6.
		last = i;
	}
	for (int i = p_line + 1; i <= last; i++) {
		set_line_as_hidden(i, true);
	}
	// A selection with both ends hidden is dropped; with one end hidden, that end moves to the
	// folded line.
	if (selection.active) {
		const bool from_hidden = text.is_hidden(selection.from_line);
		const bool to_hidden = text.is_hidden(selection.to_line);
		if (from_hidden && to_hidden) {
			selection.active = false;
			update();
		} else if (from_hidden && selecting_enabled) {
			select(p_line, 9999, selection.to_line, selection.to_column);
		} else if (to_hidden && selecting_enabled) {
			select(selection.from_line, selection.from_column, p_line, 9999);
		}
	}
	// The caret must not stay on a hidden line, where edits would go unseen.
	if (text.is_hidden(cursor.line)) {
		cursor_set_line(p_line, false, false);
		cursor_set_column(text[p_line].length(), false);
	}
	_update_scrollbars();
	update();
}

void TextEdit::unfold_line(int p_line) {
	ERR_FAIL_INDEX(p_line, text.size());
	if (!is_folded(p_line) && !text.is_hidden(p_line)) {
		return;
	}
	int head = p_line;
	// From a hidden line this climbs to the nearest visible line above, which is the head of its
	// fold.
	while (head >= 0 && !is_folded(head)) {
		head--;
	}
	if (head < 0) {
		head = p_line;
	}
	// The whole run is shown, so folds nested inside the block open as well.
	for (int i = head + 1; i < text.size() && text.is_hidden(i); i++) {
		text.set_hidden(i, false);
	}
	_update_scrollbars();
	update();
}

void TextEdit::toggle_fold_line(int p_line) {
	ERR_FAIL_INDEX(p_line, text.size());
	if (is_folded(p_line)) {
		unfold_line(p_line);
	} else {
		fold_line(p_line);
	}
}

void TextEdit::fold_all_lines() {
	for (int i = 0; i < text.size(); i++) {
		// Going downwards, an outer fold hides the heads inside it and can_fold refuses hidden
		// lines, so just the outermost blocks get folded.
		fold_line(i);
	}
	_update_scrollbars();
	update();
}

int TextEdit::num_lines_from(int p_line_from, int p_amount) const {
	ERR_FAIL_INDEX_V(p_line_from, text.size(), 1);
	if (!hiding_enabled) {
		return 1;
	}
	int count = 0;
	for (int i = p_line_from; i >= 0 && i < text.size(); i += p_amount) {
		count++;
		if (!text.is_hidden(i)) {
			break;
		}
	}
	return count;
}

int TextEdit::get_last_unhidden_line() const {
	if (!hiding_enabled) {
		return text.size() - 1;
	}
	int i = text.size() - 1;
	while (i > 0 && text.is_hidden(i)) {
		i--;
	}
	return i;
}

void TextEdit::remove_breakpoints() {
	for (int i = 0; i < text.size(); i++) {
		text.set_breakpoint(i, false);
	}
}

Array TextEdit::get_breakpoints_array() const {
	Array lines;
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i)) {
			lines.push_back(i);
		}
	}
	return lines;
}

bool TextEdit::is_line_set_as_breakpoint(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_breakpoint(p_line);
}
