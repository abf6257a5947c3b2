#include "modules/qvnative/pluginscript/pluginscript_language.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/pool_vector.h"
#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/pluginscript/pluginscript_loader.h"
#include "modules/qvnative/pluginscript/pluginscript_script.h"

namespace {

// A value a library returned, taken over by the engine.
template <class T, class C>
T ps_take(C p_image) {
	T *value = qvn_value<T>(&p_image);
	T out = *value;
	value->~T();
	return out;
}

void ps_append_words(const char **p_words, List<String> *r_list) {
	for (int i = 0; p_words && p_words[i]; i++) {
		r_list->push_back(String(p_words[i]));
	}
}

template <class T>
quoven_string *ps_string(T &p_string) {
	return reinterpret_cast<quoven_string *>(&p_string);
}
template <class T>
const quoven_string *ps_string(const T &p_string) {
	return reinterpret_cast<const quoven_string *>(&p_string);
}

void ps_fill_lists(const PoolVector<String> &p_names, const Array &p_values, List<String> *r_names, List<Variant> *r_values) {
	for (int i = 0; i < p_names.size(); i++) {
		r_names->push_back(p_names[i]);
	}
	for (int i = 0; i < p_values.size(); i++) {
		r_values->push_back(p_values[i]);
	}
}

// The first check a descriptor fails, or null when it is complete.
const char *ps_missing_field(const quoven_pluginscript_language_desc *p_desc) {
	const quoven_pluginscript_instance_desc &inst = p_desc->script_desc.instance_desc;
	const struct {
		bool missing;
		const char *message;
	} checks[] = {
		{ !p_desc->name || !p_desc->name[0], "Condition \"!desc->name || desc->name == String()\" is true. Returned: ERR_BUG" },
		{ !p_desc->type || !p_desc->type[0], "Condition \"!desc->type || desc->type == String()\" is true. Returned: ERR_BUG" },
		{ !p_desc->extension || !p_desc->extension[0], "Condition \"!desc->extension || desc->extension == String()\" is true. Returned: ERR_BUG" },
		{ !p_desc->recognized_extensions || !p_desc->recognized_extensions[0], "Condition \"!desc->recognized_extensions || !desc->recognized_extensions[0]\" is true. Returned: ERR_BUG" },
		{ !p_desc->init, "Condition \"!desc->init\" is true. Returned: ERR_BUG" },
		{ !p_desc->finish, "Condition \"!desc->finish\" is true. Returned: ERR_BUG" },
		{ !p_desc->add_global_constant, "Condition \"!desc->add_global_constant\" is true. Returned: ERR_BUG" },
		{ !p_desc->script_desc.init, "Condition \"!desc->script_desc.init\" is true. Returned: ERR_BUG" },
		{ !p_desc->script_desc.finish, "Condition \"!desc->script_desc.finish\" is true. Returned: ERR_BUG" },
		{ !inst.init, "Condition \"!desc->script_desc.instance_desc.init\" is true. Returned: ERR_BUG" },
		{ !inst.finish, "Condition \"!desc->script_desc.instance_desc.finish\" is true. Returned: ERR_BUG" },
		{ !inst.set_prop, "Condition \"!desc->script_desc.instance_desc.set_prop\" is true. Returned: ERR_BUG" },
		{ !inst.get_prop, "Condition \"!desc->script_desc.instance_desc.get_prop\" is true. Returned: ERR_BUG" },
		{ !inst.call_method, "Condition \"!desc->script_desc.instance_desc.call_method\" is true. Returned: ERR_BUG" },
		{ !inst.notification, "Condition \"!desc->script_desc.instance_desc.notification\" is true. Returned: ERR_BUG" },
	};
	for (const auto &c : checks) {
		if (c.missing) {
			return c.message;
		}
	}
	return nullptr;
}

} // namespace

List<PluginScriptLanguage *> &pluginscript_languages() {
	static List<PluginScriptLanguage *> languages;
	return languages;
}

