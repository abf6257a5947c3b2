#ifndef QV_DICTIONARY_MAP_H
#define QV_DICTIONARY_MAP_H

// DictionaryMap: the insertion-ordered table behind one Dictionary record.
// Internal to the Dictionary sources.
//
// Entries (key, value and their links in insertion order) are numbered and
// live in blocks that never move, so a pointer to a key or a value stays
// valid until that entry is erased, whatever else is inserted or erased
// meanwhile. Blocks double from 4 entries up to 1024 and stay at 1024, so a
// number gives its block and place by arithmetic, and a small dictionary
// holds little. An erased entry goes to a free list and is handed out again;
// the order lives in the links, not in the numbering. A fresh table numbers
// its entries in turn, so a walk in order reads memory front to back.
//
// Keys are found through an open-addressing index of (hash, entry number)
// slots, a power of two of them, at most two thirds in use. The stored hash is the
// key's Variant::hash. The home slot is that hash modulo the slot count less
// one, an odd number: ints in order land in slots in order (a walk reads the
// index front to back too), and ints with a common stride (all 3 mod 16, say)
// still reach every slot. A taken slot sends the probe on along a sequence
// that mixes in the hash's high bits and visits every slot in the end, so a
// run of keys in order does not become one long cluster for others to walk.
// Erasing leaves a tombstone that later insertions reuse; the index is
// rebuilt once tombstones and entries fill two thirds of it.
//
// A map whose keys are the ints 0, 1, 2... in the order they came (entry n
// holds key n: an array in all but name) has no index at all, its lookups
// reading the entry by number; the first key that breaks the pattern, or the
// first erase, builds the index from the entries.
//
// With no entry the map holds no memory at all. Destroying the map or
// clearing it detaches everything first and then frees it in one pass, so
// code run by a destroyed key or value that reaches the same dictionary finds
// it empty and whole.

#include "core/variant/variant.h"
#include "core/variant/variant_slot.h"

struct DictionaryEntry {
	Variant key;
	Variant value;
	uint32_t prev; // number of the entry before this one in insertion order, or NONE
	uint32_t next; // number of the entry after it, or NONE; the free list's link once erased
};

class DictionaryMap {
public:
	static const uint32_t NONE = UINT32_MAX;

private:
	struct Slot {
		uint32_t hash; // Variant::hash of the entry's key
		uint32_t ref; // EMPTY (never used, which ends a probe), TOMBSTONE (erased), else entry number + 1
	};
	static const uint32_t EMPTY = 0;
	static const uint32_t TOMBSTONE = UINT32_MAX;
	static const uint32_t MIN_SLOTS = 8;

	// Block b holds 4 << b entries up to 1024 (SMALL_BLOCKS of them, 2044
	// entries in all), then every block holds 1024.
	static const uint32_t SMALL_BLOCKS = 9;
	static const uint32_t SMALL_ENTRIES = 4 * ((1 << SMALL_BLOCKS) - 1);
	static const uint32_t BIG_SHIFT = 10;

	Slot *slots = nullptr; // mask + 1 slots; null while entry n holds key INT n for every n < count == numbered
	uint64_t home_factor = 0; // 2^64 / mask, rounded up: turns the modulo into two products
	uint32_t mask = 0; // slot count - 1
	uint32_t count = 0; // live entries
	uint32_t tombstones = 0; // erased slots; count + tombstones stays at most _max_used()
	uint32_t numbered = 0; // entries ever handed out, live or free: the next fresh number
	uint32_t free_head = NONE; // erased entries (Nil key and value), linked through next
	uint32_t first = NONE; // insertion order
	uint32_t last = NONE;
	uint32_t block_capacity = 0; // room in blocks
	DictionaryEntry **blocks = nullptr; // one per 4 << b (then 1024) numbers handed out

	// Slots in use (entries and tombstones) past which the index is rebuilt.
	// Two thirds keeps probes short while a million entries need two million
	// slots rather than four: the index is memory touched on every rebuild.
	QV_FORCE_INLINE uint32_t _max_used() const { return uint32_t((uint64_t(mask + 1) * 2) / 3); }

	// p_hash modulo mask (odd, at least 7), as two products.
	QV_FORCE_INLINE uint32_t _home(uint32_t p_hash) const {
		return uint32_t(((unsigned __int128)(home_factor * p_hash) * mask) >> 64);
	}

	// The slot a probe visits after p_slot. i -> 5i + 1 (modulo a power of
	// two) alone visits every slot; the hash's bits shifted in first scatter
	// keys that share a home.
	QV_FORCE_INLINE uint32_t _next_slot(uint32_t p_slot, uint32_t &r_perturb) const {
		r_perturb >>= 5;
		return (p_slot * 5 + 1 + r_perturb) & mask;
	}

	// The block of an entry number, and the number's place in it.
	static QV_FORCE_INLINE uint32_t _block_of(uint32_t p_number, uint32_t &r_place) {
		if (p_number < SMALL_ENTRIES) {
			const uint32_t b = 31 - __builtin_clz((p_number >> 2) + 1);
			r_place = p_number + 4 - (4u << b);
			return b;
		}
		const uint32_t rest = p_number - SMALL_ENTRIES;
		r_place = rest & ((1 << BIG_SHIFT) - 1);
		return SMALL_BLOCKS + (rest >> BIG_SHIFT);
	}
	static QV_FORCE_INLINE DictionaryEntry *_entry_in(DictionaryEntry *const *p_blocks, uint32_t p_number) {
		uint32_t place;
		const uint32_t b = _block_of(p_number, place);
		return p_blocks[b] + place;
	}
	// The entry numbered p_number (handed out already).
	QV_FORCE_INLINE DictionaryEntry *_entry(uint32_t p_number) const { return _entry_in(blocks, p_number); }

