#ifndef QV_COWDATA_H
#define QV_COWDATA_H

// CowData: copy-on-write element storage, one pointer wide. The pointer is
// null for no elements, or points at the first element of a padded block of
// the allocator whose owner word (the 8 bytes right before the data) holds a
// 32-bit atomic reference count followed by the 32-bit element count.
// Copies share the block; the first write through a holder whose block is
// shared gives that holder a private copy. The capacity is never stored: the
// data area is next_power_of_2(size * sizeof(T)) bytes, so a run of appends
// reallocates only when the byte size crosses a power of two.
//
// Elements are moved by realloc, so T must be movable by memcpy (no pointers
// into itself): trivially copyable, or opted in with DECLARE_RELOCATABLE (see
// core/relocatable.h). Other element types fail to compile.
//
// The count rises only by a conditional increment that never lifts it from 0,
// so a holder on another thread never adopts a block that is being freed; it
// falls by an atomic decrement, and the release that reaches 0 destroys the
// elements and frees the block exactly once. A holder itself is not
// thread-safe.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/relocatable.h"
#include "core/base/safe_refcount.h"
#include "core/templates/sort_array.h"

#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class Vector;
template <class T>
class VectorWriteProxy;
class String;
class CharString;
template <class T, class V>
class VMap;

template <class T>
class CowData {
	template <class TV>
	friend class Vector;
	template <class TV>
	friend class VectorWriteProxy;
	friend class String;
	friend class CharString;
	template <class TV, class VV>
	friend class VMap;

	// First element of the block, or null when there are no elements.
	mutable T *_ptr = nullptr;

	// Owner word: the count of holders sharing the block (>= 1 while live).
	QV_FORCE_INLINE uint32_t *_get_refcount() const {
		return reinterpret_cast<uint32_t *>(_ptr) - 2;
	}
	// Owner word: the element count (>= 1 while live).
	QV_FORCE_INLINE uint32_t *_get_size() const {
		return reinterpret_cast<uint32_t *>(_ptr) - 1;
	}

	// Data bytes of a block holding p_elements elements.
	QV_FORCE_INLINE static size_t _get_alloc_size(size_t p_elements) {
		return next_power_of_2((unsigned int)(p_elements * sizeof(T)));
	}

	// _get_alloc_size, false when the byte size would not fit the 32-bit power of two.
	QV_FORCE_INLINE static bool _get_alloc_size_checked(size_t p_elements, size_t *r_size) {
		uint64_t bytes;
		if (__builtin_mul_overflow((uint64_t)p_elements, (uint64_t)sizeof(T), &bytes)) {
			return false;
		}
		if (bytes > ((uint64_t)1 << 31)) { // the next power of two must fit 32 bits, and bytes + 32 too
			return false;
		}
		*r_size = next_power_of_2((unsigned int)bytes);
		return true;
	}

	void _unref(void *p_data);
	void _ref(const CowData *p_from);
	void _ref(const CowData &p_from) { _ref(&p_from); }
	// Makes the block private; false (reported) when the copy could not be allocated.
	bool _copy_on_write();
	// resize, every case.
	Error _resize(int p_size);

	// Whether p_value lies inside this holder's elements (it would move or die on resize).
	QV_FORCE_INLINE bool _holds(const T &p_value) const {
		const uintptr_t a = (uintptr_t)&p_value;
		return _ptr && a >= (uintptr_t)_ptr && a < (uintptr_t)(_ptr + size());
	}

	// The writable elements after unsharing; null when there are none, or
	// when the private copy could not be allocated (reported by
	// _copy_on_write): then the block stays shared and must not be written.
	QV_FORCE_INLINE T *_try_ptrw() {
		// Data no other holder shares (the common case) needs no call.
		if (_ptr && unlikely(__atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) > 1) && unlikely(!_copy_on_write())) {
			return nullptr;
		}
		return _ptr;
	}

	// Where a refused write through an element reference goes: a spare
	// element of no array, reset for each refusal, so the other holders of
	// the shared block see no change.
	__attribute__((noinline, cold)) static T &_refused_element() {
		static thread_local T spare;
		spare.~T();
		new (&spare) T;
		return spare;
	}

