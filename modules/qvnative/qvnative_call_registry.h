#ifndef QV_NATIVE_QVNATIVE_CALL_REGISTRY_H
#define QV_NATIVE_QVNATIVE_CALL_REGISTRY_H

// QVNativeCallRegistry: the named ways of calling a library procedure
// (QVNative::call_native). Module registration creates the one instance with
// "standard_varcall"; libraries add their own. A call type whose handler
// lies in a library leaves with that library, so no call ever jumps into
// unloaded code. Not locked: call types are registered while libraries
// initialise, on the main thread.

#include "core/string/string_name.h"
#include "core/templates/map.h"
#include "modules/qvnative/include/quoven_native.h"

class QVNativeCallRegistry {
	struct CallType {
		quoven_native_call_handler handler = nullptr;
		void *library = nullptr; // the loader's handle of the library holding the handler, null when none
	};
	Map<StringName, CallType> call_types;

public:
	static QVNativeCallRegistry *singleton;

	// Adds the call type, or replaces the handler of one of the same name.
	void register_native_call_type(const StringName &p_name, quoven_native_call_handler p_handler);
	// The handler, or null when no call type has that name.
	quoven_native_call_handler get_handler(const StringName &p_name) const;
	// Forgets the call types whose handlers lie in the library the loader
	// handle names (once it is unloaded: the handle serves only as their key).
	void remove_call_types_of(void *p_library);
};

// "standard_varcall": the procedure takes the argument array and returns the
// variant handed back to the caller.
extern "C" quoven_variant cb_standard_varcall(void *p_procedure, quoven_array *p_args);

#endif // QV_NATIVE_QVNATIVE_CALL_REGISTRY_H
