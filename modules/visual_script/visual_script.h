#ifndef QV_VISUAL_SCRIPT_H
#define QV_VISUAL_SCRIPT_H

// Visual scripts: scripts whose functions are graphs of nodes.
//
// VisualScript is the resource (functions as node graphs joined by sequence
// and data connections, member variables, custom signals); VisualScriptNode
// the base of every graph node; VisualScriptLanguage the language object
// with its registry of node creators and the debugger hand-off;
// VisualScriptInstance the per-object state, which compiles every function
// once into VisualScriptNodeInstance objects with fixed stack slots and
// runs them; VisualScriptFunctionState a call parked by a yielding node.
//
// The guard reports of everything here name this file, so the resource,
// node base, language, instance, executor and function state share it.

#include "core/base/mutex.h"
#include "core/base/relocatable.h"
#include "core/math/vector2.h"
#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"

class VisualScript;
class VisualScriptInstance;
class VisualScriptNodeInstance;

class VisualScriptNode : public Resource {
	QVCLASS(VisualScriptNode, Resource);

	friend class VisualScript;

	// Every script whose graphs hold this node, ordered by address; the first
	// one answers get_visual_script, so the same holders give the same
	// answer whatever order they took the node in.
	Set<VisualScript *> holding_scripts;
	// The default of input value port i at index i; may be longer than the
	// port count (values of vanished ports come back with them).
	Array default_input_values;

	void _set_default_input_values(Array p_values);
	Array _get_default_input_values() const;

protected:
	static void _bind_methods();

	// Splits a per-port entry name, such as "input_N/field", into the 0-based
	// port and the field. N is the text between the prefix and the first "/",
	// read as to_int reads it (non-digits skipped, so "input_1_2/name" is
	// number 12), and counts ports from p_first; the field is the whole text
	// after that "/" ("type/x" is no field). Taken down in 64 bits: to_int
	// saturates a huge negative number, whose predecessor would overflow an int.
	static int64_t _port_entry(const String &p_name, int p_prefix_length, int p_first, String &r_field);

public:
	// What a node guesses about one of its output values.
	struct TypeGuess {
		Variant::Type type = Variant::NIL;
		StringName class_name; // object values: the native class, empty when unknown
		Ref<Script> script; // object values: the script, null when unknown
	};

	Ref<VisualScript> get_visual_script() const;

	virtual int get_output_sequence_port_count() const = 0;
	virtual bool has_input_sequence_port() const = 0;
	virtual String get_output_sequence_port_text(int p_port) const = 0;
	virtual bool has_mixed_input_and_sequence_ports() const { return false; }
	virtual int get_input_value_port_count() const = 0;
	virtual int get_output_value_port_count() const = 0;
	virtual PropertyInfo get_input_value_port_info(int p_idx) const = 0;
	virtual PropertyInfo get_output_value_port_info(int p_idx) const = 0;
	virtual String get_caption() const = 0;
	virtual String get_text() const { return String(); }
	virtual String get_category() const = 0;
	// The node's run-time object for one script instance (owned by it).
	virtual VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) = 0;
	virtual TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const;

	void set_default_input_value(int p_port, const Variant &p_value);
	Variant get_default_input_value(int p_port) const;
	// Converts the stored defaults to the current port types (never shrinks).
	void validate_input_default_values();
	// Emits "ports_changed"; every setter that changes the ports calls it.
	void ports_changed_notify();

	VisualScriptNode() {}
};

// The run-time object of one node in one script instance. The executor
// owns it; everything that varies per call lives in the call's stack.
class VisualScriptNodeInstance {
	friend class VisualScriptInstance;
	friend class VisualScriptLanguage;

public:
	enum StartMode {
		START_MODE_BEGIN_SEQUENCE,
		START_MODE_CONTINUE_SEQUENCE,
		START_MODE_RESUME_YIELD
	};

