#include "modules/qvnative/nativescript/nativescript_api.h"

#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_instance.h"
#include "modules/qvnative/nativescript/nativescript_language.h"

#include <cstring>

static_assert(sizeof(quoven_instance_create_callback) == 24 && sizeof(quoven_instance_method_callback) == 24, "callback records");
static_assert(sizeof(quoven_method_options) == 4, "method options");
static_assert(sizeof(quoven_property_options) == 48 && offsetof(quoven_property_options, hint_string) == 12 &&
				offsetof(quoven_property_options, usage) == 20 && offsetof(quoven_property_options, default_value) == 24,
		"property options");
static_assert(sizeof(quoven_signal_argument_record) == 52 && offsetof(quoven_signal_argument_record, default_value) == 28, "signal argument stride");
static_assert(offsetof(quoven_signal_record, arguments) == 16 && offsetof(quoven_signal_record, default_count) == 24, "signal record");
static_assert(sizeof(quoven_method_argument_record) == 24 && offsetof(quoven_method_argument_record, hint_string) == 16, "method argument record");
static_assert(sizeof(quoven_instance_binding_functions) == 48, "binding functions");

namespace {

const char *const ns_api_source = "modules/qvnative/nativescript/quoven_nativescript";

void ns_api_report(const char *p_function, const char *p_condition) {
	_err_print_error(p_function, ns_api_source, __LINE__, p_condition, "");
}

// The class p_name of the library whose init call handed out p_handle, or
// null with the report of a missing class.
NativeScriptDesc *ns_class(void *p_handle, const char *p_name, const char *p_function) {
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	NativeScriptClassMap *classes = language ? language->classes_for_handle(p_handle, p_function) : nullptr;
	if (!classes) {
		return nullptr;
	}
	auto *E = classes->find(StringName(p_name ? p_name : ""));
	if (!E) {
		ns_api_report(p_function, "Condition \"!E\" is true.");
		return nullptr;
	}
	return &E->value();
}

// The records place strings and variants at offsets that need not be
// aligned for the engine types: their bytes are viewed from aligned
// storage (a borrowed view, never destroyed) and copied from there.
String ns_string(const quoven_string &p_image) {
	alignas(String) uint8_t view[sizeof(String)];
	memcpy(view, &p_image, sizeof(String));
	return *reinterpret_cast<const String *>(view);
}

Variant ns_variant(const quoven_variant &p_image) {
	alignas(Variant) uint8_t view[sizeof(Variant)];
	memcpy(view, &p_image, sizeof(Variant));
	return *reinterpret_cast<const Variant *>(view);
}

PropertyInfo ns_property_info(int32_t p_type, const String &p_name, int32_t p_hint, const String &p_hint_string, uint32_t p_usage, bool p_resource_class) {
	PropertyInfo info;
	info.type = (Variant::Type)p_type;
	info.name = p_name;
	info.hint = (PropertyHint)p_hint;
	info.hint_string = p_hint_string;
	info.usage = p_usage;
	if (p_resource_class && p_hint == PROPERTY_HINT_RESOURCE_TYPE) {
		info.class_name = p_hint_string;
	}
	return info;
}

void ns_register_class(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create, quoven_instance_destroy_callback p_destroy, bool p_tool, const char *p_function) {
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	NativeScriptClassMap *classes = language ? language->classes_for_handle(p_handle, p_function) : nullptr;
	if (!classes) {
		return;
	}
	NativeScriptDesc desc;
	desc.create_callback = p_create;
	desc.destroy_callback = p_destroy;
	desc.is_tool = p_tool;
	desc.base = p_base ? p_base : "";
	auto *B = classes->find(desc.base);
	if (B) {
		desc.base_desc = &B->value();
		desc.native_base = B->value().native_base;
	} else {
		desc.native_base = desc.base;
	}
	const StringName name = p_name ? p_name : "";
	auto *E = classes->find(name);
	if (!E) {
		classes->insert(name, desc);
		return;
	}
	// Overwritten in place, so descriptions that link to it stay valid; the
	// properties registered before are kept, in their order.
	NativeScriptDesc &old = E->value();
	old.methods = desc.methods;
	old.signals = desc.signals;
	old.base = desc.base;
	old.native_base = desc.native_base;
	// Linked also when the base's own chain leads back to this class: the
	// walks up the bases end where they come round (ns_next_base).
	old.base_desc = desc.base_desc;
	old.create_callback = desc.create_callback;
	old.destroy_callback = desc.destroy_callback;
	old.documentation = String();
	old.type_tag = nullptr;
	old.is_tool = desc.is_tool;
}

template <class Record>
Record *ns_record(Map<StringName, Record> &p_map, const char *p_name) {
	auto *E = p_map.find(StringName(p_name ? p_name : ""));
	return E ? &E->value() : nullptr;
}

NativeScriptDesc::Property *ns_property(NativeScriptDesc &p_desc, const char *p_path) {
	auto E = p_desc.properties.find(StringName(p_path ? p_path : ""));
	return E ? &E.value() : nullptr;
}

} // namespace

