/*
 * Implements the basic visual script nodes: function entry, variables, operators, constants,
 * indexing, scene access, comments and resources. A node object holds the editable settings and
 * describes its ports from them; its instance() makes a small step object holding what the running
 * script needs. Each step reads values through p_inputs, writes results through p_outputs and
 * reports failure through r_error and r_error_str. Setters that affect how a node looks or
 * connects call ports_changed_notify. At the end, factories for the nodes are registered under
 * path names, with the operator nodes sharing one class and one table indexed by
 * Variant::Operator.
 */
#include "modules/visual_script/visual_script_nodes.h"

#include "core/object/class_db.h"
#include "core/variant/global_constants.h"
#include "core/variant/variant_writer.h"

#include <cmath>
#include <limits>
#include <utility>

// p_first is the label of entry 0, Nil, which the constant nodes pass as "Null". The other names
// follow in type order, so the position chosen in an enum property equals the Variant::Type
// number.
String visual_script_type_list_hint(const char *p_first) {
	String hint = p_first;
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += ",";
		hint += Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

namespace {

// Copies the arguments to the outputs; data connections carry them on.
class VisualScriptNodeInstanceFunction : public VisualScriptNodeInstance {
public:
	// A plain pointer to the node that made this object, used for the node's current argument
	// count, so the node has to outlive the instance.
	VisualScriptFunction *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	// The argument count when the script instance was built. The node can be
	// edited while instances run, but their argument and port tables keep
	// the size they were made with: a count grown since would step past
	// them. A count shrunk since is the node's own: the arguments it no
	// longer has are not passed on.
	int argument_count = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Built with 3 arguments and since grown to 5, this gives 3 copies; shrunk to 1, it gives
		// 1.
		const int count = MIN(argument_count, node->get_argument_count());
		for (int i = 0; i < count; i++) {
			*p_outputs[i] = *p_inputs[i];
		}
		return 0;
	}
};

class VisualScriptNodeInstanceVariableGet : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName variable;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Looked up by name at each step in the running instance's own variables, so the value is
		// the one held at that moment. When the name is absent the step fails and leaves the
		// output slot untouched.
		Map<StringName, Variant>::Element *E = instance->get_variables().find(variable);
		if (!E) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = RTR("VariableGet not found in script: ") + "'" + String(variable) + "'";
			return 0;
		}
		*p_outputs[0] = E->value();
		return 0;
	}
};

class VisualScriptNodeInstanceVariableSet : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName variable;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Only an existing variable is assigned. A name the instance does not hold is an error and
		// does not create a new entry.
		Map<StringName, Variant>::Element *E = instance->get_variables().find(variable);
		if (!E) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = RTR("VariableSet not found in script: ") + "'" + String(variable) + "'";
			return 0;
		}
		E->value() = *p_inputs[0];
		return 0;
	}
};

// The port of a variable node: typed from the script's variable when the
// node is in a script that declares it.
PropertyInfo vs_variable_port(const VisualScriptNode *p_node, const StringName &p_variable, const char *p_port) {
	// Nil means any value. Only the type and hints are taken from the variable; the port keeps the
	// fixed name the caller gives, whatever the variable is called.
	PropertyInfo pinfo(Variant::NIL, p_port);
	Ref<VisualScript> vs = p_node->get_visual_script();
	// Both tests are needed: a node may not belong to a script yet, and the stored name may match
	// no variable of the script. Either way the port stays untyped.
	if (vs.is_valid() && vs->has_variable(p_variable)) {
		PropertyInfo vinfo = vs->get_variable_info(p_variable);
		pinfo.type = vinfo.type;
		pinfo.hint = vinfo.hint;
		pinfo.hint_string = vinfo.hint_string;
	}
	return pinfo;
}

// The editor offers the script's variables as an enumeration.
void vs_validate_variable_property(const VisualScriptNode *p_node, PropertyInfo &p_property) {
	// _validate_property passes in properties of the node one at a time; those other than the
	// variable's name are left as they are.
	if (p_property.name != "var_name") {
		return;
	}
	Ref<VisualScript> vs = p_node->get_visual_script();
	if (vs.is_null()) {
		return;
	}
	List<StringName> vars;
	vs->get_variable_list(&vars);
	String hint;
	for (List<StringName>::Element *E = vars.front(); E; E = E->next()) {
		if (hint != String()) {
			hint += ",";
		}
		hint += String(E->get());
	}
	// The property is bound as a plain string. Changing the hint here turns it into a list of
	// choices, while the stored value remains the name itself rather than a position.
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = hint;
}

class VisualScriptNodeInstanceLocalVar : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName name;

	// Asks for the one slot in which the local's value lives. step works only on the slot it is
	// handed and does not consult the name.
	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = *p_working_mem;
		return 0;
	}
};

class VisualScriptNodeInstanceLocalVarSet : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName name;

	// One slot holds the local between steps. step stores the input there first and then outputs
	// the stored value, so the new value can be passed on directly.
	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_working_mem = *p_inputs[0];
		*p_outputs[0] = *p_working_mem;
		return 0;
	}
};

// One row per operator: the label of errors and the hint, the caption,
// the two input types and the output type (Nil: the node's declared type).
struct VisualScriptOperatorRow {
	// Used both as the start of a step's error text and, joined in row order, as the choices of
	// the "operator" property.
	const char *label;
	// Wide characters, because several captions use signs outside ASCII, such as the one for "not
	// equal".
	const CharType *caption;
	// An entry of VS_ANY makes the port take the node's "type" setting; another type overrides
	// that setting.
	Variant::Type in_a, in_b, out;
	// The name under which the factory for this operator is registered.
	const char *path;
};

// The same value as Nil, so the port functions recognise it by comparing with Variant::NIL.
const Variant::Type VS_ANY = Variant::NIL;

