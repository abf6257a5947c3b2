#ifndef QV_SAFE_REFCOUNT_H
#define QV_SAFE_REFCOUNT_H

// Reference counts shared between threads. A count only rises by a
// conditional increment that never lifts it from 0, so a holder can never
// revive data whose last reference another thread is releasing; it falls by
// an atomic decrement (acquire-release, so the thread that reaches 0 sees
// every write the other holders made before letting go).

#include "core/base/typedefs.h"

// Raises *p_count by one unless it is 0; whether it did.
static QV_ALWAYS_INLINE bool atomic_conditional_increment(uint32_t *p_count) {
	uint32_t c = __atomic_load_n(p_count, __ATOMIC_RELAXED);
	while (c != 0) {
		if (__atomic_compare_exchange_n(p_count, &c, c + 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
			return true;
		}
	}
	return false;
}

// Lowers *p_count by one; the new value.
static QV_ALWAYS_INLINE uint32_t atomic_decrement(uint32_t *p_count) {
	return __atomic_sub_fetch(p_count, 1, __ATOMIC_ACQ_REL);
}

// A count owned by shared data (interned names, node paths).
class SafeRefCount {
	uint32_t count = 0;

public:
	// Takes one reference unless the count is 0; false when the data is being released.
	QV_ALWAYS_INLINE bool ref() { return atomic_conditional_increment(&count); }
	// Drops one reference; true when it was the last.
	QV_ALWAYS_INLINE bool unref() { return atomic_decrement(&count) == 0; }
	// Current count (diagnostics and tests).
	QV_ALWAYS_INLINE uint32_t get() const { return __atomic_load_n(&count, __ATOMIC_ACQUIRE); }
	// Sets the count of data no other thread can see yet.
	QV_ALWAYS_INLINE void init(uint32_t p_value = 1) { count = p_value; }
};

#endif // QV_SAFE_REFCOUNT_H
