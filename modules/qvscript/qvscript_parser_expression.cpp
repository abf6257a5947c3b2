// Expressions: the operands with their postfix chains, the operators, and
// the reduction of the flat operand/operator list into a tree by priority.

#include "modules/qvscript/qvscript_parser.h"

#include "core/io/file_access.h"
#include "core/io/resource_loader.h"
#include "core/math/math_defs.h"
#include "core/object/class_db.h"
#include "core/string/node_path.h"
#include "core/templates/hash_map.h"

#include <cmath>
#include <limits>

// Builds an expression tree in two phases: a loop gathers operands and operators into a flat list,
// and a priority-driven pass then folds that list into a single node. Each operand comes with its
// postfix chain already wrapped around it, and nested expressions in brackets, arguments and
// literals recurse through the same nesting-counted entry point. The methods share the tokenizer's
// position, the parenthesis counter that decides whether line breaks are skipped, and the
// completion fields filled in when a cursor token turns up. A null node or a false return means
// the parse has stopped, and callers hand it upwards. Constant folding is a separate step, run on
// the finished tree by the reducing variant.
typedef QVScriptTokenizer TK;
typedef QVScriptParser::OperatorNode ON;

// Without p_typed the datatype stays as the node was allocated. The name lookup uses that for
// named globals, global script classes and constants of a base script.
QVScriptParser::ConstantNode *QVScriptParser::_new_constant(const Variant &p_value, bool p_typed) {
	ConstantNode *cn = alloc_node<ConstantNode>();
	cn->value = p_value;
	if (p_typed) {
		cn->datatype = _type_from_variant(p_value);
	}
	return cn;
}

// Most operators have two operands: appended together, they cost one
// allocation instead of two.
void QVScriptParser::_push_operands(OperatorNode *p_op, Node *p_a, Node *p_b) {
	// Appends behind whatever the operator already holds. On a fresh operator at is 0, so the pair
	// lands at 0 and 1, left operand first; readers of the tree depend on that order.
	int at = p_op->arguments.size();
	if (p_op->arguments.resize(at + 2) != OK) {
		_out_of_memory(); // the operator stays short; the parse fails
		return;
	}
	Node **w = p_op->arguments.ptrw();
	w[at] = p_a;
	w[at + 1] = p_b;
}

