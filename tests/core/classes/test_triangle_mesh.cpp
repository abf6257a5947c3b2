// TriangleMesh: registration, welding on the snap grid, normals from the
// corners as given, the hierarchy's shape, failed and repeated builds.

#include "core/classes/triangle_mesh.h"
#include "core/object/class_db.h"
#include "core/object/property_info.h"

#include "tests/core/math/geometry_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

PoolVector<Vector3> corners(std::initializer_list<Vector3> p_corners) {
	PoolVector<Vector3> faces;
	for (const Vector3 &c : p_corners) {
		faces.push_back(c);
	}
	return faces;
}

std::vector<int> indices_of(const TriangleMesh &p_mesh) {
	std::vector<int> out;
	for (const TriangleMesh::Triangle &t : to_std(p_mesh.get_triangles())) {
		out.insert(out.end(), t.indices, t.indices + 3);
	}
	return out;
}

TEST(TriangleMesh, RegisteredWithoutMembersOfItsOwn) {
	ASSERT_TRUE(ClassDB::class_exists("TriangleMesh"));
	EXPECT_TRUE(ClassDB::can_instance("TriangleMesh"));
	EXPECT_EQ(String(ClassDB::get_parent_class("TriangleMesh")), String("Reference"));

	Ref<TriangleMesh> mesh(Object::cast_to<TriangleMesh>(ClassDB::instance("TriangleMesh")));
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(String(mesh->get_class()), String("TriangleMesh"));
	for (const char *c : { "TriangleMesh", "Reference", "Object" }) {
		EXPECT_TRUE(mesh->is_class(c)) << c;
	}
	EXPECT_FALSE(mesh->is_valid());
	EXPECT_EQ(mesh->get_bvh_depth(), 0);
	EXPECT_EQ(mesh->get_faces().size(), 0);

	List<MethodInfo> methods;
	ClassDB::get_method_list("TriangleMesh", &methods, true);
	EXPECT_EQ(methods.size(), 0);
	List<PropertyInfo> own;
	ClassDB::get_property_list("TriangleMesh", &own, true);
	EXPECT_EQ(own.size(), 0);
	// In the object's list its category is followed only by the object's "script".
	List<PropertyInfo> all;
	mesh->get_property_list(&all);
	const List<PropertyInfo>::Element *E = all.front();
	while (E && E->get().name != "TriangleMesh") {
		E = E->next();
	}
	ASSERT_NE(E, nullptr);
	EXPECT_EQ(E->get().usage, (uint32_t)PROPERTY_USAGE_CATEGORY);
	ASSERT_NE(E->next(), nullptr);
	EXPECT_EQ(E->next()->get().name, "script");
	EXPECT_EQ(E->next()->next(), nullptr);
}

TEST(TriangleMesh, TwoTrianglesShareAnEdge) {
	// The edge (1, 0, 0) - (2, 1, 0) is shared; the second triangle lies further left.
	TriangleMesh mesh;
	mesh.create(corners({ { 1, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 0 } }));
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(indices_of(mesh), std::vector<int>({ 0, 1, 2, 3, 0, 2 }));
	EXPECT_EQ(to_std(mesh.get_vertices()), std::vector<Vector3>({ { 1, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 0, 0, 0 } }));

	const std::vector<TriangleMesh::BVH> bvh = to_std(mesh.get_bvh());
	ASSERT_EQ(bvh.size(), 3u);
	EXPECT_EQ(mesh.get_bvh_depth(), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(bvh[i].face, i);
		EXPECT_EQ(bvh[i].first_child, -1);
		EXPECT_EQ(bvh[i].second_child, -1);
	}
	EXPECT_EQ(bvh[0].box, AABB(Vector3(1, 0, 0), Vector3(1, 1, 0)));
	EXPECT_EQ(bvh[0].center, Vector3(1.5f, 0.5f, 0));
	// The root (last) splits on x: the leaf with the smaller centre comes first.
	const TriangleMesh::BVH &root = bvh[2];
	EXPECT_EQ(root.face, -1);
	EXPECT_EQ(root.box, AABB(Vector3(0, 0, 0), Vector3(2, 1, 0)));
	EXPECT_EQ(root.center, Vector3(1, 0.5f, 0));
	EXPECT_EQ(root.first_child, 1);
	EXPECT_EQ(root.second_child, 0);

	// Clockwise seen from +z: (p0 - p2) x (p0 - p1) points down.
	for (const TriangleMesh::Triangle &t : to_std(mesh.get_triangles())) {
		EXPECT_EQ(t.normal, Vector3(0, 0, -1));
	}
	const std::vector<Face3> faces = to_std(mesh.get_faces());
	ASSERT_EQ(faces.size(), 2u);
	EXPECT_EQ(faces[1].vertex[0], Vector3(0, 0, 0));
	EXPECT_EQ(faces[1].vertex[2], Vector3(2, 1, 0));
}

