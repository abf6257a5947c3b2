// The parser: one level reads operands (with their prefix operators and
// postfix accesses) and binary operators into a flat list, then folds the
// list by operator priority; brackets, braces and argument lists recurse.

#include "core/classes/expression.h"
#include "core/classes/expression_builtins_table.h"

#include "core/classes/expression_syntax.h"

namespace {

// Shared by two limits: MAX_NESTING on the parser's own recursion and MAX_DEPTH on the finished
// tree.
const char *const DEPTH_ERROR = "Expression nested too deeply.";

} // namespace

// Each nested expression is entered through here, so parse_depth counts the open levels: "((1))"
// reaches 2. The count bounds only the parser's recursion. A chain such as "a.b.c.d" deepens the
// tree without nesting, which is why _check_depth measures separately.
Expression::ENode *Expression::_parse_sub_expression() {
	if (parse_depth >= MAX_NESTING) {
		_set_error(DEPTH_ERROR);
		return nullptr;
	}
	parse_depth++;
	ENode *node = _parse_expression();
	// Runs after a failed parse too, because failures come back as nullptr; the counter stays
	// balanced on both paths.
	parse_depth--;
	return node;
}

// Called with the opening token already read; on success the closing one is read too. "[1, 2,]"
// gives two items: after the second comma the loop finds the bracket and ends. "[,]" fails, since
// a comma cannot start an item. False means the error is set, and r_items may then be partly
// filled.
bool Expression::_parse_list(TokenType p_close, bool p_pairs, const char *p_separator_error, Vector<ENode *> &r_items) {
	Token tk;
	while (true) {
		int cofs = str_ofs;
		_get_token(tk);
		if (tk.type == p_close) {
			return true;
		}
		// Tokens are peeked at by reading one and setting str_ofs back; without this the item
		// would lose its first token.
		str_ofs = cofs;

		ENode *item = _parse_sub_expression();
		if (!item) {
			return false;
		}
		r_items.push_back(item);
		// Key and value go in one after the other, the flat layout _execute_dictionary reads in
		// steps of two.
		if (p_pairs) {
			_get_token(tk);
			if (tk.type != TOKEN_COLON) {
				_set_error("Expected ':'");
				return false;
			}
			ENode *value = _parse_sub_expression();
			if (!value) {
				return false;
			}
			r_items.push_back(value);
		}

		cofs = str_ofs;
		_get_token(tk);
		if (tk.type == TOKEN_COMMA) {
			continue; // a closing token right after the comma ends the list
		}
		if (tk.type == p_close) {
			// The closer is put back so that the check at the top of the loop reads it and
			// returns.
			str_ofs = cofs;
			continue;
		}
		_set_error(p_separator_error);
		return false;
	}
}

