#include "core/classes/expression_syntax.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ExpressionSyntax {
namespace {

bool syntax_is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

bool syntax_is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The value of a hex digit, or -1.
int syntax_hex_value(CharType c) {
	if (syntax_is_digit(c)) {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

// Characters that are a token on their own.
struct SyntaxSingleChar {
	CharType c;
	TokenKind kind;
};

const SyntaxSingleChar syntax_single_chars[] = {
	{ '{', BRACE_OPEN },
	{ '}', BRACE_CLOSE },
	{ '[', BRACKET_OPEN },
	{ ']', BRACKET_CLOSE },
	{ '(', PAREN_OPEN },
	{ ')', PAREN_CLOSE },
	{ ',', COMMA },
	{ ':', COLON },
	{ '+', ADD },
	{ '-', SUBTRACT },
	{ '*', MULTIPLY },
	{ '/', DIVIDE },
	{ '%', MODULO },
	{ '^', BIT_XOR },
	{ '~', BIT_INVERT },
};

// Characters that may pair with the next one: c alone, c + second1, c + second2.
struct SyntaxPairedChar {
	CharType c;
	TokenKind alone;
	CharType second1;
	TokenKind with1;
	CharType second2;
	TokenKind with2;
};

const SyntaxPairedChar syntax_paired_chars[] = {
	{ '!', NOT, '=', NOT_EQUAL, 0, ERROR },
	{ '<', LESS, '=', LESS_EQUAL, '<', SHIFT_LEFT },
	{ '>', GREATER, '=', GREATER_EQUAL, '>', SHIFT_RIGHT },
	{ '&', BIT_AND, '&', AND, 0, ERROR },
	{ '|', BIT_OR, '|', OR, 0, ERROR },
};

// Reserved words, tested before the type and function names.
struct SyntaxKeyword {
	const char *word;
	TokenKind kind;
	Variant (*value)();
};

const SyntaxKeyword syntax_keywords[] = {
	{ "in", IN, nullptr },
	{ "null", CONSTANT, [] { return Variant(); } },
	{ "true", CONSTANT, [] { return Variant(true); } },
	{ "false", CONSTANT, [] { return Variant(false); } },
	{ "PI", CONSTANT, [] { return Variant(3.141592653589793); } },
	{ "TAU", CONSTANT, [] { return Variant(6.283185307179586); } },
	{ "INF", CONSTANT, [] { return Variant(std::numeric_limits<double>::infinity()); } },
	{ "NAN", CONSTANT, [] { return Variant(std::numeric_limits<double>::quiet_NaN()); } },
	{ "not", NOT, nullptr },
	{ "or", OR, nullptr },
	{ "and", AND, nullptr },
	{ "self", SELF, nullptr },
};

// The operator of each operator kind, from IN on.
const Variant::Operator syntax_token_operators[] = {
	Variant::OP_IN,
	Variant::OP_EQUAL,
	Variant::OP_NOT_EQUAL,
	Variant::OP_LESS,
	Variant::OP_LESS_EQUAL,
	Variant::OP_GREATER,
	Variant::OP_GREATER_EQUAL,
	Variant::OP_AND,
	Variant::OP_OR,
	Variant::OP_NOT,
	Variant::OP_ADD,
	Variant::OP_SUBTRACT,
	Variant::OP_MULTIPLY,
	Variant::OP_DIVIDE,
	Variant::OP_MODULE,
	Variant::OP_SHIFT_LEFT,
	Variant::OP_SHIFT_RIGHT,
	Variant::OP_BIT_AND,
	Variant::OP_BIT_OR,
	Variant::OP_BIT_XOR,
	Variant::OP_BIT_NEGATE,
};
static_assert(sizeof(syntax_token_operators) / sizeof(syntax_token_operators[0]) == BIT_INVERT - IN + 1, "one operator per operator token");

// p_mantissa * 10^p_exponent for a non-negative mantissa, held at the
// largest int when it does not fit: the literal's value stays defined.
int64_t syntax_scale_by_ten(int64_t p_mantissa, int64_t p_exponent) {
	int64_t value = p_mantissa;
	for (int64_t i = 0; i < p_exponent && value != 0; i++) {
		if (value > INT64_MAX / 10) {
			return INT64_MAX;
		}
		value *= 10;
	}
	return value;
}

// The reading position over one text; the character at the end is 0.
struct SyntaxCursor {
	const String &text;
	int &pos;

	CharType peek() const { return pos < text.length() ? text[pos] : 0; }
	// The character at the position, advancing unless at the end.
	CharType take() { return pos < text.length() ? text[pos++] : 0; }
};

Error syntax_fail(const char *p_message, TokenKind &r_kind, String &r_error) {
	r_error = p_message;
	r_kind = ERROR;
	return ERR_PARSE_ERROR;
}

Error syntax_string(SyntaxCursor &p_cursor, CharType p_quote, TokenKind &r_kind, Variant &r_value, String &r_error) {
	String str;
	while (true) {
		CharType ch = p_cursor.take();
		if (ch == 0) {
			return syntax_fail("Unterminated String", r_kind, r_error);
		}
		if (ch == p_quote) {
			break;
		}
		if (ch != '\\') {
			str += ch;
			continue;
		}

		CharType next = p_cursor.take();
		if (next == 0) {
			return syntax_fail("Unterminated String", r_kind, r_error);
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
					CharType c = p_cursor.take();
					if (c == 0) {
						return syntax_fail("Unterminated String", r_kind, r_error);
					}
					int digit = syntax_hex_value(c);
					if (digit < 0) {
						return syntax_fail("Malformed hex constant in string", r_kind, r_error);
					}
					res = (res << 4) | digit;
				}
			} break;
			default:
				break;
		}
		str += res;
	}
	r_kind = CONSTANT;
	r_value = str;
	return OK;
}

// The constant of a number whose first character p_first was taken.
void syntax_number(SyntaxCursor &p_cursor, CharType p_first, IntegerLiterals p_integers, Variant &r_value) {
	enum {
		READING_INT,
		READING_DEC,
		READING_EXP,
	} reading = READING_INT;
	bool has_point = false;
	bool exp_negative = false;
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
					has_point = true;
				} else if (c == 'e') {
					reading = READING_EXP;
					exp_at = num.length();
				} else {
					accept = syntax_is_digit(c);
				}
				break;
			case READING_DEC:
				if (c == 'e') {
					reading = READING_EXP;
					exp_at = num.length();
				} else {
					accept = syntax_is_digit(c);
				}
				break;
			case READING_EXP:
				if (syntax_is_digit(c)) {
					exp_beg = true;
				} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
					exp_sign = true;
					exp_negative = c == '-';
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
			p_cursor.take();
		}
		c = p_cursor.peek();
	}

	if (p_integers == INTEGERS_32_EXPONENT_REAL) {
		if (has_point || exp_at >= 0) {
			r_value = num.to_double();
		} else {
			r_value = num.to_int();
		}
		return;
	}
	if (has_point || exp_negative) {
		r_value = num.to_double();
	} else if (exp_at < 0) {
		r_value = num.to_int64();
	} else {
		// An integer with a positive exponent: the exponent's digits, held
		// where the product would pass the largest int anyway.
		int64_t exponent = 0;
		for (int i = exp_at + 1; i < num.length(); i++) {
			if (syntax_is_digit(num[i])) {
				exponent = MIN(exponent * 10 + (num[i] - '0'), (int64_t)INT32_MAX);
			}
		}
		int64_t mantissa = exp_at == 0 ? 0 : num.substr(0, exp_at).to_int64();
		r_value = syntax_scale_by_ten(mantissa, exponent);
	}
}

