// The hash grid's cell keys, their hash and bucket, the bucket count from
// the table size setting, which rectangles count as large, the order in
// which a pair's elements reach the callbacks, and the reports of bad ids.

#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "servers/physics_2d/body_2d_sw.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

struct PairLog {
	const CollisionObject2DSW *first = nullptr;
	std::vector<std::string> lines;
	std::string name(const CollisionObject2DSW *p_object) const { return p_object == first ? "1" : "2"; }
	static void *pair(CollisionObject2DSW *A, int, CollisionObject2DSW *B, int, void *p_log) {
		PairLog *log = static_cast<PairLog *>(p_log);
		log->lines.push_back("pair " + log->name(A) + " " + log->name(B));
		return nullptr;
	}
	static void unpair(CollisionObject2DSW *A, int, CollisionObject2DSW *B, int, void *, void *p_log) {
		PairLog *log = static_cast<PairLog *>(p_log);
		log->lines.push_back("unpair " + log->name(A) + " " + log->name(B));
	}
	// Logs the grid's pairs, naming p_first "1" and any other object "2".
	void watch(BroadPhase2DHashGrid &p_grid, const CollisionObject2DSW *p_first) {
		first = p_first;
		p_grid.set_pair_callback(pair, this);
		p_grid.set_unpair_callback(unpair, this);
	}
};

// A is the element that moved or is being removed; the space builds its
// pair in that order.
TEST(BroadPhase2DHashGrid, APairNamesTheElementThatChangedFirst) {
	Body2DSW one, two;
	BroadPhase2DHashGrid grid;
	PairLog log;
	log.watch(grid, &one);
	const BroadPhase2DHashGrid::ID a = grid.create(&one, 0);
	const BroadPhase2DHashGrid::ID b = grid.create(&two, 0);
	grid.move(a, Rect2(0, 0, 10, 10));
	grid.move(b, Rect2(5, 5, 10, 10));
	grid.move(b, Rect2(300, 0, 10, 10));
	grid.move(a, Rect2(295, 5, 10, 10));
	grid.remove(b);
	const std::vector<std::string> expected = { "pair 2 1", "unpair 2 1", "pair 1 2", "unpair 2 1" };
	EXPECT_EQ(log.lines, expected);
	grid.remove(a);
}

// A rectangle of all zeros takes an element out of the grid: moved there it
// ends its pairs, even with a rectangle around the origin, small or large,
// and no cull finds it; moved out again it pairs anew.
TEST(BroadPhase2DHashGrid, AZeroRectangleIsOutOfTheGrid) {
	const struct {
		const char *name;
		Rect2 around_origin;
	} containers[] = {
		{ "in cells", Rect2(-10, -10, 20, 20) },
		{ "large", Rect2(-2000, -2000, 4000, 4000) },
	};
	for (const auto &c : containers) {
		Body2DSW one, two;
		BroadPhase2DHashGrid grid;
		PairLog log;
		log.watch(grid, &one);
		const BroadPhase2DHashGrid::ID box = grid.create(&two, 0);
		grid.move(box, c.around_origin);
		const BroadPhase2DHashGrid::ID point = grid.create(&one, 0);
		CollisionObject2DSW *results[4] = {};
		const Rect2 near_origin(-1, -1, 2, 2);
		EXPECT_EQ(grid.cull_aabb(near_origin, results, 4), 1) << c.name << ": created";
		grid.move(point, near_origin);
		EXPECT_EQ(grid.cull_aabb(near_origin, results, 4), 2) << c.name;
		grid.move(point, Rect2());
		EXPECT_EQ(grid.cull_aabb(near_origin, results, 4), 1) << c.name << ": moved to zero";
		EXPECT_EQ(results[0], &two) << c.name;
		EXPECT_EQ(grid.cull_segment(Vector2(-5, -5), Vector2(5, 5), results, 4), 1) << c.name << ": moved to zero";
		grid.move(point, Rect2());
		grid.move(box, Rect2(c.around_origin.position + Vector2(1, 1), c.around_origin.size));
		grid.move(point, near_origin);
		grid.remove(point);
		const std::vector<std::string> expected = { "pair 1 2", "unpair 1 2", "pair 1 2", "unpair 1 2" };
		EXPECT_EQ(log.lines, expected) << c.name;
		grid.remove(box);
	}
}

// Touching is closed: a segment that only reaches an edge finds the
// rectangle. A segment of no length has no direction to walk and finds
// nothing, even inside a rectangle.
TEST(BroadPhase2DHashGrid, SegmentCullsFindTheRectanglesTheSegmentTouches) {
	Body2DSW body;
	BroadPhase2DHashGrid grid;
	const BroadPhase2DHashGrid::ID id = grid.create(&body, 3);
	grid.move(id, Rect2(0, 0, 10, 10));
	const struct {
		const char *name;
		Vector2 from, to;
		int found;
	} cases[] = {
		{ "through it", Vector2(-5, 5), Vector2(15, 5), 1 },
		{ "beside it", Vector2(-5, 20), Vector2(15, 20), 0 },
		{ "up to its edge", Vector2(-5, 10), Vector2(0, 10), 1 },
		{ "from inside out across cells", Vector2(5, 5), Vector2(500, 300), 1 },
		{ "no length, inside it", Vector2(5, 5), Vector2(5, 5), 0 },
	};
	for (const auto &c : cases) {
		CollisionObject2DSW *results[4] = {};
		int indices[4] = { -1, -1, -1, -1 };
		EXPECT_EQ(grid.cull_segment(c.from, c.to, results, 4, indices), c.found) << c.name;
		if (c.found) {
			EXPECT_EQ(results[0], &body) << c.name;
			EXPECT_EQ(indices[0], 3) << c.name;
		}
	}
	grid.remove(id);
}

TEST(BroadPhase2DHashGrid, IdsThatNameNoElementAreReported) {
	BroadPhase2DHashGrid grid;
	ErrorCapture errors(true);
	grid.move(7, Rect2(0, 0, 1, 1));
	grid.set_static(7, true);
	grid.remove(7);
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_TRUE(errors.has("Condition \"!E\" is true."));
	EXPECT_EQ(grid.get_object(7), nullptr);
	EXPECT_TRUE(errors.has("Condition \"!E\" is true. Returned: __null"));
	EXPECT_FALSE(grid.is_static(7));
	EXPECT_TRUE(errors.has("Condition \"!E\" is true. Returned: false"));
	EXPECT_EQ(grid.get_subindex(7), -1);
	EXPECT_TRUE(errors.has("Condition \"!E\" is true. Returned: -1"));
}

} // namespace

} // namespace QV_TEST_UNIT
