#ifndef QV_EXPRESSION_SYNTAX_H
#define QV_EXPRESSION_SYNTAX_H

// The one-line expression syntax that Expression and the visual-script
// expression node both read: its tokens and how tightly its operators bind.
// The two readers differ in a few settled ways (which quotes open a string,
// whether "$N" names an input, whether ".5" is a number, how integer
// literals are read, which built-in functions exist), passed in Options;
// everything else is read here once for both.

#include "core/variant/variant.h"

namespace ExpressionSyntax {

// Token kinds, in the order of Expression::TokenType; the operator kinds
// IN to BIT_INVERT map onto Variant operators through token_operator.
enum TokenKind {
	BRACE_OPEN,
	BRACE_CLOSE,
	BRACKET_OPEN,
	BRACKET_CLOSE,
	PAREN_OPEN,
	PAREN_CLOSE,
	IDENTIFIER,
	BUILTIN_FUNC,
	SELF,
	CONSTANT,
	TYPE_NAME,
	COLON,
	COMMA,
	PERIOD,
	IN,
	EQUAL,
	NOT_EQUAL,
	LESS,
	LESS_EQUAL,
	GREATER,
	GREATER_EQUAL,
	AND,
	OR,
	NOT,
	ADD,
	SUBTRACT,
	MULTIPLY,
	DIVIDE,
	MODULO,
	SHIFT_LEFT,
	SHIFT_RIGHT,
	BIT_AND,
	BIT_OR,
	BIT_XOR,
	BIT_INVERT,
	INPUT,
	END,
	ERROR,
};

// How integer literals are read.
enum IntegerLiterals {
	// 64-bit; an exponent keeps an integer ("2e3" is 2000) unless it is
	// negative, and a literal too large for 64 bits is held at the largest.
	INTEGERS_64_EXPONENT_INT,
	// 32-bit (stopping at 2147483647); any exponent makes a real ("1e3" is 1000.0).
	INTEGERS_32_EXPONENT_REAL,
};

struct Options {
	bool single_quotes = true; // '...' opens a string as "..." does
	bool input_indices = true; // "$N" is an input by position
	bool leading_point = true; // ".5" is a number, not a period and 5
	IntegerLiterals integers = INTEGERS_64_EXPONENT_INT;
	// The number of the built-in function called p_name, or -1.
	int (*find_func)(const String &p_name) = nullptr;
};

// Reads the token starting at r_pos in p_text and moves r_pos past it:
// blanks and control characters separate tokens, the end of the text is
// END. The value is the constant, the name, the type or function number or
// the input index. A lexical fault gives ERR_PARSE_ERROR, kind ERROR and
// its message in r_error.
Error read_token(const String &p_text, int &r_pos, const Options &p_options, TokenKind &r_kind, Variant &r_value, String &r_error);

// The Variant operator of an operator kind (IN to BIT_INVERT).
Variant::Operator token_operator(TokenKind p_kind);

// Binding priority of each operator (smaller binds tighter), -1 for those
// the syntax never produces; priorities run from 0 to PRIORITY_COUNT - 1.
int op_priority(Variant::Operator p_op);
const int PRIORITY_COUNT = 14;

// Whether p_op is one of the prefix operators ("-", "not"/"!", "~").
bool is_prefix(Variant::Operator p_op);

} // namespace ExpressionSyntax

#endif // QV_EXPRESSION_SYNTAX_H
