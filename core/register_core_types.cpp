#include "core/register_core_types.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/pool_vector.h"

void register_core_types() {
	// The pooled-array table comes first: nothing after may hold a pool array without it.
	MemoryPool::setup();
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
	MemoryPool::cleanup();
}
