#ifndef QV_POOLED_ALLOCATOR_SW_H
#define QV_POOLED_ALLOCATOR_SW_H

// PooledAllocatorSW: the allocator of the 3D server's node containers and
// pairs (the broadphase's lists and maps, each body's constraint map, the
// contact and area pairs). Pairs start and end every step as bodies move;
// this allocator keeps the blocks they free and hands them out again, so a
// world that has grown to its working size steps without taking heap
// memory.
//
// Blocks up to 512 bytes are sorted into classes of 16 bytes and kept on a
// free list per class; larger ones go to the engine allocator directly.
// Kept blocks live while any user holds the pool (PooledAllocatorSW::User,
// a member of each object whose containers use it) and go back to the
// engine allocator when the last user lets go, so nothing is left at exit;
// a block freed while nobody holds the pool goes back at once. One lock
// guards the lists: a server behind the threaded proxy frees on its own
// thread what the main thread may have taken.

#include "core/base/memory.h"

class PooledAllocatorSW {
	static void _acquire();
	static void _release();

public:
	static void *alloc(size_t p_memory);
	static void free(void *p_ptr);

	// Blocks kept for reuse, all classes (for the tests).
	static int get_kept_count();

	// Holds the pool while it lives; declared before the containers that use
	// the allocator, so that it outlives them.
	struct User {
		User() { _acquire(); }
		User(const User &) { _acquire(); }
		User &operator=(const User &) { return *this; }
		~User() { _release(); }
	};
};

#endif // QV_POOLED_ALLOCATOR_SW_H
