/* Run by the start-up tests, built without the sanitizers so that the C
   library's allocator serves it as it serves the shipped executable: sets
   the allocator up as the executable's main does, lets 16 threads allocate
   while all of them live, and prints by how many MiB the address space
   grew meanwhile. */

#include "platform/x11/malloc_arenas.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define THREADS 16
static pthread_barrier_t allocated, measured;
static void *blocks[THREADS];

/* The address space the process holds, in KiB (VmSize). */
static long address_space_kib(void) {
	FILE *f = fopen("/proc/self/status", "r");
	if (!f) {
		return -1;
	}
	char line[256];
	long kib = -1;
	while (fgets(line, sizeof(line), f)) {
		if (strncmp(line, "VmSize:", 7) == 0) {
			kib = strtol(line + 7, NULL, 10);
		}
	}
	fclose(f);
	return kib;
}

static void *allocate(void *p_index) {
	/* A thread's first allocation gives it its arena. */
	blocks[(long)p_index] = malloc(64);
	pthread_barrier_wait(&allocated);
	pthread_barrier_wait(&measured);
	return NULL;
}

int main(void) {
	limit_malloc_arenas();
	pthread_barrier_init(&allocated, NULL, THREADS + 1);
	pthread_barrier_init(&measured, NULL, THREADS + 1);
	pthread_attr_t small_stack;
	pthread_attr_init(&small_stack);
	pthread_attr_setstacksize(&small_stack, 256 * 1024);
	const long before = address_space_kib();
	pthread_t threads[THREADS];
	for (long i = 0; i < THREADS; i++) {
		if (pthread_create(&threads[i], &small_stack, allocate, (void *)i) != 0) {
			fprintf(stderr, "thread %ld not started\n", i);
			return 1;
		}
	}
	pthread_barrier_wait(&allocated);
	const long during = address_space_kib();
	pthread_barrier_wait(&measured);
	for (long i = 0; i < THREADS; i++) {
		pthread_join(threads[i], NULL);
		free(blocks[i]);
	}
	if (before < 0 || during < 0) {
		fprintf(stderr, "no VmSize in /proc/self/status\n");
		return 1;
	}
	printf("%ld\n", (during - before) / 1024);
	return 0;
}
