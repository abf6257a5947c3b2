#ifndef QV_SEMAPHORE_POSIX_H
#define QV_SEMAPHORE_POSIX_H

// SemaphorePosix: Semaphore over an unnamed, process-private sem_t.

#include "core/base/semaphore.h"

#include <semaphore.h>

class SemaphorePosix : public Semaphore {
	mutable sem_t sem;

	static Semaphore *create_semaphore_posix();

public:
	virtual Error wait() override;
	virtual Error post() override;
	virtual int get() const override;

	// Installs the factory of Semaphore.
	static void make_default();

	SemaphorePosix();
	~SemaphorePosix();
};

#endif // QV_SEMAPHORE_POSIX_H
