#ifndef QV_OA_HASH_MAP_H
#define QV_OA_HASH_MAP_H

// OAHashMap: a hash map with open addressing and Robin Hood probing, kept in
// three parallel flat arrays (values, keys, stored hashes), so a probe reads
// only 4-byte hashes until one matches.
//
// A stored hash of 0 marks an empty slot (a key hashing to 0 is stored as 1).
// The home slot of hash h is h modulo the capacity, which may be any positive
// number. During insertion an entry that travelled farther from its home
// takes the slot of one that sits closer to its own, so a lookup stops as
// soon as its distance exceeds the probe length of the slot it reaches.
// Removal shifts the following entries of the cluster back (no tombstones).
// The table doubles before an insertion would pass 90% load; it never
// shrinks. Keys and values live only in occupied slots. Not safe for
// concurrent use.
//
// Each array stays within MAX_ARRAY_BYTES, as the engine's other element
// blocks do: a capacity a script or a file asks for (a path-finding graph's
// reserve) cannot reach gigabytes. The allocator's refusal alone does not
// stop one: where the system overcommits it grants the 8, 16 and 8 GiB
// arrays of reserve_space(2147483647) even on a machine with less memory,
// and marking every slot empty then writes the whole hash array, so the
// process stalls while it takes gigabytes, or is killed. The limit also
// keeps the capacity within 2^29 slots, so doubling it cannot wrap.
// Growth that the limit or the allocator refuses is reported and leaves the
// table as it was; the insertion that needed it is refused too.

#include "core/base/error_macros.h"
#include "core/templates/hash_map.h"
#include "core/base/memory.h"

#include <new>

template <class TKey, class TValue, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>>
class OAHashMap {
	static constexpr uint32_t EMPTY_HASH = 0;

	TValue *values = nullptr; // capacity slots
	TKey *keys = nullptr; // capacity slots
	uint32_t *hashes = nullptr; // capacity slots; EMPTY_HASH for a free one
	uint32_t capacity = 0; // always at least 1
	uint32_t element_count = 0;

	static QV_FORCE_INLINE uint32_t _hash(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		return hash == EMPTY_HASH ? EMPTY_HASH + 1 : hash;
	}

	// How far an entry of hash p_hash at p_pos sits from its home slot.
	QV_FORCE_INLINE uint32_t _get_probe_length(uint32_t p_pos, uint32_t p_hash) const {
		// (p_pos + capacity - home) % capacity, with both below capacity.
		uint32_t home = p_hash % capacity;
		return p_pos >= home ? p_pos - home : p_pos + capacity - home;
	}

	// The slot after p_pos, wrapping to 0.
	QV_FORCE_INLINE uint32_t _next_pos(uint32_t p_pos) const {
		return p_pos + 1 == capacity ? 0 : p_pos + 1;
	}

	void _construct(uint32_t p_pos, uint32_t p_hash, const TKey &p_key, const TValue &p_value) {
		new (&keys[p_pos]) TKey(p_key);
		new (&values[p_pos]) TValue(p_value);
		hashes[p_pos] = p_hash;
		element_count++;
	}

