#ifndef QV_SORTED_SEARCH_H
#define QV_SORTED_SEARCH_H

// The bisection of the sorted-vector containers (VMap, VSet) over an array
// kept in strictly ascending order of the key type's '<'.

#include "core/base/typedefs.h"

// Position of p_key in p_array (p_size elements, keys read through
// p_key_of), and in r_exact whether it is there. When it is not, the result
// is the insertion position: the index of the first larger key (p_size when
// there is none).
template <class E, class K, class KeyOf>
int _sorted_find(const E *p_array, int p_size, const K &p_key, bool &r_exact, KeyOf p_key_of) {
	r_exact = false;
	if (!p_array || p_size == 0) {
		return 0;
	}
	int low = 0;
	int high = p_size - 1;
	int middle = 0;
	while (low <= high) {
		middle = low + ((high - low) >> 1); // low + high could pass the int range
		if (p_key < p_key_of(p_array[middle])) {
			high = middle - 1;
		} else if (p_key_of(p_array[middle]) < p_key) {
			low = middle + 1;
		} else {
			r_exact = true;
			return middle;
		}
	}
	if (p_key_of(p_array[middle]) < p_key) {
		middle++;
	}
	return middle;
}

// Position of p_key in p_array, or -1.
template <class E, class K, class KeyOf>
int _sorted_find_exact(const E *p_array, int p_size, const K &p_key, KeyOf p_key_of) {
	bool exact;
	int pos = _sorted_find(p_array, p_size, p_key, exact, p_key_of);
	return exact ? pos : -1;
}

#endif // QV_SORTED_SEARCH_H
