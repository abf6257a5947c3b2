#include "core/variant/variant_tokenizer.h"

#include "core/math/color.h"
#include "core/string/string_buffer.h"

#include <cmath>

typedef VariantTokenizer::Stream Stream;
typedef VariantTokenizer::Token Token;

CharType VariantTokenizer::StreamString::get_char() {
	if (position > text.length()) {
		return 0;
	} else if (position == text.length()) {
		// The end is seen only after one read past the last character, as a file does.
		position++;
		return 0;
	} else {
		return text[position++];
	}
}

const char *VariantTokenizer::tk_name[TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR"
};

static QV_FORCE_INLINE bool _is_hex_digit(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static QV_FORCE_INLINE bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static QV_FORCE_INLINE bool _is_identifier_start(CharType c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

static Error _token_error(Token &r_token, String &r_err_str, const char *p_text) {
	r_err_str = p_text;
	r_token.kind = VariantTokenizer::TOKEN_ERROR;
	return ERR_PARSE_ERROR;
}

// The token a single character makes on its own; TOKEN_MAX for none.
static VariantTokenizer::TokenKind _single_char_token(CharType c) {
	switch (c) {
		case 0:
			return VariantTokenizer::TOKEN_EOF;
		case '{':
			return VariantTokenizer::TOKEN_CURLY_OPEN;
		case '}':
			return VariantTokenizer::TOKEN_CURLY_CLOSE;
		case '[':
			return VariantTokenizer::TOKEN_BRACKET_OPEN;
		case ']':
			return VariantTokenizer::TOKEN_BRACKET_CLOSE;
		case '(':
			return VariantTokenizer::TOKEN_PAREN_OPEN;
		case ')':
			return VariantTokenizer::TOKEN_PAREN_CLOSE;
		case ':':
			return VariantTokenizer::TOKEN_COLON;
		case ',':
			return VariantTokenizer::TOKEN_COMMA;
		case '.':
			return VariantTokenizer::TOKEN_PERIOD;
		case '=':
			return VariantTokenizer::TOKEN_EQUAL;
		default:
			return VariantTokenizer::TOKEN_MAX;
	}
}

bool VariantTokenizer::skip_comment(Stream *p_stream, int &line) {
	while (true) {
		CharType ch = p_stream->get_char();
		if (p_stream->is_eof()) {
			return false;
		}
		if (ch == '\n') {
			line++;
			return true;
		}
	}
}

// "#" and the hex digits after it, read as an html color.
static Error _read_color(Stream *p_stream, Token &r_token) {
	StringBuffer<> color_str;
	color_str.append('#');
	while (true) {
		// The stream's 0 at the end stops the literal and is not kept.
		CharType ch = p_stream->get_char();
		if (_is_hex_digit(ch)) {
			color_str.append(ch);
		} else {
			p_stream->pushed_back = ch;
			break;
		}
	}
	r_token.value = Color::html(color_str.as_string());
	r_token.kind = VariantTokenizer::TOKEN_COLOR;
	return OK;
}

// The character an escape after '\\' stands for (r_next is the escape's
// letter); \u takes four hex digits.
static Error _read_escape(Stream *p_stream, CharType &r_next, CharType &r_res, Token &r_token, String &r_err_str) {
	r_next = p_stream->get_char();
	if (r_next == 0) {
		return _token_error(r_token, r_err_str, "Unterminated String");
	}
	switch (r_next) {
		case 'b':
			r_res = 8;
			return OK;
		case 't':
			r_res = 9;
			return OK;
		case 'n':
			r_res = 10;
			return OK;
		case 'f':
			r_res = 12;
			return OK;
		case 'r':
			r_res = 13;
			return OK;
		case 'u':
			break;
		default:
			r_res = r_next;
			return OK;
	}
	r_res = 0;
	for (int j = 0; j < 4; j++) {
		CharType c = p_stream->get_char();
		if (c == 0) {
			return _token_error(r_token, r_err_str, "Unterminated String");
		}
		if (!_is_hex_digit(c)) {
			return _token_error(r_token, r_err_str, "Malformed hex constant in string");
		}
		CharType v;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a' + 10;
		} else {
			v = c - 'A' + 10;
		}
		r_res = (r_res << 4) | v;
	}
	return OK;
}

// Appends an escaped character to a literal. File text is decoded from
// bytes when the literal closes: a \u code point goes in as its UTF-8
// bytes, not cut to its low 8 bits, which would read back another character
// ("\u4e2d" as "-") or bytes that fail to decode with the text after them
// ("\u00e9" before ASCII): the value would be corrupted. Any other escaped
// character already is one of the file's bytes.
static void _append_escaped(Stream *p_stream, CharType p_next, CharType p_res, String &r_str) {
	if (p_next == 'u' && p_stream->is_utf8() && p_res > 0x7F) {
		if (p_res < 0x800) {
			r_str += (CharType)(0xC0 | (p_res >> 6));
		} else {
			r_str += (CharType)(0xE0 | (p_res >> 12));
			r_str += (CharType)(0x80 | ((p_res >> 6) & 0x3F));
		}
		r_str += (CharType)(0x80 | (p_res & 0x3F));
	} else {
		r_str += p_res;
	}
}

// A string literal after its opening quote.
static Error _read_string(Stream *p_stream, Token &r_token, int &line, String &r_err_str) {
	String str;
	while (true) {
		CharType ch = p_stream->get_char();
		if (ch == 0) {
			return _token_error(r_token, r_err_str, "Unterminated String");
		} else if (ch == '"') {
			break;
		} else if (ch == '\\') {
			CharType next;
			CharType res;
			Error err = _read_escape(p_stream, next, res, r_token, r_err_str);
			if (err != OK) {
				return err;
			}
			_append_escaped(p_stream, next, res, str);
			if (res == '\n') {
				line++;
			}
		} else {
			if (ch == '\n') {
				line++;
			}
			str += ch;
		}
	}

	if (p_stream->is_utf8() && !str.empty()) {
		// File text: the literal's characters are UTF-8 bytes.
		CharString bytes;
		// Refused (reported): the bytes would be written through null, and
		// the literal left undecoded would read as other text.
		ERR_FAIL_COND_V(bytes.resize(str.length() + 1) != OK, ERR_OUT_OF_MEMORY);
		char *w = bytes.ptrw();
		for (int i = 0; i < str.length(); i++) {
			w[i] = (char)(uint8_t)str[i];
		}
		w[str.length()] = 0;
		// Bytes that are not UTF-8 stay one character each, which a writer
		// puts back as text that reads the same again.
		String decoded;
		if (!decoded.parse_utf8(bytes.ptr(), str.length())) {
			str = decoded;
		}
	}
	r_token.kind = VariantTokenizer::TOKEN_STRING;
	r_token.value = str;
	return OK;
}

// A number from its first character after any '-' (p_negative): digits,
// then at most a '.' part and an 'e' part with an optional sign; a point or
// an exponent makes it a float.
static Error _read_number(Stream *p_stream, bool p_negative, CharType p_first, Token &r_token) {
	enum Part {
		INTEGER,
		DECIMALS,
		EXPONENT,
		DONE,
	};
	StringBuffer<> num;
	CharType c = p_first;
	if (p_negative) {
		num.append('-');
	}

	Part part = INTEGER;
	bool exp_sign = false;
	bool exp_beg = false;
	bool is_float = false;
	while (true) {
		switch (part) {
			case INTEGER: {
				if (_is_digit(c)) {
				} else if (c == '.') {
					part = DECIMALS;
					is_float = true;
				} else if (c == 'e') {
					part = EXPONENT;
					is_float = true;
				} else {
					part = DONE;
				}
			} break;
			case DECIMALS: {
				if (_is_digit(c)) {
				} else if (c == 'e') {
					part = EXPONENT;
				} else {
					part = DONE;
				}
			} break;
			case EXPONENT: {
				if (_is_digit(c)) {
					exp_beg = true;
				} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
					exp_sign = true;
				} else {
					part = DONE;
				}
			} break;
			case DONE:
				break;
		}
		if (part == DONE) {
			break;
		}
		num.append(c);
		c = p_stream->get_char();
	}
	p_stream->pushed_back = c;

	r_token.kind = VariantTokenizer::TOKEN_NUMBER;
	String text = num.as_string();
	if (is_float) {
		r_token.value = built_in_strtod<CharType>(text.c_str());
	} else {
		r_token.value = String::to_int(text.c_str());
	}
	return OK;
}

