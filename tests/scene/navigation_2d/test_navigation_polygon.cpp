// NavigationPolygon: polygons cut from outlines (boundaries, holes and
// islands told apart by how many outlines surround them), the failure that
// keeps what was there, the index guards, and the stored form, which
// restores everything as saved and announces nothing.

#include "core/object/class_db.h"
#include "tests/scene/navigation_2d/navigation_fixture.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using namespace navigation_fixture;

class NavigationPolygonTest : public SceneFixture {
protected:
	LogNode *log = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		log = add(root(), "log");
	}
	void watch(const Ref<NavigationPolygon> &p_np) {
		Vector<Variant> binds;
		binds.push_back(String("changed"));
		p_np->connect("changed", log, "_on_signal", binds);
	}
	size_t changes() const { return scene_log_with("\"changed\"").size(); }
};

// Each case: outlines, the area the polygons cover, points that must be
// covered and points that must not.
TEST_F(NavigationPolygonTest, OutlinesBecomeConvexPolygonsAroundTheirHoles) {
	struct Case {
		const char *name;
		std::vector<PoolVector<Vector2>> outlines;
		float area;
		std::vector<Vector2> inside;
		std::vector<Vector2> outside;
	};
	PoolVector<Vector2> two_points;
	two_points.push_back(Vector2(0, 0));
	two_points.push_back(Vector2(5, 5));
	const Case cases[] = {
		{ "none", {}, 0, {}, { Vector2(1, 1) } },
		{ "too short", { two_points }, 0, {}, { Vector2(1, 1) } },
		{ "square", { square_outline(0, 0, 10) }, 100, { Vector2(4, 6) }, { Vector2(11, 5) } },
		{ "clockwise square", { square_outline(0, 0, 10, true) }, 100, { Vector2(4, 6) }, {} },
		{ "ring", { square_outline(0, 0, 30), square_outline(10, 10, 10) }, 800, { Vector2(3, 6), Vector2(25, 14) }, { Vector2(14, 16) } },
		{ "ring, hole listed first", { square_outline(10, 10, 10), square_outline(0, 0, 30) }, 800, { Vector2(3, 6) }, { Vector2(14, 16) } },
		{ "island in a hole", { square_outline(0, 0, 50), square_outline(10, 10, 30), square_outline(20, 20, 10) }, 1700, { Vector2(3, 6), Vector2(24, 26) }, { Vector2(14, 16), Vector2(35, 36) } },
		{ "two apart", { square_outline(0, 0, 10), square_outline(20, 0, 10) }, 200, { Vector2(4, 6), Vector2(24, 6) }, { Vector2(15, 5) } },
	};
	for (const Case &c : cases) {
		Ref<NavigationPolygon> np;
		np.instance();
		watch(np);
		scene_log().clear();
		for (const PoolVector<Vector2> &o : c.outlines) {
			np->add_outline(o);
		}
		np->make_polygons_from_outlines();
		EXPECT_EQ(changes(), 1u) << c.name;
		EXPECT_NEAR(polygons_area(np), c.area, 0.01) << c.name;
		for (const Vector2 &p : c.inside) {
			EXPECT_TRUE(covered(np, p)) << c.name << " " << p.x << "," << p.y;
		}
		for (const Vector2 &p : c.outside) {
			EXPECT_FALSE(covered(np, p)) << c.name << " " << p.x << "," << p.y;
		}
		EXPECT_EQ(np->get_outline_count(), int(c.outlines.size())) << c.name;
	}
	EXPECT_EQ(errors.count(), 0u);
}

// A square is kept whole; corners shared by pieces are one vertex, and
// corners a bit apart are two.
TEST_F(NavigationPolygonTest, CornersAreSharedExactly) {
	Ref<NavigationPolygon> np;
	np.instance();
	np->add_outline(square_outline(0, 0, 10));
	np->make_polygons_from_outlines();
	ASSERT_EQ(np->get_polygon_count(), 1);
	EXPECT_EQ(np->get_polygon(0).size(), 4);
	EXPECT_EQ(np->get_vertices().size(), 4);

	// An L of six corners needs two convex pieces sharing two corners.
	PoolVector<Vector2> l;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20) }) {
		l.push_back(p);
	}
	np->clear_outlines();
	np->add_outline(l);
	np->make_polygons_from_outlines();
	EXPECT_EQ(np->get_polygon_count(), 2);
	EXPECT_EQ(np->get_vertices().size(), 6);
	EXPECT_NEAR(polygons_area(np), 300, 0.01);

	// Two squares meeting at x = 0, one of them at -0: not the same corners.
	const auto outline = [](std::initializer_list<Vector2> p_points) {
		PoolVector<Vector2> o;
		for (const Vector2 &p : p_points) {
			o.push_back(p);
		}
		return o;
	};
	np->clear_outlines();
	np->add_outline(outline({ Vector2(-1, 1), Vector2(-1, 0), Vector2(-0.0f, 0), Vector2(-0.0f, 1) }));
	np->add_outline(outline({ Vector2(1, 1), Vector2(0, 1), Vector2(0, 0), Vector2(1, 0) }));
	np->make_polygons_from_outlines();
	EXPECT_EQ(np->get_polygon_count(), 2);
	EXPECT_EQ(np->get_vertices().size(), 8);
}

