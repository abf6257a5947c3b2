#ifndef QV_HASH_MAP_H
#define QV_HASH_MAP_H

// HashMap: the engine's chained hash table.
//
// A power-of-two array of buckets, each the head of a singly linked chain of
// elements that keep their key's hash. A lookup masks the hash to a bucket
// and compares keys only where the stored hash matches. New elements go to
// the head of their chain. The table appears with the first insertion (8
// buckets), doubles when a table check finds more than ELEMENTS_PER_BUCKET
// elements per bucket, halves below half that (never under
// 2^MIN_TABLE_POWER buckets) and disappears when the last element goes.
// Rehashing pushes each element to the head of its new chain using the
// stored hash, so iteration order (bucket by bucket, each chain from its
// head) depends on these thresholds. Elements never move while in the map:
// pointers to a key or value stay valid until that element is erased.
// Not safe for concurrent use.
//
// An insertion the allocator refuses (a table or an element) is reported and
// leaves the map as it was: put gives null, and operator[] hands out a
// per-thread spare value that belongs to no key.

#include "core/base/error_macros.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/list.h"
#include "core/base/memory.h"
#include "core/base/relocatable.h"

// Default hashing policy of the hash maps: one static hash per scalar key
// type, and for class keys the free hash_key() found beside the key's own
// type (String, StringName and NodePath through their hash(); Vector3
// through its text form), so this layer needs none of their headers.
struct HashMapHasherDefault {
	template <typename T>
	static QV_FORCE_INLINE uint32_t hash(const T &p_key) { return hash_key(p_key); }
	// 32-bit and smaller integers and characters hash to their own value.
	static QV_FORCE_INLINE uint32_t hash(const int8_t p_int) { return (uint32_t)p_int; }
	static QV_FORCE_INLINE uint32_t hash(const uint8_t p_int) { return p_int; }
	static QV_FORCE_INLINE uint32_t hash(const int16_t p_int) { return (uint32_t)p_int; }
	static QV_FORCE_INLINE uint32_t hash(const uint16_t p_int) { return p_int; }
	static QV_FORCE_INLINE uint32_t hash(const int32_t p_int) { return (uint32_t)p_int; }
	static QV_FORCE_INLINE uint32_t hash(const uint32_t p_int) { return p_int; }
	static QV_FORCE_INLINE uint32_t hash(const wchar_t p_wchar) { return (uint32_t)p_wchar; }
	// 64-bit integers go through the mixer so their high bits reach the bucket index.
	static QV_FORCE_INLINE uint32_t hash(const int64_t p_int) { return hash_one_uint64((uint64_t)p_int); }
	static QV_FORCE_INLINE uint32_t hash(const uint64_t p_int) { return hash_one_uint64(p_int); }
	// Reals: +0.0 and -0.0 hash alike, and so do all NaNs.
	static QV_FORCE_INLINE uint32_t hash(const float p_float) { return hash_djb2_one_float(p_float); }
	static QV_FORCE_INLINE uint32_t hash(const double p_double) { return hash_djb2_one_float(p_double); }
};

// Default equality policy of the hash maps: the key type's ==.
template <typename T>
struct HashMapComparatorDefault {
	static QV_FORCE_INLINE bool compare(const T &p_lhs, const T &p_rhs) {
		return p_lhs == p_rhs;
	}
};

template <class TKey, class TData, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_TABLE_POWER = 3, uint8_t ELEMENTS_PER_BUCKET = 8>
class HashMap {
public:
	struct Element {
		uint32_t hash; // the hasher's value for key, computed once
		Element *next = nullptr; // next element of the bucket, or null
		const TKey key; // never changes while in the map
		TData value;

		Element(const TKey &p_key, uint32_t p_hash) :
				hash(p_hash),
				key(p_key),
				value() {}
		Element(const Element &p_from) :
				hash(p_from.hash),
				key(p_from.key),
				value(p_from.value) {}
	};

private:
	Element **hash_table = nullptr; // 2^table_power buckets, or null without elements
	uint8_t table_power = 0; // 0 without a table, else >= MIN_TABLE_POWER
	int element_count = 0;

	QV_FORCE_INLINE uint32_t _mask() const { return (1u << table_power) - 1; }

