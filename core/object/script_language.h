#ifndef QV_SCRIPT_LANGUAGE_H
#define QV_SCRIPT_LANGUAGE_H

// Script languages, their registry, Script (a script resource),
// ScriptInstance (a script's per-object state behind an object) and
// ScriptDebugger (the active debugger with its breakpoint table).
//
// Every thread started through Thread::create enters every registered
// language before its body and leaves them after. An object offers property
// access, calls and notifications to its script instance before its class.
// ScriptServer's tables are filled at start-up and only read afterwards; they
// take no locks.

#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/object/object.h"
#include "core/templates/pair.h"
#include "core/base/relocatable.h"
#include "core/object/resource.h"
#include "core/templates/set.h"
#include "core/base/typedefs.h"
#include "core/variant/variant.h"
#include "core/templates/vector.h"

#include <atomic>

class ScriptInstance;
class ScriptLanguage;
// A stand-in state for an object whose script cannot run here; no language
// of this engine makes one, so only the name is known.
class PlaceHolderScriptInstance;

// One script stack frame, for error reports.
struct ScriptStackInfo {
	String file; // the script's path
	String func;
	int line = 0;
};
DECLARE_RELOCATABLE(ScriptStackInfo); // two strings and an int

// One script resource written in some language; not instantiable itself.
// The language's script class implements the pure operations.
class Script : public Resource {
	QVCLASS(Script, Resource);

	Array _get_script_property_list();
	Array _get_script_method_list();
	Array _get_script_signal_list();
	Dictionary _get_script_constant_map();
	Variant _get_property_default_value(const StringName &p_property);

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	// Scripts are reloaded by their language, never by the resource loader.
	bool editor_can_reload_from_file() override { return false; }
	// Scripts of every language are saved as a "Script".
	String get_save_class() const override { return "Script"; }

	// Whether instance_create may be called.
	virtual bool can_instance() const = 0;
	// The script this one extends, or an empty Ref.
	virtual Ref<Script> get_base_script() const = 0;
	// The engine class the script's objects must be.
	virtual StringName get_instance_base_type() const = 0;
	// A new per-object state for p_this (owned by the object).
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	// A stand-in state for p_this, or null when the language makes none.
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) { return nullptr; }
	// A stand-in state made by placeholder_instance_create is going.
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {}
	// Whether p_this carries an instance of this script.
	virtual bool instance_has(const Object *p_this) const = 0;

	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	// Recompiles the source; p_keep_state keeps the instances' members.
	virtual Error reload(bool p_keep_state = false) = 0;

	virtual bool has_method(const StringName &p_method) const = 0;
	virtual MethodInfo get_method_info(const StringName &p_method) const = 0;

	virtual bool is_tool() const = 0;
	virtual bool is_valid() const = 0;

	virtual ScriptLanguage *get_language() const = 0;

	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	// Appends the script's own signals.
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;

	// Fills r_value with the property's default; false when there is none.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;

	// Refreshes the exported members (editor side).
	virtual void update_exports() {}
	// Appends the script's own methods.
	virtual void get_script_method_list(List<MethodInfo> *p_list) const = 0;
	// Appends the script's own properties.
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const = 0;

	// The source line of a member, -1 when unknown.
	virtual int get_member_line(const StringName &p_member) const { return -1; }

	// Fills the script's constants.
	virtual void get_constants(Map<StringName, Variant> *p_constants) {}
	// Fills the script's member names.
	virtual void get_members(Set<StringName> *p_constants) {}

	virtual bool is_placeholder_fallback_enabled() const { return false; }

	Script() {}
};

// One code completion entry a language hands to the text editor control.
struct ScriptCodeCompletionOption {
	int32_t kind = 0; // the entry's kind, as the language defines it
	String display; // the text shown in the list
	String insert_text; // the text put into the source
	Ref<Resource> icon; // drawn when it is a texture
};

class ScriptLanguage {
public:
	typedef ScriptStackInfo StackInfo;

	// One warning a language's validator hands to a tool.
	struct Warning {
		int line = 0; // 1-based source line
		int code = 0; // the language's own warning number
		String string_code; // the same as a name
		String message;
	};