	enum {
		STEP_SHIFT = 1 << 24,
		STEP_MASK = STEP_SHIFT - 1,
		STEP_PUSH_STACK_BIT = STEP_SHIFT,
		STEP_GO_BACK_BIT = STEP_SHIFT << 1,
		STEP_NO_ADVANCE_BIT = STEP_SHIFT << 2,
		STEP_EXIT_FUNCTION_BIT = STEP_SHIFT << 3,
		STEP_YIELD_BIT = STEP_SHIFT << 4,
	};

	enum {
		FLOW_STACK_PUSHED_BIT = 1 << 30,
		FLOW_STACK_MASK = FLOW_STACK_PUSHED_BIT - 1
	};

	enum {
		INPUT_SHIFT = 1 << 24,
		INPUT_MASK = INPUT_SHIFT - 1,
		INPUT_DEFAULT_VALUE_BIT = INPUT_SHIFT,
	};

	int id = 0;
	int sequence_index = 0; // this node's byte in the call's sequence bits
	VisualScriptNodeInstance **sequence_outputs = nullptr; // null where unconnected
	int sequence_output_count = 0;
	Vector<VisualScriptNodeInstance *> dependencies; // pure data nodes feeding the inputs
	int *input_ports = nullptr; // stack index, or default-table index with INPUT_DEFAULT_VALUE_BIT
	int input_port_count = 0;
	int *output_ports = nullptr; // stack index each output writes
	int output_port_count = 0;
	int working_mem_idx = -1; // first working-memory slot, -1 for none
	int pass_idx = -1; // pass-stack slot, -1 when nothing depends on the node
	VisualScriptNode *base = nullptr;

	virtual int get_working_memory_size() const { return 0; }
	virtual int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) = 0;

	VisualScriptNodeInstance() {}
	virtual ~VisualScriptNodeInstance();
};

class VisualScript : public Script {
	QVCLASS(VisualScript, Script);

	friend class VisualScriptInstance;

public:
	// Bits 0-23 from node, 24-39 from output, 40-63 to node.
	struct SequenceConnection {
		uint64_t id = 0;
		static SequenceConnection make(int p_from_node, int p_from_output, int p_to_node) {
			SequenceConnection c;
			c.id = uint64_t(uint32_t(p_from_node) & 0xFFFFFF) | (uint64_t(uint32_t(p_from_output) & 0xFFFF) << 24) | (uint64_t(uint32_t(p_to_node) & 0xFFFFFF) << 40);
			return c;
		}
		int from_node() const { return int(id & 0xFFFFFF); }
		int from_output() const { return int((id >> 24) & 0xFFFF); }
		int to_node() const { return int((id >> 40) & 0xFFFFFF); }
		bool operator<(const SequenceConnection &p_other) const { return id < p_other.id; }
	};

	// Bits 0-23 from node, 24-31 from port, 32-55 to node, 56-63 to port.
	struct DataConnection {
		uint64_t id = 0;
		static DataConnection make(int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
			DataConnection c;
			c.id = uint64_t(uint32_t(p_from_node) & 0xFFFFFF) | (uint64_t(uint32_t(p_from_port) & 0xFF) << 24) | (uint64_t(uint32_t(p_to_node) & 0xFFFFFF) << 32) | (uint64_t(uint32_t(p_to_port) & 0xFF) << 56);
			return c;
		}
		int from_node() const { return int(id & 0xFFFFFF); }
		int from_port() const { return int((id >> 24) & 0xFF); }
		int to_node() const { return int((id >> 32) & 0xFFFFFF); }
		int to_port() const { return int((id >> 56) & 0xFF); }
		bool operator<(const DataConnection &p_other) const { return id < p_other.id; }
	};

	struct Function {
		struct NodeData {
			Vector2 pos;
			Ref<VisualScriptNode> node; // never null
		};
		Map<int, NodeData> nodes;
		Set<SequenceConnection> sequence_connections;
		Set<DataConnection> data_connections;
		int function_id = -1; // the entry node, -1 when there is none
		Vector2 scroll;
	};