extern "C" {

void quoven_nativescript_register_class(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func) {
	ns_register_class(p_handle, p_name, p_base, p_create_func, p_destroy_func, false, "quoven_nativescript_register_class");
}

void quoven_nativescript_register_tool_class(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func) {
	ns_register_class(p_handle, p_name, p_base, p_create_func, p_destroy_func, true, "quoven_nativescript_register_tool_class");
}

void quoven_nativescript_register_method(void *p_handle, const char *p_name, const char *p_function_name, quoven_method_options p_options, quoven_instance_method_callback p_method) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_register_method");
	if (!desc) {
		return;
	}
	NativeScriptDesc::Method method;
	method.callback = p_method;
	method.info = MethodInfo(String(p_function_name ? p_function_name : ""));
	method.rpc_mode = p_options.rpc_mode;
	desc->methods.insert(StringName(p_function_name ? p_function_name : ""), method);
}

void quoven_nativescript_register_property(void *p_handle, const char *p_name, const char *p_path, quoven_property_options *p_options, quoven_property_set_callback p_set_func, quoven_property_get_callback p_get_func) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_register_property");
	// Options a library left out cannot be read (null): no property.
	if (!desc || !p_options) {
		return;
	}
	const String path = p_path ? p_path : "";
	NativeScriptDesc::Property property;
	property.setter = p_set_func;
	property.getter = p_get_func;
	property.info = ns_property_info(p_options->type, path, p_options->hint, ns_string(p_options->hint_string), p_options->usage, true);
	property.default_value = ns_variant(p_options->default_value);
	property.rset_mode = p_options->rset_mode;
	desc->properties.insert(StringName(path), property);
}

void quoven_nativescript_register_signal(void *p_handle, const char *p_name, const quoven_signal_record *p_signal) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_register_signal");
	// A signal record a library left out cannot be read (null): no signal.
	if (!desc || !p_signal) {
		return;
	}
	// Counts a library gets wrong never read past its argument records.
	const int argument_count = p_signal->arguments ? MAX(p_signal->argument_count, 0) : 0;
	const int default_count = CLAMP(p_signal->default_count, 0, argument_count);
	MethodInfo info;
	info.name = ns_string(p_signal->name);
	for (int i = 0; i < argument_count; i++) {
		const quoven_signal_argument_record &arg = p_signal->arguments[i];
		info.arguments.push_back(ns_property_info(arg.type, ns_string(arg.name), arg.hint, ns_string(arg.hint_string), arg.usage, false));
	}
	for (int i = 0; i < default_count; i++) {
		info.default_arguments.push_back(ns_variant(p_signal->arguments[i].default_value));
	}
	NativeScriptDesc::Signal signal;
	signal.info = info;
	desc->signals.insert(StringName(info.name), signal);
}

void *quoven_nativescript_get_userdata(quoven_object *p_instance) {
	Object *object = static_cast<Object *>(p_instance);
	if (!object || !object->get_script_instance() || !NativeScriptLanguage::singleton) {
		return nullptr;
	}
	ScriptInstance *instance = object->get_script_instance();
	if (instance->get_language() != NativeScriptLanguage::singleton) {
		return nullptr;
	}
	return static_cast<NativeScriptInstance *>(instance)->userdata;
}

void quoven_nativescript_set_method_argument_information(void *p_handle, const char *p_name, const char *p_function_name, int p_num_args, const quoven_method_argument_record *p_args) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_method_argument_information");
	if (!desc) {
		return;
	}
	NativeScriptDesc::Method *method = ns_record(desc->methods, p_function_name);
	if (!method) {
		ns_api_report("quoven_nativescript_set_method_argument_information", "Condition \"!method\" is true.");
		return;
	}
	List<PropertyInfo> arguments;
	for (int i = 0; p_args && i < p_num_args; i++) {
		const quoven_method_argument_record &arg = p_args[i];
		arguments.push_back(ns_property_info(arg.type, ns_string(arg.name), arg.hint, ns_string(arg.hint_string), PROPERTY_USAGE_DEFAULT, true));
	}
	method->info.arguments = arguments;
}

