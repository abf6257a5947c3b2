#include "modules/qvnative/pluginscript/pluginscript_instance.h"

#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"

bool PluginScriptInstance::init(PluginScript *p_script, Object *p_owner) {
	owner = p_owner;
	script = Ref<PluginScript>(p_script);
	desc = &p_script->desc->instance_desc;
	data = desc->init(p_script->data, p_owner);
	if (!data) {
		_err_print_error("init", "modules/qvnative/pluginscript/pluginscript_instance", __LINE__, "Condition \"_data == __null\" is true. Returned: false");
		return false;
	}
	return true;
}

PluginScriptInstance::~PluginScriptInstance() {
	if (desc) {
		desc->finish(data);
	}
	if (script.is_valid() && owner) {
		script->_remove_instance(owner);
	}
}

bool PluginScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	return desc->set_prop(data, reinterpret_cast<const quoven_string *>(&name), reinterpret_cast<const quoven_variant *>(&p_value));
}

bool PluginScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	return desc->get_prop(data, reinterpret_cast<const quoven_string *>(&name), reinterpret_cast<quoven_variant *>(&r_ret));
}

void PluginScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	script->get_script_property_list(p_properties);
}

Variant::Type PluginScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const PropertyInfo *info = script->get_property_info(p_name);
	if (r_is_valid) {
		*r_is_valid = info != nullptr;
	}
	return info ? info->type : Variant::NIL;
}

void PluginScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	script->get_script_method_list(p_list);
}

bool PluginScriptInstance::has_method(const StringName &p_method) const {
	return script->has_method(p_method);
}

Variant PluginScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	quoven_variant result = desc->call_method(data, reinterpret_cast<const quoven_string_name *>(&p_method),
			reinterpret_cast<const quoven_variant **>(p_args), p_argcount, reinterpret_cast<quoven_variant_call_error *>(&r_error));
	Variant *value = qvn_value<Variant>(&result);
	Variant out = *value;
	value->~Variant();
	return out;
}

void PluginScriptInstance::notification(int p_notification) {
	desc->notification(data, p_notification);
}

void PluginScriptInstance::refcount_incremented() {
	if (desc->refcount_incremented) {
		desc->refcount_incremented(data);
	}
}

bool PluginScriptInstance::refcount_decremented() {
	return desc->refcount_decremented ? desc->refcount_decremented(data) : true;
}

Ref<Script> PluginScriptInstance::get_script() const {
	return script;
}

int PluginScriptInstance::get_rpc_mode(const StringName &p_method) const {
	return script->get_rpc_mode(p_method);
}

int PluginScriptInstance::get_rset_mode(const StringName &p_variable) const {
	return script->get_rset_mode(p_variable);
}

ScriptLanguage *PluginScriptInstance::get_language() {
	return script->get_language();
}