	// False when the allocator refused the buckets (reported); no table then.
	bool _make_hash_table() {
		ERR_FAIL_COND_V(hash_table, true);
		hash_table = memnew_arr(Element *, (uint64_t)1 << MIN_TABLE_POWER);
		ERR_FAIL_COND_V(!hash_table, false); // after the allocator's own report: the buckets would be written through null
		table_power = MIN_TABLE_POWER;
		element_count = 0;
		for (int i = 0; i < (1 << MIN_TABLE_POWER); i++) {
			hash_table[i] = nullptr;
		}
		return true;
	}

	void _erase_hash_table() {
		memdelete_arr(hash_table);
		hash_table = nullptr;
		table_power = 0;
		element_count = 0;
	}

	// Grows or shrinks the table as the element count asks.
	void check_hash_table() {
		int new_power = -1;
		if (element_count > ((1 << table_power) * ELEMENTS_PER_BUCKET)) {
			new_power = table_power + 1;
			while (element_count > ((1 << new_power) * ELEMENTS_PER_BUCKET)) {
				new_power++;
			}
		} else if ((table_power > (int)MIN_TABLE_POWER) && (element_count < ((1 << (table_power - 1)) * ELEMENTS_PER_BUCKET))) {
			new_power = table_power - 1;
			while (new_power > (int)MIN_TABLE_POWER && element_count < ((1 << (new_power - 1)) * ELEMENTS_PER_BUCKET)) {
				new_power--;
			}
		}
		if (new_power == -1) {
			return;
		}

		Element **new_hash_table = memnew_arr(Element *, ((uint64_t)1 << new_power));
		ERR_FAIL_COND(!new_hash_table); // keeps the old table, with longer chains
		for (int i = 0; i < (1 << new_power); i++) {
			new_hash_table[i] = nullptr;
		}
		uint32_t new_mask = (1u << new_power) - 1;
		for (int i = 0; i < (1 << table_power); i++) {
			while (hash_table[i]) {
				Element *se = hash_table[i];
				hash_table[i] = se->next;
				se->next = new_hash_table[se->hash & new_mask];
				new_hash_table[se->hash & new_mask] = se;
			}
		}
		memdelete_arr(hash_table);
		hash_table = new_hash_table;
		table_power = new_power;
	}

	Element *_get_element(const TKey &p_key) const {
		if (!hash_table) {
			return nullptr;
		}
		uint32_t hash = Hasher::hash(p_key);
		for (Element *e = hash_table[hash & _mask()]; e; e = e->next) {
			if (e->hash == hash && Comparator::compare(e->key, p_key)) {
				return e;
			}
		}
		return nullptr;
	}

	// A new element at the head of its chain, or null when the allocator
	// refused it (reported); the table must exist.
	Element *_create_element(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		Element *e = memnew(Element(p_key, hash));
		ERR_FAIL_COND_V(!e, nullptr); // after the allocator's own report
		uint32_t index = hash & _mask();
		e->next = hash_table[index];
		hash_table[index] = e;
		element_count++;
		return e;
	}

	// The element of p_key, inserted with a value-initialised value when
	// missing; null when the insertion was refused (reported), the map as it was.
	Element *_get_or_insert(const TKey &p_key) {
		Element *e = nullptr;
		if (!hash_table) {
			if (!_make_hash_table()) {
				return nullptr;
			}
		} else {
			e = _get_element(p_key);
		}
		if (!e) {
			e = _create_element(p_key);
			if (!e) {
				if (element_count == 0) {
					_erase_hash_table(); // made for this key alone
				}
				return nullptr;
			}
			check_hash_table();
		}
		return e;
	}

	// What operator[] hands out for a key it could not insert: value-initialised
	// at every refusal, kept by no key.
	static TData &_spare() {
		static thread_local TData spare;
		spare = TData();
		return spare;
	}

public:
	// Stores p_data under p_key (inserting the key when missing); its
	// element, or null when the insertion was refused (reported).
	Element *put(const TKey &p_key, const TData &p_data) {
		Element *e = _get_or_insert(p_key);
		if (e) {
			e->value = p_data;
		}
		return e;
	}

	// The value of p_key, inserted value-initialised when missing; the
	// spare value when the insertion was refused (reported).
	TData &operator[](const TKey &p_key) {
		Element *e = _get_or_insert(p_key);
		return likely(e) ? e->value : _spare();
	}

	// Whether p_key is present.
	bool has(const TKey &p_key) const {
		return _get_element(p_key) != nullptr;
	}

