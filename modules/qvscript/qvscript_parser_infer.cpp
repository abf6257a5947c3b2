// Expression type inference: the static type of each expression node,
// computed bottom-up once and kept in the node; operations that cannot
// succeed for the operand types are parse errors.

#include "modules/qvscript/qvscript_parser.h"

#include "core/base/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"

// Works out an expression's type by recursion and reports operations that its operand types rule
// out. _reduce_node_type is the entry: it dispatches on the node kind, the operator, cast, index
// and name helpers call it again for their operands, and it stores what they answer. An untyped
// result means unknown, and arithmetic and comparison operators skip their check on such an
// operand. The helpers read current_class, current_function and check_types from the parser, so
// these have to describe the place where the expression stands before a reduction starts. Failures
// go to _set_error, and an untyped result comes back.
typedef QVScriptParser::DataType DT;
typedef QVScriptParser::OperatorNode ON;

// The Variant operator of each tree operator; OP_MAX where there is none.
static const Variant::Operator VARIANT_OPERATOR[] = {
	Variant::OP_MAX, // OP_CALL
	Variant::OP_MAX, // OP_PARENT_CALL
	Variant::OP_MAX, // OP_YIELD
	Variant::OP_MAX, // OP_IS
	Variant::OP_MAX, // OP_IS_BUILTIN
	Variant::OP_MAX, // OP_INDEX
	Variant::OP_MAX, // OP_INDEX_NAMED
	Variant::OP_NEGATE,
	Variant::OP_POSITIVE,
	Variant::OP_NOT,
	Variant::OP_BIT_NEGATE,
	Variant::OP_IN,
	Variant::OP_EQUAL,
	Variant::OP_NOT_EQUAL,
	Variant::OP_LESS,
	Variant::OP_LESS_EQUAL,
	Variant::OP_GREATER,
	Variant::OP_GREATER_EQUAL,
	Variant::OP_AND,
	Variant::OP_OR,
	Variant::OP_ADD,
	Variant::OP_SUBTRACT,
	Variant::OP_MULTIPLY,
	Variant::OP_DIVIDE,
	Variant::OP_MODULE,
	Variant::OP_SHIFT_LEFT,
	Variant::OP_SHIFT_RIGHT,
	Variant::OP_MAX, // OP_INIT_ASSIGN
	Variant::OP_MAX, // OP_ASSIGN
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
	Variant::OP_BIT_AND,
	Variant::OP_BIT_OR,
	Variant::OP_BIT_XOR,
	Variant::OP_MAX, // OP_TERNARY_IF
	Variant::OP_MAX, // OP_TERNARY_ELSE
};
// This catches a missing or surplus entry but not two swapped ones: the table is indexed by the
// enumerator's number, so its order has to follow the Operator enum exactly.
static_assert(sizeof(VARIANT_OPERATOR) / sizeof(VARIANT_OPERATOR[0]) == ON::OP_TERNARY_ELSE + 1, "one entry per tree operator");

// A plain table read without a range test. Compound assignments give the operator they apply, so
// an add-assign gives OP_ADD, while calls, indexing, plain assignment and the ternary give OP_MAX,
// which a caller must not evaluate.
Variant::Operator qvscript_variant_operator(ON::Operator p_op) {
	return VARIANT_OPERATOR[p_op];
}

// Leaves the constant and meta flags as DataType sets them by default; callers that need one, such
// as the NODE_TYPE case, set it afterwards.
static DT _builtin(Variant::Type p_type) {
	DT t;
	t.has_type = true;
	t.kind = DT::BUILTIN;
	t.builtin_type = p_type;
	return t;
}

// Bit sets of index types a built-in base accepts; ANY_INDEX: no test.
enum : uint32_t {
	// Each bit is the type's own number, so a test shifts 1 by the index type and masks it. That
	// works only while type numbers stay below 32.
	IDX_INT = 1u << Variant::INT,
	IDX_REAL = 1u << Variant::REAL,
	IDX_STRING = 1u << Variant::STRING,
	ANY_INDEX = 0xffffffffu,
};

// Per base type: the index types it accepts, and the type of an element
// (NIL: untyped; VARIANT_MAX: cannot be indexed).
struct IndexRule {
	// Tested only for an index whose type is known; an untyped index goes straight to the element
	// type.
	uint32_t accepted;
	Variant::Type element;
};