// The token of a word: keyword, type name, function name or identifier.
void syntax_word(const String &p_word, const Options &p_options, TokenKind &r_kind, Variant &r_value) {
	for (const SyntaxKeyword &k : syntax_keywords) {
		if (p_word == k.word) {
			r_kind = k.kind;
			if (k.value) {
				r_value = k.value();
			}
			return;
		}
	}
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (p_word == Variant::get_type_name(Variant::Type(i))) {
			r_kind = TYPE_NAME;
			r_value = i;
			return;
		}
	}
	int func = p_options.find_func ? p_options.find_func(p_word) : -1;
	if (func >= 0) {
		r_kind = BUILTIN_FUNC;
		r_value = func;
		return;
	}
	r_kind = IDENTIFIER;
	r_value = p_word;
}

} // namespace
} // namespace ExpressionSyntax

Error ExpressionSyntax::read_token(const String &p_text, int &r_pos, const Options &p_options, TokenKind &r_kind, Variant &r_value, String &r_error) {
	SyntaxCursor cursor{ p_text, r_pos };
	while (true) {
		CharType cchar = cursor.take();
		if (cchar == 0) {
			r_kind = END;
			return OK;
		}
		// Unsigned: the character type is signed, and a code from 0x80000000
		// up would read as negative and be skipped like a blank.
		if ((uint32_t)cchar <= 32) {
			continue; // white space and control characters
		}

		for (const SyntaxSingleChar &t : syntax_single_chars) {
			if (t.c == cchar) {
				r_kind = t.kind;
				return OK;
			}
		}
		for (const SyntaxPairedChar &t : syntax_paired_chars) {
			if (t.c != cchar) {
				continue;
			}
			CharType next = cursor.peek();
			r_kind = t.alone;
			if (next != 0 && next == t.second1) {
				cursor.take();
				r_kind = t.with1;
			} else if (next != 0 && next == t.second2) {
				cursor.take();
				r_kind = t.with2;
			}
			return OK;
		}

		if (cchar == '=') {
			if (cursor.take() == '=') {
				r_kind = EQUAL;
				return OK;
			}
			return syntax_fail("Expected '='", r_kind, r_error);
		}
		if (cchar == '$' && p_options.input_indices) {
			if (!syntax_is_digit(cursor.peek())) {
				return syntax_fail("Expected number after '$'", r_kind, r_error);
			}
			// Held at the largest int, too large for any inputs: counted on in
			// 32 bits the index would overflow and wrap onto another input's
			// ($4294967297 naming input 1).
			int64_t index = 0;
			while (syntax_is_digit(cursor.peek())) {
				int64_t digit = cursor.take() - '0';
				index = MIN(index * 10 + digit, (int64_t)INT32_MAX);
			}
			r_kind = INPUT;
			r_value = (int)index;
			return OK;
		}
		if (cchar == '"' || (cchar == '\'' && p_options.single_quotes)) {
			return syntax_string(cursor, cchar, r_kind, r_value, r_error);
		}

		CharType next = cursor.peek();
		if (syntax_is_digit(cchar) || (cchar == '.' && p_options.leading_point && syntax_is_digit(next))) {
			syntax_number(cursor, cchar, p_options.integers, r_value);
			r_kind = CONSTANT;
			return OK;
		}
		if (syntax_is_word_start(cchar)) {
			String word;
			word += cchar;
			while (syntax_is_word_start(cursor.peek()) || syntax_is_digit(cursor.peek())) {
				word += cursor.take();
			}
			syntax_word(word, p_options, r_kind, r_value);
			return OK;
		}
		if (cchar == '.') {
			r_kind = PERIOD;
			return OK;
		}
		return syntax_fail("Unexpected character.", r_kind, r_error);
	}
}

Variant::Operator ExpressionSyntax::token_operator(TokenKind p_kind) {
	return syntax_token_operators[p_kind - IN];
}

int ExpressionSyntax::op_priority(Variant::Operator p_op) {
	switch (p_op) {
		case Variant::OP_BIT_NEGATE:
			return 0;
		case Variant::OP_NEGATE:
			return 1;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			return 2;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			return 3;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			return 4;
		case Variant::OP_BIT_AND:
			return 5;
		case Variant::OP_BIT_XOR:
			return 6;
		case Variant::OP_BIT_OR:
			return 7;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
			return 8;
		case Variant::OP_IN:
			return 10;
		case Variant::OP_NOT:
			return 11;
		case Variant::OP_AND:
			return 12;
		case Variant::OP_OR:
			return 13;
		default:
			return -1;
	}
}

bool ExpressionSyntax::is_prefix(Variant::Operator p_op) {
	return p_op == Variant::OP_NEGATE || p_op == Variant::OP_NOT || p_op == Variant::OP_BIT_NEGATE;
}