// Letters, digits (not first) and underscores.
static Error _read_identifier(Stream *p_stream, CharType p_first, Token &r_token) {
	StringBuffer<> id;
	CharType c = p_first;
	bool first = true;
	while (_is_identifier_start(c) || (!first && _is_digit(c))) {
		id.append(c);
		c = p_stream->get_char();
		first = false;
	}
	p_stream->pushed_back = c;

	r_token.kind = VariantTokenizer::TOKEN_IDENTIFIER;
	r_token.value = id.as_string();
	return OK;
}

// After a '-', a word (one starting with 'e' is a number's exponent): the
// writer spells infinite and undefined floats "-inf" and "-nan", which read
// back as one number (read as a bare sign, a saved -inf would come back as
// 0 followed by a stray word). Any other word leaves the '-' a number of its own, 0,
// as a sign with no digits gives, and the word is the next token.
static Error _read_negated_word(Stream *p_stream, CharType p_first, Token &r_token) {
	_read_identifier(p_stream, p_first, r_token);
	const String word = r_token.value;
	r_token.kind = VariantTokenizer::TOKEN_NUMBER;
	if (word == "inf") {
		r_token.value = -(double)INFINITY;
	} else if (word == "nan") {
		r_token.value = (double)NAN;
	} else {
		r_token.value = int64_t(0);
		p_stream->pending_word = word;
	}
	return OK;
}

