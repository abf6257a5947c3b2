#include "core/variant/dictionary_map.h"

#include "core/base/memory.h"

#include <cstring>

uint32_t DictionaryMap::_new_entry() {
	if (free_head != NONE) {
		const uint32_t n = free_head;
		free_head = _entry(n)->next;
		return n;
	}
	ERR_FAIL_COND_V_MSG(numbered == NONE - 1, NONE, "A dictionary cannot hold more entries.");
	const uint32_t n = numbered;
	uint32_t place;
	const uint32_t b = _block_of(n, place);
	if (place == 0) {
		// Each step is kept only once it succeeded: a refusal leaves the
		// map as it was (a grown block table stays, unused, for later).
		if (b == block_capacity) {
			const uint32_t new_capacity = MAX(block_capacity * 2, 4u);
			DictionaryEntry **grown = (DictionaryEntry **)Memory::realloc_static(blocks, sizeof(DictionaryEntry *) * new_capacity);
			ERR_FAIL_COND_V_MSG(!grown, NONE, "Out of memory growing a dictionary.");
			blocks = grown;
			block_capacity = new_capacity;
		}
		const uint32_t size = b < SMALL_BLOCKS ? 4u << b : 1u << BIG_SHIFT;
		DictionaryEntry *block = (DictionaryEntry *)Memory::alloc_static(sizeof(DictionaryEntry) * size);
		ERR_FAIL_COND_V_MSG(!block, NONE, "Out of memory growing a dictionary.");
		blocks[b] = block;
	}
	DictionaryEntry *e = blocks[b] + place;
	memnew_placement(&e->key, Variant);
	memnew_placement(&e->value, Variant);
	numbered++;
	return n;
}

uint32_t DictionaryMap::_empty_slot(uint32_t p_hash) const {
	uint32_t perturb = p_hash;
	uint32_t i = _home(p_hash);
	while (slots[i].ref != EMPTY) {
		i = _next_slot(i, perturb);
	}
	return i;
}

bool DictionaryMap::_resize(uint32_t p_slot_count) {
	// A count that doubled past 32 bits is as refused as memory the allocator has not.
	ERR_FAIL_COND_V_MSG(p_slot_count == 0, false, "A dictionary cannot hold more entries.");
	Slot *grown = (Slot *)Memory::alloc_static(sizeof(Slot) * p_slot_count);
	ERR_FAIL_COND_V_MSG(!grown, false, "Out of memory growing a dictionary.");
	Slot *old = slots;
	const uint32_t old_count = old ? mask + 1 : 0;
	slots = grown;
	memset((void *)slots, 0, sizeof(Slot) * p_slot_count);
	mask = p_slot_count - 1;
	home_factor = UINT64_MAX / mask + 1;
	tombstones = 0;
	// The stored hashes place every entry again without touching a key.
	for (uint32_t i = 0; i < old_count; i++) {
		if (old[i].ref != EMPTY && old[i].ref != TOMBSTONE) {
			slots[_empty_slot(old[i].hash)] = old[i];
		}
	}
	if (old) {
		Memory::free_static(old);
	}
	return true;
}

// Links a fresh entry for p_key at the end of the order; the entry and its
// number, or null when refused (reported).
DictionaryEntry *DictionaryMap::_link_new(const Variant &p_key, uint32_t &r_number) {
	const uint32_t n = _new_entry();
	if (n == NONE) {
		return nullptr;
	}
	DictionaryEntry *e = _entry(n);
	e->key = p_key;
	e->prev = last;
	e->next = NONE;
	if (last != NONE) {
		_entry(last)->next = n;
	} else {
		first = n;
	}
	last = n;
	r_number = n;
	return e;
}

DictionaryEntry *DictionaryMap::_append_in_order(const Variant &p_key) {
	uint32_t n;
	DictionaryEntry *e = _link_new(p_key, n);
	if (e) {
		count++;
	}
	return e;
}

