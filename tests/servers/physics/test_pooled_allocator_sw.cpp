// The block pool of the 3D server's containers and pairs: freed blocks come
// back for requests of their size class while the pool is held, large ones
// are not kept, and nothing stays kept once the last holder lets go.

#include "servers/physics/pooled_allocator_sw.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace QV_TEST_UNIT {

TEST(PooledAllocator3D, BlocksComeBackWithinTheirClassWhileThePoolIsHeld) {
	// No server lives between tests, so nobody holds the pool here.
	const int kept_before = PooledAllocatorSW::get_kept_count();
	ASSERT_EQ(kept_before, 0);
	{
		PooledAllocatorSW::User user;
		void *a = PooledAllocatorSW::alloc(40);
		ASSERT_NE(a, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
		PooledAllocatorSW::free(a);
		EXPECT_EQ(PooledAllocatorSW::get_kept_count(), kept_before + 1);
		// 33 to 48 bytes share a class; 49 does not.
		void *other_class = PooledAllocatorSW::alloc(49);
		EXPECT_NE(other_class, a);
		void *same_class = PooledAllocatorSW::alloc(33);
		EXPECT_EQ(same_class, a);
		PooledAllocatorSW::free(same_class);
		PooledAllocatorSW::free(other_class);
		EXPECT_EQ(PooledAllocatorSW::get_kept_count(), kept_before + 2);

		// Past the largest class, blocks go straight back to the engine.
		void *large = PooledAllocatorSW::alloc(4096);
		ASSERT_NE(large, nullptr);
		static_cast<char *>(large)[4095] = 1;
		PooledAllocatorSW::free(large);
		EXPECT_EQ(PooledAllocatorSW::get_kept_count(), kept_before + 2);
	}
	EXPECT_EQ(PooledAllocatorSW::get_kept_count(), 0); // the last holder emptied the pool
	// Without a holder a freed block is not kept.
	void *loose = PooledAllocatorSW::alloc(16);
	PooledAllocatorSW::free(loose);
	EXPECT_EQ(PooledAllocatorSW::get_kept_count(), 0);
}

} // namespace QV_TEST_UNIT
