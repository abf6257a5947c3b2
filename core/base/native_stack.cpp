#include "core/base/native_stack.h"

#include <pthread.h>

uintptr_t native_stack_floor_measure() {
	pthread_attr_t attr;
	void *addr = nullptr;
	size_t size = 0;
	if (pthread_getattr_np(pthread_self(), &attr) == 0) {
		pthread_attr_getstack(&attr, &addr, &size);
		pthread_attr_destroy(&attr);
	}
	char here;
	if (addr && uintptr_t(&here) > uintptr_t(addr) && uintptr_t(&here) - uintptr_t(addr) < size) {
		size = uintptr_t(&here) - uintptr_t(addr);
	}
	if (!addr) {
		return 1;
	}
	// At most a quarter of the stack: a thread made with a small one (script
	// threads get 256 KiB) still gets its levels. However small the stack (a
	// native library may call back on a thread of 64 KiB or less), a quarter
	// of it stays kept back: without a floor a deep enough nesting would run
	// off the stack and crash the process, where it should be refused.
	const size_t margin = MIN(MAX(size / 8, size_t(256 * 1024)), size / 4);
	return uintptr_t(addr) + margin;
}