	struct Variable {
		PropertyInfo info; // its name is always the variable's key
		Variant default_value;
		bool exported = false;
	};

	struct Argument {
		String name;
		Variant::Type type = Variant::NIL;
	};

	// Usable node ids: connections keep 24 bits of them.
	enum { MAX_NODE_ID = (1 << 24) - 1 };

private:
	StringName base_type;
	Map<StringName, Function> functions;
	Map<StringName, Variable> variables;
	Map<StringName, Vector<Argument>> custom_signals;
	Map<Object *, VisualScriptInstance *> instances; // changed under the language's lock
	bool is_tool_script = false;

	void _set_variable_info(const StringName &p_name, const Dictionary &p_info);
	Dictionary _get_variable_info(const StringName &p_name) const;

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

	void _unbind_node(int p_id, const Ref<VisualScriptNode> &p_node);
	void _set_data_function(const StringName &p_name, const Dictionary &p_func, bool p_unify, Vector2 &r_pos, Vector2 &r_size);

protected:
	void _node_ports_changed(int p_id);
	static void _bind_methods();

public:
	void add_function(const StringName &p_name);
	bool has_function(const StringName &p_name) const;
	void remove_function(const StringName &p_name);
	void rename_function(const StringName &p_name, const StringName &p_new_name);
	void set_function_scroll(const StringName &p_name, const Vector2 &p_scroll);
	Vector2 get_function_scroll(const StringName &p_name) const;
	void get_function_list(List<StringName> *r_functions) const;
	int get_function_node_id(const StringName &p_name) const;

	void add_node(const StringName &p_func, int p_id, const Ref<VisualScriptNode> &p_node, const Point2 &p_pos = Point2());
	void remove_node(const StringName &p_func, int p_id);
	bool has_node(const StringName &p_func, int p_id) const;
	Ref<VisualScriptNode> get_node(const StringName &p_func, int p_id) const;
	void set_node_position(const StringName &p_func, int p_id, const Point2 &p_pos);
	Point2 get_node_position(const StringName &p_func, int p_id) const;
	void get_node_list(const StringName &p_func, List<int> *r_nodes) const;

	void sequence_connect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node);
	void sequence_disconnect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node);
	bool has_sequence_connection(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) const;

	void data_connect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void data_disconnect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	bool has_data_connection(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const;

	void add_variable(const StringName &p_name, const Variant &p_default_value = Variant(), bool p_export = false);
	bool has_variable(const StringName &p_name) const;
	void remove_variable(const StringName &p_name);
	void set_variable_default_value(const StringName &p_name, const Variant &p_value);
	Variant get_variable_default_value(const StringName &p_name) const;
	void set_variable_info(const StringName &p_name, const PropertyInfo &p_info);
	PropertyInfo get_variable_info(const StringName &p_name) const;
	void set_variable_export(const StringName &p_name, bool p_export);
	bool get_variable_export(const StringName &p_name) const;
	void get_variable_list(List<StringName> *r_variables) const;
	void rename_variable(const StringName &p_name, const StringName &p_new_name);

	void add_custom_signal(const StringName &p_name);
	bool has_custom_signal(const StringName &p_name) const;
	void custom_signal_add_argument(const StringName &p_func, int p_type, const String &p_name, int p_index = -1);
	void custom_signal_set_argument_type(const StringName &p_func, int p_argidx, int p_type);
	Variant::Type custom_signal_get_argument_type(const StringName &p_func, int p_argidx) const;
	void custom_signal_set_argument_name(const StringName &p_func, int p_argidx, const String &p_name);
	String custom_signal_get_argument_name(const StringName &p_func, int p_argidx) const;
	void custom_signal_remove_argument(const StringName &p_func, int p_argidx);
	int custom_signal_get_argument_count(const StringName &p_func) const;
	void custom_signal_swap_argument(const StringName &p_func, int p_argidx, int p_with_argidx);
	void remove_custom_signal(const StringName &p_name);
	void rename_custom_signal(const StringName &p_name, const StringName &p_new_name);

	void set_instance_base_type(const StringName &p_type);

	// Script
	bool can_instance() const override { return true; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return base_type; }
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state = false) override { return OK; }
	bool has_method(const StringName &p_method) const override { return functions.has(p_method); }
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override { return is_tool_script; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override { return custom_signals.has(p_signal); }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	int get_member_line(const StringName &p_member) const override { return -1; }

	QV_RESOURCE_BASE_EXTENSION("vs")

	VisualScript();
	~VisualScript();
};

