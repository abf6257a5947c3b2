// The evaluator: a depth-first walk of the tree, children left to right,
// each into a fresh value; the first failure ends the walk with its text.
//
// The walk recurses once per tree level (parse keeps that within
// MAX_DEPTH), so each level's stack frame is kept small: _execute only
// dispatches, each node kind has its own function with only its own locals,
// and failure texts are built in functions of their own, off the recursion.

#include "core/classes/expression.h"

#include "core/classes/expression_builtins_table.h"
#include "core/classes/expression_value_calls.h"

namespace {

// With p_index 2 the untranslated text reads "Invalid input 2 (not passed) in expression". The
// index is the input's position, counted from zero.
QV_NO_INLINE String input_error(int p_index) {
	// The string formatter has no %i: the index goes in by hand.
	return RTR("Invalid input %i (not passed) in expression").replace_first("%i", itos(p_index));
}

// Names the operand types, not their values. A prefix operator has no right operand, so p_b
// arrives as a null Variant and the null type's name appears as the second type.
QV_NO_INLINE String operator_error(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	return vformat(RTR("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(p_op), Variant::get_type_name(p_a.get_type()), Variant::get_type_name(p_b.get_type()));
}

QV_NO_INLINE String index_error(const Variant &p_index, const Variant &p_base) {
	return vformat(RTR("Invalid index of type %s for base type %s"), Variant::get_type_name(p_index.get_type()), Variant::get_type_name(p_base.get_type()));
}

QV_NO_INLINE String named_index_error(const StringName &p_name, const Variant &p_base) {
	return vformat(RTR("Invalid named index '%s' for base type %s"), String(p_name), Variant::get_type_name(p_base.get_type()));
}

QV_NO_INLINE String construct_error(Variant::Type p_type) {
	return vformat(RTR("Invalid arguments to construct '%s'"), Variant::get_type_name(p_type));
}

QV_NO_INLINE String call_error(const StringName &p_method) {
	return vformat(RTR("On call to '%s':"), String(p_method));
}

// The text names the refused step, and _refuse is its one user here. What p_step holds depends on
// the caller: an operator's name, a built-in's name or a method's name.
QV_NO_INLINE String refused_error(const String &p_step) {
	return vformat(RTR("'%s' is not evaluated in this text."), p_step);
}

// Pointers to the values, as calls take their arguments.
Vector<const Variant *> pointers_to(const Vector<Variant> &p_values) {
	// The result points into p_values' own storage, so it holds only while that vector lives and
	// is neither resized nor written. Callers therefore keep the values in a local beside the
	// pointers until the call returns.
	Vector<const Variant *> argp;
	argp.resize(p_values.size());
	for (int i = 0; i < p_values.size(); i++) {
		argp.write[i] = &p_values[i];
	}
	return argp;
}

} // namespace

// Sets execution_refused beside the text, so that a refusal can be told from an ordinary failure.
// It returns true, the walk's sign for failure, which lets a caller write "return _refuse(...)".
bool Expression::_refuse(const String &p_step, String &r_error_str) {
	execution_refused = true;
	r_error_str = refused_error(p_step);
	return true;
}

// True when the screen rejects a finished value; without a screen, or without this hook, each
// value passes. Callers write "_result_refused(r_ret) && _refuse(...)": an accepted value makes
// that false, which means success, and a rejected one makes it true, which means failure with the
// text set.
bool Expression::_result_refused(Variant &r_ret) const {
	if (!screen || !screen->result_allowed || screen->result_allowed(r_ret)) {
		return false;
	}
	// The value was already computed into the caller's variable, so it is cleared here to keep a
	// refused result from travelling on with the failure.
	r_ret = Variant();
	return true;
}

// Evaluates p_nodes in order, so that r_values[i] belongs to p_nodes[i]. After a failure the
// entries behind the failing one are still unevaluated, and callers drop the whole list.
bool Expression::_execute_list(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, String &r_error_str) {
	r_values.resize(p_nodes.size());
	// The pointer is fetched once, after the resize. It stays good through the recursion because
	// r_values is a local of the calling step and nothing below resizes it.
	Variant *values = r_values.ptrw();
	for (int i = 0; i < p_nodes.size(); i++) {
		if (_execute(p_inputs, p_instance, p_nodes[i], values[i], r_error_str)) {
			return true;
		}
	}
	return false;
}

// Applies p_op; true on failure with the text set.
QV_NO_INLINE bool Expression::_apply_operator(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, String &r_error_str) {
	bool valid = true;
	Variant::evaluate(p_op, p_a, p_b, r_ret, valid);
	if (!valid) {
		r_error_str = operator_error(p_op, p_a, p_b);
		return true;
	}
	return false;
}

// The steps run in a fixed order: operands, screen, operator, screen on the result. For "a + b"
// the screen first judges the two values and, once they are added, the sum.
bool Expression::_execute_operator(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const OperatorNode *p_op = static_cast<const OperatorNode *>(p_node);
	// Both operands always: "and" and "or" do not skip the right one.
	Variant a;
	if (_execute(p_inputs, p_instance, p_op->nodes[0], a, r_error_str)) {
		return true;
	}
	Variant b;
	// nodes[1] is null for a prefix operator. b then stays a null Variant and is still handed to
	// the screen and to Variant::evaluate.
	if (p_op->nodes[1] && _execute(p_inputs, p_instance, p_op->nodes[1], b, r_error_str)) {
		return true;
	}
	// Asked before the operator runs, so a refused operation is never carried out. The hook needs
	// the operands' actual values, which is why it cannot be asked before they are evaluated.
	if (screen && screen->operator_allowed && !screen->operator_allowed(p_op->op, a, b)) {
		return _refuse(Variant::get_operator_name(p_op->op), r_error_str);
	}
	if (_apply_operator(p_op->op, a, b, r_ret, r_error_str)) {
		return true;
	}
	return _result_refused(r_ret) && _refuse(Variant::get_operator_name(p_op->op), r_error_str);
}

bool Expression::_execute_index(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const IndexNode *p_index = static_cast<const IndexNode *>(p_node);
	Variant base;
	if (_execute(p_inputs, p_instance, p_index->base, base, r_error_str)) {
		return true;
	}
	Variant idx;
	if (_execute(p_inputs, p_instance, p_index->index, idx, r_error_str)) {
		return true;
	}
	bool valid;
	// r_ret is written before valid is looked at, so after a failure its content means nothing.
	// The walk's callers go by the returned bool alone.
	r_ret = base.get(idx, &valid);
	if (!valid) {
		r_error_str = index_error(idx, base);
		return true;
	}
	return false;
}

// The name was fixed at parse time, so only the base is evaluated. For "a.b.c" this runs for c,
// recurses for b, which recurses for a, and then the two lookups happen on the way back: b first,
// c last.
bool Expression::_execute_named_index(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const NamedIndexNode *p_index = static_cast<const NamedIndexNode *>(p_node);
	Variant base;
	if (_execute(p_inputs, p_instance, p_index->base, base, r_error_str)) {
		return true;
	}
	bool valid;
	r_ret = base.get_named(p_index->name, &valid);
	if (!valid) {
		r_error_str = named_index_error(p_index->name, base);
		return true;
	}
	return false;
}

bool Expression::_execute_array(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const ArrayNode *p_array = static_cast<const ArrayNode *>(p_node);
	// A new Array for each evaluation, so running the same expression twice gives two separate
	// arrays. It reaches r_ret only when complete; a failing element leaves r_ret untouched.
	Array arr;
	arr.resize(p_array->array.size());
	for (int i = 0; i < p_array->array.size(); i++) {
		Variant value;
		if (_execute(p_inputs, p_instance, p_array->array[i], value, r_error_str)) {
			return true;
		}
		arr[i] = value;
	}
	r_ret = arr;
	return false;
}

bool Expression::_execute_dictionary(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const DictionaryNode *p_dictionary = static_cast<const DictionaryNode *>(p_node);
	Dictionary d;
	// dict is flat, key and value in turn: {"a": 1, "b": 2} has four entries, read at i = 0 and i
	// = 2. The parser appends a key and its value together before it accepts a list, so i + 1 is
	// in range.
	for (int i = 0; i < p_dictionary->dict.size(); i += 2) {
		Variant key;
		if (_execute(p_inputs, p_instance, p_dictionary->dict[i + 0], key, r_error_str)) {
			return true;
		}
		Variant value;
		if (_execute(p_inputs, p_instance, p_dictionary->dict[i + 1], value, r_error_str)) {
			return true;
		}
		d[key] = value; // a repeated key keeps the last value
	}
	r_ret = d;
	return false;
}

bool Expression::_execute_constructor(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const ConstructorNode *p_constructor = static_cast<const ConstructorNode *>(p_node);
	Vector<Variant> arr;
	if (_execute_list(p_inputs, p_instance, p_constructor->arguments, arr, r_error_str)) {
		return true;
	}
	// arr must outlive the construct call, since argp only points into it.
	Vector<const Variant *> argp = pointers_to(arr);
	Variant::CallError ce;
	r_ret = ExpressionValueCalls::construct(p_constructor->data_type, argp.ptrw(), argp.size(), ce, true);
	if (ce.error != Variant::CallError::CALL_OK) {
		r_error_str = construct_error(p_constructor->data_type);
		return true;
	}
	return false;
}

bool Expression::_execute_builtin(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const BuiltinFuncNode *p_func = static_cast<const BuiltinFuncNode *>(p_node);
	// At most five arguments: no allocation on this hot path.
	Variant arr[5];
	const Variant *argp[5];
	// The parser accepts a built-in only with its table row's exact argument count, and that is
	// what keeps count within the arrays. A row with more than five arguments needs both arrays
	// enlarged.
	int count = p_func->arguments.size();
	for (int i = 0; i < count; i++) {
		if (_execute(p_inputs, p_instance, p_func->arguments[i], arr[i], r_error_str)) {
			return true;
		}
		argp[i] = &arr[i];
	}
	if (screen && screen->builtin_allowed && !screen->builtin_allowed(p_func->func, argp, count)) {
		return _refuse(ExpressionBuiltins::get_name(ExpressionBuiltins::Func(p_func->func)), r_error_str);
	}
	Variant::CallError ce;
	// exec_func is given no count: it too relies on the count check made while parsing.
	exec_func(p_func->func, argp, r_ret, ce, r_error_str);
	if (ce.error != Variant::CallError::CALL_OK) {
		// exec_func's own explanation is kept, behind the prefix.
		r_error_str = "Builtin Call Failed. " + r_error_str;
		return true;
	}
	return _result_refused(r_ret) && _refuse(ExpressionBuiltins::get_name(ExpressionBuiltins::Func(p_func->func)), r_error_str);
}

// The base comes before the arguments. A bare "f(x)" has self as its base, so without an instance
// it fails with the self text before x is evaluated.
bool Expression::_execute_call(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	const CallNode *p_call = static_cast<const CallNode *>(p_node);
	Variant base;
	if (_execute(p_inputs, p_instance, p_call->base, base, r_error_str)) {
		return true;
	}
	Vector<Variant> arr;
	if (_execute_list(p_inputs, p_instance, p_call->arguments, arr, r_error_str)) {
		return true;
	}
	Vector<const Variant *> argp = pointers_to(arr);
	// The screen sees the evaluated base and arguments before the method runs; a refused method
	// has no effects, though evaluating its arguments may already have had some.
	if (screen && screen->call_allowed && !screen->call_allowed(base, p_call->method, argp.ptrw(), argp.size())) {
		return _refuse(p_call->method, r_error_str);
	}
	Variant::CallError ce;
	r_ret = ExpressionValueCalls::call(base, p_call->method, argp.ptrw(), argp.size(), ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		r_error_str = call_error(p_call->method);
		return true;
	}
	return _result_refused(r_ret) && _refuse(p_call->method, r_error_str);
}

// Handles the three kinds without children, where the recursion ends. _execute sends nothing else
// here, so whatever is neither a constant nor self is cast to an input.
bool Expression::_execute_leaf(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	if (p_node->type == ENode::TYPE_CONSTANT) {
		r_ret = static_cast<const ConstantNode *>(p_node)->value;
		return false;
	}
	if (p_node->type == ENode::TYPE_SELF) {
		if (!p_instance) {
			r_error_str = RTR("self can't be used because instance is null (not passed)");
			return true;
		}
		r_ret = p_instance;
		return false;
	}
	int index = static_cast<const InputNode *>(p_node)->index;
	// Inputs are matched to the passed array only now, as its length can differ from run to run.
	// With two inputs passed, indices 0 and 1 work and 2 fails.
	if (index < 0 || index >= p_inputs.size()) {
		r_error_str = input_error(index);
		return true;
	}
	r_ret = p_inputs[index];
	return false;
}

// p_node must not be null; optional children are tested by the caller. The result is true on
// failure, and r_ret counts only when it is false.
bool Expression::_execute(const Array &p_inputs, Object *p_instance, Expression::ENode *p_node, Variant &r_ret, String &r_error_str) {
	switch (p_node->type) {
		case ENode::TYPE_INPUT:
		case ENode::TYPE_CONSTANT:
		case ENode::TYPE_SELF:
			return _execute_leaf(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_OPERATOR:
			return _execute_operator(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_INDEX:
			return _execute_index(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_NAMED_INDEX:
			return _execute_named_index(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_ARRAY:
			return _execute_array(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_DICTIONARY:
			return _execute_dictionary(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_CONSTRUCTOR:
			return _execute_constructor(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_BUILTIN_FUNC:
			return _execute_builtin(p_inputs, p_instance, p_node, r_ret, r_error_str);
		case ENode::TYPE_CALL:
			return _execute_call(p_inputs, p_instance, p_node, r_ret, r_error_str);
	}
	// Reached only by a kind without a case above, which would count as success with r_ret
	// unchanged. A new node kind needs a case here and, if it has children, one in _check_depth.
	return false;
}
