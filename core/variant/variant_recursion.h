#ifndef QV_VARIANT_RECURSION_H
#define QV_VARIANT_RECURSION_H

// VariantRecursionGuard: marks the containers (or pairs of containers) that
// a recursive walk over values (hashing, key equality, == of arrays) is
// currently inside, per thread. Entering a container that is already on the
// walk's path, or going deeper than MAX_DEPTH, is refused, so that arrays
// and dictionaries that contain themselves end the walk instead of
// recursing without end. Internal to the Variant sources.

#include "core/base/typedefs.h"

class VariantRecursionGuard {
	static const int MAX_DEPTH = 1024;
	struct Frame {
		const void *a;
		const void *b;
	};
	static thread_local Frame stack[MAX_DEPTH];
	static thread_local int depth;

	bool entered = false;

public:
	// Whether the walk may go into this container (pair); false on a cycle or past the depth limit.
	QV_FORCE_INLINE bool ok() const { return entered; }

	VariantRecursionGuard(const void *p_a, const void *p_b = nullptr) {
		if (depth >= MAX_DEPTH) {
			return;
		}
		for (int i = 0; i < depth; i++) {
			if (stack[i].a == p_a && stack[i].b == p_b) {
				return;
			}
		}
		stack[depth].a = p_a;
		stack[depth].b = p_b;
		depth++;
		entered = true;
	}
	~VariantRecursionGuard() {
		if (entered) {
			depth--;
		}
	}
	VariantRecursionGuard(const VariantRecursionGuard &) = delete;
	VariantRecursionGuard &operator=(const VariantRecursionGuard &) = delete;
};

#endif // QV_VARIANT_RECURSION_H
