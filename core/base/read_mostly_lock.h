#ifndef QV_READ_MOSTLY_LOCK_H
#define QV_READ_MOSTLY_LOCK_H

// ReadMostlyLock: a read-write lock for tables that are written during
// start-up and then read from every thread on hot paths (the class
// registry). Readers touch only one of SLOTS padded counters, chosen per
// thread, so concurrent readers do not fight over one cache line; a writer
// raises a flag, then waits until every counter is zero. Read holds nest on
// one thread (a thread that already reads never waits for a pending
// writer); a thread must not read while it writes. Writers exclude each
// other with a mutex and are slow: one pass over the counters.

#include "core/base/rw_lock.h"

#include <atomic>
#include <mutex>

class ReadMostlyLock : public RWLock {
	enum {
		SLOTS = 64,
	};
	struct alignas(64) Slot {
		std::atomic<uint32_t> readers{ 0 };
	};

	Slot slots[SLOTS];
	std::atomic<bool> writing{ false }; // set by a writer before it waits for the readers
	std::mutex writer_mutex; // one writer at a time

	// This thread's counter, and how many read holds it has on this lock.
	static Slot &_slot(ReadMostlyLock *p_lock);
	static int &_depth();

public:
	void read_lock() override;
	void read_unlock() override;
	Error read_try_lock() override;
	void write_lock() override;
	void write_unlock() override;
	Error write_try_lock() override;
};

#endif // QV_READ_MOSTLY_LOCK_H
