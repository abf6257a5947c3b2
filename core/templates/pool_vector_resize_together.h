#ifndef QV_POOL_VECTOR_RESIZE_TOGETHER_H
#define QV_POOL_VECTOR_RESIZE_TOGETHER_H

// Resizes three pooled arrays that describe one set of items (a particle
// pool, its per-slot records and their order) as one: each to its own size,
// in order. When a resize is refused, the arrays already resized go back to
// their old sizes, keeping what they held, and the refusal is returned, so
// the three never disagree on how many items there are.

#include "core/templates/pool_vector.h"

template <class A, class B, class C>
Error pool_vectors_resize_together(PoolVector<A> &r_a, int p_a, PoolVector<B> &r_b, int p_b, PoolVector<C> &r_c, int p_c) {
	const int old_a = r_a.size();
	const int old_b = r_b.size();
	Error err = r_a.resize(p_a);
	if (err != OK) {
		return err;
	}
	err = r_b.resize(p_b);
	if (err == OK) {
		err = r_c.resize(p_c);
		if (err == OK) {
			return OK;
		}
		r_b.resize(old_b);
	}
	r_a.resize(old_a);
	return err;
}

#endif // QV_POOL_VECTOR_RESIZE_TOGETHER_H
