/*
 * Hands out allocation records from one fixed table by linking the free ones into a list, so
 * taking or returning one is a few pointer writes under alloc_mutex.
 */
#include "core/templates/pool_vector.h"

MemoryPool::AllocRecord *MemoryPool::allocs = nullptr;
MemoryPool::AllocRecord *MemoryPool::free_list = nullptr;
uint32_t MemoryPool::alloc_count = 0;
uint32_t MemoryPool::allocs_used = 0;
Mutex *MemoryPool::alloc_mutex = nullptr;

void MemoryPool::setup(uint32_t p_max_allocs) {
	allocs = memnew_arr(MemoryPool::AllocRecord, p_max_allocs);
	alloc_count = allocs ? p_max_allocs : 0;
	allocs_used = 0;

	// The last record keeps its constructor's null next_free, ending the list; with a count of 0,
	// i + 1 avoids the unsigned wrap of alloc_count - 1.
	for (uint32_t i = 0; i + 1 < alloc_count; i++) {
		allocs[i].next_free = &allocs[i + 1];
	}
	free_list = allocs;

	alloc_mutex = Mutex::create(true);
}

void MemoryPool::cleanup() {
	if (allocs) {
		memdelete_arr(allocs);
	}
	if (alloc_mutex) {
		memdelete(alloc_mutex);
	}
	allocs = nullptr;
	free_list = nullptr;
	alloc_count = 0;
	alloc_mutex = nullptr;

	ERR_FAIL_COND(allocs_used > 0);
}

MemoryPool::AllocRecord *MemoryPool::take_record(uint64_t p_size) {
	MutexLock lock(alloc_mutex);
	if (allocs_used == alloc_count) {
		return nullptr;
	}
	AllocRecord *r = free_list;
	free_list = r->next_free;
	allocs_used++;

	// memory and capacity are not reset here, so a record must come back with them already null
	// and 0.
	r->size = p_size;
	r->refcount.init(1);
	r->pins.store(0, std::memory_order_relaxed);
	r->lock.store(0, std::memory_order_relaxed);
	r->pool_slot = -1;
	r->next_free = nullptr;
	return r;
}

void MemoryPool::give_back_record(AllocRecord *p_record) {
	MutexLock lock(alloc_mutex);
	p_record->next_free = free_list;
	free_list = p_record;
	allocs_used--;
}