// Rows must stay in the order of Variant::Operator, because the operator number is the index. A
// row out of place would give an operator the wrong caption, port types and path, while evaluation
// would still follow the enum.
const VisualScriptOperatorRow vs_operator_rows[Variant::OP_MAX] = {
	{ "Are Equal", L"A = B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/equal" },
	{ "Are Not Equal", L"A \u2260 B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/not_equal" },
	{ "Less Than", L"A < B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/less" },
	{ "Less Than or Equal", L"A \u2264 B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/less_equal" },
	{ "Greater Than", L"A > B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/greater" },
	{ "Greater Than or Equal", L"A \u2265 B", VS_ANY, VS_ANY, Variant::BOOL, "operators/compare/greater_equal" },
	{ "Add", L"A + B", VS_ANY, VS_ANY, VS_ANY, "operators/math/add" },
	{ "Subtract", L"A - B", VS_ANY, VS_ANY, VS_ANY, "operators/math/subtract" },
	{ "Multiply", L"A \u00D7 B", VS_ANY, VS_ANY, VS_ANY, "operators/math/multiply" },
	{ "Divide", L"A \u00F7 B", VS_ANY, VS_ANY, VS_ANY, "operators/math/divide" },
	{ "Negate", L"\u00AC A", VS_ANY, VS_ANY, VS_ANY, "operators/math/negate" },
	{ "Positive", L"+ A", VS_ANY, VS_ANY, VS_ANY, "operators/math/positive" },
	{ "Remainder", L"A mod B", Variant::INT, Variant::INT, Variant::INT, "operators/math/remainder" },
	{ "Concatenate", L"A .. B", Variant::STRING, Variant::STRING, Variant::STRING, "operators/math/string_concat" },
	{ "Bit Shift Left", L"A << B", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/shift_left" },
	{ "Bit Shift Right", L"A >> B", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/shift_right" },
	{ "Bit And", L"A & B", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/bit_and" },
	{ "Bit Or", L"A | B", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/bit_or" },
	{ "Bit Xor", L"A ^ B", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/bit_xor" },
	{ "Bit Negate", L"~A", Variant::INT, Variant::INT, Variant::INT, "operators/bitwise/bit_negate" },
	{ "And", L"A and B", Variant::BOOL, Variant::BOOL, Variant::BOOL, "operators/logic/and" },
	{ "Or", L"A or B", Variant::BOOL, Variant::BOOL, Variant::BOOL, "operators/logic/or" },
	{ "Xor", L"A xor B", Variant::BOOL, Variant::BOOL, Variant::BOOL, "operators/logic/xor" },
	{ "Not", L"not A", Variant::BOOL, Variant::BOOL, Variant::BOOL, "operators/logic/not" },
	{ "In", L"A in B", VS_ANY, VS_ANY, Variant::BOOL, "operators/logic/in" },
};

// Settles both the number of input ports and whether the step reads a second operand, so a new
// one-operand operator must be added here as well as to the table.
bool vs_operator_is_unary(Variant::Operator p_op) {
	return p_op == Variant::OP_NEGATE || p_op == Variant::OP_POSITIVE || p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NOT;
}

class VisualScriptNodeInstanceOperator : public VisualScriptNodeInstance {
public:
	bool unary = false;
	Variant::Operator op = Variant::OP_ADD;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid = false;
		// Cleared first, so a failed evaluation never reports a String an
		// earlier step left in the slot as its error text.
		*p_outputs[0] = Variant();
		// A unary node has one input port, so p_inputs[1] must not be read; Nil stands in for the
		// second operand.
		if (unary) {
			Variant::evaluate(op, *p_inputs[0], Variant(), *p_outputs[0], valid);
		} else {
			Variant::evaluate(op, *p_inputs[0], *p_inputs[1], *p_outputs[0], valid);
		}
		if (valid) {
			return 0;
		}
		// A text left in the output by the failed evaluation is taken as its explanation. Without
		// one the message is built from the row's label and the operand types, in the form "Add:
		// Invalid arguments: A: ...  B: ...".
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		if (p_outputs[0]->get_type() == Variant::STRING) {
			r_error_str = *p_outputs[0];
		} else if (unary) {
			r_error_str = String(vs_operator_rows[op].label) + RTR(": Invalid argument of type: ") + Variant::get_type_name(p_inputs[0]->get_type());
		} else {
			r_error_str = String(vs_operator_rows[op].label) + RTR(": Invalid arguments: ") + "A: " + Variant::get_type_name(p_inputs[0]->get_type()) + "  B: " + Variant::get_type_name(p_inputs[1]->get_type());
		}
		return 0;
	}
};

class VisualScriptNodeInstanceSelect : public VisualScriptNodeInstance {
public:
	// Both candidates have already been worked out when this runs; the step merely picks one. Any
	// non-zero condition takes input 1 ("a") and a zero one takes input 2 ("b"), so a condition of
	// 5 gives "a" and 0 gives "b".
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = p_inputs[0]->is_zero() ? *p_inputs[2] : *p_inputs[1];
		return 0;
	}
};

class VisualScriptNodeInstanceConstant : public VisualScriptNodeInstance {
public:
	// Taken from the node when the instance is made, so a later edit of the node does not change
	// what this step outputs.
	Variant constant;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = constant;
		return 0;
	}
};

class VisualScriptNodeInstanceBasicTypeConstant : public VisualScriptNodeInstance {
public:
	Variant value;
	// Filled by the lookup in VisualScriptBasicTypeConstant::instance. An unknown name does not
	// stop the instance from being made; it surfaces as an error when the step runs.
	bool valid = false;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!valid) {
			r_error_str = "Invalid constant name, pick a valid basic type constant.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		}
		*p_outputs[0] = value;
		return 0;
	}
};

// Writes a value out as text for the error messages of the two index steps.
String vs_value_text(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text);
	return text;
}

class VisualScriptNodeInstanceIndexGet : public VisualScriptNodeInstance {
public:
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Set by the lookup. The output alone cannot show a failure, since Nil may also be a value
		// that was really stored under the key.
		bool valid = false;
		*p_outputs[0] = p_inputs[0]->get(*p_inputs[1], &valid);
		if (!valid) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Invalid get: " + vs_value_text(*p_inputs[0]);
		}
		return 0;
	}
};

class VisualScriptNodeInstanceIndexSet : public VisualScriptNodeInstance {
public:
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A working copy: the write shows outside only where copies share
		// their contents (objects, arrays, dictionaries).
		Variant value = *p_inputs[2];
		Variant base = *p_inputs[0];
		// The inputs are the base, the index and the new value, in that order. Whether the write
		// took place is known only from this flag, and a refused write is reported with the index
		// in the text.
		bool valid = false;
		base.set(*p_inputs[1], value, &valid);
		if (!valid) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Invalid set: " + vs_value_text(*p_inputs[1]);
		}
		return 0;
	}
};

class VisualScriptNodeInstanceSelf : public VisualScriptNodeInstance {
public:
	// Asked for its owner at each step, so no object pointer is kept here between steps.
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = instance->get_owner_ptr();
		return 0;
	}
};

// The running object as a node, or null with the step's error set.
Object *vs_owner_node(VisualScriptInstance *p_instance, Variant::CallError &r_error, String &r_error_str) {
	// is_class also accepts classes derived from Node. When this returns null the error is already
	// filled in, so the callers just return.
	Object *owner = p_instance->get_owner_ptr();
	if (!owner || !owner->is_class("Node")) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		r_error_str = "Base object is not a Node!";
		return nullptr;
	}
	return owner;
}

class VisualScriptNodeInstanceSceneNode : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	NodePath path;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		Object *owner = vs_owner_node(instance, r_error, r_error_str);
		if (!owner) {
			return 0;
		}
		// Node's own get_node: the owner's script may declare one of its own.
		const Variant path_value = path;
		// The engine call takes an array of pointers to its arguments; with one argument, the
		// address of this single pointer serves as the array. path_value has to stay alive until
		// the call returns.
		const Variant *path_arg = &path_value;
		// Receives the call's own error, which is not passed on: a null result is reported as a
		// path that leads nowhere, whatever the cause.
		Variant::CallError path_error;
		Object *found = visual_script_engine_call(owner, "get_node", &path_arg, 1, path_error);
		if (!found) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Path does not lead Node!";
			return 0;
		}
		*p_outputs[0] = found;
		return 0;
	}
};

