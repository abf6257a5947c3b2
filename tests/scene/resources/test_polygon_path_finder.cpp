// The polygon path finder: the visibility graph, routes around holes and
// concave corners, clamping of outside ends, penalties, the stored form and
// its checks on load.

#include "scene/resources/polygon_path_finder.h"

#include "core/templates/pool_vector.h"

#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

Vector<Vector2> pts(std::initializer_list<Vector2> p_list) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_list) {
		v.push_back(p);
	}
	return v;
}

Vector<int> ring(int p_count, int p_first = 0, Vector<int> v = Vector<int>()) {
	for (int i = 0; i < p_count; i++) {
		v.push_back(p_first + i);
		v.push_back(p_first + (i + 1) % p_count);
	}
	return v;
}

// Deep equality: nested arrays compare by content.
bool same(const Dictionary &p_a, const Dictionary &p_b) {
	const Array keys = p_a.keys();
	if (keys.size() != p_b.size()) {
		return false;
	}
	for (int i = 0; i < keys.size(); i++) {
		if (!p_b.has(keys[i]) || !p_a[keys[i]].hash_compare(p_b[keys[i]])) {
			return false;
		}
	}
	return true;
}

// An L: the corner (5, 5) blocks the way between the two arms.
Ref<PolygonPathFinder> l_shape() {
	Ref<PolygonPathFinder> f = memnew(PolygonPathFinder);
	f->setup(pts({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 5), Vector2(5, 5), Vector2(5, 10), Vector2(0, 10) }), ring(6));
	return f;
}

TEST(PolygonPathFinder, VisibilityGraphAndDirectLines) {
	Ref<PolygonPathFinder> square = memnew(PolygonPathFinder);
	square->setup(pts({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }), ring(4));
	EXPECT_EQ(square->get_bounds(), Rect2(0, 0, 10, 10));
	const Array connections = square->get_data()["connections"];
	ASSERT_EQ(connections.size(), 4);
	// Both diagonals are links: their midpoint is inside and every edge touches an end.
	EXPECT_EQ(PoolVector<int>(connections[0]).size(), 3);
	EXPECT_EQ(PoolVector<int>(connections[1]).size(), 3);

	const Vector<Vector2> direct = square->find_path(Vector2(1, 1), Vector2(9, 8));
	ASSERT_EQ(direct.size(), 2);
	EXPECT_EQ(direct[0], Vector2(1, 1));
	EXPECT_EQ(direct[1], Vector2(9, 8));
	EXPECT_TRUE(square->is_point_inside(Vector2(5, 5)));
	EXPECT_FALSE(square->is_point_inside(Vector2(15, 5)));

	// Outside ends are clamped onto the nearest edge.
	const Vector<Vector2> clamped = square->find_path(Vector2(-5, 5), Vector2(5, 5));
	ASSERT_EQ(clamped.size(), 2);
	EXPECT_EQ(clamped[0], Vector2(0, 5));

	// Never set up: no edges, every point is outside and clamps to the origin.
	Ref<PolygonPathFinder> fresh = memnew(PolygonPathFinder);
	const Vector<Vector2> none = fresh->find_path(Vector2(3, 4), Vector2(5, 6));
	ASSERT_EQ(none.size(), 2);
	EXPECT_EQ(none[0], Vector2());
	EXPECT_EQ(none[1], Vector2());
}

TEST(PolygonPathFinder, RoutesAroundCornersAndHolesAndRestoresTheGraph) {
	Ref<PolygonPathFinder> l = l_shape();
	const Dictionary before = l->get_data();
	const Vector<Vector2> path = l->find_path(Vector2(8, 2), Vector2(2, 8));
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[0], Vector2(8, 2));
	EXPECT_EQ(path[1], Vector2(5, 5));
	EXPECT_EQ(path[2], Vector2(2, 8));
	EXPECT_TRUE(same(l->get_data(), before)); // the scratch links are gone again

	// A square with a square hole: the way from left to right goes around it.
	Ref<PolygonPathFinder> holed = memnew(PolygonPathFinder);
	const Vector<int> edges = ring(4, 4, ring(4));
	holed->setup(pts({ Vector2(0, 0), Vector2(30, 0), Vector2(30, 30), Vector2(0, 30), Vector2(10, 10), Vector2(20, 10), Vector2(20, 20), Vector2(10, 20) }), edges);
	EXPECT_FALSE(holed->is_point_inside(Vector2(15, 15)));
	const Vector<Vector2> around = holed->find_path(Vector2(5, 15), Vector2(25, 15));
	ASSERT_GE(around.size(), 4);
	for (int i = 1; i + 1 < around.size(); i++) {
		EXPECT_TRUE(around[i] == Vector2(10, 10) || around[i] == Vector2(20, 10) || around[i] == Vector2(10, 20) || around[i] == Vector2(20, 20)) << i;
	}
	EXPECT_EQ(holed->get_intersections(Vector2(5, 15), Vector2(25, 15)).size(), 2);
	EXPECT_EQ(holed->get_closest_point(Vector2(14, 15)), Vector2(10, 15));

	// A penalty steers the route to the other side of the hole.
	const Vector2 first_turn = around[1];
	const int turn_index = first_turn == Vector2(10, 10) ? 4 : 7;
	holed->set_point_penalty(turn_index, 1000);
	EXPECT_EQ(holed->get_point_penalty(turn_index), 1000);
	const Vector<Vector2> other = holed->find_path(Vector2(5, 15), Vector2(25, 15));
	ASSERT_GE(other.size(), 4);
	EXPECT_NE(other[1], first_turn);
}

