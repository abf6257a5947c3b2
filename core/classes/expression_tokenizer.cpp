// The tokenizer: one token per call, read from the source text at the read
// position. The parser looks ahead by saving the read position, reading and
// writing the position back; there is no token list.

#include "core/classes/expression.h"

#include "core/classes/expression_syntax.h"

static_assert(int(Expression::TOKEN_BIT_INVERT) == int(ExpressionSyntax::BIT_INVERT) && int(Expression::TOKEN_INPUT) == int(ExpressionSyntax::INPUT) && int(Expression::TOKEN_EOF) == int(ExpressionSyntax::END) && int(Expression::TOKEN_ERROR) == int(ExpressionSyntax::ERROR), "token kinds in the order of the shared syntax");

void Expression::_set_error(const String &p_err) {
	if (error_set) {
		return;
	}
	error_str = p_err;
	error_set = true;
}

Error Expression::_get_token(Token &r_token) {
	// The full syntax: both quotes, "$N" inputs, ".5" and 64-bit integers.
	ExpressionSyntax::Options options;
	options.find_func = &Expression::find_func;
	ExpressionSyntax::TokenKind kind;
	String message;
	Error err = ExpressionSyntax::read_token(str_ofs_text, str_ofs, options, kind, r_token.value, message);
	r_token.type = TokenType(kind);
	if (err != OK) {
		_set_error(message);
	}
	return err;
}
