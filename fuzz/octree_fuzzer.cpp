// Drives the octree with an operation stream read from the input bytes
// (creations, moves, erasures, pairing changes, among them non-finite and
// out-of-range boxes) and after every operation compares all queries, the
// announced overlapping pairs and the tree's structure with a brute-force
// list, on the plain and the cached form with pairing and the plain form
// without. A mismatch aborts.

#include "tests/core/math/test_octree_model.h"

#include <cstdio>
#include <cstdlib>

template <class Tree, bool use_pairs>
static void run(const OctreeOpStream &p_stream, const char *p_kind) {
	std::string failure = run_octree_stream<Tree, use_pairs>(p_stream);
	if (!failure.empty()) {
		fprintf(stderr, "octree mismatch (%s): %s\n", p_kind, failure.c_str());
		abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	OctreeOpStream stream = decode_ops(data, size);
	if (stream.ops.size() > 160) {
		stream.ops.resize(160); // every operation is checked in full: keep runs short
	}
	run<Octree<OctreeTestObject, true>, true>(stream, "Octree, pairing");
	run<Octree_CL<OctreeTestObject, true>, true>(stream, "Octree_CL, pairing");
	run<Octree<OctreeTestObject, false>, false>(stream, "Octree, no pairing");
	return 0;
}