DECLARE_RELOCATABLE(VisualScript::Argument); // a String and an int

// The per-object state of a visual script; see the file comment.
class VisualScriptInstance : public ScriptInstance {
	friend class VisualScriptFunctionState;
	friend class VisualScript;
	friend class VisualScriptLanguage;

public:
	// The compiled form of one function.
	struct Function {
		int node = 0; // the start node
		int max_stack = 0; // variant-stack slots
		int trash_pos = 0; // the slot unread outputs write
		int flow_stack_size = 0; // 0: stack-less
		int pass_stack_size = 0; // one entry per dependency node
		int node_count = 0; // also the number of sequence-bit bytes
		int argument_count = 0;
	};

private:
	Object *owner = nullptr;
	Ref<VisualScript> script;
	Map<StringName, Variant> variables;
	Map<int, VisualScriptNodeInstance *> instances; // owned
	Map<StringName, Function> functions;
	Vector<Variant> default_values; // read by unconnected inputs
	int max_input_args = 0;
	int max_output_args = 0;
	StringName source;

	// A node of the walk over a step's data dependencies: the node and the
	// next of its own dependencies to visit.
	struct DependencyFrame {
		VisualScriptNodeInstance *node;
		int next;
	};

	void _bind_inputs(const VisualScriptNodeInstance *p_node, const Variant **r_input_args, Variant *p_variant_stack) const;
	void _dependency_step(VisualScriptNodeInstance *p_node, int p_pass, int *pass_stack, DependencyFrame *p_walk, const Variant **input_args, Variant **output_args, Variant *variant_stack, Variant::CallError &r_error, String &error_str, VisualScriptNodeInstance **r_error_node);
	Variant _call_internal(const StringName &p_method, void *p_stack, int p_stack_size, VisualScriptNodeInstance *p_node, int p_flow_stack_pos, int p_pass, bool p_resuming_yield, Variant::CallError &r_error);
	// Bytes of the call block of a function, with the region offsets; false
	// for a block too large to lay out.
	bool _block_layout(const Function &p_function, int *r_offsets, int &r_size) const;

public:
	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call;
	void notification(int p_notification) override;
	String to_string(bool *r_valid) override;
	Ref<Script> get_script() const override;
	ScriptLanguage *get_language() override;
	int get_rpc_mode(const StringName &p_method) const override;
	int get_rset_mode(const StringName &p_variable) const override { return 0; }

	// The owner for node instances (the virtual get_owner answers null).
	Object *get_owner_ptr() { return owner; }
	// The member variables, which the variable nodes read and write directly.
	Map<StringName, Variant> &get_variables() { return variables; }
	const Map<StringName, Function> &get_functions() const { return functions; }
	VisualScriptNodeInstance *get_node_instance(int p_id) const;
	const Vector<Variant> &get_default_values() const { return default_values; }

	void create(const Ref<VisualScript> &p_script, Object *p_owner);

	VisualScriptInstance() {}
	~VisualScriptInstance();
};

// A suspended call: a copy of its call block and where to go on from.
class VisualScriptFunctionState : public Reference {
	QVCLASS(VisualScriptFunctionState, Reference);

	friend class VisualScriptInstance;