// Returns the operand without adding it to r_list; only its prefix operators are added, ahead of
// it. In "-a.b[0]" the minus goes to the list, a becomes the operand, and ".b" and "[0]" wrap it.
// The minus thus applies to the whole access, not to a alone.
Expression::ENode *Expression::_parse_operand(Vector<ExpressionNode> &r_list) {
	Token tk;
	ENode *expr = nullptr;

	// The operand itself; prefix operators go to the list as they come.
	while (!expr) {
		_get_token(tk);
		// A bad token has set its own error text; leaving here keeps the default case from
		// answering with "Expected expression." instead.
		if (error_set) {
			return nullptr;
		}
		switch (tk.type) {
			case TOKEN_BRACE_OPEN: {
				DictionaryNode *dn = alloc_node<DictionaryNode>();
				if (!_parse_list(TOKEN_BRACE_CLOSE, true, "Expected ',' or '}'", dn->dict)) {
					return nullptr;
				}
				expr = dn;
			} break;
			case TOKEN_BRACKET_OPEN: {
				ArrayNode *an = alloc_node<ArrayNode>();
				if (!_parse_list(TOKEN_BRACKET_CLOSE, false, "Expected ',' or ']'", an->array)) {
					return nullptr;
				}
				expr = an;
			} break;
			case TOKEN_PAREN_OPEN: {
				ENode *e = _parse_sub_expression();
				if (!e) {
					return nullptr;
				}
				_get_token(tk);
				if (tk.type != TOKEN_PAREN_CLOSE) {
					_set_error("Expected ')'");
					return nullptr;
				}
				expr = e; // the parentheses leave no node
			} break;
			case TOKEN_IDENTIFIER: {
				String identifier = tk.value;
				// The offset right after the name, to return to when the next token is not a
				// parenthesis.
				int cofs = str_ofs;
				_get_token(tk);
				if (tk.type == TOKEN_PAREN_OPEN) {
					// A name followed by '(' is always a method of the base object.
					CallNode *func_call = alloc_node<CallNode>();
					func_call->method = identifier;
					func_call->base = alloc_node<SelfNode>();
					if (!_parse_list(TOKEN_PAREN_CLOSE, false, "Expected ',' or ')'", func_call->arguments)) {
						return nullptr;
					}
					expr = func_call;
					break;
				}
				str_ofs = cofs;
				// Inputs win over properties of the same name. With an input x, "x" reads the
				// input while "x(1)" still calls a method, since the parenthesis was tested first.
				int input_index = input_names.find(identifier);
				if (input_index >= 0) {
					InputNode *input = alloc_node<InputNode>();
					input->index = input_index;
					expr = input;
				} else {
					// Not an input: a property of the base object.
					NamedIndexNode *index = alloc_node<NamedIndexNode>();
					index->base = alloc_node<SelfNode>();
					index->name = identifier;
					expr = index;
				}
			} break;
			case TOKEN_INPUT: {
				InputNode *input = alloc_node<InputNode>();
				// The index is not checked here, because the number of inputs passed is known only
				// at evaluation; _execute_leaf checks it.
				input->index = tk.value;
				expr = input;
			} break;
			case TOKEN_SELF: {
				expr = alloc_node<SelfNode>();
			} break;
			case TOKEN_CONSTANT: {
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = tk.value;
				expr = constant;
			} break;
			case TOKEN_TYPE_NAME: {
				Variant::Type bt = Variant::Type(int(tk.value));
				_get_token(tk);
				if (tk.type != TOKEN_PAREN_OPEN) {
					_set_error("Expected '('");
					return nullptr;
				}
				// Unlike a built-in's, a constructor's arguments are not counted here; a wrong set
				// shows up only when _execute_constructor runs.
				ConstructorNode *constructor = alloc_node<ConstructorNode>();
				constructor->data_type = bt;
				if (!_parse_list(TOKEN_PAREN_CLOSE, false, "Expected ',' or ')'", constructor->arguments)) {
					return nullptr;
				}
				expr = constructor;
			} break;
			case TOKEN_BUILTIN_FUNC: {
				int func = tk.value;
				_get_token(tk);
				if (tk.type != TOKEN_PAREN_OPEN) {
					_set_error("Expected '('");
					return nullptr;
				}
				BuiltinFuncNode *bifunc = alloc_node<BuiltinFuncNode>();
				bifunc->func = func;
				if (!_parse_list(TOKEN_PAREN_CLOSE, false, "Expected ',' or ')'", bifunc->arguments)) {
					return nullptr;
				}
				const ExpressionBuiltins::Func row = ExpressionBuiltins::Func(func);
				// _execute_builtin and exec_func depend on this check: the first stores arguments
				// in a fixed array, the second receives no count.
				if (bifunc->arguments.size() != ExpressionBuiltins::get_arg_count(row)) {
					_set_error("Builtin func '" + String(ExpressionBuiltins::get_name(row)) + "' expects " + itos(ExpressionBuiltins::get_arg_count(row)) + " arguments.");
					return nullptr;
				}
				expr = bifunc;
			} break;
			case TOKEN_SUBTRACT:
			case TOKEN_NOT:
			case TOKEN_BIT_INVERT: {
				// expr stays null here, so the loop goes on to read the operand, or another prefix
				// operator.
				ExpressionNode e;
				e.is_op = true;
				e.op = tk.type == TOKEN_SUBTRACT ? Variant::OP_NEGATE : (tk.type == TOKEN_NOT ? Variant::OP_NOT : Variant::OP_BIT_NEGATE);
				r_list.push_back(e);
			} break;
			default: {
				_set_error("Expected expression.");
				return nullptr;
			}
		}
	}

	// Postfix accesses, left to right.
	while (true) {
		int cofs2 = str_ofs;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		if (tk.type == TOKEN_BRACKET_OPEN) {
			IndexNode *index = alloc_node<IndexNode>();
			// The operand so far becomes the base of the new node, so the last access ends up
			// outermost: "a[0].b" is a lookup of b on the result of a[0].
			index->base = expr;
			index->index = _parse_sub_expression();
			if (!index->index) {
				return nullptr;
			}
			_get_token(tk);
			if (tk.type != TOKEN_BRACKET_CLOSE) {
				_set_error("Expected ']' at end of index.");
				return nullptr;
			}
			expr = index;
		} else if (tk.type == TOKEN_PERIOD) {
			_get_token(tk);
			if (tk.type != TOKEN_IDENTIFIER) {
				_set_error("Expected identifier after '.'");
				return nullptr;
			}
			// A name after a period is not looked up among the inputs: in "a.x" the x is a member
			// of a even when an input is called x.
			StringName identifier = tk.value;
			int cofs = str_ofs;
			_get_token(tk);
			if (tk.type == TOKEN_PAREN_OPEN) {
				CallNode *func_call = alloc_node<CallNode>();
				func_call->method = identifier;
				func_call->base = expr;
				if (!_parse_list(TOKEN_PAREN_CLOSE, false, "Expected ',' or ')'", func_call->arguments)) {
					return nullptr;
				}
				expr = func_call;
			} else {
				str_ofs = cofs;
				NamedIndexNode *index = alloc_node<NamedIndexNode>();
				index->base = expr;
				index->name = identifier;
				expr = index;
			}
		} else {
			// The token belongs to the caller, as an operator or as the end of this expression.
			str_ofs = cofs2;
			return expr;
		}
	}
}