// Parses, then reduces. error_set is tested beside the null result because a step can record a
// failure and still hand back a node, as _push_operands does when memory runs out. Mind the
// argument order: the assign flag comes last here but third in _parse_expression.
QVScriptParser::Node *QVScriptParser::_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const, bool p_allow_assign) {
	Node *expr = _parse_expression(p_parent, p_static, p_allow_assign, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	expr = _reduce_expression(expr, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	return expr;
}

// The exit runs on failure too, so the nesting count is balanced whatever the inner call returns.
// Each recursion passes through here: (((1))) enters four times, once for the whole expression and
// once per pair of parentheses.
QVScriptParser::Node *QVScriptParser::_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	if (!_enter_nesting()) {
		return nullptr;
	}
	Node *result = _parse_expression_list(p_parent, p_static, p_allow_assign, p_parsing_constant);
	_exit_nesting();
	return result;
}

// The operator that a token stands for after an operand, or -1.
static int _binary_operator(TK::Token p_token) {
	// 'if' and 'else' count as binary operators, so a conditional puts three operands and two
	// operators on the flat list. 'not' and 'as' give -1: the first is handled as a prefix, the
	// second is consumed with its operand before this is asked.
	switch (p_token) {
		case TK::TK_OP_IN: return ON::OP_IN;
		case TK::TK_OP_EQUAL: return ON::OP_EQUAL;
		case TK::TK_OP_NOT_EQUAL: return ON::OP_NOT_EQUAL;
		case TK::TK_OP_LESS: return ON::OP_LESS;
		case TK::TK_OP_LESS_EQUAL: return ON::OP_LESS_EQUAL;
		case TK::TK_OP_GREATER: return ON::OP_GREATER;
		case TK::TK_OP_GREATER_EQUAL: return ON::OP_GREATER_EQUAL;
		case TK::TK_OP_AND: return ON::OP_AND;
		case TK::TK_OP_OR: return ON::OP_OR;
		case TK::TK_OP_ADD: return ON::OP_ADD;
		case TK::TK_OP_SUB: return ON::OP_SUB;
		case TK::TK_OP_MUL: return ON::OP_MUL;
		case TK::TK_OP_DIV: return ON::OP_DIV;
		case TK::TK_OP_MOD: return ON::OP_MOD;
		case TK::TK_OP_SHIFT_LEFT: return ON::OP_SHIFT_LEFT;
		case TK::TK_OP_SHIFT_RIGHT: return ON::OP_SHIFT_RIGHT;
		case TK::TK_OP_ASSIGN: return ON::OP_ASSIGN;
		case TK::TK_OP_ASSIGN_ADD: return ON::OP_ASSIGN_ADD;
		case TK::TK_OP_ASSIGN_SUB: return ON::OP_ASSIGN_SUB;
		case TK::TK_OP_ASSIGN_MUL: return ON::OP_ASSIGN_MUL;
		case TK::TK_OP_ASSIGN_DIV: return ON::OP_ASSIGN_DIV;
		case TK::TK_OP_ASSIGN_MOD: return ON::OP_ASSIGN_MOD;
		case TK::TK_OP_ASSIGN_SHIFT_LEFT: return ON::OP_ASSIGN_SHIFT_LEFT;
		case TK::TK_OP_ASSIGN_SHIFT_RIGHT: return ON::OP_ASSIGN_SHIFT_RIGHT;
		case TK::TK_OP_ASSIGN_BIT_AND: return ON::OP_ASSIGN_BIT_AND;
		case TK::TK_OP_ASSIGN_BIT_OR: return ON::OP_ASSIGN_BIT_OR;
		case TK::TK_OP_ASSIGN_BIT_XOR: return ON::OP_ASSIGN_BIT_XOR;
		case TK::TK_OP_BIT_AND: return ON::OP_BIT_AND;
		case TK::TK_OP_BIT_OR: return ON::OP_BIT_OR;
		case TK::TK_OP_BIT_XOR: return ON::OP_BIT_XOR;
		case TK::TK_PR_IS: return ON::OP_IS;
		case TK::TK_CF_IF: return ON::OP_TERNARY_IF;
		case TK::TK_CF_ELSE: return ON::OP_TERNARY_ELSE;
		default: return -1;
	}
}

// Relies on the assignment operators standing in one unbroken run of the enum. One placed outside
// it would slip past the check for misplaced assignments, and another operator placed inside it
// would be refused as one.
static bool _is_assignment(int p_op) {
	return p_op >= ON::OP_ASSIGN && p_op <= ON::OP_ASSIGN_BIT_XOR;
}

// Each turn of the loop takes either one prefix operator or one operand together with its postfix
// chain, its cast and the binary operator behind it. For -a + b the list becomes NEG, a, ADD, b.
// The successful way out comes right after an operand is appended, so the reduction is not handed
// an empty list or one that ends in an operator.
QVScriptParser::Node *QVScriptParser::_parse_expression_list(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	ExpressionList expression;
	Node *expr = nullptr;
	// Taken before anything is read: the operators folded later bear the line on which the
	// expression starts, even if it spans several.
	int op_line = tokenizer->get_token_line();

	while (true) {
		// Between parentheses a line break does not end the expression. It is skipped here before
		// an operand and again further down before the operator; outside parentheses the newline
		// token stays and ends the list.
		if (parenthesis > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}
		// Prefix operators stand where an operand is expected.
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_OP_SUB || t == TK::TK_OP_ADD || t == TK::TK_OP_NOT || t == TK::TK_OP_BIT_INVERT) {
			Expression e;
			e.is_op = true;
			e.op = t == TK::TK_OP_SUB ? ON::OP_NEG : (t == TK::TK_OP_ADD ? ON::OP_POS : (t == TK::TK_OP_NOT ? ON::OP_NOT : ON::OP_BIT_INVERT));
			tokenizer->advance();
			// A sign binds tighter (1) than 'not' (11), so -not a is refused at once, while not -a
			// and not not a go through.
			if (e.op != ON::OP_NOT && tokenizer->get_token() == TK::TK_OP_NOT) {
				_set_error("Misplaced 'not'.");
				return nullptr;
			}
			// push_back returns true when the list could not grow, in which case the entry was not
			// added.
			if (expression.push_back(e)) {
				_out_of_memory();
				return nullptr;
			}
			continue;
		}
		// A bare cursor is no operand. Skipping it leaves the loop still waiting for one.
		if (t == TK::TK_CURSOR) {
			tokenizer->advance();
			continue;
		}

		expr = _parse_operand(p_parent, p_static, p_allow_assign, p_parsing_constant, expression, expr);
		if (!expr) {
			return nullptr;
		}
		expr = _parse_postfix(p_parent, expr, p_static, p_allow_assign, p_parsing_constant);
		if (!expr) {
			return nullptr;
		}

		// Parentheses leave no node of their own, so a parenthesised cast comes back as a bare
		// cast node. (a as B) as C is therefore refused here, and (a as B) = c at the assignment
		// check below.
		bool is_cast = expr->kind == Node::NODE_CAST;
		if (tokenizer->get_token() == TK::TK_PR_AS) {
			if (is_cast) {
				_set_error("Unexpected 'as'.");
				return nullptr;
			}
			CastNode *cn = alloc_node<CastNode>();
			if (!_parse_type(cn->cast_type)) {
				_set_error("Expected type after 'as'.");
				return nullptr;
			}
			// The operand is attached before _update_depth is called, the same order as for the
			// other nodes built here: children first, then the depth.
			cn->source_node = expr;
			if (!_update_depth(cn)) {
				return nullptr;
			}
			expr = cn;
			is_cast = true;
		}
		if (parenthesis > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}
		Expression e;
		e.node = expr;
		if (expression.push_back(e)) {
			_out_of_memory();
			return nullptr;
		}

		int op = _binary_operator(tokenizer->get_token());
		if (op < 0) {
			break;
		}
		if (_is_assignment(op)) {
			if (!p_allow_assign || is_cast) {
				_set_error("Unexpected assign.");
				return nullptr;
			}
			// Cleared at the first assignment, so a = b = c fails at the second '='. The cleared
			// flag also reaches the operands still to come, so a = (b = c) is refused as well.
			p_allow_assign = false;
			// With the cursor right behind '=', the expression being assigned to becomes the
			// completion node. This advance moves onto the cursor, and the shared one at the end
			// of the loop then moves past it.
			if (op == ON::OP_ASSIGN && tokenizer->get_token(1) == TK::TK_CURSOR) {
				completion_node = expr;
				_record_completion(COMPLETION_ASSIGN);
				tokenizer->advance();
			}
		}
		Expression o;
		o.is_op = true;
		o.op = ON::Operator(op);
		if (expression.push_back(o)) {
			_out_of_memory();
			return nullptr;
		}
		tokenizer->advance();
	}
	return _reduce_operator_list(expression, op_line);
}

