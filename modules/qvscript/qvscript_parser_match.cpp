// The match rewrite: each branch's patterns become one boolean test over the
// matched value (read once into "#match_value" by the compiler), and each
// binding becomes a local of the branch body assigned at its head.

#include "modules/qvscript/qvscript_parser.h"

typedef QVScriptParser::DataType DT;
typedef QVScriptParser::OperatorNode ON;
typedef QVScriptParser::PatternNode PN;

QVScriptParser::OperatorNode *QVScriptParser::_new_operator(OperatorNode::Operator p_op, Node *p_a, Node *p_b, int p_line) {
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_op;
	_push_operands(op, p_a, p_b);
	op->line = p_line;
	// A long pattern makes a long chain of tests: it is held to the same
	// depth bound as written expressions, so no later walk recurses deeper.
	// A chain past it is reported at the pattern's line, as the rewrite
	// runs where the parse has reached the end of the file.
	_update_depth(op, p_line);
	return op;
}

// «base.method(arg)» (arg may be null).
QVScriptParser::OperatorNode *QVScriptParser::_new_method_call(Node *p_base, const StringName &p_method, Node *p_arg, int p_line) {
	IdentifierNode *name = alloc_node<IdentifierNode>();
	name->name = p_method;
	name->line = p_line;
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = ON::OP_CALL;
	call->line = p_line;
	call->arguments.push_back(p_base);
	call->arguments.push_back(name);
	if (p_arg) {
		call->arguments.push_back(p_arg);
	}
	_update_depth(call, p_line);
	return call;
}

void QVScriptParser::_generate_pattern(PatternNode *p_pattern, Node *p_value, Node *&r_result, Map<StringName, Node *> &r_bindings) {
	const DataType value_type = p_value->get_datatype();
	const int line = p_pattern->line;

	auto constant = [&](const Variant &p_v) {
		ConstantNode *c = alloc_node<ConstantNode>();
		c->value = p_v;
		c->line = line;
		return c;
	};
	auto type_of = [&](Node *p_of, BuiltInFunctionNode *p_fn) {
		OperatorNode *call = alloc_node<OperatorNode>();
		call->op = ON::OP_CALL;
		call->line = line;
		call->arguments.push_back(p_fn);
		call->arguments.push_back(p_of);
		_update_depth(call, line);
		return call;
	};
	auto type_of_fn = [&]() {
		BuiltInFunctionNode *fn = alloc_node<BuiltInFunctionNode>();
		fn->function = QVScriptFunctions::FUNC_TYPEOF;
		fn->line = line;
		return fn;
	};
	// «typeof(value) == TYPE_<name>» for a container pattern on an untyped
	// value; null when the value's type is known to be that container.
	auto container_test = [&](Variant::Type p_type, const char *p_constant, const char *p_error, bool &r_failed) -> Node * {
		r_failed = false;
		if (value_type.has_type) {
			if (value_type.kind != DataType::BUILTIN || value_type.builtin_type != p_type) {
				_set_error(p_error, line);
				r_failed = true;
			}
			return nullptr;
		}
		IdentifierNode *name = alloc_node<IdentifierNode>();
		name->name = p_constant;
		name->line = line;
		return _new_operator(ON::OP_EQUAL, type_of(p_value, type_of_fn()), name, line);
	};
	auto size_test = [&](int p_count, bool p_open) {
		return _new_operator(p_open ? ON::OP_GREATER_EQUAL : ON::OP_EQUAL, _new_method_call(p_value, "size", nullptr, line), constant(p_count), line);
	};

	switch (p_pattern->pattern_type) {
		case PN::PT_CONSTANT: {
			DataType pattern_type = _reduce_node_type(p_pattern->constant);
			if (error_set) {
				return;
			}
			Node *value_test = _new_operator(ON::OP_EQUAL, p_pattern->constant, p_value, line);
			if (value_type.has_type && pattern_type.has_type) {
				if (!_is_type_compatible(value_type, pattern_type) && !_is_type_compatible(pattern_type, value_type)) {
					_set_error("The pattern type (" + pattern_type.to_string() + ") isn't compatible with the type of the value to match (" + value_type.to_string() + ").", line);
					return;
				}
				r_result = value_test;
				return;
			}
			BuiltInFunctionNode *fn = type_of_fn();
			Node *type_test = _new_operator(ON::OP_EQUAL, type_of(p_value, fn), type_of(p_pattern->constant, fn), line);
			r_result = _new_operator(ON::OP_AND, type_test, value_test, line);
		} break;
		case PN::PT_BIND:
			r_bindings[p_pattern->bind] = p_value;
			r_result = constant(true);
			break;
		case PN::PT_DICTIONARY: {
			bool failed;
			Node *type_test = container_test(Variant::DICTIONARY, "TYPE_DICTIONARY", "Cannot match an dictionary pattern with a non-dictionary expression.", failed);
			if (failed) {
				return;
			}
			Node *result = size_test(p_pattern->dictionary.size(), !p_pattern->array.empty());
			if (type_test) {
				result = _new_operator(ON::OP_AND, type_test, result, line);
			}
			for (Map<ConstantNode *, PatternNode *>::Element *E = p_pattern->dictionary.front(); E && !error_set; E = E->next()) {
				Node *condition = _new_method_call(p_value, "has", E->key(), line);
				if (E->value()) {
					OperatorNode *element = _new_operator(ON::OP_INDEX, p_value, E->key(), line);
					Node *sub = nullptr;
					_generate_pattern(E->value(), element, sub, r_bindings);
					if (!sub) {
						return;
					}
					condition = _new_operator(ON::OP_AND, condition, sub, line);
				}
				result = _new_operator(ON::OP_AND, result, condition, line);
			}
			if (!error_set) {
				r_result = result;
			}
		} break;
		case PN::PT_ARRAY: {
			bool failed;
			Node *type_test = container_test(Variant::ARRAY, "TYPE_ARRAY", "Cannot match an array pattern with a non-array expression.", failed);
			if (failed) {
				return;
			}
			const Vector<PatternNode *> &entries = p_pattern->array;
			const bool open = !entries.empty() && entries[entries.size() - 1]->pattern_type == PN::PT_IGNORE_REST;
			Node *result = size_test(open ? entries.size() - 1 : entries.size(), open);
			if (type_test) {
				result = _new_operator(ON::OP_AND, type_test, result, line);
			}
			for (int i = 0; i < entries.size() && !error_set; i++) {
				OperatorNode *element = _new_operator(ON::OP_INDEX, p_value, constant(i), line);
				Node *sub = nullptr;
				_generate_pattern(entries[i], element, sub, r_bindings);
				if (!sub) {
					return;
				}
				result = _new_operator(ON::OP_AND, result, sub, line);
			}
			if (!error_set) {
				r_result = result;
			}
		} break;
		case PN::PT_IGNORE_REST:
		case PN::PT_WILDCARD:
			r_result = constant(true);
			break;
	}
}

