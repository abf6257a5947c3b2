/*
 * Creates semaphores through a factory pointer that starts out null.
 */
#include "core/base/semaphore.h"

#include "core/base/error_macros.h"

Semaphore *(*Semaphore::create_func)() = nullptr;

Semaphore *Semaphore::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}

Semaphore::~Semaphore() {}
