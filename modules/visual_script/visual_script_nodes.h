/*
 * Describes graph nodes to the editor and the runner: the port overrides tell how a node may be
 * wired, and instance() makes the object that does its work for one script instance. Nodes that
 * only supply a value have no sequence ports, so they run for whoever is wired to their output;
 * the three setters have one sequence way in and one out, and the function entry has only a way
 * out. Settings live in plain fields, changed through setters or, for the function entry, through
 * dynamic properties. Several port counts, types and labels are worked out from those fields on
 * the call, so changing a setting can change the node's shape or look.
 */
#ifndef QV_VISUAL_SCRIPT_NODES_H
#define QV_VISUAL_SCRIPT_NODES_H

// The data nodes of visual scripts: the function entry, local variables,
// operators and select, and the registration of their creator names.

#include "core/string/node_path.h"
#include "modules/visual_script/visual_script.h"

// "Any" (or p_first) then every type name from bool on: the enumeration
// hint of properties holding a Variant type, whose index is the type.
String visual_script_type_list_hint(const char *p_first = "Any");

// The function entry: declares the arguments and the call settings; all
// its settings are dynamic properties.
class VisualScriptFunction : public VisualScriptNode {
	QVCLASS(VisualScriptFunction, VisualScriptNode);

public:
	// One declared argument. The entry shows one output value port per element of arguments, so
	// adding or removing an Argument changes the node's port count.
	struct Argument {
		String name;
		// NIL stands for "Any", the first entry of the type list hint. The index in that list is
		// the type: 0 is NIL, 1 is bool.
		Variant::Type type = Variant::NIL;
		PropertyHint hint = PROPERTY_HINT_NONE;
		// Goes with hint and has a meaning only together with it, so the two should be changed as
		// a pair.
		String hint_string;
	};

private:
	// Order matters: arguments are addressed by position, both in the property names and in the
	// getters that take p_argidx.
	Vector<Argument> arguments;
	// The call settings from here on are private and have no public setters. They change through
	// _set, while the getters below hand them to other code.
	bool stack_less = false;
	int stack_size = 256;
	int rpc_mode = 0; // the multiplayer layer's RPCMode
	// On by default, unlike stack_less, so a function that sets neither of them is sequenced and
	// keeps a stack size of 256.
	bool sequenced = true;

	// The argument index a property name "argument_N/..." addresses.
	static int64_t _argument_index(const String &p_name);

protected:
	// These three hooks make up the dynamic properties and must agree on the names. A name that is
	// listed but not handled by both _set and _get would show up as a property that cannot be
	// stored or read back.
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// The list depends on the current arguments: the "argument_N/..." names exist for the
	// arguments there are, so a change in their number makes an earlier list out of date.
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// One way out and no way in: a sequence can start here, but no other node can lead into the
	// entry.
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	// Seen from inside the function, the arguments are values that come out of the entry. With
	// three arguments the ports are 0 to 2; with none there is no value port.
	int get_output_value_port_count() const override { return arguments.size(); }
	// Has no valid index to answer for, since the input value port count is 0; it is here to
	// complete the port interface.
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Function"; }
	// The shown text is the node's own name from get_name(), so there is no separate field for it
	// to keep in step.
	String get_text() const override { return get_name(); }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Equals the output value port count, as both return arguments.size(). Valid p_argidx values
	// below run from 0 to this count minus one.
	int get_argument_count() const { return arguments.size(); }
	String get_argument_name(int p_argidx) const;
	Variant::Type get_argument_type(int p_argidx) const;
	bool is_stack_less() const { return stack_less; }
	int get_stack_size() const { return stack_size; }
	int get_rpc_mode() const { return rpc_mode; }
	bool is_sequenced() const { return sequenced; }

	// Empty because the member initialisers supply the defaults; a new entry has no arguments.
	VisualScriptFunction() {}
};

// Member variables of the running object, looked up by name at run time.
class VisualScriptVariableGet : public VisualScriptNode {
	QVCLASS(VisualScriptVariableGet, VisualScriptNode);

	// Empty until set_variable() is called. It is a name and not a link to the variable, so
	// renaming the variable elsewhere does not change this field.
	StringName variable;

protected:
	// Takes the descriptor by non-const reference, so what is offered for a property can be
	// adjusted. As a const method it cannot alter the node's own settings while doing so.
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	// With no sequence ports the node cannot be a step of a sequence. Its value is had through the
	// single output value port.
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	// Built anew on each call, so it follows the setting: the variable "health" gives "Get
	// health", and an unset name leaves just "Get ".
	String get_caption() const override { return "Get " + String(variable); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_variable(const StringName &p_variable);
	StringName get_variable() const { return variable; }

	VisualScriptVariableGet() {}
};

// The writing counterpart of VisualScriptVariableGet. Writing is an effect that must happen at a
// definite moment, so this node is a step with a sequence way in and out. It takes the new value
// on its one input and gives none back; reading the variable afterwards takes a get node.
class VisualScriptVariableSet : public VisualScriptNode {
	QVCLASS(VisualScriptVariableSet, VisualScriptNode);

