#ifndef QV_JSON_H
#define QV_JSON_H

// JSON: prints values as JSON text and reads JSON text into values. Static
// and stateless; calls may run on any thread as long as they share no
// output objects.
//
// The text form is the engine's own and stored files rely on it: numbers
// always read as floats, floats print with at most six decimals, strings
// escape \v, trailing commas are accepted and text after the first value is
// ignored. Text comes from anywhere, so reading stops with an error at
// MAX_DEPTH nested arrays and objects; printing a container that contains
// itself, or one nested deeper than that, prints nothing, with a report.

#include "core/variant/variant.h"

class JSON {
public:
	enum TokenKind {
		TOKEN_OBJECT_BEGIN,
		TOKEN_OBJECT_END,
		TOKEN_ARRAY_BEGIN,
		TOKEN_ARRAY_END,
		TOKEN_IDENTIFIER,
		TOKEN_STRING,
		TOKEN_NUMBER,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_END_OF_TEXT,
		TOKEN_MAX
	};

	struct Token {
		TokenKind kind;
		Variant value; // the text of strings and identifiers, the float of numbers
	};

	// Deepest nesting of arrays and objects either direction handles.
	static const int MAX_DEPTH = 512;

	// Display names of the token kinds, as error texts cite them.
	static const char *tk_name[TOKEN_MAX];

	// The JSON text of p_var; p_indent empty gives compact text. p_cur_indent is the nesting level of p_var.
	// Empty (reported) when p_var has no JSON text: it holds itself or nests too deep.
	static String _print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys);
	// Reads the first value of p_json into r_ret (untouched on failure).
	static Error parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);

	// Reads one token at index; line counts the line feeds passed.
	static Error _get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str);
	// Reads the value that token starts (and the tokens after it, for containers).
	static Error _parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth = 0);
};

#endif // QV_JSON_H
