#ifndef QV_EXPRESSION_SYNTAX_H
#define QV_EXPRESSION_SYNTAX_H

// The one-line expression syntax that Expression and the visual-script
// expression node both read: its tokens and how tightly its operators bind.
// The two readers differ in a few settled ways (which quotes open a string,
// whether "$N" names an input, whether ".5" is a number, how integer
// literals are read, which built-in functions exist), passed in Options;
// everything else is read here once for both.

#include "core/templates/vector.h"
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
// blanks and control characters (codes 1 to 32) separate tokens, the end of
// the text is END. The value is the constant, the name, the type or function
// number or the input index. A lexical fault gives ERR_PARSE_ERROR, kind
// ERROR and its message in r_error.
Error read_token(const String &p_text, int &r_pos, const Options &p_options, TokenKind &r_kind, Variant &r_value, String &r_error);

// The Variant operator of an operator kind (IN to BIT_INVERT).
Variant::Operator token_operator(TokenKind p_kind);

// Binding priority of each operator (smaller binds tighter), -1 for those
// the syntax never produces; priorities run from 0 to PRIORITY_COUNT - 1.
int op_priority(Variant::Operator p_op);
const int PRIORITY_COUNT = 14;

// Whether p_op is one of the prefix operators ("-", "not"/"!", "~").
bool is_prefix(Variant::Operator p_op);

// Why an operator list could not be folded.
enum FoldFault {
	FOLD_OK,
	FOLD_CONSECUTIVE_OPERATORS, // a binary operator whose right neighbour is an operator
	FOLD_NO_OPERATOR, // operands left side by side, as in "a not b"
	FOLD_NO_LEFT_OPERAND, // a binary operator with no operand before it (a parser fault)
};

// Folds a flat operand/operator list (entries with is_op, op and node) into
// one tree by repeatedly taking the tightest-binding operator, leftmost
// among equals; a prefix operator takes every prefix operator between it
// and its operand along, innermost first. p_prefix(op, operand) and
// p_binary(op, left, right) make the nodes. Null with r_fault on failure.
//
// Entries are linked so a fold is constant time, and each priority keeps
// its operators in text order, so finding the next one costs nothing but
// skipping those already folded away: the whole fold is linear.
template <class T_Node, class T_Entry, class F_Prefix, class F_Binary>
T_Node *fold_operators(Vector<T_Entry> &p_list, F_Prefix p_prefix, F_Binary p_binary, FoldFault &r_fault) {
	r_fault = FOLD_OK;
	const int size = p_list.size();
	if (size == 1) {
		return p_list[0].node;
	}

	T_Entry *list = p_list.ptrw();
	Vector<int> prev_v, next_v;
	prev_v.resize(size);
	next_v.resize(size);
	int *prev = prev_v.ptrw();
	int *next = next_v.ptrw();
	Vector<int> by_priority[PRIORITY_COUNT];
	int head[PRIORITY_COUNT] = {};
	for (int i = 0; i < size; i++) {
		prev[i] = i - 1;
		next[i] = i + 1 < size ? i + 1 : -1;
		if (list[i].is_op) {
			by_priority[op_priority(list[i].op)].push_back(i);
		}
	}
	auto unlink = [&](int p_idx) {
		if (prev[p_idx] >= 0) {
			next[prev[p_idx]] = next[p_idx];
		}
		if (next[p_idx] >= 0) {
			prev[next[p_idx]] = prev[p_idx];
		}
		prev[p_idx] = -2; // removed
	};

	int remaining = size;
	while (remaining > 1) {
		int op_idx = -1;
		for (int p = 0; p < PRIORITY_COUNT && op_idx < 0; p++) {
			const Vector<int> &queue = by_priority[p];
			while (head[p] < queue.size()) {
				int idx = queue[head[p]];
				if (prev[idx] != -2 && list[idx].is_op) {
					op_idx = idx;
					break;
				}
				head[p]++;
			}
		}
		if (op_idx < 0) {
			r_fault = FOLD_NO_OPERATOR;
			return nullptr;
		}

		if (is_prefix(list[op_idx].op)) {
			int operand = op_idx;
			while (list[operand].is_op) {
				operand = next[operand];
			}
			int i = prev[operand];
			while (true) {
				list[i].node = p_prefix(list[i].op, list[next[i]].node);
				list[i].is_op = false;
				unlink(next[i]);
				remaining--;
				if (i == op_idx) {
					break;
				}
				i = prev[i];
			}
		} else {
			int left = prev[op_idx];
			int right = next[op_idx];
			if (right < 0 || list[right].is_op) {
				r_fault = FOLD_CONSECUTIVE_OPERATORS;
				return nullptr;
			}
			if (left < 0 || list[left].is_op) {
				r_fault = FOLD_NO_LEFT_OPERAND; // a list never starts with a binary operator
				return nullptr;
			}
			list[left].node = p_binary(list[op_idx].op, list[left].node, list[right].node);
			unlink(op_idx);
			unlink(right);
			remaining -= 2;
		}
	}
	int first = 0;
	while (prev[first] == -2) {
		first++;
	}
	return list[first].node;
}

} // namespace ExpressionSyntax

#endif // QV_EXPRESSION_SYNTAX_H