// Builds the flat list without regard to priority: "a + -b * c" becomes a, +, negate, b, *, c.
// _fold then turns it into a tree.
Expression::ENode *Expression::_parse_expression() {
	Vector<ExpressionNode> expression;

	while (true) {
		ENode *expr = _parse_operand(expression);
		if (!expr) {
			return nullptr;
		}
		ExpressionNode e;
		e.node = expr;
		expression.push_back(e);

		// An operator continues the list; anything else is left for the caller
		// (at the top, it and all after it are ignored).
		int cofs = str_ofs;
		Token tk;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		// Relies on the operator tokens being contiguous in the enum. The range also takes in the
		// prefix-only "not", so "a not b" passes here as three entries and is reported by _fold.
		if (tk.type >= TOKEN_IN && tk.type <= TOKEN_BIT_INVERT) {
			ExpressionNode o;
			o.is_op = true;
			// The cast needs TokenType and ExpressionSyntax::TokenKind to number their tokens
			// alike.
			o.op = ExpressionSyntax::token_operator(ExpressionSyntax::TokenKind(tk.type));
			expression.push_back(o);
		} else {
			// In "(1 + 2)" this puts back the closing parenthesis, which the parenthesis case in
			// _parse_operand then expects to read.
			str_ofs = cofs;
			break;
		}
	}
	return _fold(expression);
}

