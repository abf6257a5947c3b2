// Statements and blocks, type annotations and match patterns.

#include "modules/qvscript/qvscript_parser.h"

#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/object/class_db.h"

// Turns the token stream of a function body into a tree of statement nodes by recursive descent. A
// block loop reads one statement at a time and hands each keyword to its own routine, and routines
// for compound statements create a child block and run the block loop on it. All of them share the
// tokenizer, the stack of indentation levels, the current block, a pending line break and the
// error flag, so each routine must leave the tokenizer just past what it has read. A false result
// ends the block being read, and the error flag tells a failure from a normal end. Return flags
// are gathered on the way up, so that a block knows whether every path through it returns.
typedef QVScriptTokenizer TK;

// The link runs both ways: name lookups and the search for an enclosing loop climb through
// parent_block, while the parent lists the child in nested_blocks. p_parent is dereferenced at
// once and must not be null.
QVScriptParser::BlockNode *QVScriptParser::_new_block(BlockNode *p_parent) {
	BlockNode *block = alloc_node<BlockNode>();
	block->parent_block = p_parent;
	p_parent->nested_blocks.push_back(block);
	return block;
}

// Expects the indentation level of the block to be on top of indent_level already, pushed when the
// caller entered the block. It has no return value, so callers must look at error_set afterwards.
// Leaving the loop by break rather than return keeps _exit_nesting paired with the successful
// _enter_nesting; only the refused entry returns directly.
void QVScriptParser::_parse_block(BlockNode *p_block, bool p_static) {
	if (!_enter_nesting()) {
		return;
	}
	// This is a copy, not a reference: parsing a line break can pop the entry from the stack while
	// the loop still compares against it.
	IndentLevel level = indent_level.back()->get();
	for (bool first = true;; first = false) {
		if (!first && indent_level.size() > 1) {
			// A block written on its header's line holds one statement.
			const IndentLevel &below = indent_level.back()->prev()->get();
			// Two equal levels on top of the stack mark the one-line form, as in `if a: b`. With
			// levels 0, 1, 1 the duplicate is popped after the first statement, which leaves 0, 1
			// for the enclosing block. The first pass skips this test, or the block would close
			// before reading its statement.
			if (below.indent == level.indent) {
				if (below.tabs != level.tabs) {
					_set_error("Mixed tabs and spaces in indentation.");
					break;
				}
				indent_level.erase(indent_level.back());
				p_block->end_line = tokenizer->get_token_line();
				break;
			}
		}
		if (error_set) {
			break;
		}
		// The statement just read may have consumed a dedent that closes several blocks at once.
		// Each enclosing loop makes this same comparison and stops until one finds its own level
		// again.
		if (indent_level.back()->get().indent < level.indent) {
			p_block->end_line = tokenizer->get_token_line();
			break;
		}
		// A line break that closed an inner block was read there but belongs to the block that
		// continues after it. It is carried over in pending_newline, where -1 means none, and
		// becomes a node here.
		if (pending_newline != -1) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = pending_newline;
			p_block->statements.push_back(nl);
			pending_newline = -1;
		}
		if (!_parse_statement(p_block, p_static, level)) {
			break;
		}
	}
	_exit_nesting();
}