class VisualScriptNodeInstanceSceneTree : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		Object *owner = vs_owner_node(instance, r_error, r_error_str);
		if (!owner) {
			return 0;
		}
		// Node's own get_tree: the owner's script may declare one of its own.
		Variant::CallError tree_error;
		Object *tree = visual_script_engine_call(owner, "get_tree", nullptr, 0, tree_error);
		// A null result means the node is not inside an active scene tree; it becomes an error of
		// the step, and the output is left as it was.
		if (!tree) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Attempt to get SceneTree while node is not in the active tree.";
			return 0;
		}
		*p_outputs[0] = tree;
		return 0;
	}
};

class VisualScriptNodeInstanceComment : public VisualScriptNodeInstance {
public:
	// A comment has nothing to run and no output to write; the object only lets the node be
	// instanced like the others.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		return 0;
	}
};

class VisualScriptNodeInstancePreload : public VisualScriptNodeInstance {
public:
	Ref<Resource> preload; // kept alive for as long as the instance lives

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = preload;
		return 0;
	}
};

class VisualScriptNodeInstanceResourcePath : public VisualScriptNodeInstance {
public:
	// Only the text of the path is output; this step loads nothing.
	String path;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = path;
		return 0;
	}
};

class VisualScriptNodeInstanceMathConstant : public VisualScriptNodeInstance {
public:
	float value = 0; // the table value as a 32-bit float
	bool valid = false; // false for a stored value outside the table

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The step goes on after setting the error, so the output still gets a defined number:
		// instance() leaves value at 0 when the choice is outside the table.
		if (!valid) {
			r_error_str = "Invalid constant, pick a valid math constant.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		}
		*p_outputs[0] = value;
		return 0;
	}
};

class VisualScriptNodeInstanceGlobalConstant : public VisualScriptNodeInstance {
public:
	// A position in the global constants table. The value is read from that table at each step,
	// unlike a class constant, which is resolved when the instance is made.
	int index = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The stored position is not checked when set (files keep any int),
		// so it is checked here, before the table is read.
		if (index < 0 || index >= GlobalConstants::get_global_constant_count()) {
			r_error_str = "Invalid constant, pick a valid global constant.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			*p_outputs[0] = 0;
			return 0;
		}
		*p_outputs[0] = GlobalConstants::get_global_constant_value(index);
		return 0;
	}
};

class VisualScriptNodeInstanceClassConstant : public VisualScriptNodeInstance {
public:
	// Resolved from class and constant name in VisualScriptClassConstant::instance, so running the
	// step needs no lookup.
	int value = 0;
	bool valid = false;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!valid) {
			r_error_str = "Invalid constant name, pick a valid class constant.";
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		}
		*p_outputs[0] = value;
		return 0;
	}
};

// Factory for node kinds that need no set-up after creation. The registered name is ignored,
// because the template argument alone decides the type.
template <class T>
Ref<VisualScriptNode> vs_create_node_generic(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

// The operator is a template argument, so each operator gets a plain function of its own and the
// registration can store a function pointer with no extra data.
template <Variant::Operator OP>
Ref<VisualScriptNode> vs_create_op_node(const String &p_name) {
	Ref<VisualScriptOperator> node;
	node.instance();
	node->set_operator(OP);
	return node;
}

template <int... OPS>
void vs_register_op_nodes(std::integer_sequence<int, OPS...>) {
	// The pack expands to one factory per number, so funcs[i] makes the operator whose number is
	// i. The loop can therefore pair it with row i of the table, which relies on the sequence
	// starting at 0 without gaps.
	const VisualScriptNodeRegisterFunc funcs[] = { &vs_create_op_node<Variant::Operator(OPS)>... };
	for (int i = 0; i < int(sizeof(funcs) / sizeof(funcs[0])); i++) {
		VisualScriptLanguage::singleton->add_register_func(vs_operator_rows[i].path, funcs[i]);
	}
}

} // namespace

// ---------------------------------------------------------------------------
// Function entry

int64_t VisualScriptFunction::_argument_index(const String &p_name) {
	// Numbered from 1. Taken one down in 64 bits: to_int saturates a huge
	// negative number, whose predecessor would overflow an int.
	const int number = p_name.get_slicec('_', 1).get_slicec('/', 0).to_int();
	// For "argument_3/type", the part after '_' is "3/type" and the part before '/' is "3", which
	// gives index 2. A number of 0 gives -1, which the callers' index check refuses.
	return int64_t(number) - 1;
}

// Counts come from files and scripts: past this the arguments' table is
// refused rather than grown (a huge count would not fit in memory). The
// editor's range ends far below it.
static const int MAX_FUNCTION_ARGUMENTS = 65535;

// Returns true when the name is one of this node's properties, even if the value was refused, and
// false for names it does not handle.
bool VisualScriptFunction::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	// Tested before the "argument_" prefix, which this name shares; in the other order it would be
	// parsed as an argument entry.
	if (name == "argument_count") {
		int new_argc = p_value;
		if (new_argc > MAX_FUNCTION_ARGUMENTS) {
			ERR_PRINT("An argument count cannot be more than " + itos(MAX_FUNCTION_ARGUMENTS) + " (got " + itos(new_argc) + ").");
		} else {
			// A negative count is refused by the table itself.
			int argc = arguments.size();
			// Only arguments past the old count are filled in, so existing names and types
			// survive. Growing from 1 to 3 adds "arg2" and "arg3", both untyped.
			if (arguments.resize(new_argc) == OK) {
				for (int i = argc; i < new_argc; i++) {
					arguments.write[i].name = "arg" + itos(i + 1);
					arguments.write[i].type = Variant::NIL;
				}
			}
		}
		// Reached after a refused count too, so the notification does not prove that the number of
		// arguments changed.
		ports_changed_notify();
		return true;
	}
	if (name.begins_with("argument_")) {
		int64_t idx = _argument_index(name);
		ERR_FAIL_INDEX_V(idx, arguments.size(), false);
		// Anything after the slash other than "type" or "name" falls through the checks below and
		// ends in false.
		String what = name.get_slicec('/', 1);
		if (what == "type") {
			int type = p_value;
			arguments.write[idx].type = Variant::Type(type);
			ports_changed_notify();
			return true;
		}
		if (what == "name") {
			arguments.write[idx].name = p_value;
			ports_changed_notify();
			return true;
		}
	}
	// The two stack settings and the remote mode do not alter the ports, so unlike the argument
	// settings they are stored without a notification.
	if (name == "stack/stackless") {
		stack_less = p_value;
		return true;
	}
	if (name == "stack/size") {
		stack_size = p_value;
		return true;
	}
	if (name == "rpc/mode") {
		rpc_mode = p_value;
		return true;
	}
	if (name == "sequenced/sequenced") {
		sequenced = p_value;
		ports_changed_notify();
		return true;
	}
	return false;
}

