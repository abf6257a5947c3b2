// Text reshaping: removing the indentation shared by a block of lines, and
// turning identifiers such as someName into some_name or "Some Name". The
// formatting of values (sprintf, format) lives with the values, in
// core/variant/string_format.cpp.

#include "core/string/ustring.h"

#include <cmath>
#include <cstring>

namespace {

inline bool is_ascii_upper(CharType c) {
	return c >= 'A' && c <= 'Z';
}

inline bool is_ascii_lower(CharType c) {
	return c >= 'a' && c <= 'z';
}

inline bool is_ascii_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// White space for these operations: any unit of value 32 or less (read signed).
inline bool is_blank(CharType c) {
	return (int32_t)c <= 32;
}

} // namespace

String String::dedent() const {
	const int len = length();
	const CharType *c = c_str();
	String new_string;
	int indent_start = -1; // the indentation: the first text line's leading units
	int indent_len = 0;
	bool has_text = false; // the current line holds a unit above 32
	int line_start = 0;
	int indent_stop = -1; // where the current line's kept text begins

	for (int i = 0; i < len; i++) {
		CharType ch = c[i];
		if (ch == '\n') {
			if (has_text) {
				new_string += String(c + indent_stop, i - indent_stop);
			}
			new_string += "\n";
			has_text = false;
			line_start = i + 1;
			indent_stop = -1;
		} else if (!has_text) {
			if (!is_blank(ch)) {
				has_text = true;
				if (indent_start < 0) {
					indent_start = line_start;
					indent_len = i - line_start;
					indent_stop = i;
				}
			}
			if (indent_start >= 0 && indent_stop < 0) {
				int j = i - line_start;
				if (j >= indent_len || ch != c[indent_start + j]) {
					indent_stop = i;
				}
			}
		}
	}
	if (has_text) {
		new_string += String(c + indent_stop, len - indent_stop);
	}
	return new_string;
}

String String::camelcase_to_underscore(bool lowercase) const {
	const CharType *cstr = c_str();
	const int sz = size(); // the last position looked at is the terminator
	String new_string;
	int start_index = 0;

	for (int i = 1; i < sz; i++) {
		const CharType c = cstr[i];
		const CharType p = cstr[i - 1];
		const bool is_upper = is_ascii_upper(c);
		const bool is_number = is_ascii_digit(c);
		const bool was_precedent_upper = is_ascii_upper(p);
		const bool was_precedent_number = is_ascii_digit(p);
		bool are_next_2_lower = false;
		bool is_next_lower = false;
		bool is_next_number = false;
		if (i + 2 < sz) {
			are_next_2_lower = is_ascii_lower(cstr[i + 1]) && is_ascii_lower(cstr[i + 2]);
		}
		if (i + 1 < sz) {
			is_next_lower = is_ascii_lower(cstr[i + 1]);
			is_next_number = is_ascii_digit(cstr[i + 1]);
		}

		const bool cond_a = is_upper && !was_precedent_upper && !was_precedent_number;
		const bool cond_b = was_precedent_upper && is_upper && are_next_2_lower;
		const bool cond_c = is_number && !was_precedent_number;
		const bool cond_d = !is_number && was_precedent_number && (is_next_lower || is_next_number);

		if (cond_a || cond_b || cond_c || cond_d) {
			new_string += String(cstr + start_index, i - start_index);
			new_string += "_";
			start_index = i;
		}
	}
	if (sz > 0) {
		new_string += String(cstr + start_index, sz - 1 - start_index);
	}
	return lowercase ? new_string.to_lower() : new_string;
}

String String::capitalize() const {
	String aux = camelcase_to_underscore(true);
	int len = aux.length();
	const CharType *a = aux.c_str();

	int from = 0;
	int to = len;
	while (from < to && (a[from] == '_' || is_blank(a[from]))) {
		from++;
	}
	while (to > from && (a[to - 1] == '_' || is_blank(a[to - 1]))) {
		to--;
	}

	// Words between single spaces ('_' counts as one); empty words drop out.
	String cap;
	int piece = 0;
	int word = from;
	for (int i = from; i <= to; i++) {
		if (i == to || a[i] == ' ' || a[i] == '_') {
			if (i > word) {
				String slice(a + word, i - word);
				slice.set(0, String::char_uppercase(slice[0]));
				if (piece > 0) {
					cap += " ";
				}
				cap += slice;
			}
			piece++;
			word = i + 1;
		}
	}
	return cap;
}
