#ifndef QV_RB_TREE_H
#define QV_RB_TREE_H

// RBTree: the red-black tree under Map and Set (unique keys ordered by the
// comparator, `<` by default; two keys are equal when neither is less).
//
// - Every element is also threaded into a doubly linked list in ascending key
//   order, so iteration never walks the tree and removal reads the in-order
//   successor from a link.
// - The tree hangs below a dummy root element (its `left` is the top
//   element), which exists only while the tree holds elements; an empty
//   container owns no memory.
// - One process-wide sentinel, _GlobalNilClass::_nil, stands for every
//   missing child of every tree of every type. It is shared by all threads,
//   so no operation ever writes to it: every `parent` write checks that the
//   child is not the sentinel, colour writes reach real elements only, and
//   _set_color refuses to make it red.
// Rebalancing relinks elements and never moves keys or values, so element
// addresses stay valid until the element itself is removed. No lock.
// An insertion the allocator refuses (the dummy root or the element) is
// reported and leaves the tree as it was: the insertion gives null. The
// process goes on rather than stopping there, because scripts make these
// containers grow: a stop would turn a script's request into a crash.

#include "core/base/error_macros.h"
#include "core/base/memory.h"

#include <cstddef>
#include <type_traits>

// The links every tree element starts with; the sentinel is just these.
struct alignas(alignof(std::max_align_t)) GlobalNil {
	int color;
	GlobalNil *right;
	GlobalNil *left;
	GlobalNil *parent;
};

class _GlobalNilClass {
public:
	// BLACK, with all three links pointing at itself, from program start on.
	static GlobalNil _nil;
};

// Key (and value, unless V is void) of a tree element.
template <class K, class V>
struct RBPayload {
	K key;
	V value;

	RBPayload() :
			key(),
			value() {}
	RBPayload(const K &p_key, const V &p_value) :
			key(p_key),
			value(p_value) {}
	// An insertion of an existing key replaces the value.
	void _assign_existing(const RBPayload &p_from) { value = p_from.value; }
};

template <class K>
struct RBPayload<K, void> {
	K key;

	RBPayload() :
			key() {}
	explicit RBPayload(const K &p_key) :
			key(p_key) {}
	// An insertion of an existing value keeps the stored one.
	void _assign_existing(const RBPayload &) {}
};

template <class K, class V, class C, class A>
class RBTree {
public:
	enum Color {
		RED,
		BLACK
	};

	class Element {
		friend class RBTree<K, V, C, A>;

		// The first four fields mirror GlobalNil, so the sentinel can stand in.
		int color = RED;
		Element *right = nullptr;
		Element *left = nullptr;
		Element *parent = nullptr;
		Element *_next = nullptr; // next in key order; null for the last
		Element *_prev = nullptr; // previous in key order; null for the first
		RBPayload<K, V> payload;

		Element() {}
		explicit Element(const RBPayload<K, V> &p_payload) :
				payload(p_payload) {}

	public:
		// The element with the next larger key, or null.
		QV_FORCE_INLINE Element *next() const { return _next; }
		// The element with the next smaller key, or null.
		QV_FORCE_INLINE Element *prev() const { return _prev; }
		// The key.
		QV_FORCE_INLINE const K &key() const { return payload.key; }
		// The value (maps only).
		template <class VV = V>
		QV_FORCE_INLINE std::enable_if_t<!std::is_void<VV>::value, VV &> value() { return payload.value; }
		template <class VV = V>
		QV_FORCE_INLINE std::enable_if_t<!std::is_void<VV>::value, const VV &> value() const { return payload.value; }
		// The stored value: a set's key, a map's value.
		template <class VV = V>
		QV_FORCE_INLINE std::enable_if_t<std::is_void<VV>::value, const K &> get() const { return payload.key; }
		template <class VV = V>
		QV_FORCE_INLINE std::enable_if_t<!std::is_void<VV>::value, VV &> get() { return payload.value; }
		template <class VV = V>
		QV_FORCE_INLINE std::enable_if_t<!std::is_void<VV>::value, const VV &> get() const { return payload.value; }
	};

	static_assert(alignof(Element) <= alignof(GlobalNil), "Tree elements must not need more alignment than the shared sentinel.");

protected:
	struct _Data {
		Element *_root = nullptr; // the dummy root; null while the tree is empty
		Element *_nil; // always the shared sentinel
		int size_cache = 0; // elements, the dummy root not counted

		// False when the allocator refused it (reported); the tree stays empty.
		QV_FORCE_INLINE bool _create_root() {
			_root = memnew_allocator(Element, A);
			ERR_FAIL_COND_V(!_root, false); // after the allocator's own report
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
			return true;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<Element, A>(_root);
				_root = nullptr;
			}
		}