// Mirrors _set name for name, with the same order of tests and the same numbering from 1.
bool VisualScriptFunction::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "argument_count") {
		r_ret = arguments.size();
		return true;
	}
	if (name.begins_with("argument_")) {
		int64_t idx = _argument_index(name);
		ERR_FAIL_INDEX_V(idx, arguments.size(), false);
		String what = name.get_slicec('/', 1);
		if (what == "type") {
			// Given as an int to agree with _get_property_list, which declares the property as an
			// integer with a list of choices.
			r_ret = int(arguments[idx].type);
			return true;
		}
		if (what == "name") {
			r_ret = arguments[idx].name;
			return true;
		}
	}
	if (name == "stack/stackless") {
		r_ret = stack_less;
		return true;
	}
	if (name == "stack/size") {
		r_ret = stack_size;
		return true;
	}
	if (name == "rpc/mode") {
		r_ret = rpc_mode;
		return true;
	}
	if (name == "sequenced/sequenced") {
		r_ret = sequenced;
		return true;
	}
	return false;
}

void VisualScriptFunction::_get_property_list(List<PropertyInfo> *p_list) const {
	// The count comes first, so setting the properties in list order creates the arguments before
	// their types and names are written. The range only guides the editor: _set accepts counts up
	// to MAX_FUNCTION_ARGUMENTS.
	p_list->push_back(PropertyInfo(Variant::INT, "argument_count", PROPERTY_HINT_RANGE, "0,256"));
	String argt = visual_script_type_list_hint();
	for (int i = 0; i < arguments.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "argument_" + itos(i + 1) + "/type", PROPERTY_HINT_ENUM, argt));
		p_list->push_back(PropertyInfo(Variant::STRING, "argument_" + itos(i + 1) + "/name"));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "sequenced/sequenced"));
	// The size is left out of the list while the function is stackless, but _set and _get still
	// answer it, so the stored number is kept for when the flag is turned off again.
	if (!stack_less) {
		p_list->push_back(PropertyInfo(Variant::INT, "stack/size", PROPERTY_HINT_RANGE, "1,100000"));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "stack/stackless"));
	// The stored mode is the position in this list: 0 is Disabled, 1 is Remote, and so on up to 6
	// for Puppet Sync.
	p_list->push_back(PropertyInfo(Variant::INT, "rpc/mode", PROPERTY_HINT_ENUM, "Disabled,Remote,Master,Puppet,Remote Sync,Master Sync,Puppet Sync"));
}

PropertyInfo VisualScriptFunction::get_input_value_port_info(int p_idx) const {
	// A function entry takes no value inputs, so asking for one is an error whatever the index,
	// and an empty description is returned.
	ERR_FAIL_V(PropertyInfo());
}

PropertyInfo VisualScriptFunction::get_output_value_port_info(int p_idx) const {
	// The outputs are the function's arguments seen from inside: port i describes argument i, the
	// same pairing that step uses when it copies values.
	ERR_FAIL_INDEX_V(p_idx, arguments.size(), PropertyInfo());
	PropertyInfo out;
	out.type = arguments[p_idx].type;
	out.name = arguments[p_idx].name;
	out.hint = arguments[p_idx].hint;
	out.hint_string = arguments[p_idx].hint_string;
	return out;
}

String VisualScriptFunction::get_argument_name(int p_argidx) const {
	ERR_FAIL_INDEX_V(p_argidx, arguments.size(), String());
	return arguments[p_argidx].name;
}

Variant::Type VisualScriptFunction::get_argument_type(int p_argidx) const {
	// A bad index prints an error and gives Nil, which is also the type of an untyped argument, so
	// the result alone does not tell the two apart.
	ERR_FAIL_INDEX_V(p_argidx, arguments.size(), Variant::NIL);
	return arguments[p_argidx].type;
}

VisualScriptNodeInstance *VisualScriptFunction::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceFunction *instance = memnew(VisualScriptNodeInstanceFunction);
	instance->node = this;
	instance->instance = p_instance;
	// Fixes the upper limit for step at the moment the instance is built; step compares it with
	// the node's current count on each run.
	instance->argument_count = get_argument_count();
	return instance;
}

// ---------------------------------------------------------------------------
// Member variables

PropertyInfo VisualScriptVariableGet::get_output_value_port_info(int p_idx) const {
	// Worked out at each call from the script's declaration, so no copy of the variable's type is
	// kept here that could go stale.
	return vs_variable_port(this, variable, "value");
}

void VisualScriptVariableGet::set_variable(const StringName &p_variable) {
	// Setting the same name again changes nothing and sends no notification. A new name is not
	// checked against the script: an unknown one gives an untyped port, and the step reports it.
	if (variable == p_variable) {
		return;
	}
	variable = p_variable;
	ports_changed_notify();
}

void VisualScriptVariableGet::_validate_property(PropertyInfo &p_property) const {
	vs_validate_variable_property(this, p_property);
}

VisualScriptNodeInstance *VisualScriptVariableGet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceVariableGet *instance = memnew(VisualScriptNodeInstanceVariableGet);
	// The step object needs the script instance for its variable values and keeps its own copy of
	// the name, so renaming in the node affects only instances made afterwards.
	instance->instance = p_instance;
	instance->variable = variable;
	return instance;
}

void VisualScriptVariableGet::_bind_methods() {
	ClassDB::bind_method("set_variable", &VisualScriptVariableGet::set_variable);
	ClassDB::bind_method("get_variable", &VisualScriptVariableGet::get_variable);
	// Declared as a plain string; _validate_property adds the list of names, which depends on the
	// script the node is in.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_variable", "get_variable");
}

PropertyInfo VisualScriptVariableSet::get_input_value_port_info(int p_idx) const {
	// Typed from the same declaration as the output of the get node, so both ends of a variable
	// agree on type and hints.
	return vs_variable_port(this, variable, "set");
}

void VisualScriptVariableSet::set_variable(const StringName &p_variable) {
	if (variable == p_variable) {
		return;
	}
	variable = p_variable;
	ports_changed_notify();
}

void VisualScriptVariableSet::_validate_property(PropertyInfo &p_property) const {
	vs_validate_variable_property(this, p_property);
}

VisualScriptNodeInstance *VisualScriptVariableSet::instance(VisualScriptInstance *p_instance) {
	// Like the get node's step object, this one finds the variable by name when it runs, so a
	// missing variable does not prevent the instance from being made.
	VisualScriptNodeInstanceVariableSet *instance = memnew(VisualScriptNodeInstanceVariableSet);
	instance->instance = p_instance;
	instance->variable = variable;
	return instance;
}

void VisualScriptVariableSet::_bind_methods() {
	ClassDB::bind_method("set_variable", &VisualScriptVariableSet::set_variable);
	ClassDB::bind_method("get_variable", &VisualScriptVariableSet::get_variable);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_variable", "get_variable");
}

// ---------------------------------------------------------------------------
// Local variables

void VisualScriptLocalVar::set_var_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