// Both halves are read by _reduce_index_type, at different points: first the accepted set against
// the index, later the element type for the result.
static IndexRule _index_rule(Variant::Type p_base) {
	switch (p_base) {
		case Variant::NIL:
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::NODE_PATH:
		case Variant::_RID:
			// ANY_INDEX lets a built-in index through the first test, so that a non-constant index
			// on an int, say, ends in the message that the base can't be indexed and not in one
			// blaming the index type.
			return { ANY_INDEX, Variant::VARIANT_MAX };
		case Variant::STRING: return { IDX_INT | IDX_REAL, Variant::STRING };
		case Variant::ARRAY: return { IDX_INT | IDX_REAL, Variant::NIL };
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY: return { IDX_INT | IDX_REAL, Variant::INT };
		case Variant::POOL_REAL_ARRAY: return { IDX_INT | IDX_REAL, Variant::REAL };
		case Variant::POOL_STRING_ARRAY: return { IDX_INT | IDX_REAL, Variant::STRING };
		case Variant::POOL_VECTOR2_ARRAY: return { IDX_INT | IDX_REAL, Variant::VECTOR2 };
		case Variant::POOL_VECTOR3_ARRAY: return { IDX_INT | IDX_REAL, Variant::VECTOR3 };
		case Variant::POOL_COLOR_ARRAY: return { IDX_INT | IDX_REAL, Variant::COLOR };
		case Variant::VECTOR2:
		case Variant::VECTOR3: return { IDX_INT | IDX_REAL | IDX_STRING, Variant::REAL };
		case Variant::TRANSFORM2D: return { IDX_INT | IDX_REAL | IDX_STRING, Variant::VECTOR2 };
		case Variant::BASIS: return { IDX_INT | IDX_REAL | IDX_STRING, Variant::VECTOR3 };
		// The element stays untyped because one type doesn't fit every index. A constant index
		// still gets an exact type, from the sample value in _reduce_index_type.
		case Variant::TRANSFORM: return { IDX_INT | IDX_REAL | IDX_STRING, Variant::NIL };
		case Variant::RECT2: return { IDX_STRING, Variant::VECTOR2 };
		case Variant::AABB: return { IDX_STRING, Variant::VECTOR3 };
		case Variant::QUAT: return { IDX_STRING, Variant::REAL };
		case Variant::PLANE:
		case Variant::OBJECT: return { IDX_STRING, Variant::NIL };
		case Variant::COLOR: return { IDX_INT | IDX_STRING, Variant::NIL };
		// Any type without a case of its own lands here too, and is then treated as accepting
		// every built-in index with untyped elements.
		default: return { ANY_INDEX, Variant::NIL }; // Dictionary
	}
}

// Tells bases whose size varies from those with a fixed set of elements. A default-constructed
// container is empty, so it can't show whether an index is good. The range test relies on the pool
// array types being contiguous in the Variant enum, from bytes to colors.
static bool _is_container(Variant::Type p_type) {
	return p_type == Variant::STRING || p_type == Variant::DICTIONARY || p_type == Variant::ARRAY || (p_type >= Variant::POOL_BYTE_ARRAY && p_type <= Variant::POOL_COLOR_ARRAY);
}

