/*
 * Creates locks through a factory pointer that starts out null.
 */
#include "core/base/rw_lock.h"

#include "core/base/error_macros.h"

RWLock *(*RWLock::create_func)() = nullptr;

RWLock *RWLock::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}

RWLock::~RWLock() {}