	bool _lookup_pos(const TKey &p_key, uint32_t &r_pos) const {
		uint32_t hash = _hash(p_key);
		uint32_t pos = hash % capacity;
		uint32_t distance = 0;
		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				return false;
			}
			if (distance > _get_probe_length(pos, hashes[pos])) {
				return false; // a present key would have displaced this entry
			}
			if (hashes[pos] == hash && Comparator::compare(keys[pos], p_key)) {
				r_pos = pos;
				return true;
			}
			pos = _next_pos(pos);
			distance++;
		}
	}

	// Places an entry; a free slot must exist.
	void _insert_with_hash(uint32_t p_hash, const TKey &p_key, const TValue &p_value) {
		uint32_t hash = p_hash;
		uint32_t distance = 0;
		uint32_t pos = hash % capacity;
		TKey key = p_key;
		TValue value = p_value;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				_construct(pos, hash, key, value);
				return;
			}
			uint32_t existing_probe_len = _get_probe_length(pos, hashes[pos]);
			if (existing_probe_len < distance) {
				SWAP(hash, hashes[pos]);
				SWAP(key, keys[pos]);
				SWAP(value, values[pos]);
				distance = existing_probe_len;
			}
			pos = _next_pos(pos);
			distance++;
		}
	}

	// Whether arrays of p_capacity slots stay within MAX_ARRAY_BYTES each.
	static constexpr bool _fits(uint64_t p_capacity) {
		return p_capacity <= MAX_ARRAY_BYTES / MAX(MAX(sizeof(TKey), sizeof(TValue)), sizeof(uint32_t));
	}

	// The three arrays for p_capacity empty slots, stored only when all were
	// given; false (reported) otherwise, with nothing changed.
	bool _allocate_arrays(uint32_t p_capacity) {
		ERR_FAIL_COND_V_MSG(!_fits(p_capacity), false, "A table of that many slots would pass the largest array.");
		TKey *new_keys = (TKey *)Memory::alloc_static(sizeof(TKey) * p_capacity);
		TValue *new_values = new_keys ? (TValue *)Memory::alloc_static(sizeof(TValue) * p_capacity) : nullptr;
		uint32_t *new_hashes = new_values ? (uint32_t *)Memory::alloc_static(sizeof(uint32_t) * p_capacity) : nullptr;
		if (!new_hashes) {
			// The allocator reported it; the slots would be written through
			// null, so the table stays as it was.
			if (new_values) {
				Memory::free_static(new_values);
			}
			if (new_keys) {
				Memory::free_static(new_keys);
			}
			ERR_FAIL_V_MSG(false, "Out of memory for the slots of a table.");
		}
		for (uint32_t i = 0; i < p_capacity; i++) {
			new_hashes[i] = EMPTY_HASH;
		}
		keys = new_keys;
		values = new_values;
		hashes = new_hashes;
		capacity = p_capacity;
		return true;
	}

	// Moves every entry into p_new_capacity slots; false (reported) when the
	// new arrays could not be had, the table unchanged.
	bool _resize_and_rehash(uint32_t p_new_capacity) {
		uint32_t old_capacity = capacity;
		TKey *old_keys = keys;
		TValue *old_values = values;
		uint32_t *old_hashes = hashes;

		if (!_allocate_arrays(p_new_capacity)) {
			return false;
		}
		element_count = 0;

		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old_hashes[i] == EMPTY_HASH) {
				continue;
			}
			_insert_with_hash(old_hashes[i], old_keys[i], old_values[i]);
			old_keys[i].~TKey();
			old_values[i].~TValue();
		}

		Memory::free_static(old_keys);
		Memory::free_static(old_values);
		Memory::free_static(old_hashes);
		return true;
	}

	// Doubles the capacity (the array limit keeps it below 2^30, so it cannot wrap).
	bool _grow() {
		return _resize_and_rehash(capacity * 2);
	}

