#ifndef QV_ORDERED_HASH_MAP_H
#define QV_ORDERED_HASH_MAP_H

// OrderedHashMap: a hash map that iterates in the order in which keys were
// first inserted. A List of (key pointer, value) entries keeps the order and
// the values; a HashMap from key to list element finds them. The key exists
// once, inside the HashMap's element (which never moves), and the list entry
// points at it. Re-inserting a key keeps its place; erasing and inserting it
// again moves it to the end. Lookups cost one HashMap lookup. Not safe for
// concurrent use.

#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/pair.h"
#include "core/base/relocatable.h"

template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>, uint8_t MIN_TABLE_POWER = 3, uint8_t ELEMENTS_PER_BUCKET = 8>
class OrderedHashMap {
	typedef List<Pair<const K *, V>> InternalList;
	typedef HashMap<K, typename InternalList::Element *, Hasher, Comparator, MIN_TABLE_POWER, ELEMENTS_PER_BUCKET> InternalMap;

	// Declared in this order so that `map` (holding the keys) goes first.
	InternalList list; // entries in insertion order; each value lives here
	InternalMap map; // key -> its list entry

public:
	// Handle of one entry. It captures the entry's neighbours when made, so a
	// walk can erase the current entry and still step on.
	class Element {
		friend class OrderedHashMap;

		typename InternalList::Element *list_element = nullptr; // null: invalid handle
		typename InternalList::Element *next_list_element = nullptr;
		typename InternalList::Element *prev_list_element = nullptr;

		Element(typename InternalList::Element *p_element) :
				list_element(p_element) {
			if (list_element) {
				next_list_element = list_element->next();
				prev_list_element = list_element->prev();
			}
		}

	public:
		Element() {}

		// The entry after this one when the handle was made (invalid at the end).
		Element next() const { return Element(next_list_element); }
		// The entry before this one when the handle was made.
		Element prev() const { return Element(prev_list_element); }
		// Whether the handle refers to an entry.
		operator bool() const { return list_element != nullptr; }
		bool operator==(const Element &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const Element &p_other) const { return list_element != p_other.list_element; }

		// The entry's key. An invalid handle is fatal here too: read through
		// it, the null list element would end the process with a segmentation
		// fault and no report naming the caller's bad handle.
		const K &key() const {
			CRASH_COND(!list_element);
			return *(list_element->get().first);
		}
		// The entry's value (an invalid handle is fatal).
		V &value() const {
			CRASH_COND(!list_element);
			return list_element->get().second;
		}
	};

	// The handle of p_key's entry, invalid when absent.
	Element find(const K &p_key) const {
		typename InternalList::Element *const *list_element = map.find_value(p_key);
		return Element(list_element ? *list_element : nullptr);
	}

	// Stores p_value under p_key, appending a new key at the end; its
	// handle, invalid when the allocator refused the new entry (reported),
	// the map as it was.
	Element insert(const K &p_key, const V &p_value) {
		typename InternalList::Element **list_element = map.find_value(p_key);
		if (list_element) {
			(*list_element)->get().second = p_value;
			return Element(*list_element);
		}
		typename InternalList::Element *new_element = list.push_back(Pair<const K *, V>(nullptr, p_value));
		ERR_FAIL_COND_V(!new_element, Element()); // after the list's own report
		typename InternalMap::Element *e = map.put(p_key, new_element);
		if (!e) {
			list.erase(new_element); // the map reported it
			return Element();
		}
		new_element->get().first = &e->key;
		return Element(new_element);
	}

	// The value of p_key, appended value-initialised when missing; a spare
	// value that belongs to no key when the entry was refused (reported):
	// going on to the missing entry would end the game on a refusal that a
	// script's growing dictionary can cause.
	V &operator[](const K &p_key) {
		typename InternalList::Element **list_element = map.find_value(p_key);
		if (list_element) {
			return (*list_element)->get().second;
		}
		Element e = insert(p_key, V());
		if (unlikely(!e)) {
			static thread_local V spare;
			spare = V();
			return spare;
		}
		return e.value();
	}

	// The value of a key that must be present (a missing key is fatal).
	const V &operator[](const K &p_key) const {
		Element e = find(p_key);
		CRASH_COND(!e);
		return e.value();
	}

	// Whether p_key is present.
	bool has(const K &p_key) const {
		return map.has(p_key);
	}

	// Removes p_key's entry; false when absent.
	bool erase(const K &p_key) {
		typename InternalList::Element **list_element = map.find_value(p_key);
		if (!list_element) {
			return false;
		}
		list.erase(*list_element);
		map.erase(p_key);
		return true;
	}

	// The first entry in insertion order (invalid when empty).
	Element front() const {
		return Element(const_cast<InternalList &>(list).front());
	}

	// Number of entries.
	QV_FORCE_INLINE int size() const { return map.size(); }
	// Whether there is no entry.
	QV_FORCE_INLINE bool empty() const { return map.empty(); }

	// Removes every entry.
	void clear() {
		map.clear();
		list.clear();
	}

	// Replaces the contents with p_map's entries, in order (a no-op on itself).
	void operator=(const OrderedHashMap &p_map) {
		if (this == &p_map) {
			return;
		}
		clear();
		_copy_from(p_map);
	}

	OrderedHashMap() {}
	OrderedHashMap(const OrderedHashMap &p_map) { _copy_from(p_map); }

private:
	void _copy_from(const OrderedHashMap &p_map) {
		for (Element E = p_map.front(); E; E = E.next()) {
			insert(E.key(), E.value());
		}
	}
};

// A List and a HashMap, neither pointing back at the map object.
template <class K, class V, class H, class C, uint8_t P, uint8_t E>
struct is_relocatable<OrderedHashMap<K, V, H, C, P, E>> : std::true_type {};

#endif // QV_ORDERED_HASH_MAP_H