Error VariantTokenizer::get_token(Stream *p_stream, Token &r_token, int &line, String &r_err_str) {
	if (!p_stream->pending_word.empty()) {
		r_token.kind = TOKEN_IDENTIFIER;
		r_token.value = p_stream->pending_word;
		p_stream->pending_word = String();
		return OK;
	}
	while (true) {
		CharType cchar;
		if (p_stream->pushed_back) {
			cchar = p_stream->pushed_back;
			p_stream->pushed_back = 0;
		} else {
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.kind = TOKEN_EOF;
				return OK;
			}
		}

		TokenKind single = _single_char_token(cchar);
		if (single != TOKEN_MAX) {
			r_token.kind = single;
			return OK;
		}
		switch (cchar) {
			case '\n':
				line++;
				continue;
			case ';':
				if (!skip_comment(p_stream, line)) {
					r_token.kind = TOKEN_EOF;
					return OK;
				}
				continue;
			case '#':
				return _read_color(p_stream, r_token);
			case '"':
				return _read_string(p_stream, r_token, line, r_err_str);
			default:
				break;
		}
		if (cchar <= 32) {
			continue;
		}
		if (cchar == '-') {
			CharType next = p_stream->get_char();
			// An exponent may follow the sign directly ("-e5"): a number.
			if (_is_identifier_start(next) && next != 'e') {
				return _read_negated_word(p_stream, next, r_token);
			}
			return _read_number(p_stream, true, next, r_token);
		}
		if (_is_digit(cchar)) {
			return _read_number(p_stream, false, cchar, r_token);
		}
		if (_is_identifier_start(cchar)) {
			return _read_identifier(p_stream, cchar, r_token);
		}
		return _token_error(r_token, r_err_str, "Unexpected character.");
	}
}
