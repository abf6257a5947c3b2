#include "core/io/json.h"

#include "core/base/error_macros.h"
#include "core/variant/variant_recursion.h"

#include <cstring>

const char *JSON::tk_name[TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

namespace {

void append_indent(String &r_out, const String &p_indent, int p_count) {
	for (int i = 0; i < p_count && !p_indent.empty(); i++) {
		r_out += p_indent;
	}
}

// The printer's state: the output and the containers being printed (to stop at cycles).
struct Printer {
	String indent;
	bool sort_keys;
	const char *colon;
	const char *end_statement;
	String out;
	VariantTrail open; // the containers on the current path, marked by their guards

	// Whether the container p_guard marks may be printed at p_depth; reports why not.
	bool enter(const VariantRecursionGuard &p_guard, int p_depth) {
		ERR_FAIL_COND_V_MSG(!p_guard.ok() || p_depth >= JSON::MAX_DEPTH, false, "Container too deep or containing itself: printed as null.");
		return true;
	}

	void quoted(const String &p_text) {
		out += "\"";
		out += p_text.json_escape();
		out += "\"";
	}

	void array(const Array &a, int p_depth) {
		VariantRecursionGuard guard(open, a._get_identity(), false);
		if (!enter(guard, p_depth)) {
			out += "null";
			return;
		}
		out += "[";
		out += end_statement;
		for (int i = 0; i < a.size(); i++) {
			if (i > 0) {
				out += ",";
				out += end_statement;
			}
			append_indent(out, indent, p_depth + 1);
			value(a[i], p_depth + 1);
		}
		out += end_statement;
		append_indent(out, indent, p_depth);
		out += "]";
	}

	void dictionary(const Dictionary &d, int p_depth) {
		VariantRecursionGuard guard(open, d._get_identity(), false);
		if (!enter(guard, p_depth)) {
			out += "null";
			return;
		}
		out += "{";
		out += end_statement;
		List<Variant> keys;
		d.get_key_list(&keys);
		if (sort_keys) {
			keys.sort();
		}
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			if (E != keys.front()) {
				out += ",";
				out += end_statement;
			}
			append_indent(out, indent, p_depth + 1);
			quoted(String(E->get()));
			out += colon;
			value(d[E->get()], p_depth + 1);
		}
		out += end_statement;
		append_indent(out, indent, p_depth);
		out += "}";
	}

	void value(const Variant &p_var, int p_depth) {
		switch (p_var.get_type()) {
			case Variant::NIL:
				out += "null";
				break;
			case Variant::BOOL:
				out += p_var.operator bool() ? "true" : "false";
				break;
			case Variant::INT:
				out += itos(p_var);
				break;
			case Variant::REAL:
				out += String::num(p_var);
				break;
			case Variant::POOL_INT_ARRAY:
			case Variant::POOL_REAL_ARRAY:
			case Variant::POOL_STRING_ARRAY:
			case Variant::ARRAY:
				array(p_var, p_depth);
				break;
			case Variant::DICTIONARY:
				dictionary(p_var, p_depth);
				break;
			default:
				quoted(String(p_var));
		}
	}
};

bool is_hex(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(CharType c) {
	return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool is_letter(CharType c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point of a "\\uXXXX" escape whose four digits gave p_unit and
// end just before p_str[r_index + 1]. UTF-16 surrogates are halves: a high
// one directly followed by an escaped low one is one code point (r_index
// then moves past the second escape); a half alone is U+FFFD.
CharType _join_surrogates(const CharType *p_str, int &r_index, CharType p_unit) {
	if (p_unit < 0xD800 || p_unit > 0xDFFF) {
		return p_unit;
	}
	const CharType *next = p_str + r_index + 1;
	if (p_unit <= 0xDBFF && next[0] == '\\' && next[1] == 'u') {
		CharType low = 0;
		int digits = 0;
		while (digits < 4 && is_hex(next[2 + digits])) {
			low = (low << 4) | hex_value(next[2 + digits]);
			digits++;
		}
		if (digits == 4 && low >= 0xDC00 && low <= 0xDFFF) {
			r_index += 6;
			return 0x10000 + ((p_unit - 0xD800) << 10) + (low - 0xDC00);
		}
	}
	return 0xFFFD;
}

// The code unit that an escape letter stands for; the letter itself when it names none.
CharType unescape(CharType c) {
	switch (c) {
		case 'b':
			return 8;
		case 'f':
			return 12;
		case 'n':
			return '\n';
		case 'r':
			return '\r';
		case 't':
			return '\t';
		default:
			return c;
	}
}

} // namespace

String JSON::_print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys) {
	Printer p{ p_indent, p_sort_keys, p_indent.empty() ? ":" : ": ", p_indent.empty() ? "" : "\n", String(), VariantTrail() };
	p.value(p_var, p_cur_indent);
	return p.out;
}

Error JSON::_get_string(const CharType *p_str, int &index, Token &r_token, int &line, String &r_err_str) {
	index++;
	String str;
	while (true) {
		// Plain runs are appended whole.
		int start = index;
		while (p_str[index] != 0 && p_str[index] != '"' && p_str[index] != '\\') {
			line += p_str[index] == '\n' ? 1 : 0;
			index++;
		}
		if (index > start) {
			str += String(p_str + start, index - start);
		}
		CharType c = p_str[index];
		if (c == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		}
		if (c == '"') {
			index++;
			break;
		}
		index++; // the escape letter
		CharType next = p_str[index];
		if (next == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		}
		if (next == 'u') {
			CharType res = 0;
			for (int j = 0; j < 4; j++) {
				CharType h = p_str[index + j + 1];
				if (h == 0) {
					r_err_str = "Unterminated String";
					return ERR_PARSE_ERROR;
				}
				if (!is_hex(h)) {
					r_err_str = "Malformed hex constant in string";
					return ERR_PARSE_ERROR;
				}
				res = (res << 4) | hex_value(h);
			}
			index += 4;
			str += _join_surrogates(p_str, index, res);
		} else {
			str += unescape(next);
		}
		index++;
	}
	r_token.kind = TOKEN_STRING;
	r_token.value = str;
	return OK;
}

Error JSON::_get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str) {
	if (p_len <= 0) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		CharType c = p_str[index];
		switch (c) {
			case 0:
				r_token.kind = TOKEN_END_OF_TEXT;
				return OK;
			case '\n':
				line++;
				index++;
				continue;
			case '{':
			case '}':
			case '[':
			case ']':
			case ':':
			case ',': {
				static const char PUNCT[] = "{}[]";
				const char *p = strchr(PUNCT, (char)c);
				r_token.kind = p ? TokenKind(p - PUNCT) : (c == ':' ? TOKEN_COLON : TOKEN_COMMA);
				r_token.value = Variant();
				index++;
				return OK;
			}
			case '"':
				return _get_string(p_str, index, r_token, line, r_err_str);
			default:
				break;
		}
		if (c > 0 && c <= 32) {
			index++;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			const CharType *rptr;
			double number = built_in_strtod<CharType>(&p_str[index], &rptr);
			if (rptr == &p_str[index]) {
				number = -0.0; // a lone minus sign
			}
			index += rptr - (&p_str[index]);
			r_token.kind = TOKEN_NUMBER;
			r_token.value = number;
			return OK;
		}
		if (is_letter(c)) {
			int start = index;
			while (is_letter(p_str[index])) {
				index++;
			}
			r_token.kind = TOKEN_IDENTIFIER;
			r_token.value = String(p_str + start, index - start);
			return OK;
		}
		r_err_str = "Unexpected character.";
		return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	switch (token.kind) {
		case TOKEN_OBJECT_BEGIN:
		case TOKEN_ARRAY_BEGIN: {
			if (p_depth >= MAX_DEPTH) {
				r_err_str = "Too deeply nested";
				return ERR_PARSE_ERROR;
			}
			return token.kind == TOKEN_OBJECT_BEGIN ? _parse_object(value, p_str, index, p_len, line, r_err_str, p_depth + 1)
													: _parse_array(value, p_str, index, p_len, line, r_err_str, p_depth + 1);
		}
		case TOKEN_IDENTIFIER: {
			String id = token.value;
			if (id == "true") {
				value = true;
			} else if (id == "false") {
				value = false;
			} else if (id == "null") {
				value = Variant();
			} else {
				r_err_str = "Expected 'true','false' or 'null', got '" + id + "'.";
				return ERR_PARSE_ERROR;
			}
			return OK;
		}
		case TOKEN_NUMBER:
		case TOKEN_STRING:
			value = token.value;
			return OK;
		default:
			r_err_str = "Expected value, got " + String(tk_name[token.kind]) + ".";
			return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(Variant &value, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	Array array;
	bool need_comma = false;
	while (index < p_len) {
		Token token;
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.kind == TOKEN_ARRAY_END) {
			value = array;
			return OK;
		}
		if (need_comma) {
			if (token.kind != TOKEN_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		Variant v;
		err = _parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		array.push_back(v);
		need_comma = true;
	}
	r_err_str = "Expected ']'";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(Variant &value, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	Dictionary object;
	bool need_comma = false;
	while (index < p_len) {
		Token token;
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.kind == TOKEN_OBJECT_END) {
			value = object;
			return OK;
		}
		if (need_comma) {
			if (token.kind != TOKEN_COMMA) {
				r_err_str = "Expected '}' or ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		if (token.kind != TOKEN_STRING) {
			r_err_str = "Expected key";
			return ERR_PARSE_ERROR;
		}
		String key = token.value;
		err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.kind != TOKEN_COLON) {
			r_err_str = "Expected ':'";
			return ERR_PARSE_ERROR;
		}
		if (index >= p_len) {
			break;
		}
		err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		Variant v;
		err = _parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		object[key] = v;
		need_comma = true;
	}
	r_err_str = "Expected '}'";
	return ERR_PARSE_ERROR;
}

Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.ptr();
	int idx = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;

	Error err = _get_token(str, idx, len, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}
	Variant value;
	err = _parse_value(value, token, str, idx, len, r_err_line, r_err_str);
	if (err == OK) {
		r_ret = value;
	}
	return err;
}
