#ifndef QV_VECTOR_H
#define QV_VECTOR_H

// Vector: the engine's growable array with value semantics, over CowData.
// Copying shares the elements (one atomic increment); the first write through
// a copy makes it private. Reads through operator[] never unshare; writes
// through write[] unshare on every call, so loops that write many elements
// should take ptrw() once. Elements must be movable by memcpy (see CowData).

#include "core/templates/cowdata.h"
#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/templates/sort_array.h"

template <class T>
class VectorWriteProxy {
public:
	// Writable element at p_index, after unsharing (fatal on a bad index); a
	// spare element when a shared block cannot be copied (reported), so the
	// write reaches no other holder.
	QV_FORCE_INLINE T &operator[](int p_index) {
		// The proxy is the first member of its Vector, so it shares the Vector's address.
		CRASH_BAD_INDEX(p_index, ((Vector<T> *)(this))->_cowdata.size());
		T *p = ((Vector<T> *)(this))->_cowdata._try_ptrw();
		return likely(p) ? p[p_index] : CowData<T>::_refused_element();
	}
};

template <class T>
class Vector {
	friend class VectorWriteProxy<T>;

public:
	// Writable access: v.write[i] = x.
	VectorWriteProxy<T> write;

private:
	CowData<T> _cowdata;

	QV_FORCE_INLINE bool _push_back(const T &p_elem) {
		QV_REPORTS_AS("push_back");
		Error err = _cowdata.resize(_cowdata.size() + 1);
		ERR_FAIL_COND_V(err, true);
		_cowdata._ptr[_cowdata.size() - 1] = p_elem; // resize left the block private
		return false;
	}

public:
	// Appends p_elem; true on failure (reported), false on success.
	bool push_back(const T &p_elem) {
		if (_cowdata._holds(p_elem)) {
			T copy = p_elem; // growing may move or free the block that holds it
			return _push_back(copy);
		}
		return _push_back(p_elem);
	}

	// Removes the element at p_index.
	void remove(int p_index) { _cowdata.remove(p_index); }

	// Writable elements, after unsharing.
	QV_FORCE_INLINE T *ptrw() { return _cowdata.ptrw(); }
	// Read-only elements (null when empty).
	QV_FORCE_INLINE const T *ptr() const { return _cowdata.ptr(); }
	// Number of elements.
	QV_FORCE_INLINE int size() const { return _cowdata.size(); }
	// Whether there are no elements.
	QV_FORCE_INLINE bool empty() const { return _cowdata.empty(); }
	// Read-only element at p_index (fatal on a bad index).
	QV_FORCE_INLINE const T &get(int p_index) const { return _cowdata.get(p_index); }
	// Assigns the element at p_index (fatal on a bad index).
	QV_FORCE_INLINE void set(int p_index, const T &p_elem) { _cowdata.set(p_index, p_elem); }
	// Changes the element count (see CowData::resize).
	QV_FORCE_INLINE Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Read-only element at p_index (fatal on a bad index).
	QV_FORCE_INLINE const T &operator[](int p_index) const { return _cowdata.get(p_index); }
	// Inserts p_val before p_pos.
	Error insert(int p_pos, const T &p_val) { return _cowdata.insert(p_pos, p_val); }
	// First index at or after p_from holding p_val, or -1.
	QV_FORCE_INLINE int find(const T &p_val, int p_from = 0) const { return _cowdata.find(p_val, p_from); }

	// Reverses the element order; nothing changes when a shared block cannot
	// be copied (reported).
	void invert() {
		const int s = size();
		if (s < 2) {
			return;
		}
		T *p = _cowdata._try_ptrw();
		if (unlikely(!p)) {
			return;
		}
		for (int i = 0; i < s / 2; i++) {
			SWAP(p[i], p[s - i - 1]);
		}
	}

	// Sorts with the comparator class C; nothing changes when a shared block
	// cannot be copied (reported).
	template <class C>
	void sort_custom() {
		int len = _cowdata.size();
		if (len == 0) {
			return;
		}
		T *data = _cowdata._try_ptrw();
		if (unlikely(!data)) {
			return;
		}
		SortArray<T, C> sorter;
		sorter.sort(data, len);
	}

	// Sorts by the element type's '<'.
	void sort() { sort_custom<_DefaultComparator<T>>(); }

	void operator=(const Vector &p_from) { _cowdata._ref(p_from._cowdata); }

	QV_FORCE_INLINE Vector() {}
	QV_FORCE_INLINE Vector(const Vector &p_from) { _cowdata._ref(p_from._cowdata); }
	QV_FORCE_INLINE ~Vector() {}
};

// A Vector is one pointer to shared storage plus an empty accessor.
template <class T>
struct is_relocatable<Vector<T>> : std::true_type {};

#endif // QV_VECTOR_H