// Reads one operand without its postfix chain. The order of the tests matters: a name before '('
// would also pass as a plain name, so calls are tried first, and a built-in type before '.' is
// taken out before either. A bare built-in type is accepted near the end, and there just as the
// right side of 'is'.
QVScriptParser::Node *QVScriptParser::_parse_operand(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant, ExpressionList &r_list, Node *p_last) {
	TK::Token t = tokenizer->get_token();
	// k is the offset at which a '(' would follow the name. Normally that is 1; with a cursor
	// behind the name, as in the tokens foo, cursor, '(', it is 2; with the cursor between two
	// name tokens, as in fo, cursor, o, '(', it is 3.
	int k = 1;
	if (tokenizer->get_token(1) == TK::TK_CURSOR) {
		k = tokenizer->get_token(2) == TK::TK_IDENTIFIER ? 3 : 2;
	}
	switch (t) {
		case TK::TK_PARENTHESIS_OPEN: {
			tokenizer->advance();
			// Raised while the inner expression is read, so that its line breaks are skipped,
			// including one just before ')'. It is lowered before the null test, which keeps the
			// counter right when the inner parse fails.
			parenthesis++;
			Node *subexpr = _parse_expression(p_parent, p_static, p_allow_assign, p_parsing_constant);
			parenthesis--;
			if (!subexpr) {
				return nullptr;
			}
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}
			tokenizer->advance();
			return subexpr;
		}
		case TK::TK_DOLLAR:
			tokenizer->advance();
			return _parse_node_path();
		case TK::TK_CONSTANT: {
			// A tokenised file may name one stored constant from any number of
			// tokens: only the first stands for the bytes the value is stored in.
			const int entry = tokenizer->get_token_constant_entry();
			// A negative entry means that the token names no stored entry, and it counts as first.
			// For tokens naming entries 5, 5 and 7, the first and third become source constants
			// and the second an ordinary one.
			const bool first = entry < 0 || !stored_constants_named.has(entry);
			if (entry >= 0) {
				stored_constants_named.insert(entry);
			}
			ConstantNode *cn = first ? _new_source_constant(tokenizer->get_token_constant()) : _new_constant(tokenizer->get_token_constant());
			tokenizer->advance();
			return cn;
		}
		case TK::TK_CONST_PI:
		case TK::TK_CONST_TAU:
		case TK::TK_CONST_INF:
		case TK::TK_CONST_NAN: {
			double value = t == TK::TK_CONST_PI ? Math_PI : (t == TK::TK_CONST_TAU ? Math_TAU : (t == TK::TK_CONST_INF ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN()));
			ConstantNode *cn = _new_constant(value);
			tokenizer->advance();
			return cn;
		}
		case TK::TK_PR_PRELOAD:
			return _parse_preload(p_parent, p_static);
		case TK::TK_PR_YIELD:
			return _parse_yield(p_parent, p_static);
		case TK::TK_SELF:
			if (p_static) {
				_set_error("\"self\" isn't allowed in a static function or constant expression.");
				return nullptr;
			}
			tokenizer->advance();
			return alloc_node<SelfNode>();
		default:
			break;
	}
	if (t == TK::TK_BUILT_IN_TYPE && tokenizer->get_token(1) == TK::TK_PERIOD) {
		return _parse_builtin_type_member(p_parent, p_static, p_parsing_constant);
	}
	if (tokenizer->get_token(k) == TK::TK_PARENTHESIS_OPEN && tokenizer->is_token_literal()) {
		return _parse_call(p_parent, p_static, p_parsing_constant);
	}
	if (tokenizer->is_token_literal(0, true)) {
		return _parse_name(p_parsing_constant);
	}
	if (t == TK::TK_PR_IS && tokenizer->get_token(1) == TK::TK_BUILT_IN_TYPE) {
		if (!p_last) {
			_set_error("Expected identifier before 'is' operator");
			return nullptr;
		}
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = ON::OP_IS_BUILTIN;
		op->arguments.push_back(p_last);
		tokenizer->advance();
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = tokenizer->get_token_type();
		op->arguments.push_back(tn);
		tokenizer->advance();
		return _update_depth(op) ? op : nullptr;
	}
	if (t == TK::TK_BRACKET_OPEN) {
		return _parse_array(p_parent, p_static, p_allow_assign, p_parsing_constant);
	}
	if (t == TK::TK_CURLY_BRACKET_OPEN) {
		return _parse_dictionary(p_parent, p_static, p_allow_assign, p_parsing_constant);
	}
	// A period behind an operand is consumed by _parse_postfix, so one met here opens the operand:
	// .name( calls the parent's function.
	if (t == TK::TK_PERIOD && (tokenizer->is_token_literal(1) || tokenizer->get_token(1) == TK::TK_CURSOR)) {
		return _parse_parent_call(p_parent, p_static, p_parsing_constant);
	}
	// For x is int the loop has already appended OP_IS, so that last entry is rewritten to the
	// built-in variant and the type becomes its right operand. Both operators have priority -1, so
	// the change does not affect the order of folding.
	if (t == TK::TK_BUILT_IN_TYPE && r_list.size() > 0 && r_list[r_list.size() - 1].is_op && r_list[r_list.size() - 1].op == ON::OP_IS) {
		r_list.write[r_list.size() - 1].op = ON::OP_IS_BUILTIN;
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = tokenizer->get_token_type();
		tokenizer->advance();
		return tn;
	}
	_set_error("Error parsing expression, misplaced: " + TK::get_token_name(t));
	return nullptr;
}

// Reads $A/B or a quoted path and builds the tree of self.get_node(path). need_identifier
// alternates between names and slashes: $A/B appends A, then /, then B. A '/' behind a name
// belongs to the path, so a division needs parentheses, as in ($A) / b. A slash straight after '$'
// stops the loop with an empty path, which is an error.
QVScriptParser::Node *QVScriptParser::_parse_node_path() {
	int line = tokenizer->get_token_line();
	String path;
	bool need_identifier = true;
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_CURSOR) {
			// The text gathered so far is recorded and reading goes on with need_identifier
			// unchanged, so the cursor does not split the path.
			completion_cursor = path;
			_record_completion(COMPLETION_GET_NODE);
			completion_argument = 0;
			tokenizer->advance();
			continue;
		}
		if (t == TK::TK_CONSTANT) {
			if (!need_identifier) {
				break;
			}
			if (tokenizer->get_token_constant().get_type() != Variant::STRING) {
				_set_error("Expected string constant or identifier after '$' or '/'.");
				return nullptr;
			}
			path += String(tokenizer->get_token_constant());
			tokenizer->advance();
			need_identifier = false;
		} else if (t == TK::TK_OP_DIV) {
			if (need_identifier) {
				break;
			}
			path += "/";
			tokenizer->advance();
			need_identifier = true;
		} else if (need_identifier && tokenizer->is_token_literal()) {
			path += String(tokenizer->get_token_literal());
			tokenizer->advance();
			need_identifier = false;
		} else {
			break;
		}
	}
	if (path == "") {
		_set_error("Path expected after $.");
		return nullptr;
	}
	// These nodes have no tokens of their own, and the tokenizer has already moved past the path,
	// so each is given the line on which the path began.
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = ON::OP_CALL;
	op->line = line;
	op->arguments.push_back(alloc_node<SelfNode>());
	op->arguments[0]->line = line;
	IdentifierNode *funcname = alloc_node<IdentifierNode>();
	funcname->name = "get_node";
	funcname->line = line;
	op->arguments.push_back(funcname);
	ConstantNode *nodepath = _new_constant(NodePath(path));
	nodepath->line = line;
	op->arguments.push_back(nodepath);
	_update_depth(op);
	return op;
}

