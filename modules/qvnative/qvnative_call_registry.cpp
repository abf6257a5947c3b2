/*
 * Stores named call handlers in one map, each with the loader handle of the library its code lies
 * in, so that they can be looked up by name and dropped by library.
 */
#include "modules/qvnative/qvnative_call_registry.h"

#include "modules/qvnative/qvnative.h"

QVNativeCallRegistry *QVNativeCallRegistry::singleton = nullptr;

void QVNativeCallRegistry::register_native_call_type(const StringName &p_name, quoven_native_call_handler p_handler) {
	CallType &type = call_types[p_name];
	type.handler = p_handler;
	// Replaced along with the handler, so a name taken over by a second library no longer leaves
	// with the first.
	type.library = QVNative::library_holding(reinterpret_cast<const void *>(p_handler));
}

quoven_native_call_handler QVNativeCallRegistry::get_handler(const StringName &p_name) const {
	const Map<StringName, CallType>::Element *E = call_types.find(p_name);
	return E ? E->value().handler : nullptr;
}

void QVNativeCallRegistry::remove_call_types_of(void *p_library) {
	if (!p_library) {
		return;
	}
	Map<StringName, CallType>::Element *E = call_types.front();
	while (E) {
		// Taken before the erase, which frees the element E points to.
		Map<StringName, CallType>::Element *next = E->next();
		if (E->value().library == p_library) {
			call_types.erase(E);
		}
		E = next;
	}
}

extern "C" quoven_variant cb_standard_varcall(void *p_procedure, quoven_array *p_args) {
	quoven_variant (*procedure)(quoven_array *) = reinterpret_cast<quoven_variant (*)(quoven_array *)>(p_procedure);
	return procedure(p_args);
}
