#ifndef QV_MAP_H
#define QV_MAP_H

// Map: unique keys, each with a value, ordered by the comparator (the key
// type's `<` by default). A red-black tree with its elements threaded in key
// order (see core/rb_tree.h): O(log n) search, insertion and removal, O(1)
// steps of iteration, stable element addresses. An empty map owns no memory.
// Copies are deep. No lock.

#include "core/templates/rb_tree.h"
#include "core/base/relocatable.h"

template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map : public RBTree<K, V, C, A> {
	typedef RBTree<K, V, C, A> Tree;
	using Tree::_data;
	using Tree::_find;
	using Tree::_insert;
	using Tree::_insert_payload;

public:
	typedef typename Tree::Element Element;

	// Stores p_value under p_key (replacing the value of a present key, whose
	// key object stays) and returns the element; null when the allocator
	// refused a new key (reported), the map as it was.
	Element *insert(const K &p_key, const V &p_value) {
		return _insert_payload(RBPayload<K, V>(p_key, p_value));
	}

	// The value of p_key, inserting the default value when it is missing; a
	// spare value that belongs to no key when the allocator refused the key
	// (reported), the map as it was: going on to the missing element would
	// end the game on a refusal a script's growing data can cause.
	V &operator[](const K &p_key) {
		Element *e = _data._root ? _find(p_key) : nullptr;
		if (!e) {
			e = _insert_payload(RBPayload<K, V>(p_key, V()));
			if (unlikely(!e)) {
				static thread_local V spare;
				spare = V();
				return spare;
			}
		}
		return e->value();
	}

	// The value of a key that must be present (a missing key is fatal).
	const V &operator[](const K &p_key) const {
		CRASH_COND(!_data._root);
		const Element *e = _find(p_key);
		CRASH_COND(!e);
		return e->value();
	}

	Map() {}
	Map(const Map &p_map) :
			Tree(p_map) {}
	// Replaces the contents with a copy (a no-op on itself).
	void operator=(const Map &p_map) { Tree::operator=(p_map); }
};

// The elements point at each other, never at the map object.
template <class K, class V, class C, class A>
struct is_relocatable<Map<K, V, C, A>> : std::true_type {};

#endif // QV_MAP_H
