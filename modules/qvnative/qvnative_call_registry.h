#ifndef QV_NATIVE_QVNATIVE_CALL_REGISTRY_H
#define QV_NATIVE_QVNATIVE_CALL_REGISTRY_H

// QVNativeCallRegistry: the named ways of calling a library procedure
// (QVNative::call_native). Module registration creates the one instance with
// "standard_varcall"; libraries add their own. Not locked: call types are
// registered while libraries initialise, on the main thread.

#include "core/string/string_name.h"
#include "core/templates/map.h"
#include "modules/qvnative/include/quoven_native.h"

class QVNativeCallRegistry {
	Map<StringName, quoven_native_call_handler> call_types;

public:
	static QVNativeCallRegistry *singleton;

	// Adds the call type, or replaces the handler of one of the same name.
	void register_native_call_type(const StringName &p_name, quoven_native_call_handler p_handler);
	// The handler, or null when no call type has that name.
	quoven_native_call_handler get_handler(const StringName &p_name) const;
};

// "standard_varcall": the procedure takes the argument array and returns the
// variant handed back to the caller.
extern "C" quoven_variant cb_standard_varcall(void *p_procedure, quoven_array *p_args);

#endif // QV_NATIVE_QVNATIVE_CALL_REGISTRY_H
