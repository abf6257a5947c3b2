#ifndef QV_LIST_H
#define QV_LIST_H

// List: a doubly linked list of values.
//
// The list object is one pointer to a data block (first, last, count) that
// exists only while the list holds elements, so an empty list costs one null
// pointer. Every element points back to that block, which lets each operation
// that takes an element check that it belongs to this very list. Values are
// never moved: the address of an element and of its value stays valid until
// that element is erased, sorting included (sorting relinks the elements).
// No lock: a list belongs to one thread at a time.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/relocatable.h"
#include "core/templates/sort_array.h"

template <class T, class A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
		friend class List<T, A>;

		T value;
		Element *_next = nullptr; // towards the back; null for the last
		Element *_prev = nullptr; // towards the front; null for the first
		_Data *data = nullptr; // data block of the owning list

		explicit Element(const T &p_value) :
				value(p_value) {}

	public:
		// The next element towards the back, or null.
		QV_FORCE_INLINE Element *next() { return _next; }
		QV_FORCE_INLINE const Element *next() const { return _next; }
		// The previous element towards the front, or null.
		QV_FORCE_INLINE Element *prev() { return _prev; }
		QV_FORCE_INLINE const Element *prev() const { return _prev; }
		// The stored value.
		QV_FORCE_INLINE T &get() { return value; }
		QV_FORCE_INLINE const T &get() const { return value; }
		QV_FORCE_INLINE T &operator*() { return value; }
		QV_FORCE_INLINE const T &operator*() const { return value; }
		QV_FORCE_INLINE T *operator->() { return &value; }
		QV_FORCE_INLINE const T *operator->() const { return &value; }
	};

