#ifndef QV_POOL_VECTOR_COMPARE_H
#define QV_POOL_VECTOR_COMPARE_H

// Element-wise equality of two pooled arrays under a caller's element test
// (exact for the == operator, NaN-tolerant for hash keys). Reads both under
// their read access and stops at the first unequal pair.

#include "core/templates/pool_vector.h"

template <class T, class Eq>
bool pool_vector_equal(const PoolVector<T> &p_l, const PoolVector<T> &p_r, Eq p_eq) {
	int len = p_l.size();
	if (len != p_r.size()) {
		return false;
	}
	typename PoolVector<T>::Read lr = p_l.read();
	typename PoolVector<T>::Read rr = p_r.read();
	for (int i = 0; i < len; i++) {
		if (!p_eq(lr[i], rr[i])) {
			return false;
		}
	}
	return true;
}

#endif // QV_POOL_VECTOR_COMPARE_H
