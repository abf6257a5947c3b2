#ifndef QV_SHADER_FRAGMENTS_H
#define QV_SHADER_FRAGMENTS_H

// Generated shader text as a table: each row is a fixed fragment with the
// condition, on the settings that select the text (S), under which it is
// appended. The text is the rows that hold, in table order, with nothing
// between them.

#include "core/string/ustring.h"

template <class S>
struct FragmentRow {
	bool (*when)(const S &);
	const char *text;
};

template <class S, int N>
String join_fragments(const FragmentRow<S> (&p_rows)[N], const S &p_settings) {
	String code;
	for (const FragmentRow<S> &row : p_rows) {
		if (row.when(p_settings)) {
			code += row.text;
		}
	}
	return code;
}

#endif // QV_SHADER_FRAGMENTS_H
