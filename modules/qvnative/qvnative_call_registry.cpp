#include "modules/qvnative/qvnative_call_registry.h"

QVNativeCallRegistry *QVNativeCallRegistry::singleton = nullptr;

void QVNativeCallRegistry::register_native_call_type(const StringName &p_name, quoven_native_call_handler p_handler) {
	call_types[p_name] = p_handler;
}

quoven_native_call_handler QVNativeCallRegistry::get_handler(const StringName &p_name) const {
	const Map<StringName, quoven_native_call_handler>::Element *E = call_types.find(p_name);
	return E ? E->value() : nullptr;
}

extern "C" quoven_variant cb_standard_varcall(void *p_procedure, quoven_array *p_args) {
	quoven_variant (*procedure)(quoven_array *) = reinterpret_cast<quoven_variant (*)(quoven_array *)>(p_procedure);
	return procedure(p_args);
}