void VisualScriptLocalVar::set_var_type(int p_type) {
	// The type is stored as given and is not passed to the step object, which outputs whatever its
	// slot holds without converting it.
	type = Variant::Type(p_type);
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptLocalVar::instance(VisualScriptInstance *p_instance) {
	// The value is not set up here: it lives in the working memory slot that the step object asks
	// for through get_working_memory_size.
	VisualScriptNodeInstanceLocalVar *instance = memnew(VisualScriptNodeInstanceLocalVar);
	instance->instance = p_instance;
	instance->name = name;
	return instance;
}

void VisualScriptLocalVar::_bind_methods() {
	ClassDB::bind_method("set_var_name", &VisualScriptLocalVar::set_var_name);
	ClassDB::bind_method("get_var_name", &VisualScriptLocalVar::get_var_name);
	ClassDB::bind_method("set_var_type", &VisualScriptLocalVar::set_var_type);
	ClassDB::bind_method("get_var_type", &VisualScriptLocalVar::get_var_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_var_name", "get_var_name");
	// The type list starts at Nil, so the chosen position can be cast straight to Variant::Type by
	// set_var_type.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_var_type", "get_var_type");
}

void VisualScriptLocalVarSet::set_var_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

void VisualScriptLocalVarSet::set_var_type(int p_type) {
	// As with the reading node, this is only a description: a value of another type reaching step
	// is stored and passed on unchanged.
	type = Variant::Type(p_type);
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptLocalVarSet::instance(VisualScriptInstance *p_instance) {
	// Takes the name but not the type, in keeping with a step that stores any value.
	VisualScriptNodeInstanceLocalVarSet *instance = memnew(VisualScriptNodeInstanceLocalVarSet);
	instance->instance = p_instance;
	instance->name = name;
	return instance;
}

void VisualScriptLocalVarSet::_bind_methods() {
	ClassDB::bind_method("set_var_name", &VisualScriptLocalVarSet::set_var_name);
	ClassDB::bind_method("get_var_name", &VisualScriptLocalVarSet::get_var_name);
	ClassDB::bind_method("set_var_type", &VisualScriptLocalVarSet::set_var_type);
	ClassDB::bind_method("get_var_type", &VisualScriptLocalVarSet::get_var_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_var_name", "get_var_name");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_var_type", "get_var_type");
}

// ---------------------------------------------------------------------------
// Operator and select

int VisualScriptOperator::get_input_value_port_count() const {
	// Changing the operator can thus add or remove port B, which is one reason set_operator sends
	// a port notification.
	return vs_operator_is_unary(op) ? 1 : 2;
}

PropertyInfo VisualScriptOperator::get_input_value_port_info(int p_idx) const {
	// Checked against 2, not against the port count, so index 1 of a unary operator is answered
	// from its row without an error.
	ERR_FAIL_INDEX_V(p_idx, 2, PropertyInfo());
	// Remainder gives Int for A and B whatever the node's "type" says; Add has VS_ANY in its row
	// and so gives the "type" setting.
	Variant::Type t = p_idx == 0 ? vs_operator_rows[op].in_a : vs_operator_rows[op].in_b;
	return PropertyInfo(t == Variant::NIL ? typed : t, p_idx == 0 ? "A" : "B");
}

PropertyInfo VisualScriptOperator::get_output_value_port_info(int p_idx) const {
	// Comparisons have Bool here even though their inputs are open, so Less Than outputs Bool for
	// any setting of "type".
	Variant::Type t = vs_operator_rows[op].out;
	return PropertyInfo(t == Variant::NIL ? typed : t, "");
}

String VisualScriptOperator::get_caption() const {
	// Indexed without a check; set_operator keeps the number inside the table.
	return String(vs_operator_rows[op].caption);
}

void VisualScriptOperator::set_operator(int p_op) {
	// The operator indexes the operator tables: one past them would be read out of bounds.
	ERR_FAIL_INDEX(p_op, int(Variant::OP_MAX));
	if (op == p_op) {
		return;
	}
	op = Variant::Operator(p_op);
	ports_changed_notify();
}

void VisualScriptOperator::set_typed(int p_type) {
	// The setting shows only on ports whose row entry is VS_ANY. It does not reach the step
	// object, so evaluation goes by the actual operand types.
	if (typed == p_type) {
		return;
	}
	typed = Variant::Type(p_type);
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptOperator::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceOperator *instance = memnew(VisualScriptNodeInstanceOperator);
	// Taken from the port count rather than tested separately, so the step cannot expect a second
	// input that the node does not offer.
	instance->unary = get_input_value_port_count() == 1;
	instance->op = op;
	return instance;
}

void VisualScriptOperator::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualScriptOperator::set_operator);
	ClassDB::bind_method("get_operator", &VisualScriptOperator::get_operator);
	ClassDB::bind_method("set_typed", &VisualScriptOperator::set_typed);
	ClassDB::bind_method("get_typed", &VisualScriptOperator::get_typed);

	// Joined in row order, which makes the position chosen in the editor equal to the operator
	// number that set_operator stores.
	String ops;
	for (int i = 0; i < Variant::OP_MAX; i++) {
		if (i > 0) {
			ops += ",";
		}
		ops += vs_operator_rows[i].label;
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, ops), "set_operator", "get_operator");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_typed", "get_typed");
}

PropertyInfo VisualScriptSelect::get_input_value_port_info(int p_idx) const {
	// The order is relied on by the step: 0 is the condition, 1 the value for true and 2 the value
	// for false.
	if (p_idx == 0) {
		return PropertyInfo(Variant::BOOL, "cond");
	}
	return PropertyInfo(typed, p_idx == 1 ? "a" : "b");
}

void VisualScriptSelect::set_typed(int p_type) {
	if (typed == p_type) {
		return;
	}
	// Describes ports "a" and "b"; the condition stays Bool. The step copies the chosen value
	// without converting it to this type.
	typed = Variant::Type(p_type);
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptSelect::instance(VisualScriptInstance *p_instance) {
	// The step object gets no data: the only setting here, the type, concerns the ports.
	return memnew(VisualScriptNodeInstanceSelect);
}

void VisualScriptSelect::_bind_methods() {
	ClassDB::bind_method("set_typed", &VisualScriptSelect::set_typed);
	ClassDB::bind_method("get_typed", &VisualScriptSelect::get_typed);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_typed", "get_typed");
}

// ---------------------------------------------------------------------------
// Constants

void VisualScriptConstant::set_constant_type(int p_type) {
	// The early return matters beyond saving a notification: going on would replace the stored
	// value with a default even though the type is the same.
	if (type == p_type) {
		return;
	}
	type = Variant::Type(p_type);
	Variant::CallError ce;
	// Constructing with no arguments gives the default of the new type, so the old value is lost.
	// When both are set, the type must therefore come before the value.
	value = Variant::construct(type, nullptr, 0, ce);
	ports_changed_notify();
}

void VisualScriptConstant::set_constant_value(Variant p_value) {
	// An equal value sends no notification. A different one is stored without being compared with
	// the declared type.
	if (value == p_value) {
		return;
	}
	value = p_value;
	ports_changed_notify();
}

void VisualScriptConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "value") {
		// The property is bound without a type; giving it the chosen one lets the editor offer a
		// fitting field. For Nil there is nothing to edit, and a usage of 0 takes the property out
		// of both the editor and saved files.
		p_property.type = type;
		if (type == Variant::NIL) {
			p_property.usage = 0;
		}
	}
}