	// The entry holding a key p_equal accepts under p_hash, with its slot;
	// null when absent, with the slot an insertion should take (the first
	// tombstone on the way, else the empty slot that ended the probe).
	template <class Equal>
	QV_FORCE_INLINE DictionaryEntry *_probe(uint32_t p_hash, const Equal &p_equal, uint32_t &r_slot) const {
		uint32_t i = _home(p_hash);
		uint32_t perturb = p_hash;
		uint32_t reuse = NONE;
		for (;;) {
			const Slot s = slots[i];
			if (s.ref == EMPTY) {
				r_slot = reuse == NONE ? i : reuse;
				return nullptr;
			}
			if (s.ref == TOMBSTONE) {
				if (reuse == NONE) {
					reuse = i;
				}
			} else if (s.hash == p_hash) {
				DictionaryEntry *e = _entry(s.ref - 1);
				if (p_equal(e->key)) {
					r_slot = i;
					return e;
				}
			}
			i = _next_slot(i, perturb);
		}
	}

	// The lookup every operation shares. Ints and text, the usual keys, are
	// hashed and compared in place, exactly as Variant::hash and
	// Variant::hash_compare would. The index must exist.
	QV_FORCE_INLINE DictionaryEntry *_lookup(const Variant &p_key, uint32_t &r_hash, uint32_t &r_slot) const {
		switch (p_key.get_type()) {
			case Variant::INT: {
				const int64_t k = *(const int64_t *)VariantPayload::mem(p_key);
				r_hash = uint32_t(k);
				return _probe(r_hash, [k](const Variant &p_other) { return p_other.get_type() == Variant::INT && *(const int64_t *)VariantPayload::mem(p_other) == k; }, r_slot);
			}
			case Variant::STRING: {
				const String &s = *reinterpret_cast<const String *>(VariantPayload::mem(p_key));
				r_hash = s.hash();
				return _probe(r_hash, [&s](const Variant &p_other) { return p_other.get_type() == Variant::STRING && *reinterpret_cast<const String *>(VariantPayload::mem(p_other)) == s; }, r_slot);
			}
			default:
				r_hash = p_key.hash();
				return _probe(r_hash, [&p_key](const Variant &p_other) { return p_other.hash_compare(p_key); }, r_slot);
		}
	}

	// The entry of p_key while the map has no index: entry k for INT k < count.
	QV_FORCE_INLINE DictionaryEntry *_find_in_order(const Variant &p_key) const {
		if (p_key.get_type() != Variant::INT) {
			return nullptr;
		}
		const uint64_t k = *(const uint64_t *)VariantPayload::mem(p_key);
		return k < count ? _entry(uint32_t(k)) : nullptr;
	}
	// What grows the map refuses (reports) what memory or the 32-bit
	// numbering cannot give, and leaves the map as it was: a null entry, NONE
	// or false.
	DictionaryEntry *_link_new(const Variant &p_key, uint32_t &r_number);
	// Appends entry count with key INT count, keeping the map without an index.
	DictionaryEntry *_append_in_order(const Variant &p_key);
	// Indexes the entries of a map that had no index.
	bool _build_index();
	DictionaryEntry *_insert(const Variant &p_key, uint32_t p_hash, uint32_t p_slot);
	uint32_t _new_entry();
	bool _resize(uint32_t p_slot_count);
	// The first never-used slot on p_hash's probe.
	uint32_t _empty_slot(uint32_t p_hash) const;

public:
	// The entry of p_key, or null.
	QV_FORCE_INLINE DictionaryEntry *find(const Variant &p_key) const {
		if (!slots) {
			return _find_in_order(p_key);
		}
		uint32_t hash, slot;
		return _lookup(p_key, hash, slot);
	}

	// The entry of p_key, appended at the end of the order with a Nil value
	// when absent; null when the map could not grow (reported).
	QV_FORCE_INLINE DictionaryEntry *find_or_insert(const Variant &p_key) {
		if (!slots) {
			if (DictionaryEntry *e = _find_in_order(p_key)) {
				return e;
			}
			if (p_key.get_type() == Variant::INT && *(const int64_t *)VariantPayload::mem(p_key) == int64_t(count)) {
				return _append_in_order(p_key);
			}
			if (!_build_index()) {
				return nullptr;
			}
		}
		uint32_t hash, slot;
		if (DictionaryEntry *e = _lookup(p_key, hash, slot)) {
			return e;
		}
		return _insert(p_key, hash, slot);
	}

	// Removes p_key's entry; false when absent. The others keep their order.
	bool erase(const Variant &p_key);
	// Removes every entry and frees every block and the index.
	void clear();

	QV_FORCE_INLINE int size() const { return int(count); }
	// The first entry in insertion order, or null.
	QV_FORCE_INLINE DictionaryEntry *front() const { return first == NONE ? nullptr : _entry(first); }
	// The entry after p_entry in insertion order, or null.
	QV_FORCE_INLINE DictionaryEntry *next(const DictionaryEntry *p_entry) const { return p_entry->next == NONE ? nullptr : _entry(p_entry->next); }

	DictionaryMap() {}
	~DictionaryMap() { clear(); }
	DictionaryMap(const DictionaryMap &) = delete;
	DictionaryMap &operator=(const DictionaryMap &) = delete;
};

#endif // QV_DICTIONARY_MAP_H