public:
	void operator=(const CowData<T> &p_from) { _ref(p_from); }

	// Writable elements, after unsharing. A caller of the raw pointer cannot
	// be refused, so the process stops when the private copy cannot be
	// allocated; set, get_m and Vector's write[], invert and sort refuse
	// instead.
	QV_FORCE_INLINE T *ptrw() {
		T *p = _try_ptrw();
		CRASH_COND_MSG(!p && _ptr, "Out of memory making a private copy of shared data.");
		return p;
	}
	// Read-only elements (null when empty).
	QV_FORCE_INLINE const T *ptr() const { return _ptr; }

	// Number of elements.
	QV_FORCE_INLINE int size() const { return _ptr ? (int)*_get_size() : 0; }
	// Drops the elements and the block.
	QV_FORCE_INLINE void clear() { resize(0); }
	// Whether there are no elements.
	QV_FORCE_INLINE bool empty() const { return _ptr == nullptr; }

	// Assigns the element at p_index (fatal on a bad index); nothing changes
	// when a shared block cannot be copied (reported).
	QV_FORCE_INLINE void set(int p_index, const T &p_elem) {
		CRASH_BAD_INDEX(p_index, size());
		if (_holds(p_elem)) {
			T copy = p_elem; // the unshare may free the block that holds it
			_set(p_index, copy);
		} else {
			_set(p_index, p_elem);
		}
	}

	// Writable element at p_index, after unsharing (fatal on a bad index);
	// a spare element when a shared block cannot be copied (reported).
	QV_FORCE_INLINE T &get_m(int p_index) {
		CRASH_BAD_INDEX(p_index, size());
		T *p = _try_ptrw();
		return likely(p) ? p[p_index] : _refused_element();
	}

	// Read-only element at p_index (fatal on a bad index).
	QV_FORCE_INLINE const T &get(int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		return _ptr[p_index];
	}

	// Changes the element count; new elements of non-trivial types are default-constructed.
	QV_FORCE_INLINE Error resize(int p_size) {
		// Growth inside the block's power-of-two capacity by its sole holder
		// (the common case of appends) needs no allocation: done here, inline.
		if (_ptr && p_size > (int)*_get_size() && (size_t)p_size * sizeof(T) <= _get_alloc_size(*_get_size()) && __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) == 1) {
			if (!std::is_trivially_constructible<T>::value) {
				for (int i = *_get_size(); i < p_size; i++) {
					new (&_ptr[i]) T;
				}
			}
			*_get_size() = p_size;
			return OK;
		}
		return _resize(p_size);
	}

	// Removes the element at p_index, shifting the rest down.
	QV_FORCE_INLINE void remove(int p_index) {
		ERR_FAIL_INDEX(p_index, size());
		ERR_FAIL_COND(!_copy_on_write());
		T *p = _ptr;
		int len = size();
		for (int i = p_index; i < len - 1; i++) {
			p[i] = p[i + 1];
		}
		resize(len - 1);
	}

	// Inserts p_val before p_pos (p_pos == size() appends).
	Error insert(int p_pos, const T &p_val) {
		ERR_FAIL_INDEX_V(p_pos, size() + 1, ERR_INVALID_PARAMETER);
		if (_holds(p_val)) {
			T copy = p_val; // resizing may move or free the block that holds it
			return _insert(p_pos, copy);
		}
		return _insert(p_pos, p_val);
	}

	// First index at or after p_from whose element equals p_val, or -1.
	int find(const T &p_val, int p_from = 0) const;

	QV_FORCE_INLINE CowData() {}
	// The element check sits here rather than at class scope, so that a
	// Vector of a type only declared so far may be named (overload
	// resolution instantiates the class); every array in use is destroyed.
	QV_FORCE_INLINE ~CowData() {
		static_assert(is_relocatable<T>::value, "CowData moves its elements with realloc: T must be movable by memcpy");
		_unref(_ptr);
	}
	QV_FORCE_INLINE CowData(const CowData<T> &p_from) { _ref(p_from); }

private:
	QV_FORCE_INLINE void _set(int p_index, const T &p_elem) {
		T *p = _try_ptrw();
		if (likely(p)) {
			p[p_index] = p_elem;
		}
	}

	Error _insert(int p_pos, const T &p_val) {
		Error err = resize(size() + 1);
		if (err != OK) {
			return err; // reported by resize; nothing may be written past the old size
		}
		// resize left the block private, and p_val does not lie in it
		T *p = _ptr;
		for (int i = (size() - 1); i > p_pos; i--) {
			p[i] = p[i - 1];
		}
		p[p_pos] = p_val;
		return OK;
	}
};

