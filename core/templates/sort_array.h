#ifndef QV_SORT_ARRAY_H
#define QV_SORT_ARRAY_H

// SortArray: the engine's in-place introsort over a plain array. Median-of-
// three quicksort partitioning down to ranges of 16, a heap sort when the
// depth limit 2 * floor(log2 n) runs out, then one insertion sort over the
// whole range. Not stable; the order of equal elements is fixed by the steps
// below, and callers (and stored data) may observe it, so the steps must not
// change.
//
// Elements are moved by copy assignment; the only temporaries are single
// elements. The comparator is an object the caller may fill before sorting.
// It must be a strict weak ordering; when it is not (a script comparator,
// NaN reals), the scans that rely on it stop at the range bounds and report
// "bad comparison function; sorting will be broken": the order is then
// unspecified, but every element stays in the array exactly once. The bound
// tests are kept in every sort: they cost one compare of two ints per step
// and change no valid result. p_validate is kept for the callers that name it.
//
// nth_element selects by the same partition steps (quickselect down to ranges
// of 3, heap selection when the same depth limit runs out).

#include "core/base/error_macros.h"
#include "core/base/typedefs.h"

// The element type's '<'.
template <class T>
struct _DefaultComparator {
	QV_FORCE_INLINE bool operator()(const T &a, const T &b) const { return (a < b); }
};

#define SORT_ARRAY_BAD_COMPARE(m_cond)                                          \
	if (unlikely(m_cond)) {                                                      \
		ERR_PRINT("bad comparison function; sorting will be broken");            \
		break;                                                                   \
	} else                                                                       \
		((void)0)

template <class T, class Comparator = _DefaultComparator<T>, bool p_validate = false>
class SortArray {
	enum {
		INTROSORT_THRESHOLD = 16
	};

public:
	Comparator compare;

	// The median of three under compare, by the fixed decision tree.
	inline const T &median_of_3(const T &a, const T &b, const T &c) const {
		if (compare(a, b)) {
			if (compare(b, c)) {
				return b;
			} else if (compare(a, c)) {
				return c;
			} else {
				return a;
			}
		} else if (compare(a, c)) {
			return a;
		} else if (compare(b, c)) {
			return c;
		} else {
			return b;
		}
	}

	// floor(log2 n) for n >= 1.
	inline int bitlog(int n) const {
		int k;
		for (k = 0; n != 1; n >>= 1) {
			++k;
		}
		return k;
	}

	/* Heap sort */