	// What a symbol under the cursor names (lookup_code).
	struct LookupResult {
		enum Type {
			RESULT_SCRIPT_LOCATION,
			RESULT_CLASS,
			RESULT_CLASS_CONSTANT,
			RESULT_CLASS_PROPERTY,
			RESULT_CLASS_METHOD,
			RESULT_CLASS_ENUM,
			RESULT_CLASS_TBD_GLOBALSCOPE,
		};
		Type type = RESULT_SCRIPT_LOCATION;
		Ref<Script> script;
		String class_name;
		String class_member;
		int location = -1;
	};

	// The time one script function took (profiling).
	struct ProfilingInfo {
		StringName signature;
		uint64_t call_count = 0;
		uint64_t total_time = 0; // microseconds, callees included
		uint64_t self_time = 0; // microseconds, callees excluded
	};

	// Every language answers these; the bodies here are neutral answers
	// for languages that only exist in tests.
	virtual String get_name() const { return String(); }
	virtual String get_type() const { return String(); }
	// The extension of the language's source files, without the dot.
	virtual String get_extension() const { return String(); }
	virtual Error execute_file(const String &p_path) { return ERR_UNAVAILABLE; }
	// Appends the words a source editor colours as keywords.
	virtual void get_reserved_words(List<String> *p_words) const {}
	// Appends comment marks ("#", or "/* */" as opening and closing mark).
	virtual void get_comment_delimiters(List<String> *p_delimiters) const {}
	// Appends string marks, each the opening and closing mark with a space between.
	virtual void get_string_delimiters(List<String> *p_delimiters) const {}
	// A new script holding the language's template for a class of p_base_class_name.
	virtual Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const { return Ref<Script>(); }
	// Checks p_script's text; on failure fills the error's line, column and text.
	virtual bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const { return true; }
	// A new empty script of this language (owned by the caller).
	virtual Script *create_script() const { return nullptr; }
	virtual bool has_named_classes() const { return false; }
	virtual bool supports_builtin_mode() const { return false; }
	// The line declaring p_function in p_code, or -1.
	virtual int find_function(const String &p_function, const String &p_code) const { return -1; }
	// The text of a new empty function.
	virtual String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const { return String(); }
	virtual Error lookup_code(const String &p_code, const String &p_symbol, const String &p_base_path, Object *p_owner, LookupResult &r_result) { return ERR_UNAVAILABLE; }
	// Re-indents the lines p_from_line..p_to_line (0-based) of p_code.
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {}

	// The debugger's view of a stopped script: level 0 is the innermost call.
	virtual String debug_get_error() const { return String(); }
	virtual int debug_get_stack_level_count() const { return 0; }
	virtual int debug_get_stack_level_line(int p_level) const { return -1; }
	virtual String debug_get_stack_level_function(int p_level) const { return String(); }
	virtual String debug_get_stack_level_source(int p_level) const { return String(); }
	// Appends the names and values of a level's locals (or members, or the globals).
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) { return String(); }

	virtual void reload_all_scripts() {}
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) {}
	// Appends the extensions of the language's files.
	virtual void get_recognized_extensions(List<String> *p_extensions) const {}
	// Appends descriptions of the language's built-in functions.
	virtual void get_public_functions(List<MethodInfo> *p_functions) const {}
	// Appends the language's named constants.
	virtual void get_public_constants(List<Pair<String, Variant>> *p_constants) const {}
	virtual void profiling_start() {}
	virtual void profiling_stop() {}
	// Fill up to p_info_max records; return how many were filled.
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) { return 0; }
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) { return 0; }

	// Start-up, once all classes are registered.
	virtual void init() {}
	// Once per frame, after drawing.
	virtual void frame() {}
	// Shutdown, before the scene and server types go.
	virtual void finish() {}
	// Makes p_value known to every script under the name p_variable (autoloads).
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) {}

	// Fills r_template from a class name and base (editor side).
	virtual void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {}
	virtual bool is_using_templates() { return false; }
	// A complaint about a new script's path, or empty when it is fine.
	virtual String validate_path(const String &p_path) const { return ""; }
	virtual bool can_inherit_from_file() { return false; }
	virtual Error open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_col) { return ERR_UNAVAILABLE; }
	virtual bool overrides_external_editor() { return false; }
	// Fills r_options with completions at the cursor of p_code.
	virtual Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<ScriptCodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) { return ERR_UNAVAILABLE; }
	// Adds a named global value the language's scripts can see.
	virtual void add_named_global_constant(const StringName &p_name, const Variant &p_value) {}
	virtual void remove_named_global_constant(const StringName &p_name) {}
	// Run on a new engine thread before its callback.
	virtual void thread_enter() {}
	// Run on an engine thread after its callback.
	virtual void thread_exit() {}
	// Binding data for an object, kept in the object's slot for this language.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	// Frees what alloc_instance_binding_data gave.
	virtual void free_instance_binding_data(void *p_data) {}
	// A bound reference-counted object went from 1 to 2 holders.
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	// A bound reference-counted object went to 1 or 0 holders; false keeps it alive at 0.
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }
	// The object a stack level runs on, or null.
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) { return nullptr; }
	// The script call stack running now, innermost first.
	virtual Vector<StackInfo> debug_get_current_stack_info() { return Vector<StackInfo>(); }
	// Whether the language's scripts can name global classes of type p_type.
	virtual bool handles_global_class_type(const String &p_type) const { return false; }
	// The global class a script file declares (with its base and icon), or an empty name.
	virtual String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const { return String(); }

	virtual ~ScriptLanguage() {}
};