template <class T>
void CowData<T>::_unref(void *p_data) {
	if (!p_data) {
		return;
	}

	uint32_t *refc = reinterpret_cast<uint32_t *>(p_data) - 2;
	if (atomic_decrement(refc) > 0) {
		return; // still in use
	}

	if (!std::is_trivially_destructible<T>::value) {
		uint32_t *count = reinterpret_cast<uint32_t *>(p_data) - 1;
		T *data = reinterpret_cast<T *>(p_data);
		for (uint32_t i = 0; i < *count; ++i) {
			data[i].~T();
		}
	}

	Memory::free_static(p_data, true);
}

template <class T>
bool CowData<T>::_copy_on_write() {
	if (!_ptr) {
		return true;
	}

	uint32_t *refc = _get_refcount();
	// A count of 1 means no other holder exists, so no other thread can raise it.
	if (unlikely(__atomic_load_n(refc, __ATOMIC_ACQUIRE) > 1)) {
		uint32_t current_size = *_get_size();

		uint32_t *mem_new = (uint32_t *)Memory::alloc_static(_get_alloc_size(current_size), true);
		ERR_FAIL_COND_V(!mem_new, false); // the holder keeps sharing the old block

		*(mem_new - 2) = 1; // reference count
		*(mem_new - 1) = current_size; // element count

		T *_data = (T *)(mem_new);

		if (std::is_trivially_copyable<T>::value) {
			memcpy(mem_new, _ptr, current_size * sizeof(T));
		} else {
			for (uint32_t i = 0; i < current_size; i++) {
				new (&_data[i]) T(_ptr[i]);
			}
		}

		_unref(_ptr);
		_ptr = _data;
	}
	return true;
}

template <class T>
Error CowData<T>::_resize(int p_size) {
	QV_REPORTS_AS("resize");
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);

	int current_size = size();

	if (p_size == current_size) {
		return OK;
	}

	if (p_size == 0) {
		_unref(_ptr);
		_ptr = nullptr;
		return OK;
	}

	if (!_copy_on_write()) {
		return ERR_OUT_OF_MEMORY;
	}

	size_t current_alloc_size = _get_alloc_size(current_size);
	size_t alloc_size;
	ERR_FAIL_COND_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);

	if (p_size > current_size) {
		if (alloc_size != current_alloc_size) {
			if (current_size == 0) {
				uint32_t *ptr = (uint32_t *)Memory::alloc_static(alloc_size, true);
				ERR_FAIL_COND_V(!ptr, ERR_OUT_OF_MEMORY);
				*(ptr - 1) = 0; // element count, raised below
				*(ptr - 2) = 1; // reference count
				_ptr = (T *)ptr;
			} else {
				void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
				ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY); // the old block stays
				_ptr = (T *)_ptrnew;
			}
		}

		if (!std::is_trivially_constructible<T>::value) {
			T *elems = _ptr;
			for (int i = *_get_size(); i < p_size; i++) {
				new (&elems[i]) T;
			}
		}

		*_get_size() = p_size;

	} else if (_ptr) { // shrinking (never without a block; said outright for GCC's bounds check)
		if (!std::is_trivially_destructible<T>::value) {
			for (uint32_t i = p_size; i < *_get_size(); i++) {
				T *t = &_ptr[i];
				t->~T();
			}
		}
		// The destroyed elements leave the size first, whatever the realloc does.
		*_get_size() = p_size;

		if (alloc_size != current_alloc_size) {
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
			ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY); // the larger block stays in use
			_ptr = (T *)_ptrnew;
		}
	}

	return OK;
}

template <class T>
int CowData<T>::find(const T &p_val, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int s = size();
	for (int i = p_from; i < s; i++) {
		if (_ptr[i] == p_val) {
			return i;
		}
	}
	return -1;
}

template <class T>
void CowData<T>::_ref(const CowData *p_from) {
	if (_ptr == p_from->_ptr) {
		return; // already sharing, or both empty
	}

	_unref(_ptr);
	_ptr = nullptr;

	if (!p_from->_ptr) {
		return;
	}

	if (atomic_conditional_increment(p_from->_get_refcount())) {
		_ptr = p_from->_ptr;
	}
}

#endif // QV_COWDATA_H