// Works out the path while parsing, notes it as a dependency and, where the mode allows, loads it,
// so that the call leaves a plain constant holding the resource in the tree.
QVScriptParser::Node *QVScriptParser::_parse_preload(Node *p_parent, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'preload'");
		return nullptr;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = p_parent;
		_record_completion(COMPLETION_RESOURCE_PATH);
		completion_argument = 0;
		tokenizer->advance();
	}
	Node *subexpr = _parse_and_reduce_expression(p_parent, p_static);
	// A name that came back as an identifier is looked up among the constants of the class, so
	// that with const P = "a.png" the call preload(P) works. The declared expression must itself
	// be a string constant to pass the next test.
	if (subexpr && subexpr->kind == Node::NODE_IDENTIFIER && current_class->constants.has(static_cast<IdentifierNode *>(subexpr)->name)) {
		subexpr = current_class->constants[static_cast<IdentifierNode *>(subexpr)->name].expression;
	}
	if (!subexpr || subexpr->kind != Node::NODE_CONSTANT || static_cast<ConstantNode *>(subexpr)->value.get_type() != Variant::STRING) {
		_set_error("expected string constant as 'preload' argument.");
		return nullptr;
	}
	String path = static_cast<ConstantNode *>(subexpr)->value;
	if (!path.is_abs_path() && base_path != "") {
		path = base_path.plus_file(path);
	}
	// Normalised before the comparison with self_path: a spelling with ui/../ui in it would
	// otherwise not be recognised as the script itself, and the dependency would be noted under
	// that spelling.
	path = path.replace("///", "//").simplify_path();
	if (path == self_path) {
		_set_error("Can't preload itself (use 'get_script()').");
		return nullptr;
	}
	// Noted before any attempt to load, so the path is listed even if the resource turns out to be
	// missing, and also in the mode that gathers dependencies and loads nothing.
	dependencies.push_back(path);

	// Stays null when just dependencies are gathered, when validating, and when completing with a
	// file that does not exist; the result is then a constant holding null. A file that exists but
	// fails to load is an error for completion too.
	Ref<Resource> res;
	if (!dependencies_only) {
		if (validating) {
			// A validated script loads nothing: an existing file stands as a
			// null constant, a missing one is reported.
			if (!FileAccess::exists(path)) {
				_set_error("Can't preload resource at path: " + path);
				return nullptr;
			}
		} else if (!for_completion || FileAccess::exists(path)) {
			res = ResourceLoader::load(path);
			if (!res.is_valid()) {
				_set_error("Can't preload resource at path: " + path);
				return nullptr;
			}
		}
	}
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after 'preload' path");
		return nullptr;
	}
	// The assignment acts as a cast: any resource that is not a script gives a null reference and
	// passes. What is refused is a script that was loaded but is not valid.
	Ref<Script> script = res;
	if (script.is_valid() && !script->is_valid()) {
		_set_error("Couldn't fully preload the script, possible cyclic reference or compilation error. Use \"load()\" instead if a cyclic reference is intended.");
		return nullptr;
	}
	tokenizer->advance();
	return _new_constant(res);
}

// Takes no arguments or exactly two: yield() gives a node with an empty argument list, and
// yield(a) fails for want of a comma. has_yield is set on the function as soon as the keyword is
// met, for both forms.
QVScriptParser::Node *QVScriptParser::_parse_yield(Node *p_parent, bool p_static) {
	if (!current_function) {
		_set_error("\"yield()\" can only be used inside function blocks.");
		return nullptr;
	}
	current_function->has_yield = true;
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected \"(\" after \"yield\".");
		return nullptr;
	}
	tokenizer->advance();
	OperatorNode *yield = alloc_node<OperatorNode>();
	yield->op = ON::OP_YIELD;
	while (tokenizer->get_token() == TK::TK_NEWLINE) {
		tokenizer->advance();
	}
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return yield;
	}
	// The empty form has returned by now, having skipped its line breaks itself. From here the
	// expression loop skips those around the arguments.
	parenthesis++;
	Node *object = _parse_and_reduce_expression(p_parent, p_static);
	if (!object) {
		return nullptr;
	}
	yield->arguments.push_back(object);
	if (tokenizer->get_token() != TK::TK_COMMA) {
		_set_error("Expected \",\" after the first argument of \"yield\".");
		return nullptr;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = object;
		_record_completion(COMPLETION_YIELD);
		completion_argument = 0;
		tokenizer->advance();
	}
	Node *signal = _parse_and_reduce_expression(p_parent, p_static);
	if (!signal) {
		return nullptr;
	}
	yield->arguments.push_back(signal);
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected \")\" after the second argument of \"yield\".");
		return nullptr;
	}
	parenthesis--;
	tokenizer->advance();
	return _update_depth(yield) ? yield : nullptr;
}

// Resolves T.name in a fixed order: a constant of the type, then a const method that returns the
// same type, then, for Object, an integer constant from ClassDB. The first match wins, and a name
// that matches nothing is an error.
QVScriptParser::Node *QVScriptParser::_parse_builtin_type_member(Node *p_parent, bool p_static, bool p_parsing_constant) {
	Variant::Type bi_type = tokenizer->get_token_type();
	tokenizer->advance(2);
	StringName identifier;
	if (_get_completable_identifier(COMPLETION_BUILT_IN_TYPE_CONSTANT, identifier)) {
		completion_built_in_constant = bi_type;
	}
	if (identifier == StringName()) {
		_set_error("Built-in type constant or static function expected after \".\".");
		return nullptr;
	}
	bool valid = false;
	Variant constant = Variant::get_constant_value(bi_type, identifier, &valid);
	if (valid) {
		return _new_constant(constant);
	}
	bool has_return = false;
	// The call is built as if written T().name(args): the inner OP_CALL holds just the type, and
	// the outer one takes it as its object, followed by the name and the arguments.
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN && Variant::is_method_const(bi_type, identifier) && Variant::get_method_return_type(bi_type, identifier, &has_return) == bi_type) {
		tokenizer->advance();
		OperatorNode *construct = alloc_node<OperatorNode>();
		construct->op = ON::OP_CALL;
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = bi_type;
		construct->arguments.push_back(tn);
		_update_depth(construct);
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = ON::OP_CALL;
		op->arguments.push_back(construct);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		if (!_parse_arguments(op, op->arguments, p_static, p_parsing_constant)) {
			return nullptr;
		}
		return _update_depth(op) ? op : nullptr;
	}
	if (bi_type == Variant::OBJECT) {
		bool found = false;
		int value = ClassDB::get_integer_constant("Object", identifier, &found);
		if (found) {
			return _new_constant(value);
		}
	}
	_set_error("Static constant  '" + String(identifier) + "' not present in built-in type " + Variant::get_type_name(bi_type) + ".");
	return nullptr;
}