// Only a typed answer is remembered: a node that came out untyped is worked out again at the next
// call, including its lookups and any error they report.
DT QVScriptParser::_reduce_node_type(Node *p_node) {
	DataType stored = p_node->get_datatype();
	if (stored.has_type) {
		return stored;
	}
	// Each nesting level of the expression costs several stack frames, so the room is tested
	// before going deeper, and a very deep expression ends in a parse error instead of a stack
	// overflow.
	if (unlikely(!has_stack_to_walk(p_node))) {
		_set_error(STACK_DEPTH_ERROR, p_node->line);
		return DataType();
	}
	DataType node_type;
	switch (p_node->kind) {
		case Node::NODE_IDENTIFIER: {
			IdentifierNode *id = static_cast<IdentifierNode *>(p_node);
			// A name bound to a block is looked up there and nowhere else. The break below leaves
			// the whole case even when the variable isn't found, so a local never falls through to
			// an argument or member of the same name.
			if (id->declared_block) {
				Map<StringName, LocalVarNode *>::Element *E = id->declared_block->variables.find(id->name);
				if (E) {
					node_type = E->value()->get_datatype();
					// Counts a use of the variable. A node that already keeps a type returned at
					// the top, so asking for it again adds nothing.
					E->value()->usages++;
				}
				break;
			}
			// This name stays untyped and skips the lookup below, which would report it as
			// undeclared.
			if (id->name == StringName("#match_value")) {
				break;
			}
			// Arguments come before members, so an argument hides a member of the same name.
			// argument_types is read with the index found in arguments, so the two lists must stay
			// parallel.
			if (current_function) {
				int at = current_function->arguments.find(id->name);
				if (at >= 0) {
					node_type = current_function->argument_types[at];
					break;
				}
			}
			node_type = _reduce_identifier_type(nullptr, id->name, id->line, false);
		} break;
		case Node::NODE_TYPE:
			node_type = _builtin(static_cast<TypeNode *>(p_node)->vtype);
			// The node names the type itself and not a value of it; the \"is\" test depends on
			// this flag to accept its right operand.
			node_type.is_meta_type = true;
			break;
		case Node::NODE_CONSTANT:
			node_type = _type_from_variant(static_cast<ConstantNode *>(p_node)->value);
			break;
		case Node::NODE_ARRAY:
			node_type = _builtin(Variant::ARRAY);
			break;
		case Node::NODE_DICTIONARY:
			node_type = _builtin(Variant::DICTIONARY);
			break;
		case Node::NODE_SELF:
			node_type.has_type = true;
			node_type.is_constant = true;
			node_type.kind = DataType::CLASS;
			node_type.class_type = current_class;
			break;
		case Node::NODE_CAST:
			node_type = _reduce_cast_type(static_cast<CastNode *>(p_node));
			break;
		case Node::NODE_OPERATOR:
			// A branch that reports an error answers untyped, which the node
			// keeps as "not typed yet".
			node_type = _reduce_operator_type(static_cast<OperatorNode *>(p_node));
			break;
		default:
			break;
	}
	// The resolved form is what gets stored, so a later call that returns early hands out the same
	// type as this one.
	node_type = _resolve_type(node_type, p_node->line);
	p_node->set_datatype(node_type);
	return node_type;
}

// The result is the cast's target type whatever the source is. The source is still reduced first,
// so errors inside it are reported even when its type stays unknown.
DT QVScriptParser::_reduce_cast_type(CastNode *p_cast) {
	DataType source = _reduce_node_type(p_cast->source_node);
	// Written back to the node, so cast below refers to the resolved type.
	p_cast->cast_type = _resolve_type(p_cast->cast_type, p_cast->line);
	const DataType &cast = p_cast->cast_type;
	if (source.has_type && check_types) {
		bool valid = false;
		if (source.kind == DataType::BUILTIN && cast.kind == DataType::BUILTIN) {
			valid = Variant::can_convert(source.builtin_type, cast.builtin_type);
		} else if (source.kind != DataType::BUILTIN && cast.kind != DataType::BUILTIN) {
			// Either direction will do: casting to an ancestor holds anyway, and casting to a
			// descendant may succeed at run time. A built-in on one side and a class on the other
			// leaves valid false and is rejected.
			valid = _is_type_compatible(cast, source) || _is_type_compatible(source, cast);
		}
		if (!valid) {
			_set_error("Invalid cast. Cannot convert from \"" + source.to_string() + "\" to \"" + cast.to_string() + "\".", p_cast->line);
			return DataType();
		}
	}
	return cast;
}