void quoven_nativescript_set_class_documentation(void *p_handle, const char *p_name, quoven_string p_documentation) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_class_documentation");
	if (desc) {
		desc->documentation = ns_string(p_documentation);
	}
}

void quoven_nativescript_set_method_documentation(void *p_handle, const char *p_name, const char *p_function_name, quoven_string p_documentation) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_method_documentation");
	if (!desc) {
		return;
	}
	NativeScriptDesc::Method *method = ns_record(desc->methods, p_function_name);
	if (!method) {
		ns_api_report("quoven_nativescript_set_method_documentation", "Condition \"!method\" is true.");
		return;
	}
	method->documentation = ns_string(p_documentation);
}

void quoven_nativescript_set_property_documentation(void *p_handle, const char *p_name, const char *p_path, quoven_string p_documentation) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_property_documentation");
	if (!desc) {
		return;
	}
	NativeScriptDesc::Property *property = ns_property(*desc, p_path);
	if (!property) {
		ns_api_report("quoven_nativescript_set_property_documentation", "Condition \"!property\" is true.");
		return;
	}
	property->documentation = ns_string(p_documentation);
}

void quoven_nativescript_set_signal_documentation(void *p_handle, const char *p_name, const char *p_signal_name, quoven_string p_documentation) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_signal_documentation");
	if (!desc) {
		return;
	}
	NativeScriptDesc::Signal *signal = ns_record(desc->signals, p_signal_name);
	if (!signal) {
		ns_api_report("quoven_nativescript_set_signal_documentation", "Condition \"!signal\" is true.");
		return;
	}
	signal->documentation = ns_string(p_documentation);
}

void quoven_nativescript_set_global_type_tag(int p_idx, const char *p_name, const void *p_type_tag) {
	if (NativeScriptLanguage::singleton) {
		NativeScriptLanguage::singleton->set_global_type_tag(p_idx, StringName(p_name ? p_name : ""), p_type_tag);
	}
}

const void *quoven_nativescript_get_global_type_tag(int p_idx, const char *p_name) {
	return NativeScriptLanguage::singleton ? NativeScriptLanguage::singleton->get_global_type_tag(p_idx, StringName(p_name ? p_name : "")) : nullptr;
}

void quoven_nativescript_set_type_tag(void *p_handle, const char *p_name, const void *p_type_tag) {
	NativeScriptDesc *desc = ns_class(p_handle, p_name, "quoven_nativescript_set_type_tag");
	if (desc) {
		desc->type_tag = p_type_tag;
	}
}

const void *quoven_nativescript_get_type_tag(const quoven_object *p_object) {
	const Object *object = static_cast<const Object *>(p_object);
	if (!object || !object->get_script_instance()) {
		return nullptr;
	}
	Ref<NativeScript> script = object->get_script_instance()->get_script();
	if (script.is_null()) {
		return nullptr;
	}
	const NativeScriptDesc *desc = script->get_script_desc();
	return desc ? desc->type_tag : nullptr;
}

int quoven_nativescript_register_instance_binding_data_functions(quoven_instance_binding_functions p_binding_functions) {
	return NativeScriptLanguage::singleton ? NativeScriptLanguage::singleton->register_binding_functions(p_binding_functions) : -1;
}

void quoven_nativescript_unregister_instance_binding_data_functions(int p_idx) {
	if (NativeScriptLanguage::singleton) {
		NativeScriptLanguage::singleton->unregister_binding_functions(p_idx);
	}
}

void *quoven_nativescript_get_instance_binding_data(int p_idx, quoven_object *p_object) {
	return NativeScriptLanguage::singleton ? NativeScriptLanguage::singleton->get_instance_binding_data(p_idx, static_cast<Object *>(p_object)) : nullptr;
}

void quoven_nativescript_profiling_add_data(const char *p_signature, uint64_t p_time) {
	if (NativeScriptLanguage::singleton) {
		NativeScriptLanguage::singleton->profiling_add_data(StringName(p_signature ? p_signature : ""), p_time);
	}
}
}
