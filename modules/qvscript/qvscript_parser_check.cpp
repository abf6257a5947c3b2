// The two static type passes of a parse. The class-level pass settles what
// each class declares (constants, signatures, members with their setters
// and getters, signals); the block pass then checks every function body,
// inserting conversion calls where a value converts to a declared built-in
// type and rewriting match statements into tests.

#include "modules/qvscript/qvscript_parser.h"

#include "core/object/class_db.h"

// Checks declared types against the values given to them, first for whole classes and then for
// function bodies. The usual pattern is to resolve the declared type, type the value, and compare
// the two; where only a conversion makes them fit, the value node may be wrapped in a convert
// call. current_class, current_function and current_block tell the shared typing routines where
// they are, so both recursive walks set them before going down. The first pass must be complete
// before the second, because bodies are checked against the signatures it settles. Errors are kept
// in error_set, which callers test in order to stop.
typedef QVScriptParser::DataType DT;
typedef QVScriptParser::OperatorNode ON;

Variant::Operator qvscript_variant_operator(ON::Operator p_op);

// Void is a typed NIL. The has_type test matters: an untyped function is not void and may return
// anything.
static bool _is_void(const DT &p_type) {
	return p_type.has_type && p_type.kind == DT::BUILTIN && p_type.builtin_type == Variant::NIL;
}

// Builds the call convert(value, type number) as tree nodes and returns it without linking it in.
// The caller must store the result wherever the old value node was referenced. For a variable
// declared int with initialiser e, the new node holds the convert function, e and the number of
// the int type, in that order.
QVScriptParser::OperatorNode *QVScriptParser::_convert_call(Node *p_value, Variant::Type p_type, int p_line) {
	BuiltInFunctionNode *convert = alloc_node<BuiltInFunctionNode>();
	convert->function = QVScriptFunctions::FUNC_CONVERT;
	convert->line = p_line;
	ConstantNode *type = alloc_node<ConstantNode>();
	type->value = (int)p_type;
	type->line = p_line;
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = ON::OP_CALL;
	call->arguments.push_back(convert);
	call->arguments.push_back(p_value);
	call->arguments.push_back(type);
	call->line = p_line;
	call->depth = p_value->depth + 1;
	return call;
}

// A name is taken in a class when a base already declares it; "script" is
// every object's script property.
bool QVScriptParser::_member_clashes(ClassNode *p_class, const StringName &p_name) const {
	DataType ignored;
	// The search starts at the base type, so a name declared in p_class itself does not clash with
	// its own entry.
	return p_name == StringName("script") || _get_member_type(p_class->base_type, p_name, ignored, nullptr);
}

// Expects current_class to be p_class already. Functions come before members because the setter
// and getter checks read argument and return types that _check_function_types settles. Subclasses
// come last, each handled by the same routine.
void QVScriptParser::_check_class_level_types(ClassNode *p_class) {
	for (Map<StringName, ClassNode::Constant>::Element *E = p_class->constants.front(); E; E = E->next()) {
		ClassNode::Constant &c = E->value();
		int line = c.expression->line;
		DataType declared = _resolve_type(c.type, line);
		DataType value = _resolve_type(c.expression->get_datatype(), line);
		if (error_set) {
			return;
		}
		// Constants get no convert call, so a value that would fit only through conversion is
		// refused.
		if (check_types && !_is_type_compatible(declared, value)) {
			_set_error("The constant value type (" + value.to_string() + ") isn't compatible with declared type (" + declared.to_string() + ").", line);
			return;
		}
		// The constant takes the type of its value, not the declared one. The is_constant mark is
		// what _check_assignment_types tests to refuse a later assignment.
		value.is_constant = true;
		c.type = value;
		c.expression->set_datatype(value);
		if (_member_clashes(p_class, E->key())) {
			_set_error("The member \"" + String(E->key()) + "\" already exists in a parent class.", line);
			return;
		}
	}

	const Vector<FunctionNode *> *lists[2] = { &p_class->static_functions, &p_class->functions };
	for (const Vector<FunctionNode *> *list : lists) {
		for (int i = 0; i < list->size(); i++) {
			_check_function_types((*list)[i]);
			if (error_set) {
				return;
			}
		}
	}

	for (int i = 0; i < p_class->members.size(); i++) {
		if (!_check_member_types(p_class, p_class->members.write[i])) {
			return;
		}
	}

	_check_signal_types(p_class);
	if (error_set) {
		return;
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		// Lookups depend on current_class, for example when a parent call takes its base type from
		// it. It must be switched before going down and set back for the next subclass.
		current_class = p_class->subclasses[i];
		_check_class_level_types(current_class);
		if (error_set) {
			return;
		}
		current_class = p_class;
	}
}

