#ifndef QV_DICTIONARY_H
#define QV_DICTIONARY_H

// Dictionary: map from Variant keys to Variant values that keeps the order
// in which keys were first inserted; every listing follows that order.
//
// A handle is one pointer to a shared record (atomic reference count plus
// the insertion-ordered hash map); every constructed handle has a record.
// Copies share the record; only duplicate makes an independent one. Keys
// are hashed with Variant::hash and matched with Variant::hash_compare, so
// the int 1 and the float 1.0 are different keys and containers used as
// keys are found by content. Only the count is thread-safe.

#include "core/variant/array.h"
#include "core/base/typedefs.h"

class DictionaryPrivate;
class Variant;
template <class T, class A>
class List;
class DefaultAllocator;

class Dictionary {
	mutable DictionaryPrivate *_p; // shared record; null only after release or a refused share

	void _ref(const Dictionary &p_from) const;
	void _unref() const;

public:
	// Appends every key, in insertion order, to p_keys.
	void get_key_list(List<Variant, DefaultAllocator> *p_keys) const;
	// Every key in insertion order, as a new Array.
	Array keys() const;
	// Every value in the order of the keys, as a new Array.
	Array values() const;

	// Number of entries.
	int size() const;
	// True when there is no entry.
	bool empty() const;
	// Removes every entry (seen through every handle of the record).
	void clear();

	// The value of p_key; an absent key is first added with a Nil value.
	Variant &operator[](const Variant &p_key);
	// The value of p_key; the key must be present.
	const Variant &operator[](const Variant &p_key) const;

	// Pointer to the value of p_key, or null when absent.
	const Variant *getptr(const Variant &p_key) const;
	// Pointer to the value of p_key, or null when absent.
	Variant *getptr(const Variant &p_key);

	// Copy of the value of p_key, or Nil when absent; never inserts.
	Variant get_valid(const Variant &p_key) const;
	// Copy of the value of p_key, or a copy of p_default when absent; never inserts.
	Variant get(const Variant &p_key, const Variant &p_default) const;

	// Whether p_key is present.
	bool has(const Variant &p_key) const;
	// Whether every element of p_keys is present (true for an empty array).
	bool has_all(const Array &p_keys) const;

	// Removes p_key; says whether it was present.
	bool erase(const Variant &p_key);

	// Content hash: 177591, then key and value hashes in insertion order.
	uint32_t hash() const;
	// Shares p_dictionary's record.
	void operator=(const Dictionary &p_dictionary);

	// The key after p_key in insertion order (the first one for null); null at the end or for an absent key.
	const Variant *next(const Variant *p_key = nullptr) const;

	// A new dictionary with the same entries in the same order; p_deep copies
	// nested containers in the values (keys stay shared).
	Dictionary duplicate(bool p_deep = false) const;

	// The identity of the contents (the entry list), null when empty.
	const void *_get_identity() const;
	// Whether both handles share one record.
	bool _shares(const Dictionary &p_other) const { return _p == p_other._p; }

	Dictionary(const Dictionary &p_from);
	Dictionary();
	~Dictionary();
};

#endif // QV_DICTIONARY_H