DECLARE_RELOCATABLE(ScriptLanguage::ProfilingInfo); // a name and three counts

// A script's state for one object; owned by the object.
class ScriptInstance {
public:
	// Writes a script property; false when the script has none of that name.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	// Reads a script property; false when the script has none of that name.
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	// Appends the script's properties.
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	// A property's type; r_is_valid (when given) says whether the script has it.
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const = 0;
	// The object this state belongs to, when the language tracks it.
	virtual Object *get_owner() { return nullptr; }
	// Appends (name, value) for every stored property that get answers.
	virtual void get_property_state(List<Pair<StringName, Variant>> &state);
	// Appends the script's methods.
	virtual void get_method_list(List<MethodInfo> *p_list) const = 0;
	// Whether the script defines the method.
	virtual bool has_method(const StringName &p_method) const = 0;
	// Calls a script method; CALL_METHOD_NOT_FOUND when it has none.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	// The leading non-Nil values up to five are the arguments; the error is dropped.
	virtual Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Runs the method at every level of the script's inheritance that defines it.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	// The leading non-Nil values up to five are the arguments.
	virtual void call_multilevel(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// The same, base level first.
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	// Hears every notification after the native classes.
	virtual void notification(int p_notification) = 0;
	// The object's count went from 1 to 2.
	virtual void refcount_incremented() {}
	// The object's count went to 1 or 0; false keeps it alive at 0.
	virtual bool refcount_decremented() { return true; }
	// The object's text when the script supplies one (r_valid true).
	virtual String to_string(bool *r_valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return String();
	}
	// The script this state belongs to.
	virtual Ref<Script> get_script() const = 0;
	// Whether this is an editor stand-in for a script that cannot run.
	virtual bool is_placeholder() const { return false; }
	// Writes a property the script does not declare; r_valid false when refused.
	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
		if (r_valid) {
			*r_valid = false;
		}
	}
	// Reads a property the script does not declare; r_valid false when refused.
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	virtual ScriptLanguage *get_language() = 0;
	// The remote-call mode the script gives a method, the remote-set mode it
	// gives a member variable (values of MultiplayerAPI::RPCMode; 0: none).
	virtual int get_rpc_mode(const StringName &p_method) const { return 0; }
	virtual int get_rset_mode(const StringName &p_variable) const { return 0; }
	// The owner is being destroyed, or is dropping this state for another
	// script, while this thread still runs calls on this state (a method
	// that freed its own object or swapped its script). true: the state let
	// go of the owner and deletes itself once those calls end; false: the
	// owner deletes it now.
	virtual bool outlive_owner() { return false; }

	virtual ~ScriptInstance() {}
};

class ScriptServer {
public:
	enum {
		MAX_LANGUAGES = 16
	};