// What the call node holds first tells the kind of call: a type for a constructor, a function node
// for a built-in function, or self and a name for the rest. The arguments follow, so foo(1, 2) has
// four entries: self, foo, 1 and 2.
QVScriptParser::Node *QVScriptParser::_parse_call(Node *p_parent, bool p_static, bool p_parsing_constant) {
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = ON::OP_CALL;
	Node *result = op;
	bool empty_container = false;
	TK::Token t = tokenizer->get_token();
	if (t == TK::TK_BUILT_IN_TYPE) {
		Variant::Type type = tokenizer->get_token_type();
		// Outside constant parsing, Array() and Dictionary() become empty literal nodes instead of
		// calls. The type and both parentheses are stepped over together, so no arguments may be
		// parsed afterwards; empty_container sees to that.
		if (!p_parsing_constant && (type == Variant::ARRAY || type == Variant::DICTIONARY) && tokenizer->get_token(2) == TK::TK_PARENTHESIS_CLOSE) {
			result = type == Variant::ARRAY ? static_cast<Node *>(alloc_node<ArrayNode>()) : static_cast<Node *>(alloc_node<DictionaryNode>());
			tokenizer->advance(3);
			empty_container = true;
		} else {
			TypeNode *tn = alloc_node<TypeNode>();
			tn->vtype = type;
			op->arguments.push_back(tn);
			tokenizer->advance(2);
		}
	} else if (t == TK::TK_BUILT_IN_FUNC) {
		BuiltInFunctionNode *bn = alloc_node<BuiltInFunctionNode>();
		bn->function = tokenizer->get_token_built_in_func();
		op->arguments.push_back(bn);
		tokenizer->advance(2);
	} else {
		op->arguments.push_back(alloc_node<SelfNode>());
		StringName identifier;
		// This already moves past the name, so a single advance over '(' is left, where the two
		// branches above step over two tokens.
		_get_completable_identifier(COMPLETION_FUNCTION, identifier);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		tokenizer->advance();
	}
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_make_completable_call(0);
		completion_node = op;
	}
	if (empty_container) {
		return result;
	}
	if (!_parse_arguments(op, op->arguments, p_static, p_parsing_constant)) {
		return nullptr;
	}
	return _update_depth(op) ? op : nullptr;
}

// Searches the blocks from the innermost outwards, so a local variable hides an outer one, a class
// constant or a global of the same name. Outside constant parsing, a name that is not local comes
// back as an identifier without a declared block.
QVScriptParser::Node *QVScriptParser::_parse_name(bool p_parsing_constant) {
	int line = tokenizer->get_token_line();
	StringName identifier;
	_get_completable_identifier(COMPLETION_IDENTIFIER, identifier);
	for (BlockNode *b = current_block; b; b = b->parent_block) {
		if (b->variables.has(identifier)) {
			IdentifierNode *id = alloc_node<IdentifierNode>();
			id->name = identifier;
			id->declared_block = b;
			id->line = line;
			return id;
		}
	}
	// A constant needs its value now, so the name is looked up in turn among the class's
	// constants, the language's globals, the global script classes and the base script's
	// constants. The first hit wins, and a name found nowhere still comes back as an identifier.
	if (p_parsing_constant) {
		if (current_class->constants.has(identifier)) {
			// The declaration's own node stands at every use of the name, so
			// its value is no longer the text's alone: a fold that takes it in
			// pays for handling it.
			Node *declared = current_class->constants[identifier].expression;
			if (declared && declared->kind == Node::NODE_CONSTANT) {
				static_cast<ConstantNode *>(declared)->fold_held = 0;
			}
			return declared;
		}
		// The language's globals: engine constants such as TYPE_INT, the
		// engine classes (export(Texture)) and singletons; a named global
		// is left untyped.
		Variant global;
		bool named = false;
		if (global_constant_lookup && global_constant_lookup(identifier, global, named)) {
			ConstantNode *cn = _new_constant(global, !named);
			if (!named) {
				cn->line = line;
			}
			return cn;
		}
		// A global class whose script does not load or is not valid is no error at this point: the
		// search goes on to the base script.
		if (!dependencies_only && ScriptServer::is_global_class(identifier)) {
			Ref<Script> script = ResourceLoader::load(ScriptServer::get_global_class_path(identifier));
			if (script.is_valid() && script->is_valid()) {
				return _new_constant(script, false);
			}
		}
		if (!dependencies_only) {
			// A constant of the base script (extends "res://base.qv").
			_determine_inheritance(current_class, false);
			// Just a base that is itself a valid QVScript offers constants here; with any other
			// base the name stays an identifier.
			const DataType &base = current_class->base_type;
			if (base.has_type && base.kind == DataType::QVSCRIPT && base.script_type.is_valid() && base.script_type->is_valid()) {
				Map<StringName, Variant> constants;
				base.script_type->get_constants(&constants);
				if (constants.has(identifier)) {
					return _new_constant(constants[identifier], false);
				}
			}
		}
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	id->line = line;
	return id;
}

// expecting_comma is set after an element and cleared by a comma, so [1, 2,] is accepted while [,]
// and [1 2] are not. Line breaks are skipped by this loop itself, because square brackets do not
// raise the parenthesis counter.
QVScriptParser::Node *QVScriptParser::_parse_array(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	tokenizer->advance();
	ArrayNode *arr = alloc_node<ArrayNode>();
	bool expecting_comma = false;
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_EOF) {
			_set_error("Unterminated array");
			return nullptr;
		}
		if (t == TK::TK_BRACKET_CLOSE) {
			tokenizer->advance();
			break;
		}
		if (t == TK::TK_NEWLINE) {
			tokenizer->advance();
		} else if (t == TK::TK_COMMA) {
			if (!expecting_comma) {
				_set_error("expression or ']' expected");
				return nullptr;
			}
			expecting_comma = false;
			tokenizer->advance();
		} else {
			if (expecting_comma) {
				_set_error("',' or ']' expected");
				return nullptr;
			}
			Node *n = _parse_expression(arr, p_static, p_allow_assign, p_parsing_constant);
			if (!n) {
				return nullptr;
			}
			arr->elements.push_back(n);
			expecting_comma = true;
		}
	}
	return _update_depth(arr) ? arr : nullptr;
}

