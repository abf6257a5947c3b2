#ifndef QV_NATIVE_PLUGINSCRIPT_INSTANCE_H
#define QV_NATIVE_PLUGINSCRIPT_INSTANCE_H

// PluginScriptInstance: an object's state of a PluginScript. Property
// access, calls and notifications go to the library with the instance data
// it made for the object; the lists come from the script's tables.

#include "modules/qvnative/pluginscript/pluginscript_script.h"

class PluginScriptInstance : public ScriptInstance {
	Object *owner = nullptr; // not owned
	Ref<PluginScript> script; // keeps the script alive while the instance exists
	const quoven_pluginscript_instance_desc *desc = nullptr; // taken at init; kept across reloads
	quoven_pluginscript_instance_data *data = nullptr; // the library's; null when init failed

public:
	// Asks the library for the object's data; false (with a report) when it gave none.
	bool init(PluginScript *p_script, Object *p_owner);

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	Object *get_owner() override { return owner; }
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void notification(int p_notification) override;
	void refcount_incremented() override;
	bool refcount_decremented() override;
	Ref<Script> get_script() const override;
	int get_rpc_mode(const StringName &p_method) const override;
	int get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	~PluginScriptInstance() override;
};

#endif // QV_NATIVE_PLUGINSCRIPT_INSTANCE_H
