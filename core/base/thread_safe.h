#ifndef QV_THREAD_SAFE_H
#define QV_THREAD_SAFE_H

// ThreadSafe: a mixin owning one recursive mutex; without a mutex factory it
// works without locking. ThreadSafeMethod locks it for one scope.

#include "core/base/mutex.h"

class ThreadSafe {
	Mutex *mutex;

public:
	inline void lock() const {
		if (mutex) {
			mutex->lock();
		}
	}
	inline void unlock() const {
		if (mutex) {
			mutex->unlock();
		}
	}

	ThreadSafe();
	~ThreadSafe();
	ThreadSafe(const ThreadSafe &) = delete;
	ThreadSafe &operator=(const ThreadSafe &) = delete;
};

class ThreadSafeMethod {
	const ThreadSafe *_ts;

public:
	explicit ThreadSafeMethod(const ThreadSafe *p_ts) {
		_ts = p_ts;
		_ts->lock();
	}
	~ThreadSafeMethod() { _ts->unlock(); }
};

#define QV_THREAD_SAFE_CLASS ThreadSafe __thread__safe__;
#define QV_THREAD_SAFE_METHOD ThreadSafeMethod __thread_safe_method__(&__thread__safe__);
#define QV_THREAD_SAFE_LOCK __thread__safe__.lock();
#define QV_THREAD_SAFE_UNLOCK __thread__safe__.unlock();

#endif // QV_THREAD_SAFE_H
