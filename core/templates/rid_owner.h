#ifndef QV_RID_OWNER_H
#define QV_RID_OWNER_H

// RID_Owner<T>: one per kind of server record; makes the records, hands out
// their handles and tells its own live handles from everything else.
//
// Handles come from scripts and files as well as from the engine, so any
// handle may name a freed record or a record of another kind. Records live
// in chunks of slots that the owner keeps until it dies: a lookup first
// finds the chunk that holds the handle's address (the chunk of the last
// record found, else a binary search over the chunk bases), then checks
// that the address starts a slot, and only then reads the slot. A freed or
// foreign handle is therefore refused without touching freed memory. A
// freed slot keeps a bare RID_Data with id 0 until it is reused, and a live
// record's id is never 0, so the id tells a live slot from a free one (and
// RID::get_id on a stale handle reads 0); the check reads the record's
// first bytes, which its caller reads next anyway.
// Slots are reused oldest-freed first, which keeps a stale handle from
// naming a new record for as long as possible.
//
// THREAD_SAFE owners guard every operation with one mutex, for the records
// that other threads look up directly (the viewports' render figures);
// other owners are used by one thread at a time. The last record found is
// remembered (and forgotten when it is freed), so a run of calls on one
// handle searches once.

#include "core/base/memory.h"
#include "core/templates/local_vector.h"
#include "core/templates/rid.h"

#include <mutex>
#include <new>

template <class T, bool THREAD_SAFE = false>
class RID_Owner : public RID_AllocBase {
	static_assert(std::is_base_of<RID_Data, T>::value, "RID_Owner records derive from RID_Data.");

	enum {
		CHUNK_SLOTS = 64,
	};

	union Slot {
		alignas(T) unsigned char record[sizeof(T)];
	};

	struct Chunk {
		Slot *slots; // CHUNK_SLOTS slots, each a live T or a bare RID_Data with id 0
	};

	LocalVector<Chunk, uint32_t> chunks; // ordered by slot address
	LocalVector<T *, uint32_t> free_slots; // a queue: taken from free_head on
	uint32_t free_head = 0;
	uint32_t count = 0; // live records
	mutable std::mutex mutex; // taken only when THREAD_SAFE
	mutable const RID_Data *last_found = nullptr; // a live record's address, or null
	mutable T *last_record = nullptr;
	// The slots of the chunk of the last record found, or null. Records made
	// one after another share chunks and are often looked up in turn (a
	// server told of every later sibling when a node leaves its parent):
	// such a lookup skips the search over the chunks. Chunks stay until the
	// owner goes, so this never points at freed memory.
	mutable Slot *last_chunk = nullptr;

	struct Guard {
		std::mutex *m;
		explicit Guard(std::mutex &p_mutex) :
				m(THREAD_SAFE ? &p_mutex : nullptr) {
			if (m) {
				m->lock();
			}
		}
		~Guard() {
			if (m) {
				m->unlock();
			}
		}
	};

	// The live record at p_ptr, or null. The remembered record is checked
	// inline (a drawing call hands the same handle many times over); the
	// search stays out of line so that callers stay small.
	QV_FORCE_INLINE T *_find(const RID_Data *p_ptr) const {
		if (likely(p_ptr == last_found && p_ptr)) {
			return last_record;
		}
		return _search(p_ptr);
	}

	QV_NO_INLINE T *_search(const RID_Data *p_ptr) const {
		if (!p_ptr || chunks.size() == 0) {
			return nullptr;
		}
		const uintptr_t address = uintptr_t(p_ptr);
		Slot *slots = last_chunk;
		// Unsigned: an address below the chunk is far past its end too.
		if (!slots || address - uintptr_t(slots) >= sizeof(Slot) * CHUNK_SLOTS) {
			const Chunk *all = chunks.ptr();
			uint32_t lo = 0, hi = chunks.size();
			while (hi - lo > 1) {
				const uint32_t mid = (lo + hi) / 2;
				if (uintptr_t(all[mid].slots) <= address) {
					lo = mid;
				} else {
					hi = mid;
				}
			}
			slots = all[lo].slots;
			if (address - uintptr_t(slots) >= sizeof(Slot) * CHUNK_SLOTS) {
				return nullptr;
			}
		}
		const uintptr_t offset = address - uintptr_t(slots);
		if (offset % sizeof(Slot) != 0) {
			return nullptr;
		}
		Slot &slot = slots[offset / sizeof(Slot)];
		if (!_is_live(slot)) {
			return nullptr;
		}
		last_chunk = slots;
		last_found = p_ptr;
		last_record = reinterpret_cast<T *>(slot.record);
		return last_record;
	}

