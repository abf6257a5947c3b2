#ifndef QV_SELF_LIST_H
#define QV_SELF_LIST_H

// SelfList: an intrusive doubly linked list. The node is a member of the
// listed object itself, so adding and removing never allocate, and an object
// can be in several lists through several node members. A node is in at most
// one list at a time; destroying a node takes it out of its list, and
// destroying a head takes every node still in it out (nodes keep no pointer
// to a head that is gone). Neither node nor head owns the other. No lock: the
// owner of a list guards it.

#include "core/base/error_macros.h"

template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr; // null when empty
		SelfList<T> *_last = nullptr; // null when empty

	public:
		// Puts a free node at the front (a node already in a list is reported and left there).
		void add(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;

			if (_first) {
				_first->_prev = p_elem;
			} else {
				_last = p_elem;
			}
			_first = p_elem;
		}

		// Puts a free node at the back, so a walk from first() meets nodes in
		// the order they were appended.
		void add_last(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			p_elem->_root = this;
			p_elem->_prev = _last;
			p_elem->_next = nullptr;

			if (_last) {
				_last->_next = p_elem;
			} else {
				_first = p_elem;
			}
			_last = p_elem;
		}

		// Puts a free node right behind p_where, a node of this list; a node
		// of another list would tie the two lists' links together, and each
		// would then walk into (and free from) the other.
		void insert_after(SelfList<T> *p_elem, SelfList<T> *p_where) {
			ERR_FAIL_COND(p_elem->_root);
			ERR_FAIL_COND(p_where->_root != this);

			p_elem->_root = this;
			p_elem->_prev = p_where;
			p_elem->_next = p_where->_next;

			if (p_where->_next) {
				p_where->_next->_prev = p_elem;
			} else {
				_last = p_elem;
			}
			p_where->_next = p_elem;
		}

		// Takes a node of this list out (a node of another list is reported and ignored).
		void remove(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root != this);
			_unlink(p_elem);
		}

		// The first node, or null.
		QV_FORCE_INLINE SelfList<T> *first() { return _first; }
		QV_FORCE_INLINE const SelfList<T> *first() const { return _first; }

		List() {}
		List(const List &) = delete;
		List &operator=(const List &) = delete;

		// A head still holding nodes is reported; its nodes are freed from it
		// so they never point at the destroyed head.
		~List() {
			if (_first != NULL) {
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"_first != __null\" is true.");
				while (_first) {
					_unlink(_first);
				}
			}
		}

	private:
		friend class SelfList<T>;

		void _unlink(SelfList<T> *p_elem) {
			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}
			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}
			if (_first == p_elem) {
				_first = p_elem->_next;
			}
			if (_last == p_elem) {
				_last = p_elem->_prev;
			}
			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}
	};

private:
	List *_root = nullptr; // the list holding this node, or null
	T *_self; // the owning object, fixed at construction
	SelfList<T> *_next = nullptr; // towards the back; null for the last
	SelfList<T> *_prev = nullptr; // towards the front; null for the first

public:
	// Whether the node is in a list.
	QV_FORCE_INLINE bool in_list() const { return _root; }
	// The next node, or null.
	QV_FORCE_INLINE SelfList<T> *next() { return _next; }
	QV_FORCE_INLINE const SelfList<T> *next() const { return _next; }
	// The previous node, or null.
	QV_FORCE_INLINE SelfList<T> *prev() { return _prev; }
	QV_FORCE_INLINE const SelfList<T> *prev() const { return _prev; }
	// The object this node belongs to.
	QV_FORCE_INLINE T *self() const { return _self; }

	// A free node of p_self.
	QV_FORCE_INLINE explicit SelfList(T *p_self) :
			_self(p_self) {}
	SelfList(const SelfList &) = delete;
	SelfList &operator=(const SelfList &) = delete;

	// Takes the node out of its list.
	QV_FORCE_INLINE ~SelfList() {
		if (_root) {
			_root->_unlink(this);
		}
	}
};

#endif // QV_SELF_LIST_H
