#ifndef QV_INSTANCE_TABLE_H
#define QV_INSTANCE_TABLE_H

// InstanceTable: the map from instance id to live object behind ObjectDB.
//
// Every deferred call and every id-held reference looks its target up here,
// so a lookup must cost about one cache line and no atomic write. The slots
// (id, object) sit in one flat array with linear probing. Ids are issued in
// sequence and objects made together are usually used together (a scene's
// nodes, a redraw over them), so four consecutive ids share a home line: the
// group index is spread over the table by multiplying it with the golden
// ratio (consecutive groups then land on lines far apart and almost never
// on one taken, where a general mixer of the group's bits piled sequences
// into runs of many lines), the low two bits stay, and the array is aligned
// to cache lines. The table doubles to keep at most half its slots in use,
// and never shrinks.
//
// Writers (insert, erase, clear) are serialised by the caller. Readers may
// either hold the caller's lock (find) or race the writers (find_unlocked):
// a version counter, odd while a write runs, tells a reader whether what it
// read is a consistent answer; every shared field is an atomic, and an array
// the table outgrew stays allocated until clear(), so a racing reader never
// touches freed memory and never probes past an array's end.
//
// The ordering is carried by the slots themselves, with no standalone fence
// (which ThreadSanitizer cannot model): writers store slots with release
// after making the version odd, readers load them with acquire. A reader
// that reads any slot value a write stored therefore also sees that write's
// odd version (or a later one) when it reads the version again, and retries;
// a reader whose first version read is a write's closing even value sees
// all of that write's slots. On x86 both are plain moves.

#include "core/base/typedefs.h"
#include "core/variant/variant_fwd.h"

#include <atomic>
#include <stdint.h>

class Object;

class InstanceTable {
	struct Slot {
		std::atomic<ObjectID> id; // 0: free
		std::atomic<Object *> object; // the live object under id; unused when free
	};
	static_assert(sizeof(Slot) == 16, "four slots to a 64-byte line");

	struct Array {
		uint32_t mask = 0; // capacity - 1, capacity a power of two; fixed for the array's life
		Slot *slots = nullptr; // capacity slots, LINE-aligned inside storage
		void *storage = nullptr; // the allocation the slots live in
		Array *outgrown = nullptr; // the array this one replaced, kept for racing readers
	};

	enum {
		MIN_CAPACITY = 64,
		LINE = 64,
	};

	std::atomic<Array *> current{ nullptr }; // null until the first insert and after clear
	std::atomic<uint32_t> version{ 0 }; // odd while a write runs
	uint32_t count = 0; // slots in use; writers only

	// Four consecutive ids share a home line; the line is chosen by the
	// group's product with 2^64 over the golden ratio, upper half.
	static QV_FORCE_INLINE uint32_t _home(ObjectID p_id, uint32_t p_mask) {
		const uint32_t line = uint32_t(((p_id >> 2) * UINT64_C(0x9E3779B97F4A7C15)) >> 32);
		return ((line << 2) | uint32_t(p_id & 3)) & p_mask;
	}
	// The object under p_id in p_array, or null. At most one pass over the
	// array, so a probe into slots a writer is changing still ends.
	static QV_FORCE_INLINE Object *_probe(const Array *p_array, ObjectID p_id) {
		const uint32_t mask = p_array->mask;
		uint32_t i = _home(p_id, mask);
		for (uint32_t n = 0; n <= mask; n++, i = (i + 1) & mask) {
			const ObjectID id = p_array->slots[i].id.load(std::memory_order_acquire);
			// Free first: a free slot's id is 0 and its object is whatever
			// it last held, so the null id must never match one.
			if (id == 0) {
				return nullptr;
			}
			if (id == p_id) {
				return p_array->slots[i].object.load(std::memory_order_acquire);
			}
		}
		return nullptr;
	}
	static Array *_make_array(uint32_t p_capacity);
	static void _place(Array *p_array, ObjectID p_id, Object *p_object);
	void _begin_write();
	void _end_write();

public:
	// The object under p_id, or null; caller holds the writers' lock (or a
	// read lock that excludes them).
	Object *find(ObjectID p_id) const {
		const Array *a = current.load(std::memory_order_acquire);
		return a ? _probe(a, p_id) : nullptr;
	}
	// The same without any lock: true with the answer in r_object when no
	// write overlapped the lookup, false when the caller must ask again under
	// the lock.
	bool find_unlocked(ObjectID p_id, Object **r_object) const {
		const uint32_t v = version.load(std::memory_order_acquire);
		if (v & 1) {
			return false;
		}
		const Array *a = current.load(std::memory_order_acquire);
		*r_object = a ? _probe(a, p_id) : nullptr;
		// The acquire loads of the probe keep this read after them.
		return version.load(std::memory_order_relaxed) == v;
	}
	// Starts loading the line p_id's lookup will read first; a hint that
	// takes no lock and reads nothing.
	void prefetch(ObjectID p_id) const {
		const Array *a = current.load(std::memory_order_acquire);
		if (a) {
			__builtin_prefetch(&a->slots[_home(p_id, a->mask)]);
		}
	}
	// Adds p_id (non-zero, not present) for p_object.
	void insert(ObjectID p_id, Object *p_object);
	// Removes p_id; false when it was not present.
	bool erase(ObjectID p_id);
	// Forgets every entry and releases every array; no reader may race it.
	void clear();

	uint32_t size() const { return count; }
	bool empty() const { return count == 0; }

	// Calls p_func(id, object) for every entry, in table order, under the
	// caller's lock. p_func must not change the table.
	template <class F>
	void for_each(F p_func) const {
		const Array *a = current.load(std::memory_order_acquire);
		for (uint32_t i = 0; a && i <= a->mask; i++) {
			const ObjectID id = a->slots[i].id.load(std::memory_order_relaxed);
			if (id) {
				p_func(id, a->slots[i].object.load(std::memory_order_relaxed));
			}
		}
	}

	InstanceTable() = default;
	InstanceTable(const InstanceTable &) = delete;
	InstanceTable &operator=(const InstanceTable &) = delete;
	~InstanceTable() { clear(); }
};

#endif // QV_INSTANCE_TABLE_H
