#ifndef QV_ARRAY_H
#define QV_ARRAY_H

// Array: ordered sequence of Variant values with reference semantics.
//
// A handle is one pointer to a shared record (atomic reference count plus a
// copy-on-write Vector<Variant>); every constructed handle has a record.
// Copies and assignments share the record, so a change through one handle
// is seen through all; only duplicate and slice make an independent one.
// The count is the only thread-safe part: the elements need the caller's
// own lock when several threads touch one array.

#include "core/base/typedefs.h"

class ArrayPrivate;
class Variant;
class Object;
class StringName;

class Array {
	mutable ArrayPrivate *_p; // shared record; null only after release or a refused share

	void _ref(const Array &p_from) const;
	void _unref() const;

public:
	// Element i, writable (the element buffer is made private to the record first); 0 <= i < size.
	Variant &operator[](int p_idx);
	// Element i; 0 <= i < size.
	const Variant &operator[](int p_idx) const;

	// Element count.
	int size() const;
	// The shared record (core/variant/array_private.h) that size() and
	// operator[] read, for hot readers that reach the elements without a call.
	QV_FORCE_INLINE ArrayPrivate *get_record() const { return _p; }
	// True when there is no element buffer.
	bool empty() const;
	// Drops every element.
	void clear();

	// Content hash: 177573, then h * 33 + element hash for each element.
	uint32_t hash() const;
	// Shares p_array's record.
	void operator=(const Array &p_array);

	// Appends a copy of p_value.
	void push_back(const Variant &p_value);
	// Same as push_back (the script name).
	QV_FORCE_INLINE void append(const Variant &p_value) { push_back(p_value); }
	// New slots are Nil, surplus ones destroyed; negative sizes are refused.
	Error resize(int p_new_size);

	// Inserts at p_pos, 0 <= p_pos <= size.
	void insert(int p_pos, const Variant &p_value);
	// Removes element p_index, 0 <= p_index < size.
	void remove(int p_index);

	// First element; reports and gives Nil when empty.
	Variant front() const;
	// Last element; reports and gives Nil when empty.
	Variant back() const;

	// Reverses the order in place.
	void invert();
	// Random permutation in place, drawing from the engine-wide generator (Math::rand).
	void shuffle();

	// Inserts a copy of p_value at index 0.
	void push_front(const Variant &p_value);
	// Removes and gives the last element; Nil (no report) when empty.
	Variant pop_back();
	// Removes and gives the first element; Nil (no report) when empty.
	Variant pop_front();

	// Removes the first element of v's type equal to v.
	void erase(const Variant &p_value);
	// First index >= p_from whose element == p_value (native ==); -1 when none.
	int find(const Variant &p_value, int p_from = 0) const;
	// Last index <= p_from (negative: from the end) whose element == p_value; -1 when none.
	int rfind(const Variant &p_value, int p_from = -1) const;
	// rfind from the last element.
	int find_last(const Variant &p_value) const;
	// Number of elements of p_value's type equal to it.
	int count(const Variant &p_value) const;
	// Whether an element of p_value's type equals it.
	bool has(const Variant &p_value) const;

	// Sorts in place by the < operator (values that do not compare are not ordered).
	Array &sort();
	// Insertion index of p_value in an array sorted by <: the first position
	// not less than it (p_before) or the first greater than it.
	int bsearch(const Variant &p_value, bool p_before = true);
	// Sorts in place by p_obj's method p_function(a, b), true when a goes
	// before b; a failing call counts as false. Null object: reported, unchanged.
	Array &sort_custom(Object *p_obj, const StringName &p_function);
	// bsearch by the same comparison method; 0 (reported) for a null object.
	int bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before = true);
	// Smallest element; Nil when empty or when the elements do not compare.
	Variant min() const;
	// Largest element; Nil when empty or when the elements do not compare.
	Variant max() const;

	// A new array with the same elements; p_deep copies nested containers too.
	// Empty (reported) when memory refuses any part of the copy.
	Array duplicate(bool p_deep = false) const;
	// A new array of the elements p_begin to p_end inclusive, every p_step-th;
	// empty (reported) when memory refuses any part of it.
	Array slice(int p_begin, int p_end, int p_step = 1, bool p_deep = false) const;
	// Whether p_copy, the deep copy of p_source, was refused memory: a copy
	// is empty only then, when its source is a container with elements.
	static bool _copy_refused(const Variant &p_source, const Variant &p_copy);

	// The identity of the contents (the element buffer), null when empty.
	const void *_get_identity() const;
	// Whether both handles share one record.
	bool _shares(const Array &p_other) const { return _p == p_other._p; }

	Array(const Array &p_from);
	Array();
	~Array();
};

#endif // QV_ARRAY_H
