// The octree against a brute-force list: random operation streams with fixed
// seeds, checked after every operation (see test_octree_model.h), on the three
// forms the engine uses. Also writes the fuzz target's seed corpus.

#include "tests/core/math/test_octree_model.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

constexpr uint64_t SEEDS[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr int OPS_PER_STREAM = 300;

template <class Tree, bool use_pairs>
void run_seeds() {
	ErrorCapture capture; // refused boxes and the root's size limit report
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

// The seed corpus of fuzz/octree_fuzzer is made here: with
// QV_OCTREE_SEEDS_DIR set, the streams are written there. Either way each
// stream must decode back to itself.
TEST(OctreeDifferential, SeedStreamsRoundTrip) {
	const char *dir = getenv("QV_OCTREE_SEEDS_DIR");
	const uint64_t seeds[] = { 11, 12, 13, 14 };
	const int lengths[] = { 40, 120, 250, 400 };
	for (int i = 0; i < 4; i++) {
		OctreeOpStream stream = random_ops(seeds[i], lengths[i]);
		std::vector<uint8_t> bytes = encode_ops(stream);
		EXPECT_EQ(encode_ops(decode_ops(bytes.data(), bytes.size())), bytes);
		if (dir) {
			std::string path = std::string(dir) + "/stream_" + std::to_string(lengths[i]);
			FILE *f = fopen(path.c_str(), "wb");
			ASSERT_NE(f, nullptr) << path;
			fwrite(bytes.data(), 1, bytes.size(), f);
			fclose(f);
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
