#ifndef QV_LOCAL_VECTOR_H
#define QV_LOCAL_VECTOR_H

// LocalVector: an unshared growable array for hot paths. One owner, no
// reference count, no copy-on-write. The capacity grows by doubling
// (1, 2, 4, 8, ...) through the allocator's plain resize and never shrinks
// while the vector lives, so an array emptied and refilled every frame stops
// allocating once it reached its peak size. Copies are deep.
//
// Growth moves the elements with the block (a byte copy), so T must be
// relocatable (core/relocatable.h); this is checked at compile time.
// Running out of memory while growing is fatal.
//
// Template arguments: the element type, the index type (unsigned 32-bit in
// every use) and force_trivial, which makes the vector treat T as trivial
// (no construction or destruction of elements).

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/relocatable.h"

#include <type_traits>

template <class T, class U = uint32_t, bool force_trivial = false>
class LocalVector {
	static_assert(is_relocatable<T>::value, "LocalVector moves its elements by byte copy: T must be relocatable (see core/relocatable.h).");
	static_assert(std::is_unsigned<U>::value, "LocalVector's index type must be unsigned.");

	static constexpr bool trivial_ctor = force_trivial || std::is_trivially_constructible<T>::value;
	static constexpr bool trivial_dtor = force_trivial || std::is_trivially_destructible<T>::value;

	U count = 0; // live elements: 0 to count - 1 are constructed
	U capacity = 0; // slots in data; count <= capacity
	T *data = nullptr; // plain block of capacity elements, null while capacity is 0

	// The capacity the growth rule gives for p_size elements (at least p_size).
	static U _grown_capacity(U p_capacity, U p_size) {
		uint64_t c = p_capacity == 0 ? 1 : p_capacity;
		while (c < p_size) {
			c <<= 1;
		}
		// Doubling past the index range would wrap; the exact size still fits.
		return c > (uint64_t)(U)~(U)0 ? p_size : (U)c;
	}

	// push_back on a full vector: grows the storage, then appends.
	QV_NO_INLINE void _push_back_grown(const T &p_elem) {
		QV_REPORTS_AS("push_back");
		if (data && &p_elem >= data && &p_elem < data + count) {
			// The growth below may move the element being copied.
			T copy(p_elem);
			_push_back_grown(copy);
			return;
		}
		capacity = _grown_capacity(capacity, count + 1);
		data = (T *)Memory::realloc_static(data, (size_t)capacity * sizeof(T));
		CRASH_COND(!data);
		new (&data[count]) T(p_elem);
		count++;
	}

public:
	// Number of elements.
	QV_FORCE_INLINE U size() const { return count; }
	// Whether there are no elements.
	QV_FORCE_INLINE bool empty() const { return count == 0; }
	// Number of element slots in the storage.
	QV_FORCE_INLINE U get_capacity() const { return capacity; }
	// The elements as a plain array (null before the first growth).
	QV_FORCE_INLINE T *ptr() { return data; }
	QV_FORCE_INLINE const T *ptr() const { return data; }

	// Appends a copy of p_elem (which may be an element of this vector).
	// Inline while there is room; growing is the rare, out-of-line case.
	QV_FORCE_INLINE void push_back(const T &p_elem) {
		if (unlikely(count == capacity)) {
			_push_back_grown(p_elem);
			return;
		}
		new (&data[count]) T(p_elem);
		count++;
	}

	// Removes the element at p_index, keeping the order of the others.
	void remove(U p_index) {
		ERR_FAIL_UNSIGNED_INDEX(p_index, count);
		count--;
		for (U i = p_index; i < count; i++) {
			data[i] = data[i + 1];
		}
		if constexpr (!trivial_dtor) {
			data[count].~T();
		}
	}

	// Inserts p_val at p_pos (0 to size()), moving the following elements up.
	void insert(U p_pos, const T &p_val) {
		ERR_FAIL_UNSIGNED_INDEX(p_pos, count + 1);
		if (p_pos == count) {
			push_back(p_val);
			return;
		}
		T copy(p_val); // p_val may live in this vector
		resize(count + 1);
		for (U i = count - 1; i > p_pos; i--) {
			data[i] = data[i - 1];
		}
		data[p_pos] = copy;
	}

	// Index of the first element equal to p_val at or after p_from, or -1.
	int64_t find(const T &p_val, U p_from = 0) const {
		for (U i = p_from; i < count; i++) {
			if (data[i] == p_val) {
				return int64_t(i);
			}
		}
		return -1;
	}

	// Sets the number of elements; new ones are default-constructed (left as
	// they are for trivial types). The storage never shrinks.
	void resize(U p_size) {
		if (p_size < count) {
			if constexpr (!trivial_dtor) {
				for (U i = p_size; i < count; i++) {
					data[i].~T();
				}
			}
			count = p_size;
		} else if (p_size > count) {
			if (unlikely(p_size > capacity)) {
				capacity = _grown_capacity(capacity, p_size);
				data = (T *)Memory::realloc_static(data, (size_t)capacity * sizeof(T));
				CRASH_COND(!data);
			}
			if constexpr (!trivial_ctor) {
				for (U i = count; i < p_size; i++) {
					new (&data[i]) T();
				}
			}
			count = p_size;
		}
	}

	// Destroys every element and keeps the storage.
	void clear() { resize(0); }

	// Destroys every element and releases the storage.
	void reset() {
		clear();
		if (data) {
			Memory::free_static(data);
			data = nullptr;
			capacity = 0;
		}
	}

	// The element at p_index; an index outside the vector is fatal.
	QV_FORCE_INLINE T &operator[](U p_index) {
		CRASH_BAD_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}
	QV_FORCE_INLINE const T &operator[](U p_index) const {
		CRASH_BAD_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}

	LocalVector() {}
	// A deep copy.
	LocalVector(const LocalVector &p_from) {
		resize(p_from.size());
		for (U i = 0; i < p_from.count; i++) {
			data[i] = p_from.data[i];
		}
	}
	// Replaces the contents with a deep copy (assigning to itself changes nothing).
	LocalVector &operator=(const LocalVector &p_from) {
		if (this == &p_from) {
			return *this;
		}
		clear();
		resize(p_from.size());
		for (U i = 0; i < p_from.count; i++) {
			data[i] = p_from.data[i];
		}
		return *this;
	}

	~LocalVector() { reset(); }
};

// Owns its block through a pointer that never points back at the vector.
template <class T, class U, bool F>
struct is_relocatable<LocalVector<T, U, F>> : std::true_type {};

#endif // QV_LOCAL_VECTOR_H
