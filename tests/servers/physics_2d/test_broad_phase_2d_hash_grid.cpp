// The hash grid's cell keys, their hash and bucket, the bucket count from
// the table size setting, which rectangles count as large and which cells a
// rectangle takes, the order of cull results, when pairs reach the
// callbacks (moves, static changes, large elements, removal) and in which
// order their elements come, and the reports of bad ids.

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

// Floored per axis: negative coordinates fall into the lower cell, and a
// closing edge on a cell border takes the next cell too. A large rectangle
// takes no cell.
TEST(BroadPhase2DHashGrid, ARectangleTakesTheCellsItsCornersFloorTo) {
	const struct {
		Rect2 rect;
		int bins;
	} cases[] = {
		{ Rect2(10, 10, 20, 20), 1 },
		{ Rect2(-0.5, 0, 1, 1), 2 },
		{ Rect2(-1, -1, 0.5, 0.5), 1 },
		{ Rect2(0, 0, 127, 127), 1 },
		{ Rect2(0, 0, 128, 128), 4 },
		{ Rect2(-128, -128, 128, 128), 4 },
		{ Rect2(-300, 5, 600, 0), 6 },
		{ Rect2(0, 0, 2860, 2860), 23 * 23 },
		{ Rect2(0, 0, 2861, 2861), 0 },
	};
	for (const auto &c : cases) {
		Body2DSW body;
		BroadPhase2DHashGrid grid;
		const BroadPhase2DHashGrid::ID id = grid.create(&body, 0);
		grid.move(id, c.rect);
		EXPECT_EQ(grid.get_bin_count(), c.bins) << String(c.rect).utf8().get_data();
		grid.remove(id);
		EXPECT_EQ(grid.get_bin_count(), 0) << String(c.rect).utf8().get_data();
	}
}

// Owners named by letter, pair callbacks logged in order.
struct Scene {
	Body2DSW owners[4];
	BroadPhase2DHashGrid grid;
	std::vector<std::string> log;
	bool null_pair_data = false;
	int token = 0;

	std::string name(const CollisionObject2DSW *p_object) const {
		for (int i = 0; i < 4; i++) {
			if (p_object == &owners[i]) {
				return std::string(1, char('a' + i));
			}
		}
		return "?";
	}
	static void *pair(CollisionObject2DSW *A, int, CollisionObject2DSW *B, int, void *p_self) {
		Scene *self = static_cast<Scene *>(p_self);
		self->log.push_back("pair " + self->name(A) + " " + self->name(B));
		return self->null_pair_data ? nullptr : &self->token;
	}
	static void unpair(CollisionObject2DSW *A, int, CollisionObject2DSW *B, int, void *, void *p_self) {
		Scene *self = static_cast<Scene *>(p_self);
		self->log.push_back("unpair " + self->name(A) + " " + self->name(B));
	}
	Scene() {
		grid.set_pair_callback(pair, this);
		grid.set_unpair_callback(unpair, this);
	}
	BroadPhase2DHashGrid::ID add(int p_owner, const Rect2 &p_rect, bool p_static = false) {
		const BroadPhase2DHashGrid::ID id = grid.create(&owners[p_owner], 0);
		grid.set_static(id, p_static);
		grid.move(id, p_rect);
		return id;
	}
	std::string names(CollisionObject2DSW **p_results, int p_count) const {
		std::string out;
		for (int i = 0; i < p_count; i++) {
			out += (i ? " " : "") + name(p_results[i]);
		}
		return out;
	}
	std::string cull(const Rect2 &p_rect, int p_max = 8) {
		CollisionObject2DSW *results[8] = {};
		return names(results, grid.cull_aabb(p_rect, results, p_max));
	}
	std::string cull(const Vector2 &p_from, const Vector2 &p_to, int p_max = 8) {
		CollisionObject2DSW *results[8] = {};
		return names(results, grid.cull_segment(p_from, p_to, results, p_max));
	}
};

