#ifndef QV_TEST_BUDGET_ALLOCATOR_H
#define QV_TEST_BUDGET_ALLOCATOR_H

// BudgetAllocator: an allocator policy for the node containers (Map, Set,
// List) that grants a set number of blocks and refuses the rest, as an
// allocator out of memory does, without the process running out. It counts
// the blocks still live and the refusals, so a test can see that a refused
// insertion left nothing behind and that a caller stopped asking.
//
//   BudgetAllocator::reset(3); // three blocks, then refusals
//   Map<int, int, Comparator<int>, BudgetAllocator> m;

#include "core/base/memory.h"

struct BudgetAllocator {
	static inline int budget = 0; // blocks still granted
	static inline int live = 0; // blocks granted and not yet freed
	static inline int refused = 0; // requests refused since the last reset

	static void reset(int p_budget) {
		budget = p_budget;
		refused = 0;
	}
	static void *alloc(size_t p_memory) {
		if (budget <= 0) {
			refused++;
			return nullptr;
		}
		budget--;
		live++;
		return Memory::alloc_static(p_memory, false);
	}
	static void free(void *p_ptr) {
		live--;
		Memory::free_static(p_ptr, false);
	}
};

#endif // QV_TEST_BUDGET_ALLOCATOR_H
