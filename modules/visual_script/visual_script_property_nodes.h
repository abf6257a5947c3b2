#ifndef QV_VISUAL_SCRIPT_PROPERTY_NODES_H
#define QV_VISUAL_SCRIPT_PROPERTY_NODES_H

// The property nodes of visual scripts: reading one property (or one member
// of its value) from the running object, a node by path, an input object or
// an input value; and writing one, plainly or as a compound assignment,
// passing the written object or the changed value on.

#include "core/string/node_path.h"
#include "modules/visual_script/visual_script.h"

class VisualScriptPropertySet : public VisualScriptNode {
	QVCLASS(VisualScriptPropertySet, VisualScriptNode);

public:
	// Held as a plain int: a mode past the table is kept as given and its
	// step writes nothing.
	enum CallMode : int {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
		CALL_MODE_COUNT
	};

	enum AssignOp {
		ASSIGN_OP_NONE,
		ASSIGN_OP_ADD,
		ASSIGN_OP_SUB,
		ASSIGN_OP_MUL,
		ASSIGN_OP_DIV,
		ASSIGN_OP_MOD,
		ASSIGN_OP_SHIFT_LEFT,
		ASSIGN_OP_SHIFT_RIGHT,
		ASSIGN_OP_BIT_AND,
		ASSIGN_OP_BIT_OR,
		ASSIGN_OP_BIT_XOR,
		ASSIGN_OP_MAX
	};

private:
	PropertyInfo type_cache; // only ever what was stored; the node never works it out
	CallMode call_mode = CALL_MODE_SELF;
	Variant::Type basic_type = Variant::NIL;
	StringName base_type = "Object";
	String base_script;
	NodePath base_path;
	StringName property;
	StringName index; // empty: the whole value is written
	AssignOp assign_op = ASSIGN_OP_NONE;

	void _update_base_type();
	void _adjust_input_index(PropertyInfo &r_info) const;

	void _set_type_cache(const Dictionary &p_type);
	Dictionary _get_type_cache() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return call_mode == CALL_MODE_BASIC_TYPE ? 0 : 1; }
	bool has_input_sequence_port() const override { return call_mode != CALL_MODE_BASIC_TYPE; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	// A type outside the value type table and an operation outside its table
	// are refused; the call mode is kept as given.
	void set_basic_type(int p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_property(const StringName &p_type);
	StringName get_property() const { return property; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(int p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_index(const StringName &p_type);
	StringName get_index() const { return index; }
	void set_assign_op(int p_op);
	AssignOp get_assign_op() const { return assign_op; }

	VisualScriptPropertySet() {}
};

class VisualScriptPropertyGet : public VisualScriptNode {
	QVCLASS(VisualScriptPropertyGet, VisualScriptNode);

public:
	enum CallMode {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
		CALL_MODE_COUNT
	};

private:
	Variant::Type type_cache = Variant::NIL; // the property's type as last found
	CallMode call_mode = CALL_MODE_SELF;
	Variant::Type basic_type = Variant::NIL;
	StringName base_type = "Object";
	String base_script;
	NodePath base_path;
	StringName property;
	StringName index; // empty: the whole value is read

	void _update_cache();
	StringName _get_base_type() const;

	void _set_type_cache(int p_type);
	Variant::Type _get_type_cache() const { return type_cache; }

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Get " + String(property); }
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	// A type outside the value type table is stored as given. A mode outside
	// the table is refused: it would read an input it lacks.
	void set_basic_type(int p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_property(const StringName &p_type);
	StringName get_property() const { return property; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(int p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_index(const StringName &p_type);
	StringName get_index() const { return index; }

	VisualScriptPropertyGet() {}
};

// The "*.ext" patterns of every registered script language, joined by ",".
String visual_script_script_file_hint();
// The 27 value type names, type 0 first, joined by ",".
String visual_script_type_names_hint();

#endif // QV_VISUAL_SCRIPT_PROPERTY_NODES_H