// Cell by cell (x outer, y inner for rectangles, along the walk for
// segments), within a cell the dynamic elements before the static ones,
// each by id whatever the order they entered in, the large ones last.
TEST(BroadPhase2DHashGrid, CullsGoCellByCellDynamicBeforeStaticByIdLargeLast) {
	struct Placed {
		int owner;
		Rect2 rect;
		bool is_static;
	};
	const Placed mixed[] = { // cells (1, 0), (0, 1), (0, 0), (0, 0), large
		{ 0, Rect2(130, 10, 10, 10), false },
		{ 1, Rect2(10, 130, 10, 10), false },
		{ 2, Rect2(10, 10, 10, 10), true },
		{ 3, Rect2(12, 12, 10, 10), false },
	};
	const struct {
		const char *name;
		std::vector<Placed> placed;
		bool enter_backwards;
		bool segment;
		Rect2 rect;
		Vector2 from, to;
		const char *expected;
	} cases[] = {
		{ "static made first", { { 0, Rect2(0, 0, 40, 40), true }, { 1, Rect2(0, 0, 40, 40), false } }, false, false, Rect2(10, 10, 0.1, 0.1), {}, {}, "b a" },
		{ "entered against id order", { { 0, Rect2(0, 0, 40, 40), false }, { 1, Rect2(1, 1, 40, 40), false }, { 2, Rect2(0, 0, 40, 40), true }, { 3, Rect2(2, 2, 40, 40), true } }, true, false, Rect2(10, 10, 1, 1), {}, {}, "a b c d" },
		{ "x outer, y inner", { mixed[0], mixed[1] }, false, false, Rect2(0, 0, 256, 256), {}, {}, "b a" },
		{ "negative coordinates in the lower cell", { { 0, Rect2(5, 5, 10, 10), false }, { 1, Rect2(-0.5, 5, 1, 1), false } }, false, false, Rect2(-10, 0, 30, 20), {}, {}, "b a" },
		{ "large last", { { 0, Rect2(-2000, -2000, 4000, 4000), false }, { 1, Rect2(0, 0, 10, 10), true } }, false, false, Rect2(1, 1, 1, 1), {}, {}, "b a" },
		{ "four cells", { mixed[0], mixed[1], mixed[2], mixed[3] }, false, false, Rect2(0, 0, 256, 256), {}, {}, "d c b a" },
		// Too many cells to walk, in the order a walk would give.
		{ "the whole world", { mixed[0], mixed[1], mixed[2], mixed[3] }, false, false, Rect2(-1e7, -1e7, 2e7, 2e7), {}, {}, "d c b a" },
		{ "the whole world, full", { mixed[0], mixed[1], mixed[2], mixed[3] }, false, false, Rect2(-1e7, -1e7, 2e7, 2e7), {}, {}, "d c" },
		{ "a segment from its start", { { 0, Rect2(300, 0, 10, 10), false }, { 1, Rect2(10, 0, 10, 10), false } }, false, true, {}, Vector2(0, 5), Vector2(400, 5), "b a" },
		{ "a segment from its end", { { 0, Rect2(300, 0, 10, 10), false }, { 1, Rect2(10, 0, 10, 10), false } }, false, true, {}, Vector2(400, 5), Vector2(0, 5), "a b" },
		{ "a segment through a corner steps in y first", { { 0, Rect2(128, 100, 20, 28), false }, { 1, Rect2(100, 128, 28, 20), false } }, false, true, {}, Vector2(64, 64), Vector2(192, 192), "b a" },
		{ "a segment, large last", { { 0, Rect2(-2000, -2000, 4000, 4000), false }, { 1, Rect2(0, 0, 10, 10), true } }, false, true, {}, Vector2(-5, 5), Vector2(5, 5), "b a" },
		// Its walk would step forever once the border distances stop growing.
		{ "a segment too long to walk", { { 0, Rect2(0, 0, 10, 10), false } }, false, true, {}, Vector2(-1e10, -1e10), Vector2(1e10, 1e10), "a" },
	};
	for (const auto &c : cases) {
		Scene scene;
		std::vector<BroadPhase2DHashGrid::ID> ids;
		for (const Placed &p : c.placed) {
			ids.push_back(scene.grid.create(&scene.owners[p.owner], 0));
			scene.grid.set_static(ids.back(), p.is_static);
		}
		for (size_t i = 0; i < ids.size(); i++) {
			const size_t at = c.enter_backwards ? ids.size() - 1 - i : i;
			scene.grid.move(ids[at], c.placed[at].rect);
		}
		const int max = std::string(c.name).find("full") != std::string::npos ? 2 : 8;
		EXPECT_EQ(c.segment ? scene.cull(c.from, c.to, max) : scene.cull(c.rect, max), c.expected) << c.name;
	}
}

