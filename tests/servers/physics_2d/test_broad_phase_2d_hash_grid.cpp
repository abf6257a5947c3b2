// The hash grid's cell keys, their hash and bucket, the bucket count from
// the table size setting, and which rectangles count as large.

#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(BroadPhase2DHashGrid, CellKeysHashToTheirBuckets) {
	// x in the low half, y in the high half, both two's complement.
	EXPECT_EQ(BroadPhase2DHashGrid::cell_key(1, 0), 1u);
	EXPECT_EQ(BroadPhase2DHashGrid::cell_key(0, 1), uint64_t(1) << 32);
	EXPECT_EQ(BroadPhase2DHashGrid::cell_key(-1, -1), ~uint64_t(0));

	BroadPhase2DHashGrid grid; // default table size 4096
	ASSERT_EQ(grid.get_bucket_count(), 6151u);
	const struct {
		int x, y;
		uint32_t hash, bucket;
	} cells[] = {
		{ 0, 0, 720020139u, 2532u },
		{ 1, 0, 357654460u, 4565u },
		{ 0, 1, 3244942266u, 669u },
		{ -1, -1, 532412650u, 543u },
		{ 3, -2, 1641535052u, 5380u },
	};
	for (const auto &c : cells) {
		EXPECT_EQ(BroadPhase2DHashGrid::hash_cell_key(BroadPhase2DHashGrid::cell_key(c.x, c.y)), c.hash) << c.x << "," << c.y;
		EXPECT_EQ(grid.get_cell_bucket(c.x, c.y), c.bucket) << c.x << "," << c.y;
	}
}

TEST(BroadPhase2DHashGrid, BucketCountIsTheNextPrimeOfTheTable) {
	const struct {
		uint32_t asked, primes;
	} sizes[] = { { 0, 5 }, { 5, 13 }, { 4096, 6151 }, { 6151, 12289 }, { 1610612740u, 1610612741u }, { 1610612741u, 1610612741u }, { 0xffffffffu, 1610612741u } };
	for (const auto &s : sizes) {
		EXPECT_EQ(BroadPhase2DHashGrid::bucket_count_for(s.asked), s.primes) << s.asked;
	}
	// A grid holds at least one bucket and never asks for a huge table.
	EXPECT_EQ(BroadPhase2DHashGrid(128, 512, -7).get_bucket_count(), 5u);
	EXPECT_EQ(BroadPhase2DHashGrid(128, 512, 2000000000).get_bucket_count(), 1572869u);
}

TEST(BroadPhase2DHashGrid, LargeRectanglesBySurfaceInCells) {
	BroadPhase2DHashGrid grid; // cells of 128, large above 512 cells
	EXPECT_FALSE(grid.is_large(Rect2(0, 0, 2860, 2860)));
	EXPECT_TRUE(grid.is_large(Rect2(0, 0, 2861, 2861)));
	EXPECT_FALSE(grid.is_large(Rect2(-5000, 0, 100000, 0))); // no surface
}

} // namespace

} // namespace QV_TEST_UNIT
