// Navigation: meshes joining along shared quantised edges (across
// registrations, with waiting third users promoted), the path query with
// and without straightening on a field with a hole, the closest-point
// queries with their normal and owner, and bad data from files (indices
// out of range dropping their polygon with one report, non-finite vertices
// quantised like any other).

#include "scene/navigation_3d/navigation.h"

#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/error_capture.h"

#include <cmath>

class NavigationTestAccess {
public:
	static void set_next_id(Navigation *p_nav, int p_id) { p_nav->next_id = p_id; }
};

namespace QV_TEST_UNIT {

namespace {

// Unit squares on y = 0, one polygon each, at the given grid cells.
Ref<NavigationMesh> squares(std::initializer_list<std::pair<int, int>> p_cells) {
	Ref<NavigationMesh> nm;
	nm.instance();
	PoolVector<Vector3> v;
	for (const std::pair<int, int> &c : p_cells) {
		const float x = c.first, z = c.second;
		const int base = v.size();
		v.push_back(Vector3(x, 0, z));
		v.push_back(Vector3(x, 0, z + 1));
		v.push_back(Vector3(x + 1, 0, z + 1));
		v.push_back(Vector3(x + 1, 0, z));
		Vector<int> idx;
		for (int i = 0; i < 4; i++) {
			idx.push_back(base + i);
		}
		nm->add_polygon(idx);
	}
	nm->set_vertices(v);
	return nm;
}

class Navigation3DTest : public SpatialFixture {
protected:
	Navigation *nav = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		nav = memnew(Navigation);
		root()->add_child(nav);
	}
	static void expect_vec(const Vector3 &p_got, const Vector3 &p_want, const char *p_what, float p_tolerance = 1e-4f) {
		EXPECT_NEAR(p_got.x, p_want.x, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.y, p_want.y, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.z, p_want.z, p_tolerance) << p_what;
	}
	static float length_of(const Vector<Vector3> &p_path) {
		float l = 0;
		for (int i = 1; i < p_path.size(); i++) {
			l += p_path[i].distance_to(p_path[i - 1]);
		}
		return l;
	}
};

} // namespace

// A path exists only where the meshes' edges share quantised end points.
TEST_F(Navigation3DTest, MeshesJoinAlongSharedCells) {
	struct Case {
		const char *what;
		Vector3 second_offset;
		bool joined;
	};
	const Case cases[] = {
		{ "edge to edge", Vector3(), true },
		{ "within one cell", Vector3(0.004f, 0, 0.004f), true },
		{ "straddling a cell boundary", Vector3(0.0101f, 0, 0), false },
		{ "a gap", Vector3(0.5f, 0, 0), false },
	};
	for (const Case &c : cases) {
		const int a = nav->navmesh_add(squares({ { 0, 0 } }), Transform());
		const int b = nav->navmesh_add(squares({ { 1, 0 } }), Transform(Basis(), c.second_offset));
		const Vector<Vector3> path = nav->get_simple_path(Vector3(0.5f, 0, 0.5f), Vector3(1.7f, 0, 0.5f), false);
		EXPECT_EQ(path.size() > 0, c.joined) << c.what;
		nav->navmesh_remove(a);
		nav->navmesh_remove(b);
	}
	// Ids count on across removals.
	EXPECT_EQ(nav->navmesh_add(squares({ { 0, 0 } }), Transform()), 9);
}

// A third polygon on a shared edge waits; removing one of the two joined
// ones lets it take over.
TEST_F(Navigation3DTest, AWaitingThirdEdgeTakesOver) {
	const int left = nav->navmesh_add(squares({ { 0, 0 } }), Transform());
	const int right = nav->navmesh_add(squares({ { 1, 0 } }), Transform());
	// A square above the right one, sharing its left edge's cells only in
	// x and z would not join; this one is the right square again, lifted
	// by less than a cell.
	const int waiting = nav->navmesh_add(squares({ { 1, 0 } }), Transform(Basis(), Vector3(0, 0.001f, 0)));
	const Vector3 from(0.5f, 0, 0.5f), to(1.5f, 0, 0.5f);
	EXPECT_EQ(nav->get_simple_path(from, to, false).size(), 3);
	nav->navmesh_remove(right);
	EXPECT_EQ(nav->get_simple_path(from, to, false).size(), 3); // through the promoted one
	nav->navmesh_remove(waiting);
	EXPECT_EQ(nav->get_simple_path(from, to, false).size(), 2); // both ends on the left square
	nav->navmesh_remove(left);
	EXPECT_EQ(nav->get_simple_path(from, to, false).size(), 0);
}

