/*
 * Builds the tree top-down but numbers it bottom-up: each call bounds its range, partitions the
 * pointers around the median, recurses into both halves and only then claims a node. The depth and
 * node counters are shared by reference through the whole recursion.
 */
#include "core/math/triangle_mesh_bvh.h"

#include "core/templates/sort_array.h"

namespace {

// Node pointers ordered by their centre on one axis.
template <int AXIS>
struct CenterLess {
	QV_FORCE_INLINE bool operator()(const TriangleMeshBVH::Node *p_a, const TriangleMeshBVH::Node *p_b) const {
		return p_a->center[AXIS] < p_b->center[AXIS];
	}
};

template <int AXIS>
void select_median(TriangleMeshBVH::Node **p_refs, int p_size) {
	SortArray<TriangleMeshBVH::Node *, CenterLess<AXIS>> sorter;
	sorter.nth_element(0, p_size, p_size / 2, p_refs);
}

typedef void (*SelectMedian)(TriangleMeshBVH::Node **, int);
const SelectMedian SELECT_MEDIAN[3] = { select_median<0>, select_median<1>, select_median<2> };

} // namespace

int TriangleMeshBVH::build(Node *p_nodes, Node **p_refs, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_node_count) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_size == 0) {
		return -1;
	}
	if (p_size == 1) {
		// The pointers refer into p_nodes, so the subtraction recovers the leaf's index however
		// the references were shuffled.
		return int(p_refs[p_from] - p_nodes);
	}

	AABB box = p_refs[p_from]->box;
	for (int i = 1; i < p_size; i++) {
		box.merge_with(p_refs[p_from + i]->box);
	}
	SELECT_MEDIAN[box.get_longest_axis_index()](&p_refs[p_from], p_size);

	// From two leaves up neither half is empty: 5 leaves split into 2 and 3.
	const int half = p_size / 2;
	const int first = build(p_nodes, p_refs, p_from, half, p_depth + 1, r_max_depth, r_node_count);
	const int second = build(p_nodes, p_refs, p_from + half, p_size - half, p_depth + 1, r_max_depth, r_node_count);

	// Claimed after both recursions, so children have lower indices than their parent: 3 leaves
	// with the counter at 3 give inner node 3, then root 4.
	const int index = r_node_count++;
	Node &node = p_nodes[index];
	node.box = box;
	node.center = box.position + box.size * 0.5f;
	node.first_child = first;
	node.second_child = second;
	node.face = -1;
	return index;
}