	// A script class a project names so other scripts can refer to it.
	struct GlobalScriptClass {
		StringName language; // the name of the script's language
		String path; // the script's resource path
		String base; // another global class, or an engine class
	};

private:
	// Read on every engine thread as it starts (the thread hooks) while the
	// main thread may still register: a slot is filled before the count
	// that covers it is published, and readers load the count first.
	static std::atomic<ScriptLanguage *> _languages[MAX_LANGUAGES];
	static std::atomic<int> _language_count; // registered languages
	// Read by every thread that destroys an object: a threaded server frees
	// what was queued to it while the main thread finishes the languages.
	static std::atomic<bool> languages_finished;
	static HashMap<StringName, GlobalScriptClass> global_classes;

public:
	// Number of registered languages.
	static int get_language_count() { return _language_count.load(std::memory_order_acquire); }
	// The language at index p_idx (0 <= p_idx < count), or null after an index report.
	static ScriptLanguage *get_language(int p_idx);
	// Appends a language; reports and refuses past MAX_LANGUAGES.
	static void register_language(ScriptLanguage *p_language);
	// Removes a language; the last one moves into its index.
	static void unregister_language(ScriptLanguage *p_language);
	// Whether the languages were finished at shutdown (binding data is no longer freed).
	static bool are_languages_finished() { return languages_finished; }
	static void set_languages_finished(bool p_finished) { languages_finished = p_finished; }
	// init on every language, in registration order.
	static void init_languages();
	// finish on every language, in registration order; then empties the
	// global classes and marks the languages finished.
	static void finish_languages();

	// Adds (or replaces) a global class; a class that would be its own base is refused.
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path);
	static void remove_global_class(const StringName &p_class);
	// Empties the global class table (when the languages are finished).
	static void clear_global_classes();
	static bool is_global_class(const StringName &p_class);
	static StringName get_global_class_language(const StringName &p_class);
	// The script path of a global class; empty with a report for another name.
	static String get_global_class_path(const String &p_class);
	// The class's base as named in the table.
	static StringName get_global_class_base(const String &p_class);
	// The engine class at the end of the chain of bases; empty with a report for another name.
	static StringName get_global_class_native_base(const String &p_class);
	// Appends the names of all global classes, sorted by character codes.
	static void get_global_class_list(List<StringName> *r_global_classes);
};

class MultiplayerAPI;

// The active debugger (one at a time) and its table of breakpoints.
class ScriptDebugger {
	// Lock-free, so the interrupt handler may write them from signal context.
	std::atomic<int> lines_left{ -1 }; // the languages' stepping counter
	std::atomic<int> depth{ -1 }; // the languages' stepping stack depth
	Map<int, Set<StringName>> breakpoints; // line -> script paths; no empty sets
	ScriptLanguage *break_lang = nullptr; // the language of the last break

	static std::atomic<ScriptDebugger *> singleton; // read from signal context too

public:
	// The active debugger, or null.
	QV_FORCE_INLINE static ScriptDebugger *get_singleton() { return singleton; }

	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }

	// Whether a breakpoint is set on p_line of p_source.
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	// Whether any source has a breakpoint on p_line.
	bool is_breakpoint_line(int p_line) const;
	// Adds a breakpoint; an existing one stays as it is.
	void insert_breakpoint(int p_line, const StringName &p_source);
	// Removes a breakpoint; a missing one is ignored.
	void remove_breakpoint(int p_line, const StringName &p_source);
	void clear_breakpoints();
	const Map<int, Set<StringName>> &get_breakpoints() const { return breakpoints; }

	void set_break_language(ScriptLanguage *p_lang) { break_lang = p_lang; }
	ScriptLanguage *get_break_language() const { return break_lang; }

	// Stops at a break in p_script's code.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) = 0;
	virtual void idle_poll() {}
	virtual void line_poll() {}
	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) = 0;
	virtual bool is_remote() const { return false; }
	virtual void request_quit() {}
	// The scene tree's multiplayer object, handed over when a tree is made;
	// only a debugger that reports network use keeps it.
	virtual void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) {}
	virtual bool is_profiling() const = 0;
	virtual void profiling_start() = 0;
	virtual void profiling_end() = 0;
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) = 0;
	// One frame of a named profiler section (servers send their phase
	// times); a debugger without such sections ignores it.
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) {}

	// Becomes the active debugger.
	ScriptDebugger();
	virtual ~ScriptDebugger();
};

#endif // QV_SCRIPT_LANGUAGE_H