TEST(TriangleMesh, WeldingOnTheSnapGrid) {
	struct Case {
		const char *name;
		float a, b; // x of two corners otherwise equal
		int vertices;
	};
	const Case cases[] = {
		{ "0.00004 and 0 weld", 0.00004f, 0, 4 },
		{ "0.00005 snaps up to 0.0001", 0.00005f, 0, 5 },
		{ "1.00002 and 1.00006 land on 1 and 1.0001", 1.00002f, 1.00006f, 5 },
		{ "1.00001 and 1.00004 both land on 1", 1.00001f, 1.00004f, 4 },
	};
	for (const Case &c : cases) {
		TriangleMesh mesh;
		mesh.create(corners({ { c.a, 0, 0 }, { 5, 0, 0 }, { 0, 5, 0 }, { c.b, 0, 0 }, { 0, 5, 0 }, { 0, 0, 5 } }));
		ASSERT_TRUE(mesh.is_valid()) << c.name;
		EXPECT_EQ(mesh.get_vertices().size(), c.vertices) << c.name;
	}

	// Order of first use; a corner used again keeps its first index.
	TriangleMesh fan;
	fan.create(corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { -1, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 } }));
	EXPECT_EQ(indices_of(fan), std::vector<int>({ 0, 1, 2, 2, 3, 0, 0, 1, 4 }));
}

TEST(TriangleMesh, NormalsFromTheCornersAsGiven) {
	// After snapping all three corners lie on the x axis, yet the normal comes
	// from the corners as given; the faces read back are the snapped ones.
	TriangleMesh thin;
	thin.create(corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0.00004f, 0 } }));
	ASSERT_TRUE(thin.is_valid());
	EXPECT_EQ(thin.get_triangles()[0].normal, Vector3(0, 0, -1));
	const PoolVector<Face3> faces = thin.get_faces();
	ASSERT_EQ(faces.size(), 1);
	EXPECT_EQ(faces[0].vertex[2], Vector3(0, 0, 0));
	EXPECT_EQ(indices_of(thin), std::vector<int>({ 0, 1, 0 }));

	// Collinear corners: a zero normal, but an index record, a leaf and a place in the tree.
	TriangleMesh flat;
	flat.create(corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }));
	ASSERT_TRUE(flat.is_valid());
	EXPECT_EQ(flat.get_triangles()[0].normal, Vector3());
	EXPECT_EQ(flat.get_bvh().size(), 3);
	EXPECT_EQ(flat.get_bvh()[0].box, AABB(Vector3(), Vector3(2, 0, 0)));

	// All corners on one grid point: three equal indices and a zero-size box.
	TriangleMesh point;
	point.create(corners({ { 0.00001f, 0, 0 }, { 0, 0.00001f, 0 }, { 0, 0, 0.00002f } }));
	EXPECT_EQ(indices_of(point), std::vector<int>({ 0, 0, 0 }));
	EXPECT_EQ(point.get_bvh()[0].box, AABB());
	EXPECT_TRUE(point.get_triangles()[0].normal.is_equal_approx(Vector3(-2, -2, -1) / 3));
}