VisualScriptNodeInstance *VisualScriptConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceConstant *instance = memnew(VisualScriptNodeInstanceConstant);
	instance->constant = value;
	return instance;
}

void VisualScriptConstant::_bind_methods() {
	ClassDB::bind_method("set_constant_type", &VisualScriptConstant::set_constant_type);
	ClassDB::bind_method("get_constant_type", &VisualScriptConstant::get_constant_type);
	ClassDB::bind_method("set_constant_value", &VisualScriptConstant::set_constant_value);
	ClassDB::bind_method("get_constant_value", &VisualScriptConstant::get_constant_value);
	// Listed before "value" because set_constant_type resets the value; restoring the properties
	// in the other order would lose it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint("Null")), "set_constant_type", "get_constant_type");
	// PROPERTY_USAGE_NIL_IS_VARIANT tells readers of the property that Nil here means a value of
	// any type, not the absence of one.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "value", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT), "set_constant_value", "get_constant_value");
}

String VisualScriptBasicTypeConstant::get_text() const {
	// With no constant chosen only the type's name is shown, without a trailing dot.
	if (name == StringName()) {
		return Variant::get_type_name(type);
	}
	return Variant::get_type_name(type) + "." + String(name);
}

void VisualScriptBasicTypeConstant::set_basic_type(int p_type) {
	type = Variant::Type(p_type);
	List<StringName> constants;
	Variant::get_constants_for_type(type, &constants);
	// Keeps the current name if the new type also lists it, so a chosen "ZERO" survives a change
	// to another type that has a "ZERO". Otherwise the first listed constant is taken, or none
	// when the type has no constants.
	bool listed = false;
	for (List<StringName>::Element *E = constants.front(); E; E = E->next()) {
		listed = listed || E->get() == name;
	}
	if (constants.empty()) {
		name = StringName();
	} else if (!listed) {
		name = constants.front()->get();
	}
	ports_changed_notify();
}

void VisualScriptBasicTypeConstant::set_basic_type_constant(const StringName &p_which) {
	// Stored without a check against the type's constants; a wrong name shows up as an error when
	// the step runs.
	name = p_which;
	ports_changed_notify();
}

void VisualScriptBasicTypeConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "constant") {
		return;
	}
	List<StringName> constants;
	Variant::get_constants_for_type(type, &constants);
	// A type without constants has nothing to choose from, so the property is taken out of the
	// editor and out of saved files.
	if (constants.empty()) {
		p_property.usage = 0;
		return;
	}
	String hint;
	for (List<StringName>::Element *E = constants.front(); E; E = E->next()) {
		if (hint != String()) {
			hint += ",";
		}
		hint += String(E->get());
	}
	// Only the choices are filled in; the enum hint itself is already given where the property is
	// bound.
	p_property.hint_string = hint;
}

VisualScriptNodeInstance *VisualScriptBasicTypeConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceBasicTypeConstant *instance = memnew(VisualScriptNodeInstanceBasicTypeConstant);
	// The lookup happens once, here, and also fills the valid flag that the step checks. Changing
	// the node afterwards does not affect this instance.
	instance->value = Variant::get_constant_value(type, name, &instance->valid);
	return instance;
}

void VisualScriptBasicTypeConstant::_bind_methods() {
	ClassDB::bind_method("set_basic_type", &VisualScriptBasicTypeConstant::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptBasicTypeConstant::get_basic_type);
	ClassDB::bind_method("set_basic_type_constant", &VisualScriptBasicTypeConstant::set_basic_type_constant);
	ClassDB::bind_method("get_basic_type_constant", &VisualScriptBasicTypeConstant::get_basic_type_constant);
	// Listed before "constant" on purpose of order: set_basic_type may replace the constant's
	// name, so a name restored afterwards is the one that stays.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, visual_script_type_list_hint("Null")), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant", PROPERTY_HINT_ENUM, ""), "set_basic_type_constant", "get_basic_type_constant");
}

// ---------------------------------------------------------------------------
// Indexing

VisualScriptNodeInstance *VisualScriptIndexGet::instance(VisualScriptInstance *p_instance) {
	// Base and index both arrive through the input ports, so there is nothing to copy from the
	// node.
	return memnew(VisualScriptNodeInstanceIndexGet);
}

VisualScriptNodeInstance *VisualScriptIndexSet::instance(VisualScriptInstance *p_instance) {
	// Needs no data from the node either: base, index and value are all inputs.
	return memnew(VisualScriptNodeInstanceIndexSet);
}

// ---------------------------------------------------------------------------
// Self, scene node and scene tree

PropertyInfo VisualScriptSelf::get_output_value_port_info(int p_idx) const {
	Ref<VisualScript> vs = get_visual_script();
	// The port carries the class the script extends as its name, or "instance" while the node is
	// outside a script.
	return PropertyInfo(Variant::OBJECT, vs.is_valid() ? String(vs->get_instance_base_type()) : String("instance"));
}

VisualScriptNode::TypeGuess VisualScriptSelf::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess tg;
	tg.type = Variant::OBJECT;
	// The broadest guess, used while the node is in no script. Inside one it narrows to the
	// script's base type and also carries the script itself.
	tg.class_name = "Object";
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		tg.class_name = vs->get_instance_base_type();
		tg.script = vs;
	}
	return tg;
}

VisualScriptNodeInstance *VisualScriptSelf::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSelf *instance = memnew(VisualScriptNodeInstanceSelf);
	// The step asks this script instance for its owner, so each running object outputs itself even
	// though the node is shared by the script.
	instance->instance = p_instance;
	return instance;
}

PropertyInfo VisualScriptSceneNode::get_output_value_port_info(int p_idx) const {
	// simplify changes the path in place, so it is applied to a copy used for display; the stored
	// path, which the step resolves, stays as it was entered.
	NodePath shown = path;
	shown.simplify();
	return PropertyInfo(Variant::OBJECT, String(shown));
}

VisualScriptNode::TypeGuess VisualScriptSceneNode::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess tg;
	tg.type = Variant::OBJECT;
	// The path is followed only when the step runs, so nothing narrower than Node can be promised
	// here.
	tg.class_name = "Node";
	return tg;
}

void VisualScriptSceneNode::set_node_path(const NodePath &p_path) {
	// Always notified: the output port is named after the path.
	path = p_path;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptSceneNode::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSceneNode *instance = memnew(VisualScriptNodeInstanceSceneNode);
	instance->instance = p_instance;
	// The path is copied, but it is resolved again at each step, relative to the object that is
	// running then.
	instance->path = path;
	return instance;
}

void VisualScriptSceneNode::_bind_methods() {
	ClassDB::bind_method("set_node_path", &VisualScriptSceneNode::set_node_path);
	ClassDB::bind_method("get_node_path", &VisualScriptSceneNode::get_node_path);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", PropertyHint(25)), "set_node_path", "get_node_path");
}

