#ifndef QV_NATIVE_NATIVESCRIPT_API_H
#define QV_NATIVE_NATIVESCRIPT_API_H

// The entries of the two NativeScript tables: class descriptions while a
// library's init runs, documentation, type tags and binding slots.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {

void quoven_nativescript_register_class(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func);
void quoven_nativescript_register_tool_class(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func);
void quoven_nativescript_register_method(void *p_handle, const char *p_name, const char *p_function_name, quoven_method_options p_options, quoven_instance_method_callback p_method);
void quoven_nativescript_register_property(void *p_handle, const char *p_name, const char *p_path, quoven_property_options *p_options, quoven_property_set_callback p_set_func, quoven_property_get_callback p_get_func);
void quoven_nativescript_register_signal(void *p_handle, const char *p_name, const quoven_signal_record *p_signal);
void *quoven_nativescript_get_userdata(quoven_object *p_instance);

void quoven_nativescript_set_method_argument_information(void *p_handle, const char *p_name, const char *p_function_name, int p_num_args, const quoven_method_argument_record *p_args);
void quoven_nativescript_set_class_documentation(void *p_handle, const char *p_name, quoven_string p_documentation);
void quoven_nativescript_set_method_documentation(void *p_handle, const char *p_name, const char *p_function_name, quoven_string p_documentation);
void quoven_nativescript_set_property_documentation(void *p_handle, const char *p_name, const char *p_path, quoven_string p_documentation);
void quoven_nativescript_set_signal_documentation(void *p_handle, const char *p_name, const char *p_signal_name, quoven_string p_documentation);
void quoven_nativescript_set_global_type_tag(int p_idx, const char *p_name, const void *p_type_tag);
const void *quoven_nativescript_get_global_type_tag(int p_idx, const char *p_name);
void quoven_nativescript_set_type_tag(void *p_handle, const char *p_name, const void *p_type_tag);
const void *quoven_nativescript_get_type_tag(const quoven_object *p_object);
int quoven_nativescript_register_instance_binding_data_functions(quoven_instance_binding_functions p_binding_functions);
void quoven_nativescript_unregister_instance_binding_data_functions(int p_idx);
void *quoven_nativescript_get_instance_binding_data(int p_idx, quoven_object *p_object);
void quoven_nativescript_profiling_add_data(const char *p_signature, uint64_t p_time);
}

#endif // QV_NATIVE_NATIVESCRIPT_API_H
