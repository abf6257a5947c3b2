/*
 * Creates mutexes through a factory pointer and forwards global locking to one shared mutex.
 */
#include "core/base/mutex.h"

#include "core/base/error_macros.h"

Mutex *(*Mutex::create_func)(bool) = nullptr;

Mutex *Mutex::create(bool p_recursive) {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func(p_recursive);
}

Mutex::~Mutex() {}

Mutex *_global_mutex = nullptr;

void _global_lock() {
	if (_global_mutex) {
		_global_mutex->lock();
	}
}

void _global_unlock() {
	// The pointer is read afresh, so it must not change between a lock and its unlock.
	if (_global_mutex) {
		_global_mutex->unlock();
	}
}
