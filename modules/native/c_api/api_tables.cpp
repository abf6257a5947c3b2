#include "modules/native/c_api/api_tables.h"

#include "modules/native/c_api/core_services.h"

// Tables are filled once at static initialisation, before any library can
// be opened, and never change afterwards.

namespace {

template <class T>
T qvn_table_header(uint32_t p_type, uint32_t p_major, uint32_t p_minor, const quoven_api_struct *p_next) {
	T table = {};
	table.type = p_type;
	table.version.major = p_major;
	table.version.minor = p_minor;
	table.next = p_next;
	return table;
}

const quoven_api_struct *qvnative_extensions_pointers[] = {
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_nativescript),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_pluginscript),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_android),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_arvr),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_videodecoder),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_net),
};

template <class T>
const quoven_api_struct *qvn_as_header(const T *p_table) {
	return reinterpret_cast<const quoven_api_struct *>(p_table);
}

quoven_core_api_struct qvn_make_core() {
	quoven_core_api_struct t = qvn_table_header<quoven_core_api_struct>(QUOVEN_API_TYPE_CORE, 1, 0, qvn_as_header(&qvnative_api_1_1));
	t.num_extensions = sizeof(qvnative_extensions_pointers) / sizeof(qvnative_extensions_pointers[0]);
	t.extensions = qvnative_extensions_pointers;
	t.quoven_object_destroy = quoven_object_destroy;
	t.quoven_global_get_singleton = quoven_global_get_singleton;
	t.quoven_method_bind_get_method = quoven_method_bind_get_method;
	t.quoven_method_bind_ptrcall = quoven_method_bind_ptrcall;
	t.quoven_method_bind_call = quoven_method_bind_call;
	t.quoven_get_class_constructor = quoven_get_class_constructor;
	t.quoven_get_global_constants = quoven_get_global_constants;
	t.quoven_register_native_call_type = quoven_register_native_call_type;
	t.quoven_alloc = quoven_alloc;
	t.quoven_realloc = quoven_realloc;
	t.quoven_free = quoven_free;
	t.quoven_print_error = quoven_print_error;
	t.quoven_print_warning = quoven_print_warning;
	t.quoven_print = quoven_print;
	return t;
}

quoven_core_api_struct_1_1 qvn_make_core_1_1() {
	quoven_core_api_struct_1_1 t = qvn_table_header<quoven_core_api_struct_1_1>(QUOVEN_API_TYPE_CORE, 1, 1, qvn_as_header(&qvnative_api_1_2));
	t.quoven_is_instance_valid = quoven_is_instance_valid;
	return t;
}

quoven_core_api_struct_1_2 qvn_make_core_1_2() {
	quoven_core_api_struct_1_2 t = qvn_table_header<quoven_core_api_struct_1_2>(QUOVEN_API_TYPE_CORE, 1, 2, nullptr);
	t.quoven_get_class_tag = quoven_get_class_tag;
	t.quoven_object_cast_to = quoven_object_cast_to;
	t.quoven_instance_from_id = quoven_instance_from_id;
	return t;
}

quoven_android_api_struct qvn_make_android() {
	quoven_android_api_struct t = qvn_table_header<quoven_android_api_struct>(QUOVEN_API_TYPE_ANDROID, 1, 1, nullptr);
	t.quoven_android_get_env = quoven_android_get_env;
	t.quoven_android_get_activity = quoven_android_get_activity;
	t.quoven_android_get_surface = quoven_android_get_surface;
	t.quoven_android_is_activity_resumed = quoven_android_is_activity_resumed;
	return t;
}

} // namespace

const quoven_core_api_struct qvnative_api_struct = qvn_make_core();
const quoven_core_api_struct_1_1 qvnative_api_1_1 = qvn_make_core_1_1();
const quoven_core_api_struct_1_2 qvnative_api_1_2 = qvn_make_core_1_2();
const quoven_nativescript_api_struct qvnative_api_extension_nativescript = qvn_table_header<quoven_nativescript_api_struct>(QUOVEN_API_TYPE_NATIVESCRIPT, 1, 0, qvn_as_header(&qvnative_api_extension_nativescript_1_1));
const quoven_nativescript_1_1_api_struct qvnative_api_extension_nativescript_1_1 = qvn_table_header<quoven_nativescript_1_1_api_struct>(QUOVEN_API_TYPE_NATIVESCRIPT, 1, 1, nullptr);
const quoven_pluginscript_api_struct qvnative_api_extension_pluginscript = qvn_table_header<quoven_pluginscript_api_struct>(QUOVEN_API_TYPE_PLUGINSCRIPT, 1, 0, nullptr);
const quoven_android_api_struct qvnative_api_extension_android = qvn_make_android();
const quoven_arvr_api_struct qvnative_api_extension_arvr = qvn_table_header<quoven_arvr_api_struct>(QUOVEN_API_TYPE_ARVR, 1, 1, nullptr);
const quoven_videodecoder_api_struct qvnative_api_extension_videodecoder = qvn_table_header<quoven_videodecoder_api_struct>(QUOVEN_API_TYPE_VIDEODECODER, 0, 1, nullptr);
const quoven_net_api_struct qvnative_api_extension_net = qvn_table_header<quoven_net_api_struct>(QUOVEN_API_TYPE_NET, 3, 1, qvn_as_header(&qvnative_api_extension_net_3_2));
const quoven_net_3_2_api_struct qvnative_api_extension_net_3_2 = qvn_table_header<quoven_net_3_2_api_struct>(QUOVEN_API_TYPE_NET, 3, 2, nullptr);