TEST(PolygonPathFinder, StoredFormRoundTripsAndIsCheckedOnLoad) {
	Ref<PolygonPathFinder> l = l_shape();
	l->set_point_penalty(3, 2.5);
	const Dictionary data = l->get_data();
	const Array keys = data.keys();
	ASSERT_EQ(keys.size(), 5);
	EXPECT_EQ(String(keys[0]), "bounds");
	EXPECT_EQ(String(keys[4]), "segments");

	Ref<PolygonPathFinder> loaded = memnew(PolygonPathFinder);
	loaded->set_data(data);
	EXPECT_TRUE(same(loaded->get_data(), data));
	EXPECT_EQ(loaded->get_point_penalty(3), 2.5f);
	// The inside test works on a loaded finder, also for areas around the origin.
	EXPECT_TRUE(loaded->is_point_inside(Vector2(2, 2)));
	EXPECT_EQ(loaded->find_path(Vector2(8, 2), Vector2(2, 8)).size(), 3);

	ErrorCapture errors(true);
	struct Case {
		const char *drop;
		const char *error;
	};
	const Case missing[] = {
		{ "points", "Condition \"!p_data.has(\"points\")\" is true." },
		{ "segments", "Condition \"!p_data.has(\"segments\")\" is true." },
		{ "bounds", "Condition \"!p_data.has(\"bounds\")\" is true." },
	};
	for (const Case &c : missing) {
		Dictionary d = data.duplicate();
		d.erase(c.drop);
		Ref<PolygonPathFinder> f = memnew(PolygonPathFinder);
		f->set_data(d);
		EXPECT_TRUE(errors.has(c.error)) << c.drop;
		EXPECT_EQ(PoolVector<Vector2>(f->get_data()["points"]).size(), 0);
	}

	// Odd segments: points and links load, no edge does.
	Dictionary odd = data.duplicate();
	PoolVector<int> segs;
	segs.push_back(0);
	odd["segments"] = segs;
	Ref<PolygonPathFinder> f = memnew(PolygonPathFinder);
	f->set_data(odd);
	EXPECT_TRUE(errors.has("Condition \"sc & 1\" is true."));
	EXPECT_EQ(PoolVector<Vector2>(f->get_data()["points"]).size(), 6);
	EXPECT_EQ(PoolVector<int>(f->get_data()["segments"]).size(), 0);

	// Out-of-range indices are dropped with a report, and queries stay in bounds.
	Dictionary bad = data.duplicate();
	PoolVector<int> wild;
	wild.push_back(0);
	wild.push_back(99);
	wild.push_back(-4);
	wild.push_back(1);
	wild.push_back(0);
	wild.push_back(1);
	bad["segments"] = wild;
	Array links = Array(data["connections"]).duplicate();
	PoolVector<int> wild_links;
	wild_links.push_back(1000);
	links[0] = wild_links;
	bad["connections"] = links;
	errors.clear();
	Ref<PolygonPathFinder> checked = memnew(PolygonPathFinder);
	checked->set_data(bad);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(PoolVector<int>(checked->get_data()["segments"]).size(), 2);
	checked->find_path(Vector2(8, 2), Vector2(2, 8));
	checked->get_intersections(Vector2(-1, -1), Vector2(20, 20));

	// A smaller load over a bigger graph keeps no link past its points.
	Dictionary small;
	small["points"] = PoolVector<Vector2>();
	small["connections"] = Array();
	small["segments"] = PoolVector<int>();
	small["bounds"] = Rect2();
	Ref<PolygonPathFinder> reloaded = l_shape();
	reloaded->set_data(small);
	EXPECT_TRUE(Array(reloaded->get_data()["connections"]).empty());
	EXPECT_EQ(PoolVector<int>(reloaded->get_data()["segments"]).size(), 0);
	reloaded->find_path(Vector2(1, 1), Vector2(2, 2));
}

TEST(PolygonPathFinder, GuardsOnSetupAndPenalties) {
	ErrorCapture errors(true);
	Ref<PolygonPathFinder> f = memnew(PolygonPathFinder);
	Vector<int> odd;
	odd.push_back(0);
	f->setup(pts({ Vector2(0, 0) }), odd);
	EXPECT_TRUE(errors.has("Condition \"p_connections.size() & 1\" is true."));

	Vector<int> beyond;
	beyond.push_back(0);
	beyond.push_back(5);
	f->setup(pts({ Vector2(0, 0), Vector2(1, 0) }), beyond);
	EXPECT_EQ(errors.last(), "Index e.points[1] = 5 is out of bounds (point_count = 2).");

	Ref<PolygonPathFinder> l = l_shape();
	errors.clear();
	EXPECT_EQ(l->get_point_penalty(6), 0.0f); // the start slot
	l->set_point_penalty(-1, 3);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(Ref<PolygonPathFinder>(memnew(PolygonPathFinder))->get_closest_point(Vector2(1, 1)), Vector2());
	EXPECT_TRUE(errors.has("Condition \"closest_dist == 1e20\" is true. Returned: Vector2()"));
}

TEST(PolygonPathFinder, UnreachableEndGivesNoRoute) {
	// Two separate squares: nothing links the inside of one to the other.
	Ref<PolygonPathFinder> f = memnew(PolygonPathFinder);
	const Vector<int> edges = ring(4, 4, ring(4));
	f->setup(pts({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(20, 0), Vector2(30, 0), Vector2(30, 10), Vector2(20, 10) }), edges);
	const Dictionary before = f->get_data();
	EXPECT_TRUE(f->find_path(Vector2(5, 5), Vector2(25, 5)).empty());
	EXPECT_TRUE(same(f->get_data(), before));
}

} // namespace

} // namespace QV_TEST_UNIT
