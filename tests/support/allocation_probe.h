#ifndef QV_TEST_ALLOCATION_PROBE_H
#define QV_TEST_ALLOCATION_PROBE_H

// AllocationProbe: the largest single allocation the calling thread made
// while the probe lived, seen through the sanitizers' allocation hooks.
// A reader of outside bytes must check a length against the bytes left
// before it allocates by it; a reader that allocates first and fails after
// returns the same error, and only its allocation tells the two apart.
//
// The sanitizer runtime calls the hook after each allocation that
// succeeded; one that failed (a size beyond the allocator's limit) shows as
// the engine allocator's report, which the tests check as well. Builds
// without a sanitizer have no hooks: available() is false and the tests
// skip.

#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*p_malloc_hook)(const volatile void *, size_t), void (*p_free_hook)(const volatile void *)) __attribute__((weak));

class AllocationProbe {
	static thread_local size_t *largest_now; // the live probe's record on this thread, or null

	static void _on_malloc(const volatile void *p_ptr, size_t p_size) {
		if (largest_now && p_size > *largest_now) {
			*largest_now = p_size;
		}
	}
	static void _on_free(const volatile void *p_ptr) {}

	static bool _install() {
		static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(_on_malloc, _on_free) != 0;
		return installed;
	}

	size_t largest = 0;
	size_t *outer = nullptr;

public:
	static bool available() { return _install(); }
	// The largest allocation so far, bytes.
	size_t get_largest() const { return largest; }

	AllocationProbe() {
		_install();
		outer = largest_now;
		largest_now = &largest;
	}
	~AllocationProbe() { largest_now = outer; }
	AllocationProbe(const AllocationProbe &) = delete;
	AllocationProbe &operator=(const AllocationProbe &) = delete;
};

inline thread_local size_t *AllocationProbe::largest_now = nullptr;

#endif // QV_TEST_ALLOCATION_PROBE_H
