/*
 * Implements the engine's read-write lock on one pthread lock, which readers share and a writer
 * holds alone. make_default puts create_func_posix into create_func, so locks made through that
 * pointer are of this type.
 */
#include "drivers/unix/rw_lock_posix.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"

#include <cstdio>

void RWLockPosix::read_lock() {
	int err = pthread_rwlock_rdlock(&rwlock);
	if (err != 0) {
		perror("Acquiring lock failed");
	}
	ERR_FAIL_COND(err != 0);
}

void RWLockPosix::read_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

Error RWLockPosix::read_try_lock() {
	// Never waits for the lock; any non-zero result, not just a held lock, becomes ERR_BUSY.
	return pthread_rwlock_tryrdlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

void RWLockPosix::write_lock() {
	int err = pthread_rwlock_wrlock(&rwlock);
	ERR_FAIL_COND(err != 0);
}

void RWLockPosix::write_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

Error RWLockPosix::write_try_lock() {
	return pthread_rwlock_trywrlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

RWLock *RWLockPosix::create_func_posix() {
	return memnew(RWLockPosix);
}

void RWLockPosix::make_default() {
	create_func = create_func_posix;
}

RWLockPosix::RWLockPosix() {
	pthread_rwlock_init(&rwlock, nullptr);
}

RWLockPosix::~RWLockPosix() {
	pthread_rwlock_destroy(&rwlock);
}
