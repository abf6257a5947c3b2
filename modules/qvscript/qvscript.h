#ifndef QVSCRIPT_H
#define QVSCRIPT_H

// The QVScript language at run time: QVScriptNativeClass (a script's handle
// on an engine class), QVScript (the script resource of one compiled class),
// QVScriptInstance (a scripted object's member values) and QVScriptLanguage
// (the language singleton: global table, lock, call depth, debugger queries).
//
// Contract:
// - A script is valid only when its whole file compiled; an invalid script
//   cannot make instances and its functions are gone.
// - An instance holds one value per member slot of its script chain (the
//   base's members first). A reload while instances live keeps them working:
//   their member arrays are resized to the new slot table and values moved
//   by name (or the reload is refused when the new class no longer fits the
//   owners' engine class).
// - The language's recursive lock guards each script's set of owners and the
//   lists of suspended calls; compilation and the interpreter take no lock.
// - Script calls nest without a depth bound; the depth is counted per
//   thread. Only the memory the calls take stops a recursion that does not
//   end (see _report_overflow); "debug/settings/qvscript/max_call_stack"
//   sizes the debugger's record of call levels.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/script_language.h"
#include "core/templates/self_list.h"
#include "modules/qvscript/qvscript_function.h"

#include <atomic>
#include <mutex>

class QVScriptCompiler;

// A handle on an engine class: "new" and the class's integer constants.
class QVScriptNativeClass : public Reference {
	QVCLASS(QVScriptNativeClass, Reference);

	StringName name; // the engine class

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	static void _bind_methods();

public:
	QV_FORCE_INLINE const StringName &get_name() const { return name; }
	Variant _new();
	Object *instance();
	QVScriptNativeClass(const StringName &p_name = StringName());
};

class QVScript : public Script {
	QVCLASS(QVScript, Script);

public:
	struct MemberInfo {
		int index = 0; // slot in an instance's member array
		StringName setter; // empty when none
		StringName getter; // empty when none
		int rpc_mode = 0;
		QVScriptDataType data_type;
	};

private:
	friend class QVScriptCompiler;
	friend class QVScriptFunction;
	friend class QVScriptInstance;
	friend class QVScriptFunctionState;
	friend class QVScriptLanguage;

	bool tool = false;
	bool valid = false;
	Ref<QVScriptNativeClass> native; // the engine base, on the root script of a chain
	Ref<QVScript> base; // the script base, or empty
	QVScript *base_ptr = nullptr; // base.ptr(), for the hot paths
	// Scripts whose base this one is. A reload of a script no other extends
	// skips the look at every script for instances of one that does: done
	// for each copy of a script (a deep duplicate copies it once per
	// resource it holds), that look made copying many resources quadratic.
	std::atomic<int> derived_count{ 0 };
	QVScript *outer_script = nullptr; // the enclosing class of an inner class; not counted

	Set<StringName> members; // own member variables
	Map<StringName, Variant> constants; // constants, then inner classes
	Map<StringName, QVScriptFunction *> member_functions; // owned
	Map<StringName, MemberInfo> member_indices; // inherited and own members
	Map<StringName, Ref<QVScript>> subclasses;
	Map<StringName, Vector<StringName>> _signals;
	Map<StringName, PropertyInfo> member_info; // own members' descriptions
	Map<StringName, Variant> member_default_values;
	QVScriptFunction *initializer = nullptr; // "_init", owned by member_functions
	List<QVScriptFunction *> retired_functions; // replaced by a reload; may still be running
	int member_count = 0; // slots an instance holds (member_indices' size)

	Set<Object *> instances; // owners of live instances, under the language lock
	String source;
	String path;
	String load_path; // the path a load gives the script once it compiles; empty outside that load
	String name;
	String fully_qualified_name;
	SelfList<QVScript> script_list; // membership in the language's script list
	SelfList<QVScriptFunctionState>::List pending_func_states;

	Variant self_variant; // an uncounted object value holding this script (ADDR_TYPE_CLASS)

