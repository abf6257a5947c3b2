/*
 * Creates the object's mutex, with a warning when none is made, and later deletes it.
 */
#include "core/os/thread_safe.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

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
