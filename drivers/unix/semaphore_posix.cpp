/*
 * Counts posts and waits with a sem_t that starts at zero, so a wait blocks until there is a post
 * to take.
 */
#include "drivers/unix/semaphore_posix.h"

#include "core/base/memory.h"

#include <cerrno>
#include <cstdio>

Error SemaphorePosix::wait() {
	while (sem_wait(&sem)) {
		// A signal handler can interrupt sem_wait before it takes a count; retrying keeps that
		// from ending the wait as ERR_BUSY.
		if (errno == EINTR) {
			errno = 0;
			continue;
		} else {
			perror("sem waiting");
			return ERR_BUSY;
		}
	}
	return OK;
}

Error SemaphorePosix::post() {
	return (sem_post(&sem) == 0) ? OK : ERR_BUSY;
}

int SemaphorePosix::get() const {
	int val = 0;
	sem_getvalue(&sem, &val);
	return val;
}

Semaphore *SemaphorePosix::create_semaphore_posix() {
	return memnew(SemaphorePosix);
}

void SemaphorePosix::make_default() {
	create_func = create_semaphore_posix;
}

SemaphorePosix::SemaphorePosix() {
	int r = sem_init(&sem, 0, 0);
	if (r != 0) {
		perror("sem creating");
	}
}

SemaphorePosix::~SemaphorePosix() {
	sem_destroy(&sem);
}
