#ifndef QV_MUTEX_POSIX_H
#define QV_MUTEX_POSIX_H

// MutexPosix: Mutex over a pthread mutex, recursive when asked.

#include "core/base/mutex.h"

#include <pthread.h>

class MutexPosix : public Mutex {
	pthread_mutexattr_t attr;
	pthread_mutex_t mutex;

	static Mutex *create_func_posix(bool p_recursive);

public:
	virtual void lock() override;
	virtual void unlock() override;
	virtual Error try_lock() override;

	// Installs the factory of Mutex.
	static void make_default();

	explicit MutexPosix(bool p_recursive);
	~MutexPosix();
};

#endif // QV_MUTEX_POSIX_H