// One statement; false when the block ends (or an error stops it).
bool QVScriptParser::_parse_statement(BlockNode *p_block, bool p_static, const IndentLevel &p_level) {
	TK::Token token = tokenizer->get_token();
	switch (token) {
		case TK::TK_EOF:
			p_block->end_line = tokenizer->get_token_line();
			return false;
		case TK::TK_ERROR:
			return false;
		case TK::TK_NEWLINE: {
			// The line is read before _parse_newline moves the tokenizer on, so that the node gets
			// the line of the break itself.
			int line = tokenizer->get_token_line();
			// A false result without an error means that the indentation dropped and this block is
			// over. The line is then left in pending_newline for the enclosing block to record.
			if (!_parse_newline()) {
				if (!error_set) {
					p_block->end_line = tokenizer->get_token_line();
					pending_newline = p_block->end_line;
				}
				return false;
			}
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = line;
			p_block->statements.push_back(nl);
			return true;
		}
		case TK::TK_CF_PASS: {
			// The following token is checked before `pass` is consumed. A semicolon is swallowed
			// here, but a line break stays in place, because the next turn of the block loop has
			// to process its indentation. No node is created for `pass`.
			TK::Token next = tokenizer->get_token(1);
			if (next != TK::TK_SEMICOLON && next != TK::TK_NEWLINE && next != TK::TK_EOF) {
				_set_error("Expected \";\" or a line break.");
				return false;
			}
			tokenizer->advance();
			if (tokenizer->get_token() == TK::TK_SEMICOLON) {
				tokenizer->advance();
			}
			return true;
		}
		case TK::TK_PR_VAR:
			return _parse_local_var(p_block, p_static);
		case TK::TK_CF_IF:
			return _parse_if(p_block, p_static, p_level);
		case TK::TK_CF_WHILE:
			return _parse_while(p_block, p_static);
		case TK::TK_CF_FOR:
			return _parse_for(p_block, p_static);
		case TK::TK_CF_BREAK:
		case TK::TK_CF_CONTINUE: {
			bool is_break = token == TK::TK_CF_BREAK;
			// The search climbs from the block holding the keyword to the nearest one that accepts
			// it. Loop bodies set both flags, while the block around the branches of a `match`
			// sets only can_continue. A `continue` in a branch therefore stops at the `match`, and
			// a `break` there climbs on to a loop outside it.
			BlockNode *upper = p_block;
			while (upper && !(is_break ? upper->can_break : upper->can_continue)) {
				upper = upper->parent_block;
			}
			if (!upper) {
				_set_error(is_break ? "Unexpected keyword \"break\" outside a loop." : "Unexpected keyword \"continue\" outside a loop.");
				return false;
			}
			tokenizer->advance();
			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->flow_type = is_break ? ControlFlowNode::CF_BREAK : ControlFlowNode::CF_CONTINUE;
			p_block->statements.push_back(cf);
			if (!_end_statement()) {
				_set_end_statement_error(is_break ? "break" : "continue");
				return false;
			}
			return true;
		}
		case TK::TK_CF_RETURN:
			return _parse_return(p_block, p_static);
		case TK::TK_CF_MATCH:
			return _parse_match(p_block, p_static);
		case TK::TK_PR_ASSERT:
			return _parse_assert(p_block, p_static);
		case TK::TK_PR_BREAKPOINT: {
			tokenizer->advance();
			BreakpointNode *bn = alloc_node<BreakpointNode>();
			p_block->statements.push_back(bn);
			if (!_end_statement()) {
				_set_end_statement_error("breakpoint");
				return false;
			}
			return true;
		}
		default: {
			// Anything that starts with no statement keyword is read as an expression, which
			// covers calls and assignments.
			Node *expression = _parse_and_reduce_expression(p_block, p_static, false, true);
			if (!expression) {
				// A missing expression does not always end the block: the result of the recovery
				// decides whether the block loop goes on.
				return _recover_from_completion();
			}
			p_block->statements.push_back(expression);
			if (!_end_statement()) {
				// `x := 5` without `var` stops at the colon, so the pair of tokens is recognised
				// here to give a more helpful message than the general one.
				if (tokenizer->get_token() == TK::TK_COLON && tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
					_set_error("Unexpected ':=', use '=' instead. Expected end of statement after expression.");
				} else {
					_set_error(vformat("Expected end of statement after expression, got %s instead.", TK::get_token_name(tokenizer->get_token())));
				}
				return false;
			}
			return true;
		}
	}
}

// Produces two statements: the LocalVarNode that declares the variable and an assignment that
// gives it a value, even when the source has no initializer. The name must differ from the
// arguments of the current function and from the variables of this block and all its parents, so
// an inner block cannot shadow an outer one.
bool QVScriptParser::_parse_local_var(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	// Kept because an initializer may span several lines. The nodes built after it would otherwise
	// have no way to point at the line of the declaration.
	int var_line = tokenizer->get_token_line();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the local variable name.");
		return false;
	}
	StringName name = tokenizer->get_token_literal();
	tokenizer->advance();
	if (current_function) {
		for (int i = 0; i < current_function->arguments.size(); i++) {
			if (name == current_function->arguments[i]) {
				_set_error("Variable \"" + String(name) + "\" already defined in the scope (at line " + itos(current_function->line) + ").");
				return false;
			}
		}
	}
	for (BlockNode *check = p_block; check; check = check->parent_block) {
		if (check->variables.has(name)) {
			_set_error("Variable \"" + String(name) + "\" already defined in the scope (at line " + itos(check->variables[name]->line) + ").");
			return false;
		}
	}
	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = name;
	lv->line = var_line;
	p_block->statements.push_back(lv);

	if (tokenizer->get_token() == TK::TK_COLON) {
		if (tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
			lv->datatype = DataType();
			// Only the colon is skipped for `:=`, so that the `=` becomes the current token and
			// the initializer is read by the same code as for `var a = 5`.
			tokenizer->advance();
		} else if (!_parse_type(lv->datatype)) {
			_set_error("Expected a type for the variable.");
			return false;
		}
	}

	Node *assigned = nullptr;
	if (tokenizer->get_token() == TK::TK_OP_ASSIGN) {
		tokenizer->advance();
		assigned = _parse_and_reduce_expression(p_block, p_static);
		if (!assigned) {
			return _recover_from_completion();
		}
		// Only an initializer written in the source is counted; the default value filled in below
		// leaves the counter alone.
		lv->assignments++;
	} else {
		assigned = _get_default_value_for_type(lv->datatype, var_line);
	}
	// The name enters the table only after the initializer has been parsed. In `var a = a + 1` the
	// block therefore does not yet hold the new `a` while the right-hand side is read.
	p_block->variables.insert(name, lv);

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = name;
	id->declared_block = p_block;
	id->line = var_line;
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(assigned);
	op->line = var_line;
	p_block->statements.push_back(op);
	// The variable refers to the same value node and assignment that were put into the statements,
	// so replacing one of them later means updating both places.
	lv->assign = assigned;
	lv->assign_op = op;

	if (!_end_statement()) {
		_set_end_statement_error("var");
		return false;
	}
	return true;
}

