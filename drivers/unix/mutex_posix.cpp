/*
 * Maps the Mutex calls straight onto one pthread mutex, whose recursive or default kind is fixed
 * at construction.
 */
#include "drivers/unix/mutex_posix.h"

#include "core/base/memory.h"

void MutexPosix::lock() {
	pthread_mutex_lock(&mutex);
}

void MutexPosix::unlock() {
	pthread_mutex_unlock(&mutex);
}

Error MutexPosix::try_lock() {
	// Never waits; every nonzero result is answered as ERR_BUSY, whatever its cause.
	return (pthread_mutex_trylock(&mutex) == 0) ? OK : ERR_BUSY;
}

Mutex *MutexPosix::create_func_posix(bool p_recursive) {
	return memnew(MutexPosix(p_recursive));
}

void MutexPosix::make_default() {
	create_func = create_func_posix;
}

MutexPosix::MutexPosix(bool p_recursive) {
	pthread_mutexattr_init(&attr);
	if (p_recursive) {
		pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	}
	pthread_mutex_init(&mutex, &attr);
}

MutexPosix::~MutexPosix() {
	pthread_mutex_destroy(&mutex);
	pthread_mutexattr_destroy(&attr);
}
