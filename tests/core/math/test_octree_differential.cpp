// The octree against a brute-force list: random operation streams with fixed
// seeds, checked after every operation (see test_octree_model.h), on the three
// forms the engine uses, also with an allocator that refuses blocks. Also
// writes the fuzz target's seed corpus.

#include "tests/core/math/test_octree_model.h"
#include "tests/support/budget_allocator.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

constexpr uint64_t SEEDS[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
constexpr int OPS_PER_STREAM = 300;

template <class Tree, bool use_pairs>
void run_seeds() {
	ErrorCapture capture; // the roots report where they stop growing
	for (uint64_t seed : SEEDS) {
		OctreeOpStream stream = random_ops(seed, OPS_PER_STREAM);
		std::string failure = run_octree_stream<Tree, use_pairs>(stream);
		EXPECT_EQ(failure, "") << "seed " << seed;
	}
}

TEST(OctreeDifferential, PairingTree) {
	run_seeds<Octree<OctreeTestObject, true>, true>();
}

TEST(OctreeDifferential, CachedPairingTree) {
	run_seeds<Octree_CL<OctreeTestObject, true>, true>();
}

TEST(OctreeDifferential, TreeWithoutPairing) {
	run_seeds<Octree<OctreeTestObject, false>, false>();
}

// Before every third operation the allocator grants only a few blocks, so
// its refusals fall at every step of creations, moves and pairing changes
// (octants, list entries, pair records, the table). Every operation it
// refused is reported, and after each the tree, its pairs and its queries
// still match the list; nothing is left allocated at the end.
template <class Tree, bool use_pairs>
void run_seeds_with_refusals() {
	int refused_operations = 0;
	for (uint64_t seed : SEEDS) {
		SCOPED_TRACE(seed);
		const int live = BudgetAllocator::live;
		{
			OctreeTestRandom budgets(seed + 1000);
			OctreeOpStream stream = random_ops(seed, OPS_PER_STREAM);
			OctreeModel<Tree, use_pairs> model(stream.settings);
			model.count_refusals(&BudgetAllocator::refused);
			for (size_t i = 0; i < stream.ops.size() && model.get_failure().empty(); i++) {
				BudgetAllocator::reset(budgets.range(0, 2) == 0 ? budgets.range(0, 40) : INT_MAX);
				ErrorCapture capture;
				model.apply(stream.ops[i]);
				if (BudgetAllocator::refused > 0) {
					refused_operations++;
					EXPECT_GE(capture.count(), 1u) << "op " << i;
				}
				BudgetAllocator::reset(INT_MAX);
				model.check(i);
			}
			EXPECT_EQ(model.get_failure(), "");
		}
		EXPECT_EQ(BudgetAllocator::live, live);
	}
	EXPECT_GT(refused_operations, 100);
}

TEST(OctreeDifferential, RefusedBlocksLeaveEveryFormWhole) {
	run_seeds_with_refusals<Octree<OctreeTestObject, true, BudgetAllocator>, true>();
	run_seeds_with_refusals<Octree_CL<OctreeTestObject, true, BudgetAllocator>, true>();
	run_seeds_with_refusals<Octree<OctreeTestObject, false, BudgetAllocator>, false>();
}

// Boxes at the edges of what a root can enclose, each where it matters: a
// first root grown around -1e20..1e20; a placed element moved to a NaN box;
// infinite and past-the-float-range boxes beside ordinary ones; the tree
// emptied and its first root made for a NaN box, then for a box past the
// float range reached by a move from no surface; a pairing change that puts
// a NaN element back.
OctreeOpStream edge_box_stream() {
	// Flags 0x1B: pairable, type 1, mask 3; 0x1A: the same, not pairable.
	struct Row {
		OctreeOp::Kind kind;
		uint8_t target;
		int8_t size0;
		uint8_t flags;
	} rows[] = {
		{ OctreeOp::CREATE, 0, OctreeOp::BOX_HUGE, 0x1B },
		{ OctreeOp::CREATE, 0, 8, 0x1A },
		{ OctreeOp::MOVE, 1, OctreeOp::BOX_NAN, 0 },
		{ OctreeOp::CREATE, 0, OctreeOp::BOX_INFINITE, 0x1B },
		{ OctreeOp::CREATE, 0, OctreeOp::BOX_PAST_FLOAT, 0x1B },
		{ OctreeOp::MOVE, 0, 12, 0 },
		{ OctreeOp::ERASE, 0, 0, 0 },
		{ OctreeOp::ERASE, 0, 0, 0 },
		{ OctreeOp::ERASE, 0, 0, 0 },
		{ OctreeOp::ERASE, 0, 0, 0 },
		{ OctreeOp::CREATE, 0, OctreeOp::BOX_NAN, 0x1A },
		{ OctreeOp::CREATE, 0, 8, 0x1B },
		{ OctreeOp::SET_PAIRABLE, 0, 0, 0x1B },
		{ OctreeOp::MOVE, 1, OctreeOp::BOX_INFINITE, 0 },
		{ OctreeOp::ERASE, 1, 0, 0 },
		{ OctreeOp::ERASE, 0, 0, 0 },
		{ OctreeOp::CREATE, 0, OctreeOp::BOX_NO_SURFACE, 0x1B },
		{ OctreeOp::MOVE, 0, OctreeOp::BOX_PAST_FLOAT, 0 },
		{ OctreeOp::CREATE, 0, 8, 0x1A },
		{ OctreeOp::MOVE, 1, OctreeOp::BOX_HUGE, 0 },
	};
	OctreeOpStream stream;
	for (const Row &row : rows) {
		OctreeOp op;
		op.kind = row.kind;
		op.target = row.target;
		op.position[0] = op.position[1] = op.position[2] = 1;
		op.size[0] = row.size0;
		op.size[1] = op.size[2] = 8;
		op.flags = row.flags;
		stream.ops.push_back(op);
	}
	return stream;
}

TEST(OctreeDifferential, EdgeBoxes) {
	ErrorCapture capture; // the roots report where they stop growing
	const OctreeOpStream stream = edge_box_stream();
	EXPECT_EQ((run_octree_stream<Octree<OctreeTestObject, true>, true>(stream)), "");
	EXPECT_EQ((run_octree_stream<Octree_CL<OctreeTestObject, true>, true>(stream)), "");
	EXPECT_EQ((run_octree_stream<Octree<OctreeTestObject, false>, false>(stream)), "");
}

// The seed corpus of fuzz/octree_fuzzer is made here: with
// QV_OCTREE_SEEDS_DIR set, the streams are written there. Either way each
// stream must decode back to itself.
TEST(OctreeDifferential, SeedStreamsRoundTrip) {
	const char *dir = getenv("QV_OCTREE_SEEDS_DIR");
	const uint64_t seeds[] = { 11, 12, 13, 14 };
	const int lengths[] = { 40, 120, 250, 400 };
	for (int i = 0; i < 5; i++) {
		OctreeOpStream stream = i < 4 ? random_ops(seeds[i], lengths[i]) : edge_box_stream();
		std::vector<uint8_t> bytes = encode_ops(stream);
		EXPECT_EQ(encode_ops(decode_ops(bytes.data(), bytes.size())), bytes);
		if (dir) {
			std::string path = std::string(dir) + "/stream_" + (i < 4 ? std::to_string(lengths[i]) : std::string("edge_boxes"));
			FILE *f = fopen(path.c_str(), "wb");
			ASSERT_NE(f, nullptr) << path;
			fwrite(bytes.data(), 1, bytes.size(), f);
			fclose(f);
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
