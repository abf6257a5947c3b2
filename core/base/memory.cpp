#include "core/base/memory.h"

#include <atomic>
#include <cstdlib>

// Live blocks of both forms; changed only by atomic add and subtract.
static std::atomic<uint64_t> alloc_count{ 0 };

void *operator new(size_t p_size, const char *p_description) noexcept {
	(void)p_description;
	return Memory::alloc_static(p_size, false);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void operator delete(void *p_mem, const char *p_description) {
	(void)p_description;
	if (p_mem) {
		Memory::free_static(p_mem, false);
	}
}

void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) {
	(void)p_allocfunc;
	if (p_mem) {
		Memory::free_static(p_mem, false);
	}
}

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	void *mem = nullptr;
	if (p_pad_align) {
		if (likely(p_bytes <= SIZE_MAX - PAD_ALIGN)) { // the header must not wrap the size
			mem = malloc(p_bytes + PAD_ALIGN);
		}
	} else {
		mem = malloc(p_bytes);
	}

	ERR_FAIL_COND_V(!mem, NULL);

	alloc_count.fetch_add(1, std::memory_order_relaxed);

	if (p_pad_align) {
		uint8_t *s8 = (uint8_t *)mem;
		*(uint64_t *)s8 = p_bytes;
		return s8 + PAD_ALIGN;
	}
	return mem;
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static(p_bytes, p_pad_align);
	}

	if (p_pad_align) {
		uint8_t *mem = (uint8_t *)p_memory - PAD_ALIGN;
		if (p_bytes == 0) {
			alloc_count.fetch_sub(1, std::memory_order_relaxed);
			free(mem);
			return nullptr;
		}
		void *res = nullptr;
		if (likely(p_bytes <= SIZE_MAX - PAD_ALIGN)) {
			res = realloc(mem, p_bytes + PAD_ALIGN);
		}
		mem = (uint8_t *)res;
		ERR_FAIL_COND_V(!mem, NULL); // the old block stays valid
		*(uint64_t *)mem = p_bytes;
		return mem + PAD_ALIGN;
	}

	if (p_bytes == 0) {
		alloc_count.fetch_sub(1, std::memory_order_relaxed);
		free(p_memory);
		return nullptr;
	}
	void *mem = realloc(p_memory, p_bytes);
	ERR_FAIL_COND_V(mem == NULL && p_bytes > 0, NULL);
	return mem;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	ERR_FAIL_COND(p_ptr == NULL);

	alloc_count.fetch_sub(1, std::memory_order_relaxed);

	if (p_pad_align) {
		free((uint8_t *)p_ptr - PAD_ALIGN);
	} else {
		free(p_ptr);
	}
}

uint64_t Memory::get_alloc_count() {
	return alloc_count.load(std::memory_order_relaxed);
}
