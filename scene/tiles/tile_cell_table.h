#ifndef QV_TILE_CELL_TABLE_H
#define QV_TILE_CELL_TABLE_H

// TileCellTable: values by a 32-bit key made of two 16-bit halves (a cell's
// row and column), stored in blocks of 8 x 8 neighbouring keys. The blocks
// are found through one open-addressed table (linear probing from a
// multiplicative hash, a power-of-two capacity kept at most half full,
// removal moving the rest of the cluster back). Neighbouring cells share a
// block, so painting or reading a region touches few cache lines, and no
// cell costs an allocation of its own; an emptied block is kept for reuse.
// Walks in ascending key order go through a sorted list of the keys, made
// by the first walk after a key came or went.

#include "core/base/memory.h"
#include "core/templates/local_vector.h"

#include <algorithm>

template <class V>
class TileCellTable {
	static constexpr uint32_t LOW_BITS = 3; // of each half, inside a block
	static constexpr uint32_t LOW_MASK = (1u << LOW_BITS) - 1;
	static constexpr uint32_t BLOCK_MASK = ~((LOW_MASK << 16) | LOW_MASK);

	struct Block {
		uint64_t used = 0; // bit _local(key) of every stored key
		V values[1 << (2 * LOW_BITS)];
	};
	struct Slot {
		uint32_t key = 0; // a block's: the low bits of both halves clear
		Block *block = nullptr; // null in a free slot
	};

	Slot *slots = nullptr; // capacity entries
	uint32_t capacity = 0; // 0 or a power of two
	uint32_t shift = 64; // 64 - log2 of the capacity
	uint32_t block_count = 0;
	uint32_t count = 0;
	LocalVector<Block *> spare; // emptied blocks, owned here until reused
	mutable LocalVector<uint32_t> ordered; // every key, ascending, while ordered_valid
	mutable bool ordered_valid = true;
	// The block found last and its key: neighbouring cells are mostly read and
	// written one after another. Null whenever that block may have gone.
	Block *last_block = nullptr;
	uint32_t last_block_key = 0;

	static uint32_t _local(uint32_t p_key) {
		return (((p_key >> 16) & LOW_MASK) << LOW_BITS) | (p_key & LOW_MASK);
	}
	uint32_t _home(uint32_t p_block_key) const {
		return uint32_t((uint64_t(p_block_key) * 0x9E3779B97F4A7C15ull) >> shift);
	}
	// The slot holding the block of p_block_key, or the free slot ending its probe.
	uint32_t _probe(uint32_t p_block_key) const {
		uint32_t i = _home(p_block_key);
		while (slots[i].block && slots[i].key != p_block_key) {
			i = (i + 1) & (capacity - 1);
		}
		return i;
	}

	// The block of p_block_key, or null; remembered when found.
	Block *_block_of(uint32_t p_block_key) {
		if (last_block && last_block_key == p_block_key) {
			return last_block;
		}
		if (!capacity) {
			return nullptr;
		}
		Block *b = slots[_probe(p_block_key)].block;
		if (b) {
			last_block = b;
			last_block_key = p_block_key;
		}
		return b;
	}

	void _grow() {
		Slot *old = slots;
		const uint32_t old_capacity = capacity;
		capacity = capacity ? capacity * 2 : 16;
		slots = memnew_arr(Slot, capacity);
		shift = 64;
		for (uint32_t c = capacity; c > 1; c >>= 1) {
			shift--;
		}
		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old[i].block) {
				slots[_probe(old[i].key)] = old[i];
			}
		}
		if (old) {
			memdelete_arr(old);
		}
	}

	// Frees the slot at p_hole; entries after it whose probe passed through it move back.
	void _remove_slot(uint32_t p_hole) {
		const uint32_t mask = capacity - 1;
		for (uint32_t i = (p_hole + 1) & mask; slots[i].block; i = (i + 1) & mask) {
			const uint32_t home = _home(slots[i].key);
			const bool stays = p_hole < i ? (home > p_hole && home <= i) : (home > p_hole || home <= i);
			if (!stays) {
				slots[p_hole] = slots[i];
				p_hole = i;
			}
		}
		slots[p_hole] = Slot();
	}

public:
	V *find(uint32_t p_key) {
		if (!count) {
			return nullptr;
		}
		Block *b = _block_of(p_key & BLOCK_MASK);
		const uint32_t local = _local(p_key);
		return b && (b->used >> local & 1) ? &b->values[local] : nullptr;
	}
	const V *find(uint32_t p_key) const {
		return const_cast<TileCellTable *>(this)->find(p_key);
	}

	// Adds p_key, which must be absent, with a default value. The value keeps
	// its address until its key is erased or the table cleared.
	V &insert(uint32_t p_key) {
		if ((block_count + 1) * 2 > capacity) {
			_grow();
		}
		const uint32_t block_key = p_key & BLOCK_MASK;
		Block *b = _block_of(block_key);
		if (!b) {
			Slot &s = slots[_probe(block_key)];
			if (spare.size()) {
				s.block = spare[spare.size() - 1];
				spare.resize(spare.size() - 1);
			} else {
				s.block = memnew(Block);
			}
			s.key = block_key;
			block_count++;
			b = s.block;
			last_block = b;
			last_block_key = block_key;
		}
		const uint32_t local = _local(p_key);
		b->used |= uint64_t(1) << local;
		b->values[local] = V();
		count++;
		ordered_valid = false;
		return b->values[local];
	}

	void erase(uint32_t p_key) {
		if (!count) {
			return;
		}
		const uint32_t at = _probe(p_key & BLOCK_MASK);
		Block *b = slots[at].block;
		const uint64_t bit = uint64_t(1) << _local(p_key);
		if (!b || !(b->used & bit)) {
			return;
		}
		b->used &= ~bit;
		count--;
		ordered_valid = false;
		if (!b->used) {
			spare.push_back(b);
			_remove_slot(at);
			block_count--;
			last_block = nullptr;
		}
	}

	// Drops every entry; the blocks and the capacity stay for the next fill.
	void clear() {
		for (uint32_t i = 0; i < capacity; i++) {
			if (slots[i].block) {
				slots[i].block->used = 0;
				spare.push_back(slots[i].block);
				slots[i] = Slot();
			}
		}
		block_count = 0;
		count = 0;
		last_block = nullptr;
		ordered.clear();
		ordered_valid = true;
	}

	uint32_t size() const { return count; }

	// The keys in ascending order, valid until a key is added or erased.
	const LocalVector<uint32_t> &ordered_keys() const {
		if (!ordered_valid) {
			ordered.clear();
			for (uint32_t i = 0; i < capacity; i++) {
				const Block *b = slots[i].block;
				for (uint64_t bits = b ? b->used : 0; bits; bits &= bits - 1) {
					const uint32_t local = uint32_t(__builtin_ctzll(bits));
					ordered.push_back(slots[i].key | ((local >> LOW_BITS) << 16) | (local & LOW_MASK));
				}
			}
			std::sort(ordered.ptr(), ordered.ptr() + ordered.size());
			ordered_valid = true;
		}
		return ordered;
	}

	TileCellTable() {}
	TileCellTable(const TileCellTable &) = delete;
	TileCellTable &operator=(const TileCellTable &) = delete;
	~TileCellTable() {
		clear();
		for (uint32_t i = 0; i < spare.size(); i++) {
			memdelete(spare[i]);
		}
		if (slots) {
			memdelete_arr(slots);
		}
	}
};

#endif // QV_TILE_CELL_TABLE_H