void pluginscript_unregister_languages() {
	List<PluginScriptLanguage *> &languages = pluginscript_languages();
	for (List<PluginScriptLanguage *>::Element *E = languages.front(); E; E = E->next()) {
		PluginScriptLanguage *language = E->get();
		ScriptServer::unregister_language(language);
		ResourceLoader::remove_resource_format_loader(language->get_resource_loader());
		ResourceSaver::remove_resource_format_saver(language->get_resource_saver());
		memdelete(language);
	}
	languages.clear();
}

extern "C" void quoven_pluginscript_register_language(const quoven_pluginscript_language_desc *p_desc) {
	// A null descriptor is refused before any field is read: reading its
	// fields would dereference a null pointer.
	const char *missing = p_desc ? ps_missing_field(p_desc) : "Condition \"!desc\" is true. Returned: ERR_BUG";
	if (missing) {
		_err_print_error("_check_language_desc", "modules/qvnative/pluginscript/register_types", __LINE__, missing);
		_err_print_error("quoven_pluginscript_register_language", "modules/qvnative/pluginscript/register_types", __LINE__, "Method failed.");
		return;
	}
	PluginScriptLanguage *language = memnew(PluginScriptLanguage(p_desc));
	ScriptServer::register_language(language);
	ResourceLoader::add_resource_format_loader(language->get_resource_loader());
	ResourceSaver::add_resource_format_saver(language->get_resource_saver());
	pluginscript_languages().push_back(language);
}

PluginScriptLanguage::PluginScriptLanguage(const quoven_pluginscript_language_desc *p_desc) :
		desc(*p_desc) {
	resource_loader = Ref<ResourceFormatLoaderPluginScript>(memnew(ResourceFormatLoaderPluginScript(this)));
	resource_saver = Ref<ResourceFormatSaverPluginScript>(memnew(ResourceFormatSaverPluginScript(this)));
	lock = Mutex::create(true);
}

PluginScriptLanguage::~PluginScriptLanguage() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
	resource_saver.unref();
	resource_loader.unref();
}

void PluginScriptLanguage::lock_instances() const {
	if (lock) {
		lock->lock();
	}
}

void PluginScriptLanguage::unlock_instances() const {
	if (lock) {
		lock->unlock();
	}
}

void PluginScriptLanguage::get_reserved_words(List<String> *p_words) const {
	ps_append_words(desc.reserved_words, p_words);
}

void PluginScriptLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	ps_append_words(desc.comment_delimiters, p_delimiters);
}

void PluginScriptLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	ps_append_words(desc.string_delimiters, p_delimiters);
}

void PluginScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	ps_append_words(desc.recognized_extensions, p_extensions);
}

Script *PluginScriptLanguage::create_script() const {
	PluginScript *script = memnew(PluginScript);
	script->init(const_cast<PluginScriptLanguage *>(this));
	return script;
}

Ref<Script> PluginScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<Script> script = Ref<Script>(create_script());
	if (desc.get_template_source_code) {
		script->set_source_code(ps_take<String>(desc.get_template_source_code(data, ps_string(p_class_name), ps_string(p_base_class_name))));
	}
	return script;
}

bool PluginScriptLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions, List<Warning> *r_warnings, Set<int> *r_safe_lines) const {
	if (!desc.validate) {
		return true;
	}
	PoolVector<String> functions;
	const bool ok = desc.validate(data, ps_string(p_script), &r_line_error, &r_col_error, ps_string(r_test_error), ps_string(p_path), reinterpret_cast<quoven_pool_string_array *>(&functions));
	for (int i = 0; r_functions && i < functions.size(); i++) {
		r_functions->push_back(functions[i]);
	}
	return ok;
}

int PluginScriptLanguage::find_function(const String &p_function, const String &p_code) const {
	return desc.find_function ? desc.find_function(data, ps_string(p_function), ps_string(p_code)) : -1;
}

String PluginScriptLanguage::make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const {
	if (!desc.make_function) {
		return String();
	}
	return ps_take<String>(desc.make_function(data, ps_string(p_class), ps_string(p_name), reinterpret_cast<const quoven_pool_string_array *>(&p_args)));
}