void QVScriptParser::_transform_match_statment(MatchNode *p_match) {
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "#match_value";
	id->line = p_match->line;
	id->datatype = _reduce_node_type(p_match->match_value);
	if (error_set) {
		return;
	}
	DataType bool_type;
	bool_type.has_type = true;
	bool_type.is_constant = true;
	bool_type.kind = DataType::BUILTIN;
	bool_type.builtin_type = Variant::BOOL;

	for (int b = 0; b < p_match->branches.size(); b++) {
		PatternBranchNode *branch = p_match->branches[b];
		Node *compiled = nullptr;
		Map<StringName, Node *> bindings;
		for (int i = 0; i < branch->patterns.size(); i++) {
			Map<StringName, Node *> found;
			Node *test = nullptr;
			_generate_pattern(branch->patterns[i], id, test, found);
			if (!test) {
				return;
			}
			// A binding in any pattern of a list is refused: the branch
			// would keep the last pattern's bindings only, leaving an earlier
			// pattern's variable unassigned, or reading the value by a shape
			// another pattern of the list matched. Reported at the branch's
			// line: the rewrite runs once the whole file is read, where the
			// current token is the end of the file, a line that names no
			// branch (past the script's last line when it ends in a newline).
			if (branch->patterns.size() > 1 && (!bindings.empty() || !found.empty())) {
				_set_error("Multipatterns can't contain bindings", branch->line);
				return;
			}
			for (Map<StringName, Node *>::Element *E = found.front(); E; E = E->next()) {
				bindings[E->key()] = E->value();
			}
			test->set_datatype(bool_type);
			compiled = compiled ? _new_operator(ON::OP_OR, compiled, test, branch->line) : test;
		}
		if (error_set) {
			return;
		}

		BlockNode *body = branch->body;
		for (Map<StringName, Node *>::Element *E = bindings.front(); E; E = E->next()) {
			Map<StringName, LocalVarNode *>::Element *V = body->variables.find(E->key());
			if (!V) {
				continue; // every binding was declared when its pattern was read
			}
			LocalVarNode *local = V->value();
			Node *reader = E->value();
			local->assign = reader;
			local->set_datatype(reader->get_datatype());
			local->assignments++;
			IdentifierNode *target = alloc_node<IdentifierNode>();
			target->name = local->name;
			target->line = local->line;
			target->declared_block = body;
			target->set_datatype(reader->get_datatype());
			OperatorNode *assign = alloc_node<OperatorNode>();
			assign->op = ON::OP_ASSIGN;
			assign->line = local->line;
			assign->arguments.push_back(target);
			assign->arguments.push_back(reader);
			local->assign_op = assign;
			body->statements.push_front(assign);
			body->statements.push_front(local);
		}

		MatchNode::CompiledPatternBranch compiled_branch;
		compiled_branch.compiled_pattern = compiled;
		compiled_branch.body = body;
		p_match->compiled_branches.push_back(compiled_branch);
	}
}
