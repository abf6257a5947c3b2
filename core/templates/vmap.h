#ifndef QV_VMAP_H
#define QV_VMAP_H

// VMap: unique keys, each with a value, kept in one copy-on-write array
// sorted by the key type's '<' and found by bisection. Lookups touch one
// contiguous block; an insertion or removal moves the pairs behind its
// position. Copies share the array until one side writes; every write
// (insertion, removal, mutable access to a value) unshares first. Positions
// and addresses change with every write, so no reference into the array may
// outlive the next write. No lock.

#include "core/templates/cowdata.h"
#include "core/templates/sorted_search.h"
#include "core/base/relocatable.h"

template <class T, class V>
class VMap {
public:
	struct Pair {
		T key;
		V value;

		Pair() {}
		Pair(const T &p_key, const V &p_value) :
				key(p_key),
				value(p_value) {}
	};

private:
	CowData<Pair> _cowdata; // ascending keys, no two equal

	static QV_FORCE_INLINE const T &_key_of(const Pair &p_pair) { return p_pair.key; }

	QV_FORCE_INLINE int _find(const T &p_key, bool &r_exact) const {
		return _sorted_find(_cowdata.ptr(), _cowdata.size(), p_key, r_exact, _key_of);
	}

	QV_FORCE_INLINE int _find_exact(const T &p_key) const {
		return _sorted_find_exact(_cowdata.ptr(), _cowdata.size(), p_key, _key_of);
	}

public:
	// Stores p_val under p_key (replacing the value of a present key); the
	// key's position, or -1 when the array could not grow (reported): the
	// position it would have had names another key's pair, or one past the
	// end, and a caller writing there would corrupt that pair or stop at the
	// index guard.
	int insert(const T &p_key, const V &p_val) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_cowdata.get_m(pos).value = p_val;
			return pos;
		}
		if (_cowdata.insert(pos, Pair(p_key, p_val)) != OK) {
			return -1;
		}
		return pos;
	}

	// Whether p_key is present.
	bool has(const T &p_key) const {
		return _find_exact(p_key) != -1;
	}

	// Removes p_key when present.
	void erase(const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			return;
		}
		_cowdata.remove(pos);
	}

	// Position of p_key, or -1.
	int find(const T &p_key) const {
		return _find_exact(p_key);
	}

	// Number of pairs.
	QV_FORCE_INLINE int size() const { return _cowdata.size(); }
	// Whether there are no pairs.
	QV_FORCE_INLINE bool empty() const { return _cowdata.empty(); }

	// The pairs in ascending key order (null when empty).
	QV_FORCE_INLINE const Pair *get_array() const { return _cowdata.ptr(); }
	// The key at a position (fatal out of range).
	QV_FORCE_INLINE const T &getk(int p_index) const { return _cowdata.get(p_index).key; }
	// The value at a position (fatal out of range); the mutable form unshares.
	QV_FORCE_INLINE const V &getv(int p_index) const { return _cowdata.get(p_index).value; }
	QV_FORCE_INLINE V &getv(int p_index) { return _cowdata.get_m(p_index).value; }

	// The value of p_key, a missing key being inserted with the default value first.
	V &operator[](const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			pos = insert(p_key, V());
			CRASH_COND(pos < 0); // out of memory; there is no element to hand out
		}
		return _cowdata.get_m(pos).value;
	}

	// The value of a key that must be present (a missing key is fatal).
	const V &operator[](const T &p_key) const {
		int pos = _find_exact(p_key);
		CRASH_COND(pos < 0);
		return _cowdata.get(pos).value;
	}

	VMap() {}
	VMap(const VMap &p_map) { _cowdata._ref(p_map._cowdata); }
	void operator=(const VMap &p_map) { _cowdata._ref(p_map._cowdata); }
};

// One CowData pointer.
template <class T, class V>
struct is_relocatable<VMap<T, V>> : std::true_type {};

#endif // QV_VMAP_H
