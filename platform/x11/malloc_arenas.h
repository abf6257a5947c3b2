#ifndef QV_MALLOC_ARENAS_H
#define QV_MALLOC_ARENAS_H

// The C library gives every thread that allocates an arena of its own, each
// reserving 64 MiB of address space, up to eight per core. The GL driver
// starts threads by the core (llvmpipe: 30 on 15 cores), so the reservation
// grew with the machine, not with the game: 35 arenas, 2.2 GiB of the 3 GiB
// an idle 15-core process held, and start-up under an address-space limit
// (ulimit -v) ran out in the middle of set-up. The main thread keeps the
// first arena and every other thread shares the second: the frame's
// allocations come from the main and render threads, and a churning 2D
// scene on the render thread ran as fast as with an arena per thread. A
// user who tunes the allocator in the environment keeps that.
//
// Called first thing in main, before any thread starts. A header of its
// own, written so C compiles it too: the start-up tests build it into a
// small C program without the sanitizers, whose allocator replaces the C
// library's in the test build.

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

static inline void limit_malloc_arenas(void) {
	const char *tunables = getenv("GLIBC_TUNABLES");
	if (getenv("MALLOC_ARENA_MAX") || (tunables && strstr(tunables, "arena_max"))) {
		return;
	}
	mallopt(M_ARENA_MAX, 2);
}

#endif
