#ifndef QV_QUEUE_LOCK_H
#define QV_QUEUE_LOCK_H

// QueueLock: the message queue's lock, taken by every push from any thread.
// A push holds it for a few stores, hundreds of times a frame, so taking it
// is one compare-and-swap and giving it back a plain store, with no call
// into the platform's mutex. The holder may take it again (a refused push
// prints, and a print handler may queue). A waiter spins briefly, then
// yields its core to the holder.

#include "core/base/typedefs.h"

#include <atomic>
#include <stdint.h>
#include <thread>

class QueueLock {
	static inline thread_local char thread_marker = 0; // its address names the thread
	std::atomic<const void *> owner{ nullptr }; // the holding thread's marker, or null when free
	uint32_t depth = 0; // holds by the owner; read and written by the owner only

	enum { SPINS_BEFORE_YIELD = 64 };

public:
	void lock() {
		const void *me = &thread_marker;
		// Only this thread ever stores its own marker, so seeing it means
		// this thread holds the lock.
		if (owner.load(std::memory_order_relaxed) == me) {
			depth++;
			return;
		}
		const void *expected = nullptr;
		for (int spins = 0; !owner.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed); expected = nullptr) {
			if (++spins > SPINS_BEFORE_YIELD) {
				std::this_thread::yield();
			}
		}
		depth = 1;
	}
	void unlock() {
		if (--depth == 0) {
			owner.store(nullptr, std::memory_order_release);
		}
	}

	QueueLock() = default;
	QueueLock(const QueueLock &) = delete;
	QueueLock &operator=(const QueueLock &) = delete;
};

// Holds a QueueLock for a scope.
class QueueLockHold {
	QueueLock &lock;

public:
	explicit QueueLockHold(QueueLock &p_lock) :
			lock(p_lock) { lock.lock(); }
	~QueueLockHold() { lock.unlock(); }
	QueueLockHold(const QueueLockHold &) = delete;
	QueueLockHold &operator=(const QueueLockHold &) = delete;
};

#endif // QV_QUEUE_LOCK_H
