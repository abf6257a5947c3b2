#ifndef QV_CONTAINER_RELEASE_H
#define QV_CONTAINER_RELEASE_H

// ContainerRelease: frees array and dictionary records without a stack frame
// chain as deep as the values are nested.
//
// Freeing a record destroys its elements, and an element holding the last
// handle of another record frees that one in turn, inside the first. A
// script builds values nested hundreds of thousands deep in a loop; freed
// recursively, they overflow the stack. So only MAX_DEPTH frees nest in
// place: the usual shapes go exactly as before (depth first, each record's
// elements in order). A record whose last handle goes deeper than that waits
// in this thread's queue, and the outermost free empties the queue, oldest
// first, before it returns, each queued record again with MAX_DEPTH levels
// in place. Whatever a release frees is thus gone when the release returns.
// A record whose count reached zero belongs to the thread that dropped it,
// so the queue is per thread and needs no lock.

#include "core/base/memory.h"
#include "core/base/safe_refcount.h"
#include "core/base/typedefs.h"

// The front of a record: its count of handles while it lives, and how it
// waits in the queue once that count is zero, in one word, so a record is no
// larger than it was before it could wait. Records are at least 8-byte
// aligned, so a link keeps the kind of the record it leads to in bit 0.
struct ContainerRecordLink {
	enum Kind : uintptr_t {
		ARRAY_RECORD = 0,
		DICTIONARY_RECORD = 1,
	};

	union {
		SafeRefCount refcount; // handles sharing the record
		uintptr_t next_queued; // once waiting: the next waiting record, with its kind
	};

	ContainerRecordLink() :
			refcount() { refcount.init(); }
};

class ContainerRelease {
	// Frees running on this thread now, and the records waiting for the
	// outermost one (oldest first; the head with its kind, as every link).
	static inline thread_local int depth = 0;
	static inline thread_local uintptr_t queue_head = 0;
	static inline thread_local ContainerRecordLink *queue_tail = nullptr;

	static void _queue(ContainerRecordLink *p_record, ContainerRecordLink::Kind p_kind);
	// Frees every queued record, and those they queue in turn.
	static void _drain();

public:
	// Frees nested this deep run in place; deeper ones are queued.
	static const int MAX_DEPTH = 64;

	// Frees p_record, whose count has reached zero: now, or once the
	// outermost free of this thread gets to it. Inline, as the free of the
	// usual shallow value adds only the depth count to what it did.
	template <class R>
	static QV_FORCE_INLINE void release(R *p_record) {
		const int outer = depth; // kept in a register across the free
		if (unlikely(outer >= MAX_DEPTH)) {
			_queue(p_record, R::RECORD_KIND);
			return;
		}
		depth = outer + 1;
		memdelete(p_record);
		if (outer == 0 && unlikely(queue_head != 0)) {
			_drain();
		}
		depth = outer;
	}
};

// Destroy a queued record of each kind (array.cpp, dictionary.cpp).
void array_record_free(ContainerRecordLink *p_record);
void dictionary_record_free(ContainerRecordLink *p_record);

#endif // QV_CONTAINER_RELEASE_H