bool DictionaryMap::_build_index() {
	uint32_t size = MIN_SLOTS;
	while (count + 1 > uint32_t((uint64_t(size) * 2) / 3)) {
		size *= 2;
	}
	if (!_resize(size)) {
		return false;
	}
	for (uint32_t n = 0; n < count; n++) {
		// Entry n holds the int n, whose Variant::hash is its low 32 bits: n.
		Slot &s = slots[_empty_slot(n)];
		s.hash = n;
		s.ref = n + 1;
	}
	return true;
}

DictionaryEntry *DictionaryMap::_insert(const Variant &p_key, uint32_t p_hash, uint32_t p_slot) {
	const bool reuses = slots[p_slot].ref == TOMBSTONE;
	if (!reuses && count + tombstones + 1 > _max_used()) {
		// Doubled, unless the entries alone fill at most a third: then
		// rebuilt at the same size, which only sweeps the tombstones away.
		if (!_resize(count + 1 > (mask + 1) / 3 ? (mask + 1) * 2 : mask + 1)) {
			return nullptr;
		}
		p_slot = _empty_slot(p_hash);
	}
	uint32_t n;
	DictionaryEntry *e = _link_new(p_key, n);
	if (!e) {
		return nullptr; // the slot stays as it was
	}
	if (reuses) {
		tombstones--;
	}
	slots[p_slot].hash = p_hash;
	slots[p_slot].ref = n + 1;
	count++;
	return e;
}

// Moves a value out into raw storage (a Variant moves by its bytes),
// leaving Nil behind.
static QV_FORCE_INLINE void _move_out(Variant &p_from, void *r_to) {
	memcpy(r_to, (const void *)&p_from, sizeof(Variant));
	memnew_placement(&p_from, Variant);
}

bool DictionaryMap::erase(const Variant &p_key) {
	if (!slots) {
		if (!_find_in_order(p_key)) {
			return false;
		}
		// Without an index the entry stays (reported): the map is still whole.
		ERR_FAIL_COND_V_MSG(!_build_index(), false, "Out of memory erasing from a dictionary.");
	}
	uint32_t hash, slot;
	DictionaryEntry *e = _lookup(p_key, hash, slot);
	if (!e) {
		return false;
	}
	const uint32_t n = slots[slot].ref - 1;
	slots[slot].ref = TOMBSTONE;
	tombstones++;
	if (e->prev != NONE) {
		_entry(e->prev)->next = e->next;
	} else {
		first = e->next;
	}
	if (e->next != NONE) {
		_entry(e->next)->prev = e->prev;
	} else {
		last = e->prev;
	}
	count--;
	// The key and value are destroyed only once the map is whole again:
	// what they run when they go may reach this dictionary.
	alignas(Variant) uint8_t key[sizeof(Variant)];
	alignas(Variant) uint8_t value[sizeof(Variant)];
	_move_out(e->key, key);
	_move_out(e->value, value);
	e->next = free_head;
	free_head = n;
	if (count == 0) {
		clear();
	}
	reinterpret_cast<Variant *>(key)->~Variant();
	reinterpret_cast<Variant *>(value)->~Variant();
	return true;
}

void DictionaryMap::clear() {
	if (!blocks) {
		return;
	}
	// Detached first, so that code run by a key or value going away sees an
	// empty map; then every live entry goes, and every block, in one pass.
	DictionaryEntry **old_blocks = blocks;
	uint32_t place;
	const uint32_t block_count = _block_of(numbered - 1, place) + 1;
	uint32_t n = first;
	if (slots) {
		Memory::free_static(slots);
	}
	slots = nullptr;
	home_factor = 0;
	mask = 0;
	count = 0;
	tombstones = 0;
	numbered = 0;
	free_head = NONE;
	first = NONE;
	last = NONE;
	block_capacity = 0;
	blocks = nullptr;
	while (n != NONE) {
		DictionaryEntry *e = _entry_in(old_blocks, n);
		n = e->next;
		e->key.~Variant();
		e->value.~Variant();
	}
	for (uint32_t b = 0; b < block_count; b++) {
		Memory::free_static(old_blocks[b]);
	}
	Memory::free_static(old_blocks);
}
