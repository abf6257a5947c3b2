#ifndef QV_NATIVE_PLUGINSCRIPT_LANGUAGE_H
#define QV_NATIVE_PLUGINSCRIPT_LANGUAGE_H

// PluginScriptLanguage: a script language a native library supplies whole,
// described by one C record. Every operation hands the matching callback
// the language data the library's init returned; optional callbacks that
// are missing give fixed answers. Languages are made by the C entry
// quoven_pluginscript_register_language and live until module teardown.

#include "core/base/mutex.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "modules/qvnative/include/quoven_native.h"
#include "modules/qvnative/pluginscript/pluginscript_loader.h"

class PluginScriptLanguage : public ScriptLanguage {
	friend class PluginScript;
	friend class PluginScriptInstance;

	const quoven_pluginscript_language_desc desc; // the library's record, copied
	quoven_pluginscript_language_data *data = nullptr; // from init, handed back unread
	Ref<ResourceFormatLoaderPluginScript> resource_loader;
	Ref<ResourceFormatSaverPluginScript> resource_saver;
	Mutex *lock = nullptr; // recursive; guards the instance sets of this language's scripts

public:
	explicit PluginScriptLanguage(const quoven_pluginscript_language_desc *p_desc);
	~PluginScriptLanguage() override;

	const quoven_pluginscript_language_desc &get_desc() const { return desc; }
	Ref<ResourceFormatLoaderPluginScript> get_resource_loader() const { return resource_loader; }
	Ref<ResourceFormatSaverPluginScript> get_resource_saver() const { return resource_saver; }
	void lock_instances() const;
	void unlock_instances() const;

	String get_name() const override { return String(desc.name); }
	void init() override { data = desc.init(); }
	String get_type() const override { return "PluginScript"; }
	String get_extension() const override { return String(desc.extension); }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override { desc.finish(data); }
	void get_reserved_words(List<String> *p_words) const override;
	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override;
	Script *create_script() const override;
	bool has_named_classes() const override { return desc.has_named_classes; }
	bool supports_builtin_mode() const override { return desc.supports_builtin_mode; }
	bool can_inherit_from_file() override { return true; }
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override;
	Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<ScriptCodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) override;
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override;
	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;
	void profiling_start() override {}
	void profiling_stop() override {}
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	void frame() override {}
};

// The languages libraries registered, in registration order.
List<PluginScriptLanguage *> &pluginscript_languages();
// Unregisters and deletes every registered language (module teardown).
void pluginscript_unregister_languages();

extern "C" void quoven_pluginscript_register_language(const quoven_pluginscript_language_desc *p_desc);

#endif // QV_NATIVE_PLUGINSCRIPT_LANGUAGE_H
