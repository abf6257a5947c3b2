#ifndef QV_RW_LOCK_POSIX_H
#define QV_RW_LOCK_POSIX_H

// RWLockPosix: RWLock over a pthread read-write lock.

#include "core/base/rw_lock.h"

#include <pthread.h>

class RWLockPosix : public RWLock {
	pthread_rwlock_t rwlock;

	static RWLock *create_func_posix();

public:
	virtual void read_lock() override;
	virtual void read_unlock() override;
	virtual Error read_try_lock() override;

	virtual void write_lock() override;
	virtual void write_unlock() override;
	virtual Error write_try_lock() override;

	// Installs the factory of RWLock.
	static void make_default();

	RWLockPosix();
	~RWLockPosix();
};

#endif // QV_RW_LOCK_POSIX_H