// A small state machine: key, colon, value, comma, then key again. '}' is accepted while a key or
// a comma is expected, so {} and {"a": 1,} both pass. The form {a = 1} takes the name as a string
// key and goes straight on to the value.
QVScriptParser::Node *QVScriptParser::_parse_dictionary(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	// These values index the misplaced messages below, so both must keep the same order.
	enum DictExpect {
		DICT_EXPECT_KEY,
		DICT_EXPECT_COLON,
		DICT_EXPECT_VALUE,
		DICT_EXPECT_COMMA
	};
	tokenizer->advance();
	DictionaryNode *dict = alloc_node<DictionaryNode>();
	DictExpect expecting = DICT_EXPECT_KEY;
	Node *key = nullptr;
	// Constant keys so far, told apart by value equality (and hashed, so a
	// literal with many keys is not compared pair by pair). Keys compared by
	// ordering would make any two keys of a type without one (Color,
	// Transform2D, Plane...) duplicates: «{Color.red: 1, Color.blue: 2}»
	// would be refused.
	HashMap<Variant, bool, VariantHasher, VariantComparator> keys;
	static const char *const misplaced[4] = { "key or '}' expected", "':' expected", "value expected", "',' or '}' expected" };

	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_EOF) {
			_set_error("Unterminated dictionary");
			return nullptr;
		}
		if (t == TK::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}
		if (t == TK::TK_CURLY_BRACKET_CLOSE) {
			if (expecting == DICT_EXPECT_COLON || expecting == DICT_EXPECT_VALUE) {
				_set_error(misplaced[expecting]);
				return nullptr;
			}
			tokenizer->advance();
			break;
		}
		if (t == TK::TK_COMMA) {
			if (expecting != DICT_EXPECT_COMMA) {
				_set_error(misplaced[expecting]);
				return nullptr;
			}
			tokenizer->advance();
			expecting = DICT_EXPECT_KEY;
			continue;
		}
		if (t == TK::TK_COLON) {
			if (expecting != DICT_EXPECT_COLON) {
				_set_error(expecting == DICT_EXPECT_COMMA ? "',' or '}' expected" : misplaced[expecting]);
				return nullptr;
			}
			tokenizer->advance();
			expecting = DICT_EXPECT_VALUE;
			continue;
		}
		if (expecting == DICT_EXPECT_COLON || expecting == DICT_EXPECT_COMMA) {
			_set_error(misplaced[expecting]);
			return nullptr;
		}
		if (expecting == DICT_EXPECT_KEY) {
			if (tokenizer->is_token_literal() && tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
				// A tokenised file stores a name once however many tokens name
				// it: only the first such key stands for the bytes it is stored
				// in, the others are charged when a fold takes them in.
				const int entry = tokenizer->get_token_identifier_entry();
				const bool first = entry < 0 || !stored_names_keyed.has(entry);
				if (entry >= 0) {
					stored_names_keyed.insert(entry);
				}
				const String name = tokenizer->get_token_literal();
				key = first ? _new_source_constant(name) : _new_constant(name);
				tokenizer->advance(2);
				expecting = DICT_EXPECT_VALUE;
			} else {
				key = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
				if (!key) {
					return nullptr;
				}
				expecting = DICT_EXPECT_COLON;
				continue;
			}
		}
		// Reached with key set and a value due, either on the turn after a colon or directly
		// behind the '=' of the short form.
		Node *value = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
		if (!value) {
			return nullptr;
		}
		// Keys are compared as parsed, before any folding: in {2: a, 1 + 1: b} the second key is
		// still an operator node and is not compared. The short form stores a string, so {a = 1,
		// "a": 2} is a duplicate.
		if (key->kind == Node::NODE_CONSTANT) {
			const Variant &k = static_cast<ConstantNode *>(key)->value;
			if (keys.has(k)) {
				_set_error("Duplicate key found in Dictionary literal");
				return nullptr;
			}
			keys[k] = true;
		}
		DictionaryNode::Pair pair;
		pair.key = key;
		pair.value = value;
		dict->elements.push_back(pair);
		key = nullptr;
		expecting = DICT_EXPECT_COMMA;
	}
	return _update_depth(dict) ? dict : nullptr;
}

// The node holds the name first and then the arguments, with no self entry in front, unlike an
// ordinary call. A missing '(' is accepted just when completing the name itself.
QVScriptParser::Node *QVScriptParser::_parse_parent_call(Node *p_parent, bool p_static, bool p_parsing_constant) {
	tokenizer->advance();
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = ON::OP_PARENT_CALL;
	StringName identifier;
	bool completing = _get_completable_identifier(COMPLETION_PARENT_FUNCTION, identifier) && for_completion;
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	op->arguments.push_back(id);
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();
		if (!_parse_arguments(op, op->arguments, p_static, p_parsing_constant)) {
			return nullptr;
		}
	} else if (!completing) {
		_set_error("Expected '(' for parent function call.");
		return nullptr;
	}
	return _update_depth(op) ? op : nullptr;
}

// Wraps the operand from left to right, each new operator taking the previous result as its first
// argument: a.b[0].c() becomes a call of c on the index 0 of the member b of a. Anything but '.'
// or '[' ends the chain, so the second pair of parentheses in f()() is not taken.
QVScriptParser::Node *QVScriptParser::_parse_postfix(Node *p_parent, Node *p_operand, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	Node *expr = p_operand;
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_PERIOD) {
			if (!tokenizer->is_token_literal(1) && tokenizer->get_token(1) != TK::TK_CURSOR) {
				_set_error("Expected identifier as member");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			StringName identifier;
			// Token 1 is the name and token 2 what follows it: a '(' there makes this a method
			// call, anything else a member access.
			if (tokenizer->get_token(2) != TK::TK_PARENTHESIS_OPEN) {
				op->op = ON::OP_INDEX_NAMED;
				tokenizer->advance();
				if (_get_completable_identifier(COMPLETION_INDEX, identifier)) {
					if (identifier == StringName()) {
						// With the cursor right behind the period there is no name yet, and this
						// placeholder gives the member node a non-empty one.
						identifier = "@temp";
					}
					completion_node = op;
				}
				IdentifierNode *id = alloc_node<IdentifierNode>();
				id->name = identifier;
				_push_operands(op, expr, id);
			} else {
				op->op = ON::OP_CALL;
				tokenizer->advance();
				if (_get_completable_identifier(COMPLETION_METHOD, identifier)) {
					completion_node = op;
				}
				IdentifierNode *id = alloc_node<IdentifierNode>();
				id->name = identifier;
				_push_operands(op, expr, id);
				tokenizer->advance();
				if (tokenizer->get_token() == TK::TK_CURSOR) {
					_make_completable_call(0);
					completion_node = op;
				}
				if (!_parse_arguments(op, op->arguments, p_static, p_parsing_constant)) {
					return nullptr;
				}
			}
			if (!_update_depth(op)) {
				return nullptr;
			}
			expr = op;
		} else if (t == TK::TK_BRACKET_OPEN) {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = ON::OP_INDEX;
			tokenizer->advance();
			Node *subexpr = _parse_expression(op, p_static, p_allow_assign, p_parsing_constant);
			if (!subexpr) {
				return nullptr;
			}
			if (tokenizer->get_token() != TK::TK_BRACKET_CLOSE) {
				_set_error("Expected ']'");
				return nullptr;
			}
			_push_operands(op, expr, subexpr);
			tokenizer->advance();
			if (!_update_depth(op)) {
				return nullptr;
			}
			expr = op;
		} else {
			return expr;
		}
	}
}