// Returns false once an error is set, which ends the class-level pass. The member is changed in
// place: its type is resolved and its initialiser may be wrapped.
bool QVScriptParser::_check_member_types(ClassNode *p_class, ClassNode::Member &p_member) {
	const int line = p_member.line;
	if (_member_clashes(p_class, p_member.identifier)) {
		_set_error("The member \"" + String(p_member.identifier) + "\" already exists in a parent class.", line);
		return false;
	}
	p_member.data_type = _resolve_type(p_member.data_type, line);
	if (error_set) {
		return false;
	}
	// This runs before the test for an expression, so a member without an initialiser must carry
	// an initial_assignment node too.
	p_member.initial_assignment->arguments[0]->set_datatype(p_member.data_type);

	if (p_member.expression) {
		DataType value = _reduce_node_type(p_member.expression);
		if (error_set) {
			return false;
		}
		// The test runs both ways: a value also passes if the declared type would fit into the
		// value's type. Only when both directions fail is a conversion considered.
		if (check_types && !_is_type_compatible(p_member.data_type, value) && !_is_type_compatible(value, p_member.data_type)) {
			// A convert call takes a built-in type number, so class and script types cannot be
			// reached by conversion.
			if (p_member.data_type.kind != DataType::BUILTIN || !_is_type_compatible(p_member.data_type, value, true)) {
				_set_error("The assigned expression's type (" + value.to_string() + ") doesn't match the variable's type (" + p_member.data_type.to_string() + ").", line);
				return false;
			}
			p_member.expression = _convert_call(p_member.expression, p_member.data_type.builtin_type, line);
			// The expression is referenced from two places. Without this line the assignment would
			// still hold the unconverted value.
			p_member.initial_assignment->arguments.write[1] = p_member.expression;
		}
	}

	if (p_member.data_type.has_type && p_member.export_info.type != Variant::NIL) {
		// The hint is compared only for a typed, exported member, and it may differ from the
		// declared type as long as a conversion exists.
		DataType hint = _type_from_property(p_member.export_info, true);
		if (!_is_type_compatible(p_member.data_type, hint, true)) {
			_set_error("The export hint's type (" + hint.to_string() + ") doesn't match the variable's type (" + p_member.data_type.to_string() + ").", line);
			return false;
		}
	}

	if (p_member.setter != StringName() || p_member.getter != StringName()) {
		return _check_member_accessors(p_class, p_member);
	}
	return true;
}

bool QVScriptParser::_check_member_accessors(ClassNode *p_class, const ClassNode::Member &p_member) {
	const int line = p_member.line;
	const DataType &type = p_member.data_type;
	auto see = [](const FunctionNode *p_f) {
		return " See \"" + String(p_f->name) + "()\" definition at line " + itos(p_f->line) + ".";
	};
	bool found_setter = false;
	bool found_getter = false;
	for (int i = 0; i < p_class->functions.size(); i++) {
		FunctionNode *f = p_class->functions[i];
		// Counts the arguments a caller must pass. With two arguments and one default this gives 2
		// - 1 = 1.
		int required = f->arguments.size() - f->default_values.size();
		if (f->name == p_member.setter) {
			// A setter is called with one value, so f(a), f(a, b = 1) and f(a = 1) pass, while f()
			// and f(a, b) fail. Passing this test also guarantees that argument_types[0] below
			// exists.
			if (required != 1 && !(required == 0 && f->default_values.size() > 0)) {
				_set_error("The setter function needs to receive exactly 1 argument." + see(f), line);
				return false;
			}
			if (!_is_type_compatible(type, f->argument_types[0])) {
				_set_error("The setter argument's type (" + f->argument_types[0].to_string() + ") doesn't match the variable's type (" + type.to_string() + ")." + see(f), line);
				return false;
			}
			found_setter = true;
			continue;
		}
		if (f->name == p_member.getter) {
			// Arguments are fine for a getter as long as all of them have defaults.
			if (required > 0) {
				_set_error("The getter function can't receive arguments." + see(f), line);
				return false;
			}
			DataType returned = f->get_datatype();
			if (!_is_type_compatible(type, returned)) {
				_set_error("The getter return type (" + returned.to_string() + ") doesn't match the variable's type (" + type.to_string() + ")." + see(f), line);
				return false;
			}
			found_getter = true;
		}
		if (found_setter && found_getter) {
			break;
		}
	}
	const bool missing_setter = p_member.setter != StringName() && !found_setter;
	const bool missing_getter = p_member.getter != StringName() && !found_getter;
	if (missing_setter || missing_getter) {
		// Static functions are searched only after a miss, to give a more exact message than
		// "isn't defined".
		for (int i = 0; i < p_class->static_functions.size(); i++) {
			FunctionNode *f = p_class->static_functions[i];
			if (f->name == p_member.setter) {
				_set_error("The setter can't be a static function." + see(f), line);
				return false;
			}
			if (f->name == p_member.getter) {
				_set_error("The getter can't be a static function." + see(f), line);
				return false;
			}
		}
	}
	if (missing_setter) {
		_set_error("The setter function isn't defined.", line);
		return false;
	}
	if (missing_getter) {
		_set_error("The getter function isn't defined.", line);
		return false;
	}
	return true;
}

