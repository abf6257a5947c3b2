#include "core/templates/command_queue_mt.h"

#include "core/base/os_core.h"

void CommandQueueMT::lock() {
	if (mutex) {
		mutex->lock();
	}
}

void CommandQueueMT::unlock() {
	if (mutex) {
		mutex->unlock();
	}
}

void CommandQueueMT::wait_for_flush() {
	// A sleep instead of a condition: rare, and keeps the consumer's path short.
	OSCore::get_singleton()->delay_usec(1000);
}

bool CommandQueueMT::reclaim_one() {
	// Only what the reader has passed may be reclaimed (read_ptr lies between
	// reclaim_ptr and write_ptr). A wrap marker the reader has not crossed
	// yet must stay: skipping it would free the whole ring's tail, and the
	// writer could then lap the reader, whose queue would look empty.
	if (reclaim_ptr == read_ptr) {
		return false;
	}
	uint32_t word = _size_word(reclaim_ptr);
	if (word == 0) {
		// Wrap marker: the next record starts at 0. Moving past the marker
		// frees the ring's tail, so it counts as reclaimed.
		reclaim_ptr = 0;
		return true;
	}
	if (word & 1) {
		return false; // the oldest record is still queued or running
	}
	reclaim_ptr += 8 + (word >> 1);
	return true;
}

void *CommandQueueMT::allocate(uint32_t p_alloc_size) {
	while (true) {
		if (write_ptr < reclaim_ptr) {
			// Behind the reclaimer: never move onto it, or the ring would read as empty.
			if (reclaim_ptr - write_ptr > p_alloc_size) {
				break;
			}
			if (!reclaim_one()) {
				return nullptr;
			}
		} else {
			// Keep room for a 4-byte wrap marker after the record.
			if ((COMMAND_MEM_SIZE - write_ptr) >= p_alloc_size + 4) {
				break;
			}
			if (reclaim_ptr == 0) {
				// Wrapping now would put the writer onto the reclaimer.
				if (!reclaim_one()) {
					return nullptr;
				}
				continue;
			}
			ERR_FAIL_COND_V((COMMAND_MEM_SIZE - write_ptr) < 8, NULL);
			_size_word(write_ptr) = 0; // wrap marker
			write_ptr = 0;
		}
	}

	_size_word(write_ptr) = ((p_alloc_size - 8) << 1) | 1;
	void *mem = &buffer[write_ptr + 8];
	write_ptr += p_alloc_size;
	return mem;
}

bool CommandQueueMT::flush_one(bool p_lock) {
	while (true) {
		if (read_ptr == write_ptr) {
			if (p_lock) {
				unlock();
			}
			return false;
		}
		if ((_size_word(read_ptr) >> 1) == 0) {
			read_ptr = 0; // wrap marker
			continue;
		}
		break;
	}

	uint32_t size_ptr = read_ptr;
	uint32_t size = _size_word(read_ptr) >> 1;
	CommandBase *cmd = reinterpret_cast<CommandBase *>(&buffer[read_ptr + 8]);
	read_ptr += 8 + size;

	if (p_lock) {
		unlock();
	}
	cmd->call();
	if (p_lock) {
		lock();
	}

	cmd->post();
	cmd->~CommandBase();
	_size_word(size_ptr) &= ~uint32_t(1); // its space may be reclaimed now

	if (p_lock) {
		unlock();
	}
	return true;
}

CommandQueueMT::SyncSlot *CommandQueueMT::_alloc_sync_sem() {
	while (true) {
		lock();
		for (int i = 0; i < SYNC_SEMAPHORES; i++) {
			if (!sync_slots[i].in_use.load(std::memory_order_acquire)) {
				sync_slots[i].in_use.store(true, std::memory_order_relaxed);
				unlock();
				return &sync_slots[i];
			}
		}
		unlock();
		wait_for_flush();
	}
}

void CommandQueueMT::_post_sync() {
	if (sync) {
		sync->post();
	}
}

void CommandQueueMT::_wait_sync(SyncSlot *p_ss) {
	p_ss->semaphore->wait();
	p_ss->in_use.store(false, std::memory_order_release);
}

void CommandQueueMT::wait_and_flush_one() {
	ERR_FAIL_COND(!sync);
	// A consumer that has caught up looks for the next push a little while
	// before it sleeps: a sleeping consumer turns every push into a wake-up
	// call into the kernel, which costs more than the command itself.
	for (int i = 0; i < SPIN_BEFORE_SLEEP && sync->get() == 0; i++) {
#if defined(__x86_64__) || defined(__i386__)
		__builtin_ia32_pause();
#endif
	}
	sync->wait();
	lock();
	flush_one(true);
}

void CommandQueueMT::flush_all() {
	lock();
	while (flush_one(false)) {
	}
	unlock();
}

CommandQueueMT::CommandQueueMT(bool p_sync) {
	mutex = Mutex::create(true);
	buffer = (uint8_t *)Memory::alloc_static(COMMAND_MEM_SIZE);
	// A refused ring would be written through from address 0 at the first push.
	CRASH_COND(!buffer);
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		sync_slots[i].semaphore = Semaphore::create();
		// Waiting callers could never be woken without their semaphores.
		CRASH_COND(!sync_slots[i].semaphore);
	}
	sync = p_sync ? Semaphore::create() : nullptr;
	CRASH_COND(p_sync && !sync);
}

CommandQueueMT::~CommandQueueMT() {
	// Commands never run still own copies of their arguments (references,
	// strings): destroy them, or those are leaked.
	uint32_t p = read_ptr;
	while (p != write_ptr) {
		uint32_t word = _size_word(p);
		if ((word >> 1) == 0) {
			p = 0;
			continue;
		}
		if (word & 1) {
			reinterpret_cast<CommandBase *>(&buffer[p + 8])->~CommandBase();
		}
		p += 8 + (word >> 1);
	}

	if (sync) {
		memdelete(sync);
	}
	if (mutex) {
		memdelete(mutex);
	}
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		memdelete(sync_slots[i].semaphore);
	}
	Memory::free_static(buffer);
}