		_Data() :
				_nil(reinterpret_cast<Element *>(&_GlobalNilClass::_nil)) {}
		~_Data() { _free_root(); }
	};

	_Data _data;

	void _set_color(Element *p_node, int p_color) {
		if (p_node == _data._nil) {
			// The sentinel is shared by every tree in the process and stays
			// black: even a same-value write would race with other threads.
			ERR_FAIL_COND(p_node == _data._nil && p_color == RED);
			return;
		}
		p_node->color = p_color;
	}

	void _rotate_left(Element *p_node) {
		Element *r = p_node->right;
		p_node->right = r->left;
		if (r->left != _data._nil) {
			r->left->parent = p_node;
		}
		r->parent = p_node->parent;
		if (p_node == p_node->parent->left) {
			p_node->parent->left = r;
		} else {
			p_node->parent->right = r;
		}
		r->left = p_node;
		p_node->parent = r;
	}

	void _rotate_right(Element *p_node) {
		Element *l = p_node->left;
		p_node->left = l->right;
		if (l->right != _data._nil) {
			l->right->parent = p_node;
		}
		l->parent = p_node->parent;
		if (p_node == p_node->parent->right) {
			p_node->parent->right = l;
		} else {
			p_node->parent->left = l;
		}
		l->right = p_node;
		p_node->parent = l;
	}

	Element *_find(const K &p_key) const {
		Element *node = _data._root->left;
		C less;
		while (node != _data._nil) {
			if (less(p_key, node->payload.key)) {
				node = node->left;
			} else if (less(node->payload.key, p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	void _insert_rb_fix(Element *p_new_node) {
		Element *node = p_new_node;
		Element *nparent = node->parent;
		Element *ngrand_parent;

		while (nparent->color == RED) {
			ngrand_parent = nparent->parent;
			if (nparent == ngrand_parent->left) {
				if (ngrand_parent->right->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->right, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->right) {
						_rotate_left(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_right(ngrand_parent);
				}
			} else {
				if (ngrand_parent->left->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->left, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->left) {
						_rotate_right(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_left(ngrand_parent);
				}
			}
		}
		_set_color(_data._root->left, BLACK);
	}

	// Inserts a key (with its value) or, for a present key, lets the payload
	// decide (maps replace the value, sets keep theirs); null when the
	// allocator refused the new element (reported), the tree as it was.
	// Needs the dummy root.
	Element *_insert(const RBPayload<K, V> &p_payload) {
		Element *new_parent = _data._root;
		Element *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			new_parent = node;
			if (less(p_payload.key, node->payload.key)) {
				node = node->left;
			} else if (less(node->payload.key, p_payload.key)) {
				node = node->right;
			} else {
				node->payload._assign_existing(p_payload);
				return node;
			}
		}

		Element *new_node = memnew_allocator(Element(p_payload), A);
		if (unlikely(!new_node) && _data.size_cache == 0) {
			_data._free_root(); // made for this key alone: an empty tree owns no memory
		}
		ERR_FAIL_COND_V(!new_node, nullptr); // after the allocator's own report
		new_node->parent = new_parent;
		new_node->right = _data._nil;
		new_node->left = _data._nil;

		if (new_parent == _data._root || less(p_payload.key, new_parent->payload.key)) {
			new_parent->left = new_node;
		} else {
			new_parent->right = new_node;
		}

		// Thread the new element into the in-order list.
		Element *e = new_node;
		while (e == e->parent->right) {
			e = e->parent;
		}
		Element *succ = e->parent == _data._root ? nullptr : e->parent;
		e = new_node;
		while (e == e->parent->left) {
			e = e->parent;
		}
		Element *pred = e == _data._root ? nullptr : e->parent;

		new_node->_next = succ;
		new_node->_prev = pred;
		if (succ) {
			succ->_prev = new_node;
		}
		if (pred) {
			pred->_next = new_node;
		}

		_data.size_cache++;
		_insert_rb_fix(new_node);
		return new_node;
	}

	// Restores the colours after a black leaf left its place; p_node is the
	// sibling of the vacated position (the vacated child may be the sentinel,
	// whose parent link is never written, so the walk starts from the sibling).
	void _erase_fix_rb(Element *p_node) {
		Element *root = _data._root->left;
		Element *node = _data._nil;
		Element *sibling = p_node;
		Element *parent = sibling->parent;

		while (node != root) {
			if (sibling->color == RED) {
				_set_color(sibling, BLACK);
				_set_color(parent, RED);
				if (sibling == parent->right) {
					sibling = sibling->left;
					_rotate_left(parent);
				} else {
					sibling = sibling->right;
					_rotate_right(parent);
				}
			}
			if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
				_set_color(sibling, RED);
				if (parent->color == RED) {
					_set_color(parent, BLACK);
					break;
				} else {
					node = parent;
					parent = node->parent;
					sibling = (node == parent->left) ? parent->right : parent->left;
				}
			} else {
				if (sibling == parent->right) {
					if (sibling->right->color == BLACK) {
						_set_color(sibling->left, BLACK);
						_set_color(sibling, RED);
						_rotate_right(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->right, BLACK);
					_rotate_left(parent);
					break;
				} else {
					if (sibling->left->color == BLACK) {
						_set_color(sibling->right, BLACK);
						_set_color(sibling, RED);
						_rotate_left(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->left, BLACK);
					_rotate_right(parent);
					break;
				}
			}
		}

		ERR_FAIL_COND(_data._nil->color != BLACK);
	}

	void _erase(Element *p_node) {
		Element *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
		Element *node = (rp->left == _data._nil) ? rp->right : rp->left;

		Element *sibling;
		if (rp == rp->parent->left) {
			rp->parent->left = node;
			sibling = rp->parent->right;
		} else {
			rp->parent->right = node;
			sibling = rp->parent->left;
		}

		if (node->color == RED) {
			node->parent = rp->parent;
			_set_color(node, BLACK);
		} else if (rp->color == BLACK && rp->parent != _data._root) {
			_erase_fix_rb(sibling);
		}

		if (rp != p_node) {
			ERR_FAIL_COND(rp == _data._nil);

			rp->left = p_node->left;
			rp->right = p_node->right;
			rp->parent = p_node->parent;
			rp->color = p_node->color;
			if (p_node->left != _data._nil) {
				p_node->left->parent = rp;
			}
			if (p_node->right != _data._nil) {
				p_node->right->parent = rp;
			}

			if (p_node == p_node->parent->left) {
				p_node->parent->left = rp;
			} else {
				p_node->parent->right = rp;
			}
		}

		if (p_node->_next) {
			p_node->_next->_prev = p_node->_prev;
		}
		if (p_node->_prev) {
			p_node->_prev->_next = p_node->_next;
		}

		memdelete_allocator<Element, A>(p_node);
		_data.size_cache--;
		ERR_FAIL_COND(_data._nil->color == RED);
	}

	// Post-order release of a subtree (recursion as deep as the tree height).
	void _cleanup_tree(Element *p_element) {
		if (p_element == _data._nil) {
			return;
		}
		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<Element, A>(p_element);
	}

	// A copy the allocator refuses (reported) leaves this tree empty.
	void _copy_from(const RBTree &p_tree) {
		clear();
		for (const Element *I = p_tree.front(); I; I = I->_next) {
			if (unlikely(!_insert_payload(I->payload))) {
				clear(); // the copies made so far
				ERR_FAIL_MSG("Out of memory copying an ordered map or set; the copy is left empty.");
			}
		}
	}

	// _insert, making the dummy root first when the tree is empty.
	Element *_insert_payload(const RBPayload<K, V> &p_payload) {
		if (!_data._root && !_data._create_root()) {
			return nullptr;
		}
		return _insert(p_payload);
	}

	RBTree() {}
	RBTree(const RBTree &p_tree) { _copy_from(p_tree); }
	// Replaces the contents with a copy (a no-op on itself).
	void operator=(const RBTree &p_tree) {
		if (this != &p_tree) {
			_copy_from(p_tree);
		}
	}
	~RBTree() { clear(); }

public:
	// The element of p_key, or null.
	Element *find(const K &p_key) {
		return _data._root ? _find(p_key) : nullptr;
	}
	const Element *find(const K &p_key) const {
		return _data._root ? _find(p_key) : nullptr;
	}

	// Whether p_key is present.
	bool has(const K &p_key) const {
		return find(p_key) != nullptr;
	}

	// Removes p_key; false when it was not present.
	bool erase(const K &p_key) {
		if (!_data._root) {
			return false;
		}
		Element *e = _find(p_key);
		if (!e) {
			return false;
		}
		_erase(e);
		if (_data.size_cache == 0 && _data._root) {
			_data._free_root();
		}
		return true;
	}

	// Removes an element of this tree. Null (what find answers for a missing
	// key) is reported and ignored: removing it would dereference it.
	void erase(Element *p_element) {
		if (!_data._root) {
			return;
		}
		ERR_FAIL_NULL(p_element);
		_erase(p_element);
		if (_data.size_cache == 0 && _data._root) {
			_data._free_root();
		}
	}

	// Removes every element and releases the dummy root.
	void clear() {
		if (!_data._root) {
			return;
		}
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_data._free_root();
	}

	// Number of elements.
	QV_FORCE_INLINE int size() const { return _data.size_cache; }
	// Whether there is no element.
	QV_FORCE_INLINE bool empty() const { return _data.size_cache == 0; }

	// The element with the smallest key, or null.
	Element *front() const {
		if (!_data._root) {
			return nullptr;
		}
		Element *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}
		while (e->left != _data._nil) {
			e = e->left;
		}
		return e;
	}
};

#endif // QV_RB_TREE_H
