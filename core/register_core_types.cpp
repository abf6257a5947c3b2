#include "core/register_core_types.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/string_name.h"

void register_core_types() {
	if (!_global_mutex) {
		_global_mutex = Mutex::create();
	}

	// Before any name is interned.
	StringName::setup();
}

void unregister_core_types() {
	// After every other holder of names is gone.
	StringName::cleanup();

	if (_global_mutex) {
		Mutex *m = _global_mutex;
		_global_mutex = nullptr;
		memdelete(m);
	}
}