	// Separate from the field of the same name in the get node: a getter and a setter for one
	// variable agree only if both were given the same name.
	StringName variable;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Set " + String(variable); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_variable(const StringName &p_variable);
	StringName get_variable() const { return variable; }

	VisualScriptVariableSet() {}
};

// Reads a variable of the running function by name. The class holds no reference to the node that
// writes the variable; what ties it to a VisualScriptLocalVarSet is an equal name, so renaming one
// of them means renaming the other too.
class VisualScriptLocalVar : public VisualScriptNode {
	QVCLASS(VisualScriptLocalVar, VisualScriptNode);

	// The same default as in VisualScriptLocalVarSet, so a freshly made reader and writer already
	// name the same variable.
	StringName name = "new_local";
	// Declared here on its own and not taken from the writer. NIL leaves the port open to any
	// type.
	Variant::Type type = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The variable's name doubles as the port label: with type INT and name "count" the port reads
	// as an int called "count". p_idx is not looked at, as there is just one port.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, String(name)); }
	String get_caption() const override { return "Get Local Var"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_var_name(const StringName &p_name);
	StringName get_var_name() const { return name; }
	// Takes an int because the property holds an index into the type list, which is the type's
	// number; get_var_type() gives it back as the enum.
	void set_var_type(int p_type);
	Variant::Type get_var_type() const { return type; }

	VisualScriptLocalVar() {}
};

// Writes a local variable as a step of a sequence and also offers the value on an output, unlike
// the member variable setter. A following node can thus use the value without a separate reader.
class VisualScriptLocalVarSet : public VisualScriptNode {
	QVCLASS(VisualScriptLocalVarSet, VisualScriptNode);

	StringName name = "new_local";
	// Used for both the "set" input and the "get" output, so one setting keeps the two ports at
	// the same type.
	Variant::Type type = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(type, "set"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, "get"); }
	String get_caption() const override { return "Set Local Var"; }
	// Shows the variable's name below the fixed caption; the reader shows it as its port label
	// instead.
	String get_text() const override { return name; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_var_name(const StringName &p_name);
	StringName get_var_name() const { return name; }
	void set_var_type(int p_type);
	Variant::Type get_var_type() const { return type; }

	VisualScriptLocalVarSet() {}
};

// Applies one Variant operator to its inputs and gives the result as a value. Two settings shape
// it: op picks the operation, and typed the type its ports are declared for.
class VisualScriptOperator : public VisualScriptNode {
	QVCLASS(VisualScriptOperator, VisualScriptNode);

	// NIL, the default, means the operands are not tied to one type.
	Variant::Type typed = Variant::NIL;
	// A new node adds. Addition takes two operands, which is the starting shape of the node.
	Variant::Operator op = Variant::OP_ADD;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// Not a constant as in the other nodes here, because operators differ in arity: addition takes
	// two operands, a negation one. Changing op can therefore remove a port that a connection
	// uses.
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Operators outside the table (from a file) are refused.
	void set_operator(int p_op);
	Variant::Operator get_operator() const { return op; }
	void set_typed(int p_type);
	Variant::Type get_typed() const { return typed; }

	VisualScriptOperator() {}
};

// Picks between two values by a condition, as a value node: it chooses data and does not branch
// the sequence. With a = 1 and b = 2, a true condition gives 1 and a false one gives 2.
class VisualScriptSelect : public VisualScriptNode {
	QVCLASS(VisualScriptSelect, VisualScriptNode);

	// The declared type of the result; NIL leaves it open.
	Variant::Type typed = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// The condition and the two candidates; the count stays 3 whatever typed is.
	int get_input_value_port_count() const override { return 3; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(typed, "out"); }
	String get_caption() const override { return "Select"; }
	String get_text() const override { return "a if cond, else b"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_typed(int p_type);
	Variant::Type get_typed() const { return typed; }

	VisualScriptSelect() {}
};

// Holds only as long as the fields of Argument can be moved as raw bytes. A new field that keeps a
// pointer into its own object would break that. The line must also follow the class, since it
// names a type nested in it.
DECLARE_RELOCATABLE(VisualScriptFunction::Argument); // two Strings and two ints

// A literal value of a chosen type.
class VisualScriptConstant : public VisualScriptNode {
	QVCLASS(VisualScriptConstant, VisualScriptNode);

