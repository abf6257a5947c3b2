#ifndef QVSCRIPT_TOKENIZER_H
#define QVSCRIPT_TOKENIZER_H

// QVScriptTokenizer: the one interface through which the parser reads
// tokens, whether they come from source text (QVScriptTokenizerText) or
// from a tokenised ".qvc" file (QVScriptTokenizerBuffer). Every query takes
// a look-ahead offset from the current token (0 current, 1 next, negative
// offsets reach back); how far each source can look is its own contract.
//
// The token numbers are stored in tokenised files: the enumeration below is
// a file format and its order never changes.

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "modules/qvscript/qvscript_functions.h"

class QVScriptTokenizer {
public:
	enum Token {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_CONSTANT,
		TK_SELF,
		TK_BUILT_IN_TYPE,
		TK_BUILT_IN_FUNC,
		TK_OP_IN,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL, // 10
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD, // 20
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT, // 30
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_CF_IF,
		TK_CF_ELIF,
		TK_CF_ELSE, // 40
		TK_CF_FOR,
		TK_CF_WHILE,
		TK_CF_BREAK,
		TK_CF_CONTINUE,
		TK_CF_PASS,
		TK_CF_RETURN,
		TK_CF_MATCH,
		TK_PR_FUNCTION,
		TK_PR_CLASS,
		TK_PR_CLASS_NAME, // 50
		TK_PR_EXTENDS,
		TK_PR_IS,
		TK_PR_ONREADY,
		TK_PR_TOOL,
		TK_PR_STATIC,
		TK_PR_EXPORT,
		TK_PR_SETGET,
		TK_PR_CONST,
		TK_PR_VAR,
		TK_PR_AS, // 60
		TK_PR_VOID,
		TK_PR_ENUM,
		TK_PR_PRELOAD,
		TK_PR_ASSERT,
		TK_PR_YIELD,
		TK_PR_SIGNAL,
		TK_PR_BREAKPOINT,
		TK_PR_REMOTE,
		TK_PR_SYNC,
		TK_PR_MASTER, // 70
		TK_PR_SLAVE,
		TK_PR_PUPPET,
		TK_PR_REMOTESYNC,
		TK_PR_MASTERSYNC,
		TK_PR_PUPPETSYNC,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN, // 80
		TK_PARENTHESIS_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_QUESTION_MARK,
		TK_COLON,
		TK_DOLLAR,
		TK_FORWARD_ARROW,
		TK_NEWLINE,
		TK_CONST_PI, // 90
		TK_CONST_TAU,
		TK_WILDCARD,
		TK_CONST_INF,
		TK_CONST_NAN,
		TK_ERROR,
		TK_EOF,
		TK_CURSOR,
		TK_MAX // 98
	};

	// The display name of a token kind, as error messages show it; a value
	// outside the enumeration is reported and gives "<error>".
	static String get_token_name(Token p_token);

	// What a word of source text is, by the scanner's order (the constants
	// null, true and false; a type name; a built-in function; a keyword);
	// false for a plain identifier. One lookup in a sorted table of every
	// reserved word.
	struct Word {
		Token token; // TK_CONSTANT, TK_BUILT_IN_TYPE, TK_BUILT_IN_FUNC or the keyword
		int value; // constant: 0 null, 1 false, 2 true; the type; the function
	};
	static bool classify_word(const CharType *p_word, int p_len, Word &r_word);

	virtual const Variant &get_token_constant(int p_offset = 0) const = 0;
	// The entry a constant token names in the table where a tokenised file
	// stores each constant once (any number of tokens may name one entry);
	// -1 where every constant token carries its own value, as in source text.
	virtual int get_token_constant_entry(int p_offset = 0) const { return -1; }
	// Likewise for an identifier token: its entry in the tokenised file's
	// table of names, -1 in source text.
	virtual int get_token_identifier_entry(int p_offset = 0) const { return -1; }
	virtual Token get_token(int p_offset = 0) const = 0;
	virtual StringName get_token_identifier(int p_offset = 0) const = 0;
	virtual QVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const = 0;
	virtual Variant::Type get_token_type(int p_offset = 0) const = 0;
	virtual int get_token_line(int p_offset = 0) const = 0;
	virtual int get_token_column(int p_offset = 0) const = 0;
	virtual int get_token_line_indent(int p_offset = 0) const = 0;
	virtual int get_token_line_tab_indent(int p_offset = 0) const = 0;
	virtual String get_token_error(int p_offset = 0) const = 0;
	virtual void advance(int p_amount = 1) = 0;
	virtual ~QVScriptTokenizer() {}

	// Whether the token may stand where the grammar expects a plain name;
	// with p_variable_safe only the words that can name a variable.
	bool is_token_literal(int p_offset = 0, bool p_variable_safe = false) const;
	// The source text of the token (its name, keyword text or literal word);
	// reports and gives an empty name for a token without one.
	StringName get_token_literal(int p_offset = 0) const;
};

#endif // QVSCRIPT_TOKENIZER_H