// Expects '(' to be consumed already and consumes ')' itself. Arguments are appended behind what
// p_args holds, which for the callers here is the callee. f() returns before the parenthesis
// counter is touched, and f(1,) is refused by looking one token past the comma. Assignments are
// not allowed in an argument.
bool QVScriptParser::_parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_parsing_constant) {
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return true;
	}
	parenthesis++;
	int argidx = 0;
	while (true) {
		if (tokenizer->get_token() == TK::TK_CURSOR) {
			// The cursor is not stepped over here: the expression loop skips it while waiting for
			// an operand.
			_make_completable_call(argidx);
			completion_node = p_parent;
		} else if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING && tokenizer->get_token(1) == TK::TK_CURSOR) {
			// A string with the cursor right behind it: its text is recorded for completion, and
			// the parse then stops with no error set at this point.
			String text = tokenizer->get_token_constant();
			_make_completable_call(argidx);
			completion_cursor = text;
			completion_node = p_parent;
			tokenizer->advance();
			return false;
		}
		Node *arg = _parse_expression(p_parent, p_static, false, p_parsing_constant);
		if (!arg) {
			return false;
		}
		p_args.push_back(arg);
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			tokenizer->advance();
			break;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			_set_error("Expected ',' or ')'");
			return false;
		}
		if (tokenizer->get_token(1) == TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expression expected");
			return false;
		}
		tokenizer->advance();
		argidx++;
	}
	parenthesis--;
	return true;
}

// The priority of an operator entry; lower binds tighter.
static int _priority(ON::Operator p_op) {
	// In a + b * c the product (2) folds before the sum (3). 'not' sits behind the comparisons, so
	// not a == b means not (a == b), while a sign at 1 makes -a * b mean (-a) * b. The slots below
	// are these values plus one, so renumbering the conditionals or the assignments means changing
	// the slot constants too.
	switch (p_op) {
		case ON::OP_IS:
		case ON::OP_IS_BUILTIN: return -1;
		case ON::OP_BIT_INVERT: return 0;
		case ON::OP_NEG:
		case ON::OP_POS: return 1;
		case ON::OP_MUL:
		case ON::OP_DIV:
		case ON::OP_MOD: return 2;
		case ON::OP_ADD:
		case ON::OP_SUB: return 3;
		case ON::OP_SHIFT_LEFT:
		case ON::OP_SHIFT_RIGHT: return 4;
		case ON::OP_BIT_AND: return 5;
		case ON::OP_BIT_XOR: return 6;
		case ON::OP_BIT_OR: return 7;
		case ON::OP_LESS:
		case ON::OP_LESS_EQUAL:
		case ON::OP_GREATER:
		case ON::OP_GREATER_EQUAL:
		case ON::OP_EQUAL:
		case ON::OP_NOT_EQUAL: return 8;
		case ON::OP_IN: return 10;
		case ON::OP_NOT: return 11;
		case ON::OP_AND: return 12;
		case ON::OP_OR: return 13;
		case ON::OP_TERNARY_IF:
		case ON::OP_TERNARY_ELSE: return 14;
		default: return 15; // the assignments
	}
}

static bool _is_prefix(ON::Operator p_op) {
	return p_op == ON::OP_NEG || p_op == ON::OP_POS || p_op == ON::OP_NOT || p_op == ON::OP_BIT_INVERT;
}

// The operator entries of a list by priority, in list order: one slot per
// priority, the conditional's two halves apart (an 'else' is only ever
// picked as an error).
enum {
	// Priorities begin at -1, so a slot is the priority plus one: 'is' gets slot 0, the 'if's 15
	// and the assignments 16. The 'else's take 17, which makes 18 slots, few enough for one bit
	// each in a 32-bit mask.
	SLOT_IF = 14 + 1, // the slot of priority 14 holds the 'if's
	SLOT_ASSIGN = 15 + 1,
	SLOT_ELSE,
	SLOT_COUNT,
};

// _priority gives both halves of a conditional 14, so the 'else' has to be diverted before it is
// asked.
static int _slot(ON::Operator p_op) {
	return p_op == ON::OP_TERNARY_ELSE ? int(SLOT_ELSE) : _priority(p_op) + 1;
}

