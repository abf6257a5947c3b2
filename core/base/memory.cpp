#include "core/base/memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Live blocks of both forms; changed only by atomic add and subtract.
static std::atomic<uint64_t> alloc_count{ 0 };

// Set-up builds the servers and drivers a game runs on, and none of them
// can do without the memory it asks for: a null answer there ends in a
// fatal check (a trap), a null dereference or a half-built server whose
// first use crashes, and a process under an address-space limit died by a
// signal instead of saying why. So while set-up runs, a refusal ends the
// process after its report, with a line saying why and set-up's failure
// code (255). Outside set-up a refusal is answered with null, reported.
static std::atomic<bool> out_of_memory_ends_process{ false };
// A refusal met while the report of another is being printed (the report
// allocates too): then the process ends at once, without a second report.
static thread_local bool reporting_refusal = false;

#define _QV_EXPANDED_STR(m) QV_STR(m)
// The report of a refused allocation, then the end of the process while
// set-up runs; returns otherwise.
#define _QV_REFUSED(m_cond)                                                                                              \
	do {                                                                                                                 \
		if (reporting_refusal) {                                                                                         \
			Memory::out_of_memory();                                                                                     \
		}                                                                                                                \
		reporting_refusal = true;                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Returned: " _QV_EXPANDED_STR(NULL)); \
		reporting_refusal = false;                                                                                       \
		Memory::out_of_memory();                                                                                         \
	} while (0)

void Memory::set_out_of_memory_ends_process(bool p_enabled) {
	out_of_memory_ends_process.store(p_enabled);
}

void Memory::out_of_memory() {
	if (!out_of_memory_ends_process.load()) {
		return;
	}
	static std::atomic_flag ending = ATOMIC_FLAG_INIT;
	if (ending.test_and_set()) {
		// Another thread is ending the process.
		while (true) {
			pause();
		}
	}
	// Written straight to the descriptor: the engine's printing allocates.
	fflush(nullptr);
	static const char message[] = "Not enough memory to start.\n";
	ssize_t written = write(STDERR_FILENO, message, sizeof(message) - 1);
	(void)written;
	// Nothing is torn down: half-built servers and other threads may be
	// anywhere, and exit-time destructors would run into them.
	_exit(255);
}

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

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align, bool p_zeroed) {
	void *mem = nullptr;
	if (p_pad_align) {
		if (likely(p_bytes <= SIZE_MAX - PAD_ALIGN)) { // the header must not wrap the size
			mem = p_zeroed ? calloc(1, p_bytes + PAD_ALIGN) : malloc(p_bytes + PAD_ALIGN);
		}
	} else {
		mem = p_zeroed ? calloc(1, p_bytes) : malloc(p_bytes);
	}

	if (unlikely(!mem)) {
		_QV_REFUSED(!mem);
		return nullptr;
	}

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
		if (unlikely(!mem)) {
			_QV_REFUSED(!mem);
			return nullptr; // the old block stays valid
		}
		*(uint64_t *)mem = p_bytes;
		return mem + PAD_ALIGN;
	}

	if (p_bytes == 0) {
		alloc_count.fetch_sub(1, std::memory_order_relaxed);
		free(p_memory);
		return nullptr;
	}
	void *mem = realloc(p_memory, p_bytes);
	if (unlikely(mem == NULL && p_bytes > 0)) {
		_QV_REFUSED(mem == NULL && p_bytes > 0);
		return nullptr;
	}
	return mem;
}

void *Memory::try_realloc_plain(void *p_memory, size_t p_bytes, bool p_zeroed) {
	if (p_bytes == 0) {
		return nullptr;
	}
	if (p_memory) {
		return realloc(p_memory, p_bytes); // null leaves the old block as it was
	}
	void *mem = p_zeroed ? calloc(1, p_bytes) : malloc(p_bytes);
	if (mem) {
		alloc_count.fetch_add(1, std::memory_order_relaxed);
	}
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

#undef _QV_REFUSED
#undef _QV_EXPANDED_STR