// A 3 x 3 field of squares without its centre: the route goes round the
// hole. Unstraightened it visits each crossed edge's entry point; the
// funnel keeps only a corner of the hole between the ends (plus points on
// the straight steps where they cross edges).
TEST_F(Navigation3DTest, PathsAroundAHole) {
	nav->navmesh_add(squares({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } }), Transform());
	const Vector3 start(0.5f, 0, 0.5f), end(2.5f, 0, 2.5f);

	const Vector<Vector3> raw = nav->get_simple_path(start, end, false);
	ASSERT_EQ(raw.size(), 6); // start, four entries, end
	expect_vec(raw[0], start, "raw start");
	expect_vec(raw[5], end, "raw end");

	const Vector<Vector3> straight = nav->get_simple_path(start, end, true);
	ASSERT_GE(straight.size(), 3);
	expect_vec(straight[0], start, "start");
	expect_vec(straight[straight.size() - 1], end, "end");
	bool corner = false;
	for (int i = 0; i < straight.size(); i++) {
		corner = corner || straight[i].distance_to(Vector3(1, 0, 2)) < 1e-4f || straight[i].distance_to(Vector3(2, 0, 1)) < 1e-4f;
		EXPECT_NEAR(straight[i].y, 0, 1e-5);
		// No point inside the hole.
		EXPECT_FALSE(straight[i].x > 1.001f && straight[i].x < 1.999f && straight[i].z > 1.001f && straight[i].z < 1.999f) << i;
	}
	EXPECT_TRUE(corner);
	EXPECT_NEAR(length_of(straight), 2 * std::sqrt(0.5f * 0.5f + 1.5f * 1.5f), 1e-3);

	// A straight corridor straightens to its two ends.
	const Vector<Vector3> row = nav->get_simple_path(Vector3(0.5f, 0, 0.2f), Vector3(2.5f, 0, 0.2f), true);
	ASSERT_EQ(row.size(), 2);
	// Ends off the surface start and stop at its nearest points.
	const Vector<Vector3> off = nav->get_simple_path(Vector3(-1, 3, 0.5f), Vector3(0.5f, -2, 0.7f), true);
	ASSERT_EQ(off.size(), 2);
	expect_vec(off[0], Vector3(0, 0, 0.5f), "projected start");
	expect_vec(off[1], Vector3(0.5f, 0, 0.7f), "projected end");
}

// Ids are never reused: the last int is handed out too, and only the mesh
// after it is refused, with a report.
TEST_F(Navigation3DTest, IdsRunToTheLastIntThenAreRefused) {
	NavigationTestAccess::set_next_id(nav, INT32_MAX - 1);
	EXPECT_EQ(nav->navmesh_add(squares({ { 0, 0 } }), Transform()), INT32_MAX - 1);
	EXPECT_EQ(nav->navmesh_add(squares({ { 1, 0 } }), Transform()), INT32_MAX);
	ErrorCapture errs;
	EXPECT_EQ(nav->navmesh_add(squares({ { 2, 0 } }), Transform()), -1);
	EXPECT_EQ(errs.count(), 1u);
	EXPECT_EQ(nav->navmesh_add(squares({ { 2, 0 } }), Transform()), -1) << "still refused";
	// The mesh of the last id is in place, the refused one is not.
	expect_vec(nav->get_closest_point(Vector3(1.5f, 1, 0.5f)), Vector3(1.5f, 0, 0.5f), "on the last id's mesh");
	expect_vec(nav->get_closest_point(Vector3(2.5f, 1, 0.5f)), Vector3(2, 0, 0.5f), "beside the refused mesh");
}

TEST_F(Navigation3DTest, UnreachableAndNonFiniteQueries) {
	ErrorCapture errs;
	nav->navmesh_add(squares({ { 0, 0 } }), Transform());
	nav->navmesh_add(squares({ { 5, 0 } }), Transform()); // an island
	EXPECT_EQ(nav->get_simple_path(Vector3(0.5f, 0, 0.5f), Vector3(5.5f, 0, 0.5f)).size(), 0);
	const float nan = std::nanf("");
	EXPECT_EQ(nav->get_simple_path(Vector3(nan, 0, 0), Vector3(0.5f, 0, 0.5f)).size(), 0);
	EXPECT_EQ(nav->get_closest_point(Vector3(nan, 0, 0)), Vector3());
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(nan, 0, 0)), nullptr);
	EXPECT_EQ(errs.count(), 0u);
}