	static bool _is_live(const Slot &p_slot) {
		return reinterpret_cast<const RID_Data *>(p_slot.record)->get_id() != 0;
	}

	void _add_chunk() {
		Chunk chunk;
		chunk.slots = static_cast<Slot *>(Memory::alloc_static(sizeof(Slot) * CHUNK_SLOTS));
		for (int i = 0; i < CHUNK_SLOTS; i++) {
			// A bare record with id 0 until the slot is used.
			new (chunk.slots[i].record) RID_Data;
			free_slots.push_back(reinterpret_cast<T *>(chunk.slots[i].record));
		}
		// Keep the chunks ordered by address for the lookup's search.
		uint32_t at = chunks.size();
		chunks.push_back(chunk);
		while (at > 0 && uintptr_t(chunks[at - 1].slots) > uintptr_t(chunk.slots)) {
			chunks[at] = chunks[at - 1];
			at--;
		}
		chunks[at] = chunk;
	}

	T *_take_slot() {
		if (free_head == free_slots.size()) {
			free_slots.clear();
			free_head = 0;
			_add_chunk();
		}
		T *slot = free_slots[free_head++];
		if (free_head > 256 && free_head * 2 > free_slots.size()) {
			// Drop the consumed front of the queue now and then.
			const uint32_t left = free_slots.size() - free_head;
			for (uint32_t i = 0; i < left; i++) {
				free_slots[i] = free_slots[free_head + i];
			}
			free_slots.resize(left);
			free_head = 0;
		}
		return slot;
	}

public:
	// A new record built from p_args, with the next id; its handle is make_rid(record).
	template <class... A>
	T *create(A &&...p_args) {
		Guard guard(mutex);
		T *slot = _take_slot();
		reinterpret_cast<RID_Data *>(slot)->~RID_Data();
		T *record = new (slot) T(std::forward<A>(p_args)...);
		_set_id(record);
		count++;
		return record;
	}

	// The handle of a record made by create.
	RID make_rid(T *p_record) const { return RID(p_record); }

	// The live record p_rid names, or null for an empty, freed or foreign handle.
	QV_FORCE_INLINE T *get_or_null(const RID &p_rid) const {
		Guard guard(mutex);
		return _find(p_rid.get_data());
	}
	// Whether p_rid names one of this owner's live records.
	bool owns(const RID &p_rid) const { return get_or_null(p_rid) != nullptr; }

	// Destroys the record p_rid names; false (and nothing done) when not owned.
	bool free(const RID &p_rid) {
		Guard guard(mutex);
		T *record = _find(p_rid.get_data());
		if (!record) {
			return false;
		}
		if (last_record == record) {
			last_found = nullptr;
			last_record = nullptr;
		}
		record->~T();
		new (record) RID_Data;
		free_slots.push_back(record);
		count--;
		return true;
	}

	// Calls p_func with every live record, in slot order; for THREAD_SAFE
	// owners under the lock.
	template <class F>
	void for_each(F p_func) const {
		Guard guard(mutex);
		for (uint32_t i = 0; i < chunks.size(); i++) {
			for (int j = 0; j < CHUNK_SLOTS; j++) {
				if (_is_live(chunks[i].slots[j])) {
					p_func(reinterpret_cast<T *>(chunks[i].slots[j].record));
				}
			}
		}
	}

	// Runs p_func with the live record of p_rid while the lock is held; false
	// when p_rid is not owned.
	template <class F>
	bool with_record(const RID &p_rid, F p_func) const {
		Guard guard(mutex);
		T *record = _find(p_rid.get_data());
		if (!record) {
			return false;
		}
		p_func(record);
		return true;
	}

	uint32_t get_rid_count() const { return count; }

	RID_Owner() {}
	RID_Owner(const RID_Owner &) = delete;
	RID_Owner &operator=(const RID_Owner &) = delete;
	// Records still live are destroyed with their owner.
	~RID_Owner() {
		for (uint32_t i = 0; i < chunks.size(); i++) {
			for (int j = 0; j < CHUNK_SLOTS; j++) {
				RID_Data *data = reinterpret_cast<RID_Data *>(chunks[i].slots[j].record);
				if (data->get_id() != 0) {
					reinterpret_cast<T *>(data)->~T();
				} else {
					data->~RID_Data();
				}
			}
			Memory::free_static(chunks[i].slots);
		}
	}
};

#endif // QV_RID_OWNER_H
