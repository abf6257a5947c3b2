#ifndef QV_RW_LOCK_H
#define QV_RW_LOCK_H

// RWLock: many readers or one writer, made by the platform's factory.
// Guards the object registry, the class registry and the resource cache.

#include "core/base/typedefs.h"

class RWLock {
protected:
	static RWLock *(*create_func)();

public:
	// Blocks until a read hold is taken.
	virtual void read_lock() = 0;
	// Releases a read hold.
	virtual void read_unlock() = 0;
	// OK when a read hold was taken, ERR_BUSY otherwise.
	virtual Error read_try_lock() = 0;

	// Blocks until the write hold is taken.
	virtual void write_lock() = 0;
	// Releases the write hold.
	virtual void write_unlock() = 0;
	// OK when the write hold was taken, ERR_BUSY otherwise.
	virtual Error write_try_lock() = 0;

	// A new lock from the registered factory, or null (reported) without one.
	static RWLock *create();

	virtual ~RWLock();
};

// Scope guards over a lock that may be null (then they do nothing).
class RWLockRead {
	RWLock *lock;

public:
	explicit RWLockRead(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->read_lock();
		}
	}
	~RWLockRead() {
		if (lock) {
			lock->read_unlock();
		}
	}
	RWLockRead(const RWLockRead &) = delete;
	RWLockRead &operator=(const RWLockRead &) = delete;
};

class RWLockWrite {
	RWLock *lock;

public:
	explicit RWLockWrite(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->write_lock();
		}
	}
	~RWLockWrite() {
		if (lock) {
			lock->write_unlock();
		}
	}
	RWLockWrite(const RWLockWrite &) = delete;
	RWLockWrite &operator=(const RWLockWrite &) = delete;
};

#endif // QV_RW_LOCK_H
