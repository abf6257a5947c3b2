#ifndef QV_TEST_POOL_RECORD_FILLER_H
#define QV_TEST_POOL_RECORD_FILLER_H

// PoolRecordFiller: takes every free record of the pool arrays' shared table
// and gives them back on destruction. While it lives, an array that needs a
// record of its own (a fresh one, or a sharer's copy on write) is refused
// as when the allocator runs out, at once and for any size.

#include "core/templates/pool_vector.h"

#include <gtest/gtest.h>

#include <vector>

struct PoolRecordFiller {
	std::vector<PoolVector<char>> held;
	PoolRecordFiller() {
		held.resize(MemoryPool::alloc_count - MemoryPool::allocs_used);
		for (PoolVector<char> &v : held) {
			EXPECT_EQ(v.resize(1), OK);
		}
		EXPECT_EQ(MemoryPool::allocs_used, MemoryPool::alloc_count);
	}
};

#endif // QV_TEST_POOL_RECORD_FILLER_H
