#ifndef QV_VSET_H
#define QV_VSET_H

// VSet: unique values kept in one copy-on-write Vector sorted by the type's
// '<' and found by bisection. Copies share the array until one side writes.
// Positions change with every insertion or removal before them. No lock.

#include "core/templates/sorted_search.h"
#include "core/templates/vector.h"
#include "core/base/relocatable.h"

template <class T>
class VSet {
	Vector<T> _data; // ascending, no two equal

	static QV_FORCE_INLINE const T &_key_of(const T &p_value) { return p_value; }

public:
	// Stores p_val unless an equal value is stored (which then stays as it is).
	void insert(const T &p_val) {
		bool exact;
		int pos = _sorted_find(_data.ptr(), _data.size(), p_val, exact, _key_of);
		if (exact) {
			return;
		}
		_data.insert(pos, p_val);
	}

	// Whether a value equal to p_val is stored.
	bool has(const T &p_val) const {
		return find(p_val) != -1;
	}

	// Removes the value equal to p_val, if any.
	void erase(const T &p_val) {
		int pos = find(p_val);
		if (pos < 0) {
			return;
		}
		_data.remove(pos);
	}

	// Position of the value equal to p_val, or -1.
	int find(const T &p_val) const {
		return _sorted_find_exact(_data.ptr(), _data.size(), p_val, _key_of);
	}

	// Number of values.
	QV_FORCE_INLINE int size() const { return _data.size(); }
	// Whether there are no values.
	QV_FORCE_INLINE bool empty() const { return _data.empty(); }
	// The value at a position, ascending (fatal out of range).
	QV_FORCE_INLINE const T &operator[](int p_index) const { return _data[p_index]; }
};

// One Vector.
template <class T>
struct is_relocatable<VSet<T>> : std::true_type {};

#endif // QV_VSET_H
