/*
 * Declares the C calls that are not tied to one value type, from method lookup and calling to
 * memory and error printing. Objects, method binds and class tags are passed as pointers that the
 * library hands back unchanged to later calls, while variants and dictionaries come back as
 * images.
 */
#ifndef QV_NATIVE_CORE_SERVICES_H
#define QV_NATIVE_CORE_SERVICES_H

// The general services of the core tables: objects, singletons, bound
// methods, class constructors and tags, global constants, memory and
// printing; and the android entries, inert on this platform.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {

void quoven_object_destroy(quoven_object *p_object);
quoven_object *quoven_global_get_singleton(char *p_name);
quoven_method_bind *quoven_method_bind_get_method(const char *p_classname, const char *p_methodname);
void quoven_method_bind_ptrcall(quoven_method_bind *p_method_bind, quoven_object *p_instance, const void **p_args, void *p_ret);
quoven_variant quoven_method_bind_call(quoven_method_bind *p_method_bind, quoven_object *p_instance, const quoven_variant **p_args, const quoven_int p_arg_count, quoven_variant_call_error *p_call_error);
// Returns null for a class that ClassDB does not know, so test the pointer before calling it.
quoven_class_constructor quoven_get_class_constructor(const char *p_classname);
quoven_dictionary quoven_get_global_constants();
void quoven_register_native_call_type(const char *p_call_type, quoven_native_call_handler p_callback);
void *quoven_alloc(quoven_int p_bytes);
void *quoven_realloc(void *p_ptr, quoven_int p_bytes);
void quoven_free(void *p_ptr);
void quoven_print_error(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line);
void quoven_print_warning(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line);
void quoven_print(const quoven_string *p_message);

quoven_bool quoven_is_instance_valid(const quoven_object *p_object);

void *quoven_get_class_tag(const quoven_string_name *p_class);
// Takes its tag from quoven_get_class_tag and returns the same object, or null when the object is
// null or not of that class.
quoven_object *quoven_object_cast_to(const quoven_object *p_object, void *p_class_tag);
quoven_object *quoven_instance_from_id(quoven_int p_instance_id);

// The three pointer calls return null and the resumed query returns false, so callers need to
// handle null.
void *quoven_android_get_env();
void *quoven_android_get_activity();
void *quoven_android_get_surface();
quoven_bool quoven_android_is_activity_resumed();
}

#endif // QV_NATIVE_CORE_SERVICES_H
