/*
 * Keeps readers and a writer apart by opposite orders: a reader raises its counter and then checks
 * the flag, a writer raises the flag and then checks the counters. Sequential consistency means at
 * least one of them sees the other. Nested holds skip the flag, since the outer hold already keeps
 * the writer waiting.
 */
#include "core/base/read_mostly_lock.h"

#include <thread>

ReadMostlyLock::Slot &ReadMostlyLock::_slot(ReadMostlyLock *p_lock) {
	static std::atomic<uint32_t> next_thread{ 0 };
	// Fixed for the thread's life, so an unlock lowers the counter its lock raised. The 65th
	// thread gets 64 % 64 = 0 and shares a slot, which only makes a writer wait for both.
	thread_local uint32_t index = next_thread.fetch_add(1, std::memory_order_relaxed) % SLOTS;
	return p_lock->slots[index];
}

int &ReadMostlyLock::_depth() {
	// Holds of this thread; only the class registry uses this lock, so one
	// counter per thread is enough.
	thread_local int depth = 0;
	return depth;
}

void ReadMostlyLock::read_lock() {
	Slot &slot = _slot(this);
	int &depth = _depth();
	if (depth > 0) {
		// Already reading: a waiting writer waits for this thread anyway.
		slot.readers.fetch_add(1, std::memory_order_seq_cst);
		depth++;
		return;
	}
	while (true) {
		slot.readers.fetch_add(1, std::memory_order_seq_cst);
		if (!writing.load(std::memory_order_seq_cst)) {
			break;
		}
		// Back out before spinning: the writer waits for this counter while this thread waits for
		// the flag.
		slot.readers.fetch_sub(1, std::memory_order_seq_cst);
		while (writing.load(std::memory_order_acquire)) {
			std::this_thread::yield();
		}
	}
	depth++;
}

void ReadMostlyLock::read_unlock() {
	_depth()--;
	_slot(this).readers.fetch_sub(1, std::memory_order_release);
}

Error ReadMostlyLock::read_try_lock() {
	Slot &slot = _slot(this);
	int &depth = _depth();
	slot.readers.fetch_add(1, std::memory_order_seq_cst);
	if (depth == 0 && writing.load(std::memory_order_seq_cst)) {
		slot.readers.fetch_sub(1, std::memory_order_seq_cst);
		return ERR_BUSY;
	}
	depth++;
	return OK;
}

void ReadMostlyLock::write_lock() {
	writer_mutex.lock();
	writing.store(true, std::memory_order_seq_cst);
	for (int i = 0; i < SLOTS; i++) {
		while (slots[i].readers.load(std::memory_order_seq_cst) != 0) {
			std::this_thread::yield();
		}
	}
}

void ReadMostlyLock::write_unlock() {
	// Before the mutex is released, or this store could clear the next writer's flag.
	writing.store(false, std::memory_order_release);
	writer_mutex.unlock();
}

Error ReadMostlyLock::write_try_lock() {
	if (!writer_mutex.try_lock()) {
		return ERR_BUSY;
	}
	writing.store(true, std::memory_order_seq_cst);
	for (int i = 0; i < SLOTS; i++) {
		if (slots[i].readers.load(std::memory_order_seq_cst) != 0) {
			writing.store(false, std::memory_order_release);
			writer_mutex.unlock();
			return ERR_BUSY;
		}
	}
	return OK;
}
