#ifndef QV_VISUAL_SCRIPT_FUNCTION_CALL_H
#define QV_VISUAL_SCRIPT_FUNCTION_CALL_H

// The method-call node of visual scripts: calls a method on the running
// object, a node by path, an input object, an input value's built-in method
// or an engine singleton, locally or as a remote call. Its ports follow the
// called method; a cached signature stands in when the method cannot be
// looked up (script methods, classes not registered in this run).

#include "core/string/node_path.h"
#include "modules/visual_script/visual_script.h"

class VisualScriptFunctionCall : public VisualScriptNode {
	QVCLASS(VisualScriptFunctionCall, VisualScriptNode);

public:
	// Both modes are held as plain ints: a value past the tables is kept as
	// given; an unknown call mode calls nothing, and a remote mode from 3 on
	// sends to the peer named by its first argument.
	enum CallMode : int {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
		CALL_MODE_SINGLETON,
	};

	enum RPCCallMode : int {
		RPC_DISABLED,
		RPC_RELIABLE,
		RPC_UNRELIABLE,
		RPC_RELIABLE_TO_ID,
		RPC_UNRELIABLE_TO_ID
	};

private:
	CallMode call_mode = CALL_MODE_SELF;
	StringName base_type = "Object";
	String base_script;
	Variant::Type basic_type = Variant::NIL;
	NodePath base_path;
	StringName function;
	int use_default_args = 0; // trailing arguments left to the method's defaults
	RPCCallMode rpc_call_mode = RPC_DISABLED;
	StringName singleton;
	bool validate = true;
	// Only its argument count, default count and const flag are read.
	MethodInfo method_cache;

	StringName _get_base_type() const;
	void _update_method_cache();
	void _validate_function_property(PropertyInfo &p_property) const;
	// The number of arguments that get a port (before the target and peer ports).
	int _passed_argument_count() const;

	void _set_argument_cache(const Dictionary &p_cache);
	Dictionary _get_argument_cache() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	// Every value is stored as given, one outside the value type table
	// too, and so are the call and remote modes.
	void set_basic_type(int p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	void set_singleton(const StringName &p_name);
	StringName get_singleton() const { return singleton; }
	void set_function(const StringName &p_type);
	StringName get_function() const { return function; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(int p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_use_default_args(int p_amount);
	int get_use_default_args() const { return use_default_args; }
	void set_validate(bool p_validate) { validate = p_validate; }
	bool get_validate() const { return validate; }
	void set_rpc_call_mode(int p_mode);
	RPCCallMode get_rpc_call_mode() const { return rpc_call_mode; }

	VisualScriptFunctionCall() {}
};

// The node of a "functions/by_type/<Type>/<method>" name: a built-in method call.
Ref<VisualScriptNode> create_basic_type_call_node(const String &p_name);

// Sends p_function of p_target as a remote call; nothing when p_target is
// missing or not a node. With p_to_peer the first argument is the peer id.
void visual_script_rpc(Object *p_target, const StringName &p_function, bool p_to_peer, bool p_unreliable, const Variant **p_args, int p_argcount);

// The object a value holds while it is still alive, else null (a value may
// outlive its object across a wait).
Object *visual_script_live_object(const Variant &p_value);

#endif // QV_VISUAL_SCRIPT_FUNCTION_CALL_H