// fold_operators decides the order and calls the two lambdas to build the nodes; this method
// supplies them and turns a fault into error text.
Expression::ENode *Expression::_fold(Vector<ExpressionNode> &p_list) {
	QV_REPORTS_AS("_parse_expression"); // the last step of _parse_expression
	auto prefix = [this](Variant::Operator p_op, ENode *p_operand) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_op;
		// nodes[1] is not assigned; the evaluator and _check_depth recognise a prefix operator by
		// its being null.
		op->nodes[0] = p_operand;
		return static_cast<ENode *>(op);
	};
	auto binary = [this](Variant::Operator p_op, ENode *p_left, ENode *p_right) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_op;
		// Slot 0 is the left operand, which _execute_operator evaluates first.
		op->nodes[0] = p_left;
		op->nodes[1] = p_right;
		return static_cast<ENode *>(op);
	};
	ExpressionSyntax::FoldFault fault;
	ENode *node = ExpressionSyntax::fold_operators<ENode>(p_list, prefix, binary, fault);
	switch (fault) {
		case ExpressionSyntax::FOLD_OK:
			break;
		case ExpressionSyntax::FOLD_CONSECUTIVE_OPERATORS:
			_set_error("Unexpected two consecutive operators.");
			break;
		case ExpressionSyntax::FOLD_NO_OPERATOR:
			// Two operands side by side, as in "a not b".
			_set_error("Yet another parser bug....");
			// Also logs the failure and returns null at once, so control does not run on into the
			// next case.
			ERR_FAIL_V(NULL);
		case ExpressionSyntax::FOLD_NO_LEFT_OPERAND:
			_set_error("Yet another parser bug....");
			break;
	}
	return node;
}

// p_root must not be null and counts as level 1, so "a.b.c" with an input a measures 3. A depth
// equal to MAX_DEPTH passes. Failure shows only in the error state, as nothing is returned.
void Expression::_check_depth(ENode *p_root) {
	// Evaluation recurses once per level of the tree, so the tree is measured
	// here, without recursion.
	struct Pending {
		ENode *node;
		int depth;
	};
	Vector<Pending> stack;
	stack.push_back({ p_root, 1 });
	while (!stack.empty()) {
		// A copy, not a reference: the pushes below can reallocate the stack while top.depth is
		// still in use.
		Pending top = stack[stack.size() - 1];
		stack.remove(stack.size() - 1);
		if (top.depth > MAX_DEPTH) {
			_set_error(DEPTH_ERROR);
			return;
		}
		auto push = [&](ENode *p_child) {
			// Skips the missing right operand of a prefix operator.
			if (p_child) {
				stack.push_back({ p_child, top.depth + 1 });
			}
		};
		auto push_all = [&](const Vector<ENode *> &p_children) {
			for (int i = 0; i < p_children.size(); i++) {
				push(p_children[i]);
			}
		};
		switch (top.node->type) {
			case ENode::TYPE_OPERATOR:
				push(static_cast<OperatorNode *>(top.node)->nodes[0]);
				push(static_cast<OperatorNode *>(top.node)->nodes[1]);
				break;
			case ENode::TYPE_INDEX:
				push(static_cast<IndexNode *>(top.node)->base);
				push(static_cast<IndexNode *>(top.node)->index);
				break;
			case ENode::TYPE_NAMED_INDEX:
				push(static_cast<NamedIndexNode *>(top.node)->base);
				break;
			case ENode::TYPE_ARRAY:
				push_all(static_cast<ArrayNode *>(top.node)->array);
				break;
			case ENode::TYPE_DICTIONARY:
				// Keys and values alike sit one level below the dictionary.
				push_all(static_cast<DictionaryNode *>(top.node)->dict);
				break;
			case ENode::TYPE_CONSTRUCTOR:
				push_all(static_cast<ConstructorNode *>(top.node)->arguments);
				break;
			case ENode::TYPE_BUILTIN_FUNC:
				push_all(static_cast<BuiltinFuncNode *>(top.node)->arguments);
				break;
			case ENode::TYPE_CALL:
				push(static_cast<CallNode *>(top.node)->base);
				push_all(static_cast<CallNode *>(top.node)->arguments);
				break;
			// Inputs, constants and self have no children. A kind that has some must get its own
			// case, or its subtree goes unmeasured while _execute still recurses into it.
			default:
				break;
		}
	}
}