	void _clear();
	QVScriptInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error);
	// Runs the member initialisers and "_init" of every level, base first.
	void _init_instance(QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	bool _update_exports() { return true; }
	// Moves live instances onto the freshly compiled slot table.
	void _refit_instances(const Map<StringName, int> &p_old_indices);
	void _set_subclass_path(const String &p_path);
	// The path the code is compiled and reported under: the resource path,
	// or while a load compiles the script, the one the load will give it.
	String _compile_path() const { return load_path != "" ? load_path : get_path(); }
	// p_from_source: reached through reload, whose failures an active debugger
	// hears of and whose reports name it; else through load_byte_code.
	Error _compile(class QVScriptParser &p_parser, bool p_keep_state, bool p_from_source);
	bool _extended_by_live_instances() const;
	bool _keeps_member_layout(const QVScriptParser &p_parser) const;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	bool _set(const StringName &p_name, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

public:
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;

	bool can_instance() const override;
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override;
	String get_source_code() const override;
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;
	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override { return tool; }
	bool is_valid() const override { return valid; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	int get_member_line(const StringName &p_member) const override;
	void get_constants(Map<StringName, Variant> *p_constants) override;
	void get_members(Set<StringName> *p_members) override;
	// Names the script p_path for its compile without entering it in the
	// resource cache, where no other thread may find it before it compiled;
	// enter_cache_after_load ends it.
	void set_load_path(const String &p_path);
	// Ends a load that compiled: enters the script in the resource cache
	// under p_path. Its messages and inner classes keep the name the load
	// gave them (a tokenised file's own path, as load_byte_code set it).
	void enter_cache_after_load(const String &p_path);

	// Loads a tokenised file's bytes (a ".qvc", or a ".qve" once decrypted).
	Error load_byte_code(const String &p_path);
	Error load_source_code(const String &p_path);
	Vector<uint8_t> get_as_byte_code() const;

	QV_FORCE_INLINE bool is_valid_script() const { return valid; }
	QV_FORCE_INLINE QVScript *get_base_ptr() const { return base_ptr; }
	QV_FORCE_INLINE QVScript *get_outer_script() const { return outer_script; }
	QV_FORCE_INLINE const Ref<QVScriptNativeClass> &get_native() const { return native; }
	QV_FORCE_INLINE const Map<StringName, QVScriptFunction *> &get_member_functions() const { return member_functions; }
	QV_FORCE_INLINE const Map<StringName, Variant> &get_script_constants() const { return constants; }
	QV_FORCE_INLINE const Map<StringName, MemberInfo> &get_member_indices() const { return member_indices; }
	QV_FORCE_INLINE const Map<StringName, Ref<QVScript>> &get_subclasses() const { return subclasses; }
	QV_FORCE_INLINE const String &get_script_class_name() const { return name; }
	QV_FORCE_INLINE int get_member_count() const { return member_count; }
	// The function of p_name on this script or the nearest base, or null.
	QVScriptFunction *find_function(const StringName &p_name) const;
	// A constant of this script or of one of its bases: what an object
	// reads by name (the constants of the classes around it are only the
	// code's to see).
	bool find_base_constant(const StringName &p_name, Variant &r_value) const;
	const Variant &get_self_variant() const { return self_variant; }
	int get_instance_count() const;

	QVScript();
	~QVScript();
};

class QVScriptInstance final : public ScriptInstance {
	friend class QVScript;
	friend class QVScriptFunction;
	friend class QVScriptFunctionState;
	friend class QVScriptCompiler;

	Object *owner = nullptr; // null once freed while calls ran on this instance
	Ref<QVScript> script;
	Vector<Variant> members; // one per slot of the script chain; empty once the owner is freed
	bool base_ref = false; // the owner is a counted object
	SelfList<QVScriptFunctionState>::List pending_func_states;
	// Once the owner is freed under running calls: self as those calls see
	// it (a value holding the freed object, never read through), and the
	// next instance waiting, as this one does, for its calls to end.
	Variant freed_self;
	Variant freed_member; // what every touch of a member hands out then: Nil again each time
	QVScriptInstance *next_freed_owner = nullptr;

	// The function of p_method along the chain, or null.
	QVScriptFunction *_find(const StringName &p_method) const;

public:
	Object *get_owner() override { return owner; }
	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override;
	String to_string(bool *r_valid) override;
	Ref<Script> get_script() const override;
	ScriptLanguage *get_language() override;
	void refcount_incremented() override;
	bool refcount_decremented() override;
	// First mode along the chain that is not "disabled": a redefinition
	// without a mode does not hide a base's remote function or member.
	int get_rpc_mode(const StringName &p_method) const override;
	int get_rset_mode(const StringName &p_variable) const override;

	QV_FORCE_INLINE QVScript *get_script_ptr() const { return script.ptr(); }
	QV_FORCE_INLINE Variant *get_member_ptr() { return members.ptrw(); }
	QV_FORCE_INLINE int get_member_count() const { return members.size(); }
	// Orphans every suspended call of this instance (its owner is going).
	void _clear_pending();
	// Whether the owner was freed while calls ran on this instance.
	QV_FORCE_INLINE bool is_owner_freed() const { return owner == nullptr; }
	bool outlive_owner() override;

	QVScriptInstance();
	~QVScriptInstance();
};

class QVScriptLanguage : public ScriptLanguage {
	static QVScriptLanguage *singleton;

	Variant *_global_array = nullptr; // global_array's storage, read by the interpreter
	Vector<Variant> global_array;
	Map<StringName, int> globals; // name -> index in global_array; indices never change
	Map<StringName, Variant> named_globals;
	Map<String, ObjectID> orphan_subclasses;
	SelfList<QVScript>::List script_list;
	uint64_t reload_generation = 1; // bumped whenever a script's functions change

	int _add_global(const StringName &p_name, const Variant &p_value);

public:
	std::recursive_mutex lock; //: the scripts' owner sets and the suspended-call lists
	int max_call_stack = 1024;

	struct Strings {
		StringName _init;
		StringName _notification;
		StringName _set;
		StringName _get;
		StringName _get_property_list;
		StringName _script_source;
		StringName _to_string;
		StringName _ready;
	} strings;

	static QV_FORCE_INLINE QVScriptLanguage *get_singleton() { return singleton; }

	QV_FORCE_INLINE const Map<StringName, int> &get_global_map() const { return globals; }
	QV_FORCE_INLINE const Variant *get_global_array() const { return _global_array; }
	QV_FORCE_INLINE const Map<StringName, Variant> &get_named_globals() const { return named_globals; }
	QV_FORCE_INLINE uint64_t get_reload_generation() const { return reload_generation; }
	QV_FORCE_INLINE void bump_reload_generation() { reload_generation++; }
	// Takes the script kept for an inner class of that qualified name, if still alive.
	Ref<QVScript> take_orphan_subclass(const String &p_qualified_name);
	void add_orphan_subclass(const String &p_qualified_name, const ObjectID &p_subclass);
	void add_script(SelfList<QVScript> *p_entry);
	SelfList<QVScript> *script_list_first() { return script_list.first(); }
	void remove_script(SelfList<QVScript> *p_entry);

	// The depth of script calls on this thread (counted by the interpreter).
	// Both counters are defined here with a constant start, so every call's
	// read is a plain thread-local access, with no check for an initializer.
	static inline thread_local int call_depth = 0;
	// Backward jumps and calls left on this thread before every script call
	// ends with a null result; -1: no bound. Set by hosts that run untrusted
	// text to completion (the fuzz target).
	static inline thread_local int64_t step_budget = -1;
	// One call level as the debugger reads it. The interpreter records none,
	// so outside a parse-error stop the debugger sees no levels.
	struct CallLevel {
		Variant *stack = nullptr; // the frame's slots, read for the locals
		QVScriptFunction *function = nullptr;
		QVScriptInstance *instance = nullptr; // or null
		int *line = nullptr; // the frame's current line
	};

	String get_name() const override { return "QVScript"; }
	String get_type() const override { return "QVScript"; }
	String get_extension() const override { return "qv"; }
	Error execute_file(const String &p_path) override { return OK; }
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// Source tooling (stateless; any thread).
	void get_reserved_words(List<String> *p_words) const override;
	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) override;
	bool is_using_templates() override { return true; }
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override;
	Script *create_script() const override;
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return true; }
	bool can_inherit_from_file() override { return true; }
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override;
	Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<ScriptCodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) override { return OK; }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;
	// The template text with its marks replaced for a class of p_base_class_name.
	virtual String _get_processed_template(const String &p_template, const String &p_base_class_name) const;
	// One level of indentation: a tab.
	virtual String _get_indentation() const { return "\t"; }

	void init() override;
	void finish() override;
	void frame() override;
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	void add_named_global_constant(const StringName &p_name, const Variant &p_value) override;
	void remove_named_global_constant(const StringName &p_name) override;
	bool handles_global_class_type(const String &p_type) const override { return p_type == "QVScript"; }
	String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const override;
	String validate_path(const String &p_path) const override { return ""; }

	// Reloads every script.
	void reload_all_scripts() override;

	// Debugger state: the recorded parse error (line -1 and no file when
	// none), the text of the last break and the call-level array, in which
	// the interpreter records nothing (the position stays 0).
	int _debug_parse_error_line = -1;
	String _debug_parse_error_file;
	String _debug_error_text;
	int _debug_call_stack_pos = 0; // levels recorded in _debug_call_stack
	int _debug_call_stack_max = 0; // the array's capacity (the setting) when it exists
	CallLevel *_debug_call_stack = nullptr; // _debug_call_stack_max + 1 records, or null

	// Hands control to the debugger (main thread only); false without one.
	bool debug_break(const String &p_error, bool p_allow_continue = true);
	bool debug_break_parse(const String &p_file, int p_line, const String &p_error);
	String debug_get_error() const override { return _debug_error_text; }
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	ScriptInstance *debug_get_stack_level_instance(int p_level) override;
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	Vector<StackInfo> debug_get_current_stack_info() override;

	QVScriptLanguage();
	~QVScriptLanguage();
};

class ResourceFormatLoaderQVScript : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderQVScript, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
};

class ResourceFormatSaverQVScript : public ResourceFormatSaver {
	QVCLASS(ResourceFormatSaverQVScript, ResourceFormatSaver);

public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
	bool recognize(const RES &p_resource) const override;
};

#endif // QVSCRIPT_H
