#ifndef QV_TRIANGLE_MESH_BVH_H
#define QV_TRIANGLE_MESH_BVH_H

// TriangleMeshBVH: the bounding-volume hierarchy over a triangle mesh's
// leaves, built in place. The node array holds the leaves first (one per
// triangle, written by the caller) and receives the inner nodes after them,
// each once its two subtrees are built, so the root is the last node and
// n leaves give 2n - 1 nodes. The recursion reorders only an array of
// pointers to the leaves; each level splits its range at the median centre
// on the longest axis of the range's box, found by partial selection, so a
// level is linear in its range.

#include "core/math/aabb.h"

struct TriangleMeshBVH {
	struct Node {
		AABB box; // a leaf: its triangle's snapped corners; inner: both subtrees
		Vector3 center; // box.position + box.size * 0.5
		int32_t first_child = -1; // built from the first half of the range; -1 in a leaf
		int32_t second_child = -1; // from the second half; -1 in a leaf
		int32_t face = -1; // a leaf's triangle; -1 in an inner node
	};

	// Builds the subtree over p_refs[p_from .. p_from + p_size - 1] at level
	// p_depth (the root's level is 1), raising r_max_depth to the deepest level
	// and appending inner nodes at r_node_count; returns the subtree's node
	// index, the leaf's own for one leaf, -1 for none.
	static int build(Node *p_nodes, Node **p_refs, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_node_count);
};

#endif // QV_TRIANGLE_MESH_BVH_H