VisualScriptNode::TypeGuess VisualScriptSceneTree::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess tg;
	tg.type = Variant::OBJECT;
	// A fixed guess: the step outputs only what the owner's get_tree returns, and fails when that
	// is null.
	tg.class_name = "SceneTree";
	return tg;
}

VisualScriptNodeInstance *VisualScriptSceneTree::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSceneTree *instance = memnew(VisualScriptNodeInstanceSceneTree);
	// Gives the step access to the running object, from which the tree is reached.
	instance->instance = p_instance;
	return instance;
}

// ---------------------------------------------------------------------------
// Comment

void VisualScriptComment::set_title(const String &p_title) {
	// The three comment setters skip the notification when the value is unchanged. They do notify
	// for a change, although a comment's text and size do not alter what a script does.
	if (title == p_title) {
		return;
	}
	title = p_title;
	ports_changed_notify();
}

void VisualScriptComment::set_description(const String &p_description) {
	if (description == p_description) {
		return;
	}
	description = p_description;
	ports_changed_notify();
}

void VisualScriptComment::set_size(const Size2 &p_size) {
	if (size == p_size) {
		return;
	}
	size = p_size;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptComment::instance(VisualScriptInstance *p_instance) {
	// Title, description and size matter only in the editor, so none of them is handed over.
	return memnew(VisualScriptNodeInstanceComment);
}

void VisualScriptComment::_bind_methods() {
	ClassDB::bind_method("set_title", &VisualScriptComment::set_title);
	ClassDB::bind_method("get_title", &VisualScriptComment::get_title);
	ClassDB::bind_method("set_description", &VisualScriptComment::set_description);
	ClassDB::bind_method("get_description", &VisualScriptComment::get_description);
	ClassDB::bind_method("set_size", &VisualScriptComment::set_size);
	ClassDB::bind_method("get_size", &VisualScriptComment::get_size);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "title"), "set_title", "get_title");
	// The multiline hint gives the description a larger text field than the title has.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "description", PROPERTY_HINT_MULTILINE_TEXT), "set_description", "get_description");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}

// ---------------------------------------------------------------------------
// Preload and resource path

PropertyInfo VisualScriptPreload::get_output_value_port_info(int p_idx) const {
	PropertyInfo pinfo(Variant::OBJECT, "<empty>");
	// Returns before preload is dereferenced; the port is then labelled "<empty>" and has no class
	// hint.
	if (preload.is_null()) {
		return pinfo;
	}
	pinfo.hint = PROPERTY_HINT_RESOURCE_TYPE;
	pinfo.hint_string = preload->get_class();
	String path = preload->get_path();
	if (path.begins_with("res://") && path.find("::") == -1) {
		pinfo.name = path;
	} else if (preload->get_name() != String()) {
		pinfo.name = preload->get_name();
	} else {
		pinfo.name = preload->get_class();
	}
	return pinfo;
}

void VisualScriptPreload::set_preload(const Ref<Resource> &p_preload) {
	// Compares the references, not the contents: another resource with equal data counts as a
	// change.
	if (p_preload == preload) {
		return;
	}
	preload = p_preload;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptPreload::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstancePreload *instance = memnew(VisualScriptNodeInstancePreload);
	// The step object takes a reference of its own, so giving the node another resource later does
	// not free the one a running instance outputs.
	instance->preload = preload;
	return instance;
}

void VisualScriptPreload::_bind_methods() {
	ClassDB::bind_method("set_preload", &VisualScriptPreload::set_preload);
	ClassDB::bind_method("get_preload", &VisualScriptPreload::get_preload);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_preload", "get_preload");
}

void VisualScriptResourcePath::set_resource_path(const String &p_path) {
	// Always notified: the output port is named after the path.
	path = p_path;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptResourcePath::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceResourcePath *instance = memnew(VisualScriptNodeInstanceResourcePath);
	// Copied as text when the instance is made; a path set on the node later reaches only new
	// instances.
	instance->path = path;
	return instance;
}

void VisualScriptResourcePath::_bind_methods() {
	ClassDB::bind_method("set_resource_path", &VisualScriptResourcePath::set_resource_path);
	ClassDB::bind_method("get_resource_path", &VisualScriptResourcePath::get_resource_path);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "path", PROPERTY_HINT_FILE), "set_resource_path", "get_resource_path");
}

// ---------------------------------------------------------------------------
// Math, global and class constants

const char *VisualScriptMathConstant::const_name[MATH_CONSTANT_MAX] = {
	"One",
	"PI",
	"PI/2",
	"TAU",
	"E",
	"Sqrt2",
	"INF",
	"NAN",
};

// Must keep the order of const_name and of the enum, since one number indexes both tables. A shift
// in one of them would show one constant's name on the port and output another's value.
double VisualScriptMathConstant::const_value[MATH_CONSTANT_MAX] = {
	1.0,
	3.141592653589793,
	1.5707963267948966,
	6.283185307179586,
	2.718281828459045,
	std::sqrt(2.0),
	std::numeric_limits<double>::infinity(),
	std::numeric_limits<double>::quiet_NaN(),
};

// The comparison is made on ints because the stored value may lie outside the enum. With the 8
// constants of the tables, 0 to 7 pass, while -1 and 8 do not.
bool VisualScriptMathConstant::_in_table() const {
	return int(constant) >= 0 && int(constant) < int(MATH_CONSTANT_MAX);
}

PropertyInfo VisualScriptMathConstant::get_output_value_port_info(int p_idx) const {
	// Outside the table the port is still a real number, but without a name, as const_name must
	// not be read there.
	return PropertyInfo(Variant::REAL, _in_table() ? const_name[constant] : "");
}

void VisualScriptMathConstant::set_math_constant(int p_which) {
	// Kept as given, so a saved script keeps what it holds; the readers
	// below check it against the tables.
	constant = MathConstant(p_which);
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptMathConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceMathConstant *instance = memnew(VisualScriptNodeInstanceMathConstant);
	instance->valid = _in_table();
	// The table is read only after the check. The value is narrowed to a float, so PI goes on as
	// about 3.1415927 instead of its full double precision.
	instance->value = instance->valid ? float(const_value[constant]) : 0.0f;
	return instance;
}

void VisualScriptMathConstant::_bind_methods() {
	ClassDB::bind_method("set_math_constant", &VisualScriptMathConstant::set_math_constant);
	ClassDB::bind_method("get_math_constant", &VisualScriptMathConstant::get_math_constant);
	// Built from the same table that names the port, so the editor's choices and the port agree,
	// and the position chosen is the index stored.
	String hint;
	for (int i = 0; i < MATH_CONSTANT_MAX; i++) {
		if (i > 0) {
			hint += ",";
		}
		hint += const_name[i];
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "constant", PROPERTY_HINT_ENUM, hint), "set_math_constant", "get_math_constant");
	static const char *names[] = { "MATH_CONSTANT_ONE", "MATH_CONSTANT_PI", "MATH_CONSTANT_HALF_PI", "MATH_CONSTANT_TAU", "MATH_CONSTANT_E", "MATH_CONSTANT_SQRT2", "MATH_CONSTANT_INF", "MATH_CONSTANT_NAN", "MATH_CONSTANT_MAX" };
	// Runs up to and including MATH_CONSTANT_MAX, because the count itself is exposed to scripts
	// as a constant. The names array needs one more entry than the value tables for this: 9 names
	// for the numbers 0 to 8.
	for (int i = 0; i <= MATH_CONSTANT_MAX; i++) {
		ClassDB::bind_integer_constant(get_class_cstr_static(), "", names[i], i);
	}
}