Error PluginScriptLanguage::complete_code(const String &p_code, const String &p_path, Object *p_owner, List<ScriptCodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) {
	if (!desc.complete_code) {
		return ERR_UNAVAILABLE;
	}
	Array options;
	quoven_bool force = r_force;
	const int err = desc.complete_code(data, ps_string(p_code), ps_string(p_path), p_owner, reinterpret_cast<quoven_array *>(&options), &force, ps_string(r_call_hint));
	r_force = force;
	for (int i = 0; i < options.size(); i++) {
		ScriptCodeCompletionOption option;
		option.kind = 9;
		option.display = options[i];
		option.insert_text = option.display;
		r_options->push_back(option);
	}
	return (Error)err;
}

void PluginScriptLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	if (desc.auto_indent_code) {
		desc.auto_indent_code(data, ps_string(p_code), p_from_line, p_to_line);
	}
}

void PluginScriptLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	const String name = p_variable;
	desc.add_global_constant(data, ps_string(name), reinterpret_cast<const quoven_variant *>(&p_value));
}

String PluginScriptLanguage::debug_get_error() const {
	return desc.debug_get_error ? ps_take<String>(desc.debug_get_error(data)) : String("Nothing");
}

int PluginScriptLanguage::debug_get_stack_level_count() const {
	return desc.debug_get_stack_level_count ? desc.debug_get_stack_level_count(data) : 1;
}

int PluginScriptLanguage::debug_get_stack_level_line(int p_level) const {
	return desc.debug_get_stack_level_line ? desc.debug_get_stack_level_line(data, p_level) : 1;
}

String PluginScriptLanguage::debug_get_stack_level_function(int p_level) const {
	return desc.debug_get_stack_level_function ? ps_take<String>(desc.debug_get_stack_level_function(data, p_level)) : String("Nothing");
}

String PluginScriptLanguage::debug_get_stack_level_source(int p_level) const {
	return desc.debug_get_stack_level_source ? ps_take<String>(desc.debug_get_stack_level_source(data, p_level)) : String("Nothing");
}

void PluginScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!desc.debug_get_stack_level_locals) {
		return;
	}
	PoolVector<String> names;
	Array values;
	desc.debug_get_stack_level_locals(data, p_level, reinterpret_cast<quoven_pool_string_array *>(&names), reinterpret_cast<quoven_array *>(&values), p_max_subitems, p_max_depth);
	ps_fill_lists(names, values, p_locals, p_values);
}

void PluginScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!desc.debug_get_stack_level_members) {
		return;
	}
	PoolVector<String> names;
	Array values;
	desc.debug_get_stack_level_members(data, p_level, reinterpret_cast<quoven_pool_string_array *>(&names), reinterpret_cast<quoven_array *>(&values), p_max_subitems, p_max_depth);
	ps_fill_lists(names, values, p_members, p_values);
}

void PluginScriptLanguage::debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!desc.debug_get_globals) {
		return;
	}
	PoolVector<String> names;
	Array values;
	desc.debug_get_globals(data, reinterpret_cast<quoven_pool_string_array *>(&names), reinterpret_cast<quoven_array *>(&values), p_max_subitems, p_max_depth);
	ps_fill_lists(names, values, p_globals, p_values);
}

String PluginScriptLanguage::debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) {
	if (!desc.debug_parse_stack_level_expression) {
		return "Nothing";
	}
	return ps_take<String>(desc.debug_parse_stack_level_expression(data, p_level, ps_string(p_expression), p_max_subitems, p_max_depth));
}

void PluginScriptLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	if (!desc.get_public_functions) {
		return;
	}
	Array functions;
	desc.get_public_functions(data, reinterpret_cast<quoven_array *>(&functions));
	for (int i = 0; i < functions.size(); i++) {
		p_functions->push_back(MethodInfo::from_dict(functions[i]));
	}
}

void PluginScriptLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	if (!desc.get_public_constants) {
		return;
	}
	Dictionary constants;
	desc.get_public_constants(data, reinterpret_cast<quoven_dictionary *>(&constants));
	const Array keys = constants.keys();
	for (int i = 0; i < keys.size(); i++) {
		p_constants->push_back(Pair<String, Variant>(keys[i], constants[keys[i]]));
	}
}
