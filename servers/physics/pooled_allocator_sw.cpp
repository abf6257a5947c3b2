/*
 * Freed blocks go onto one free list per 16-byte class, and later requests of that class take them
 * back, last freed first. The header in front of each payload records the class, so free can find
 * the right list from the pointer alone. The lists, the kept count and the user count change only
 * under one lock, which is not held during the engine allocations in alloc.
 */
#include "servers/physics/pooled_allocator_sw.h"

#include <mutex>

namespace {

const size_t pool_granularity = 16;
const int pool_classes = 32; // blocks of 16 to 512 bytes
const uint32_t large_class = 0xFFFFFFFF;

// Each block starts with its class, padded to keep the payload 16-aligned.
struct alignas(16) BlockHeader {
	uint32_t size_class;
};

// The link lies in the payload of a freed block, which is at least 16 bytes, so keeping a block
// takes no extra memory.
struct FreeBlock {
	FreeBlock *next;
};

std::mutex pool_lock;
FreeBlock *free_lists[pool_classes] = {};
int kept = 0;
int users = 0;

void purge_locked() {
	for (int i = 0; i < pool_classes; i++) {
		while (FreeBlock *b = free_lists[i]) {
			free_lists[i] = b->next;
			Memory::free_static(reinterpret_cast<BlockHeader *>(b) - 1, false);
		}
	}
	kept = 0;
}

} // namespace

void PooledAllocatorSW::_acquire() {
	std::lock_guard<std::mutex> lock(pool_lock);
	users++;
}

void PooledAllocatorSW::_release() {
	std::lock_guard<std::mutex> lock(pool_lock);
	users--;
	if (users == 0) {
		purge_locked();
	}
}

void *PooledAllocatorSW::alloc(size_t p_memory) {
	// 1 to 16 bytes give class 0, 17 gives 1 and 512 gives 31. Zero is handled apart because 0 - 1
	// would wrap.
	const size_t size_class = p_memory == 0 ? 0 : (p_memory - 1) / pool_granularity;
	if (size_class < size_t(pool_classes)) {
		std::lock_guard<std::mutex> lock(pool_lock);
		if (FreeBlock *b = free_lists[size_class]) {
			free_lists[size_class] = b->next;
			kept--;
			return b;
		}
	}
	const size_t payload = size_class < size_t(pool_classes) ? (size_class + 1) * pool_granularity : p_memory;
	// Without this check a huge request plus its header would wrap round to a small block.
	ERR_FAIL_COND_V(payload > SIZE_MAX - sizeof(BlockHeader), nullptr);
	BlockHeader *header = static_cast<BlockHeader *>(Memory::alloc_static(payload + sizeof(BlockHeader), false));
	ERR_FAIL_COND_V(!header, nullptr);
	header->size_class = size_class < size_t(pool_classes) ? uint32_t(size_class) : large_class;
	return header + 1;
}

void PooledAllocatorSW::free(void *p_ptr) {
	ERR_FAIL_COND(!p_ptr);
	BlockHeader *header = static_cast<BlockHeader *>(p_ptr) - 1;
	if (header->size_class != large_class) {
		std::lock_guard<std::mutex> lock(pool_lock);
		if (users > 0) {
			FreeBlock *b = static_cast<FreeBlock *>(p_ptr);
			b->next = free_lists[header->size_class];
			free_lists[header->size_class] = b;
			kept++;
			return;
		}
	}
	Memory::free_static(header, false);
}

int PooledAllocatorSW::get_kept_count() {
	std::lock_guard<std::mutex> lock(pool_lock);
	return kept;
}