void QVScriptParser::_check_signal_types(ClassNode *p_class) {
	auto clash = [&](int p_signal) {
		_set_error("The signal \"" + String(p_class->signals[p_signal].name) + "\" already exists in a parent class.", p_class->signals[p_signal].line);
	};
	DataType base = p_class->base_type;
	// Climbs through bases that are classes of the parsed tree and compares names pairwise. The
	// loop ends with base at the first ancestor of another kind, which the code below handles.
	while (base.kind == DataType::CLASS && base.class_type) {
		for (int i = 0; i < p_class->signals.size(); i++) {
			const Vector<ClassNode::Signal> &theirs = base.class_type->signals;
			for (int j = 0; j < theirs.size(); j++) {
				if (p_class->signals[i].name == theirs[j].name) {
					clash(i);
					return;
				}
			}
		}
		base = base.class_type->base_type;
	}
	StringName native;
	// The first is_valid asks whether the reference holds a script at all and must come before the
	// call on the script itself.
	if ((base.kind == DataType::SCRIPT || base.kind == DataType::QVSCRIPT) && base.script_type.is_valid() && base.script_type->is_valid()) {
		native = base.script_type->get_instance_base_type();
		for (int i = 0; i < p_class->signals.size(); i++) {
			if (base.script_type->has_script_signal(p_class->signals[i].name)) {
				clash(i);
				return;
			}
		}
	} else if (base.kind == DataType::NATIVE) {
		native = base.native_type;
	}
	// No native class was found, so there is no engine signal list to compare with.
	if (native == StringName()) {
		return;
	}
	for (int i = 0; i < p_class->signals.size(); i++) {
		if (ClassDB::has_signal(native, p_class->signals[i].name)) {
			clash(i);
			return;
		}
	}
}

void QVScriptParser::_check_function_types(FunctionNode *p_function) {
	p_function->return_type = _resolve_type(p_function->return_type, p_function->line);
	// Defaults belong to the last arguments. With 3 arguments and 1 default, first_default is 2,
	// and argument 2 pairs with default_values[2 - 2], the first entry.
	const int first_default = p_function->arguments.size() - p_function->default_values.size();
	for (int i = 0; i < p_function->arguments.size(); i++) {
		DataType &arg_type = p_function->argument_types.write[i];
		if (i < first_default) {
			arg_type = _resolve_type(arg_type, p_function->line);
			continue;
		}
		Node *def = p_function->default_values[i - first_default];
		if (def->kind != Node::NODE_OPERATOR) {
			_set_error("Parser bug: invalid argument default value.", p_function->line, p_function->column);
			return;
		}
		OperatorNode *assign = static_cast<OperatorNode *>(def);
		// A default is stored as an assignment to its argument; the value is the right-hand side,
		// arguments[1].
		if (assign->op != ON::OP_ASSIGN || assign->arguments.size() != 2) {
			_set_error("Parser bug: invalid argument default value operation.", p_function->line);
			return;
		}
		DataType value = _reduce_node_type(assign->arguments[1]);
		if (arg_type.infer_type) {
			arg_type = value;
			// An inferred argument takes over the value's type but not its constant mark, as
			// otherwise the body could not assign to the argument.
			arg_type.is_constant = false;
			continue;
		}
		arg_type = _resolve_type(arg_type, p_function->line);
		if (!_is_type_compatible(arg_type, value, true)) {
			_set_error("Value type (" + value.to_string() + ") doesn't match the type of argument '" + String(p_function->arguments[i]) + "' (" + arg_type.to_string() + ").", p_function->line);
			continue;
		}
	}

	DataType &rt = p_function->return_type;
	if (p_function->name == StringName("_init")) {
		// A constructor may be untyped or void; any other declared return type is an error.
		if (rt.has_type && !_is_void(rt)) {
			_set_error("The constructor can't return a value.", p_function->line);
			return;
		}
	} else if (rt.has_type && !_is_void(rt) && !p_function->body->has_return) {
		_set_error("A non-void function must return a value in all possible paths.", p_function->line);
		return;
	}
	// The type is cleared only now, because the checks above need the declared one. rt is a
	// reference, so the change lands in the function node.
	if (p_function->has_yield) {
		rt.has_type = false;
		rt.may_yield = true;
	}
}