// Parses p_body with current_block switched to it; false on an error.
bool QVScriptParser::_parse_nested_body(BlockNode *p_block, BlockNode *p_body, bool p_static) {
	current_block = p_body;
	_parse_block(p_body, p_static);
	current_block = p_block;
	// _parse_block returns nothing, so the error flag is the only sign of failure. current_block
	// has been put back by then in either case.
	return !error_set;
}

// p_level is the indentation of the block that holds the `if`. It decides whether an `elif` or
// `else` found after a body belongs to this chain. An `elif` is stored as a nested `if`: `if a /
// elif b / else` becomes an `if a` whose body_else holds one `if b`, whose own body_else is the
// last body. Only the outermost node is added to p_block.
bool QVScriptParser::_parse_if(BlockNode *p_block, bool p_static, const IndentLevel &p_level) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition) {
		return _recover_from_completion();
	}
	ControlFlowNode *cf_if = alloc_node<ControlFlowNode>();
	cf_if->flow_type = ControlFlowNode::CF_IF;
	cf_if->arguments.push_back(condition);
	cf_if->body = _new_block(p_block);
	cf_if->body->if_condition = condition;
	if (!_enter_indent_block(cf_if->body)) {
		_set_error("Expected an indented block after \"if\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	if (!_parse_nested_body(p_block, cf_if->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_if);

	bool all_have_return = cf_if->body->has_return;
	bool have_else = false;
	while (true) {
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		// The dedent closes the enclosing block as well, so false is returned with no error set.
		// The return flag of p_block needs no update, since a chain that ends here has no `else`
		// and can be passed without returning.
		if (indent_level.back()->get().indent < p_level.indent) {
			p_block->end_line = tokenizer->get_token_line();
			return false;
		}
		TK::Token token = tokenizer->get_token();
		if (token == TK::TK_CF_ELIF) {
			// Once a body has closed, the indentation should be back at the level of the `if`. A
			// deeper `elif` lines up with no `if` and is refused.
			if (indent_level.back()->get().indent > p_level.indent) {
				_set_error("Invalid indentation.");
				return false;
			}
			tokenizer->advance();
			cf_if->body_else = _new_block(p_block);
			ControlFlowNode *cf_else = alloc_node<ControlFlowNode>();
			cf_else->flow_type = ControlFlowNode::CF_IF;
			Node *condition2 = _parse_and_reduce_expression(p_block, p_static);
			if (!condition2) {
				if (_recover_from_completion()) {
					break;
				}
				return false;
			}
			cf_else->arguments.push_back(condition2);
			cf_if->body_else->statements.push_back(cf_else);
			// From here on cf_if is the innermost node of the chain, so the next `elif` or `else`
			// attaches to this one. The new body has p_block as its parent, not the body_else that
			// wraps the node.
			cf_if = cf_else;
			cf_if->body = _new_block(p_block);
			if (!_enter_indent_block(cf_if->body)) {
				_set_error("Expected an indented block after \"elif\".");
				p_block->end_line = tokenizer->get_token_line();
				return false;
			}
			if (!_parse_nested_body(p_block, cf_if->body, p_static)) {
				return false;
			}
			all_have_return = all_have_return && cf_if->body->has_return;
		} else if (token == TK::TK_CF_ELSE) {
			if (indent_level.back()->get().indent > p_level.indent) {
				_set_error("Invalid indentation.");
				return false;
			}
			tokenizer->advance();
			cf_if->body_else = _new_block(p_block);
			if (!_enter_indent_block(cf_if->body_else)) {
				_set_error("Expected an indented block after \"else\".");
				p_block->end_line = tokenizer->get_token_line();
				return false;
			}
			if (!_parse_nested_body(p_block, cf_if->body_else, p_static)) {
				return false;
			}
			all_have_return = all_have_return && cf_if->body_else->has_return;
			have_else = true;
			break;
		} else {
			break;
		}
	}
	cf_if->body->has_return = all_have_return;
	// A block that already returns on every path keeps returning: an `if`
	// after its `return` is never reached and cannot open a path that does
	// not return. Overwritten with this `if`'s answer, the flag would turn
	// false, and a typed function that returns on every path would be refused
	// with "A non-void function must return a value in all possible paths.".
	p_block->has_return = p_block->has_return || (have_else && all_have_return);
	return true;
}

// The return flag of the body is not passed to p_block, because the loop may run zero times: a
// `return` inside it does not prove that the function returns.
bool QVScriptParser::_parse_while(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition) {
		return _recover_from_completion();
	}
	ControlFlowNode *cf_while = alloc_node<ControlFlowNode>();
	cf_while->flow_type = ControlFlowNode::CF_WHILE;
	cf_while->arguments.push_back(condition);
	cf_while->body = _new_block(p_block);
	cf_while->body->can_break = true;
	cf_while->body->can_continue = true;
	if (!_enter_indent_block(cf_while->body)) {
		_set_error("Expected an indented block after \"while\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	if (!_parse_nested_body(p_block, cf_while->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_while);
	return true;
}

// Whether range() with these bounds (from, to[, step]) builds its array of
// at most RANGE_CALL_MAX_COUNT values from 32-bit int bounds, counted as
// range() counts them.
static bool _range_call_is_short(const Vector<double> &p_values) {
	for (int i = 0; i < p_values.size(); i++) {
		// The test is written as a negated range so that NaN, which fails every comparison, is
		// rejected too. The limits lie one past the int range because the fraction is cut off
		// later: 2147483647.5 is accepted and becomes 2147483647.
		if (!(p_values[i] > -2147483649.0 && p_values[i] < 2147483648.0)) {
			return false;
		}
	}
	// Needs at least two values, so the caller must have dealt with a single bound before. The
	// casts cut off fractions toward zero, and 64 bits are needed because the distance between two
	// 32-bit bounds can reach 4294967295.
	const int64_t from = int64_t(p_values[0]);
	const int64_t to = int64_t(p_values[1]);
	const int64_t step = p_values.size() == 3 ? int64_t(p_values[2]) : 1;
	// With these bounds there are no values to put in an array, so its size cannot be a concern.
	if (step == 0 || (step > 0 && from >= to) || (step < 0 && from <= to)) {
		return true;
	}
	const int64_t span = step > 0 ? to - from : from - to;
	const int64_t abs_step = step > 0 ? step : -step;
	// Division rounded up gives the number of values. From 0 to 10 in steps of 3, (10 + 3 - 1) / 3
	// is 4, for 0, 3, 6 and 9.
	return (span + abs_step - 1) / abs_step <= QVScriptParser::RANGE_CALL_MAX_COUNT;
}

// `for x in range(...)` with constant bounds iterates a constant. One bound
// folds to a 64-bit int, as the same bound held in a variable converts
// (int(b)): truncated to 32 bits, range(3e9) would loop no time while
// range(b) with b = 3e9 loops. Two or three bounds that a Vector2/Vector3
// cannot hold exactly (past 2^24) keep the call, whose 32-bit int bounds are
// exact: rounded to floats they would count a wrong number of times
// (range(16777216, 16777219) would run four times). The call builds an array
// of every value, so it is kept only for a loop of at most
// RANGE_CALL_MAX_COUNT turns whose bounds are 32-bit ints; a longer one
// (range(0, 300000001)) would take gigabytes, or, past what an array holds,
// fail and loop no time at all, so it iterates the rounded vector, off by
// at most a few turns at its ends.
QVScriptParser::Node *QVScriptParser::_rewrite_range(Node *p_container) {
	OperatorNode *op = static_cast<OperatorNode *>(p_container);
	Vector<Node *> args;
	Vector<double> values;
	bool constant = true;
	// Argument 0 is the node of the function itself, so the bounds start at 1. The values list
	// matches args only if every bound is a numeric constant, and must not be indexed otherwise.
	for (int i = 1; i < op->arguments.size(); i++) {
		Node *arg = op->arguments[i];
		args.push_back(arg);
		if (arg->kind == Node::NODE_CONSTANT && static_cast<ConstantNode *>(arg)->value.is_num()) {
			values.push_back(static_cast<ConstantNode *>(arg)->value);
		} else {
			constant = false;
		}
	}
	// A call with a wrong number of bounds is passed on untouched.
	if (args.size() < 1 || args.size() > 3) {
		return p_container;
	}
	if (constant) {
		if (args.size() == 1) {
			double v = values[0];
			// Casting a double outside the 64-bit range is undefined in C++, so values near the
			// limits are clamped first. Other values lose their fraction, so 2.7 counts as 2.
			int64_t count = v >= 9.2e18 ? INT64_MAX : (v <= -9.2e18 ? INT64_MIN : int64_t(v));
			if (v != v) {
				count = 0;
			}
			return _new_constant(count);
		}
		bool exact = true;
		for (int i = 0; i < values.size(); i++) {
			// A bound is exact if it survives the trip through a float: 16777216 does, while
			// 16777217 comes back as 16777216. One inexact bound is enough to consider keeping the
			// call.
			exact = exact && double(float(values[i])) == values[i];
		}
		if (!exact && _range_call_is_short(values)) {
			return p_container;
		}
		return _new_constant(args.size() == 2 ? Variant(Vector2(values[0], values[1])) : Variant(Vector3(values[0], values[1], values[2])));
	}
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_CALL;
	TypeNode *tn = alloc_node<TypeNode>();
	// Bounds known only at run time are wrapped in a constructor call: `range(n)` becomes int(n),
	// `range(a, b)` becomes Vector2(a, b), and three bounds become a Vector3. The type node takes
	// the first argument slot, ahead of the bounds.
	tn->vtype = args.size() == 1 ? Variant::INT : (args.size() == 2 ? Variant::VECTOR2 : Variant::VECTOR3);
	call->arguments.push_back(tn);
	for (int i = 0; i < args.size(); i++) {
		call->arguments.push_back(args[i]);
	}
	_update_depth(call);
	return call;
}

// The loop variable lives in the body block rather than in p_block, so two loops in a row may both
// use `i`, while a loop nested in another may not reuse its name. As with `while`, a `return` in
// the body does not mark p_block as returning.
bool QVScriptParser::_parse_for(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Identifier expected after \"for\".");
		return false;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = tokenizer->get_token_literal();
	for (BlockNode *check = p_block; check; check = check->parent_block) {
		if (check->variables.has(id->name)) {
			_set_error("Variable \"" + String(id->name) + "\" already defined in the scope (at line " + itos(check->variables[id->name]->line) + ").");
			return false;
		}
	}
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_OP_IN) {
		_set_error("\"in\" expected after identifier.");
		return false;
	}
	tokenizer->advance();
	Node *container = _parse_and_reduce_expression(p_block, p_static);
	if (!container) {
		return _recover_from_completion();
	}

	DataType iter_type;
	if (container->kind == Node::NODE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(container);
		if (op->op == OperatorNode::OP_CALL && op->arguments.size() > 0 && op->arguments[0]->kind == Node::NODE_BUILT_IN_FUNCTION && static_cast<BuiltInFunctionNode *>(op->arguments[0])->function == QVScriptFunctions::FUNC_RANGE) {
			container = _rewrite_range(container);
			// `range` yields integers whichever form the rewrite chose, so the variable can be
			// typed as int. For other containers the type stays at its default.
			iter_type.has_type = true;
			iter_type.kind = DataType::BUILTIN;
			iter_type.builtin_type = Variant::INT;
		}
	}

	ControlFlowNode *cf_for = alloc_node<ControlFlowNode>();
	cf_for->flow_type = ControlFlowNode::CF_FOR;
	cf_for->arguments.push_back(id);
	cf_for->arguments.push_back(container);
	cf_for->body = _new_block(p_block);
	cf_for->body->can_break = true;
	cf_for->body->can_continue = true;
	if (!_enter_indent_block(cf_for->body)) {
		_set_error("Expected indented block after \"for\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = id->name;
	lv->line = id->line;
	// The loop itself assigns the variable, which counts as one assignment although no assignment
	// node exists for it.
	lv->assignments = 1;
	lv->datatype = iter_type;
	id->declared_block = cf_for->body;
	id->datatype = iter_type;
	// The variable must be in the table before the body is parsed, or statements in the body would
	// not find it.
	cf_for->body->variables.insert(id->name, lv);
	if (!_parse_nested_body(p_block, cf_for->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_for);
	return true;
}

bool QVScriptParser::_parse_return(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	ControlFlowNode *cf_return = alloc_node<ControlFlowNode>();
	cf_return->flow_type = ControlFlowNode::CF_RETURN;
	// The tokenizer has already moved past the keyword, so the previous token gives the line of
	// `return` itself.
	cf_return->line = tokenizer->get_token_line(-1);
	TK::Token t = tokenizer->get_token();
	if (t == TK::TK_SEMICOLON || t == TK::TK_NEWLINE || t == TK::TK_EOF) {
		p_block->statements.push_back(cf_return);
		// The result can be ignored, because the test above has just established that a token
		// ending the statement comes next.
		_end_statement();
	} else {
		Node *value = _parse_and_reduce_expression(p_block, p_static);
		if (!value) {
			return _recover_from_completion();
		}
		cf_return->arguments.push_back(value);
		p_block->statements.push_back(cf_return);
		if (!_end_statement()) {
			_set_end_statement_error("return");
			return false;
		}
	}
	// Set for a bare `return` as well. The flag belongs to the whole block and is not cleared by
	// statements that follow.
	p_block->has_return = true;
	return true;
}

bool QVScriptParser::_parse_assert(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after assert");
		return false;
	}
	// Remembered because the arguments may run over several lines, and both the argument count
	// error and the node should point at the start of the assert.
	int assert_line = tokenizer->get_token_line();
	tokenizer->advance();
	Vector<Node *> args;
	if (!_parse_arguments(p_block, args, p_static)) {
		return false;
	}
	if (args.empty() || args.size() > 2) {
		_set_error("Wrong number of arguments, expected 1 or 2", assert_line);
		return false;
	}
	AssertNode *an = alloc_node<AssertNode>();
	an->condition = _reduce_expression(args[0], p_static);
	an->line = assert_line;
	// An assert with one argument is given a constant as its message, so the node has a message in
	// that form as well.
	an->message = args.size() == 2 ? _reduce_expression(args[1], p_static) : _new_constant(String(), false);
	p_block->statements.push_back(an);
	if (!_end_statement()) {
		_set_end_statement_error("assert");
		return false;
	}
	return true;
}

// Builds three layers of blocks: p_block, one block around all the branches, and a body for each
// branch. The middle block carries the combined return flag and is the body of the resulting
// control flow node.
bool QVScriptParser::_parse_match(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	MatchNode *match_node = alloc_node<MatchNode>();
	Node *val = _parse_and_reduce_expression(p_block, p_static);
	if (!val) {
		return _recover_from_completion();
	}
	match_node->match_value = val;
	if (!_enter_indent_block()) {
		_set_error("Expected indented pattern matching block after \"match\".");
		return false;
	}
	BlockNode *compiled_branches = _new_block(p_block);
	compiled_branches->parent_class = p_block->parent_class;
	compiled_branches->can_continue = true;

	int branch_indent = indent_level.back()->get().indent;
	// Starts as true and is cleared by a branch that does not return, or after the loop if no
	// branch catches every value. Branches `1` and `_` that both return leave it true; without `_`
	// a value of 2 would run past the `match`, so it becomes false.
	compiled_branches->has_return = true;
	bool catch_all_seen = false;
	while (true) {
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return false;
		}
		if (indent_level.back()->get().indent < branch_indent) {
			break;
		}
		// A line break between branches is not a statement of the next branch, so it is dropped
		// here instead of turning up as a node in that body.
		pending_newline = -1;
		PatternBranchNode *branch = alloc_node<PatternBranchNode>();
		branch->body = _new_block(compiled_branches);
		// Must be set before the patterns are read: _parse_pattern declares its bindings in
		// current_block, which makes them variables of this branch alone.
		current_block = branch->body;

		PatternNode *pattern = _parse_pattern(p_static);
		if (!pattern) {
			// Reaching the end of the file also gives null, but without an error. The loop then
			// simply ends, and the check of error_set below tells the two cases apart.
			break;
		}
		branch->patterns.push_back(pattern);
		bool catch_all = pattern->pattern_type == PatternNode::PT_BIND || pattern->pattern_type == PatternNode::PT_WILDCARD;
		bool stop = false;
		while (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			pattern = _parse_pattern(p_static);
			if (!pattern) {
				stop = true;
				break;
			}
			branch->patterns.push_back(pattern);
			if (pattern->pattern_type == PatternNode::PT_BIND) {
				_set_error("Cannot use bindings with multipattern.");
				stop = true;
				break;
			}
			// One wildcard among alternatives is enough, since a branch such as `1, _` takes every
			// value.
			if (pattern->pattern_type == PatternNode::PT_WILDCARD) {
				catch_all = true;
			}
		}
		if (stop) {
			break;
		}
		catch_all_seen = catch_all_seen || catch_all;
		if (!_enter_indent_block()) {
			_set_error("Expected block in pattern branch");
			break;
		}
		_parse_block(branch->body, p_static);
		current_block = compiled_branches;
		if (!branch->body->has_return) {
			compiled_branches->has_return = false;
		}
		match_node->branches.push_back(branch);
	}
	if (!catch_all_seen) {
		compiled_branches->has_return = false;
	}
	if (error_set) {
		return false;
	}
	ControlFlowNode *match_cf_node = alloc_node<ControlFlowNode>();
	match_cf_node->flow_type = ControlFlowNode::CF_MATCH;
	match_cf_node->match = match_node;
	match_cf_node->body = compiled_branches;
	p_block->has_return = p_block->has_return || compiled_branches->has_return;
	p_block->statements.push_back(match_cf_node);
	_end_statement();
	return true;
}

// On entry the current token must be the one just before the type, such as the colon of `var a:
// int`, because it is skipped first. Some failures return false without setting an error, so the
// caller has to report one. p_can_be_void admits `void`, which is stored as the built-in type NIL.
bool QVScriptParser::_parse_type(DataType &r_type, bool p_can_be_void) {
	tokenizer->advance();
	r_type.has_type = true;
	bool can_index = false;
	String full_name;

	// The editor cursor arrives as a token of its own. Its position is recorded for completion and
	// the token is skipped, so that the type behind it is still parsed. The same is done after the
	// first name.
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = StringName();
		_record_completion(COMPLETION_TYPE_HINT);
		completion_argument = 0;
		completion_ident_is_call = p_can_be_void;
		tokenizer->advance();
	}

	switch (tokenizer->get_token()) {
		case TK::TK_PR_VOID:
			if (!p_can_be_void) {
				return false;
			}
			r_type.kind = DataType::BUILTIN;
			r_type.builtin_type = Variant::NIL;
			break;
		case TK::TK_BUILT_IN_TYPE:
			r_type.builtin_type = tokenizer->get_token_type();
			if (r_type.builtin_type == Variant::OBJECT) {
				r_type.kind = DataType::NATIVE;
				r_type.native_type = "Object";
			} else {
				r_type.kind = DataType::BUILTIN;
			}
			break;
		case TK::TK_IDENTIFIER:
			r_type.native_type = tokenizer->get_token_identifier();
			// A class may be registered with a leading underscore, so both spellings are looked
			// up. native_type keeps the name as written in the script.
			if (ClassDB::class_exists(r_type.native_type) || ClassDB::class_exists("_" + String(r_type.native_type))) {
				r_type.kind = DataType::NATIVE;
			} else {
				// A name that is not an engine class cannot be settled here. It is marked
				// unresolved, and only such names may go on with a dotted path.
				r_type.kind = DataType::UNRESOLVED;
				can_index = true;
				full_name = r_type.native_type;
			}
			break;
		default:
			return false;
	}
	tokenizer->advance();

	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = r_type.native_type;
		_record_completion(COMPLETION_TYPE_HINT);
		completion_argument = 0;
		completion_ident_is_call = p_can_be_void;
		tokenizer->advance();
	}
	if (!can_index) {
		return true;
	}
	// can_index tells what may come next: true after a name, when a period may follow, and false
	// after a period, when a name must follow. For `A.B` the path grows from "A" to "A.B". Any
	// other token ends the loop.
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_PERIOD) {
			if (!can_index) {
				_set_error("Unexpected \".\".");
				return false;
			}
			can_index = false;
			tokenizer->advance();
		} else if (t == TK::TK_IDENTIFIER) {
			if (can_index) {
				_set_error("Unexpected identifier.");
				return false;
			}
			StringName id;
			bool completion = _get_completable_identifier(COMPLETION_TYPE_HINT_INDEX, id);
			full_name += "." + String(id);
			can_index = true;
			if (completion) {
				completion_cursor = full_name;
			}
		} else {
			break;
		}
	}
	// The loop also ends after a dangling period, as in `A.`, and looking back one token detects
	// that.
	if (tokenizer->get_token(-1) == TK::TK_PERIOD) {
		_set_error("Expected a subclass identifier.");
		return false;
	}
	r_type.native_type = full_name;
	return true;
}

