// TextEdit's search: a key found forwards or backwards from a position,
// wrapping around the text, with case and whole-word options. Whole words
// have symbols or a line edge on both sides.

#include "scene/gui/text_edit.h"

namespace {

bool text_search_whole_word(const String &p_line, int p_column, int p_length) {
	const bool start = p_column == 0 || is_symbol(p_line[p_column - 1]);
	const bool end = p_column + p_length >= p_line.length() || is_symbol(p_line[p_column + p_length]);
	return start && end;
}

int text_search_forward(const String &p_line, const String &p_key, int p_from, bool p_case) {
	return p_case ? p_line.find(p_key, p_from) : p_line.findn(p_key, p_from);
}

int text_search_backward(const String &p_line, const String &p_key, int p_from, bool p_case) {
	if (p_from < 0) {
		return -1; // a negative start would mean "anywhere"
	}
	return p_case ? p_line.rfind(p_key, p_from) : p_line.rfindn(p_key, p_from);
}

// One line's candidate for search: going down the first occurrence at or
// after p_limit, going up the last one at or before it, whole words only
// when asked; -1 when the line has none.
int text_search_line(const String &p_line, const String &p_key, uint32_t p_flags, int p_limit, int p_start) {
	const bool match_case = p_flags & TextEdit::SEARCH_MATCH_CASE;
	const bool whole = p_flags & TextEdit::SEARCH_WHOLE_WORDS;
	const int k = p_key.length();
	if (!(p_flags & TextEdit::SEARCH_BACKWARDS)) {
		int from = p_start;
		while (true) {
			int pos = text_search_forward(p_line, p_key, from, match_case);
			// Occurrences left of the limit are stepped over whole.
			while (pos != -1 && pos < p_limit) {
				pos = text_search_forward(p_line, p_key, pos + k, match_case);
			}
			if (pos == -1 || !whole || text_search_whole_word(p_line, pos, k)) {
				return pos;
			}
			from = pos + 1;
		}
	}
	int from = MIN(p_start, p_line.length() - k);
	while (true) {
		int pos = text_search_backward(p_line, p_key, from, match_case);
		// Occurrences right of the limit are stepped over whole, as going
		// down steps over those left of it.
		while (pos != -1 && pos > p_limit) {
			pos = text_search_backward(p_line, p_key, pos - k, match_case);
		}
		if (pos == -1 || !whole || text_search_whole_word(p_line, pos, k)) {
			return pos;
		}
		if (pos == 0) {
			return -1;
		}
		from = pos - 1;
	}
}

} // namespace

bool TextEdit::search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const {
	if (p_key.length() == 0) {
		return false;
	}
	ERR_FAIL_INDEX_V(p_from_line, text.size(), false);
	ERR_FAIL_INDEX_V(p_from_column, text[p_from_line].length() + 1, false);
	const bool up = p_search_flags & SEARCH_BACKWARDS;
	const int n = text.size();
	int line = p_from_line;
	for (int i = 0; i <= n; i++) {
		const String &s = text[line];
		const int m = s.length();
		int limit, start;
		if (i == 0) {
			limit = p_from_column;
			start = up ? m : 0;
		} else if (i == n && line == p_from_line) {
			limit = up ? m : 0;
			start = up ? m : 0;
		} else {
			limit = up ? m - 1 : 0;
			start = up ? m : 0;
		}
		const int pos = text_search_line(s, p_key, p_search_flags, limit, start);
		if (pos != -1) {
			r_line = line;
			r_column = pos;
			return true;
		}
		line = up ? (line == 0 ? n - 1 : line - 1) : (line == n - 1 ? 0 : line + 1);
	}
	return false;
}

PoolVector<int> TextEdit::_search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const {
	int line = 0;
	int column = 0;
	PoolVector<int> result;
	if (search(p_key, p_search_flags, p_from_line, p_from_column, line, column)) {
		result.resize(2);
		result.set(SEARCH_RESULT_COLUMN, column);
		result.set(SEARCH_RESULT_LINE, line);
	}
	return result;
}

int TextEdit::_get_column_pos_of_word(const String &p_key, const String &p_search, uint32_t p_search_flags, int p_from_column) {
	if (p_from_column < 0 || p_from_column > p_search.length()) {
		p_from_column = 0;
	}
	const bool match_case = p_search_flags & SEARCH_MATCH_CASE;
	while (true) {
		const int pos = text_search_forward(p_search, p_key, p_from_column, match_case);
		if (pos == -1 || !(p_search_flags & SEARCH_WHOLE_WORDS) || text_search_whole_word(p_search, pos, p_key.length())) {
			return pos;
		}
		p_from_column = pos + 1;
	}
}