PropertyInfo VisualScriptGlobalConstant::get_output_value_port_info(int p_idx) const {
	// Guards the name lookup, as a stored position may be negative or past the end; the port is
	// then an unnamed integer.
	if (index < 0 || index >= GlobalConstants::get_global_constant_count()) {
		return PropertyInfo(Variant::INT, "");
	}
	return PropertyInfo(Variant::INT, GlobalConstants::get_global_constant_name(index));
}

void VisualScriptGlobalConstant::set_global_constant(int p_which) {
	// Kept as given, so a saved script keeps what it holds; the port info
	// and the step check it against the table.
	index = p_which;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptGlobalConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceGlobalConstant *instance = memnew(VisualScriptNodeInstanceGlobalConstant);
	// Passed on unchecked; the step tests the position before it reads the table.
	instance->index = index;
	return instance;
}

void VisualScriptGlobalConstant::_bind_methods() {
	ClassDB::bind_method("set_global_constant", &VisualScriptGlobalConstant::set_global_constant);
	ClassDB::bind_method("get_global_constant", &VisualScriptGlobalConstant::get_global_constant);
	// The names are joined in table order, so the position picked is the index to store. The text
	// is made when the class is bound and so covers the constants in the table at that time.
	String hint;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		if (i > 0) {
			hint += ",";
		}
		hint += GlobalConstants::get_global_constant_name(i);
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "constant", PROPERTY_HINT_ENUM, hint), "set_global_constant", "get_global_constant");
}

PropertyInfo VisualScriptClassConstant::get_output_value_port_info(int p_idx) const {
	// The port shows the class alone until a constant is chosen, then the class and constant
	// joined by a dot.
	if (name == StringName()) {
		return PropertyInfo(Variant::INT, String(base_type));
	}
	return PropertyInfo(Variant::INT, String(base_type) + "." + String(name));
}

void VisualScriptClassConstant::set_class_constant(const StringName &p_which) {
	// Not checked against the class; an unknown name is found out by the lookup in instance() and
	// reported by the step.
	name = p_which;
	ports_changed_notify();
}

void VisualScriptClassConstant::set_base_type(const StringName &p_which) {
	base_type = p_which;
	List<String> constants;
	ClassDB::get_integer_constant_list(base_type, &constants, true);
	// The name chosen before is kept if the new class lists it too; otherwise the first constant
	// of the list replaces it, or no name when the list is empty. The list holds String values,
	// hence the conversion for the comparison.
	bool listed = false;
	for (List<String>::Element *E = constants.front(); E; E = E->next()) {
		listed = listed || E->get() == String(name);
	}
	if (constants.empty()) {
		name = StringName();
	} else if (!listed) {
		name = constants.front()->get();
	}
	ports_changed_notify();
}

void VisualScriptClassConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "constant") {
		return;
	}
	List<String> constants;
	ClassDB::get_integer_constant_list(base_type, &constants, true);
	String hint;
	for (List<String>::Element *E = constants.front(); E; E = E->next()) {
		if (hint != String()) {
			hint += ",";
		}
		hint += E->get();
	}
	// Unlike the built-in type node, a class without constants keeps the property visible, just
	// with no choices.
	p_property.hint_string = hint;
}

VisualScriptNodeInstance *VisualScriptClassConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceClassConstant *instance = memnew(VisualScriptNodeInstanceClassConstant);
	// Resolves the number now and records in valid whether the class has such a constant, so an
	// unknown name becomes an error at the step and not here.
	instance->value = ClassDB::get_integer_constant(base_type, name, &instance->valid);
	return instance;
}

void VisualScriptClassConstant::_bind_methods() {
	ClassDB::bind_method("set_class_constant", &VisualScriptClassConstant::set_class_constant);
	ClassDB::bind_method("get_class_constant", &VisualScriptClassConstant::get_class_constant);
	ClassDB::bind_method("set_base_type", &VisualScriptClassConstant::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptClassConstant::get_base_type);
	// The class is listed before the constant because set_base_type may overwrite the constant's
	// name; set in this order, the restored name wins.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant", PROPERTY_HINT_ENUM, ""), "set_class_constant", "get_class_constant");
}

// ---------------------------------------------------------------------------

void register_visual_script_nodes() {
	// The language singleton must exist before this runs, as it is used straight away. The
	// function entry node is not among the names registered here.
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	lang->add_register_func("data/set_variable", &vs_create_node_generic<VisualScriptVariableSet>);
	lang->add_register_func("data/get_variable", &vs_create_node_generic<VisualScriptVariableGet>);
	lang->add_register_func("data/scene_node", &vs_create_node_generic<VisualScriptSceneNode>);
	lang->add_register_func("data/scene_tree", &vs_create_node_generic<VisualScriptSceneTree>);
	lang->add_register_func("data/resource_path", &vs_create_node_generic<VisualScriptResourcePath>);
	lang->add_register_func("data/self", &vs_create_node_generic<VisualScriptSelf>);
	lang->add_register_func("data/comment", &vs_create_node_generic<VisualScriptComment>);
	lang->add_register_func("data/get_local_variable", &vs_create_node_generic<VisualScriptLocalVar>);
	lang->add_register_func("data/set_local_variable", &vs_create_node_generic<VisualScriptLocalVarSet>);
	lang->add_register_func("data/preload", &vs_create_node_generic<VisualScriptPreload>);
	lang->add_register_func("constants/constant", &vs_create_node_generic<VisualScriptConstant>);
	lang->add_register_func("constants/math_constant", &vs_create_node_generic<VisualScriptMathConstant>);
	lang->add_register_func("constants/class_constant", &vs_create_node_generic<VisualScriptClassConstant>);
	lang->add_register_func("constants/global_constant", &vs_create_node_generic<VisualScriptGlobalConstant>);
	lang->add_register_func("constants/basic_type_constant", &vs_create_node_generic<VisualScriptBasicTypeConstant>);
	lang->add_register_func("index/get_index", &vs_create_node_generic<VisualScriptIndexGet>);
	lang->add_register_func("index/set_index", &vs_create_node_generic<VisualScriptIndexSet>);
	// Generates the numbers 0 to OP_MAX - 1, so each operator of the table gets its own factory
	// and path.
	vs_register_op_nodes(std::make_integer_sequence<int, Variant::OP_MAX>());
	// Registered apart from the operators although its path sits among them: it is a node class of
	// its own and has no Variant operator behind it.
	lang->add_register_func("operators/logic/select", &vs_create_node_generic<VisualScriptSelect>);
}