// A partition that fails reports once and leaves vertices and polygons as
// they were, without "changed".
TEST_F(NavigationPolygonTest, AFailedPartitionKeepsThePreviousPolygons) {
	Ref<NavigationPolygon> np = square_polygon(0, 0, 5);
	watch(np);
	// A hole that crosses its boundary cannot be cut open to it.
	np->add_outline(square_outline(0, 0, 10));
	np->add_outline(square_outline(5, 5, 10));
	np->add_outline(square_outline(7, 7, 1));
	scene_log().clear();
	np->make_polygons_from_outlines();
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has("NavigationPolygon: Convex partition failed!"));
	EXPECT_EQ(changes(), 0u);
	EXPECT_EQ(np->get_vertices().size(), 4);
	ASSERT_EQ(np->get_polygon_count(), 1);
	EXPECT_EQ(np->get_polygon(0)[2], 2);
}

TEST_F(NavigationPolygonTest, IndexGuardsAndOutlineEdits) {
	Ref<NavigationPolygon> np;
	np.instance();
	EXPECT_EQ(np->get_polygon(0).size(), 0);
	EXPECT_EQ(errors.last(), "Index p_idx = 0 is out of bounds (polygons.size() = 0).");

	np->add_outline(square_outline(0, 0, 1));
	np->add_outline_at_index(square_outline(5, 0, 1), 1); // the count: appends
	np->add_outline_at_index(square_outline(9, 0, 1), 0);
	ASSERT_EQ(np->get_outline_count(), 3);
	EXPECT_EQ(np->get_outline(0)[0], Vector2(9, 0));
	EXPECT_EQ(np->get_outline(2)[0], Vector2(5, 0));
	errors.clear();
	for (int bad : { -1, 4 }) {
		np->add_outline_at_index(square_outline(0, 0, 1), bad);
		EXPECT_EQ(errors.last(), "Index p_pos = " + std::to_string(bad) + " is out of bounds (size() + 1 = 4).");
	}
	np->set_outline(3, square_outline(0, 0, 1));
	np->remove_outline(-1);
	EXPECT_EQ(np->get_outline(3).size(), 0);
	EXPECT_EQ(errors.last(), "Index p_idx = 3 is out of bounds (outlines.size() = 3).");
	EXPECT_EQ(np->get_outline_count(), 3);
	np->remove_outline(0);
	EXPECT_EQ(np->get_outline(0)[0], Vector2(0, 0));
}

// The stored properties restore what was saved, indices outside the vertex
// array included, and announce nothing; so do the plain edits.
TEST_F(NavigationPolygonTest, StoredPropertiesRestoreAsSavedSilently) {
	Ref<NavigationPolygon> np = square_polygon(0, 0, 4);
	np->add_polygon(ints({ 0, 7, 9 }));
	np->add_outline(square_outline(1, 1, 2));
	watch(np);

	Ref<NavigationPolygon> copy;
	copy.instance();
	watch(copy);
	for (const char *name : { "vertices", "polygons", "outlines" }) {
		copy->set(name, np->get(name));
	}
	copy->clear_polygons();
	copy->set("polygons", np->get("polygons"));
	copy->add_outline(square_outline(0, 0, 1));
	copy->remove_outline(1);
	EXPECT_EQ(changes(), 0u);
	EXPECT_EQ(copy->get_vertices().size(), 4);
	ASSERT_EQ(copy->get_polygon_count(), 2);
	EXPECT_EQ(copy->get_polygon(1)[2], 9);
	EXPECT_EQ(copy->get_outline(0)[0], Vector2(1, 1));

	List<PropertyInfo> props;
	ClassDB::get_property_list("NavigationPolygon", &props, true);
	int stored = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		EXPECT_EQ(E->get().usage, 1048581u) << E->get().name.utf8().get_data();
		stored++;
	}
	EXPECT_EQ(stored, 3);
}

} // namespace

} // namespace QV_TEST_UNIT