	// A pointer to the value of p_key, or null.
	TData *find_value(const TKey &p_key) {
		Element *e = _get_element(p_key);
		return e ? &e->value : nullptr;
	}
	const TData *find_value(const TKey &p_key) const {
		const Element *e = _get_element(p_key);
		return e ? &e->value : nullptr;
	}

	// The value of a key that must be present (a missing key is fatal).
	TData &get(const TKey &p_key) {
		TData *res = find_value(p_key);
		CRASH_COND(!res);
		return *res;
	}
	const TData &get(const TKey &p_key) const {
		const TData *res = find_value(p_key);
		CRASH_COND(!res);
		return *res;
	}

	// Removes p_key; false when it was not there.
	bool erase(const TKey &p_key) {
		if (!hash_table) {
			return false;
		}
		uint32_t hash = Hasher::hash(p_key);
		uint32_t index = hash & _mask();
		Element *p = nullptr;
		for (Element *e = hash_table[index]; e; p = e, e = e->next) {
			if (e->hash == hash && Comparator::compare(e->key, p_key)) {
				if (p) {
					p->next = e->next;
				} else {
					hash_table[index] = e->next;
				}
				memdelete(e);
				element_count--;
				if (element_count == 0) {
					_erase_hash_table();
				} else {
					check_hash_table();
				}
				return true;
			}
		}
		return false;
	}

	// The key after p_key in iteration order (the first for null), or null at
	// the end; a key that is not in the map is reported.
	const TKey *next(const TKey *p_key) const {
		if (!hash_table) {
			return nullptr;
		}
		uint32_t from = 0;
		if (p_key) {
			const Element *e = _get_element(*p_key);
			ERR_FAIL_COND_V(!e, NULL);
			if (e->next) {
				return &e->next->key;
			}
			from = (e->hash & _mask()) + 1;
		}
		for (uint32_t i = from; i < (1u << table_power); i++) {
			if (hash_table[i]) {
				return &hash_table[i]->key;
			}
		}
		return nullptr;
	}

	// Appends every key, in iteration order.
	void get_key_list(List<TKey> *p_keys) const {
		if (!hash_table) {
			return;
		}
		for (int i = 0; i < (1 << table_power); i++) {
			for (const Element *e = hash_table[i]; e; e = e->next) {
				p_keys->push_back(e->key);
			}
		}
	}

	// Number of elements.
	QV_FORCE_INLINE int size() const { return element_count; }
	// Whether there is no element.
	QV_FORCE_INLINE bool empty() const { return element_count == 0; }
	// Number of buckets (0 without a table).
	QV_FORCE_INLINE int get_bucket_count() const { return hash_table ? (1 << table_power) : 0; }

	// Removes every element and frees the table.
	void clear() {
		if (hash_table) {
			for (int i = 0; i < (1 << table_power); i++) {
				while (hash_table[i]) {
					Element *e = hash_table[i];
					hash_table[i] = e->next;
					memdelete(e);
				}
			}
			memdelete_arr(hash_table);
		}
		hash_table = nullptr;
		table_power = 0;
		element_count = 0;
	}

	// Replaces the contents with a copy of p_t (each chain reversed); a no-op
	// on itself. A copy the allocator refuses (reported) leaves this map empty.
	void copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}
		clear();
		if (!p_t.hash_table || p_t.table_power == 0) {
			return;
		}
		hash_table = memnew_arr(Element *, (uint64_t)1 << p_t.table_power);
		ERR_FAIL_COND(!hash_table); // after the allocator's own report: the buckets would be written through null
		table_power = p_t.table_power;
		for (int i = 0; i < (1 << table_power); i++) {
			hash_table[i] = nullptr;
		}
		for (int i = 0; i < (1 << table_power); i++) {
			for (const Element *e = p_t.hash_table[i]; e; e = e->next) {
				Element *le = memnew(Element(*e));
				if (unlikely(!le)) {
					clear(); // the copies made so far
					ERR_FAIL_MSG("Out of memory copying a hash map; the copy is left empty.");
				}
				le->next = hash_table[i];
				hash_table[i] = le;
				element_count++;
			}
		}
	}

	void operator=(const HashMap &p_table) { copy_from(p_table); }
	HashMap() {}
	HashMap(const HashMap &p_table) { copy_from(p_table); }
	~HashMap() { clear(); }
};

// The bucket array and elements never point back at the map object.
template <class K, class V, class H, class C, uint8_t P, uint8_t E>
struct is_relocatable<HashMap<K, V, H, C, P, E>> : std::true_type {};

#endif // QV_HASH_MAP_H
