#ifndef QV_MUTEX_H
#define QV_MUTEX_H

// Mutex: abstract lock made by the platform's factory (a POSIX mutex here).
// Every creator in the engine asks for a recursive one: the holder may lock
// it again and must unlock it as often.
//
// Also home of the process-wide global lock that guards the handler lists
// and class registration; it exists only after core type registration and
// does nothing before.

#include "core/base/typedefs.h"

class Mutex {
protected:
	static Mutex *(*create_func)(bool);

public:
	// Blocks until the calling thread holds the mutex.
	virtual void lock() = 0;
	// Releases one hold.
	virtual void unlock() = 0;
	// OK when the mutex was taken, ERR_BUSY when another thread holds it.
	virtual Error try_lock() = 0;

	// A new mutex from the registered factory, or null (reported) without one.
	static Mutex *create(bool p_recursive = true);

	virtual ~Mutex();
};

// Scope guard over a Mutex that may be null (then it does nothing).
class MutexLock {
	Mutex *mutex;

public:
	explicit MutexLock(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex) {
			mutex->lock();
		}
	}
	~MutexLock() {
		if (mutex) {
			mutex->unlock();
		}
	}
	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};

// The process-wide recursive lock; null until core type registration.
extern Mutex *_global_mutex;

// Take and release the global lock; both do nothing while it does not exist.
void _global_lock();
void _global_unlock();

#endif // QV_MUTEX_H
