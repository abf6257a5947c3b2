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

public:
	typedef typename Tree::Element Element;

	// Stores p_value under p_key (replacing the value of a present key, whose
	// key object stays) and returns the element.
	Element *insert(const K &p_key, const V &p_value) {
		if (!_data._root) {
			_data._create_root();
		}
		return _insert(RBPayload<K, V>(p_key, p_value));
	}

	// The value of p_key, inserting the default value when it is missing.
	V &operator[](const K &p_key) {
		if (!_data._root) {
			_data._create_root();
		}
		Element *e = _find(p_key);
		if (!e) {
			e = _insert(RBPayload<K, V>(p_key, V()));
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