// Bad data as a file may hold it: an index past the vertices drops that
// polygon with one report and the rest links; a vertex that is not finite
// is quantised like any other. Placed, it is NaN on every axis (0 times
// infinity), and NaN gives the grid coordinate -2^31, whose cut field is 0:
// the polygon links with that corner at the origin.
TEST_F(Navigation3DTest, BadIndicesDropAPolygonAndNonFiniteVerticesQuantise) {
	struct Case {
		const char *what;
		int bad_index;
		Vector3 bad_vertex;
		bool dropped;
	};
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{ "an index past the vertices", 99, Vector3(7, 0, 6), true },
		{ "a negative index", -1, Vector3(7, 0, 6), true },
		{ "an infinite vertex", 2, Vector3(inf, 0, 6), false },
		{ "a NaN vertex", 2, Vector3(std::nanf(""), 0, 6), false },
	};
	for (const Case &c : cases) {
		Ref<NavigationMesh> nm = squares({ { 5, 5 }, { 6, 5 } });
		PoolVector<Vector3> v = nm->get_vertices();
		v.set(6, c.bad_vertex); // the second square's far corner
		nm->set_vertices(v);
		Vector<int> idx = nm->get_polygon(1);
		if (c.bad_index != 2) {
			idx.write[2] = c.bad_index;
		}
		Array polys;
		polys.push_back(nm->get_polygon(0));
		polys.push_back(idx);
		nm->set("polygons", polys);
		ErrorCapture errs;
		const int id = nav->navmesh_add(nm, Transform());
		if (c.dropped) {
			EXPECT_EQ(errs.count(), 1u) << c.what;
			EXPECT_TRUE(errs.has("Condition \"!valid\" is true. Continuing.")) << c.what;
			EXPECT_EQ(nav->get_simple_path(Vector3(5.5f, 0, 5.5f), Vector3(6.5f, 0, 5.5f)).size(), 2) << c.what; // both on the good square
			EXPECT_EQ(nav->get_simple_path(Vector3(5.5f, 0, 5.5f), Vector3(6.9f, 0, 5.5f), false).size(), 2) << c.what;
			expect_vec(nav->get_closest_point(Vector3()), Vector3(5, 0, 5), c.what);
		} else {
			EXPECT_EQ(errs.count(), 0u) << c.what;
			expect_vec(nav->get_closest_point(Vector3()), Vector3(), c.what);
		}
		nav->navmesh_remove(id);
	}
	// A registration without a mesh still gets an id; removing it says it
	// was never linked. Moving to the same transform does nothing.
	ErrorCapture errs;
	const int empty = nav->navmesh_add(Ref<NavigationMesh>(), Transform());
	EXPECT_TRUE(errs.has("Condition \"nm.navmesh.is_null()\" is true."));
	nav->navmesh_remove(empty);
	EXPECT_TRUE(errs.has("Condition \"!nm.linked\" is true."));
	nav->navmesh_remove(12345);
	EXPECT_TRUE(errs.has("Condition \"!navmesh_map.has(p_id)\" is true."));
	const int id = nav->navmesh_add(squares({ { 0, 0 } }), Transform());
	errs.clear();
	nav->navmesh_set_transform(id, Transform());
	EXPECT_EQ(errs.count(), 0u);
}

TEST_F(Navigation3DTest, ClosestPointNormalOwnerAndSegments) {
	Node *owner = memnew(Node);
	nav->navmesh_add(squares({ { 0, 0 } }), Transform(), owner);
	nav->navmesh_add(squares({ { 1, 0 } }), Transform(Basis(), Vector3(0, 0.5f, 0)));
	expect_vec(nav->get_closest_point(Vector3(0.3f, 0.2f, 0.6f)), Vector3(0.3f, 0, 0.6f), "above the first");
	expect_vec(nav->get_closest_point(Vector3(-2, 0, 0.5f)), Vector3(0, 0, 0.5f), "beside it");
	expect_vec(nav->get_closest_point_normal(Vector3(0.3f, 0.2f, 0.6f)), Vector3(0, -1, 0), "the face's clockwise normal");
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0.3f, 0.2f, 0.6f)), owner);
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1.5f, 2, 0.5f)), nullptr);
	memdelete(owner);
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(0.3f, 0.2f, 0.6f)), nullptr); // a freed owner is none

	// Segments: a hit pierces a face; above the surface, the nearest
	// boundary point unless only hits count.
	expect_vec(nav->get_closest_point_to_segment(Vector3(0.5f, 1, 0.5f), Vector3(0.5f, -1, 0.5f)), Vector3(0.5f, 0, 0.5f), "pierced");
	expect_vec(nav->get_closest_point_to_segment(Vector3(1.5f, 2, 0.5f), Vector3(1.5f, -1, 0.5f), true), Vector3(1.5f, 0.5f, 0.5f), "the raised square");
	expect_vec(nav->get_closest_point_to_segment(Vector3(-1, 0.2f, 0.5f), Vector3(-0.5f, 0.2f, 0.5f)), Vector3(0, 0, 0.5f), "beside: the nearest edge");
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(-1, 0.2f, 0.5f), Vector3(-0.5f, 0.2f, 0.5f), true), Vector3());
	EXPECT_EQ(nav->get_closest_point_to_segment(Vector3(0.5f, 0, 0.5f), Vector3(0.5f, -1, 0.5f), true), Vector3()); // touching at its start only

	EXPECT_EQ(nav->get("up_vector"), Variant(Vector3(0, 1, 0)));
}

} // namespace QV_TEST_UNIT