// Calls itself for array elements and dictionary values. Bindings go into current_block, which
// must therefore be the body of the branch being read. Null means failure, or the end of the file,
// in which case no error is set.
QVScriptParser::PatternNode *QVScriptParser::_parse_pattern(bool p_static) {
	PatternNode *pattern = alloc_node<PatternNode>();
	if (error_set || tokenizer->get_token() == TK::TK_EOF) {
		return nullptr;
	}
	if (!_enter_nesting()) {
		return nullptr;
	}
	// The guard undoes the nesting count on every return below. It is created only after
	// _enter_nesting has succeeded, so a refused entry is not undone.
	struct NestingExit {
		QVScriptParser *parser;
		~NestingExit() { parser->_exit_nesting(); }
	} exit_guard{ this };

	TK::Token token = tokenizer->get_token();
	if (token == TK::TK_BRACKET_OPEN || token == TK::TK_CURLY_BRACKET_OPEN) {
		bool is_array = token == TK::TK_BRACKET_OPEN;
		TK::Token close = is_array ? TK::TK_BRACKET_CLOSE : TK::TK_CURLY_BRACKET_CLOSE;
		pattern->pattern_type = is_array ? PatternNode::PT_ARRAY : PatternNode::PT_DICTIONARY;
		tokenizer->advance();
		while (true) {
			// Testing for the closing token at the top of each turn accepts empty patterns and a
			// trailing comma, as in `[1, 2, ]`.
			if (tokenizer->get_token() == close) {
				tokenizer->advance();
				break;
			}
			// The `..` arrives as two separate periods. It has to be the last entry, with an
			// optional comma after it. The node for it goes into the array list for dictionaries
			// too, so code that reads a dictionary pattern must look there as well.
			if (tokenizer->get_token() == TK::TK_PERIOD && tokenizer->get_token(1) == TK::TK_PERIOD) {
				tokenizer->advance(2);
				PatternNode *rest = alloc_node<PatternNode>();
				rest->pattern_type = PatternNode::PT_IGNORE_REST;
				pattern->array.push_back(rest);
				if (tokenizer->get_token() == TK::TK_COMMA && tokenizer->get_token(1) == close) {
					tokenizer->advance(2);
					break;
				}
				if (tokenizer->get_token() == close) {
					tokenizer->advance();
					break;
				}
				_set_error(is_array ? "'..' pattern only allowed at the end of an array pattern" : "'..' pattern only allowed at the end of a dictionary pattern");
				return nullptr;
			}
			if (is_array) {
				PatternNode *element = _parse_pattern(p_static);
				if (!element) {
					return nullptr;
				}
				pattern->array.push_back(element);
			} else {
				Node *key = _parse_and_reduce_expression(pattern, p_static);
				if (!key) {
					_set_error("Not a valid key in pattern");
					return nullptr;
				}
				// The key is tested after reduction, so an expression that folds to a constant is
				// accepted. The cast at the insertion below relies on this test.
				if (key->kind != Node::NODE_CONSTANT) {
					_set_error("Not a constant expression as key");
					return nullptr;
				}
				// Stays null for a key written without a colon, as in `{"name"}`, so readers of
				// the dictionary must expect null values.
				PatternNode *value = nullptr;
				if (tokenizer->get_token() == TK::TK_COLON) {
					tokenizer->advance();
					value = _parse_pattern(p_static);
					if (!value) {
						_set_error("Expected pattern in dictionary value");
						return nullptr;
					}
				}
				pattern->dictionary.insert(static_cast<ConstantNode *>(key), value);
			}
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() == close) {
				tokenizer->advance();
				break;
			}
			_set_error("Not a valid pattern");
			return nullptr;
		}
		return pattern;
	}
	if (token == TK::TK_PR_VAR) {
		tokenizer->advance();
		if (!tokenizer->is_token_literal()) {
			_set_error("Expected identifier for binding variable name.");
			return nullptr;
		}
		pattern->pattern_type = PatternNode::PT_BIND;
		pattern->bind = tokenizer->get_token_literal();
		// The first binding is in the table before the next one is read, so `[var a, var a]` is
		// refused just like a clash with a variable of an outer block.
		for (BlockNode *bl = current_block; bl; bl = bl->parent_block) {
			if (bl->variables.has(pattern->bind)) {
				_set_error("Binding name of '" + String(pattern->bind) + "' is already declared in this scope.");
				return nullptr;
			}
		}
		LocalVarNode *lv = alloc_node<LocalVarNode>();
		lv->name = pattern->bind;
		current_block->variables.insert(lv->name, lv);
		tokenizer->advance();
		return pattern;
	}
	if (token == TK::TK_WILDCARD) {
		tokenizer->advance();
		pattern->pattern_type = PatternNode::PT_WILDCARD;
		return pattern;
	}
	Node *value = _parse_and_reduce_expression(pattern, p_static);
	if (!value) {
		_set_error("Expect constant expression or variables in a pattern");
		return nullptr;
	}
	if (value->kind == Node::NODE_OPERATOR) {
		Node *cur = value;
		// `A.B.C` is an index by C into an index by B into A, so following argument 0 leads to the
		// leftmost part. Each step has to be a named index and the end has to be an identifier,
		// which rules out calls and arithmetic that did not fold to a constant.
		while (cur->kind == Node::NODE_OPERATOR) {
			OperatorNode *op = static_cast<OperatorNode *>(cur);
			if (op->op != OperatorNode::OP_INDEX_NAMED) {
				_set_error("Invalid operator in pattern. Only index (`A.B`) is allowed");
				return nullptr;
			}
			cur = op->arguments[0];
		}
		if (cur->kind != Node::NODE_IDENTIFIER) {
			_set_error("Only constant expression or variables allowed in a pattern");
			return nullptr;
		}
	} else if (value->kind != Node::NODE_IDENTIFIER && value->kind != Node::NODE_CONSTANT) {
		_set_error("Only constant expressions or variables allowed in a pattern");
		return nullptr;
	}
	// This type also covers variables and dotted names, so the stored node is not necessarily a
	// ConstantNode.
	pattern->pattern_type = PatternNode::PT_CONSTANT;
	pattern->constant = value;
	return pattern;
}
