// Call typing: built-in constructors are matched against their argument
// types, methods of built-in values must exist, and methods of classes and
// scripts take their declared return type. Argument lists of functions and
// methods are not compared with their signatures.

#include "modules/qvscript/qvscript_parser.h"

#include "core/base/error_macros.h"

// Works out the type of a call expression and reports calls that cannot be matched.
// _reduce_function_call_type looks at the kind of the first argument and passes the node to the
// constructor or the method routine, or deals with a built-in function itself. Problems are
// recorded through _set_error, and a default DataType stands for "type not known". Passed
// arguments go through _reduce_node_type on the way, so errors nested inside them are found as
// well.
typedef QVScriptParser::DataType DT;
typedef QVScriptParser::OperatorNode ON;

// arguments[0] is what gets called, not a passed value: a type, a built-in function, a base object
// or, for a parent call, the method name. An empty list therefore leaves nothing to choose by.
DT QVScriptParser::_reduce_function_call_type(const OperatorNode *p_call) {
	if (p_call->arguments.empty()) {
		_set_error("Parser bug: function call without enough arguments.", p_call->line);
		_err_print_error("_reduce_function_call_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	}
	switch (p_call->arguments[0]->kind) {
		case Node::NODE_TYPE:
			return _reduce_constructor_type(p_call);
		case Node::NODE_BUILT_IN_FUNCTION:
			// Typed for the errors inside the arguments only: a built-in
			// function may return any value.
			for (int i = 1; i < p_call->arguments.size(); i++) {
				_reduce_node_type(p_call->arguments[i]);
			}
			return DataType();
		default:
			return _reduce_method_call_type(p_call);
	}
}

DT QVScriptParser::_reduce_constructor_type(const OperatorNode *p_call) {
	Variant::Type type = static_cast<const TypeNode *>(p_call->arguments[0])->vtype;
	Vector<DataType> par_types;
	for (int i = 1; i < p_call->arguments.size(); i++) {
		par_types.push_back(_reduce_node_type(p_call->arguments[i]));
	}
	if (error_set) {
		return DataType();
	}
	DataType result;
	// One argument that is untyped or already of the target type settles the result without a
	// lookup. An untyped argument could not tell one constructor from another.
	if (par_types.size() == 1 && (!par_types[0].has_type || (par_types[0].kind == DataType::BUILTIN && par_types[0].builtin_type == type))) {
		result.has_type = true;
		result.kind = DataType::BUILTIN;
		result.builtin_type = type;
		return result;
	}
	List<MethodInfo> constructors;
	Variant::get_constructor_list(type, &constructors);
	const int passed = par_types.size();
	for (List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		// Arguments with defaults may be left out: with 3 arguments and 1 default, 2 or 3 passed
		// values go on to the type test, while 1 or 4 skip this constructor.
		if (passed < mi.arguments.size() - mi.default_arguments.size() || passed > mi.arguments.size()) {
			continue;
		}
		bool fits = true;
		int i = 0;
		for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A && i < passed && fits; A = A->next(), i++) {
			DataType expected;
			// An argument declared as NIL leaves expected untyped, so it sets no type of its own.
			if (A->get().type != Variant::NIL) {
				expected.has_type = true;
				expected.builtin_type = A->get().type;
				if (A->get().type == Variant::OBJECT) {
					expected.kind = DataType::NATIVE;
					expected.native_type = A->get().class_name;
				} else {
					expected.kind = DataType::BUILTIN;
				}
			}
			// Implicit conversion is allowed here, and the first constructor that fits wins, so
			// the order of the list decides between several candidates.
			fits = _is_type_compatible(expected, par_types[i], true);
		}
		if (fits) {
			return _type_from_property(mi.return_value, false);
		}
	}
	// With check_types off, a failed match gives an untyped result and no error.
	if (check_types) {
		String signature = Variant::get_type_name(type) + "(";
		for (int i = 0; i < par_types.size(); i++) {
			signature += (i ? ", " : "") + par_types[i].to_string();
		}
		_set_error("No constructor of '" + Variant::get_type_name(type) + "' matches the signature '" + signature + ")'.", p_call->line, p_call->column);
	}
	return DataType();
}

DT QVScriptParser::_reduce_method_call_type(const OperatorNode *p_call) {
	const Vector<Node *> &args = p_call->arguments;
	const bool parent = p_call->op == ON::OP_PARENT_CALL;
	if (!parent && args.size() < 2) {
		_set_error("Parser bug: self method call without enough arguments.", p_call->line);
		_err_print_error("_reduce_function_call_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	}
	// A parent call is laid out as name, values; any other call as base, name, values. The passed
	// values start right after the name in both.
	const int name_at = parent ? 0 : 1;
	if (args[name_at]->kind != Node::NODE_IDENTIFIER) {
		_set_error("Parser bug: invalid function call argument.", p_call->line);
		_err_print_error("_reduce_function_call_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: DataType()");
		return DataType();
	}
	for (int i = name_at + 1; i < args.size(); i++) {
		_reduce_node_type(args[i]);
	}
	StringName callee = static_cast<const IdentifierNode *>(args[name_at])->name;
	DataType base = parent ? current_class->base_type : _reduce_node_type(args[0]);
	// Nothing can be looked up on an untyped base or on NIL, so the result is untyped and no error
	// is raised here.
	if (!base.has_type || (base.kind == DataType::BUILTIN && base.builtin_type == Variant::NIL)) {
		return DataType();
	}

	DataType result;
	if (base.kind == DataType::BUILTIN) {
		if (check_types) {
			// An Object value's default holds no object: no method is known.
			bool has = base.builtin_type != Variant::OBJECT && Variant::has_method(base.builtin_type, callee);
			if (!has) {
				_set_error("The method \"" + String(callee) + "\" isn't declared on base \"" + base.to_string() + "\".", p_call->line);
				return DataType();
			}
		}
		bool has_return = false;
		result.has_type = true;
		result.kind = DataType::BUILTIN;
		result.builtin_type = Variant::get_method_return_type(base.builtin_type, callee, &has_return);
		// NIL together with has_return means a value of no fixed type, so the result becomes
		// untyped. NIL without has_return stays a typed NIL, which is how void is represented.
		if (has_return && result.builtin_type == Variant::NIL) {
			result.has_type = false;
		}
		return result;
	}

	if (callee == StringName("new") && base.is_meta_type) {
		DataType instance = base;
		instance.is_meta_type = false;
		// The lookup works on its own copy, so the instance type returned below stays as set here.
		// All outputs of the lookup are dropped.
		DataType init_base = instance;
		DataType ignored_return;
		List<DataType> ignored_args;
		int ignored_defaults;
		bool ignored_static, ignored_vararg = false;
		_get_function_signature(init_base, "_init", ignored_return, ignored_args, ignored_defaults, ignored_static, ignored_vararg);
		return instance;
	}
	if (args[0]->kind == Node::NODE_SELF && callee == StringName("get_script")) {
		// The script of this file as a value; left untyped for every use.
		result.kind = DataType::CLASS;
		result.class_type = static_cast<ClassNode *>(head);
		result.is_meta_type = true;
		return result;
	}
	List<DataType> arg_types;
	int default_args;
	bool is_static, vararg = false;
	// Only the return type filled in here is used; whether the lookup succeeded is not tested.
	_get_function_signature(base, callee, result, arg_types, default_args, is_static, vararg);
	return result;
}
