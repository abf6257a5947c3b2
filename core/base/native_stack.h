#ifndef QV_NATIVE_STACK_H
#define QV_NATIVE_STACK_H

// The native stack of the calling thread, for code that nests once per level
// of outside data (script calls, resource loads that load other resources)
// and must stop before the thread runs off its stack.

#include "core/base/typedefs.h"

// The lowest stack address a new level may start below: the thread's stack
// end plus a margin for the engine code between two levels and for an error
// report, a quarter of a small stack; 1 where the stack is unknown (then
// only the callers' own depth counts). Measured once per thread, from the
// stack's low end up to where the thread first asked, not by the block's
// reported size: the C library may keep the thread's static TLS at the top
// of that block (ThreadSanitizer's takes most of a small thread's block),
// which no call can use.
uintptr_t native_stack_floor_measure();
// Inline: script calls ask at every level.
inline uintptr_t native_stack_floor() {
	static thread_local uintptr_t floor = 0;
	if (unlikely(!floor)) {
		floor = native_stack_floor_measure();
	}
	return floor;
}

#endif
