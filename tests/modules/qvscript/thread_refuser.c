/* Preloaded into the executable by a script program test: while the file
   that QV_REFUSE_THREADS names exists, every new thread is refused as a
   process limit refuses it (EAGAIN); otherwise threads start as usual. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*qv_create_func)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

int pthread_create(pthread_t *r_thread, const pthread_attr_t *p_attr, void *(*p_body)(void *), void *p_arg) {
	const char *flag = getenv("QV_REFUSE_THREADS");
	if (flag && access(flag, F_OK) == 0) {
		return EAGAIN;
	}
	qv_create_func next = (qv_create_func)dlsym(RTLD_NEXT, "pthread_create");
	return next ? next(r_thread, p_attr, p_body, p_arg) : EAGAIN;
}