	// Sift-up of p_value from the hole towards p_top_index.
	inline void push_heap(int p_first, int p_hole_idx, int p_top_index, T p_value, T *p_array) const {
		int parent = (p_hole_idx - 1) / 2;
		while (p_hole_idx > p_top_index && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole_idx] = p_array[p_first + parent];
			p_hole_idx = parent;
			parent = (p_hole_idx - 1) / 2;
		}
		p_array[p_first + p_hole_idx] = p_value;
	}

	// Moves the top to p_result and re-heaps p_first .. p_last - 1 around p_value.
	inline void pop_heap(int p_first, int p_last, int p_result, T p_value, T *p_array) const {
		p_array[p_result] = p_array[p_first];
		adjust_heap(p_first, 0, p_last - p_first, p_value, p_array);
	}
	// Moves the top of p_first .. p_last - 1 to the back of that range.
	inline void pop_heap(int p_first, int p_last, T *p_array) const {
		pop_heap(p_first, p_last - 1, p_last - 1, p_array[p_last - 1], p_array);
	}

	// Fills the hole with the larger children down to a leaf, then sifts p_value up.
	inline void adjust_heap(int p_first, int p_hole_idx, int p_len, T p_value, T *p_array) const {
		int top_index = p_hole_idx;
		int second_child = 2 * p_hole_idx + 2;

		while (second_child < p_len) {
			if (compare(p_array[p_first + second_child], p_array[p_first + (second_child - 1)])) {
				second_child--;
			}
			p_array[p_first + p_hole_idx] = p_array[p_first + second_child];
			p_hole_idx = second_child;
			second_child = 2 * (second_child + 1);
		}

		if (second_child == p_len) {
			p_array[p_first + p_hole_idx] = p_array[p_first + (second_child - 1)];
			p_hole_idx = second_child - 1;
		}
		push_heap(p_first, p_hole_idx, top_index, p_value, p_array);
	}

	// Builds a max-heap over p_first .. p_last - 1.
	inline void make_heap(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first < 2) {
			return;
		}
		int len = p_last - p_first;
		int parent = (len - 2) / 2;

		while (true) {
			adjust_heap(p_first, parent, len, p_array[p_first + parent], p_array);
			if (parent == 0) {
				return;
			}
			parent--;
		}
	}

	// Takes a heap apart from the back, leaving the range ascending.
	inline void sort_heap(int p_first, int p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			pop_heap(p_first, p_last, p_array);
			p_last--;
		}
	}

	// Heap sort of p_first .. p_last - 1 (the depth-limit fallback).
	inline void heap_sort(int p_first, int p_last, T *p_array) const {
		make_heap(p_first, p_last, p_array);
		sort_heap(p_first, p_last, p_array);
	}

	/* Quicksort */

	// Hoare partition around a copy of the pivot; returns the cut.
	inline int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		const int unmodified_first = p_first;
		const int unmodified_last = p_last;

		while (true) {
			while (compare(p_array[p_first], p_pivot)) {
				SORT_ARRAY_BAD_COMPARE(p_first == unmodified_last - 1);
				p_first++;
			}
			p_last--;
			while (compare(p_pivot, p_array[p_last])) {
				SORT_ARRAY_BAD_COMPARE(p_last == unmodified_first);
				p_last--;
			}

			if (!(p_first < p_last)) {
				return p_first;
			}

			SWAP(p_array[p_first], p_array[p_last]);
			p_first++;
		}
	}

	// Partition around the median of the first, middle and last elements.
	inline int median_partition(int p_first, int p_last, T *p_array) const {
		return partitioner(
				p_first,
				p_last,
				median_of_3(
						p_array[p_first],
						p_array[p_first + (p_last - p_first) / 2],
						p_array[p_last - 1]),
				p_array);
	}

	// Partitions down to ranges of INTROSORT_THRESHOLD, heap-sorting when p_max_depth runs out.
	inline void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_THRESHOLD) {
			if (p_max_depth == 0) {
				heap_sort(p_first, p_last, p_array);
				return;
			}

			p_max_depth--;

			int cut = median_partition(p_first, p_last, p_array);

			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	/* Insertion sort */

	// Inserts p_value at p_last by scanning down; stops at p_first when the
	// comparator is inconsistent. The bound is the range's own first element,
	// not index 0 of the array: a scan past it would move elements from
	// outside the part being sorted into it (a whole array's first is 0).
	inline void unguarded_linear_insert(int p_first, int p_last, T p_value, T *p_array) const {
		int next = p_last - 1;
		while (compare(p_value, p_array[next])) {
			SORT_ARRAY_BAD_COMPARE(next == p_first);
			p_array[p_last] = p_array[next];
			p_last = next;
			next--;
		}
		p_array[p_last] = p_value;
	}

	// Inserts the element at p_last into the sorted p_first .. p_last - 1.
	inline void linear_insert(int p_first, int p_last, T *p_array) const {
		T val = p_array[p_last];
		if (compare(val, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--) {
				p_array[i] = p_array[i - 1];
			}
			p_array[p_first] = val;
		} else {
			unguarded_linear_insert(p_first, p_last, val, p_array);
		}
	}

	// Insertion sort of p_first .. p_last - 1.
	inline void insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_first == p_last) {
			return;
		}
		for (int i = p_first + 1; i != p_last; i++) {
			linear_insert(p_first, i, p_array);
		}
	}

	// Insertion of p_first .. p_last - 1 into the sorted range starting at p_bound.
	inline void unguarded_insertion_sort(int p_bound, int p_first, int p_last, T *p_array) const {
		for (int i = p_first; i != p_last; i++) {
			unguarded_linear_insert(p_bound, i, p_array[i], p_array);
		}
	}

	// The closing pass over the whole range.
	inline void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_THRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_array);
			unguarded_insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_last, p_array);
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

	// Sorts p_array[p_first] .. p_array[p_last - 1].
	inline void sort_range(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > 1) { // one element is sorted; a reversed range is empty
			introsort(p_first, p_last, p_array, bitlog(p_last - p_first) * 2);
			final_insertion_sort(p_first, p_last, p_array);
		}
	}

	// Sorts the p_len elements of p_array.
	inline void sort(T *p_array, int p_len) const {
		sort_range(0, p_len, p_array);
	}

	/* Selection */

	// Heap selection (the depth-limit fallback of introselect): afterwards
	// p_first .. p_middle - 1 hold the smallest elements, their largest at p_first.
	inline void partial_select(int p_first, int p_middle, int p_last, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
			}
		}
	}

	// Quickselect steps of nth_element, heap selection when p_max_depth runs out.
	inline void introselect(int p_first, int p_nth, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > 3) {
			if (p_max_depth == 0) {
				partial_select(p_first, p_nth + 1, p_last, p_array);
				SWAP(p_array[p_first], p_array[p_nth]);
				return;
			}
			p_max_depth--;

			int cut = median_partition(p_first, p_last, p_array);
			if (cut <= p_nth) {
				p_first = cut;
			} else {
				p_last = cut;
			}
		}
		insertion_sort(p_first, p_last, p_array);
	}

	// Partial order of p_first .. p_last - 1: p_array[p_nth] ends holding the
	// element a full sort would put there, with nothing greater before it and
	// nothing smaller after it. Linear on average.
	inline void nth_element(int p_first, int p_last, int p_nth, T *p_array) const {
		if (p_first == p_last || p_nth == p_last) {
			return;
		}
		introselect(p_first, p_nth, p_last, p_array, bitlog(p_last - p_first) * 2);
	}
};

#undef SORT_ARRAY_BAD_COMPARE

#endif // QV_SORT_ARRAY_H