	// Declares the output port's type, while value is what is given out. The two can differ, so
	// code that reads value should go by the Variant's own type.
	Variant::Type type = Variant::NIL;
	Variant value; // not forced to type: setting the type resets it

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The label is the value as text, so the constant can be read off the graph: the int 5 gives
	// an int port labelled "5".
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, String(value)); }
	String get_caption() const override { return "Constant"; }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Must be called before set_constant_value(), because it resets the value. Setting 5 first and
	// the type second loses the 5; the same order matters when stored properties are put back one
	// by one.
	void set_constant_type(int p_type);
	Variant::Type get_constant_type() const { return type; }
	void set_constant_value(Variant p_value);
	Variant get_constant_value() const { return value; }

	VisualScriptConstant() {}
};

// A named constant of a built-in type (Vector2.ZERO...).
class VisualScriptBasicTypeConstant : public VisualScriptNode {
	QVCLASS(VisualScriptBasicTypeConstant, VisualScriptNode);

	Variant::Type type = Variant::NIL;
	// Has a meaning only together with type: several built-in types can have a constant of the
	// same name, as ZERO in Vector2 and Vector3.
	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The label stays "value" whatever constant is chosen; the choice itself is shown through
	// get_text().
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, "value"); }
	String get_caption() const override { return "Basic Constant"; }
	String get_text() const override;
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Type and name form a pair, so after a change of type the name has to be one that the new
	// type knows.
	void set_basic_type(int p_type);
	Variant::Type get_basic_type() const { return type; }
	void set_basic_type_constant(const StringName &p_which);
	StringName get_basic_type_constant() const { return name; }

	VisualScriptBasicTypeConstant() {}
};

// Reads element "index" of "base".
class VisualScriptIndexGet : public VisualScriptNode {
	QVCLASS(VisualScriptIndexGet, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 2; }
	int get_output_value_port_count() const override { return 1; }
	// Port 0 is the base, the other one the index. Both are declared NIL, as the base may be any
	// kind of container and the index type depends on it: an int for an array, any key for a
	// dictionary.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, p_idx == 0 ? "base" : "index"); }
	// An empty description, that is, no name and no fixed type: what comes out depends on the base
	// met at run time.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Get Index"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptIndexGet() {}
};

// Writes "value" as element "index" of (a copy of) "base".
class VisualScriptIndexSet : public VisualScriptNode {
	QVCLASS(VisualScriptIndexSet, VisualScriptNode);

public:
	// A step, in contrast to VisualScriptIndexGet, because writing must happen at a set point of
	// the sequence.
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 3; }
	int get_output_value_port_count() const override { return 0; }
	// Port order is 0 base, 1 index, 2 value. Ports are addressed by number, so this order must
	// match the one in which the running instance reads its inputs.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, p_idx == 0 ? "base" : (p_idx == 1 ? "index" : "value")); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Set Index"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptIndexSet() {}
};

// The object the script runs on.
class VisualScriptSelf : public VisualScriptNode {
	QVCLASS(VisualScriptSelf, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "data"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Get Self"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// There are no input values, so p_inputs has nothing to go by; a guess must come from the node
	// and its script.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	VisualScriptSelf() {}
};

// A node reached from the running node by a path.
class VisualScriptSceneNode : public VisualScriptNode {
	QVCLASS(VisualScriptSceneNode, VisualScriptNode);

	// "." names the running node itself, so a new node resolves to a node without any setting.
	// Paths are relative to it: ".." would be its parent.
	NodePath path = NodePath(".");

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "data"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Get Scene Node"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// Like the guess of VisualScriptSelf, this cannot draw on inputs, as the node has none; path
	// is the one setting of its own it can use.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_node_path(const NodePath &p_path);
	NodePath get_node_path() const { return path; }

	VisualScriptSceneNode() {}
};

// The scene tree the running node is in.
class VisualScriptSceneTree : public VisualScriptNode {
	QVCLASS(VisualScriptSceneTree, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "data"; }
	// The port is declared as an object, with the class name as the hint string, since the Variant
	// type alone says no more than OBJECT.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, "Scene Tree", PropertyHint(24), "SceneTree"); }
	String get_caption() const override { return "Get Scene Tree"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	VisualScriptSceneTree() {}
};

// A note in the graph: never connected, never run.
class VisualScriptComment : public VisualScriptNode {
	QVCLASS(VisualScriptComment, VisualScriptNode);

	// Serves as the caption, so editing it renames the box in the graph; description below is
	// shown as the text.
	String title = "Comment";
	String description;
	// Width and height of the note, kept with the node so that its layout is stored along with the
	// words.
	Size2 size = Size2(150, 150);

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	// Zero here as well as in the other counts, which leaves nothing to connect and so no way for
	// a sequence or a value to reach the note.
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return title; }
	String get_text() const override { return description; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_title(const String &p_title);
	String get_title() const { return title; }
	void set_description(const String &p_description);
	String get_description() const { return description; }
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }

