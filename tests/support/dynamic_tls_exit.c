/* Ends with the leak check at exit while hundreds of threads hold dynamic TLS
 * blocks of a library opened at run time, as Mesa's driver and LLVM leave
 * them at a GL program's exit. Under the test environment's sanitizer options
 * the check must finish and the program end with 0; the sanitizer's guess of
 * such a block's bounds made its tracer crash here ("Tracer caught signal
 * 11") in every run. Argument: the library's path. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { THREADS = 400 };

static char *(*touch)(void);
static pthread_barrier_t all_touched;

static void *hold(void *unused) {
	(void)unused;
	touch();
	pthread_barrier_wait(&all_touched);
	for (;;)
		pause(); /* alive, with its block, when the check runs */
	return NULL;
}

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s <library>\n", argv[0]);
		return 2;
	}
	void *library = dlopen(argv[1], RTLD_NOW);
	if (!library) {
		fprintf(stderr, "%s\n", dlerror());
		return 2;
	}
	touch = (char *(*)(void))dlsym(library, "qv_dynamic_tls_touch");
	if (!touch) {
		fprintf(stderr, "%s\n", dlerror());
		return 2;
	}
	pthread_barrier_init(&all_touched, NULL, THREADS + 1);
	for (int i = 0; i < THREADS; i++) {
		pthread_t thread;
		if (pthread_create(&thread, NULL, hold, NULL) != 0) {
			fprintf(stderr, "pthread_create failed at thread %d\n", i);
			return 2;
		}
	}
	touch();
	pthread_barrier_wait(&all_touched);
	exit(0);
}