TEST(BroadPhase2DHashGrid, CullsStopAtTheirResultCount) {
	Scene scene;
	scene.add(0, Rect2(10, 10, 10, 10));
	scene.add(1, Rect2(140, 10, 10, 10));
	scene.add(2, Rect2(270, 10, 10, 10));
	EXPECT_EQ(scene.cull(Rect2(0, 0, 400, 30), 0), "");
	EXPECT_EQ(scene.cull(Rect2(0, 0, 400, 30), 2), "a b");
	EXPECT_EQ(scene.cull(Vector2(400, 15), Vector2(0, 15), 2), "c b");
}

// What each step logs: a pair reaches the callback when the rectangles
// start to overlap (at the motion check of the element that moved, even
// inside the cells it had), is withdrawn when they stop, when its record
// goes (a static change rebuilds every record of the element) and when a
// layer change makes a reported pair fail the filter.
TEST(BroadPhase2DHashGrid, PairsFollowMovesStaticChangesAndRemoval) {
	enum Kind {
		ADD,
		ADD_STATIC,
		MOVE,
		SET_STATIC,
		SET_DYNAMIC,
		REMOVE,
		NO_LAYER, // the owner of element `element` sees nothing
		LAYER,
	};
	struct Op {
		Kind kind;
		int element; // ADD*: its owner; otherwise the element, by order of addition
		Rect2 rect;
		std::vector<std::string> logged;
	};
	const Rect2 big(-2000, -2000, 4000, 4000);
	const struct {
		const char *name;
		bool null_pair_data;
		std::vector<Op> ops;
	} cases[] = {
		{ "touching is not overlapping", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(10, 0, 10, 10), {} },
				{ MOVE, 1, Rect2(9, 0, 10, 10), { "pair b a" } },
				{ MOVE, 1, Rect2(10, 0, 10, 10), { "unpair b a" } },
		} },
		{ "moves inside the cells re-test the pair", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(20, 0, 10, 10), {} },
				{ MOVE, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
				{ MOVE, 0, Rect2(1, 0, 10, 10), {} },
				{ MOVE, 0, Rect2(40, 0, 10, 10), { "unpair a b" } },
		} },
		{ "moves across cells keep the pair", false, {
				{ ADD, 0, Rect2(100, 0, 20, 10), {} },
				{ ADD, 1, Rect2(110, 0, 20, 10), { "pair b a" } },
				{ MOVE, 1, Rect2(115, 0, 20, 10), {} },
				{ MOVE, 0, Rect2(125, 0, 20, 10), {} },
				{ MOVE, 0, Rect2(300, 0, 20, 10), { "unpair a b" } },
		} },
		{ "a layer change, without a move", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
				{ NO_LAYER, 1, Rect2(5, 0, 10, 10), { "unpair b a" } },
				{ LAYER, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
		} },
		{ "no pair data: offered again while the layers match", true, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
				{ MOVE, 0, Rect2(1, 0, 10, 10), { "pair a b" } },
				{ NO_LAYER, 0, Rect2(1, 0, 10, 10), {} },
				{ MOVE, 0, Rect2(2, 0, 10, 10), {} },
				{ MOVE, 0, Rect2(50, 0, 10, 10), { "unpair a b" } },
		} },
		{ "shapes of one owner never pair", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 0, Rect2(5, 0, 10, 10), {} },
				{ ADD, 0, big, {} },
		} },
		{ "two static elements never pair", false, {
				{ ADD_STATIC, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD_STATIC, 1, Rect2(5, 0, 10, 10), {} },
				{ ADD_STATIC, 2, big, {} },
		} },
		{ "a static change rebuilds the pairs", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
				{ SET_STATIC, 1, {}, { "unpair b a", "pair b a" } },
				{ SET_STATIC, 1, {}, {} },
				{ SET_STATIC, 0, {}, { "unpair a b" } },
				{ SET_DYNAMIC, 0, {}, { "pair a b" } },
		} },
		{ "a static change out of the grid", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(), {} },
				{ SET_STATIC, 1, {}, {} },
				{ MOVE, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
		} },
		{ "a large element pairs with what it overlaps anywhere", false, {
				{ ADD, 0, big, {} },
				{ ADD, 1, Rect2(1500, 1500, 10, 10), { "pair b a" } },
				{ ADD_STATIC, 2, Rect2(-1500, 1500, 10, 10), { "pair c a" } },
				{ MOVE, 1, Rect2(2500, 0, 10, 10), { "unpair b a" } },
				{ MOVE, 0, Rect2(-1000, -1000, 4000, 4000), { "pair a b", "unpair a c" } },
				{ SET_STATIC, 0, {}, { "unpair a b", "pair a b" } },
				{ MOVE, 0, Rect2(0, 0, 10, 10), { "unpair a b" } },
		} },
		{ "removal ends the pairs", false, {
				{ ADD, 0, Rect2(0, 0, 10, 10), {} },
				{ ADD, 1, Rect2(5, 0, 10, 10), { "pair b a" } },
				{ ADD, 2, big, { "pair c a", "pair c b" } },
				{ REMOVE, 0, {}, { "unpair a b", "unpair a c" } },
				{ REMOVE, 2, {}, { "unpair c b" } },
		} },
		// A large element's entry makes records with elements out of the
		// grid too; none outlives its element.
		{ "an element out of the grid under a large one", false, {
				{ ADD, 0, Rect2(), {} },
				{ ADD, 1, big, { "pair b a" } },
				{ REMOVE, 0, {}, { "unpair a b" } },
				{ MOVE, 1, Rect2(-1999, -2000, 4000, 4000), {} },
		} },
	};
	for (const auto &c : cases) {
		Scene scene;
		scene.null_pair_data = c.null_pair_data;
		std::vector<BroadPhase2DHashGrid::ID> ids;
		for (size_t i = 0; i < c.ops.size(); i++) {
			const Op &op = c.ops[i];
			scene.log.clear();
			switch (op.kind) {
				case ADD:
				case ADD_STATIC:
					ids.push_back(scene.add(op.element, op.rect, op.kind == ADD_STATIC));
					break;
				case MOVE:
					scene.grid.move(ids[op.element], op.rect);
					break;
				case SET_STATIC:
				case SET_DYNAMIC:
					scene.grid.set_static(ids[op.element], op.kind == SET_STATIC);
					break;
				case REMOVE:
					scene.grid.remove(ids[op.element]);
					ids[op.element] = 0;
					break;
				case NO_LAYER:
				case LAYER: {
					CollisionObject2DSW *owner = scene.grid.get_object(ids[op.element]);
					owner->set_collision_layer(op.kind == LAYER ? 1 : 0);
					owner->set_collision_mask(op.kind == LAYER ? 1 : 0);
					scene.grid.move(ids[op.element], op.rect);
				} break;
			}
			EXPECT_EQ(scene.log, op.logged) << c.name << ", step " << i;
		}
		for (const BroadPhase2DHashGrid::ID id : ids) {
			if (id) {
				scene.grid.remove(id);
			}
		}
		EXPECT_EQ(scene.grid.get_pair_record_count(), 0) << c.name;
		EXPECT_EQ(scene.grid.get_bin_count(), 0) << c.name;
	}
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