DT QVScriptParser::_reduce_operator_type(OperatorNode *p_op) {
	const Vector<Node *> &args = p_op->arguments;
	// For trees of a shape the parser shouldn't build: the message goes to the error log as well
	// as to the parse error, under the name of the public step, _reduce_node_type.
	auto parser_bug = [&](const String &p_text, int p_line) {
		_set_error(p_text, p_line);
		_err_print_error("_reduce_node_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	};
	// The result type of the operator on typed operands, or an error.
	auto operate = [&](const DataType &p_a, const DataType &p_b, bool p_unary) {
		bool valid;
		Variant::Operator vop = VARIANT_OPERATOR[p_op->op];
		DataType result = _get_operation_type(vop, p_a, p_b, valid);
		// With check_types off, a failed lookup isn't an error and its result is passed on as it
		// is.
		if (!check_types || valid) {
			return result;
		}
		String operands = p_unary ? "Invalid operand type (\"" + p_a.to_string() + "\") to unary operator \"" : "Invalid operand types (\"" + p_a.to_string() + "\" and \"" + p_b.to_string() + "\") to operator \"";
		_set_error(operands + Variant::get_operator_name(vop) + "\".", p_op->line, p_op->column);
		return DataType();
	};
	switch (p_op->op) {
		case ON::OP_CALL:
		case ON::OP_PARENT_CALL:
			return _reduce_function_call_type(p_op);
		case ON::OP_YIELD: {
			// Only the form with an object and a signal name has operands to test. Whatever the
			// form, the value of a yield is untyped, since it is known only when execution
			// resumes.
			if (args.size() == 2) {
				DataType obj = _reduce_node_type(args[0]);
				DataType sig = _reduce_node_type(args[1]);
				// A null type passes along with objects and classes; another built-in type, such
				// as int, is an error even when check_types is off.
				if (obj.has_type && obj.kind == DataType::BUILTIN && obj.builtin_type != Variant::NIL && obj.builtin_type != Variant::OBJECT) {
					_set_error("The first argument of \"yield()\" must be an object.", p_op->line);
					return DataType();
				}
				if (sig.has_type && (sig.kind != DataType::BUILTIN || sig.builtin_type != Variant::STRING)) {
					_set_error("The second argument of \"yield()\" must be a string.", p_op->line);
					return DataType();
				}
			}
			return DataType();
		}
		case ON::OP_IS:
		case ON::OP_IS_BUILTIN: {
			if (args.size() != 2) {
				return parser_bug("Parser bug: binary operation without 2 arguments.", p_op->line);
			}
			DataType value_type = _reduce_node_type(args[0]);
			DataType type_type = _reduce_node_type(args[1]);
			if (check_types && type_type.has_type) {
				// The right operand has to name a type. The exception is a value whose engine
				// class derives from Script, because such a value can hold a script to test
				// against.
				if (!type_type.is_meta_type && (type_type.kind != DataType::NATIVE || !ClassDB::is_parent_class(type_type.native_type, "Script"))) {
					_set_error("Invalid \"is\" test: the right operand isn't a type (neither a native type nor a script).", p_op->line);
					return DataType();
				}
				// Cleared so that the comparison is between two instance types; the left operand
				// is a value and not a type.
				type_type.is_meta_type = false;
				// The test is pointless only if neither type fits the other. A value declared as a
				// base class may hold the derived one, and a derived value always matches its
				// base.
				if (!_is_type_compatible(type_type, value_type) && !_is_type_compatible(value_type, type_type)) {
					String what = p_op->op == ON::OP_IS ? "\" will never be an instance of \"" : "\" will never be of type \"";
					_set_error("A value of type \"" + value_type.to_string() + what + type_type.to_string() + "\".", p_op->line);
					return DataType();
				}
			}
			DataType result = _builtin(Variant::BOOL);
			result.is_constant = true;
			return result;
		}
		case ON::OP_INDEX:
			return _reduce_index_type(p_op);
		case ON::OP_INDEX_NAMED:
			return _reduce_named_index_type(p_op);
		case ON::OP_NEG:
		case ON::OP_POS:
		case ON::OP_NOT:
		case ON::OP_BIT_INVERT: {
			DataType t = _reduce_node_type(args[0]);
			// An untyped operand makes the result untyped without a check.
			return t.has_type ? operate(t, t, true) : DataType();
		}
		case ON::OP_IN:
		case ON::OP_EQUAL:
		case ON::OP_NOT_EQUAL:
		case ON::OP_LESS:
		case ON::OP_LESS_EQUAL:
		case ON::OP_GREATER:
		case ON::OP_GREATER_EQUAL:
		case ON::OP_AND:
		case ON::OP_OR:
		case ON::OP_ADD:
		case ON::OP_SUB:
		case ON::OP_MUL:
		case ON::OP_DIV:
		case ON::OP_MOD:
		case ON::OP_SHIFT_LEFT:
		case ON::OP_SHIFT_RIGHT:
		case ON::OP_BIT_AND:
		case ON::OP_BIT_OR:
		case ON::OP_BIT_XOR: {
			if (args.size() != 2) {
				return parser_bug("Parser bug: binary operation without 2 arguments.", p_op->line);
			}
			DataType a = _reduce_node_type(args[0]);
			// Reduced even if the left side is untyped, so errors on the right are still found.
			DataType b = _reduce_node_type(args[1]);
			return a.has_type && b.has_type ? operate(a, b, false) : DataType();
		}
		case ON::OP_INIT_ASSIGN:
		case ON::OP_ASSIGN:
		case ON::OP_ASSIGN_ADD:
		case ON::OP_ASSIGN_SUB:
		case ON::OP_ASSIGN_MUL:
		case ON::OP_ASSIGN_DIV:
		case ON::OP_ASSIGN_MOD:
		case ON::OP_ASSIGN_SHIFT_LEFT:
		case ON::OP_ASSIGN_SHIFT_RIGHT:
		case ON::OP_ASSIGN_BIT_AND:
		case ON::OP_ASSIGN_BIT_OR:
		case ON::OP_ASSIGN_BIT_XOR:
			_set_error("Assignment inside an expression isn't allowed (parser bug?).", p_op->line);
			return DataType();
		case ON::OP_TERNARY_IF: {
			if (args.size() != 3) {
				return parser_bug("Parser bug: ternary operation without 3 arguments.", -1);
			}
			DataType true_type = _reduce_node_type(args[1]);
			DataType false_type = _reduce_node_type(args[2]);
			// The condition has no influence on the result type; it is reduced for the errors and
			// types of its own nodes.
			_reduce_node_type(args[0]);
			// The result is the branch type that can take the other branch's value: for a base
			// class and a class derived from it, the base class, in either order. Unrelated
			// branches give an untyped result and no error.
			if (true_type == false_type || _is_type_compatible(true_type, false_type)) {
				return true_type;
			}
			if (_is_type_compatible(false_type, true_type)) {
				return false_type;
			}
			return DataType();
		}
		default:
			return parser_bug("Parser bug: unhandled operation.", p_op->line);
	}
}

// Handles brackets in three steps: a constant string becomes a named index, a constant index on a
// fixed-size base is tried on a sample value, and the rest is judged by the rule table.
DT QVScriptParser::_reduce_index_type(OperatorNode *p_op) {
	Node *index_node = p_op->arguments[1];
	if (index_node->kind == Node::NODE_CONSTANT && static_cast<ConstantNode *>(index_node)->value.get_type() == Variant::STRING) {
		// A name written in brackets: the same as after a period.
		ConstantNode *cn = static_cast<ConstantNode *>(index_node);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = String(cn->value);
		id->datatype = cn->datatype;
		id->line = cn->line;
		id->column = cn->column;
		// The tree itself is changed, so later passes see a named index too. The node has no type
		// yet, so the call below doesn't return early but dispatches again, this time to
		// _reduce_named_index_type.
		p_op->op = ON::OP_INDEX_NAMED;
		p_op->arguments.write[1] = id;
		return _reduce_node_type(p_op);
	}
	DataType base = _reduce_node_type(p_op->arguments[0]);
	DataType index = _reduce_node_type(index_node);
	if (!base.has_type || !check_types) {
		return DataType();
	}
	DataType result;
	if (index.has_type) {
		if (base.kind == DataType::BUILTIN) {
			IndexRule rule = _index_rule(base.builtin_type);
			// Examples: a bool index on an Array fails, because only the int and real bits are
			// set; an object as index passes only for a Dictionary, since the bits cover built-in
			// types alone.
			bool accepted = index.kind == DataType::BUILTIN ? (rule.accepted & (1u << index.builtin_type)) != 0 : base.builtin_type == Variant::DICTIONARY;
			if (!accepted) {
				_set_error("Invalid index type (" + index.to_string() + ") for base \"" + base.to_string() + "\".", p_op->line);
				return DataType();
			}
			// A fixed-size base has the same indexes in every value, so a default one can answer
			// for all. On a Vector2, index 0 reads a real and gives that type, while index 5 fails
			// and is reported here.
			if (index_node->kind == Node::NODE_CONSTANT && !_is_container(base.builtin_type)) {
				Variant::CallError err;
				Variant sample = Variant::construct(base.builtin_type, nullptr, 0, err);
				bool valid = false;
				Variant value = sample.get(static_cast<ConstantNode *>(index_node)->value, &valid);
				if (!valid) {
					_set_error("Can't get index \"" + String(static_cast<ConstantNode *>(index_node)->value) + "\" on base \"" + base.to_string() + "\".", p_op->line);
					return DataType();
				}
				result = _type_from_variant(value);
				// The sample was a constant, but the element read at run time isn't.
				result.is_constant = false;
			}
		} else if (!for_completion && (index.kind != DataType::BUILTIN || index.builtin_type != Variant::STRING)) {
			_set_error("Only strings can be used as an index in the base type \"" + base.to_string() + "\".", p_op->line);
			return DataType();
		}
	}
	// Reached without a result when the index is untyped or not constant, or when the base is a
	// container. A NIL element, as for Array, leaves the result untyped.
	if (!result.has_type && base.kind == DataType::BUILTIN) {
		IndexRule rule = _index_rule(base.builtin_type);
		if (rule.element == Variant::VARIANT_MAX) {
			_set_error("Can't index on a value of type \"" + base.to_string() + "\".", p_op->line);
			return DataType();
		}
		if (rule.element != Variant::NIL) {
			result = _builtin(rule.element);
		}
	}
	return result;
}

// The second argument is only a name to look up in the base and is never reduced itself; reducing
// it would search the current scope and could report it as undeclared.
DT QVScriptParser::_reduce_named_index_type(OperatorNode *p_op) {
	if (p_op->arguments.size() != 2) {
		_set_error("Parser bug: named index with invalid arguments.", p_op->line);
		_err_print_error("_reduce_node_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	}
	if (p_op->arguments[1]->kind != Node::NODE_IDENTIFIER) {
		_set_error("Parser bug: named index without identifier argument.", p_op->line);
		_err_print_error("_reduce_node_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	}
	DataType base = _reduce_node_type(p_op->arguments[0]);
	if (!base.has_type) {
		return DataType();
	}
	StringName name = static_cast<IdentifierNode *>(p_op->arguments[1])->name;
	DataType result;
	if (check_types && base.kind == DataType::BUILTIN) {
		// Null and Dictionary stay untyped without an error, because the keys of a dictionary are
		// known only at run time.
		if (base.builtin_type != Variant::NIL && base.builtin_type != Variant::DICTIONARY) {
			Variant::CallError err;
			Variant sample = Variant::construct(base.builtin_type, nullptr, 0, err);
			bool valid = false;
			// As with a constant bracket index, a default value shows whether the member exists
			// and what type it has: x on a Vector2 gives real.
			Variant value = sample.get(String(name), &valid);
			if (!valid) {
				_set_error("Can't get index \"" + String(name) + "\" on base \"" + base.to_string() + "\".", p_op->line);
				return DataType();
			}
			result = _type_from_variant(value);
			result.is_constant = false;
		}
	} else {
		result = _reduce_identifier_type(&base, name, p_op->line, true);
	}
	// error_set covers the lookup just made and anything reported earlier, so no type is stored
	// once parsing has failed.
	return error_set ? DataType() : result;
}

// With p_base, only the members of that type are searched. Without it, the name is searched in
// this order: members of the current class, engine classes, enclosing classes with their constants
// and subclasses, global script classes, global constants, autoloads. The first match wins, so
// reordering the steps changes which declaration hides another.
DT QVScriptParser::_reduce_identifier_type(const DataType *p_base, const StringName &p_identifier, int p_line, bool p_is_indexing) {
	if (p_base && !p_base->has_type) {
		return DataType();
	}
	DataType lookup;
	if (p_base) {
		lookup = *p_base;
	} else {
		lookup.has_type = true;
		lookup.is_constant = true;
		lookup.kind = DataType::CLASS;
		lookup.class_type = current_class;
	}
	DataType member_type;
	bool is_const = false;
	if (_get_member_type(lookup, p_identifier, member_type, &is_const)) {
		// Applies to bare names only: a static function has no instance to read from, but it may
		// use constants and may reach members through an explicit base.
		if (!p_base && current_function && current_function->is_static && !is_const) {
			_set_error("Can't access member variable (\"" + String(p_identifier) + "\") from a static function.", p_line);
			return DataType();
		}
		return member_type;
	}
	// A member that isn't found in a known base is no error here; the result is just untyped.
	if (p_base || p_is_indexing) {
		return DataType();
	}

	// An engine class may be registered with a leading underscore, so a name X also matches _X.
	// The type keeps the name as the script wrote it.
	if (ClassDB::class_exists(p_identifier) || ClassDB::class_exists("_" + String(p_identifier))) {
		DataType t;
		t.has_type = true;
		t.is_constant = true;
		t.is_meta_type = true;
		t.kind = DataType::NATIVE;
		t.native_type = p_identifier;
		Engine *engine = Engine::get_singleton();
		if (engine && (engine->has_singleton(p_identifier) || engine->has_singleton("_" + String(p_identifier)))) {
			// A singleton's name stands for the one instance and not for the class, so it isn't a
			// meta type.
			t.is_meta_type = false;
		}
		return t;
	}

	DataType class_record;
	class_record.has_type = true;
	class_record.is_constant = true;
	class_record.is_meta_type = true;
	class_record.kind = DataType::CLASS;
	// Goes from the innermost class outwards, so a nearer declaration hides a farther one. The
	// current class is left out of the subclass lists because the first round has already compared
	// its name.
	for (ClassNode *c = current_class; c; c = c->owner) {
		if (c->name == p_identifier) {
			class_record.class_type = c;
			return class_record;
		}
		const Map<StringName, ClassNode::Constant>::Element *C = c->constants.find(p_identifier);
		if (C) {
			return C->value().type;
		}
		for (int i = 0; i < c->subclasses.size(); i++) {
			if (c->subclasses[i] != current_class && c->subclasses[i]->name == p_identifier) {
				class_record.class_type = c->subclasses[i];
				return class_record;
			}
		}
	}

	if (ScriptServer::is_global_class(p_identifier)) {
		Ref<Script> script = ResourceLoader::load(ScriptServer::get_global_class_path(p_identifier));
		if (script.is_null()) {
			_set_error("The class \"" + String(p_identifier) + "\" was found in global scope, but its script couldn't be loaded.");
			return DataType();
		}
		// Only scripts of this language are tested for validity; another language's script is
		// accepted once it has loaded.
		if (_is_qvscript(script) && !script->is_valid()) {
			_set_error("The class \"" + String(p_identifier) + "\" couldn't be fully loaded (script error or cyclic dependency).");
			return DataType();
		}
		DataType t;
		t.has_type = true;
		t.is_constant = true;
		t.is_meta_type = true;
		t.kind = _is_qvscript(script) ? DataType::QVSCRIPT : DataType::SCRIPT;
		t.script_type = script;
		return t;
	}

	Variant global;
	bool named = false;
	if (global_constant_lookup && global_constant_lookup(p_identifier, global, named)) {
		return _type_from_variant(global);
	}

	// The settings naming this autoload, in list order: one whose resource
	// is no script (a scene) names nothing here, and the walk goes on.
	const Vector<String> paths = _autoload_paths(p_identifier);
	for (int i = 0; i < paths.size(); i++) {
		Ref<Script> script = ResourceLoader::load(paths[i]);
		if (script.is_null()) {
			continue;
		}
		if (_is_qvscript(script) && !script->is_valid()) {
			_set_error("Couldn't fully load the singleton script \"" + String(p_identifier) + "\" (possible cyclic reference or parse error).", p_line);
			return DataType();
		}
		DataType t;
		t.has_type = true;
		// Unlike a global class above, is_meta_type isn't set: the name stands for the loaded
		// instance.
		t.is_constant = true;
		t.kind = _is_qvscript(script) ? DataType::QVSCRIPT : DataType::SCRIPT;
		t.script_type = script;
		return t;
	}

	// Only a bare name gets this far, as lookups in a base have returned above.
	_set_error("The identifier \"" + String(p_identifier) + "\" isn't declared in the current scope.", p_line);
	return DataType();
}
