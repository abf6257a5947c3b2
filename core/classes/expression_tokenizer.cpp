// The tokenizer: one token per call, read from the source text at the read
// position. The parser looks ahead by saving the read position, reading and
// writing the position back; there is no token list.

#include "core/classes/expression.h"

#include <cmath>
#include <limits>

namespace {

bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

bool is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_hex(CharType c) {
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(CharType c) {
	return is_digit(c) ? c - '0' : ((c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10);
}

// Characters that are a token on their own.
struct SingleCharToken {
	CharType c;
	Expression::TokenType type;
};

const SingleCharToken single_char_tokens[] = {
	{ '{', Expression::TOKEN_BRACE_OPEN },
	{ '}', Expression::TOKEN_BRACE_CLOSE },
	{ '[', Expression::TOKEN_BRACKET_OPEN },
	{ ']', Expression::TOKEN_BRACKET_CLOSE },
	{ '(', Expression::TOKEN_PAREN_OPEN },
	{ ')', Expression::TOKEN_PAREN_CLOSE },
	{ ',', Expression::TOKEN_COMMA },
	{ ':', Expression::TOKEN_COLON },
	{ '+', Expression::TOKEN_ADD },
	{ '-', Expression::TOKEN_SUBTRACT },
	{ '*', Expression::TOKEN_MULTIPLY },
	{ '/', Expression::TOKEN_DIVIDE },
	{ '%', Expression::TOKEN_MODULO },
	{ '^', Expression::TOKEN_BIT_XOR },
	{ '~', Expression::TOKEN_BIT_INVERT },
};

// Characters that may pair with the next one: c alone, c + second1, c + second2.
struct PairedCharToken {
	CharType c;
	Expression::TokenType alone;
	CharType second1;
	Expression::TokenType with1;
	CharType second2;
	Expression::TokenType with2;
};

const PairedCharToken paired_char_tokens[] = {
	{ '!', Expression::TOKEN_NOT, '=', Expression::TOKEN_NOT_EQUAL, 0, Expression::TOKEN_ERROR },
	{ '<', Expression::TOKEN_LESS, '=', Expression::TOKEN_LESS_EQUAL, '<', Expression::TOKEN_SHIFT_LEFT },
	{ '>', Expression::TOKEN_GREATER, '=', Expression::TOKEN_GREATER_EQUAL, '>', Expression::TOKEN_SHIFT_RIGHT },
	{ '&', Expression::TOKEN_BIT_AND, '&', Expression::TOKEN_AND, 0, Expression::TOKEN_ERROR },
	{ '|', Expression::TOKEN_BIT_OR, '|', Expression::TOKEN_OR, 0, Expression::TOKEN_ERROR },
};

// Reserved words, tested before the type and function names.
struct Keyword {
	const char *word;
	Expression::TokenType type;
	Variant (*value)();
};

const Keyword keywords[] = {
	{ "in", Expression::TOKEN_IN, nullptr },
	{ "null", Expression::TOKEN_CONSTANT, [] { return Variant(); } },
	{ "true", Expression::TOKEN_CONSTANT, [] { return Variant(true); } },
	{ "false", Expression::TOKEN_CONSTANT, [] { return Variant(false); } },
	{ "PI", Expression::TOKEN_CONSTANT, [] { return Variant(3.141592653589793); } },
	{ "TAU", Expression::TOKEN_CONSTANT, [] { return Variant(6.283185307179586); } },
	{ "INF", Expression::TOKEN_CONSTANT, [] { return Variant(std::numeric_limits<double>::infinity()); } },
	{ "NAN", Expression::TOKEN_CONSTANT, [] { return Variant(std::numeric_limits<double>::quiet_NaN()); } },
	{ "not", Expression::TOKEN_NOT, nullptr },
	{ "or", Expression::TOKEN_OR, nullptr },
	{ "and", Expression::TOKEN_AND, nullptr },
	{ "self", Expression::TOKEN_SELF, nullptr },
};

// p_mantissa * 10^p_exponent for a non-negative mantissa, held at the
// largest int when it does not fit: the literal's value stays defined.
int64_t scale_by_ten(int64_t p_mantissa, int64_t p_exponent) {
	int64_t value = p_mantissa;
	for (int64_t i = 0; i < p_exponent && value != 0; i++) {
		if (value > INT64_MAX / 10) {
			return INT64_MAX;
		}
		value *= 10;
	}
	return value;
}

} // namespace

CharType Expression::_get_char() {
	if (str_ofs >= str_ofs_text.length()) {
		return 0;
	}
	return str_ofs_text[str_ofs++];
}

void Expression::_set_error(const String &p_err) {
	if (error_set) {
		return;
	}
	error_str = p_err;
	error_set = true;
}

Error Expression::_get_token(Token &r_token) {
	while (true) {
		CharType cchar = _get_char();
		if (cchar == 0) {
			r_token.type = TOKEN_EOF;
			return OK;
		}
		if (cchar <= 32) {
			continue; // white space and control characters
		}

		for (const SingleCharToken &t : single_char_tokens) {
			if (t.c == cchar) {
				r_token.type = t.type;
				return OK;
			}
		}
		for (const PairedCharToken &t : paired_char_tokens) {
			if (t.c != cchar) {
				continue;
			}
			CharType next = str_ofs < str_ofs_text.length() ? str_ofs_text[str_ofs] : 0;
			r_token.type = t.alone;
			if (next != 0 && next == t.second1) {
				str_ofs++;
				r_token.type = t.with1;
			} else if (next != 0 && next == t.second2) {
				str_ofs++;
				r_token.type = t.with2;
			}
			return OK;
		}

		switch (cchar) {
			case '=': {
				if (_get_char() == '=') {
					r_token.type = TOKEN_EQUAL;
					return OK;
				}
				_set_error("Expected '='");
				r_token.type = TOKEN_ERROR;
				return ERR_PARSE_ERROR;
			}
			case '$': {
				if (str_ofs >= str_ofs_text.length() || !is_digit(str_ofs_text[str_ofs])) {
					_set_error("Expected number after '$'");
					r_token.type = TOKEN_ERROR;
					return ERR_PARSE_ERROR;
				}
				// An index too large for the inputs anyway is held at the largest int.
				int64_t index = 0;
				while (str_ofs < str_ofs_text.length() && is_digit(str_ofs_text[str_ofs])) {
					index = MIN(index * 10 + (str_ofs_text[str_ofs] - '0'), (int64_t)INT32_MAX);
					str_ofs++;
				}
				r_token.type = TOKEN_INPUT;
				r_token.value = (int)index;
				return OK;
			}
			case '\'':
			case '"': {
				return _string_token(cchar, r_token);
			}
			default:
				break;
		}

		CharType next = str_ofs < str_ofs_text.length() ? str_ofs_text[str_ofs] : 0;
		if (is_digit(cchar) || (cchar == '.' && is_digit(next))) {
			return _number_token(cchar, r_token);
		}
		if (is_word_start(cchar)) {
			String word;
			word += cchar;
			while (str_ofs < str_ofs_text.length() && (is_word_start(str_ofs_text[str_ofs]) || is_digit(str_ofs_text[str_ofs]))) {
				word += str_ofs_text[str_ofs++];
			}
			_word_token(word, r_token);
			return OK;
		}
		if (cchar == '.') {
			r_token.type = TOKEN_PERIOD;
			return OK;
		}
		_set_error("Unexpected character.");
		r_token.type = TOKEN_ERROR;
		return ERR_PARSE_ERROR;
	}
}

Error Expression::_string_token(CharType p_quote, Token &r_token) {
	String str;
	while (true) {
		CharType ch = _get_char();
		if (ch == 0) {
			_set_error("Unterminated String");
			r_token.type = TOKEN_ERROR;
			return ERR_PARSE_ERROR;
		}
		if (ch == p_quote) {
			break;
		}
		if (ch != '\\') {
			str += ch;
			continue;
		}

		CharType next = _get_char();
		if (next == 0) {
			_set_error("Unterminated String");
			r_token.type = TOKEN_ERROR;
			return ERR_PARSE_ERROR;
		}
		CharType res = next; // any other escaped character stands for itself
		switch (next) {
			case 'b':
				res = 8;
				break;
			case 't':
				res = 9;
				break;
			case 'n':
				res = 10;
				break;
			case 'f':
				res = 12;
				break;
			case 'r':
				res = 13;
				break;
			case 'u': {
				res = 0;
				for (int j = 0; j < 4; j++) {
					CharType c = _get_char();
					if (c == 0) {
						_set_error("Unterminated String");
						r_token.type = TOKEN_ERROR;
						return ERR_PARSE_ERROR;
					}
					if (!is_hex(c)) {
						_set_error("Malformed hex constant in string");
						r_token.type = TOKEN_ERROR;
						return ERR_PARSE_ERROR;
					}
					res = (res << 4) | hex_value(c);
				}
			} break;
			default:
				break;
		}
		str += res;
	}
	r_token.type = TOKEN_CONSTANT;
	r_token.value = str;
	return OK;
}

Error Expression::_number_token(CharType p_first, Token &r_token) {
	enum {
		READING_INT,
		READING_DEC,
		READING_EXP,
	} reading = READING_INT;
	bool is_float = false;
	bool exp_sign = false;
	bool exp_beg = false;
	int exp_at = -1; // index of the 'e' in the text, or -1

	String num;
	CharType c = p_first;
	while (true) {
		bool accept = true;
		switch (reading) {
			case READING_INT:
				if (c == '.') {
					reading = READING_DEC;
					is_float = true;
				} else if (c == 'e') {
					reading = READING_EXP;
					exp_at = num.length();
				} else {
					accept = is_digit(c);
				}
				break;
			case READING_DEC:
				if (c == 'e') {
					reading = READING_EXP;
					exp_at = num.length();
				} else {
					accept = is_digit(c);
				}
				break;
			case READING_EXP:
				if (is_digit(c)) {
					exp_beg = true;
				} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
					exp_sign = true;
					is_float = is_float || c == '-';
				} else {
					accept = false;
				}
				break;
		}
		if (!accept) {
			break;
		}
		num += c;
		// The first character was taken by the caller; the others are taken once accepted.
		if (num.length() > 1) {
			str_ofs++;
		}
		c = str_ofs < str_ofs_text.length() ? str_ofs_text[str_ofs] : 0;
	}

	r_token.type = TOKEN_CONSTANT;
	if (is_float) {
		r_token.value = num.to_double();
	} else if (exp_at < 0) {
		r_token.value = num.to_int64();
	} else {
		// An integer with a positive exponent: the exponent's digits, held
		// where the product would pass the largest int anyway.
		int64_t exponent = 0;
		for (int i = exp_at + 1; i < num.length(); i++) {
			if (is_digit(num[i])) {
				exponent = MIN(exponent * 10 + (num[i] - '0'), (int64_t)INT32_MAX);
			}
		}
		int64_t mantissa = exp_at == 0 ? 0 : num.substr(0, exp_at).to_int64();
		r_token.value = scale_by_ten(mantissa, exponent);
	}
	return OK;
}

void Expression::_word_token(const String &p_word, Token &r_token) {
	for (const Keyword &k : keywords) {
		if (p_word == k.word) {
			r_token.type = k.type;
			if (k.value) {
				r_token.value = k.value();
			}
			return;
		}
	}
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (p_word == Variant::get_type_name(Variant::Type(i))) {
			r_token.type = TOKEN_TYPE_NAME;
			r_token.value = i;
			return;
		}
	}
	int func = find_func(p_word);
	if (func >= 0) {
		r_token.type = TOKEN_BUILTIN_FUNC;
		r_token.value = func;
		return;
	}
	r_token.type = TOKEN_IDENTIFIER;
	r_token.value = p_word;
}
