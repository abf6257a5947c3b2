#ifndef QV_NATIVE_PLUGINSCRIPT_SCRIPT_H
#define QV_NATIVE_PLUGINSCRIPT_SCRIPT_H

// PluginScript: a script of a language a library supplies. The engine keeps
// its source and path; each reload hands them to the library, which answers
// with a manifest (base, tool flag, methods, signals, properties and their
// network modes) that fills the tables every query reads. A reload adds to
// the tables and never empties them.

#include "core/object/script_language.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "modules/qvnative/include/quoven_native.h"

class PluginScriptLanguage;

class PluginScript : public Script {
	QVCLASS(PluginScript, Script);
	friend class PluginScriptInstance;

	quoven_pluginscript_script_data *data = nullptr; // from the last successful reload
	const quoven_pluginscript_script_desc *desc = nullptr; // inside the language's copy; null when unbound
	PluginScriptLanguage *language = nullptr;
	bool tool = false;
	bool valid = false;
	Ref<Script> ref_base_parent;
	StringName native_parent;
	Map<StringName, int> member_lines; // kept, not read
	Map<StringName, Variant> properties_default_values; // kept, not read
	Map<StringName, PropertyInfo> properties_info;
	Map<StringName, MethodInfo> signals_info;
	Map<StringName, MethodInfo> methods_info;
	Map<StringName, int> variables_rset_mode;
	Map<StringName, int> methods_rpc_mode;
	Set<Object *> instances; // owners of live instances; under the language's lock
	String source;
	String path; // where the source was last loaded from
	StringName name;

	void _remove_instance(Object *p_owner);

protected:
	static void _bind_methods();

public:
	// Binds the script to its language (create_script and the loader).
	void init(PluginScriptLanguage *p_language);

	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	ScriptInstance *create_instance(const Variant **p_args, int p_argcount, Object *p_owner, Variant::CallError &r_error);

	bool can_instance() const override { return valid; }
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override { return source != ""; }
	String get_source_code() const override { return source; }
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;
	bool has_method(const StringName &p_method) const override { return methods_info.has(p_method); }
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override { return tool; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override { return signals_info.has(p_signal); }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	void update_exports() override {}
	void get_script_method_list(List<MethodInfo> *r_methods) const override;
	void get_script_property_list(List<PropertyInfo> *r_properties) const override;
	int get_member_line(const StringName &p_member) const override { return -1; }

	int get_rpc_mode(const StringName &p_method) const;
	int get_rset_mode(const StringName &p_variable) const;
	const PropertyInfo *get_property_info(const StringName &p_name) const;

	Error load_source_code(const String &p_path);

	PluginScript() {}
	~PluginScript();
};

#endif // QV_NATIVE_PLUGINSCRIPT_SCRIPT_H
