#include "core/register_core_types.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"

void register_core_types() {
	if (!_global_mutex) {
		_global_mutex = Mutex::create();
	}
}

void unregister_core_types() {
	if (_global_mutex) {
		Mutex *m = _global_mutex;
		_global_mutex = nullptr;
		memdelete(m);
	}
}