// Walks the classes as the class-level pass does and likewise expects current_class to be p_class.
// current_function must be set for each body, since _check_return_types reads the return type from
// it.
void QVScriptParser::_check_class_blocks_types(ClassNode *p_class) {
	const Vector<FunctionNode *> *lists[2] = { &p_class->static_functions, &p_class->functions };
	for (const Vector<FunctionNode *> *list : lists) {
		for (int i = 0; i < list->size(); i++) {
			current_function = (*list)[i];
			current_block = current_function->body;
			_check_block_types(current_block);
			// Cleared before the error test, so neither pointer outlives its function even when
			// the check fails.
			current_function = nullptr;
			current_block = nullptr;
			if (error_set) {
				return;
			}
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		current_class = p_class->subclasses[i];
		_check_class_blocks_types(current_class);
		if (error_set) {
			return;
		}
		current_class = p_class;
	}
}

// Statements are handled before nested blocks, so the locals of this block have their resolved
// types by the time an inner block uses them.
void QVScriptParser::_check_block_types(BlockNode *p_block) {
	Node *last_var_assign = nullptr;
	for (List<Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		Node *statement = E->get();
		switch (statement->kind) {
			case Node::NODE_LOCAL_VAR: {
				LocalVarNode *lv = static_cast<LocalVarNode *>(statement);
				lv->datatype = _resolve_type(lv->datatype, lv->line);
				// Remembered so that the assignment statement which performs this initialisation
				// can be recognised. A declaration without a value resets it to null, and the next
				// assignment is then checked normally.
				last_var_assign = lv->assign;
				if (!lv->assign) {
					break;
				}
				lv->assign_op->arguments[0]->set_datatype(lv->datatype);
				DataType value = _reduce_node_type(lv->assign);
				if (!_is_type_compatible(lv->datatype, value) && !_is_type_compatible(value, lv->datatype)) {
					if (lv->datatype.kind != DataType::BUILTIN || !_is_type_compatible(lv->datatype, value, true)) {
						_set_error("The assigned value type (" + value.to_string() + ") doesn't match the variable's type (" + lv->datatype.to_string() + ").", lv->line);
						return;
					}
					lv->assign = _convert_call(lv->assign, lv->datatype.builtin_type, lv->line);
					// The declaration and its assignment node share the initialiser, so both must
					// point to the convert call.
					lv->assign_op->arguments.write[1] = lv->assign;
				}
			} break;
			case Node::NODE_OPERATOR: {
				OperatorNode *op = static_cast<OperatorNode *>(statement);
				// Calls used as statements are typed for their errors alone; the resulting type is
				// dropped.
				if (op->op == ON::OP_CALL || op->op == ON::OP_PARENT_CALL) {
					_reduce_function_call_type(op);
					if (error_set) {
						return;
					}
				} else if (op->op >= ON::OP_ASSIGN && op->op <= ON::OP_ASSIGN_BIT_XOR) {
					// Reached through a range test on the operator, so an assignment operator must
					// lie between OP_ASSIGN and OP_ASSIGN_BIT_XOR in the enum to be checked here.
					_check_assignment_types(op, last_var_assign);
					if (error_set) {
						return;
					}
				} else {
					_reduce_node_type(op);
				}
			} break;
			case Node::NODE_CONTROL_FLOW: {
				ControlFlowNode *cf = static_cast<ControlFlowNode *>(statement);
				if (cf->flow_type == ControlFlowNode::CF_RETURN) {
					_check_return_types(cf);
					if (error_set) {
						return;
					}
				} else if (cf->flow_type == ControlFlowNode::CF_MATCH) {
					_transform_match_statment(cf->match);
				} else {
					for (int i = 0; i < cf->arguments.size(); i++) {
						_reduce_node_type(cf->arguments[i]);
					}
				}
			} break;
			case Node::NODE_ASSERT: {
				AssertNode *an = static_cast<AssertNode *>(statement);
				_reduce_node_type(an->condition);
				if (an->message) {
					_reduce_node_type(an->message);
				}
			} break;
			case Node::NODE_CONSTANT:
				// A lone string is a comment.
				if (static_cast<ConstantNode *>(statement)->value.get_type() != Variant::STRING) {
					_reduce_node_type(statement);
				}
				break;
			case Node::NODE_BREAKPOINT:
			case Node::NODE_NEWLINE:
				break;
			default:
				_reduce_node_type(statement);
				break;
		}
	}
	for (List<BlockNode *>::Element *E = p_block->nested_blocks.front(); E; E = E->next()) {
		// Set for the inner block and put back afterwards, so that the following sibling starts
		// from the right parent.
		current_block = E->get();
		_check_block_types(current_block);
		current_block = p_block;
		if (error_set) {
			return;
		}
	}
}

void QVScriptParser::_check_assignment_types(OperatorNode *p_assign, const Node *p_last_var_assign) {
	if (p_assign->arguments.size() < 2) {
		_set_error("Parser bug: operation without enough arguments.", p_assign->line, p_assign->column);
		return;
	}
	// Compares node identity, not value: assigning an equal expression later is still checked.
	if (p_assign->arguments[1] == p_last_var_assign) {
		return; // the initialisation of the local declared just before
	}
	DataType target = _reduce_node_type(p_assign->arguments[0]);
	if (error_set) {
		return;
	}
	if (check_types && target.is_constant) {
		_set_error("Can't assign a new value to a constant.", p_assign->line);
		return;
	}
	const bool compound = p_assign->op != ON::OP_ASSIGN;
	DataType value;
	if (!compound) {
		value = _reduce_node_type(p_assign->arguments[1]);
	} else {
		DataType operand = _reduce_node_type(p_assign->arguments[1]);
		// Without the operand's type the result of the operation is unknown, so there is nothing
		// to compare with the target.
		if (!operand.has_type) {
			return;
		}
		Variant::Operator vop = qvscript_variant_operator(p_assign->op);
		bool valid;
		// For a compound assignment the result of the operation is compared with the target, not
		// the operand alone.
		value = _get_operation_type(vop, target, operand, valid);
		if (check_types && !valid) {
			_set_error("Invalid operand types (\"" + target.to_string() + "\" and \"" + operand.to_string() + "\") to assignment operator \"" + Variant::get_operator_name(vop) + "\".", p_assign->line);
			return;
		}
	}
	// Stays true only if both types are known and the value fits directly or through an inserted
	// convert call. It is cleared when only the reverse direction fits.
	bool typed = target.has_type && value.has_type;
	if (check_types && !_is_type_compatible(target, value)) {
		if (_is_type_compatible(value, target)) {
			typed = false;
		} else if (target.kind == DataType::BUILTIN && _is_type_compatible(target, value, true)) {
			// Wrapping the operand would convert before the operation instead of after it. For an
			// int of 3 and *= 1.5, the result 4.5 converts to 4, but converting 1.5 first would
			// give 3 * 1 = 3. The node is left as it is and marked untyped instead.
			if (compound) {
				typed = false;
			} else {
				p_assign->arguments.write[1] = _convert_call(p_assign->arguments[1], target.builtin_type, p_assign->line);
			}
		} else {
			_set_error("The assigned value's type (" + value.to_string() + ") doesn't match the variable's type (" + target.to_string() + ").", p_assign->line);
			return;
		}
	}
	// Only the has_type flag is written; the other fields of the assignment's type are not filled
	// in here.
	p_assign->datatype.has_type = typed;
}

void QVScriptParser::_check_return_types(ControlFlowNode *p_return) {
	DataType function_type = current_function->get_datatype();
	DataType returned;
	if (p_return->arguments.size()) {
		// Typed before the early return below, so errors inside the expression are found in
		// untyped functions too.
		returned = _reduce_node_type(p_return->arguments[0]);
	}
	if (error_set || !function_type.has_type) {
		return;
	}
	if (_is_void(function_type)) {
		// Any expression after return is refused in a void function, whatever its type.
		if (p_return->arguments.size()) {
			_set_error("A void function cannot return a value.", p_return->line, p_return->column);
		}
		return;
	}
	// A bare return is refused here. A value must fit directly, because no convert call is
	// inserted for returns.
	if (p_return->arguments.empty()) {
		_set_error("A non-void function must return a value.", p_return->line, p_return->column);
	} else if (!_is_type_compatible(function_type, returned)) {
		_set_error("The returned value type (" + returned.to_string() + ") doesn't match the function return type (" + function_type.to_string() + ").", p_return->line, p_return->column);
	}
}