private:
	struct _Data {
		Element *first = nullptr; // null only while the block is being filled
		Element *last = nullptr;
		int size_cache = 0; // number of elements

		// Unlinks and frees an element of this block; false (reported) for a
		// null or foreign element.
		bool erase(const Element *p_I) {
			ERR_FAIL_COND_V(!p_I, false);
			ERR_FAIL_COND_V(p_I->data != this, false);

			if (first == p_I) {
				first = p_I->_next;
			}
			if (last == p_I) {
				last = p_I->_prev;
			}
			if (p_I->_prev) {
				p_I->_prev->_next = p_I->_next;
			}
			if (p_I->_next) {
				p_I->_next->_prev = p_I->_prev;
			}
			memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr; // non-null exactly while the list has elements

	// The data block, created when missing; null when it cannot be allocated.
	_Data *_get_data() {
		if (!_data) {
			_data = memnew_allocator(_Data, A);
		}
		return _data;
	}

	// Frees the data block once it holds no element.
	void _release_empty_data() {
		if (_data && _data->size_cache == 0) {
			memdelete_allocator<_Data, A>(_data);
			_data = nullptr;
		}
	}

	// A new element holding p_value, owned by this list's block (already created).
	Element *_new_element(const T &p_value) {
		Element *n = memnew_allocator(Element(p_value), A);
		if (n) {
			n->data = _data;
		}
		return n;
	}

	template <class C>
	struct AuxiliaryComparator {
		C compare;
		QV_FORCE_INLINE bool operator()(const Element *a, const Element *b) const { return compare(a->value, b->value); }
	};

public:
	// The first element, or null.
	QV_FORCE_INLINE Element *front() { return _data ? _data->first : nullptr; }
	QV_FORCE_INLINE const Element *front() const { return _data ? _data->first : nullptr; }
	// The last element, or null.
	QV_FORCE_INLINE Element *back() { return _data ? _data->last : nullptr; }
	QV_FORCE_INLINE const Element *back() const { return _data ? _data->last : nullptr; }

	// Number of elements (constant time).
	QV_FORCE_INLINE int size() const { return _data ? _data->size_cache : 0; }
	// Whether the list has no element.
	QV_FORCE_INLINE bool empty() const { return !_data; }

	// Appends a copy of p_value; the new element, or null when out of memory.
	Element *push_back(const T &p_value) {
		ERR_FAIL_COND_V(!_get_data(), nullptr);
		Element *n = _new_element(p_value);
		if (!n) {
			_release_empty_data();
			ERR_FAIL_V(nullptr);
		}
		n->_prev = _data->last;
		if (_data->last) {
			_data->last->_next = n;
		}
		if (!_data->first) {
			_data->first = n;
		}
		_data->last = n;
		_data->size_cache++;
		return n;
	}

	// Places a copy of p_value in front; the new element, or null when out of memory.
	Element *push_front(const T &p_value) {
		ERR_FAIL_COND_V(!_get_data(), nullptr);
		Element *n = _new_element(p_value);
		if (!n) {
			_release_empty_data();
			ERR_FAIL_V(nullptr);
		}
		n->_next = _data->first;
		if (_data->first) {
			_data->first->_prev = n;
		}
		if (!_data->last) {
			_data->last = n;
		}
		_data->first = n;
		_data->size_cache++;
		return n;
	}

	// Inserts a copy of p_value right after p_element (appends for null).
	// An element of another list is fatal.
	Element *insert_after(Element *p_element, const T &p_value) {
		CRASH_COND(p_element && (!_data || p_element->data != _data));
		if (!p_element) {
			return push_back(p_value);
		}
		Element *n = _new_element(p_value);
		ERR_FAIL_COND_V(!n, nullptr);
		n->_prev = p_element;
		n->_next = p_element->_next;
		if (!p_element->_next) {
			_data->last = n;
		} else {
			p_element->_next->_prev = n;
		}
		p_element->_next = n;
		_data->size_cache++;
		return n;
	}

	// Removes one element; false (reported unless the list is empty) when
	// p_I is null or not an element of this list.
	bool erase(const Element *p_I) {
		if (!_data) {
			return false;
		}
		bool ret = _data->erase(p_I);
		_release_empty_data();
		return ret;
	}

	// Removes every element.
	void clear() {
		while (front()) {
			erase(front());
		}
	}

	// Moves an element of this list to the back. Null is reported and
	// ignored in both moves: the membership test would dereference it.
	void move_to_back(Element *p_I) {
		ERR_FAIL_NULL(p_I);
		ERR_FAIL_COND(p_I->data != _data);
		if (!p_I->_next) {
			return; // already last
		}
		if (_data->first == p_I) {
			_data->first = p_I->_next;
		}
		if (p_I->_prev) {
			p_I->_prev->_next = p_I->_next;
		}
		p_I->_next->_prev = p_I->_prev;

		_data->last->_next = p_I;
		p_I->_prev = _data->last;
		p_I->_next = nullptr;
		_data->last = p_I;
	}

	// Moves an element of this list to the front.
	void move_to_front(Element *p_I) {
		ERR_FAIL_NULL(p_I);
		ERR_FAIL_COND(p_I->data != _data);
		if (!p_I->_prev) {
			return; // already first
		}
		if (_data->last == p_I) {
			_data->last = p_I->_prev;
		}
		p_I->_prev->_next = p_I->_next;
		if (p_I->_next) {
			p_I->_next->_prev = p_I->_prev;
		}

		_data->first->_prev = p_I;
		p_I->_next = _data->first;
		p_I->_prev = nullptr;
		_data->first = p_I;
	}

	// The value at a position from the front (linear walk); out of range is fatal.
	T &operator[](int p_index) {
		CRASH_BAD_INDEX(p_index, size());
		Element *I = front();
		for (int c = 0; I; c++, I = I->_next) {
			if (c == p_index) {
				return I->value;
			}
		}
		CRASH_NOW(); // a consistent list never gets here
	}
	const T &operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		const Element *I = front();
		for (int c = 0; I; c++, I = I->_next) {
			if (c == p_index) {
				return I->value;
			}
		}
		CRASH_NOW(); // a consistent list never gets here
	}

	// Sorts by the comparator class C (a call operator taking two values, true
	// when the first goes first). Not stable; values never move: the elements
	// are relinked, so pointers to them stay valid.
	template <class C>
	void sort_custom() {
		int s = size();
		if (s < 2) {
			return;
		}
		Element **aux = memnew_arr(Element *, s);
		ERR_FAIL_COND(!aux); // the list stays as it was
		int idx = 0;
		for (Element *E = _data->first; E; E = E->_next) {
			aux[idx++] = E;
		}

		SortArray<Element *, AuxiliaryComparator<C>> sorter;
		sorter.sort(aux, s);

		_data->first = aux[0];
		aux[0]->_prev = nullptr;
		aux[0]->_next = aux[1];
		_data->last = aux[s - 1];
		aux[s - 1]->_prev = aux[s - 2];
		aux[s - 1]->_next = nullptr;
		for (int i = 1; i < s - 1; i++) {
			aux[i]->_prev = aux[i - 1];
			aux[i]->_next = aux[i + 1];
		}
		memdelete_arr(aux);
	}

	// Sorts by T's '<'.
	void sort() { sort_custom<Comparator<T>>(); }

	// Replaces the contents with copies of p_list's values (a no-op on itself).
	void operator=(const List &p_list) {
		if (this == &p_list) {
			return;
		}
		clear();
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->value);
		}
	}

	// Exchanges the contents with p_other: no element is copied or
	// allocated, and every element stays where it is.
	void swap(List &p_other) {
		_Data *mine = _data;
		_data = p_other._data;
		p_other._data = mine;
	}

	List() {}
	// A deep copy.
	List(const List &p_list) {
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->value);
		}
	}

	~List() {
		clear();
		if (_data) {
			ERR_FAIL_COND(_data->size_cache);
			memdelete_allocator<_Data, A>(_data);
		}
	}
};

// One pointer to a data block that never points back at the list.
template <class T, class A>
struct is_relocatable<List<T, A>> : std::true_type {};

#endif // QV_LIST_H