TEST(TriangleMesh, BadCornerCountsKeepTheOldArrays) {
	TriangleMesh mesh;
	mesh.create(corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(mesh.get_bvh_depth(), 1);
	EXPECT_EQ(mesh.get_bvh().size(), 1);

	for (int count : { 0, 4, 7 }) {
		PoolVector<Vector3> faces;
		faces.resize(count);
		ErrorCapture capture;
		mesh.create(faces);
		EXPECT_FALSE(mesh.is_valid()) << count;
		ASSERT_EQ(capture.count(), 1u) << count;
		EXPECT_EQ(capture.errors[0].error, "Condition \"!fc || ((fc % 3) != 0)\" is true.");
		EXPECT_EQ(capture.errors[0].function, "create");
		EXPECT_EQ(mesh.get_faces().size(), 0) << count;
		EXPECT_EQ(mesh.get_vertices().size(), 3) << count; // not cleared
	}
}

TEST(TriangleMesh, RefusedResizeLeavesItInvalid) {
	// A reader holding one of the arrays locks it: the build cannot size it
	// and stops without writing, whichever array it is.
	const PoolVector<Vector3> two = corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 0, 0 }, { 6, 0, 0 }, { 5, 1, 0 } });
	for (int locked = 0; locked < 3; locked++) {
		TriangleMesh mesh;
		mesh.create(corners({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
		ASSERT_TRUE(mesh.is_valid());
		ErrorCapture capture;
		{
			PoolVector<TriangleMesh::Triangle>::Read t;
			PoolVector<TriangleMesh::BVH>::Read b;
			PoolVector<Vector3>::Read v;
			if (locked == 0) {
				t = mesh.get_triangles().read();
			} else if (locked == 1) {
				b = mesh.get_bvh().read();
			} else {
				v = mesh.get_vertices().read();
			}
			mesh.create(two);
		}
		EXPECT_FALSE(mesh.is_valid()) << locked;
		EXPECT_EQ(mesh.get_faces().size(), 0) << locked;
		EXPECT_EQ(capture.last(), "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED") << locked;

		mesh.create(two); // unlocked again
		EXPECT_TRUE(mesh.is_valid()) << locked;
		EXPECT_EQ(mesh.get_bvh().size(), 3) << locked;
	}
}

TEST(TriangleMesh, RebuildStartsFromScratch) {
	TriangleMesh mesh;
	mesh.create(corners({ { 0, 0, 0 }, { 9, 0, 0 }, { 0, 9, 9 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
	mesh.create(corners({ { 5, 5, 5 }, { 6, 5, 5 }, { 5, 6, 5 } }));
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(mesh.get_vertices().size(), 3);
	EXPECT_EQ(mesh.get_triangles().size(), 1);
	ASSERT_EQ(mesh.get_bvh().size(), 1);
	EXPECT_EQ(mesh.get_bvh()[0].box, AABB(Vector3(5, 5, 5), Vector3(1, 1, 0)));
	EXPECT_EQ(mesh.get_bvh_depth(), 1);
}

// Checks the tree of a built mesh: leaves first, each inner node the union of
// its children with the smaller centres first, every leaf reached once, and
// the depth the deepest level.
void expect_sound_tree(const TriangleMesh &p_mesh) {
	const std::vector<TriangleMesh::BVH> bvh = to_std(p_mesh.get_bvh());
	const int n = p_mesh.get_triangles().size();
	ASSERT_EQ((int)bvh.size(), 2 * n - 1);
	std::vector<int> reached(n, 0);
	int deepest = 0;
	struct Visit {
		int node, depth;
	};
	std::vector<Visit> stack = { { (int)bvh.size() - 1, 1 } };
	while (!stack.empty()) {
		const Visit v = stack.back();
		stack.pop_back();
		deepest = std::max(deepest, v.depth);
		const TriangleMesh::BVH &node = bvh[v.node];
		EXPECT_EQ(node.center, node.box.position + node.box.size * 0.5f);
		if (v.node < n) {
			EXPECT_EQ(node.face, v.node);
			reached[v.node]++;
			continue;
		}
		ASSERT_LT(node.first_child, v.node); // children finish first
		ASSERT_LT(node.second_child, v.node);
		const TriangleMesh::BVH &a = bvh[node.first_child], &b = bvh[node.second_child];
		EXPECT_EQ(node.box, a.box.merge(b.box));
		const int axis = node.box.get_longest_axis_index();
		EXPECT_LE(a.center[axis], b.center[axis]);
		stack.push_back({ node.first_child, v.depth + 1 });
		stack.push_back({ node.second_child, v.depth + 1 });
	}
	EXPECT_EQ(reached, std::vector<int>(n, 1));
	EXPECT_EQ(p_mesh.get_bvh_depth(), deepest);
}

TEST(TriangleMesh, HierarchyShape) {
	// Five triangles in a row along x: the first split puts two on the left.
	PoolVector<Vector3> row;
	for (int i = 0; i < 5; i++) {
		row.push_back(Vector3(i * 2, 0, 0));
		row.push_back(Vector3(i * 2 + 1, 0, 0));
		row.push_back(Vector3(i * 2, 1, 0));
	}
	TriangleMesh five;
	five.create(row);
	ASSERT_EQ(five.get_bvh().size(), 9);
	const TriangleMesh::BVH root = five.get_bvh()[8];
	const TriangleMesh::BVH left = five.get_bvh()[root.first_child];
	EXPECT_EQ(left.box, AABB(Vector3(0, 0, 0), Vector3(3, 1, 0)));
	EXPECT_EQ(five.get_bvh_depth(), 4);
	expect_sound_tree(five);

	// A soup of random triangles, many sharing centres on some axis.
	std::mt19937 rng(20);
	std::uniform_int_distribution<int> coord(-20, 20);
	PoolVector<Vector3> soup;
	for (int i = 0; i < 3 * 301; i++) {
		soup.push_back(Vector3(coord(rng), coord(rng), coord(rng) * 0.5f));
	}
	TriangleMesh mesh;
	mesh.create(soup);
	ASSERT_TRUE(mesh.is_valid());
	expect_sound_tree(mesh);
	EXPECT_LE(mesh.get_bvh_depth(), 10); // balanced: ceil(log2(301)) + 1
}

TEST(TriangleMesh, NonFiniteCornersStayInRange) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	TriangleMesh mesh;
	mesh.create(corners({ { nan, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { inf, nan, 0 }, { 1, 0, 0 }, { 2, 2, 2 }, { 0, 1, 0 }, { nan, nan, nan } }));
	ASSERT_TRUE(mesh.is_valid());
	const int vertices = mesh.get_vertices().size();
	for (int index : indices_of(mesh)) {
		EXPECT_GE(index, 0);
		EXPECT_LT(index, vertices);
	}
	EXPECT_EQ(mesh.get_faces().size(), 3);
	EXPECT_EQ(mesh.get_bvh().size(), 5);
}

} // namespace

} // namespace QV_TEST_UNIT
