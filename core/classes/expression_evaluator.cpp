// The evaluator: a depth-first walk of the tree, children left to right,
// each into a fresh value; the first failure ends the walk with its text.
// The walk recurses once per tree level, which parse keeps within MAX_DEPTH.

#include "core/classes/expression.h"

#include "core/classes/expression_value_calls.h"

bool Expression::_execute_list(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, String &r_error_str) {
	r_values.resize(p_nodes.size());
	Variant *values = r_values.ptrw();
	for (int i = 0; i < p_nodes.size(); i++) {
		if (_execute(p_inputs, p_instance, p_nodes[i], values[i], r_error_str)) {
			return true;
		}
	}
	return false;
}

namespace {
// Pointers to the values, as calls take their arguments.
Vector<const Variant *> pointers_to(const Vector<Variant> &p_values) {
	Vector<const Variant *> argp;
	argp.resize(p_values.size());
	for (int i = 0; i < p_values.size(); i++) {
		argp.write[i] = &p_values[i];
	}
	return argp;
}
} // namespace

bool Expression::_execute(const Array &p_inputs, Object *p_instance, Expression::ENode *p_node, Variant &r_ret, String &r_error_str) {
	switch (p_node->type) {
		case ENode::TYPE_INPUT: {
			const InputNode *in = static_cast<const InputNode *>(p_node);
			if (in->index < 0 || in->index >= p_inputs.size()) {
				// The string formatter has no %i: the index goes in by hand.
				r_error_str = RTR("Invalid input %i (not passed) in expression").replace_first("%i", itos(in->index));
				return true;
			}
			r_ret = p_inputs[in->index];
		} break;
		case ENode::TYPE_CONSTANT: {
			r_ret = static_cast<const ConstantNode *>(p_node)->value;
		} break;
		case ENode::TYPE_SELF: {
			if (!p_instance) {
				r_error_str = RTR("self can't be used because instance is null (not passed)");
				return true;
			}
			r_ret = p_instance;
		} break;
		case ENode::TYPE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);
			// Both operands always: "and" and "or" do not skip the right one.
			Variant a;
			if (_execute(p_inputs, p_instance, op->nodes[0], a, r_error_str)) {
				return true;
			}
			Variant b;
			if (op->nodes[1] && _execute(p_inputs, p_instance, op->nodes[1], b, r_error_str)) {
				return true;
			}
			bool valid = true;
			Variant::evaluate(op->op, a, b, r_ret, valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(op->op), Variant::get_type_name(a.get_type()), Variant::get_type_name(b.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_INDEX: {
			const IndexNode *index = static_cast<const IndexNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, index->base, base, r_error_str)) {
				return true;
			}
			Variant idx;
			if (_execute(p_inputs, p_instance, index->index, idx, r_error_str)) {
				return true;
			}
			bool valid;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid index of type %s for base type %s"), Variant::get_type_name(idx.get_type()), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_NAMED_INDEX: {
			const NamedIndexNode *index = static_cast<const NamedIndexNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, index->base, base, r_error_str)) {
				return true;
			}
			bool valid;
			r_ret = base.get_named(index->name, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid named index '%s' for base type %s"), String(index->name), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_ARRAY: {
			const ArrayNode *array = static_cast<const ArrayNode *>(p_node);
			Array arr;
			arr.resize(array->array.size());
			for (int i = 0; i < array->array.size(); i++) {
				Variant value;
				if (_execute(p_inputs, p_instance, array->array[i], value, r_error_str)) {
					return true;
				}
				arr[i] = value;
			}
			r_ret = arr;
		} break;
		case ENode::TYPE_DICTIONARY: {
			const DictionaryNode *dictionary = static_cast<const DictionaryNode *>(p_node);
			Dictionary d;
			for (int i = 0; i < dictionary->dict.size(); i += 2) {
				Variant key;
				if (_execute(p_inputs, p_instance, dictionary->dict[i + 0], key, r_error_str)) {
					return true;
				}
				Variant value;
				if (_execute(p_inputs, p_instance, dictionary->dict[i + 1], value, r_error_str)) {
					return true;
				}
				d[key] = value;
			}
			r_ret = d;
		} break;
		case ENode::TYPE_CONSTRUCTOR: {
			const ConstructorNode *constructor = static_cast<const ConstructorNode *>(p_node);
			Vector<Variant> arr;
			if (_execute_list(p_inputs, p_instance, constructor->arguments, arr, r_error_str)) {
				return true;
			}
			Vector<const Variant *> argp = pointers_to(arr);
			Variant::CallError ce;
			r_ret = ExpressionValueCalls::construct(constructor->data_type, argp.ptrw(), argp.size(), ce, true);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(RTR("Invalid arguments to construct '%s'"), Variant::get_type_name(constructor->data_type));
				return true;
			}
		} break;
		case ENode::TYPE_BUILTIN_FUNC: {
			const BuiltinFuncNode *bifunc = static_cast<const BuiltinFuncNode *>(p_node);
			// At most five arguments: no allocation on this hot path.
			Variant arr[5];
			const Variant *argp[5];
			int count = bifunc->arguments.size();
			for (int i = 0; i < count; i++) {
				if (_execute(p_inputs, p_instance, bifunc->arguments[i], arr[i], r_error_str)) {
					return true;
				}
				argp[i] = &arr[i];
			}
			Variant::CallError ce;
			exec_func(bifunc->func, argp, r_ret, ce, r_error_str, p_instance != nullptr);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = "Builtin Call Failed. " + r_error_str;
				return true;
			}
		} break;
		case ENode::TYPE_CALL: {
			const CallNode *call = static_cast<const CallNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, call->base, base, r_error_str)) {
				return true;
			}
			Vector<Variant> arr;
			if (_execute_list(p_inputs, p_instance, call->arguments, arr, r_error_str)) {
				return true;
			}
			Vector<const Variant *> argp = pointers_to(arr);
			Variant::CallError ce;
			r_ret = ExpressionValueCalls::call(base, call->method, argp.ptrw(), argp.size(), ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(RTR("On call to '%s':"), String(call->method));
				return true;
			}
		} break;
	}
	return false;
}
