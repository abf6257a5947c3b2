#ifndef QV_SET_H
#define QV_SET_H

// Set: unique values ordered by the comparator (the type's `<` by default).
// Built exactly like Map with the value left out (see core/rb_tree.h):
// O(log n) search, insertion and removal, O(1) steps of iteration, stable
// element addresses. An empty set owns no memory. Copies are deep. No lock.

#include "core/templates/rb_tree.h"
#include "core/base/relocatable.h"

template <class T, class C = Comparator<T>, class A = DefaultAllocator>
class Set : public RBTree<T, void, C, A> {
	typedef RBTree<T, void, C, A> Tree;
	using Tree::_data;
	using Tree::_insert_payload;

public:
	typedef typename Tree::Element Element;

	// Stores p_value and returns its element; an equal stored value is kept
	// as it is and its element returned. Null when the allocator refused a
	// new value (reported), the set as it was.
	Element *insert(const T &p_value) {
		return _insert_payload(RBPayload<T, void>(p_value));
	}

	Set() {}
	Set(const Set &p_set) :
			Tree(p_set) {}
	// Replaces the contents with a copy (a no-op on itself).
	void operator=(const Set &p_set) { Tree::operator=(p_set); }
};

// The elements point at each other, never at the set object.
template <class T, class C, class A>
struct is_relocatable<Set<T, C, A>> : std::true_type {};

#endif // QV_SET_H