	ObjectID instance_id = 0; // the script instance's owner
	ObjectID script_id = 0;
	VisualScriptInstance *instance = nullptr; // checked through the two ids before use
	StringName function; // empty: holds nothing (never filled, or its resumed run is over)
	uint8_t *stack = nullptr; // the call block; its first variant_stack_size Variants belong to the state
	int stack_size = 0;
	int working_mem_index = 0;
	int variant_stack_size = 0;
	VisualScriptNodeInstance *node = nullptr;
	int flow_stack_pos = 0;
	int pass = 0;
	bool running = false; // a resumed run is in progress (a nested resume is refused)

	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Whether the suspended call's instance is still alive and attached.
	bool _instance_alive() const;
	Variant _resume_with(const Array &p_payload, Variant::CallError &r_error);
	void _release_stack();

protected:
	static void _bind_methods();

public:
	void connect_to_signal(Object *p_obj, const String &p_signal, Array p_binds);
	bool is_valid() const;
	Variant resume(Array p_args);

	VisualScriptFunctionState() {}
	~VisualScriptFunctionState();
};

// Whether p_type names a Variant type (convert() refuses any other).
inline bool visual_script_is_type(int p_type) {
	return p_type >= 0 && p_type < Variant::VARIANT_MAX;
}

typedef Ref<VisualScriptNode> (*VisualScriptNodeRegisterFunc)(const String &p_type);

class VisualScriptLanguage : public ScriptLanguage {
	Map<String, VisualScriptNodeRegisterFunc> register_funcs;

public:
	// One level of the debugger call stack; pointers into the running call.
	struct CallLevel {
		Variant *variant_stack = nullptr;
		Variant **working_memory = nullptr;
		const StringName *function_name = nullptr;
		VisualScriptInstance *instance = nullptr;
		int *current_node = nullptr;
	};

	int _debug_parse_error_node = -1; // >= 0: the last stop was a creation-time stop
	String _debug_parse_error_file;
	String _debug_error_text;
	int _debug_call_stack_pos = 0;
	int _debug_call_stack_max = 0;
	CallLevel *_call_stack = nullptr; // made only when a debugger exists at construction

	StringName notification_name;
	StringName step_name;
	StringName subcall_name;

	static VisualScriptLanguage *singleton;

	Mutex *lock = nullptr; // guards every script's table of instances

	// Calls nested deeper than this (the setting) are refused on a thread
	// whose stack end is unknown; elsewhere the stack's end bounds them.
	int max_call_depth = 1024;

	bool debug_break_error(const String &p_error);
	bool debug_break_parse(const String &p_file, int p_node, const String &p_error);

	String get_name() const override { return "VisualScript"; }
	void init() override {}
	String get_type() const override { return "VisualScript"; }
	String get_extension() const override { return "vs"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override {}
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) override;
	bool is_using_templates() override { return true; }
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override { return false; }
	Script *create_script() const override;
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return true; }
	bool can_inherit_from_file() override { return false; }
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override { return String(); }
	bool overrides_external_editor() override { return false; }

	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;

	void get_recognized_extensions(List<String> *p_extensions) const override;

	void add_register_func(const String &p_name, VisualScriptNodeRegisterFunc p_func);
	// A node made by the creator registered under p_name; null for an unknown name.
	Ref<VisualScriptNode> create_node_from_name(const String &p_name) const;
	// Appends every registered name, in the registry's order.
	void get_registered_node_names(List<String> *r_names) const;

	VisualScriptLanguage();
	~VisualScriptLanguage();
};

// Runs the engine's own method p_method of p_object (its class's bound
// method), never a function of that name in the object's script: the nodes
// that find a node by path, send a remote call or make a timer go through
// this, as a script may well define "get_node", "rpc_id" or "create_timer".
// Without such a method the error is "method not found" and Nil returns.
Variant visual_script_engine_call(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);

#endif // QV_VISUAL_SCRIPT_H
