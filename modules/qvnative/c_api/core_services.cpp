/*
 * Gives native libraries the engine's general services by turning C pointers and text into engine
 * types and forwarding to ClassDB, ObjectDB, Engine, Memory and the native call registry. For a
 * method call, quoven_method_bind_get_method finds the bind, which then runs through
 * quoven_method_bind_ptrcall or quoven_method_bind_call. Casts work in a similar way:
 * quoven_get_class_tag yields the tag that quoven_object_cast_to checks. The state behind these
 * calls lives in the engine's own tables, so a lookup depends on what is registered at that
 * moment.
 */
#include "modules/qvnative/c_api/core_services.h"

#include "core/base/memory.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/string/print_string.h"
#include "core/variant/global_constants.h"
#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/qvnative_call_registry.h"

namespace {

// A library's name text (a call type, singleton, method or class name) as
// the engine's C-text constructor makes it, as the string and string name
// entries do: the name a library builds from the same bytes finds it.
String qvn_services_text(const char *p_text) {
	// Null text becomes an empty String, so the lookups below run with an empty name instead of
	// reading through a null pointer.
	return p_text ? String(p_text) : String();
}

// The result points to ClassDB's own entry and is null for an unknown class, which callers must
// test for.
const ClassDB::ClassInfo *qvn_class_info(const char *p_name) {
	return ClassDB::classes.find_value(StringName(qvn_services_text(p_name)));
}

} // namespace

extern "C" {

void quoven_object_destroy(quoven_object *p_object) {
	memdelete(reinterpret_cast<Object *>(p_object));
}

quoven_object *quoven_global_get_singleton(char *p_name) {
	Engine *engine = Engine::get_singleton();
	// Gives null while no Engine exists, so an early call does not dereference a missing
	// singleton.
	return engine ? engine->get_singleton_object(qvn_services_text(p_name)) : nullptr;
}

quoven_method_bind *quoven_method_bind_get_method(const char *p_classname, const char *p_methodname) {
	return ClassDB::get_method(StringName(qvn_services_text(p_classname)), StringName(qvn_services_text(p_methodname)));
}

// Arguments and return slot are untyped pointers and there is no error record, so the caller must
// match the method's signature exactly.
void quoven_method_bind_ptrcall(quoven_method_bind *p_method_bind, quoven_object *p_instance, const void **p_args, void *p_ret) {
	reinterpret_cast<MethodBind *>(p_method_bind)->ptrcall(reinterpret_cast<Object *>(p_instance), p_args, p_ret);
}

quoven_variant quoven_method_bind_call(quoven_method_bind *p_method_bind, quoven_object *p_instance, const quoven_variant **p_args, const quoven_int p_arg_count, quoven_variant_call_error *p_call_error) {
	Variant::CallError error;
	// The argument array can be viewed in place because each quoven_variant image is a Variant's
	// own bytes; no argument is converted here.
	const Variant result = reinterpret_cast<MethodBind *>(p_method_bind)->call(reinterpret_cast<Object *>(p_instance), reinterpret_cast<const Variant **>(p_args), p_arg_count, error);
	// The error record is optional: with a null p_call_error the call still runs and its result is
	// returned, but a failure goes unreported to the caller.
	if (p_call_error) {
		p_call_error->error = (uint32_t)error.error;
		p_call_error->argument = error.arg_index;
		p_call_error->expected = (quoven_variant_type)error.expected_type;
	}
	return qvn_image<quoven_variant>(result);
}

quoven_class_constructor quoven_get_class_constructor(const char *p_classname) {
	const ClassDB::ClassInfo *info = qvn_class_info(p_classname);
	return info ? reinterpret_cast<quoven_class_constructor>(info->creation_func) : nullptr;
}

quoven_dictionary quoven_get_global_constants() {
	Dictionary constants;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		constants[String(GlobalConstants::get_global_constant_name(i))] = (int64_t)GlobalConstants::get_global_constant_value(i);
	}
	return qvn_image<quoven_dictionary>(constants);
}

void quoven_register_native_call_type(const char *p_call_type, quoven_native_call_handler p_callback) {
	// Without a registry the macro reports the error and returns, so the handler is not
	// registered.
	ERR_FAIL_NULL(QVNativeCallRegistry::singleton);
	QVNativeCallRegistry::singleton->register_native_call_type(StringName(qvn_services_text(p_call_type)), p_callback);
}

// Blocks from here belong to the engine's allocator: resize them with quoven_realloc and release
// them with quoven_free, not with the C library's functions.
void *quoven_alloc(quoven_int p_bytes) {
	return Memory::alloc_static((size_t)(int64_t)p_bytes);
}

void *quoven_realloc(void *p_ptr, quoven_int p_bytes) {
	return Memory::realloc_static(p_ptr, (size_t)(int64_t)p_bytes);
}

void quoven_free(void *p_ptr) {
	Memory::free_static(p_ptr);
}

void quoven_print_error(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line) {
	// The order changes on the way: the description comes first in this call but follows function,
	// file and line in the engine's.
	_err_print_error(p_function, p_file, p_line, p_description, "", ERROR_TYPE_ERROR);
}

void quoven_print_warning(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line) {
	_err_print_error(p_function, p_file, p_line, p_description, "", ERROR_TYPE_WARNING);
}

void quoven_print(const quoven_string *p_message) {
	print_line(*qvn_value<String>(p_message));
}

quoven_bool quoven_is_instance_valid(const quoven_object *p_object) {
	// The null test comes first, so null yields false without a lookup; other pointers are checked
	// against ObjectDB's live objects.
	return p_object && ObjectDB::is_live_object(reinterpret_cast<Object *>(const_cast<quoven_object *>(p_object)));
}

void *quoven_get_class_tag(const quoven_string_name *p_class) {
	const ClassDB::ClassInfo *info = ClassDB::classes.find_value(*qvn_value<StringName>(p_class));
	return info ? info->class_ptr : nullptr;
}

quoven_object *quoven_object_cast_to(const quoven_object *p_object, void *p_class_tag) {
	// is_class_ptr is called on the object itself, so null has to be turned away first. A non-null
	// pointer must refer to a live object, which quoven_is_instance_valid can tell.
	if (!p_object) {
		return nullptr;
	}
	Object *object = reinterpret_cast<Object *>(const_cast<quoven_object *>(p_object));
	return object->is_class_ptr(p_class_tag) ? object : nullptr;
}

quoven_object *quoven_instance_from_id(quoven_int p_instance_id) {
	return ObjectDB::get_instance((ObjectID)(int64_t)p_instance_id);
}

void *quoven_android_get_env() {
	return nullptr;
}

void *quoven_android_get_activity() {
	return nullptr;
}

void *quoven_android_get_surface() {
	return nullptr;
}

quoven_bool quoven_android_is_activity_resumed() {
	return false;
}
}