public:
	// The largest array of keys, values or hashes, in bytes.
	static constexpr uint64_t MAX_ARRAY_BYTES = uint64_t(1) << 31;

	// A handle on one occupied slot; invalid past the last one.
	struct Iterator {
		bool valid = false;
		const TKey *key = nullptr;
		TValue *value = nullptr;

	private:
		uint32_t pos = 0;
		friend class OAHashMap;
	};

	// Number of slots.
	QV_FORCE_INLINE uint32_t get_capacity() const { return capacity; }
	// Number of entries.
	QV_FORCE_INLINE uint32_t get_element_count() const { return element_count; }
	// Whether there is no entry.
	QV_FORCE_INLINE bool empty() const { return element_count == 0; }

	// Empties every slot; the capacity stays.
	void clear() {
		for (uint32_t i = 0; i < capacity; i++) {
			if (hashes[i] == EMPTY_HASH) {
				continue;
			}
			hashes[i] = EMPTY_HASH;
			values[i].~TValue();
			keys[i].~TKey();
		}
		element_count = 0;
	}

	// Adds an entry without looking p_key up (use set for keys that may be
	// present); false when the growth it needed was refused (reported), the
	// table unchanged.
	bool insert(const TKey &p_key, const TValue &p_value) {
		if ((double)(element_count + 1) > 0.9 * (double)capacity) {
			// The arguments may live in the arrays that the growth frees.
			TKey key = p_key;
			TValue value = p_value;
			if (!_grow()) {
				return false;
			}
			_insert_with_hash(_hash(key), key, value);
			return true;
		}
		_insert_with_hash(_hash(p_key), p_key, p_value);
		return true;
	}

	// Stores p_data under p_key, replacing the value of a present key; false
	// when a new key's insertion was refused (reported).
	bool set(const TKey &p_key, const TValue &p_data) {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			values[pos] = p_data;
			return true;
		}
		return insert(p_key, p_data);
	}

	// Copies p_key's value into r_data; false (r_data untouched) when absent.
	bool lookup(const TKey &p_key, TValue &r_data) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			r_data = values[pos];
			return true;
		}
		return false;
	}

	// Whether p_key is present.
	QV_FORCE_INLINE bool has(const TKey &p_key) const {
		uint32_t pos = 0;
		return _lookup_pos(p_key, pos);
	}

	// Removes p_key's entry, if any, shifting the rest of its cluster back.
	void remove(const TKey &p_key) {
		uint32_t pos = 0;
		if (!_lookup_pos(p_key, pos)) {
			return;
		}
		uint32_t next_pos = _next_pos(pos);
		while (hashes[next_pos] != EMPTY_HASH && _get_probe_length(next_pos, hashes[next_pos]) != 0) {
			SWAP(hashes[next_pos], hashes[pos]);
			SWAP(keys[next_pos], keys[pos]);
			SWAP(values[next_pos], values[pos]);
			pos = next_pos;
			next_pos = _next_pos(pos);
		}
		hashes[pos] = EMPTY_HASH;
		values[pos].~TValue();
		keys[pos].~TKey();
		element_count--;
	}

	// Rehashes into exactly p_new_capacity slots; it never shrinks (a smaller
	// request is reported and ignored). Arrays that cannot be had are
	// reported, and the table keeps its own.
	void reserve(uint32_t p_new_capacity) {
		ERR_FAIL_COND(p_new_capacity < capacity);
		_resize_and_rehash(p_new_capacity);
	}

	// The first occupied slot, in slot order.
	Iterator first_entry() const {
		return next_entry_from(0);
	}

	// The occupied slot after p_iter's.
	Iterator next_entry(const Iterator &p_iter) const {
		if (!p_iter.valid) {
			return p_iter;
		}
		return next_entry_from(p_iter.pos + 1);
	}

	OAHashMap(uint32_t p_initial_capacity = 64) {
		// Home slots are taken modulo the capacity, which must not be 0. The
		// first arrays' size is the code's own choice, so a table that cannot
		// have them stops the process.
		CRASH_COND(!_allocate_arrays(p_initial_capacity > 0 ? p_initial_capacity : 1));
	}

	~OAHashMap() {
		clear();
		Memory::free_static(keys);
		Memory::free_static(values);
		Memory::free_static(hashes);
	}

	OAHashMap(const OAHashMap &) = delete;
	OAHashMap &operator=(const OAHashMap &) = delete;

private:
	Iterator next_entry_from(uint32_t p_pos) const {
		Iterator it;
		for (uint32_t i = p_pos; i < capacity; i++) {
			if (hashes[i] != EMPTY_HASH) {
				it.valid = true;
				it.key = &keys[i];
				it.value = &values[i];
				it.pos = i;
				return it;
			}
		}
		return it;
	}
};

#endif // QV_OA_HASH_MAP_H