	VisualScriptComment() {}
};

// A resource stored with the script.
class VisualScriptPreload : public VisualScriptNode {
	QVCLASS(VisualScriptPreload, VisualScriptNode);

	// A counted reference: the resource stays alive at least as long as this node holds it. It is
	// null until set_preload() is given one, so users of get_preload() must be ready for null.
	Ref<Resource> preload;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "data"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Preload"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_preload(const Ref<Resource> &p_preload);
	Ref<Resource> get_preload() const { return preload; }

	VisualScriptPreload() {}
};

// A resource path as text; nothing is loaded.
class VisualScriptResourcePath : public VisualScriptNode {
	QVCLASS(VisualScriptResourcePath, VisualScriptNode);

	// Kept as plain text, so unlike VisualScriptPreload this does not keep a resource alive or
	// tell whether one exists there.
	String path;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "data"; }
	// The path is also the port label, so the port has no name until a path is set.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::STRING, path); }
	String get_caption() const override { return "Resource Path"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_resource_path(const String &p_path);
	String get_resource_path() const { return path; }

	VisualScriptResourcePath() {}
};

// Gives out one of a fixed set of numbers. The chosen enumerator is an index into two parallel
// tables, one for the port's name and one for the value, so a stored number must pass _in_table()
// before either is read.
class VisualScriptMathConstant : public VisualScriptNode {
	QVCLASS(VisualScriptMathConstant, VisualScriptNode);

public:
	// Fixed to int: a saved script may hold any int here.
	enum MathConstant : int {
		// Numbering starts at 0 and goes up by one: PI is 1, TAU is 3, NAN is 7. Saved scripts
		// hold these numbers, so a new constant belongs directly before MATH_CONSTANT_MAX; put
		// further up, it would shift the meaning of stored ones.
		MATH_CONSTANT_ONE,
		MATH_CONSTANT_PI,
		MATH_CONSTANT_HALF_PI,
		MATH_CONSTANT_TAU,
		MATH_CONSTANT_E,
		MATH_CONSTANT_SQRT2,
		MATH_CONSTANT_INF,
		MATH_CONSTANT_NAN,
		// The number of constants, 8, and not a constant itself. It sizes both tables, so valid
		// indices are 0 to 7.
		MATH_CONSTANT_MAX
	};

	// Must list its entries in the order of the enum, as must const_value. An enumerator added
	// without an entry still compiles, but leaves a null name and the value 0.0 at its place.
	static const char *const_name[MATH_CONSTANT_MAX];
	static double const_value[MATH_CONSTANT_MAX];

private:
	MathConstant constant = MATH_CONSTANT_ONE;

	// Guards the table lookups. The underlying type is a signed int, so both ends count: -1 is as
	// much outside as 8.
	bool _in_table() const;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "constants"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Math Constant"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Any value is kept (files hold any int); one outside the table names
	// no port and fails the step.
	void set_math_constant(int p_which);
	// May return a number that is no enumerator, so callers must not index the tables with it
	// unchecked.
	MathConstant get_math_constant() const { return constant; }

	VisualScriptMathConstant() {}
};

// An entry of the global constant table, by its position.
class VisualScriptGlobalConstant : public VisualScriptNode {
	QVCLASS(VisualScriptGlobalConstant, VisualScriptNode);

	// A position and not a name, so its meaning hangs on the order of the table: if entries are
	// inserted before it, a saved position names another constant.
	int index = 0;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "constants"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Global Constant"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Any position is kept (files hold any int); one outside the table
	// names no port and fails the step.
	void set_global_constant(int p_which);
	// Returned as stored, so it can be negative or past the end of the table; check it before
	// using it as an index.
	int get_global_constant() const { return index; }

	VisualScriptGlobalConstant() {}
};

// An integer constant a class registers.
class VisualScriptClassConstant : public VisualScriptNode {
	QVCLASS(VisualScriptClassConstant, VisualScriptNode);

	// The class under which name is looked up. "Object" is just the starting point; with name
	// still empty, a new node has no constant chosen yet.
	StringName base_type = "Object";
	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_category() const override { return "constants"; }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Class Constant"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_class_constant(const StringName &p_which);
	StringName get_class_constant() const { return name; }
	// Changes where the constant is looked up, so the name chosen before has to exist in the new
	// class as well for the pair to stay valid.
	void set_base_type(const StringName &p_which);
	StringName get_base_type() const { return base_type; }

	VisualScriptClassConstant() {}
};

// Has to run before a node is made by its creator name. A node class added above needs its own
// entry there, or it cannot be created by name.
void register_visual_script_nodes();

#endif // QV_VISUAL_SCRIPT_NODES_H
