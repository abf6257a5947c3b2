/*
 * Ties a mutex's lifetime to its owner; a missing factory costs only a warning.
 */
#include "core/base/thread_safe.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"

ThreadSafe::ThreadSafe() {
	mutex = Mutex::create();
	if (!mutex) {
		WARN_PRINT("THREAD_SAFE defined, but no default mutex type");
	}
}

ThreadSafe::~ThreadSafe() {
	if (mutex) {
		memdelete(mutex);
	}
}