// Each step folds the operator that a scan of the whole list picks: the
// tightest-binding one, the leftmost among equals except among the
// conditionals, where the rightmost 'if' is; an 'else' with nothing but
// assignments ahead of it is an error. Rescanning and closing up the list
// at every step cost the square of its length (13 s for a sum of 200,000
// terms on the release build). Here the entries are linked both ways, so a
// fold only unlinks, and each slot lists its operators in list order, so
// the pick is the first live entry of the first slot that has one: the
// picks, and with them the trees, the errors and the order they are met
// in, are the scan's, and the whole reduction is linear in the list.
QVScriptParser::Node *QVScriptParser::_reduce_operator_list(ExpressionList &r_list, int p_line) {
	// For 1 + 2 * 3 the entries are 0 to 4, with '+' at 1 in slot 4 and '*' at 3 in slot 3. The
	// '*' folds first and leaves its node at entry 2; the '+' then joins entries 0 and 2 and
	// leaves the root at entry 0, while left goes from 5 to 3 to 1.
	const int n = r_list.size();
	// The parser's loop ends on an operand, so a lone entry is one and is already the tree.
	if (n <= 1) {
		return r_list[0].node;
	}
	Expression *terms = r_list.ptrw();
	// prev and next link the entries still in the list (-1 before the
	// first, n after the last); order holds each slot's operator entries,
	// slot s in [slot_first[s], slot_last[s]), trimmed of dead ones lazily.
	// Most lists are short: their links take no allocation.
	enum {
		SHORT_LIST = 64,
	};
	int short_links[3 * SHORT_LIST];
	Vector<int> long_links;
	if (n > SHORT_LIST && long_links.resize(3 * n) != OK) {
		_out_of_memory();
		return nullptr;
	}
	// One buffer is cut into three runs of n ints. A list of 64 entries still fits the local one;
	// 65 entries take an allocated block of 195.
	int *prev = n > SHORT_LIST ? long_links.ptrw() : short_links;
	int *next = prev + n;
	int *order = next + n;
	int slot_first[SLOT_COUNT + 1] = {};
	int slot_last[SLOT_COUNT];
	for (int i = 0; i < n; i++) {
		prev[i] = i - 1;
		next[i] = i + 1;
		if (terms[i].is_op) {
			// The first half of a counting sort. Counts are stored one place up, so the running
			// sum below turns them into start positions: one operator in slot 3 and two in slot 4
			// give starts of 0 for slot 3, 1 for slot 4 and 3 for slot 5.
			slot_first[_slot(terms[i].op) + 1]++;
		}
	}
	for (int s = 0; s < SLOT_COUNT; s++) {
		slot_first[s + 1] += slot_first[s];
		slot_last[s] = slot_first[s];
	}
	uint32_t filled = 0; // the slots that may still hold a live entry
	for (int i = 0; i < n; i++) {
		if (terms[i].is_op) {
			const int s = _slot(terms[i].op);
			// slot_last began at the slot's start and moves up as entries are placed. Going
			// through the list in order keeps each slot sorted from left to right, which the
			// leftmost and rightmost picks depend on.
			order[slot_last[s]++] = i;
			filled |= 1u << s;
		}
	}
	// True when slot p_s holds a live entry, its first one then at slot_first.
	auto trim = [&](int p_s) {
		// The start moves forward and not back, since a folded operator does not become one again.
		// A dead entry is thus passed at most once, which keeps the whole reduction linear.
		while (slot_first[p_s] < slot_last[p_s] && !terms[order[slot_first[p_s]]].is_op) {
			slot_first[p_s]++;
		}
		if (slot_first[p_s] == slot_last[p_s]) {
			filled &= ~(1u << p_s);
			return false;
		}
		return true;
	};
	int head = 0;
	int left = n;
	// Removed entries, and operators folded into operands, are no longer
	// operators: a slot skips them.
	auto unlink = [&](int p_i) {
		terms[p_i].is_op = false;
		// Both ends need a test: prev of the first entry is -1 and next of the last is n, and
		// neither is a valid index.
		if (prev[p_i] >= 0) {
			next[prev[p_i]] = next[p_i];
		} else {
			head = next[p_i];
		}
		if (next[p_i] < n) {
			prev[next[p_i]] = prev[p_i];
		}
		left--;
	};

	while (left > 1) {
		// An 'else' needs a live operator of slots 0 to 15 ahead of it; the mask covers just those
		// bits. This is asked again at each step because folding removes such operators: a + b
		// else c passes while '+' is live and fails once the sum is folded.
		if ((filled & (1u << SLOT_ELSE)) && trim(SLOT_ELSE)) {
			const int else_at = order[slot_first[SLOT_ELSE]];
			bool after_tighter = false;
			for (uint32_t m = filled & ((2u << SLOT_IF) - 1); m && !after_tighter; m &= m - 1) {
				const int s = __builtin_ctz(m);
				after_tighter = trim(s) && order[slot_first[s]] < else_at;
			}
			if (!after_tighter) {
				_set_error("Unexpected operator");
				return nullptr;
			}
		}
		int next_op = -1;
		// The lowest set bit is the tightest slot, and m &= m - 1 drops it to move on to the next.
		// m is a copy, so trim may clear bits of filled while the loop runs.
		for (uint32_t m = filled & ((1u << SLOT_IF) - 1); m && next_op < 0; m &= m - 1) {
			const int s = __builtin_ctz(m);
			if (trim(s)) {
				next_op = order[slot_first[s]];
			}
		}
		if (next_op < 0 && (filled & (1u << SLOT_IF)) && trim(SLOT_IF)) {
			// Taking the rightmost 'if' makes conditionals nest to the right: in a if p else b if
			// q else c, the part from b onwards folds first. trim has just found a live entry in
			// this slot, so the loop is sure to stop.
			while (!terms[order[slot_last[SLOT_IF] - 1]].is_op) {
				slot_last[SLOT_IF]--;
			}
			next_op = order[slot_last[SLOT_IF] - 1];
		}
		// Assignments come last, when both sides are folded. The parser's loop lets at most one
		// into a list, so the choice between first and last does not arise.
		if (next_op < 0 && (filled & (1u << SLOT_ASSIGN)) && trim(SLOT_ASSIGN)) {
			next_op = order[slot_first[SLOT_ASSIGN]];
		}
		if (next_op < 0) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_V(nullptr);
		}

		if (_is_prefix(terms[next_op].op)) {
			// The run of prefix operators up to the operand, innermost first.
			int expr_pos = next_op;
			while (terms[expr_pos].is_op) {
				expr_pos = next[expr_pos];
				if (expr_pos == n) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			// The pick need not be the operator next to the operand: in ~-a the '~' (0) is picked
			// ahead of the '-' (1). The run is therefore folded from the operand backwards, '-'
			// first and then '~', ending at the pick.
			for (int i = prev[expr_pos];; i = prev[i]) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = terms[i].op;
				op->arguments.push_back(terms[next[i]].node);
				op->line = p_line;
				if (!_update_depth(op)) {
					return nullptr;
				}
				// The operator's entry turns into the operand and the old operand behind it is
				// removed. The binary case does the reverse and keeps the left operand's entry.
				terms[i].is_op = false;
				terms[i].node = op;
				unlink(next[i]);
				if (i == next_op) {
					break;
				}
			}
		} else if (terms[next_op].op == ON::OP_TERNARY_IF) {
			const int value = prev[next_op];
			const int condition = next[next_op];
			if (value < 0 || condition == n) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			const int else_op = next[condition];
			// Everything tighter has been folded by now, so value, 'if', condition, 'else' and the
			// other value must stand side by side. An operator left between the condition and the
			// 'else' ends up here as an error.
			if (else_op == n || terms[else_op].op != ON::OP_TERNARY_ELSE || !terms[else_op].is_op) {
				_set_error("Expected else after ternary if.");
				return nullptr;
			}
			const int otherwise = next[else_op];
			if (otherwise == n) {
				_set_error("Expected value on ternary else.");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = ON::OP_TERNARY_IF;
			op->line = p_line;
			if (terms[value].is_op || terms[condition].is_op || terms[otherwise].is_op) {
				_set_error("Unexpected two consecutive operators after ternary if.");
				return nullptr;
			}
			// The condition is stored first, unlike in the source: a if c else b is kept as c, a,
			// b.
			op->arguments.push_back(terms[condition].node);
			op->arguments.push_back(terms[value].node);
			op->arguments.push_back(terms[otherwise].node);
			if (!_update_depth(op)) {
				return nullptr;
			}
			terms[value].node = op;
			unlink(next_op);
			unlink(condition);
			unlink(else_op);
			unlink(otherwise);
		} else {
			const int left_at = prev[next_op];
			const int right_at = next[next_op];
			if (left_at < 0 || right_at == n) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			// A neighbour is still an operator when it binds looser than the pick: in a * not b
			// the '*' (2) is taken before 'not' (11) and fails here. a * -b and a and not b pass,
			// as their prefix operator folds first.
			if (terms[right_at].is_op) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			if (terms[left_at].is_op) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = terms[next_op].op;
			op->line = p_line;
			_push_operands(op, terms[left_at].node, terms[right_at].node);
			if (!_update_depth(op)) {
				return nullptr;
			}
			// The result takes the left operand's place, so an operator further left finds it as
			// its right neighbour and one further right as its left.
			terms[left_at].node = op;
			unlink(next_op);
			unlink(right_at);
		}
	}
	return terms[head].node;
}
